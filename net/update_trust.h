#pragma once
// What the program and the restarter (vkr_restart) agree on about an
// update file before either trusts it: the rule for its name, the detached
// Ed25519 signature over its name block and contents, the release key the
// signatures are made with, and the record of the restarter data file.
// This header and net/update_trust.cpp use nothing of the program but
// libsodium, so the restarter builds them in as they are.
#include <cstddef>
#include <cstdint>

constexpr int UPDATE_SIGNATURE_BYTES = 64;
constexpr int UPDATE_KEY_BYTES = 32;
constexpr int UPDATE_NAME_BYTES = 40;
constexpr int RESTARTER_RECORD_BYTES = 48;
// A package's signature lies beside it as "<name>.sig".
constexpr char UPDATE_SIGNATURE_SUFFIX[] = ".sig";

#pragma pack(push, 1)
struct RestarterRecord {
    char path[UPDATE_NAME_BYTES];  // zero-terminated, relative to the program folder
    char argument[8];              // zero-terminated, empty for none
};
#pragma pack(pop)
static_assert(sizeof(RestarterRecord) == RESTARTER_RECORD_BYTES);

// The release key of the program's updates. All zero: no release key is
// built in, and no signature holds.
extern const uint8_t UpdateReleaseKey[UPDATE_KEY_BYTES];

// A relative path of letters, digits, "_", "-", "." and inner "/" only,
// without "..".
bool IsSafeUpdateFileName(const char* name);

// True when the signature over the name block (the name zero-padded to 40
// bytes) and the data holds under the key; an all-zero key holds nothing.
bool VerifyUpdateSignatureWithKey(const uint8_t key[UPDATE_KEY_BYTES], const char* fileName, const uint8_t* data,
                                  size_t size, const uint8_t signature[UPDATE_SIGNATURE_BYTES]);
