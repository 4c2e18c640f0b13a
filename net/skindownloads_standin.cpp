// Stand-in, replaced by the HTTP skin downloads of the multiplayer code: the
// queue of skin download requests kept under its lock; nothing downloads.
#include "net/skindownloads_standin.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "base/text.h"

namespace {
std::mutex g_lock;
std::vector<SkinDownloadInfo> g_queue;
}  // namespace

int ListSkinDownloads(SkinDownloadInfo* out, int max) {
    std::lock_guard<std::mutex> hold(g_lock);
    for (int i = 0; out && i < max && i < static_cast<int>(g_queue.size()); ++i) out[i] = g_queue[i];
    return static_cast<int>(g_queue.size());
}

void RemoveSkinDownloads(bool helmets) {
    std::lock_guard<std::mutex> hold(g_lock);
    std::vector<SkinDownloadInfo> kept;
    for (const SkinDownloadInfo& r : g_queue)
        if ((std::strcmp(r.carCode, "HEL") == 0) != helmets) kept.push_back(r);
    g_queue.swap(kept);
}

bool QueueSkinDownload(const char* carCode, const char* skinName, const char*, int highResolution) {
    if (!carCode || !skinName) return false;
    SkinDownloadInfo r{};
    SafeCopy(r.carCode, carCode, sizeof r.carCode);
    SafeCopy(r.skinName, skinName, sizeof r.skinName);
    r.highResolution = static_cast<uint8_t>(highResolution);
    std::lock_guard<std::mutex> hold(g_lock);
    g_queue.push_back(r);
    return true;
}

void ClearSkinDownloadsStandIn() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_queue.clear();
}
