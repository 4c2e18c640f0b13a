// The name rule and signature check of update files; see net/update_trust.h.
#include "net/update_trust.h"

#include <sodium.h>

#include <cstring>
#include <vector>

const uint8_t UpdateReleaseKey[UPDATE_KEY_BYTES] = {};

bool IsSafeUpdateFileName(const char* name) {
    if (!name || !name[0] || name[0] == '/' || std::strstr(name, "..") || std::strstr(name, "//")) return false;
    for (const char* p = name; *p; ++p) {
        const char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.' || c == '/';
        if (!plain) return false;
    }
    return name[std::strlen(name) - 1] != '/';
}

bool VerifyUpdateSignatureWithKey(const uint8_t key[UPDATE_KEY_BYTES], const char* fileName, const uint8_t* data,
                                  size_t size, const uint8_t signature[UPDATE_SIGNATURE_BYTES]) {
    static const uint8_t none[UPDATE_KEY_BYTES] = {};
    if (!key || !fileName || !signature || (size && !data) || std::memcmp(key, none, sizeof none) == 0) return false;
    const size_t nameLength = std::strlen(fileName);
    if (nameLength >= UPDATE_NAME_BYTES) return false;
    if (sodium_init() < 0) return false;
    // The name block binds the signature to the file's place.
    std::vector<uint8_t> message(UPDATE_NAME_BYTES + size, 0);
    std::memcpy(message.data(), fileName, nameLength);
    if (size) std::memcpy(message.data() + UPDATE_NAME_BYTES, data, size);
    return crypto_sign_verify_detached(signature, message.data(), message.size(), key) == 0;
}
