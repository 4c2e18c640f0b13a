// The automatic update's files, mirrors, signed downloads and restarter
// data file; see net/update.h.
#include "net/update.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/checksum.h"
#include "base/colour.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "net/httpdownload.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

// The key signatures are checked against: the release key unless a test
// set its own.
uint8_t g_testKey[UPDATE_KEY_BYTES] = {};
bool g_testKeySet = false;
const uint8_t* PublicKey() { return g_testKeySet ? g_testKey : UpdateReleaseKey; }

constexpr char kRestarterProgram[] = "vkr_restart";
constexpr char kRestarterData[] = "vkr_restart.bin";

bool Terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

enum Phase { PHASE_SIGNATURE, PHASE_FILE };

struct Update {
    std::vector<UpdateEntry> entries;
    int announced = 0;
    std::vector<MirrorEntry> mirrors;  // the default first
    std::vector<RestarterRecord> restarter;
    UpdateState state = UPDATE_IDLE;
    int mirror = 0, file = 0;
    bool retry = false, downloading = false, waiting = false;
    Phase phase = PHASE_SIGNATURE;
    uint8_t signature[UPDATE_SIGNATURE_BYTES] = {};
    char url[160] = {};
};
Update g;

void DefaultMirror() {
    MirrorEntry m{};
    std::memcpy(m.tag, "MIR", 4);
    SafeCopy(m.prefix, Options.updateServer, sizeof m.prefix);
    const size_t n = std::strlen(m.prefix);
    if (n > 0 && n + 1 < sizeof m.prefix && m.prefix[n - 1] != '/') m.prefix[n] = '/';
    SafeCopy(m.name, "Main update server", sizeof m.name);
    SafeCopy(m.country, "England", sizeof m.country);
    g.mirrors.assign(1, m);
}

const UpdateEntry& Current() { return g.entries[size_t(g.file)]; }

// The download's check of a complete file: its signature.
bool SignedPart(const char* partPath) {
    std::vector<uint8_t> bytes;
    return ReadDownloadedFile(partPath, &bytes) &&
           VerifyUpdateSignature(Current().fileName, bytes.data(), bytes.size(), g.signature);
}

// The file is on disk already with its size, checksum and signature.
bool Present(const UpdateEntry& e) {
    std::vector<uint8_t> bytes;
    return ReadDownloadedFile(e.fileName, &bytes) && bytes.size() == e.size &&
           CrcBlock(bytes.data(), int(bytes.size())) == e.crc &&
           VerifyUpdateSignature(e.fileName, bytes.data(), bytes.size(), g.signature);
}

void MakeParents(const char* name) {
    char path[UPDATE_NAME_BYTES];
    SafeCopy(path, name, sizeof path);
    for (char* p = path; *p; ++p) {
        if (*p != '/') continue;
        *p = 0;
        plat::MakeDirectory(path);
        *p = '/';
    }
}

void Fail(const char* text) {
    Msg(text, InterfacePalette[PAL_ERROR]);
    g.state = UPDATE_FAILED;
}

bool WriteCollected() {
    if (WriteRestarterDataFile(kRestarterData, g.restarter.data(), int(g.restarter.size()))) return true;
    Fail("Could not create the restarter data file");
    return false;
}

// Starts this phase's download of the current file.
void StartPhase() {
    const UpdateEntry& e = Current();
    const bool fromMirror = e.mirrorUse != 0 && !g.retry && g.mirror > 0;
    const MirrorEntry& m = g.mirrors[size_t(fromMirror ? g.mirror : 0)];
    DownloadJob job{};
    if (g.phase == PHASE_SIGNATURE) {
        std::snprintf(job.url, sizeof job.url, "http://%s%s.sig", m.prefix, e.fileName);
        std::snprintf(job.file, sizeof job.file, "%s.sig", e.fileName);
        // Its length is checked once it is in (an expected size would
        // ask for a checksum the master server does not give).
        job.limit = UPDATE_SIGNATURE_BYTES;
    } else {
        std::snprintf(job.url, sizeof job.url, "http://%s%s", m.prefix, e.fileName);
        SafeCopy(job.file, e.fileName, sizeof job.file);
        job.limit = FILE_DOWNLOAD_LIMIT;
        job.expectedSize = e.size;
        job.expectedCrc = e.crc;
        job.check = SignedPart;
    }
    SafeCopy(g.url, m.prefix, sizeof g.url);
    MakeParents(e.fileName);
    // A skin download that runs is waited for; without an address or a
    // thread the phase fails at the next frame.
    g.waiting = m.prefix[0] && DownloadBusy();
    if (g.waiting) return;
    if (m.prefix[0] && !StartDownload(job)) g.url[0] = 0;
    g.downloading = true;
}

void FileDone() {
    const UpdateEntry& e = Current();
    char line[96];
    std::snprintf(line, sizeof line, "Downloaded : %s", e.fileName);
    Msg(line, InterfacePalette[PAL_INFO]);
    if (e.run) {
        RestarterRecord r{};
        SafeCopy(r.path, e.fileName, sizeof r.path);
        SafeCopy(r.argument, e.argument, sizeof r.argument);
        g.restarter.push_back(r);
    }
    ++g.file;
    g.retry = false;
    g.phase = PHASE_SIGNATURE;
    if (g.file >= int(g.entries.size())) {
        if (WriteCollected()) g.state = UPDATE_READY;
        return;
    }
    StartPhase();
}

void PhaseFailed(int result) {
    char text[96], line[160];
    // A signature kept for a file that did not come stays no longer.
    std::snprintf(line, sizeof line, "%s%s", Current().fileName, UPDATE_SIGNATURE_SUFFIX);
    plat::RemoveFile(line);
    DownloadResultText(result ? result : DL_NO_ADDRESS, DownloadStatusText(), text, sizeof text);
    const UpdateEntry& e = Current();
    if (e.mirrorUse != 0 && !g.retry && g.mirror > 0) {
        std::snprintf(line, sizeof line, "%s : ^L%s", text, g.mirrors[size_t(g.mirror)].name);
        Msg(line, InterfacePalette[PAL_INFO]);
        Msg("The file is tried again from the main update server", InterfacePalette[PAL_INFO]);
        g.retry = true;
        g.phase = PHASE_SIGNATURE;
        StartPhase();
        return;
    }
    std::snprintf(line, sizeof line, "DOWNLOAD : %s - %s", text, e.fileName);
    Msg(line, InterfacePalette[PAL_ERROR]);
    // The packages that came before still make an update.
    if (g.file > 0 && WriteCollected()) {
        g.state = UPDATE_READY;
        return;
    }
    g.state = UPDATE_FAILED;
}

}  // namespace

// ---- Frames -------------------------------------------------------------------------------

bool ReadUpdateEntry(const uint8_t* frame, int length, UpdateEntry* out) {
    if (!frame || length != UPDATE_ENTRY_BYTES || std::memcmp(frame, "AUI", 4) != 0) return false;
    UpdateEntry e;
    std::memcpy(&e, frame, sizeof e);
    if (!Terminated(e.description, sizeof e.description) || !Terminated(e.fileName, sizeof e.fileName) ||
        !Terminated(e.argument, sizeof e.argument) || !IsSafeUpdateFileName(e.fileName))
        return false;
    *out = e;
    return true;
}

bool ReadMirrorEntry(const uint8_t* frame, int length, MirrorEntry* out) {
    if (!frame || length != MIRROR_ENTRY_BYTES || std::memcmp(frame, "MIR", 4) != 0) return false;
    MirrorEntry m;
    std::memcpy(&m, frame, sizeof m);
    if (!Terminated(m.prefix, sizeof m.prefix) || !Terminated(m.name, sizeof m.name) ||
        !Terminated(m.country, sizeof m.country))
        return false;
    const size_t n = std::strlen(m.prefix);
    if (n < 2 || m.prefix[0] == '/' || m.prefix[n - 1] != '/' || std::strstr(m.prefix, "..")) return false;
    for (size_t i = 0; i < n; ++i)
        if (static_cast<uint8_t>(m.prefix[i]) <= ' ' || static_cast<uint8_t>(m.prefix[i]) > 126) return false;
    *out = m;
    return true;
}

// ---- The update ---------------------------------------------------------------------------

int BeginUpdate(const uint8_t* frame, int length) {
    UpdateEntry e;
    if (!ReadUpdateEntry(frame, length, &e) || e.count == 0) return 0;
    ClearUpdate();
    g.announced = e.count;
    g.entries.push_back(e);
    DefaultMirror();
    return 1;
}

bool AddUpdateEntry(const uint8_t* frame, int length) {
    UpdateEntry e;
    if (g.state != UPDATE_IDLE || int(g.entries.size()) >= g.announced || !ReadUpdateEntry(frame, length, &e))
        return false;
    g.entries.push_back(e);
    return true;
}

bool AddMirror(const uint8_t* frame, int length) {
    MirrorEntry m;
    if (g.state != UPDATE_IDLE || g.entries.empty() || int(g.mirrors.size()) > UPDATE_MIRRORS_MAX ||
        !ReadMirrorEntry(frame, length, &m))
        return false;
    g.mirrors.push_back(m);
    return true;
}

int UpdateEntryCount() { return int(g.entries.size()); }
int UpdateMirrorCount() { return int(g.mirrors.size()); }

const char* StartUpdate(int mirror) {
    if (g.state != UPDATE_IDLE || g.entries.empty() || int(g.entries.size()) != g.announced)
        return "Did not receive automatic update information";
    if (mirror < 0 || mirror >= int(g.mirrors.size())) return "Please select a download mirror near you";
    if (!plat::PathExists(kRestarterProgram)) return "Could not open the restarter program";
    FILE* f = plat::OpenFile(kRestarterData, "wb");
    const bool creatable = f && std::fclose(f) == 0;
    // An empty data file is no list: it goes again until the list is made.
    plat::RemoveFile(kRestarterData);
    if (!creatable) return "Could not create the restarter data file";
    g.mirror = mirror;
    g.file = 0;
    g.retry = false;
    g.phase = PHASE_SIGNATURE;
    g.restarter.clear();
    g.state = UPDATE_RUNNING;
    StartPhase();
    return nullptr;
}

void UpdateFrame() {
    if (g.state != UPDATE_RUNNING) return;
    if (g.waiting) StartPhase();
    if (!g.downloading) return;
    if (DownloadBusy() && !CollectDownload()) return;
    g.downloading = false;
    const int result = DownloadResult();
    if (result != DL_SUCCESS || !g.url[0]) {
        PhaseFailed(g.url[0] ? result : DL_NO_ADDRESS);
        return;
    }
    if (g.phase == PHASE_SIGNATURE) {
        char path[UPDATE_NAME_BYTES + 8];
        std::snprintf(path, sizeof path, "%s%s", Current().fileName, UPDATE_SIGNATURE_SUFFIX);
        std::vector<uint8_t> bytes;
        const bool read = ReadDownloadedFile(path, &bytes) && bytes.size() == UPDATE_SIGNATURE_BYTES;
        // A package's signature stays beside it for the restarter.
        if (!read || !Current().run) plat::RemoveFile(path);
        if (!read) {
            PhaseFailed(DL_CORRUPTED);
            return;
        }
        std::memcpy(g.signature, bytes.data(), UPDATE_SIGNATURE_BYTES);
        if (Present(Current())) {
            FileDone();
            return;
        }
        g.phase = PHASE_FILE;
        StartPhase();
        return;
    }
    FileDone();
}

UpdateState UpdateStatus() { return g.state; }

const char* StartRestarter(plat::Process* started) {
    if (g.state != UPDATE_READY) return "Did not receive automatic update information";
    if (!plat::PathExists(kRestarterProgram)) return "Could not open the restarter program";
    if (!plat::PathExists(kRestarterData)) return "Could not create the restarter data file";
    const char* const args[] = {kRestarterProgram, kRestarterData, nullptr};
    char program[sizeof kRestarterProgram + 2];
    std::snprintf(program, sizeof program, "./%s", kRestarterProgram);
    plat::Process process;
    if (!plat::StartProcess(&process, program, args, nullptr)) return "Could not start the restarter";
    if (started) *started = process;
    // The restarter waits for this instance to stop listening for
    // hand-overs, which it does as it ends.
    RequestCloseAllScreens(0);
    return nullptr;
}

int UpdateRestarterRecords(RestarterRecord* out, int max) {
    for (int i = 0; out && i < max && i < int(g.restarter.size()); ++i) out[i] = g.restarter[size_t(i)];
    return int(g.restarter.size());
}

void ClearUpdate() {
    if (g.downloading) StopDownloads();
    CollectDownload();
    g = Update{};
}

bool WriteRestarterDataFile(const char* path, const RestarterRecord* records, int count) {
    if (count < 0 || (count > 0 && !records)) return false;
    const char* part = "vkr_restart.bin.part";
    FILE* f = plat::OpenFile(part, "wb");
    if (!f) return false;
    const uint8_t n[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
    bool ok = std::fwrite(n, 1, 4, f) == 4;
    if (count > 0) ok = ok && std::fwrite(records, RESTARTER_RECORD_BYTES, size_t(count), f) == size_t(count);
    ok = std::fclose(f) == 0 && ok;
    if (ok && plat::RenameReplace(part, path)) return true;
    plat::RemoveFile(part);
    return false;
}

bool VerifyUpdateSignature(const char* fileName, const uint8_t* data, size_t size,
                           const uint8_t signature[UPDATE_SIGNATURE_BYTES]) {
    return VerifyUpdateSignatureWithKey(PublicKey(), fileName, data, size, signature);
}

void SetUpdatePublicKey(const uint8_t key[UPDATE_KEY_BYTES]) {
    std::memcpy(g_testKey, key, UPDATE_KEY_BYTES);
    g_testKeySet = true;
}
