#include "platform/system.h"

#include <cfenv>
#include <cstdio>

namespace plat {

namespace {
bool g_exitRequested = false;
int g_exitCode = 0;
}  // namespace

void ResetFloatingPoint() { std::fesetenv(FE_DFL_ENV); }

void RequestExitCode(int code) {
    if (g_exitRequested) return;
    g_exitRequested = true;
    g_exitCode = code;
}

bool ExitCodeRequested() { return g_exitRequested; }
int RequestedExitCode() { return g_exitCode; }

void ResetExitCodeForTest() {
    g_exitRequested = false;
    g_exitCode = 0;
}

void MessageBox(const char* title, const char* text) {
    std::fprintf(stderr, "[%s] %s\n", title ? title : "", text ? text : "");
    std::fflush(stderr);
}

}  // namespace plat
