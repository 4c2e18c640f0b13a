// The program clocks as the game view's keys see them.
#include "race/services.h"
#include "shell/handover.h"
#include "shell/mainloop.h"
#include "shell/process.h"
#include "shell/profile.h"

uint32_t ProgramTimeNow() { return ProgramTimeMs; }
float GetSimSpeedFactor() { return SimSpeedFactor; }
void SetSimSpeedFactor(float factor) { SimSpeedFactor = factor; }

// The host is closing its session: the race steps stop.
bool IsHostClosing() { return HostClosing != 0; }

// The interface mode stack of the screens.
void PushInterfaceMode(uint32_t mode) { PushScreenMode(mode); }
void PopInterfaceMode() { PopScreenMode(); }
void InsertInterfaceMode(uint32_t mode) { InsertScreenMode(mode); }
void RemoveInterfaceMode() { RemoveScreenMode(); }
uint32_t TopInterfaceMode() { return TopScreenMode(); }

void GetProfileGearShift(int32_t* shifterMode, bool* automatic) {
    *shifterMode = Player.gearShiftMode;
    *automatic = Player.autoGearShift != 0;
}

void SetProfileGearShift(int32_t shifterMode, bool automatic) {
    Player.gearShiftMode = static_cast<uint8_t>(shifterMode < 0 ? 0 : shifterMode > 2 ? 2 : shifterMode);
    Player.autoGearShift = automatic ? 1 : 0;
}

int32_t ProfileHornType() { return Player.horn; }
void SetProfileHornType(int32_t type) { Player.horn = static_cast<uint8_t>(type < 0 ? 0 : type > 4 ? 4 : type); }

bool FileWasHandedOver() { return HandedOverFileType != 0; }
int32_t CloseAllScreensState() { return CloseAllScreens; }
void SetCloseAllScreensState(int32_t state) { CloseAllScreens = state; }
