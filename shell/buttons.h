#pragma once
// The frame's button list. The whole 2D interface is immediate-mode: the
// main loop empties the list at the start of every frame (BeginFrame2D),
// the screens append the buttons they show in this frame while their frame
// functions run, Draw2DOverlay draws them at the end of the frame as panels
// and captions into the engine's interface draw list (then the message
// lists, the on-screen keyboard and the headset pointer), and the mouse
// events that arrive between two frames are tested against the list that
// was just drawn (ProcessButtons) and delivered to the screen that added
// the button. There are no widget objects: the values that buttons show and
// edit live in the screens' records, reached through the buttons' pointers.
//
// Beside the buttons, the world pins: clickable points of the 3D scene (the
// layout editor's), kept nearest first and hit and drawn as small squares.
//
// Clicks are delivered on the release to the last-added button under the
// pointer that was also pressed, at most one click a frame.
#include <cstdint>

#include "base/services.h"
#include "base/types.h"

struct MouseEvent;
struct TextBlock;

constexpr int MAX_FRAME_BUTTONS = 1024;

// The button kinds (the kind byte). What each kind takes in its fields:
// see the adders below and the table in buttons.cpp.
enum ButtonKind : int {
    BUTTON_KIND_PLAIN = 0,         // caption; value3 alignment (1 left, 2 right); click, press code
    BUTTON_KIND_LARGE = 1,         // caption 1.5 x the height, shrunk to fit
    BUTTON_KIND_CHECK = 2,         // text non-null = ticked; value3 1 = bright
    BUTTON_KIND_CORNER = 3,        // back and OK: opaque in its colour, black caption
    BUTTON_KIND_ROW = 4,           // caption aligned by value3
    BUTTON_KIND_MENU = 5,          // caption with a wider right margin
    BUTTON_KIND_DARK = 6,          // caption on the dark panel
    BUTTON_KIND_TAB = 7,           // white right-aligned caption on the tab panel
    BUTTON_KIND_TITLE = 8,         // slanted caption on the black title panel
    BUTTON_KIND_TEXT_FIELD = 9,    // value buffer, value2 length, value3 prompt: text dialog mode 0
    BUTTON_KIND_HIDDEN_FIELD = 10,  // as 9, shown as bullets: mode 2
    BUTTON_KIND_PLAIN_FIELD = 11,   // as 9: mode 3
    BUTTON_KIND_EDIT_LINE = 12,     // caption; value2 cursor (-1 none, -3..-6 a stripe colour)
    BUTTON_KIND_LABEL = 13,
    BUTTON_KIND_ROW_LABEL = 14,     // dark panel when dim
    BUTTON_KIND_RIGHT_LABEL = 15,
    BUTTON_KIND_PANEL_LEFT = 16,    // optional panel (value3 0 none, 1 normal, else dark)
    BUTTON_KIND_PANEL_CENTRE = 17,
    BUTTON_KIND_PANEL_RIGHT = 18,
    BUTTON_KIND_NUMBER_RIGHT = 19,  // printf of number (and number2 when value3 is 2)
    BUTTON_KIND_NUMBER_LEFT = 20,
    BUTTON_KIND_NUMBER_THOUSANDTHS = 21,
    BUTTON_KIND_ANGLE = 22,         // radians shown in degrees
    BUTTON_KIND_HIDDEN_EDIT = 23,   // as 12, shown as bullets
    BUTTON_KIND_CHOICE = 24,        // value int*; text caption table; value2 count; value3 second handler
    BUTTON_KIND_SWITCH = 25,        // value uint32_t*; text two captions; value2 mask; value3 second handler
    BUTTON_KIND_OPTION = 26,        // value int*; text caption pointer (null a bullet); value2 number
    BUTTON_KIND_HELP = 27,          // value topic label; value2 topic
    BUTTON_KIND_FLOAT_SLIDER = 28,  // value float*, low, high, value3 format
    BUTTON_KIND_THOUSANDS_SLIDER = 29,
    BUTTON_KIND_ANGLE_SLIDER = 30,
    BUTTON_KIND_FLOAT_FIELD = 31,
    BUTTON_KIND_PRESS_AREA = 32,    // acts on the press; value2 1 = no panel
    BUTTON_KIND_PRESS_BUTTON = 33,  // caption stored in the button itself (caption33)
    BUTTON_KIND_COLOUR_SLIDER = 34,  // value uint8_t*, text and value2 the integer range
    BUTTON_KIND_MAPPED_SLIDER = 35,  // value uint8_t*, low and high shown, param2..param3 the bytes
    BUTTON_KIND_WORD_SLIDER = 36,    // value uint16_t*, low, high, param1 scaled
    BUTTON_KIND_SCROLL_TRACK = 37,   // value int* first row; text first, value2 first + visible, value3 total
    BUTTON_KIND_BYTE_UP = 38,        // value uint8_t*; text big look; value3 limit
    BUTTON_KIND_BYTE_DOWN = 39,
    BUTTON_KIND_WORD_UP = 40,  // value uint16_t*; value2 ratio mode
    BUTTON_KIND_WORD_DOWN = 41,
    BUTTON_KIND_FLOAT_UP = 42,  // value float*; step, limit
    BUTTON_KIND_FLOAT_DOWN = 43,
    BUTTON_KIND_SCROLL_UP = 44,  // as 37
    BUTTON_KIND_SCROLL_DOWN = 45,
    BUTTON_KIND_LIST_AREA = 46,  // as 37: the mouse wheel; transparent to clicks
    BUTTON_KIND_NUMBER_BUTTON = 47,  // printf of the integer value
    BUTTON_KIND_FLOAT_BUTTON = 48,   // printf of number
    BUTTON_KIND_COLOUR_BAR = 49,     // value ARGB
    BUTTON_KIND_SWATCH = 50,         // textColour the edited colour; text ticked; value3 bright
    BUTTON_KIND_TINTED = 51,         // value2 1 = selected
    BUTTON_KIND_INT_LABEL = 52,      // printf of the integer value
    BUTTON_KIND_TIME_LABEL = 53,     // text prefix; value hundredths
    BUTTON_KIND_TIME_BUTTON = 54,
    BUTTON_KIND_STACKED = 55,        // three glyphs stacked
    BUTTON_KIND_FLAG_CELLS = 56,     // value cell count; text mask; value2 stripe pair; value3 bit table
    BUTTON_KIND_INVISIBLE = 57,
    BUTTON_KIND_KEY = 58,            // keyboard key: text glyph, value2 second glyph, value3 flags
    BUTTON_KIND_FLAG_PICTURE = 59,   // value2 picture index
    BUTTON_KINDS = 60,
};
// The press kind of a world pin.
constexpr int PRESS_KIND_PIN = 60;

// One entry of the frame's list. The four words carry what the kind says;
// the float fields hold the floats of the kinds that have them (limits of
// sliders, steps of arrows, shown numbers).
struct UiButton {
    float left, top, right, bottom;  // interface units
    intptr_t value;
    const char* text;
    intptr_t value2, value3;
    float number, number2;  // shown floats (kinds 19..22, 48)
    float low, high;        // limits (kinds 28..31, 35, 36)
    float step, limit;      // kinds 42, 43
    uint8_t kind;
    uint8_t param1, param2, param3;  // kinds 35 and 36
    uint8_t codePage;                // the caption's code page
    char caption33[12];              // kind 33's own caption
    const Colour* textColour;        // null: white
    ScreenProcess* owner;            // null: a label that takes no clicks
    ButtonHandler onClick;
};

// A second handler (value3 of kinds 24..26).
inline intptr_t HandlerWord(ButtonHandler h) { return reinterpret_cast<intptr_t>(h); }
inline ButtonHandler WordHandler(intptr_t w) { return reinterpret_cast<ButtonHandler>(w); }

// ---- The list ---------------------------------------------------------------

int FrameButtonCount();
UiButton* FrameButton(int index);  // none when out of range
// Empties the list, the pins and the one-click guard; BackButtonCorner 0.
void BeginFrame2D();
// The same as BeginFrame2D.
void ClearFrameButtons();
// Also forgets the remembered press, a drag and the value clipboard (tests).
void ResetButtonList();

// Every adder appends one button and gives none when 1024 are listed (the
// button is dropped: neither drawn nor clickable). AddButton takes the
// interface code page of the moment, AddValueButton code page 0 (numbers and
// user text), AddButtonFirst code page 10 (list rows, scroll arrows, dialog
// rows).
UiButton* AddButton(ScreenProcess* owner, float left, float top, float right, float bottom, intptr_t value,
                    const char* text, intptr_t value2, intptr_t value3, int kind, const Colour* textColour,
                    ButtonHandler onClick);
UiButton* AddButtonFirst(ScreenProcess* owner, float left, float top, float right, float bottom, intptr_t value,
                         const char* text, intptr_t value2, intptr_t value3, int kind, const Colour* textColour,
                         ButtonHandler onClick);
// A float slider or field (kinds 28..31): the float at value, its limits
// and its printf format (which also gives the snapping step).
UiButton* AddFloatButton(ScreenProcess* owner, float left, float top, float right, float bottom, float* value,
                         float low, float high, const char* format, int kind, const Colour* textColour,
                         ButtonHandler onClick);
// Kind 36 over a 16-bit word; scaled: the word spans 0..65534 for low..high.
UiButton* AddWordSlider(ScreenProcess* owner, float left, float top, float right, float bottom, uint16_t* value,
                        float low, float high, const char* format, int scaled, const Colour* textColour,
                        ButtonHandler onClick);
// Kind 35: a byte from byteLow to byteHigh shown as shownLow..shownHigh.
UiButton* AddButtonEx(ScreenProcess* owner, float left, float top, float right, float bottom, uint8_t* value,
                      float shownLow, float shownHigh, const char* format, uint8_t byteLow, uint8_t byteHigh,
                      const Colour* textColour, ButtonHandler onClick);
// Kinds 42, 43: steps of step towards limit.
UiButton* AddFloatStepButton(ScreenProcess* owner, float left, float top, float right, float bottom,
                             float* value, int bigLook, float step, float limit, int kind,
                             const Colour* textColour, ButtonHandler onClick);
// Kinds 19..22 and 48: a float printed with format (number2 too for kinds
// 19, 20 when mode is 2).
UiButton* AddNumberButton(ScreenProcess* owner, float left, float top, float right, float bottom, float number,
                          const char* format, float number2, int mode, int kind, const Colour* textColour,
                          ButtonHandler onClick);
// Kind 33 with its caption (at most 11 bytes) stored in the button.
UiButton* AddPressButton(ScreenProcess* owner, float left, float top, float right, float bottom, intptr_t value,
                         const char* caption, bool red, const Colour* textColour, ButtonHandler onClick);

// The width a button of that height needs for the caption: the caption's
// width at the caption height such a button uses, and two margins of
// 0.15 x the height.
float ButtonWidthForText(const char* text, float height, int codePage);

// The caption a button shows (the kind's text, formatted number, choice
// caption and so on), at most size - 1 bytes; "" for kinds without one.
void ButtonCaption(const UiButton& button, char* out, int size);
// The right end (interface units) of the standard title bar's dark tab that
// shows caption: what lies beside the title starts further right.
float TitleTabRight(const char* caption, int codePage);

// ---- Program-wide state ---------------------------------------------------------

// 0 at the start of every frame; 1 while a back button is drawn in the
// bottom left corner, 2 set by some screens.
extern int32_t BackButtonCorner;
// 0 no overlay; 1 the in-race options menu or the options screen; 2 a
// dialog. With a non-zero layer the buttons are drawn over the message
// lists.
extern int32_t DialogLayer;
// Set when a click was delivered this frame; every further mouse event of
// the frame is then ignored.
extern bool ClickDone;

struct ButtonPressRecord {
    int pressCode;  // 0 none; 1 left, 2 right, + 4 Ctrl, + 8 Shift
    int pressKind;  // the pressed button's kind, 60 a world pin
    float x, y;     // the pointer at the press
};
extern ButtonPressRecord ButtonPress;

enum DragMode : int { DRAG_NONE = 0, DRAG_FLOAT = 1, DRAG_BYTE = 2, DRAG_WORD = 3, DRAG_THUMB = 4 };
struct ValueDragRecord {
    int mode;
    void* variable;
    float startFloat;
    int startInt;
    float minFloat, maxFloat;
    int minInt, maxInt;
    float step, speed;
    int widthPixels;
    int startPixelX, lastPixelX, startPixelY;
    int startRow, thumbSpan, totalRows, visibleRows;
    ScreenProcess* owner;
    ButtonHandler onClick;
};
extern ValueDragRecord ValueDrag;

// Filled by Ctrl + right click on a value button, used by Shift + right.
struct ValueClipboardRecord {
    float number;
    int integer;
    Colour colour;
};
extern ValueClipboardRecord ValueClipboard;

// Interface scales (pixels per unit = window size / 2 x scale): 1 unless a
// view layout says otherwise.
extern float InterfaceScaleX, InterfaceScaleY;

// ---- Mouse ----------------------------------------------------------------------

// Tests the event against the list drawn last; result 1 when the event was
// used, 0 when the screen may use it itself. Nothing while the screens close
// or without graphics.
int ProcessButtons(ScreenProcess* screen, MouseEvent* event);
// 1 when a button with an owner contains the point (edges included) or the
// point is inside a world pin's square.
int IsPointerOverButton(float x, float y);
// Cancels a running drag (the value gets its start back, the handler is
// called) or a remembered press; 1 when there was one.
int CancelPendingEdit();

// ---- World pins -----------------------------------------------------------------

using PinHandler = void (*)(int zero, int a, int b);
constexpr int MAX_WORLD_PINS = 2100;
// The projection of a world point for the pins: interface x and y and the
// camera-space depth (16.16); false when out of view. Set by the owner of
// the camera; without one no pin is added.
using PinProjection = bool (*)(const FixVec& world, float* x, float* y, int32_t* depth);
extern PinProjection WorldPinProjection;
void AddWorldPin(const FixVec* worldPosition, int a, int b, const Colour* colour, PinHandler handler);
// A pin at a projected position (what AddWorldPin adds once projected).
bool AddOverlayPin(float x, float y, int32_t depth, int a, int b, const Colour* colour, PinHandler handler);
int WorldPinCount();
int WorldPinOverflow();

// ---- Drawing --------------------------------------------------------------------

// Draws the frame's buttons, the message lists, the on-screen keyboard and
// the headset pointer; expires old message lines. Nothing while the screens
// close.
void Draw2DOverlay();
// The panel of a button: styles 0 and 1 translucent, 2 and 3 opaque; big:
// the dark panel's alpha.
void DrawPanel(const Colour* colour, int pressed, float left, float top, float right, float bottom, int style,
               int big);
void DrawPanelNow(const Colour* colour, int pressed, float left, float top, float right, float bottom,
                  int style, int big);
void DrawColourBar(float left, float top, float right, float bottom, uint32_t argb);
void DrawFlatQuad(const Colour* colour, int pressed, float left, float top, float right, float bottom,
                  int translucent);
uint32_t ColourWord(int pressed, int r, int g, int b, int translucent);
// Closes the open group of the interface draw list.
void FlushQuads();
// The panel textures, made at the first draw: 0 the large panel, 1 the small
// one, 3 the flag pictures (none when the picture file is missing).
void ReleasePanelTextures();

// A text block's text (its kind is its code page) word-wrapped between x0
// and x1; result the number of lines drawn.
int DrawTextBlock(const TextBlock* block, float x0, float x1, float y, float lineHeight, const Colour* colour,
                  int maxLines);
// The same inset by 0.02 with a panel behind it; y moves below the box.
int DrawTextBlockBoxed(const TextBlock* block, float x0, float x1, float* y, float lineHeight,
                       const Colour* colour, int maxLines, int dark);

// The message lists (Part of the overlay): boxes, texts, expiry.
void DrawMessageBoxes();
void DrawMessageTexts();
void ExpireMessageLines();
// Lines 12 to 19 of the message list into the dedicated host's status
// window, one every 12 pixel rows from row while row + 11 < bottom.
struct PixelTarget;
void DrawMessagesToHostWindow(PixelTarget* window, int row, int bottom);
// The top of the message area for this frame (-1 at every frame; a title
// bar moves it to -0.85, the HUD to -0.92).
extern float MessageAreaTop;
