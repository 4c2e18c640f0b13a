// The car selection screen (screens/carselect.h).
#include "screens/carselect.h"

#include <cstdio>
#include <new>

#include "base/language.h"
#include "base/options.h"
#include "base/text.h"
#include "base/version.h"
#include "car/carcatalogue.h"
#include "engine/batch.h"
#include "scene/render.h"
#include "screens/garage.h"
#include "screens/services.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/mainloop.h"
#include "shell/rows.h"
#include "shell/services.h"
#include "shell/textdraw.h"
#include "shell/uicolours.h"

CarSelectScreen* CurrentCarSelect = nullptr;

namespace {

constexpr int kRows = 4, kPerRow = 5;
constexpr int kAtlasColumns = 4;
const Colour kGreyTint = {224, 224, 224, 0};

void LoadAtlases(CarSelectScreen* s) {
    char name[32];
    std::snprintf(name, sizeof name, "%s.jpg", CAR_ATLAS_PICTURE);
    s->colourAtlas = LoadPicture(name);
    std::snprintf(name, sizeof name, "%s.jbw", CAR_ATLAS_PICTURE);
    s->greyAtlas = LoadPicture(name);
}

void DrawCell(const CarSelectScreen* s, int car, bool allowed, float x, float y) {
    TextureHandle* atlas = allowed ? s->colourAtlas : s->greyAtlas;
    if (!atlas) return;
    const int column = car % kAtlasColumns, row = car / kAtlasColumns;
    const float u0 = float(column) * 0.25f, u1 = u0 + 0.25f;
    const float vc = (float(row) + 0.5f) * 0.125f;
    const float h = 0.08f * InterfaceAspect;
    const uint32_t colour = allowed ? 0xFFFFFFFFu : ColourArgb(kGreyTint);
    if (!BeginInterfaceGroup(atlas)) return;
    const float top = y - 0.17f - h, bottom = y - 0.17f + h;
    const int a = AddInterfaceVertex(x - 0.2f, top, u0, vc - 0.05f, colour);
    const int b = AddInterfaceVertex(x + 0.2f, top, u1, vc - 0.05f, colour);
    const int c = AddInterfaceVertex(x + 0.2f, bottom, u1, vc + 0.05f, colour);
    const int d = AddInterfaceVertex(x - 0.2f, bottom, u0, vc + 0.05f, colour);
    if (a >= 0 && b >= 0 && c >= 0 && d >= 0) AddInterfaceQuad(a, b, c, d);
    EndInterfaceGroup();
}

void BackPressed(ScreenProcess* owner, int, intptr_t) { Terminate(owner); }

ScreenProcess* CarSelectFrame(ScreenProcess* process) {
    CarSelectScreen* s = reinterpret_cast<CarSelectScreen*>(process);
    if (!process->alive) {
        if (CurrentCarSelect == s) CurrentCarSelect = nullptr;
        ReleaseTextureHandle(&s->colourAtlas);
        ReleaseTextureHandle(&s->greyAtlas);
        PopInputMode();
        delete s;
        return nullptr;
    }
    if (RunChildFirst(process)) return process;
    BackButtonLeft(process, 0, BackPressed);
    const uint32_t allowed = AllowedCarMask();
    UpdateTrackCarRestrictions();
    for (int p = 0; p < kRows * kPerRow && p < CAR_MODEL_COUNT; ++p) {
        const int car = CarCatalogue.order[p];
        const float y = -0.57f + 0.42f * float(p / kPerRow);
        const float x = -0.78f + 0.39f * float(p % kPerRow);
        const bool hostAllows = (allowed >> car) & 1u;
        const bool trackAllows = IsCarAllowedOnTrack(car);
        ButtonHandler action = !hostAllows ? CarSelectRefuseHost : !trackAllows ? CarSelectRefuseTrack : CarSelectChoose;
        DrawCell(s, car, hostAllows, x, y);
        AddButton(process, x - 0.2f, y - 0.34f, x + 0.2f, y, car, nullptr, 0, 0, BUTTON_KIND_INVISIBLE, nullptr, action);
        const char* name = CarName(car);
        if (hostAllows && trackAllows) {
            const bool selected = CompareNoCase(name, Options.selectedCar) == 0;
            const Colour* c = selected ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected;
            AddValueButton(process, x - 0.17f, y, x + 0.1f, y + 0.06f, car, name, 0, 1, BUTTON_KIND_ROW, c, action);
            AddValueButton(process, x + 0.1f, y, x + 0.17f, y + 0.06f, car, CarCode(car), 0, 0, BUTTON_KIND_ROW, c,
                           action);
        } else {
            AddValueButton(process, x - 0.17f, y, x + 0.17f, y + 0.06f, car, name, 0, 0, BUTTON_KIND_ROW,
                           &InterfaceColours.bigText, action);
        }
    }
    static char version[48];
    std::snprintf(version, sizeof version, "Velkor %s", ProgramVersionText);
    AddValueButton(nullptr, -1.0f, 0.95f, 1.0f, 1.0f, 0, version, 0, 0, BUTTON_KIND_LABEL, nullptr, nullptr);
    return process;
}

}  // namespace

ScreenProcess* CreateCarSelectScreen(ScreenProcess* parent) {
    if (CurrentCarSelect) return nullptr;
    CarSelectScreen* s = new (std::nothrow) CarSelectScreen{};
    if (!s) return nullptr;
    CurrentCarSelect = s;
    PushInputMode(4);
    InitProcess(&s->head, parent, CarSelectFrame, DefaultProcessKey, ProcessButtonsForward, nullptr, 1, 0);
    LoadAtlases(s);
    SetActiveScreen(&s->head);
    return &s->head;
}

void CarSelectChoose(ScreenProcess* screen, int, intptr_t car) {
    const char* name = CarName(int(car));
    if (name && CompareNoCase(name, Options.selectedCar) != 0) {
        // Over the garage the garage takes the car (it saves its edits first).
        if (screen->parent && screen->parent == GarageProcess())
            GarageOnCarChosen(name);
        else
            SetSelectedCarName(name);
    }
    Terminate(screen);
}

void CarSelectRefuseHost(ScreenProcess* screen, int, intptr_t car) {
    ShowMessageF(screen, Tx(TX_3g_host_dis), CarName(int(car)));
}

void CarSelectRefuseTrack(ScreenProcess* screen, int, intptr_t car) {
    ShowMessageF(screen, Tx(TX_3h_cantxcfg), CarName(int(car)));
}

void ResetCarSelectGraphics(int release) {
    CarSelectScreen* s = CurrentCarSelect;
    if (!s) return;
    if (release) {
        ReleaseTextureHandle(&s->colourAtlas);
        ReleaseTextureHandle(&s->greyAtlas);
    } else {
        LoadAtlases(s);
    }
}

bool CarSelectionGridShown() { return CurrentCarSelect != nullptr; }
