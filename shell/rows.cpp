#include "shell/rows.h"

#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/text.h"
#include "shell/buttons.h"
#include "shell/helpscreen.h"
#include "shell/process.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"
#include "shell/valueentry.h"

const RowLayoutRecord RowLayout[ROW_LAYOUTS] = {
    {-0.95f, -0.3f, 0.0f, 0.1f, 0.1f, 0.2f, 0.06f},      {0.35f, 0.9f, 0.0f, 0.1f, 0.1f, 0.2f, 0.1f},
    {0.2f, 0.9f, 0.0f, 0.1f, 0.1f, 0.2f, 0.1f},          {-0.95f, -0.35f, 0.0f, 0.1f, 0.1f, 0.2f, 0.1f},
    {0.65f, 0.95f, 0.0f, 0.1f, 0.1f, 0.2f, 0.1f},        {-0.75f, -0.25f, -0.25f, 0.25f, 0.3f, 0.35f, 0.06f},
    {-0.65f, -0.25f, -0.25f, 0.15f, 0.2f, 0.25f, 0.05f}, {-1.0f, -0.65f, -0.65f, -0.3f, -0.3f, -0.2f, 0.05f},
    {0.2f, 0.6f, 0.6f, 1.0f, -0.2f, -0.1f, 0.05f},       {-0.85f, -0.5f, -0.5f, -0.15f, 0.25f, 0.35f, 0.05f},
    {0.15f, 0.5f, 0.5f, 0.85f, 0.9f, 1.0f, 0.05f},       {0.0f, 0.85f, 0.0f, 0.1f, 0.1f, 0.2f, 0.06f},
    {-0.95f, -0.65f, -0.65f, -0.25f, 0.0f, 0.0f, 0.05f}, {-0.2f, 0.1f, 0.1f, 0.5f, 0.0f, 0.0f, 0.05f},
    {-0.4f, 0.0f, 0.0f, 0.4f, 0.45f, 0.5f, 0.05f},
};
RowLayoutRecord CurrentRowLayout = RowLayout[0];

namespace {

InterfaceColoursRecord& C = InterfaceColours;
const RowLayoutRecord& L() { return CurrentRowLayout; }

// The buffer and handler of the text field being edited (one for the program).
char* g_fieldBuffer = nullptr;
int g_fieldLength = 0;
ButtonHandler g_fieldHandler = nullptr;

void Label(const char* label, float y) {
    AddButton(nullptr, L().labelLeft, y, L().labelRight, y + L().rowHeight, 0, label, 0, 0, BUTTON_KIND_ROW_LABEL,
              &C.textUnselected, nullptr);
}

void Help(ScreenProcess* owner, const char* label, float y, int topic) {
    if (!topic) return;
    AddButton(owner, L().helpLeft, y, L().helpRight, y + L().rowHeight, reinterpret_cast<intptr_t>(label), nullptr,
              topic, 0, BUTTON_KIND_HELP, &C.textUnselected, OpenHelpFromButton);
}

const char* Text(LangId id) { return Tx(id); }

}  // namespace

void SelectRowLayout(int index) {
    if (index >= 0 && index < ROW_LAYOUTS) CurrentRowLayout = RowLayout[index];
}

// ---- Standard buttons ------------------------------------------------------------

void TitleBar(const char* text, int layoutIndex, int userText) {
    Options.screenFlags = static_cast<int32_t>(static_cast<uint32_t>(Options.screenFlags) | 0x80000000u);
    SelectRowLayout(layoutIndex);
    MessageAreaTop = -0.85f;
    if (userText)
        AddValueButton(nullptr, -1.0f, -1.0f, 1.0f, -0.85f, 0, text, 0, 0, BUTTON_KIND_TITLE, &C.titleGrey, nullptr);
    else
        AddButton(nullptr, -1.0f, -1.0f, 1.0f, -0.85f, 0, text, 0, 0, BUTTON_KIND_TITLE, &C.titleGrey, nullptr);
}

void BackButton(ScreenProcess* owner, intptr_t value, ButtonHandler onClick, const char* caption) {
    AddButton(owner, -1.0f, 0.85f, -0.75f, 1.0f, value, caption ? caption : Text(TX_3a_back_btn), 0, 0,
              BUTTON_KIND_CORNER, &C.buttonRed, onClick);
    BackButtonCorner = 1;
}

void BackButtonLeft(ScreenProcess* owner, intptr_t value, ButtonHandler onClick) {
    BackButton(owner, value, onClick, Text(TX_3a_capitlok));
}

void WideBackButton(ScreenProcess* owner, intptr_t value, ButtonHandler onClick, const char* caption,
                    const Colour* colour) {
    AddButton(owner, -1.0f, 0.85f, -0.65f, 1.0f, value, caption ? caption : Text(TX_3a_back_btn), 0, 0,
              BUTTON_KIND_CORNER, colour, onClick);
    BackButtonCorner = 1;
}

void OkButton(ScreenProcess* owner, intptr_t value, ButtonHandler onClick, const char* caption, float shift) {
    AddButton(owner, 0.75f - shift, 0.85f, 1.0f, 1.0f, value, caption ? caption : Text(TX_3a_capitlgo), 0, 0,
              BUTTON_KIND_CORNER, &C.buttonGreen, onClick);
}

void PairButtons(ScreenProcess* owner, ButtonHandler onClick) {
    AddValueButton(owner, -0.15f, 0.85f, 0.0f, 0.95f, 0, "\x8B", 0, 0, BUTTON_KIND_ROW, &C.textUnselected, onClick);
    AddValueButton(owner, 0.0f, 0.85f, 0.15f, 0.95f, 1, "\x9B", 0, 0, BUTTON_KIND_ROW, &C.textUnselected, onClick);
}

void BottomButton(ScreenProcess* owner, const char* caption, float y, intptr_t value, ButtonHandler onClick) {
    AddButton(owner, L().labelLeft, y, L().labelRight, y + L().rowHeight, value, caption, 0, 0, BUTTON_KIND_ROW,
              &C.bigText, onClick);
}

void TabRow(ScreenProcess* owner, const char* caption, float y, intptr_t value, ButtonHandler onClick,
            const Colour* colour) {
    AddButton(owner, L().labelLeft, y, L().labelRight, y + L().rowHeight, value, caption, 0, 0, BUTTON_KIND_TAB,
              colour, onClick);
}

void MenuButtonRow(ScreenProcess* owner, const char* caption, const char* sideText, float y, intptr_t value,
                   ButtonHandler onClick) {
    const float h = L().rowHeight;
    AddButton(owner, L().labelLeft, y, L().labelRight, y + h, value, caption, 0, 0, BUTTON_KIND_MENU, &C.bigText,
              onClick);
    if (sideText)
        AddButton(nullptr, L().labelRight - 0.15f, y + 0.167f * h, L().labelRight, y + h - 0.167f * h, 0, sideText, -1,
                  0, BUTTON_KIND_EDIT_LINE, &C.textUnselected, nullptr);
}

// ---- Rows ------------------------------------------------------------------------------

void LabelValueRow(ScreenProcess* owner, const char* label, float y, int* index, int count, CaptionTable captions,
                   ButtonHandler onChange, int helpTopic) {
    Label(label, y);
    AddButton(owner, L().valueLeft, y, L().valueRight, y + L().rowHeight, reinterpret_cast<intptr_t>(index),
              reinterpret_cast<const char*>(captions), count, HandlerWord(onChange), BUTTON_KIND_CHOICE,
              &C.textUnselected, CycleChoice);
    Help(owner, label, y, helpTopic);
}

void ChoiceRow(ScreenProcess* owner, const char* label, float y, const char* text, int helpTopic) {
    Label(label, y);
    AddButton(nullptr, L().valueLeft, y, L().valueRight, y + L().rowHeight, 0, text, 0, 0, BUTTON_KIND_PLAIN,
              &C.textUnavailable, nullptr);
    Help(owner, label, y, helpTopic);
}

void ValueRow(ScreenProcess* owner, const char* label, float y, int* value, int count, CaptionTable captions,
              ButtonHandler onChange, int helpTopic, int mode) {
    Label(label, y);
    if (count > 0) {
        const float width = (L().valueRight - L().valueLeft) / static_cast<float>(count);
        for (int i = 0; i < count; ++i) {
            const int number = mode == 1 ? count - 1 - i : i;
            const bool selected = value && *value == number;
            const float left = L().valueLeft + width * static_cast<float>(i);
            const float right = i == count - 1 ? L().valueRight : left + width;
            ButtonHandler handler = selected && mode == 2 ? ClearOption : SetOption;
            const intptr_t second = !selected || mode == 3 ? HandlerWord(onChange) : 0;
            AddButton(owner, left, y, right, y + L().rowHeight, reinterpret_cast<intptr_t>(value),
                      captions ? reinterpret_cast<const char*>(captions[number]) : nullptr, number, second,
                      BUTTON_KIND_OPTION, selected ? &C.textSelected : &C.textUnselected, handler);
        }
    }
    Help(owner, label, y, helpTopic);
}

void ToggleRow(ScreenProcess* owner, const char* label, float y, uint32_t* flags, uint32_t mask,
               CaptionTable captions, ButtonHandler onChange) {
    Label(label, y);
    AddButton(owner, L().valueLeft, y, L().valueRight, y + L().rowHeight, reinterpret_cast<intptr_t>(flags),
              reinterpret_cast<const char*>(captions), static_cast<intptr_t>(mask), HandlerWord(onChange),
              BUTTON_KIND_SWITCH, &C.textUnselected, ToggleBits);
}

void TextFieldRow(ScreenProcess* owner, const char* label, float y, char* buffer, int maxLength, int helpTopic,
                  int fieldKind, ButtonHandler onChange) {
    Label(label, y);
    AddValueButton(owner, L().valueLeft, y, L().valueRight, y + L().rowHeight, reinterpret_cast<intptr_t>(buffer),
                   buffer, maxLength, reinterpret_cast<intptr_t>(label), fieldKind, &C.textString, onChange);
    Help(owner, label, y, helpTopic);
}

void TextFieldAt(ScreenProcess* owner, const char* label, float x0, float x1, float x2, float y, float height,
                 char* buffer, int maxLength) {
    AddButton(nullptr, x0, y, x1, y + height, 0, label, 0, 0, BUTTON_KIND_ROW_LABEL, &C.textUnselected, nullptr);
    AddValueButton(owner, x1, y, x2, y + height, reinterpret_cast<intptr_t>(buffer), buffer, maxLength,
                   reinterpret_cast<intptr_t>(label), BUTTON_KIND_TEXT_FIELD, &C.textString, nullptr);
}

namespace {

void Arrows(ScreenProcess* owner, float y, intptr_t value, ButtonHandler onClick, float width) {
    ScreenProcess* o = onClick ? owner : nullptr;
    const Colour* c = onClick ? &C.textUnselected : &C.textUnavailable;
    AddButton(o, L().valueLeft, y, L().valueLeft + width, y + L().rowHeight, value, "\x8B", 0, 0, BUTTON_KIND_PLAIN, c,
              onClick);
    AddButton(o, L().valueRight - width, y, L().valueRight, y + L().rowHeight, value + 1, "\x9B", 0, 0,
              BUTTON_KIND_PLAIN, c, onClick);
}

}  // namespace

void StepperRow(ScreenProcess* owner, const char* label, const char* caption, float y, intptr_t value,
                ButtonHandler onClick, int helpTopic) {
    Label(label, y);
    ScreenProcess* o = onClick ? owner : nullptr;
    const Colour* c = onClick ? &C.textUnselected : &C.textUnavailable;
    AddButton(o, L().valueLeft, y, L().valueLeft + 0.06f, y + L().rowHeight, value, "\x8B", 0, 0, BUTTON_KIND_PLAIN, c,
              onClick);
    AddButton(o, L().valueLeft + 0.06f, y, L().valueRight - 0.06f, y + L().rowHeight, value + 2, caption, 0, 0,
              BUTTON_KIND_PLAIN, c, onClick);
    AddButton(o, L().valueRight - 0.06f, y, L().valueRight, y + L().rowHeight, value + 1, "\x9B", 0, 0,
              BUTTON_KIND_PLAIN, c, onClick);
    Help(owner, label, y, helpTopic);
}

void NumberRow(ScreenProcess* owner, const char* label, const char* format, float y, intptr_t value, int number,
               ButtonHandler onClick, int helpTopic) {
    Label(label, y);
    Arrows(owner, y, value, onClick, 0.06f);
    AddValueButton(nullptr, L().valueLeft + 0.06f, y, L().valueRight - 0.06f, y + L().rowHeight, number, format, 0, 0,
                   BUTTON_KIND_NUMBER_BUTTON, onClick ? &C.textUnselected : &C.textUnavailable, nullptr);
    Help(owner, label, y, helpTopic);
}

void TimeStepRow(ScreenProcess* owner, const char* label, float y, intptr_t value, int time, ButtonHandler onClick) {
    Label(label, y);
    Arrows(owner, y, value, onClick, 0.06f);
    AddValueButton(nullptr, L().valueLeft + 0.06f, y, L().valueRight - 0.06f, y + L().rowHeight, time, "", 0, 0,
                   BUTTON_KIND_TIME_BUTTON, &C.textUnselected, nullptr);
}

void ListHeaderRow(ScreenProcess* owner, const char* label, float y, const char* caption, intptr_t value,
                   ButtonHandler onClick, int helpTopic) {
    AddButton(nullptr, L().labelLeft, y, L().labelRight, y + L().rowHeight, 0, label, 0, 0, BUTTON_KIND_NUMBER_LEFT,
              &C.textUnselected, nullptr);
    AddButton(onClick ? owner : nullptr, L().valueLeft, y, L().valueRight, y + L().rowHeight, value, caption, 0, 0,
              BUTTON_KIND_ROW, onClick ? &C.bigText : &C.textUnavailable, onClick);
    Help(owner, label, y, helpTopic);
}

namespace {

// The label (the value printed), arrows of the format's step and the
// slider between them.
void Slider(ScreenProcess* owner, const char* format, float y, float* value, float min, float max,
            ButtonHandler onChange, int labelKind, int sliderKind) {
    const float h = L().rowHeight;
    AddNumberButton(nullptr, L().labelLeft, y, L().labelRight, y + h, value ? *value : 0.0f, format, 0.0f, 0,
                    labelKind, &C.textUnselected, nullptr);
    const float step = StepFromFormat(format, sliderKind);
    AddFloatStepButton(owner, L().valueLeft, y + 0.005f, L().valueLeft + 0.03f, y + h - 0.005f, value, 0, step, min,
                       BUTTON_KIND_FLOAT_DOWN, &C.textUnselected, onChange);
    AddFloatStepButton(owner, L().valueRight - 0.03f, y + 0.005f, L().valueRight, y + h - 0.005f, value, 0, step, max,
                       BUTTON_KIND_FLOAT_UP, &C.textUnselected, onChange);
    AddFloatButton(owner, L().valueLeft + 0.03f, y + 0.005f, L().valueRight - 0.03f, y + h - 0.005f, value, min, max,
                   format, sliderKind, &C.bigText, onChange);
}

}  // namespace

void SliderRow(ScreenProcess* owner, const char* format, float y, float* value, float min, float max,
               ButtonHandler onChange) {
    Slider(owner, format, y, value, min, max, onChange, BUTTON_KIND_NUMBER_LEFT, BUTTON_KIND_FLOAT_SLIDER);
}

void SliderRowAlt(ScreenProcess* owner, const char* format, float y, float* radians, float min, float max,
                  ButtonHandler onChange) {
    Slider(owner, format, y, radians, min, max, onChange, BUTTON_KIND_ANGLE, BUTTON_KIND_ANGLE_SLIDER);
}

void FineValueRow(ScreenProcess* owner, const char* format, float y, float* value, float min, float max,
                  ButtonHandler onChange) {
    const float h = L().rowHeight, l = L().valueLeft, r = L().valueRight;
    AddNumberButton(nullptr, L().labelLeft, y, L().labelRight, y + h, value ? *value : 0.0f, format, 0.0f, 0,
                    BUTTON_KIND_NUMBER_LEFT, &C.textUnselected, nullptr);
    const float step = StepFromFormat(format, BUTTON_KIND_FLOAT_FIELD);
    const float t = y + 0.005f, b = y + h - 0.005f;
    AddFloatStepButton(owner, l, t, l + 0.03f, b, value, 0, step, min, BUTTON_KIND_FLOAT_DOWN, &C.textUnselected,
                       onChange);
    AddFloatStepButton(owner, l + 0.03f, t, l + 0.09f, b, value, 1, step * 10.0f, min, BUTTON_KIND_FLOAT_DOWN,
                       &C.textUnselected, onChange);
    AddFloatStepButton(owner, r - 0.09f, t, r - 0.03f, b, value, 1, step * 10.0f, max, BUTTON_KIND_FLOAT_UP,
                       &C.textUnselected, onChange);
    AddFloatStepButton(owner, r - 0.03f, t, r, b, value, 0, step, max, BUTTON_KIND_FLOAT_UP, &C.textUnselected,
                       onChange);
    AddFloatButton(owner, l + 0.09f, y, r - 0.09f, y + h, value, min, max, format, BUTTON_KIND_FLOAT_FIELD, &C.bigText,
                   onChange);
}

void ColourEditor(ScreenProcess* owner, int tick, float x0, float y0, float x1, float y1, Colour* colour, int min,
                  int max, int bright, ButtonHandler onChange) {
    if (!colour) return;
    const float middle = (x0 + x1) * 0.5f, third = (y1 - y0) / 3.0f;
    AddButton(owner, x0, y0, middle, y1, 0, reinterpret_cast<const char*>(static_cast<intptr_t>(tick)), 0, bright,
              BUTTON_KIND_SWATCH, colour, onChange);
    uint8_t* channels[3] = {&colour->r, &colour->g, &colour->b};
    const Colour* sliderColours[3] = {&InterfacePalette[24], &InterfacePalette[25], &InterfacePalette[26]};
    for (int i = 0; i < 3; ++i)
        AddValueButton(owner, middle, y0 + third * static_cast<float>(i), x1, y0 + third * static_cast<float>(i + 1),
                       reinterpret_cast<intptr_t>(channels[i]), reinterpret_cast<const char*>(static_cast<intptr_t>(min)),
                       max, tick, BUTTON_KIND_COLOUR_SLIDER, sliderColours[i], onChange);
}

void LabelRow(ScreenProcess* owner, const char* label, float y, Colour* colour, int min, int max,
              ButtonHandler onChange) {
    Label(label, y);
    ColourEditor(owner, 0, L().valueLeft, y, L().valueRight, y + 2.0f * L().rowHeight, colour, min, max, 0, onChange);
}

void ListRow(ScreenProcess* owner, float areaLeft, float x0, float y0, float x1, float y1, int* firstRow,
             int visibleRows, int count) {
    const float h = y1 - y0;
    const int first = firstRow ? *firstRow : 0;
    const intptr_t v = reinterpret_cast<intptr_t>(firstRow);
    const char* t = reinterpret_cast<const char*>(static_cast<intptr_t>(first));
    const intptr_t v2 = first + visibleRows;
    const Colour* c = &C.textUnselected;
    if (h >= 0.081f)
        AddButtonFirst(owner, x0, y0, x1, h < 0.121f ? y0 + h * 0.5f : y0 + 0.04f, v, t, v2, count,
                       BUTTON_KIND_SCROLL_UP, c, nullptr);
    if (h >= 0.121f)
        AddButton(owner, x0, y0 + 0.04f, x1, y1 - 0.04f, v, t, v2, count, BUTTON_KIND_SCROLL_TRACK, c, nullptr);
    const float downTop = h < 0.081f ? y0 : h < 0.121f ? y0 + h * 0.5f : y1 - 0.04f;
    AddButtonFirst(owner, x0, downTop, x1, y1, v, t, v2, count, BUTTON_KIND_SCROLL_DOWN, c, nullptr);
    AddButtonFirst(nullptr, areaLeft, y0, x1, y1, v, t, v2, count, BUTTON_KIND_LIST_AREA, c, nullptr);
}

void ColourRow(ScreenProcess* owner, const ColourRowEntries* entries, float x0, float x1, float* y, intptr_t selected,
               ButtonHandler onClick) {
    if (!entries || !y || entries->count == 0) return;
    const float h = L().rowHeight;
    auto add = [&](float l, float r, intptr_t value, const char* caption) {
        AddButton(owner, l, *y, r, *y + h, value, caption, 0, 0, BUTTON_KIND_PLAIN,
                  value == selected ? &C.textSelected : &C.textUnselected, onClick);
    };
    for (int i = 0; i < entries->count; ++i) {
        const bool flagged = entries->flags && entries->flags[i];
        const float r = flagged ? x1 - 0.1f : x1;
        const char* caption = entries->captions && entries->captions[i] ? *entries->captions[i] : nullptr;
        add(x0, r - 0.03f, 4 * i + 4, caption);
        add(r - 0.03f, r, 4 * i + 6, Text(TX_3h_cfg_oc_X));
        if (flagged) {
            add(r, x1 - 0.03f, 4 * i + 5, Text(TX_3g_cfg_reve));
            add(x1 - 0.03f, x1, 4 * i + 7, Text(TX_3h_cfg_oc_Y));
        }
        *y += h;
    }
}

// ---- Standard handlers ---------------------------------------------------------------

void CycleChoice(ScreenProcess*, int count, intptr_t index) {
    int* i = reinterpret_cast<int*>(index);
    if (i && count > 0) *i = (*i + 1) % count;
}

void ToggleBits(ScreenProcess*, int mask, intptr_t flags) {
    uint32_t* f = reinterpret_cast<uint32_t*>(flags);
    if (f) *f ^= static_cast<uint32_t>(mask);
}

void SetOption(ScreenProcess*, int number, intptr_t value) {
    if (int* v = reinterpret_cast<int*>(value)) *v = number;
}

void ClearOption(ScreenProcess*, int, intptr_t value) {
    if (int* v = reinterpret_cast<int*>(value)) *v = -1;
}

void OpenHelpFromButton(ScreenProcess* owner, int topic, intptr_t label) {
    if (!owner) return;
    AddSub(owner, CreateHelpScreen(owner, topic, reinterpret_cast<const char*>(label)));
}

void OpenTextFieldDialog(ScreenProcess* owner, int maxLength, char* buffer, const char* prompt, int mode,
                         ButtonHandler onChange) {
    if (!owner || !buffer) return;
    g_fieldBuffer = buffer;
    g_fieldLength = maxLength;
    g_fieldHandler = onChange;
    AskText(owner, TextFieldEntered, prompt, maxLength, maxLength, buffer, 0, mode, nullptr);
}

void TextFieldEntered(ScreenProcess* owner, const char* text, int length) {
    if (!g_fieldBuffer) return;
    SafeCopy(g_fieldBuffer, text, length > 0 ? length : g_fieldLength);
    if (g_fieldHandler) g_fieldHandler(owner, 0, 0);
}
