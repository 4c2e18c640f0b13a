#pragma once
// Reading a frame back as a person sees it: the text it drew, as strings
// with their position, font page and colour, and its buttons, found by the
// text they show and clicked through the window's message queue.
//
//     testutil::HeadlessInterface ui;   // engine, font, window, clock
//     testutil::FrameText text;         // captures what the frames draw
//     ui.Frame();                       // one turn of the main loop
//     EXPECT_TRUE(text.Has("Overwrite existing file?"));
//     ASSERT_TRUE(testutil::ClickButton("yes"));
//     ui.Frame();
#include <cstdint>
#include <string>
#include <vector>

#include "shell/buttons.h"
#include "shell/textdraw.h"

namespace testutil {

// One run of decoded text: quads of one page and one top colour that follow
// each other on one line. A gap between two quads decodes as one space; a
// gap wider than the glyphs are high starts a new run (the next button).
struct TextRun {
    std::string text;
    float x, top, bottom;  // interface units of the first quad
    float right;           // of the last quad
    int page;              // font page 0..3, or 4 + a glyph-cache page
    uint32_t colour;       // ARGB of the glyphs' tops
};

// Decodes quads: font-page glyphs become the bytes of the code page that
// draw them (a base glyph with the accent drawn at its x becomes the one
// accented byte); double-byte glyphs become "[U+XXXX]"; a glyph no byte of
// the code page draws becomes "{glyph}".
std::vector<TextRun> DecodeTextQuads(const TextQuad* quads, int count, int codePage = 0);
// The quads of a batch from index first on.
std::vector<TextRun> DecodeBatch(const TextBatch& batch, int first = 0, int codePage = 0);

// Captures every text quad handed to the engine while it lives (one at a
// time). Frames accumulate until Clear.
class FrameText {
public:
    FrameText();
    ~FrameText();
    FrameText(const FrameText&) = delete;
    FrameText& operator=(const FrameText&) = delete;

    void Clear();
    std::vector<TextRun> Runs(int codePage = 0) const;
    // The first run that holds text (whole or in part); null when none.
    const TextRun* Find(const std::string& text, int codePage = 0) const;
    bool Has(const std::string& text, int codePage = 0) const { return Find(text, codePage) != nullptr; }
    // Every run, one a line, for failure messages.
    std::string All(int codePage = 0) const;
    int QuadCount() const { return static_cast<int>(quads_.size()); }

private:
    static void Watch(const TextQuad* quads, int count);
    std::vector<TextQuad> quads_;
    mutable std::vector<TextRun> runs_;
};

// ---- Buttons of the frame's list ----

// The caption a button shows.
std::string ButtonText(const UiButton& button);
// The top-most button (the last added, as a click finds it) whose caption
// is text; kind -1 any kind. Null when none.
UiButton* FindButton(const std::string& text, int kind = -1);
// The same for a caption that holds text.
UiButton* FindButtonContaining(const std::string& text, int kind = -1);
// Every caption of the list, one a line, for failure messages.
std::string AllButtons();

// The pixel of an interface point in the client area.
int PixelX(float x);
int PixelY(float y);
// Posts a move to the point, then a press and a release of the button (1
// left, 2 right) into the window queue; Click also pumps the queue, so
// that the click is delivered against the list the last frame drew.
void PostClick(float x, float y, int button = 1);
void Click(float x, float y, int button = 1);
void Click(const UiButton* button, int mouseButton = 1);
// Finds the button by its caption and clicks its centre; false when none.
bool ClickButton(const std::string& text, int mouseButton = 1);
// A drag with the left button from one point to another (a press, moves in
// steps, a release), pumped.
void Drag(float fromX, float fromY, float toX, float toY, int steps = 4);
// A key pressed and released, and characters typed, through the queue
// (pumped).
void PressKey(int virtualKey);
void TypeChars(const std::string& text);

// A headless program ready to draw its interface: the engine up on the
// headless device, the default character set with its font pages, the
// text batches, a 1024 x 768 main window, graphics on, the interface
// colours, screens, dialogs, message lists, window input, on-screen
// keyboard and input method at their start, and a test clock that the main
// loop's sleeps move. The destructor puts it all back.
class HeadlessInterface {
public:
    HeadlessInterface();
    ~HeadlessInterface();
    HeadlessInterface(const HeadlessInterface&) = delete;
    HeadlessInterface& operator=(const HeadlessInterface&) = delete;
    // Turns of the main loop (the root process is the caller's to set).
    void Frame(int turns = 1);
    bool Ready() const { return ready_; }

private:
    bool ready_ = false;
};

}  // namespace testutil
