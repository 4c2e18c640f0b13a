#pragma once
// The automatic update: the update information frames of the master
// server (the files, the download mirrors), the download of each file with
// its fallback to the main update server ("Update Server "), and the
// restarter data file that lists the packages to run. No downloaded byte
// is trusted by its checksum alone: each file comes with a detached Ed25519
// signature ("<file>.sig", 64 bytes) over its name block and contents,
// checked against the public key built into the program before the file is
// renamed into place; a file that fails is removed. A package keeps its
// signature beside it ("<file>.sig"), since the restarter checks it again
// before it runs the package. Nothing downloaded is started by the program.
#include <cstddef>
#include <cstdint>

#include "net/update_trust.h"
#include "platform/process.h"

constexpr int UPDATE_ENTRY_BYTES = 136;
constexpr int MIRROR_ENTRY_BYTES = 144;
constexpr int UPDATE_MIRRORS_MAX = 25;

#pragma pack(push, 1)
struct UpdateEntry {
    char tag[4];  // "AUI" and a zero byte
    uint8_t unused1[5];
    uint8_t count;      // the update's number of files (first entry)
    uint8_t mirrorUse;  // 0: from the main update server
    uint8_t run;        // nonzero: a package the restarter runs
    uint8_t unused2[8];
    char description[60];
    char fileName[UPDATE_NAME_BYTES];  // relative to the program folder
    char argument[8];
    uint32_t size;
    uint32_t crc;  // CrcBlock of the whole file
};
struct MirrorEntry {
    char tag[4];  // "MIR" and a zero byte
    char prefix[80];  // "host/path/"
    char name[40];
    char country[20];
};
#pragma pack(pop)
static_assert(sizeof(UpdateEntry) == UPDATE_ENTRY_BYTES);
static_assert(sizeof(MirrorEntry) == MIRROR_ENTRY_BYTES);

// A frame read into its record: false (and nothing changed) for a frame
// of another length or tag, a text without its end, or a file name that
// would leave the program folder.
bool ReadUpdateEntry(const uint8_t* frame, int length, UpdateEntry* out);
bool ReadMirrorEntry(const uint8_t* frame, int length, MirrorEntry* out);

// ---- The update in progress --------------------------------------------------------

// The first entry: 0 when it announces no files, else the update starts
// over with it (1). Later entries and mirrors: false when refused or when
// no more are expected.
int BeginUpdate(const uint8_t* frame, int length);
bool AddUpdateEntry(const uint8_t* frame, int length);
bool AddMirror(const uint8_t* frame, int length);
int UpdateEntryCount();
int UpdateMirrorCount();  // the default mirror (the main update server) first

enum UpdateState : int {
    UPDATE_IDLE = 0,
    UPDATE_RUNNING = 1,
    UPDATE_READY = 2,   // every file in place; the restarter data file is written
    UPDATE_FAILED = 3,  // stopped with its message
};
// Starts downloading with the mirror (0 the default); null, or the text
// that refused it.
const char* StartUpdate(int mirror);
// Once a frame while running: the next step of the downloads.
void UpdateFrame();
UpdateState UpdateStatus();
// The restarter records of the packages in place so far.
int UpdateRestarterRecords(RestarterRecord* out, int max);
// Once the update is ready: starts "vkr_restart vkr_restart.bin" from the
// program folder without waiting and asks every screen to close, so that
// the program ends and the restarter completes the update. null, or the
// text that refused it (nothing is started then). started, when given,
// receives the restarter's process.
const char* StartRestarter(plat::Process* started);
// Ends the update and frees its lists.
void ClearUpdate();

// Writes "vkr_restart.bin": the count, then the records; false when it
// cannot be written whole.
bool WriteRestarterDataFile(const char* path, const RestarterRecord* records, int count);
// True when the signature over the name block and the data holds under
// the built-in key.
bool VerifyUpdateSignature(const char* fileName, const uint8_t* data, size_t size,
                           const uint8_t signature[UPDATE_SIGNATURE_BYTES]);
// The key signatures are checked against (tests set their own).
void SetUpdatePublicKey(const uint8_t key[UPDATE_KEY_BYTES]);
