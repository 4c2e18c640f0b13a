#include "shell/dialogs.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/language.h"
#include "base/text.h"
#include "platform/files.h"
#include "shell/buttons.h"
#include "shell/commands.h"
#include "shell/messagelist.h"
#include "shell/messages.h"
#include "shell/process.h"
#include "shell/rows.h"
#include "shell/services.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"

int32_t DialogOpen = 0;

namespace {

constexpr Colour kErrorColour = {250, 140, 120, 0};
constexpr int kTextBytes = 128;
constexpr float kTop = -0.47f;
constexpr float kLineHeight = 0.08f;

struct MessageDialogRecord {
    ScreenProcess head;
    DialogHandler handler;
    DialogContentDrawer drawer;
    char message[kTextBytes];
    char detail[kTextBytes];
    int a, b;
    uint8_t mode;
    uint8_t savedLayer;
    uint8_t rows;
    bool up;
};

struct ChoiceDialogRecord {
    ScreenProcess head;
    DialogHandler handler;
    char prompt[kTextBytes];
    const char* const* const* captions;
    int count;
    int value;
    int selected;
    uint8_t savedLayer;
    uint8_t savedOpen;
    bool up;
};

// One for messages and yes/no questions, one for questions with contents.
MessageDialogRecord g_message;
MessageDialogRecord g_content;
ChoiceDialogRecord g_choice;

const Colour& Grey() { return InterfacePalette[10]; }

// The half width a line of text needs, between 0.42 and 0.69.
float HalfWidthFor(const char* text, int codePage, float at = 0.42f) {
    const float half = ButtonWidthForText(text, kLineHeight, codePage) * 0.5f;
    if (half <= at) return at;
    return half > 0.69f ? 0.69f : half;
}

void Box(float half, float bottom) {
    AddButton(nullptr, -half, kTop, half, bottom, 0, nullptr, 0, 0, BUTTON_KIND_ROW, &Grey(), nullptr);
}

void Line(const char* text, float top, float bottom, const Colour* colour, bool userText) {
    if (userText)
        AddValueButton(nullptr, -0.69f, top, 0.69f, bottom, 0, text, -1, 0, BUTTON_KIND_EDIT_LINE, colour, nullptr);
    else
        AddButton(nullptr, -0.69f, top, 0.69f, bottom, 0, text, -1, 0, BUTTON_KIND_EDIT_LINE, colour, nullptr);
}

// ---- Message dialogs ------------------------------------------------------------------

void MessageDialogClose(ScreenProcess* dialog, int, intptr_t value) {
    MessageDialogRecord* d = reinterpret_cast<MessageDialogRecord*>(dialog);
    DialogOpen = 0;
    DialogLayer = d->savedLayer;
    d->up = false;
    ScreenProcess* caller = EndDialog(dialog);
    if (value == 0 && d->handler) d->handler(caller, d->a, d->b);
}

ScreenProcess* MessageDialogFrame(ScreenProcess* p) {
    MessageDialogRecord* d = reinterpret_cast<MessageDialogRecord*>(p);
    if (!p->alive) {
        DialogOpen = 0;
        DialogLayer = d->savedLayer;
        d->up = false;
        return nullptr;  // the record is static
    }
    if (RunChildFirst(p)) return p;
    float bottom = -0.19f;
    if (d->drawer) {
        SelectRowLayout(14);
        bottom = kTop + static_cast<float>(d->rows) * CurrentRowLayout.rowHeight + 0.24f;
    }
    float half = 0.42f;
    if (!d->drawer) {
        half = HalfWidthFor(d->message, InterfaceCodePage);
        if (d->detail[0])
            half = HalfWidthFor(d->detail, d->mode == MESSAGE_MODE_USER_DETAIL ? 0 : InterfaceCodePage, half);
    }
    Box(half, bottom);
    Line(d->message, -0.45f, -0.37f, &InterfaceColours.textUnselected, false);
    if (d->drawer) {
        float y = -0.35f;
        d->drawer(p, &y, 1);
    } else if (d->detail[0]) {
        Line(d->detail, -0.37f, -0.29f, &InterfaceColours.textSelected, d->mode == MESSAGE_MODE_USER_DETAIL);
    }
    const float top = bottom - 0.1f, low = bottom - 0.02f;
    if (!d->handler) {
        AddButton(p, -0.13f, top, 0.13f, low, 1, Tx(TX_3a_capitlok), 0, 0, BUTTON_KIND_ROW, &InterfaceColours.buttonGreen,
                  MessageDialogClose);
    } else {
        const bool okCancel = d->mode == MESSAGE_MODE_OK_CANCEL;
        AddButton(p, -0.35f, top, -0.15f, low, 1, Tx(okCancel ? TX_3a_cancel_b : TX_3a_small_no), 0, 0,
                  BUTTON_KIND_ROW, &InterfaceColours.buttonRed, MessageDialogClose);
        AddButton(p, 0.15f, top, 0.35f, low, 0, Tx(okCancel ? TX_3a_capitlok : TX_3a_smallyes), 0, 0, BUTTON_KIND_ROW,
                  &InterfaceColours.buttonGreen, MessageDialogClose);
    }
    return p;
}

void MessageDialogKey(ScreenProcess* p, int key) {
    MessageDialogRecord* d = reinterpret_cast<MessageDialogRecord*>(p);
    if (!d->handler) {
        if (key == 13 || key == 27 || key == 32) Terminate(p);
        return;
    }
    MessageDialogClose(p, 0, key == 13 || key == 'Y' ? 0 : 1);
}

bool CanTakeDialog(ScreenProcess* caller) { return caller && !caller->child; }

void OpenMessage(MessageDialogRecord* d, ScreenProcess* caller, DialogHandler handler, DialogContentDrawer drawer,
                 const char* text, const char* detail, int a, int b, int mode, int rows) {
    if (!GraphicsEnabled) {
        Msg(text, kErrorColour);
        return;
    }
    NoteShownMessage(text, kErrorColour);
    std::memset(d, 0, sizeof *d);
    SafeCopy(d->message, text, kTextBytes);
    SafeCopy(d->detail, detail, kTextBytes);
    InitProcess(&d->head, caller, MessageDialogFrame, MessageDialogKey, ProcessButtonsForward, nullptr, 1, 1);
    d->handler = handler;
    d->drawer = drawer;
    d->a = a;
    d->b = b;
    d->mode = static_cast<uint8_t>(mode);
    d->rows = static_cast<uint8_t>(rows);
    d->savedLayer = static_cast<uint8_t>(DialogLayer);
    d->up = true;
    DialogLayer = 2;
    DialogOpen = 2;
    SetActiveScreen(&d->head);
    caller->child = &d->head;
}

// ---- Choice dialog --------------------------------------------------------------------

void ChoiceClose(ScreenProcess* dialog, int, intptr_t value) {
    ChoiceDialogRecord* d = reinterpret_cast<ChoiceDialogRecord*>(dialog);
    DialogLayer = d->savedLayer;
    DialogOpen = d->savedOpen;
    d->up = false;
    ScreenProcess* caller = EndDialog(dialog);
    if (value == 0 && d->selected >= 0 && d->handler) d->handler(caller, d->value, d->selected);
}

void ChoiceClicked(ScreenProcess* dialog, int, intptr_t i) {
    ChoiceDialogRecord* d = reinterpret_cast<ChoiceDialogRecord*>(dialog);
    if (d->selected == -2) d->selected = static_cast<int>(i);
    if (i != d->selected)
        d->selected = static_cast<int>(i);
    else
        ChoiceClose(dialog, 0, 0);
}

ScreenProcess* ChoiceFrame(ScreenProcess* p) {
    ChoiceDialogRecord* d = reinterpret_cast<ChoiceDialogRecord*>(p);
    if (!p->alive) {
        DialogLayer = d->savedLayer;
        DialogOpen = d->savedOpen;
        d->up = false;
        return nullptr;
    }
    if (RunChildFirst(p)) return p;
    const float bottom = kTop + static_cast<float>(d->count) * 0.06f + 0.24f;
    Box(HalfWidthFor(d->prompt, InterfaceCodePage), bottom);
    Line(d->prompt, -0.45f, -0.37f, &InterfaceColours.textUnselected, false);
    float y = -0.35f;
    for (int i = 0; i < d->count; ++i, y += 0.06f) {
        const Colour* c = i == d->selected ? &InterfaceColours.textSelected : &InterfaceColours.textUnselected;
        const char* const* caption = d->captions ? d->captions[i] : nullptr;
        const char* text = reinterpret_cast<const char*>(caption);
        if (d->selected == -2) {
            AddButton(p, -0.35f, y, 0.35f, y + 0.06f, i, text, 0, 0, BUTTON_KIND_OPTION, c, ChoiceClicked);
        } else {
            AddValueButton(p, -0.35f, y, -0.30f, y + 0.06f, i, nullptr, 0, 0, BUTTON_KIND_OPTION, c, ChoiceClicked);
            AddButton(p, -0.30f, y, 0.35f, y + 0.06f, i, text, 0, 0, BUTTON_KIND_OPTION, c, ChoiceClicked);
        }
    }
    const float top = bottom - 0.1f, low = bottom - 0.02f;
    if (d->selected < 0) {
        AddButton(p, -0.13f, top, 0.13f, low, 1, Tx(TX_3a_cancel_b), 0, 0, BUTTON_KIND_ROW, &InterfaceColours.buttonRed,
                  ChoiceClose);
    } else {
        AddButton(p, -0.35f, top, -0.15f, low, 1, Tx(TX_3a_cancel_b), 0, 0, BUTTON_KIND_ROW, &InterfaceColours.buttonRed,
                  ChoiceClose);
        AddButton(p, 0.15f, top, 0.35f, low, 0, Tx(TX_3a_capitlok), 0, 0, BUTTON_KIND_ROW, &InterfaceColours.buttonGreen,
                  ChoiceClose);
    }
    return p;
}

void ChoiceKey(ScreenProcess* p, int key) {
    ChoiceDialogRecord* d = reinterpret_cast<ChoiceDialogRecord*>(p);
    if (key == 13 || key == 'Y') {
        if (d->selected >= 0) ChoiceClose(p, 0, 0);
        return;
    }
    ChoiceClose(p, 0, 1);
}

void ChatEntered(ScreenProcess*, const char* text, int) { DoCommand(0, text, 0); }

}  // namespace

// ---- Messages -----------------------------------------------------------------------------

ScreenProcess* EndDialog(ScreenProcess* dialog) {
    dialog->alive = 0;
    ScreenProcess* caller = dialog->parent;
    if (caller) {
        if (caller->child == dialog) caller->child = nullptr;
        SetActiveScreen(caller);
    }
    return caller;
}

void ShowMessage(ScreenProcess* caller, const char* text) {
    if (CanTakeDialog(caller))
        OpenMessage(&g_message, caller, nullptr, nullptr, text, nullptr, 0, 0, MESSAGE_MODE_NORMAL, 0);
    else
        Msg(text, kErrorColour);
}

// The second text is the file or name the message is about: a path is shown
// as the user types it, with "/" between its folders.
void ShowMessage2(ScreenProcess* caller, const char* text, const char* second) {
    char shown[plat::MAX_PATH_LEN] = "";
    if (second && !plat::NormalisePath(second, shown, sizeof shown)) SafeCopy(shown, second, sizeof shown);
    char line[2 * kTextBytes];
    std::snprintf(line, sizeof line, "%s %s", text ? text : "", shown);
    ShowMessage(caller, line);
}

void ShowMessageF(ScreenProcess* caller, const char* format, ...) {
    char line[2 * kTextBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format ? format : "", args);
    va_end(args);
    ShowMessage(caller, line);
}

void ShowMessageOrLog(ScreenProcess* caller, const char* text, const char* detail) {
    if (CanTakeDialog(caller) && GraphicsEnabled)
        OpenMessage(&g_message, caller, nullptr, nullptr, text, detail, 0, 0, MESSAGE_MODE_USER_DETAIL, 0);
    else
        MsgErrorDetail(text ? text : "", detail ? detail : "", kErrorColour);
}

void AskYesNo(ScreenProcess* caller, DialogHandler handler, const char* text, const char* detail, int a, int b,
              int mode) {
    if (!CanTakeDialog(caller) || !GraphicsEnabled) return;
    OpenMessage(&g_message, caller, handler, nullptr, text, detail, a, b, mode, 0);
}

void AskWithContent(ScreenProcess* caller, DialogHandler handler, const char* text, DialogContentDrawer drawer,
                    int rows, int a, int b) {
    if (!CanTakeDialog(caller) || !GraphicsEnabled) return;
    OpenMessage(&g_content, caller, handler, drawer, text, nullptr, a, b, MESSAGE_MODE_OK_CANCEL, rows);
}

void AskChoice(ScreenProcess* caller, DialogHandler handler, const char* prompt, const char* const* const* captions,
               int count, int value, int selected) {
    if (!CanTakeDialog(caller) || !GraphicsEnabled) return;
    ChoiceDialogRecord* d = &g_choice;
    std::memset(d, 0, sizeof *d);
    InitProcess(&d->head, caller, ChoiceFrame, ChoiceKey, ProcessButtonsForward, nullptr, 1, 1);
    d->handler = handler;
    SafeCopy(d->prompt, prompt, kTextBytes);
    d->captions = captions;
    d->count = count < 0 ? 0 : count;
    d->value = value;
    d->selected = selected < -2 || selected >= d->count ? -1 : selected;
    d->savedLayer = static_cast<uint8_t>(DialogLayer);
    d->savedOpen = static_cast<uint8_t>(DialogOpen);
    d->up = true;
    DialogLayer = 2;
    DialogOpen = 2;
    SetActiveScreen(&d->head);
    caller->child = &d->head;
}

void OpenChatEntry(ScreenProcess* screen, const char* initialText) {
    if (!screen || !screen->rawKeys) return;
    if (!FloodLimitOk()) return;
    if (VrViewResetCountdown() || LessonMode() != 0 || DialogOpen) return;
    AskText(screen, ChatEntered, Tx(TX_3a_entermsg), 96, 0, initialText, 0, 0, nullptr);
}

bool MessageDialogUp() { return g_message.up || g_content.up; }
bool ChoiceDialogUp() { return g_choice.up; }
int ChoiceDialogSelected() { return g_choice.selected; }
