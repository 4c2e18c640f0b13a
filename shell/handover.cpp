#include "shell/handover.h"

#include "base/cmdline.h"
#include "base/services.h"
#include "base/text.h"

bool EntryScreenActive = false;
int HandedOverFileType = 0;
int SetupListRereadRequests = 0;
char HandOverName[HAND_OVER_NAME_BYTES] = "";
int HandOverType = 0;
int HandOverReplayOptions = REPLAY_OPEN_DEFAULT;

int32_t DedicatedMode = 0;
int32_t GraphicsEnabled = 1;

int OnRemoteCommand(int type, const char* name) {
    switch (type) {
        case FILE_TYPE_SPR:
        case FILE_TYPE_MPR:
            // Taken only where a replay can be opened at once.
            if (!EntryScreenActive) return 3;
            if (!name) return 4;
            SafeCopy(HandOverName, name, HAND_OVER_NAME_BYTES);
            HandOverType = type;
            HandOverReplayOptions = REPLAY_OPEN_DEFAULT;
            SafeCopy(ReplayArgumentName, name, REPLAY_ARGUMENT_BYTES);
            ReplayArgumentType = type;
            HandedOverFileType = type;
            return 1;
        case FILE_TYPE_SET:
            // The garage rereads its setup list when it is next shown.
            ++SetupListRereadRequests;
            return 0;
        default: return 0;
    }
}
