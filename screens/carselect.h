#pragma once
// The car selection screen, opened from the garage as its child: every car
// model of the catalogue as a picture cut from one atlas, in four rows of
// five in display order, with its name and code; the cars the session does
// not allow greyed. The chosen car becomes the selected car.
#include "shell/process.h"

struct TextureHandle;

struct CarSelectScreen {
    ScreenProcess head;
    TextureHandle* colourAtlas;
    TextureHandle* greyAtlas;
};
extern CarSelectScreen* CurrentCarSelect;
// The atlas pictures (".jpg" in colour, ".jbw" in black and white).
constexpr const char* CAR_ATLAS_PICTURE = "data/pic/carsel";

ScreenProcess* CreateCarSelectScreen(ScreenProcess* parent);
void CarSelectChoose(ScreenProcess* screen, int mouseEvent, intptr_t carIndex);
void CarSelectRefuseHost(ScreenProcess* screen, int mouseEvent, intptr_t carIndex);
void CarSelectRefuseTrack(ScreenProcess* screen, int mouseEvent, intptr_t carIndex);
// The device reset hook: release (1) drops both atlases, restore (0) loads them.
void ResetCarSelectGraphics(int release);
