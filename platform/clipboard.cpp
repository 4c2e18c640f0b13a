#include "platform/clipboard.h"

#include <cstring>
#include <string>

namespace plat {

namespace {
std::string g_text;
bool g_hasText = false;
}  // namespace

bool ClipboardEmpty() {
    g_text.clear();
    g_hasText = false;
    return true;
}

bool ClipboardSetText(const char* text) {
    g_text = text ? text : "";
    g_hasText = true;
    return true;
}

bool ClipboardGetText(char* out, size_t size) {
    if (!g_hasText || size == 0) return false;
    size_t n = g_text.size() < size - 1 ? g_text.size() : size - 1;
    std::memcpy(out, g_text.data(), n);
    out[n] = 0;
    return true;
}

}  // namespace plat
