// The skin download queue and its upkeep; see net/skindownload.h.
#include "net/skindownload.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/checksum.h"
#include "base/colour.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "net/httpdownload.h"
#include "net/session.h"
#include "platform/files.h"
#include "platform/pictures.h"
#include "race/gameview.h"
#include "race/session.h"
#include "scene/cardraw.h"
#include "scene/render.h"
#include "screens/services.h"
#include "shell/services.h"

namespace {

// Requests waiting, the running one first.
constexpr int kQueueMax = 80;
constexpr int kCarPictureSize = 512, kHelmetPictureSize = 256;
// Bit 0 of the host's option word: no skin downloads in this session.
constexpr uint16_t kHostForbidsSkins = 1;

std::mutex g_queueLock;  // the requests
std::mutex g_resultLock;  // the result text
std::vector<SkinDownloadInfo> g_queue;
bool g_running = false;  // the queue's first entry downloads
bool g_connectFailed = false;
bool g_highResolution = true;  // off after the server said there is no credit
char g_result[128] = "";

bool IsHelmet(const char* carCode) { return std::strcmp(carCode, "HEL") == 0; }

bool Queued(const char* carCode, const char* skinName) {
    for (const SkinDownloadInfo& r : g_queue)
        if (std::strcmp(r.carCode, carCode) == 0 && std::strcmp(r.skinName, skinName) == 0) return true;
    return false;
}

void SkinPath(char* out, size_t size, const char* carCode, const char* skinName) {
    std::snprintf(out, size, "data/skins/%s_%s.jpg", carCode, skinName);
}

// Upper case, and "%XX" for a character above 127, a space, "#", "%", "&"
// or "+".
void EncodeName(char* out, size_t size, const char* name) {
    size_t n = 0;
    for (const char* p = name; *p && n + 4 < size; ++p) {
        const uint8_t c = UpperChar(static_cast<uint8_t>(*p));
        if (c > 127 || c == ' ' || c == '#' || c == '%' || c == '&' || c == '+')
            n += size_t(std::snprintf(out + n, size - n, "%%%02X", c));
        else
            out[n++] = char(c);
    }
    out[n] = 0;
}

void SkinUrl(char* out, size_t size, const SkinDownloadInfo& r) {
    char skin[64];
    EncodeName(skin, sizeof skin, r.skinName);
    if (!r.highResolution) {
        std::snprintf(out, size, "http://%s/%s/%d/%s_%s.JPG", Options.skinServer, r.carCode,
                      IsHelmet(r.carCode) ? kHelmetPictureSize : kCarPictureSize, r.carCode, skin);
        return;
    }
    char upper[sizeof Options.plyName], user[96];
    SafeCopy(upper, Options.plyName, sizeof upper);
    for (char* p = upper; *p; ++p) *p = char(UpperChar(static_cast<uint8_t>(*p)));
    EncodeName(user, sizeof user, upper);
    std::snprintf(out, size, "http://%s/skin.php?s=%08X%s%%26%s_%s", Options.skinServer,
                  unsigned(CrcString(upper)), user, r.carCode, skin);
}

// A skin that is not a picture is never installed.
bool SkinReads(const char* partPath) {
    std::vector<uint8_t> bytes;
    if (!ReadDownloadedFile(partPath, &bytes)) return false;
    plat::Picture picture;
    char error[plat::PICTURE_ERROR_BYTES];
    return plat::DecodePicture(bytes.data(), bytes.size(), &picture, error);
}

void SetResultText(const char* text) {
    std::lock_guard<std::mutex> hold(g_resultLock);
    SafeCopy(g_result, text, sizeof g_result);
}

// The players whose car uses the skin look for it again.
void MarkPlayers(const SkinDownloadInfo& r) {
    RaceSession* race = CurrentRace;
    for (int i = 0; race && i < race->playerCount; ++i) {
        PlayerSlot& p = race->players[i];
        if (p.car && !IsHelmet(r.carCode) && p.UsesSkin(r.carCode, r.skinName)) MarkCarSkinArrived(p.car);
    }
}

// The running request's end, on the main thread.
void EndSkinDownload(int result) {
    SkinDownloadInfo r{};
    {
        std::lock_guard<std::mutex> hold(g_queueLock);
        if (!g_queue.empty()) {
            r = g_queue.front();
            g_queue.erase(g_queue.begin());
        }
        g_running = false;
    }
    g_connectFailed = result == DL_NO_ADDRESS || result == DL_NO_SOCKET || result == DL_NO_CONNECT;
    char line[160];
    if (result == DL_SUCCESS) {
        // During a race only while the frame-rate line is off.
        if (GameMode == 1 || Options.showFps == 0) {
            std::snprintf(line, sizeof line, "Downloaded Skin : %s_%s", r.carCode, r.skinName);
            Msg(line, InterfacePalette[PAL_INFO]);
        }
        MarkPlayers(r);
        return;
    }
    char text[96];
    DownloadResultText(result, DownloadStatusText(), text, sizeof text);
    if (result == DL_NO_CREDIT || result == DL_NO_HIGH_RES)
        std::snprintf(line, sizeof line, "%s - %s_%s", text, r.carCode, r.skinName);
    else
        std::snprintf(line, sizeof line, "SKIN : %s - %s_%s", text, r.carCode, r.skinName);
    SetResultText(line);
    if (result == DL_NO_CREDIT) g_highResolution = false;
}

void StartFirst() {
    SkinDownloadInfo r{};
    {
        std::lock_guard<std::mutex> hold(g_queueLock);
        if (g_running || g_queue.empty()) return;
        r = g_queue.front();
        g_running = true;
    }
    if (r.highResolution && !g_highResolution) {
        EndSkinDownload(DL_NO_CREDIT);
        return;
    }
    DownloadJob job{};
    SkinUrl(job.url, sizeof job.url, r);
    SkinPath(job.file, sizeof job.file, r.carCode, r.skinName);
    plat::MakeDirectory("data");
    plat::MakeDirectory("data/skins");
    job.limit = SKIN_DOWNLOAD_LIMIT;
    job.check = SkinReads;
    if (!StartDownload(job)) EndSkinDownload(DL_NO_THREAD);
}

}  // namespace

// ---- The queue (screens/services.h) ----------------------------------------------------

int ListSkinDownloads(SkinDownloadInfo* out, int max) {
    std::lock_guard<std::mutex> hold(g_queueLock);
    for (int i = 0; out && i < max && i < static_cast<int>(g_queue.size()); ++i) out[i] = g_queue[i];
    return static_cast<int>(g_queue.size());
}

void RemoveSkinDownloads(bool helmets) {
    std::lock_guard<std::mutex> hold(g_queueLock);
    std::vector<SkinDownloadInfo> kept;
    for (size_t i = 0; i < g_queue.size(); ++i) {
        // The running download keeps its entry until it ends.
        if ((g_running && i == 0) || IsHelmet(g_queue[i].carCode) != helmets) kept.push_back(g_queue[i]);
    }
    g_queue.swap(kept);
}

bool QueueSkinDownload(const char* carCode, const char* skinName, const char*, int highResolution) {
    if (!carCode || !skinName || std::strlen(carCode) != 3 || !skinName[0] || std::strlen(skinName) > 15 ||
        !IsSafeSkinName(carCode) || !IsSafeSkinName(skinName))
        return false;
    std::lock_guard<std::mutex> hold(g_queueLock);
    if (Queued(carCode, skinName)) return true;
    if (static_cast<int>(g_queue.size()) >= kQueueMax) {
        char line[96];
        std::snprintf(line, sizeof line, "Can't download skin - queue is full : %s", skinName);
        Msg(line, InterfacePalette[PAL_ERROR]);
        return false;
    }
    SkinDownloadInfo r{};
    SafeCopy(r.carCode, carCode, sizeof r.carCode);
    SafeCopy(r.skinName, skinName, sizeof r.skinName);
    r.highResolution = static_cast<uint8_t>(highResolution ? 1 : 0);
    g_queue.push_back(r);
    return true;
}

void AllowHighResolutionSkins() { g_highResolution = true; }

// ---- Requests and upkeep --------------------------------------------------------------

bool RequestSkinDownload(const char* carCode, const char* skinName) {
    if (!carCode || !skinName) return false;
    const bool helmet = IsHelmet(carCode);
    const int option = helmet ? Options.helmetSkins : Options.autoGetSkins;
    // A dedicated host draws no car.
    if (!Options.skinServer[0] || DedicatedMode != 0 || option == 0 || (Session.hostOptions & kHostForbidsSkins))
        return false;
    if (!helmet && IsSafeSkinName(carCode) && IsSafeSkinName(skinName) && CarSkinFileExists(carCode, skinName))
        return true;
    return QueueSkinDownload(carCode, skinName, nullptr, option == 2 ? 1 : 0);
}

bool SkinDownloadPending(const char* carCode, const char* skinName) {
    if (!carCode || !skinName) return false;
    std::lock_guard<std::mutex> hold(g_queueLock);
    return Queued(carCode, skinName);
}

void PollSkinDownloads() {
    if (g_running && CollectDownload()) EndSkinDownload(DownloadResult());
}

void StartNextSkinDownload() {
    PollSkinDownloads();
    if (!Options.skinServer[0]) {
        // No skin server: nothing is asked of anyone, and nothing waits.
        std::lock_guard<std::mutex> hold(g_queueLock);
        g_queue.erase(g_queue.begin() + (g_running && !g_queue.empty() ? 1 : 0), g_queue.end());
        return;
    }
    if (!DownloadBusy()) StartFirst();
}

bool SkinDownloadRunning() { return g_running; }
bool SkinDownloadConnectFailed() { return g_connectFailed; }

const char* TakeSkinDownloadResult() {
    static char shown[sizeof g_result];
    std::lock_guard<std::mutex> hold(g_resultLock);
    if (!g_result[0]) return nullptr;
    SafeCopy(shown, g_result, sizeof shown);
    g_result[0] = 0;
    return shown;
}

void FormatSkinProgress(char* out, int size, int n, int total) {
    SkinDownloadInfo r{};
    {
        std::lock_guard<std::mutex> hold(g_queueLock);
        if (!g_queue.empty()) r = g_queue.front();
    }
    std::snprintf(out, size_t(size), "Downloading Skin : %s_%s ^8(%d/%d)", r.carCode, r.skinName, n, total);
}

void ClearSkinDownloads() {
    StopDownloads();
    CollectDownload();
    {
        std::lock_guard<std::mutex> hold(g_queueLock);
        g_queue.clear();
        g_running = false;
    }
    g_connectFailed = false;
    g_highResolution = true;
    SetResultText("");
}
