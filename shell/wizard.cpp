// The first-run wizard and its page of tips.
#include "shell/wizard.h"

#include <cstdio>
#include <new>

#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "shell/buttons.h"
#include "shell/entryscreen.h"
#include "shell/helpscreen.h"
#include "shell/mainloop.h"
#include "shell/rows.h"
#include "shell/services.h"
#include "shell/uicolours.h"
#include "world/world.h"

FirstRunWizard* CurrentWizard = nullptr;

namespace {

constexpr int KEY_ESCAPE = 27;

void BackPressed(ScreenProcess* owner, int, intptr_t) { WizardButton(owner, 0); }
void NextPressed(ScreenProcess* owner, int, intptr_t) { WizardButton(owner, 1); }

ScreenProcess* Page(FirstRunWizard* w, int step) {
    ScreenProcess* p = &w->head;
    switch (step) {
        case WIZARD_DRIVER: return CreateDriverOptions(p, 1);
        case WIZARD_AGREEMENT: return CreateHelpScreen(p, Tx(TX_3a_agre_vkr), "agreement", HELP_MODE_NO_BUTTONS);
        case WIZARD_GARAGE: return CreateGarage(p, 1);
        case WIZARD_CONTROLS: return CreateControlsOptions(p, 1);
        case WIZARD_TIPS: return CreateTipsScreen(p);
        default: return nullptr;
    }
}

ScreenProcess* Replace(FirstRunWizard* w, ScreenProcess* next) {
    if (CurrentWizard == w) CurrentWizard = nullptr;
    delete w;
    return next && next->frame ? next->frame(next) : next;
}

ScreenProcess* WizardFrame(ScreenProcess* process) {
    FirstRunWizard* w = reinterpret_cast<FirstRunWizard*>(process);
    // 1. A move asked for by the buttons.
    if (w->pendingMove) {
        w->step += w->pendingMove;
        const bool back = w->pendingMove < 0;
        w->pendingMove = 0;
        if (back && w->step == WIZARD_DRIVER) w->step = WIZARD_LEAVE;
        if (w->step == WIZARD_LEAVE) {
            delete CurrentWorld;
            CurrentWorld = nullptr;
            return Replace(w, CreateCreditsScreen(process->parent));
        }
        if (w->step >= WIZARD_FINISH) {
            WriteOptionsFile();
            SaveControls(Options.plyName[0] ? Options.plyName : "default");
            return Replace(w, CreateEntryScreen(process->parent));
        }
        AddSub(process, Page(w, w->step));
    }
    // 2. Ended.
    if (!process->alive) return Replace(w, nullptr);
    // 3. The page and the buttons over it.
    RunSub(process);
    if (process->child && !process->child->child && !NoDraw) {
        const bool early = w->step <= WIZARD_AGREEMENT;
        BackButton(process, 0, BackPressed, early ? Tx(TX_3a_exit_btn) : nullptr);
        const char* next = nullptr;
        if (w->step == WIZARD_DRIVER || w->step == WIZARD_GARAGE || w->step == WIZARD_CONTROLS)
            next = Tx(TX_3a_next_btn);
        else if (w->step == WIZARD_AGREEMENT)
            next = Tx(TX_3g_agre_btn);
        OkButton(process, 1, NextPressed, next);
    }
    // 4. Nothing open: the close request ends the wizard.
    if (!process->child && CloseAllScreens) Terminate(process);
    UpdateRadio(0);
    return process;
}

void WizardKey(ScreenProcess* process, int key) {
    if (key == KEY_ESCAPE || key == 'Q' || key == 'X') Terminate(process);
}

// ---- Tips --------------------------------------------------------------------------

struct TipsScreen {
    ScreenProcess head;
    char title[48];
};

ScreenProcess* TipsFrame(ScreenProcess* process) {
    TipsScreen* t = reinterpret_cast<TipsScreen*>(process);
    if (!process->alive) {
        delete t;
        return nullptr;
    }
    if (ProcessPrologue(process)) return process;
    TitleBar(t->title, 0, 0);
    AddButton(nullptr, -0.87f, -0.75f, 0.87f, -0.25f, 0, nullptr, 0, 0, BUTTON_KIND_PLAIN, &InterfaceColours.bigText,
              nullptr);
    static const LangId kTips[TIPS_COUNT] = {TX_3h_tip_pesc, TX_3h_tip_prst, TX_3h_tip_ffwr, TX_3h_tip_rtcg,
                                             TX_3h_tip_brak};
    float y = -0.73f;
    for (LangId tip : kTips) {
        AddButton(nullptr, -0.85f, y, 0.85f, y + 0.06f, 0, Tx(tip), 0, 0, BUTTON_KIND_ROW_LABEL,
                  &InterfacePalette[PAL_INFO], nullptr);
        y += 0.1f;
    }
    return process;
}

void TipsKey(ScreenProcess*, int) {}

}  // namespace

ScreenProcess* CreateFirstRunWizard(ScreenProcess* parent) {
    FirstRunWizard* w = new (std::nothrow) FirstRunWizard{};
    if (!w) return nullptr;
    InitProcess(&w->head, parent, WizardFrame, WizardKey, ProcessButtonsForward, nullptr, 1, 0);
    CurrentWizard = w;
    SetActiveScreen(&w->head);
    w->step = WIZARD_DRIVER;
    AddSub(&w->head, Page(w, WIZARD_DRIVER));
    return &w->head;
}

void WizardButton(ScreenProcess* wizard, int which) {
    FirstRunWizard* w = reinterpret_cast<FirstRunWizard*>(wizard);
    if (!wizard->child || wizard->child->child) return;
    w->pendingMove = which == 0 ? -1 : 1;
    Terminate(wizard->child);
    RunSub(wizard);
    SetActiveScreen(wizard);
}

ScreenProcess* CreateTipsScreen(ScreenProcess* parent) {
    TipsScreen* t = new (std::nothrow) TipsScreen{};
    if (!t) return nullptr;
    InitProcess(&t->head, parent, TipsFrame, TipsKey, ProcessButtonsForward, nullptr, 1, 0);
    std::snprintf(t->title, sizeof t->title, Tx(TX_3h_num_tips), TIPS_COUNT);
    SetActiveScreen(&t->head);
    return &t->head;
}
