#include "base/options.h"

#include <cstring>

#include "base/text.h"

OptionValues Options;

namespace {
char g_fileName[32] = "";
bool g_read = false;
}  // namespace

bool SetOptionsFileName(const char* name) {
    if (!name || std::strlen(name) >= sizeof g_fileName) return false;
    SafeCopy(g_fileName, name, sizeof g_fileName);
    return true;
}

const char* OptionsFileName() { return g_fileName; }
bool OptionsFileWasRead() { return g_read; }

bool ReadOptionsFile() {
    Options = OptionValues();
    if (!g_fileName[0]) SafeCopy(g_fileName, "cfg.txt", sizeof g_fileName);
    g_read = true;
    return false;
}
