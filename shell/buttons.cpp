// The frame's button list: the adders, the hit test and click delivery,
// drags, typed entry and the value clipboard, and the world pins. Drawing is
// in buttondraw.cpp.
#include "shell/buttons.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/language.h"
#include "base/sorttree.h"
#include "base/text.h"
#include "shell/dialogs.h"
#include "shell/mainloop.h"
#include "shell/process.h"
#include "shell/rows.h"
#include "shell/textdialog.h"
#include "shell/textdraw.h"
#include "shell/uicolours.h"
#include "shell/valueentry.h"
#include "shell/window.h"
#include "world/services.h"

int32_t BackButtonCorner = 0;
int32_t DialogLayer = 0;
bool ClickDone = false;
ButtonPressRecord ButtonPress = {};
ValueDragRecord ValueDrag = {};
ValueClipboardRecord ValueClipboard = {};
float InterfaceScaleX = 1.0f, InterfaceScaleY = 1.0f;
PinProjection WorldPinProjection = nullptr;

// The list rows of the lower subsystems use the interface colours.
const Colour* const ListColourNormal = &InterfaceColours.textUnselected;
const Colour* const ListColourHighlighted = &InterfaceColours.textSelected;

namespace button_detail {
UiButton Buttons[MAX_FRAME_BUTTONS];
int Count = 0;

// A pin of the overlay tree (the payload after the tree's node head).
struct PinNode {
    float x, y;
    int32_t a, b;
    const Colour* colour;
    PinHandler handler;
};
SortTree Pins;

bool PinsReady() {
    if (Pins.capacity) return true;
    // 64 buckets of 2^22 key units.
    return Pins.Init(MAX_WORLD_PINS, 64, 22, static_cast<int>(sizeof(SortTreeNode) + sizeof(PinNode)));
}
PinNode* PinOf(SortTreeNode* node) { return reinterpret_cast<PinNode*>(node->Payload()); }
}  // namespace button_detail

using namespace button_detail;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kPinHalf = 0.011f;

intptr_t TextWord(const UiButton& b) { return reinterpret_cast<intptr_t>(b.text); }

UiButton* Append(ScreenProcess* owner, float left, float top, float right, float bottom, intptr_t value,
                 const char* text, intptr_t value2, intptr_t value3, int kind, const Colour* colour,
                 ButtonHandler onClick, int codePage) {
    if (Count >= MAX_FRAME_BUTTONS) return nullptr;
    UiButton& b = Buttons[Count++];
    std::memset(&b, 0, sizeof b);
    b.left = left;
    b.top = top;
    b.right = right;
    b.bottom = bottom;
    b.value = value;
    b.text = text;
    b.value2 = value2;
    b.value3 = value3;
    b.kind = static_cast<uint8_t>(kind);
    b.codePage = static_cast<uint8_t>(codePage);
    b.textColour = colour;
    b.owner = owner;
    b.onClick = onClick;
    return &b;
}

bool Inside(const UiButton& b, float x, float y) { return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; }

int Nearest(float x) { return static_cast<int>(std::lround(x)); }

void Call(const UiButton& b, int a, intptr_t v) {
    if (b.onClick) b.onClick(b.owner, a, v);
}

// ---- Typed entry of a value -------------------------------------------------

// The value button whose typed entry is open (one for the program).
struct PendingValueEdit {
    void* variable;
    int kind;
    float low, high, step;
    uint8_t param1, param2, param3;
    ScreenProcess* owner;
    ButtonHandler onClick;
} g_edit = {};

float ShownValue(const UiButton& b) {
    switch (b.kind) {
        case BUTTON_KIND_THOUSANDS_SLIDER: return *reinterpret_cast<float*>(b.value) * 0.001f;
        case BUTTON_KIND_ANGLE_SLIDER: return *reinterpret_cast<float*>(b.value) * 180.0f / kPi;
        case BUTTON_KIND_MAPPED_SLIDER: {
            const int byte = *reinterpret_cast<uint8_t*>(b.value);
            const int span = b.param3 - b.param2;
            return span ? (b.high - b.low) * static_cast<float>(byte - b.param2) / static_cast<float>(span) + b.low
                        : b.low;
        }
        case BUTTON_KIND_WORD_SLIDER: {
            const int word = *reinterpret_cast<uint16_t*>(b.value);
            return b.param1 ? (b.high - b.low) * static_cast<float>(word) / 65534.0f + b.low : static_cast<float>(word);
        }
        default: return *reinterpret_cast<float*>(b.value);
    }
}

void ValueTyped(ScreenProcess* owner, const char* text, int kind) {
    if (!text || !text[0] || !g_edit.variable) return;
    float t = ParseFloat(text);
    if (kind == BUTTON_KIND_THOUSANDS_SLIDER) t *= 1000.0f;
    if (kind == BUTTON_KIND_ANGLE_SLIDER) t *= kPi / 180.0f;
    if (!(t >= g_edit.low)) {
        ShowMessage(owner, Tx(TX_3a_valtoolo));
        return;
    }
    if (t > g_edit.high) {
        ShowMessage(owner, Tx(TX_3a_valtoohi));
        return;
    }
    switch (kind) {
        case BUTTON_KIND_MAPPED_SLIDER: {
            const float span = g_edit.high - g_edit.low;
            const float byte = span != 0.0f ? (t - g_edit.low) / span * static_cast<float>(g_edit.param3 - g_edit.param2) +
                                                  static_cast<float>(g_edit.param2)
                                            : g_edit.param2;
            *static_cast<uint8_t*>(g_edit.variable) = static_cast<uint8_t>(Nearest(byte));
            break;
        }
        case BUTTON_KIND_WORD_SLIDER: {
            const float span = g_edit.high - g_edit.low;
            const float word = g_edit.param1 ? (span != 0.0f ? (t - g_edit.low) * 65534.0f / span : 0.0f) : t;
            int w = Nearest(word);
            w = w < 0 ? 0 : w > 65535 ? 65535 : w;
            *static_cast<uint16_t*>(g_edit.variable) = static_cast<uint16_t>(w);
            break;
        }
        default: *static_cast<float*>(g_edit.variable) = ClampToStep(g_edit.low, t, g_edit.high, g_edit.step); break;
    }
    if (g_edit.onClick) g_edit.onClick(g_edit.owner, 0, 0);
}

void OpenTypedEntry(const UiButton& b, const char* format, float step, float low, float high) {
    if (!format || !b.owner) return;
    const float shown = ShownValue(b);
    char value[64];
    std::snprintf(value, sizeof value, format, shown, shown);
    char prompt[128];
    std::snprintf(prompt, sizeof prompt, Tx(TX_3a_newvalfx), value);
    g_edit = PendingValueEdit{reinterpret_cast<void*>(b.value), b.kind, low, high, step, b.param1,
                              b.param2, b.param3, b.owner, b.onClick};
    AskText(b.owner, ValueTyped, prompt, 16, b.kind, nullptr, 0, 0, nullptr);
}

// ---- Value editing on the press ------------------------------------------------

int DragWidth(const UiButton& b) {
    return Nearest(InterfaceScaleX * 0.5f * (b.right - b.left) * static_cast<float>(ClientWidth));
}

void StartDrag(const UiButton& b, int mode, void* variable) {
    ValueDrag = ValueDragRecord{};
    ValueDrag.mode = mode;
    ValueDrag.variable = variable;
    ValueDrag.speed = 1.0f;
    ValueDrag.widthPixels = DragWidth(b);
    ValueDrag.startPixelX = ValueDrag.lastPixelX = PointerPixelX;
    ValueDrag.startPixelY = PointerPixelY;
    ValueDrag.owner = b.owner;
    ValueDrag.onClick = b.onClick;
}

// The byte and word sliders: the left button drags over [lo, hi], the right
// one types a value (when typed), Ctrl + right copies and Shift + right
// pastes the clipboard's integer within the range.
void IntegerPress(const UiButton& b, int code, int mode, int lo, int hi, bool typed) {
    const bool byte = mode == DRAG_BYTE;
    void* variable = reinterpret_cast<void*>(b.value);
    const int value = byte ? *static_cast<uint8_t*>(variable) : *static_cast<uint16_t*>(variable);
    if (code == 1) {
        StartDrag(b, mode, variable);
        ValueDrag.startInt = value;
        ValueDrag.minInt = lo;
        ValueDrag.maxInt = hi;
    } else if (code == 2) {
        if (typed) OpenTypedEntry(b, reinterpret_cast<const char*>(b.value3), 0.0f, b.low, b.high);
    } else if (code == 6) {
        ValueClipboard.integer = value;
    } else {
        const int x = ValueClipboard.integer < lo ? lo : ValueClipboard.integer > hi ? hi : ValueClipboard.integer;
        if (byte)
            *static_cast<uint8_t*>(variable) = static_cast<uint8_t>(x);
        else
            *static_cast<uint16_t*>(variable) = static_cast<uint16_t>(x);
        Call(b, 10, 0);
    }
}

void ValuePress(const UiButton& b, int code) {
    if (code != 1 && code != 2 && code != 6 && code != 10) return;
    switch (b.kind) {
        case BUTTON_KIND_FLOAT_SLIDER:
        case BUTTON_KIND_THOUSANDS_SLIDER:
        case BUTTON_KIND_ANGLE_SLIDER:
        case BUTTON_KIND_FLOAT_FIELD: {
            float* v = reinterpret_cast<float*>(b.value);
            const char* format = reinterpret_cast<const char*>(b.value3);
            const float step = StepFromFormat(format, b.kind);
            if (code == 1 && b.kind != BUTTON_KIND_FLOAT_FIELD) {
                StartDrag(b, DRAG_FLOAT, v);
                ValueDrag.startFloat = *v;
                ValueDrag.minFloat = b.low;
                ValueDrag.maxFloat = b.high;
                ValueDrag.step = step;
            } else if (code == 1 || code == 2) {
                OpenTypedEntry(b, format, step, b.low, b.high);
            } else if (code == 6) {
                ValueClipboard.number = *v;
            } else {
                *v = ClampToStep(b.low, ValueClipboard.number, b.high, step);
                Call(b, 10, 0);
            }
            return;
        }
        case BUTTON_KIND_COLOUR_SLIDER:
        case BUTTON_KIND_MAPPED_SLIDER: {
            const bool component = b.kind == BUTTON_KIND_COLOUR_SLIDER;
            IntegerPress(b, code, DRAG_BYTE, component ? static_cast<int>(TextWord(b)) : b.param2,
                         component ? static_cast<int>(b.value2) : b.param3, !component);
            return;
        }
        case BUTTON_KIND_WORD_SLIDER:
            IntegerPress(b, code, DRAG_WORD, b.param1 ? 0 : Nearest(b.low), b.param1 ? 65534 : Nearest(b.high), true);
            return;
        case BUTTON_KIND_SCROLL_TRACK:
            if (code == 1) {
                StartDrag(b, DRAG_THUMB, reinterpret_cast<int*>(b.value));
                const int first = static_cast<int>(TextWord(b));
                const int visible = static_cast<int>(b.value2) - first;
                const int total = static_cast<int>(b.value3);
                ValueDrag.startRow = first;
                ValueDrag.visibleRows = visible;
                ValueDrag.totalRows = total;
                ValueDrag.thumbSpan =
                    total > 0 ? Nearest(static_cast<float>(visible) * InterfaceScaleY * 0.5f / static_cast<float>(total) *
                                        (b.bottom - b.top) * static_cast<float>(ClientHeight))
                              : 0;
            }
            return;
        case BUTTON_KIND_SWATCH: {
            Colour* c = const_cast<Colour*>(b.textColour);
            if (!c) return;
            if (code == 6) {
                ValueClipboard.colour = *c;
            } else if (code == 10) {
                *c = ValueClipboard.colour;
                Call(b, 10, 0);
            }
            return;
        }
        default: return;
    }
}

void UpdateDrag() {
    ValueDragRecord& d = ValueDrag;
    if (d.mode == DRAG_THUMB) {
        int* first = static_cast<int*>(d.variable);
        if (!first || d.thumbSpan <= 0) return;
        const int dy = PointerPixelY - d.startPixelY;
        int row = d.startRow + Nearest(static_cast<float>(dy) * static_cast<float>(d.visibleRows) /
                                       static_cast<float>(d.thumbSpan));
        const int last = d.totalRows - d.visibleRows;
        if (row > last) row = last;
        if (row < 0) row = 0;
        *first = row;
        return;
    }
    if (PointerPixelX == d.lastPixelX) return;
    d.lastPixelX = PointerPixelX;
    const int dx = PointerPixelX - d.startPixelX;
    if (d.widthPixels <= 0) return;
    if (d.mode == DRAG_FLOAT) {
        float* v = static_cast<float*>(d.variable);
        const float before = *v;
        *v = ClampToStep(d.minFloat,
                         d.startFloat + (d.maxFloat - d.minFloat) * d.speed * static_cast<float>(dx) /
                                            static_cast<float>(d.widthPixels),
                         d.maxFloat, d.step);
        if (*v != before && d.onClick) d.onClick(d.owner, 0, 0);
        return;
    }
    const int64_t moved = static_cast<int64_t>(dx) * (d.maxInt - d.minInt) / d.widthPixels;
    int64_t x = d.startInt + moved;
    if (x < d.minInt) x = d.minInt;
    if (x > d.maxInt) x = d.maxInt;
    bool changed;
    if (d.mode == DRAG_BYTE) {
        uint8_t* v = static_cast<uint8_t*>(d.variable);
        changed = *v != x;
        *v = static_cast<uint8_t>(x);
    } else {
        uint16_t* v = static_cast<uint16_t*>(d.variable);
        changed = *v != x;
        *v = static_cast<uint16_t>(x);
    }
    if (changed && d.onClick) d.onClick(d.owner, 0, 0);
}

void RestoreDragStart() {
    ValueDragRecord& d = ValueDrag;
    switch (d.mode) {
        case DRAG_FLOAT: *static_cast<float*>(d.variable) = d.startFloat; break;
        case DRAG_BYTE: *static_cast<uint8_t*>(d.variable) = static_cast<uint8_t>(d.startInt); break;
        case DRAG_WORD: *static_cast<uint16_t*>(d.variable) = static_cast<uint16_t>(d.startInt); break;
        case DRAG_THUMB: *static_cast<int*>(d.variable) = d.startRow; break;
        default: break;
    }
    if (d.onClick) d.onClick(d.owner, 0, 0);
    d.mode = DRAG_NONE;
}

// ---- Clicks -------------------------------------------------------------------

// The ratio word of kinds 40 and 41: 0..65534 stands for 0.5..7.5.
uint16_t StepRatio(uint16_t word, int n) {
    int r = Nearest((static_cast<float>(word) / 65534.0f * 7.0f + 0.5f) * 999.99994f) + n;
    float ratio = static_cast<float>(r) / 1000.0f;
    ratio = ratio < 0.5f ? 0.5f : ratio > 7.5f ? 7.5f : ratio;
    return static_cast<uint16_t>(Nearest((ratio - 0.5f) * 65534.0f / 7.0f));
}

void Scroll(const UiButton& b, int delta) {
    int* first = reinterpret_cast<int*>(b.value);
    if (!first) return;
    const int visible = static_cast<int>(b.value2) - static_cast<int>(TextWord(b));
    const int last = static_cast<int>(b.value3) - visible;
    int row = *first + delta;
    if (row > last) row = last;
    if (row < 0) row = 0;
    *first = row;
}

void DeliverClick(const UiButton& b) {
    const int code = ButtonPress.pressCode;
    const int n = (code & 3) == 2 ? 10 : 1;
    switch (b.kind) {
        case BUTTON_KIND_CHOICE:
        case BUTTON_KIND_SWITCH:
        case BUTTON_KIND_OPTION:
            Call(b, static_cast<int>(b.value2), b.value);
            if (b.value3) WordHandler(b.value3)(b.owner, 0, 0);
            return;
        case BUTTON_KIND_BYTE_UP:
        case BUTTON_KIND_BYTE_DOWN: {
            uint8_t* v = reinterpret_cast<uint8_t*>(b.value);
            if (!v) return;
            int x = *v + (b.kind == BUTTON_KIND_BYTE_UP ? n : -n);
            if (b.kind == BUTTON_KIND_BYTE_UP && x > b.value3) x = static_cast<int>(b.value3);
            if (b.kind == BUTTON_KIND_BYTE_DOWN && x < b.value3) x = static_cast<int>(b.value3);
            *v = static_cast<uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x);
            Call(b, 0, 0);
            return;
        }
        case BUTTON_KIND_WORD_UP:
        case BUTTON_KIND_WORD_DOWN: {
            uint16_t* v = reinterpret_cast<uint16_t*>(b.value);
            if (!v) return;
            const bool up = b.kind == BUTTON_KIND_WORD_UP;
            if (b.value2) {
                *v = StepRatio(*v, up ? n : -n);
            } else {
                int x = *v + (up ? n : -n);
                if (up && x > b.value3) x = static_cast<int>(b.value3);
                if (!up && x < b.value3) x = static_cast<int>(b.value3);
                *v = static_cast<uint16_t>(x < 0 ? 0 : x > 65535 ? 65535 : x);
            }
            Call(b, 0, 0);
            return;
        }
        case BUTTON_KIND_FLOAT_UP:
        case BUTTON_KIND_FLOAT_DOWN: {
            float* v = reinterpret_cast<float*>(b.value);
            if (!v || b.step == 0.0f) return;
            const bool up = b.kind == BUTTON_KIND_FLOAT_UP;
            float x = (static_cast<float>(Nearest(*v / b.step)) + static_cast<float>(up ? n : -n)) * b.step;
            if (up && x > b.limit) x = b.limit;
            if (!up && x < b.limit) x = b.limit;
            *v = x;
            Call(b, 0, 0);
            return;
        }
        case BUTTON_KIND_SCROLL_UP: Scroll(b, -1); return;
        case BUTTON_KIND_SCROLL_DOWN: Scroll(b, 1); return;
        case BUTTON_KIND_TEXT_FIELD:
        case BUTTON_KIND_HIDDEN_FIELD:
        case BUTTON_KIND_PLAIN_FIELD: {
            static const int kModes[3] = {0, 2, 3};
            OpenTextFieldDialog(b.owner, static_cast<int>(b.value2), reinterpret_cast<char*>(b.value),
                                reinterpret_cast<const char*>(b.value3), kModes[b.kind - BUTTON_KIND_TEXT_FIELD],
                                b.onClick);
            return;
        }
        case BUTTON_KIND_PLAIN:
        case BUTTON_KIND_LARGE:
        case BUTTON_KIND_PANEL_LEFT:
        case BUTTON_KIND_PANEL_CENTRE:
        case BUTTON_KIND_PANEL_RIGHT:
        case BUTTON_KIND_STACKED:
        case BUTTON_KIND_KEY: Call(b, code, b.value); return;
        case BUTTON_KIND_NUMBER_BUTTON:
        case BUTTON_KIND_FLOAT_BUTTON: Call(b, code, b.value2); return;
        default: Call(b, static_cast<int>(b.value2), b.value); return;
    }
}

bool ActsOnPress(int kind) {
    return (kind >= BUTTON_KIND_FLOAT_SLIDER && kind <= BUTTON_KIND_SCROLL_TRACK && kind != BUTTON_KIND_PRESS_AREA &&
            kind != BUTTON_KIND_PRESS_BUTTON) ||
           kind == BUTTON_KIND_SWATCH;
}

void RememberPress(int code, int kind) {
    PlayUISound(0);
    ButtonPress.pressCode = code;
    ButtonPress.pressKind = kind;
    ButtonPress.x = PointerX;
    ButtonPress.y = PointerY;
    KeyHeld[1] = KeyHeld[2] = 0;
}

bool InPinSquare(const PinNode& p, float x, float y) {
    const float hx = kPinHalf * InterfaceAspectInv;
    return x >= p.x - hx && x <= p.x + hx && y >= p.y - kPinHalf && y <= p.y + kPinHalf;
}

}  // namespace

// ---- The list -------------------------------------------------------------------

int FrameButtonCount() { return Count; }
UiButton* FrameButton(int index) { return index >= 0 && index < Count ? &Buttons[index] : nullptr; }

void BeginFrame2D() {
    Count = 0;
    ClickDone = false;
    BackButtonCorner = 0;
    if (Pins.capacity) Pins.Reset();
}

void ClearFrameButtons() { BeginFrame2D(); }

void ResetButtonList() {
    BeginFrame2D();
    ButtonPress = ButtonPressRecord{};
    ValueDrag = ValueDragRecord{};
    ValueClipboard = ValueClipboardRecord{};
    MessageAreaTop = -1.0f;
}

UiButton* AddButton(ScreenProcess* owner, float left, float top, float right, float bottom, intptr_t value,
                    const char* text, intptr_t value2, intptr_t value3, int kind, const Colour* textColour,
                    ButtonHandler onClick) {
    return Append(owner, left, top, right, bottom, value, text, value2, value3, kind, textColour, onClick,
                  InterfaceCodePage);
}

UiButton* AddValueButton(ScreenProcess* owner, float left, float top, float right, float bottom, intptr_t value,
                         const char* text, intptr_t value2, intptr_t value3, int kind, const Colour* textColour,
                         ButtonHandler onClick) {
    return Append(owner, left, top, right, bottom, value, text, value2, value3, kind, textColour, onClick, 0);
}

UiButton* AddButtonFirst(ScreenProcess* owner, float left, float top, float right, float bottom, intptr_t value,
                         const char* text, intptr_t value2, intptr_t value3, int kind, const Colour* textColour,
                         ButtonHandler onClick) {
    return Append(owner, left, top, right, bottom, value, text, value2, value3, kind, textColour, onClick,
                  CODE_PAGE_COUNT);
}

UiButton* AddFloatButton(ScreenProcess* owner, float left, float top, float right, float bottom, float* value,
                         float low, float high, const char* format, int kind, const Colour* textColour,
                         ButtonHandler onClick) {
    UiButton* b = AddButton(owner, left, top, right, bottom, reinterpret_cast<intptr_t>(value), nullptr, 0,
                            reinterpret_cast<intptr_t>(format), kind, textColour, onClick);
    if (b) {
        b->low = low;
        b->high = high;
    }
    return b;
}

UiButton* AddWordSlider(ScreenProcess* owner, float left, float top, float right, float bottom, uint16_t* value,
                        float low, float high, const char* format, int scaled, const Colour* textColour,
                        ButtonHandler onClick) {
    UiButton* b = AddFloatButton(owner, left, top, right, bottom, nullptr, low, high, format,
                                 BUTTON_KIND_WORD_SLIDER, textColour, onClick);
    if (b) {
        b->value = reinterpret_cast<intptr_t>(value);
        b->param1 = scaled ? 1 : 0;
    }
    return b;
}

UiButton* AddButtonEx(ScreenProcess* owner, float left, float top, float right, float bottom, uint8_t* value,
                      float shownLow, float shownHigh, const char* format, uint8_t byteLow, uint8_t byteHigh,
                      const Colour* textColour, ButtonHandler onClick) {
    UiButton* b = AddFloatButton(owner, left, top, right, bottom, nullptr, shownLow, shownHigh, format,
                                 BUTTON_KIND_MAPPED_SLIDER, textColour, onClick);
    if (b) {
        b->value = reinterpret_cast<intptr_t>(value);
        b->param2 = byteLow;
        b->param3 = byteHigh;
    }
    return b;
}

UiButton* AddFloatStepButton(ScreenProcess* owner, float left, float top, float right, float bottom,
                             float* value, int bigLook, float step, float limit, int kind,
                             const Colour* textColour, ButtonHandler onClick) {
    UiButton* b = AddButton(owner, left, top, right, bottom, reinterpret_cast<intptr_t>(value),
                            reinterpret_cast<const char*>(static_cast<intptr_t>(bigLook ? 1 : 0)), 0, 0, kind,
                            textColour, onClick);
    if (b) {
        b->step = step;
        b->limit = limit;
    }
    return b;
}

UiButton* AddNumberButton(ScreenProcess* owner, float left, float top, float right, float bottom, float number,
                          const char* format, float number2, int mode, int kind, const Colour* textColour,
                          ButtonHandler onClick) {
    UiButton* b = AddValueButton(owner, left, top, right, bottom, 0, format, 0, mode, kind, textColour, onClick);
    if (b) {
        b->number = number;
        b->number2 = number2;
    }
    return b;
}

UiButton* AddPressButton(ScreenProcess* owner, float left, float top, float right, float bottom, intptr_t value,
                         const char* caption, bool red, const Colour* textColour, ButtonHandler onClick) {
    UiButton* b = AddButton(owner, left, top, right, bottom, value, nullptr, 0, red ? 1 : 0,
                            BUTTON_KIND_PRESS_BUTTON, textColour, onClick);
    if (b) SafeCopy(b->caption33, caption, sizeof b->caption33);
    return b;
}

float ButtonWidthForText(const char* text, float height, int codePage) {
    const float captionHeight = height * (height < 0.099f ? 0.85f : 0.7f);
    return TextWidth(text, captionHeight * 0.5f, codePage) + 2.0f * 0.15f * height;
}

// ---- Mouse -------------------------------------------------------------------------

int CancelPendingEdit() {
    if (ValueDrag.mode) {
        RestoreDragStart();
        return 1;
    }
    if (ButtonPress.pressCode) {
        ButtonPress.pressCode = 0;
        return 1;
    }
    return 0;
}

int ProcessButtons(ScreenProcess* screen, MouseEvent* e) {
    if (CloseAllScreens || !GraphicsEnabled || !e) return 0;
    if (ValueDrag.mode) {
        if (e->rightDown) {
            RestoreDragStart();
            return 1;
        }
        if (!e->leftDown) {
            ValueDrag.mode = DRAG_NONE;
            return 0;
        }
        const int mode = ValueDrag.mode;
        UpdateDrag();
        return mode;
    }
    if (!e->press && !e->release && !e->wheel) return ButtonPress.pressCode;
    const bool anyPin = Pins.capacity && Pins.used > 0;
    if (ClickDone || (Count == 0 && !anyPin)) {
        ButtonPress.pressCode = 0;
        return 0;
    }
    const float x = PointerX, y = PointerY;
    if (e->wheel) {
        for (int i = 0; i < Count; ++i) {
            const UiButton& b = Buttons[i];
            if (b.kind != BUTTON_KIND_LIST_AREA || !Inside(b, x, y)) continue;
            Scroll(b, e->wheel == 1 ? -1 : 1);
            return 1;
        }
        if (!e->press && !e->release) return ButtonPress.pressCode;
    }
    for (int i = Count - 1; i >= 0; --i) {
        const UiButton& b = Buttons[i];
        if (!Inside(b, x, y)) continue;
        if (b.kind == BUTTON_KIND_LIST_AREA || !b.owner) continue;
        if (ActsOnPress(b.kind)) {
            if (e->press) ValuePress(b, e->press);
            return 1;
        }
        if (b.kind == BUTTON_KIND_PRESS_AREA || b.kind == BUTTON_KIND_PRESS_BUTTON) {
            if (e->press) {
                Call(b, e->press, b.value);
                if (b.kind == BUTTON_KIND_PRESS_BUTTON) RememberPress(e->press, b.kind);
            } else {
                ButtonPress.pressCode = 0;
            }
            return 1;
        }
        if (e->press) {
            RememberPress(e->press, b.kind);
            return 1;
        }
        const float px = ButtonPress.x, py = ButtonPress.y;
        if (!ButtonPress.pressCode || ButtonPress.pressKind != b.kind || !Inside(b, px, py)) {
            ButtonPress.pressCode = 0;
            return 1;
        }
        ClickDone = true;
        // The handler may end the screen; a copy keeps what it needs.
        const UiButton clicked = b;
        DeliverClick(clicked);
        ButtonPress.pressCode = 0;
        return 1;
    }
    if (anyPin) {
        for (SortTreeNode* n = Pins.First(); n; n = Pins.Next()) {
            PinNode& p = *PinOf(n);
            if (!InPinSquare(p, x, y)) continue;
            if (e->press) {
                RememberPress(e->press, PRESS_KIND_PIN);
            } else if (ButtonPress.pressCode && ButtonPress.pressKind == PRESS_KIND_PIN &&
                       InPinSquare(p, ButtonPress.x, ButtonPress.y)) {
                ClickDone = true;
                ButtonPress.pressCode = 0;
                if (p.handler) p.handler(0, p.a, p.b);
            } else {
                ButtonPress.pressCode = 0;
            }
            return 1;
        }
    }
    if (e->release) ButtonPress.pressCode = 0;
    return 0;
}

int IsPointerOverButton(float x, float y) {
    for (int i = 0; i < Count; ++i)
        if (Buttons[i].owner && Inside(Buttons[i], x, y)) return 1;
    if (Pins.capacity)
        for (SortTreeNode* n = Pins.First(); n; n = Pins.Next())
            if (InPinSquare(*PinOf(n), x, y)) return 1;
    return 0;
}

// ---- World pins -----------------------------------------------------------------

void AddWorldPin(const FixVec* worldPosition, int a, int b, const Colour* colour, PinHandler handler) {
    if (!worldPosition || !WorldPinProjection) return;
    float x, y;
    int32_t depth;
    if (!WorldPinProjection(*worldPosition, &x, &y, &depth)) return;
    AddOverlayPin(x, y, depth, a, b, colour, handler);
}

bool AddOverlayPin(float x, float y, int32_t depth, int a, int b, const Colour* colour, PinHandler handler) {
    if (!PinsReady()) return false;
    SortTreeNode* n = Pins.Insert(depth);
    if (!n) return false;
    *PinOf(n) = PinNode{x, y, a, b, colour, handler};
    return true;
}

int WorldPinCount() { return Pins.capacity ? Pins.used : 0; }
int WorldPinOverflow() { return Pins.capacity ? Pins.overflow : 0; }
