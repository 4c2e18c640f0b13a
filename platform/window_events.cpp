#include "platform/window_events.h"

#include <mutex>

namespace plat {

namespace {
std::mutex g_lock;
WindowEvent g_queue[WINDOW_QUEUE_SIZE];
int g_first = 0;
int g_count = 0;
}  // namespace

bool PostWindowEvent(int32_t message, int64_t wParam, int64_t lParam) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_count >= WINDOW_QUEUE_SIZE) return false;
    g_queue[(g_first + g_count) % WINDOW_QUEUE_SIZE] = {message, wParam, lParam};
    ++g_count;
    return true;
}

bool PeekWindowEvent(WindowEvent* event) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_count) return false;
    *event = g_queue[g_first];
    g_first = (g_first + 1) % WINDOW_QUEUE_SIZE;
    --g_count;
    return true;
}

bool PushFrontWindowEvent(const WindowEvent& event) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_count >= WINDOW_QUEUE_SIZE) return false;
    g_first = (g_first + WINDOW_QUEUE_SIZE - 1) % WINDOW_QUEUE_SIZE;
    g_queue[g_first] = event;
    ++g_count;
    return true;
}

void ClearWindowEvents() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_first = 0;
    g_count = 0;
}

}  // namespace plat
