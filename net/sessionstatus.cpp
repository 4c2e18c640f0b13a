#include "net/sessionstatus.h"

#include <cstdio>

#include "base/text.h"
#include "platform/files.h"

int32_t HostModifiedCars = 0;
uint32_t HostAllowedCars = 0xFFFFF;
int32_t HostRestartMinDelay = 0;
int32_t HostRestartEndDelay = 0;
char JoinPassword[16] = "";
char HostTracksFile[32] = "";
int32_t NetDebugMessages = 0;
char HostWelcomeText[HOST_WELCOME_BYTES] = "";

namespace {
MultiplayerStatus g_status = {};
char g_trackCode[16] = "";
}  // namespace

void SetMultiplayerStatus(const MultiplayerStatus& status) { g_status = status; }
void GetMultiplayerStatus(MultiplayerStatus* out) {
    if (out) *out = g_status;
}

void SetSessionTrackCode(const char* code) { SafeCopy(g_trackCode, code ? code : "", sizeof g_trackCode); }
void FormatSessionTrackCode(char* out, int size) { SafeCopy(out, g_trackCode, size); }

void LoadHostWelcomeText(const char* fileName) {
    HostWelcomeText[0] = 0;
    FILE* f = plat::OpenFile(fileName, "rb");
    if (!f) return;
    size_t n = std::fread(HostWelcomeText, 1, HOST_WELCOME_BYTES - 1, f);
    std::fclose(f);
    HostWelcomeText[n] = 0;
}
