#pragma once
// What the options screen's tabs share: their creators, the common start of
// a tab's frame and the caption tables of their rows.
#include <cstdint>
#include <initializer_list>

#include "base/language.h"
#include "shell/buttons.h"
#include "shell/process.h"
#include "shell/rows.h"

// The tabs' creators; each makes its tab the active screen.
ScreenProcess* CreateAudioOptions(ScreenProcess* parent);
ScreenProcess* CreateScreenOptions(ScreenProcess* parent, int showOk);
ScreenProcess* CreateGraphicsOptions(ScreenProcess* parent, int showOk);
ScreenProcess* CreateViewOptions(ScreenProcess* parent);
ScreenProcess* CreateDisplayOptions(ScreenProcess* parent);
ScreenProcess* CreateDriverOptions(ScreenProcess* parent, int firstRun);
ScreenProcess* CreateControlsOptions(ScreenProcess* parent, int setUp);
ScreenProcess* CreateGameOptions(ScreenProcess* parent);
ScreenProcess* CreateMiscOptions(ScreenProcess* parent);
// The music radio's channel editor, a child of the Audio tab.
ScreenProcess* CreateRadioChannelEditor(ScreenProcess* parent);

// The help topics the tabs' help buttons open.
enum OptionsHelpTopic : int {
    HELP_TOPIC_TEX_FILTER = 101,  // "tex_filter"
    HELP_TOPIC_MIP_BIAS,          // "mip_bias"
    HELP_TOPIC_COMP_FULL,         // "comp_full"
    HELP_TOPIC_SHADOW_GEN,        // "shadow_gen"
    HELP_TOPIC_SKIN_INFO,         // "skin_info"
};

// Every tab's rows: the first at y -0.75, one row height (0.05) apart.
constexpr float TAB_FIRST_ROW = -0.75f;
constexpr float TAB_ROW = 0.05f;
inline float TabRowY(float rows) { return TAB_FIRST_ROW + TAB_ROW * rows; }

// The head of a tab: the options screen as its parent, no background, raw
// keys; the tab becomes the active screen.
void InitOptionsTab(ScreenProcess* tab, ScreenProcess* parent, FrameHandler frame,
                    KeyHandler key = DefaultProcessKey, MouseHandler mouse = ProcessButtonsForward);
// The common start of a tab's frame once it is known to be alive: runs the
// tab's own child, the prologue and the title bar (row layout 6 unless
// another is given). False when the frame adds nothing more (a child runs,
// the tab was ended, nothing is drawn, or the headset view is active after
// the title bar).
bool OptionsTabBegin(ScreenProcess* tab, const char* title, int layout = 6);

// A caption table of language rows: the captions follow a change of
// language at once.
struct TxCaptions {
    const char* const* rows[12];
    int count;
    TxCaptions(std::initializer_list<LangId> ids);
    CaptionTable table() const { return rows; }
};
// The caption pairs of the toggle rows.
extern const TxCaptions OffOnCaptions;      // "[off]" / "[on]"
extern const TxCaptions NoYesCaptions;      // "[no]" / "[yes]"
extern const TxCaptions YesNoCaptions;      // "[yes]" / "[no]"
extern const TxCaptions PlainNoYes;         // "no" / "yes"
extern const TxCaptions OffLeftRight;       // "off" / "left" / "right"

// A button showing a number through its format, whose click handler gets
// value: an integer (kind 47) or a float (kind 48).
UiButton* IntButton(ScreenProcess* owner, float left, float top, float right, float bottom, int number,
                    const char* format, intptr_t value, const Colour* colour, ButtonHandler onClick);
UiButton* FloatButton(ScreenProcess* owner, float left, float top, float right, float bottom, float number,
                      const char* format, intptr_t value, const Colour* colour, ButtonHandler onClick);
// A passive label in a row (kind 14): language text, or user text.
void RowText(float left, float top, float right, const char* text, const Colour* colour, bool userText = false);

// Rows over a byte (the controller and driver profiles keep bytes): a
// label and one button that steps the byte to (value + 1) mod count, or
// count buttons of which the chosen one is selected. onChange runs after a
// change (the choice row: only when another value is chosen).
void ByteCycleRow(ScreenProcess* owner, const char* label, float y, uint8_t* value, int count, CaptionTable captions,
                  ButtonHandler onChange);
void ByteChoiceRow(ScreenProcess* owner, const char* label, float y, uint8_t* value, int count,
                   CaptionTable captions, ButtonHandler onChange);

// The view of a tab's flags as the toggle rows take them.
inline uint32_t* FlagWord(int32_t* value) { return reinterpret_cast<uint32_t*>(value); }
