// Stand-in, replaced by the options screen and its tabs and by the garage
// screen and its pages (screens/, issue 41): until they are built each is a
// page of its own title that the first-run wizard can step through, and the
// garage page has the car selection's button ("Car"), so that a car can be
// chosen from the setup screen.
#include <new>

#include "base/language.h"
#include "base/options.h"
#include "screens/carselect.h"
#include "shell/buttons.h"
#include "shell/rows.h"
#include "shell/services.h"
#include "shell/uicolours.h"

namespace {

struct Page {
    ScreenProcess head;
    const char* title;
    bool carButton;
    bool backButton;
};

void Close(ScreenProcess* owner, int, intptr_t) { Terminate(owner); }
void ChooseCar(ScreenProcess* owner, int, intptr_t) { AddSub(owner, CreateCarSelectScreen(owner)); }

ScreenProcess* PageFrame(ScreenProcess* process) {
    Page* p = reinterpret_cast<Page*>(process);
    if (!process->alive) {
        delete p;
        return nullptr;
    }
    if (RunChildFirst(process)) return process;
    TitleBar(p->title, 0, 0);
    if (p->carButton) {
        AddButton(nullptr, -0.95f, -0.75f, -0.45f, -0.7f, 0, Options.selectedCar, 0, 1, BUTTON_KIND_ROW,
                  &InterfaceColours.bigText, nullptr);
        AddButton(process, -0.45f, -0.75f, -0.25f, -0.7f, 0, "Car", 0, 0, BUTTON_KIND_ROW,
                  &InterfaceColours.textUnselected, ChooseCar);
    }
    if (p->backButton) BackButtonLeft(process, 0, Close);
    return process;
}

ScreenProcess* MakePage(ScreenProcess* parent, const char* title, bool car, bool back) {
    Page* p = new (std::nothrow) Page{};
    if (!p) return nullptr;
    InitProcess(&p->head, parent, PageFrame, DefaultProcessKey, ProcessButtonsForward, nullptr, 1, 0);
    p->title = title;
    p->carButton = car;
    p->backButton = back;
    SetActiveScreen(&p->head);
    return &p->head;
}

}  // namespace

ScreenProcess* OpenOptions(ScreenProcess* parent, int) { return MakePage(parent, Tx(TX_3a_opselect), false, true); }
ScreenProcess* CreateDriverOptions(ScreenProcess* parent, int) {
    return MakePage(parent, Tx(TX_3a_drvr_hdr), false, false);
}
ScreenProcess* CreateControlsOptions(ScreenProcess* parent, int) { return MakePage(parent, "Controls", false, false); }
ScreenProcess* CreateGarageScreen(ScreenProcess* parent, int wizard) {
    return MakePage(parent, Tx(TX_3a_garagbtn), true, wizard == 0);
}
