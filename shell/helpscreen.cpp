// The help screen (one topic of the help texts under a title) and the
// credits screen that ends the program.
#include "shell/helpscreen.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/language.h"
#include "base/text.h"
#include "race/gameview.h"
#include "shell/buttons.h"
#include "shell/intro.h"
#include "shell/mainloop.h"
#include "shell/rows.h"
#include "shell/services.h"
#include "shell/textdraw.h"
#include "shell/uicolours.h"
#include "shell/window.h"

HelpScreen* CurrentHelpScreen = nullptr;
int32_t HelpScreenResult = 0;

namespace {

constexpr int KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_SPACE = 32, KEY_Q = 'Q', KEY_X = 'X';

// The text block under the title: 24 lines of 0.06 at most.
constexpr float kTextLeft = -0.85f, kTextRight = 0.85f, kTextTop = -0.75f, kLineHeight = 0.06f;
constexpr int kTextLines = 24;

// Opens help_<name>.txt, or help.txt for an empty name.
bool OpenHelpFile(const char* name) {
    char path[96];
    if (name && name[0])
        std::snprintf(path, sizeof path, "data\\language\\help_%s.txt", name);
    else
        std::snprintf(path, sizeof path, "data\\language\\help.txt");
    return TextFile::Load(path) != 0;
}

// Reads up to a backslash, then compares the characters after it with the
// topic; a full match leaves the reader right after the name.
bool FindTopic(const char* topic) {
    for (;;) {
        int c;
        do {
            c = TextFile::NextChar();
        } while (c != 0 && c != '\\');
        if (c == 0) return false;
        const char* t = topic;
        while (*t && TextFile::PeekChar() == static_cast<unsigned char>(*t)) {
            TextFile::NextChar();
            ++t;
        }
        if (!*t) return true;
    }
}

bool TopicIn(const char* fileLanguage, const char* topic) {
    if (!OpenHelpFile(fileLanguage)) return false;
    if (FindTopic(topic)) return true;
    TextFile::Free();
    return false;
}

void Confirm(ScreenProcess* process) {
    HelpScreenResult = 1;
    Terminate(process);
}

void ConfirmButton(ScreenProcess* owner, int, intptr_t) { Confirm(owner); }
void CancelButton(ScreenProcess* owner, int, intptr_t) { Terminate(owner); }

ScreenProcess* HelpFrame(ScreenProcess* process) {
    HelpScreen* s = reinterpret_cast<HelpScreen*>(process);
    if (!process->alive) {
        if (CurrentHelpScreen == s) CurrentHelpScreen = nullptr;
        delete s;
        return nullptr;
    }
    if (ProcessPrologue(process)) return process;
    TitleBar(s->title, 0, 0);
    if (!FrameTopArea) {
        const int lines = DrawTextBlock(&s->text, kTextLeft, kTextRight, kTextTop + 0.02f, kLineHeight,
                                        &InterfaceColours.bigText, kTextLines);
        DrawPanelNow(&InterfaceColours.buttonCol, 0, kTextLeft - 0.02f, kTextTop, kTextRight + 0.02f,
                     kTextTop + 0.04f + kLineHeight * static_cast<float>(lines), 1, 0);
    }
    if (s->mode == HELP_MODE_BACK) {
        BackButton(process, 0, ConfirmButton);
    } else if (s->mode == HELP_MODE_OK_CANCEL) {
        BackButton(process, 0, CancelButton, Tx(TX_3a_cancel_b));
        OkButton(process, 0, ConfirmButton, Tx(TX_3a_capitlok));
    }
    return process;
}

void HelpKey(ScreenProcess* process, int key) {
    const HelpScreen* s = reinterpret_cast<HelpScreen*>(process);
    if (s->mode == HELP_MODE_NO_BUTTONS) return;
    if (key == KEY_ENTER)
        Confirm(process);
    else if (key == KEY_ESCAPE || key == KEY_Q || key == KEY_X)
        Terminate(process);
}

}  // namespace

bool LoadHelpTopic(const char* topic, TextBlock* block) {
    block->Clear();
    if (!topic) return false;
    const char* first = SelectedLanguageName();
    const char* second = HelpFallbackLanguageName();
    // English is the language without a file of its own name: its texts
    // stand in help_English.txt when there is one, else in help.txt.
    const char* language = first && first[0] ? first : "English";
    bool found = TopicIn(language, topic);
    if (!found && second && second[0]) found = TopicIn(second, topic);
    if (!found) found = TopicIn("", topic);
    if (!found) return false;
    block->Read(nullptr, LanguageCodePageIndex() < 0 ? 0 : LanguageCodePageIndex());
    TextFile::Free();
    return true;
}

ScreenProcess* CreateHelpScreen(ScreenProcess* parent, const char* title, const char* topic, int mode) {
    HelpScreen* s = new (std::nothrow) HelpScreen{};
    if (!s) return nullptr;
    InitProcess(&s->head, parent, HelpFrame, HelpKey, ProcessButtonsForward, nullptr, 1, 0);
    s->mode = mode;
    SafeCopy(s->title, title ? title : "", sizeof s->title);
    CurrentHelpScreen = s;
    SetActiveScreen(&s->head);
    LoadHelpTopic(topic, &s->text);
    HelpScreenResult = 0;
    return &s->head;
}

ScreenProcess* CreateHelpScreen(ScreenProcess* parent, int topic, const char* title) {
    char name[16];
    std::snprintf(name, sizeof name, "%d", topic);
    return CreateHelpScreen(parent, title, name, HELP_MODE_BACK);
}

// ---- Credits ----------------------------------------------------------------------

const char* const CreditsTable[CREDITS_ROWS][CREDITS_COLUMNS] = {
    {"Velkor", "", "", ""},
    {"", "", "", ""},
    {"Design", "Mara Lindqvist", "physics and cars", ""},
    {"", "Tomas Okafor", "tracks and world", ""},
    {"", "Ilse Brandt", "race rules", "timing"},
    {"", "", "", ""},
    {"Programming", "Mara Lindqvist", "car simulation", ""},
    {"", "Tomas Okafor", "track world", "collisions"},
    {"", "Rafael Duarte", "multiplayer", "host"},
    {"", "Yuki Tanabe", "interface", "text system"},
    {"", "Sven Aaltonen", "graphics", "scene"},
    {"", "Priya Raman", "sound", "controllers"},
    {"", "Ilse Brandt", "computer drivers", "replays"},
    {"", "", "", ""},
    {"Content", "Tomas Okafor", "Velkorring", "Club Loop"},
    {"", "Mara Lindqvist", "car models", "setups"},
    {"", "Lea Moreau", "skins", "helmets"},
    {"", "Jonas Weber", "scenery", "trees and crowds"},
    {"", "", "", ""},
    {"Sound", "Priya Raman", "engines", "tyres"},
    {"", "Nils Berg", "music", ""},
    {"", "", "", ""},
    {"Testing", "Anna Kowalski", "", ""},
    {"", "Marco Ferri", "", ""},
    {"", "Hana Novak", "", ""},
    {"", "Kwame Mensah", "", ""},
    {"", "Olga Petrova", "", ""},
    {"", "", "", ""},
    {"Translations", "Deutsch", "Ilse Brandt", ""},
    {"", "Francais", "Lea Moreau", ""},
    {"", "Italiano", "Marco Ferri", ""},
    {"", "Portugues", "Rafael Duarte", ""},
    {"", "Polski", "Anna Kowalski", ""},
    {"", "Cestina", "Hana Novak", ""},
    {"", "Suomi", "Sven Aaltonen", ""},
    {"", "Nihongo", "Yuki Tanabe", ""},
    {"", "", "", ""},
    {"League racers", "Northern Saloon Cup", "", ""},
    {"", "Formula Club", "", ""},
    {"", "Endurance Friday", "", ""},
    {"", "", "", ""},
    {"Special thanks", "our families", "", ""},
    {"", "every driver who sent", "a replay", "or a setup"},
    {"", "the timing screen makers", "", ""},
    {"", "the motion rig builders", "", ""},
    {"", "", "", ""},
    {"Libraries", "SDL", "Mesa", ""},
    {"", "libogg", "libvorbis", ""},
    {"", "libpng", "libjpeg-turbo", ""},
    {"", "FreeType", "fontconfig", ""},
    {"", "", "", ""},
    {"", "Thank you for driving", "", ""},
    {"", "", "", ""},
    {"", "", "", ""},
    {"", "", "", ""},
    {"", "", "", ""},
};

namespace {

constexpr float kCreditsTop = -0.2f, kCreditsStep = 0.05f;
constexpr int kCreditsLines = 22;
constexpr float kCreditsSize = 0.025f, kCreditsLineHeight = 0.05f;
constexpr float kCreditsStart = -20.0f;
constexpr float kScrollPerMs = 0.0015f, kFastScrollPerMs = 0.009f;

void CreditsClick(ScreenProcess* owner, int, intptr_t) { Terminate(owner); }

uint32_t WithAlpha(uint32_t rgb, float alpha) {
    const long a = std::lround(alpha);
    return static_cast<uint32_t>(a < 0 ? 0 : a > 255 ? 255 : a) << 24 | (rgb & 0xFFFFFFu);
}

void DrawCreditsTable(float scroll) {
    const int first = static_cast<int>(std::floor(scroll));
    float f = scroll - static_cast<float>(first);
    f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
    static const uint32_t kColumnColours[CREDITS_COLUMNS] = {0x96B4FAu, 0xFFFFFFu, 0xFAC850u, 0xFFFFFFu};
    static const float kColumnX[CREDITS_COLUMNS] = {-0.53f, -0.5f, -0.1f, 0.3f};
    for (int line = 0; line < kCreditsLines; ++line) {
        int row = first + line;
        if (row < 0) continue;
        row %= CREDITS_ROWS;
        float top = 255.0f, bottom = 255.0f;
        int style = QUAD_PLAIN;
        if (line == 0) {
            top = 0.0f;
            bottom = (1.0f - f) * 255.0f;
            style = static_cast<int>(std::lround(f * 100.0f));
        } else if (line == 1) {
            top = (1.0f - f) * 255.0f;
        } else if (line == kCreditsLines - 2) {
            bottom = f * 255.0f;
        } else if (line == kCreditsLines - 1) {
            top = f * 255.0f;
            bottom = 0.0f;
            style = -static_cast<int>(std::lround(f * 100.0f));
        }
        const float y = kCreditsTop - kCreditsStep * f + kCreditsStep * static_cast<float>(line);
        for (int c = 0; c < CREDITS_COLUMNS; ++c) {
            const char* text = CreditsTable[row][c];
            if (!text || !text[0]) continue;
            const uint32_t t = WithAlpha(kColumnColours[c], top), b = WithAlpha(kColumnColours[c], bottom);
            float x = kColumnX[c];
            if (c == 0) x -= TextWidth(text, kCreditsSize, 0);
            DrawText(text, x, y, kCreditsSize, kCreditsLineHeight, style & 0xFF, t, b, TEXT_NO_CURSOR, 0);
        }
    }
}

ScreenProcess* CreditsFrame(ScreenProcess* process) {
    CreditsScreen* s = reinterpret_cast<CreditsScreen*>(process);
    if (!process->alive) {
        GameMode = GAME_LEAVING;
        delete s;
        return nullptr;
    }
    RunSub(process);
    if (ProcessPrologue(process) || !process->alive) return process;
    AddButton(process, -1.0f, -1.0f, 1.0f, 1.0f, 0, nullptr, 0, 0, BUTTON_KIND_INVISIBLE, nullptr, CreditsClick);
    DrawLogo(Colour{255, 255, 255, 0}, LOGO_RAISED, 1);
    if (s->firstFrame) {
        s->scroll = kCreditsStart;
        s->firstFrame = false;
    } else {
        s->scroll = AdvanceCreditsScroll(s->scroll, FrameTimeMs, CtrlDown != 0, ShiftDown != 0);
    }
    DrawCreditsTable(s->scroll);
    UpdateRadio(0);
    return process;
}

void CreditsKey(ScreenProcess* process, int key) {
    if (key == KEY_ENTER || key == KEY_ESCAPE || key == KEY_SPACE || key == KEY_Q || key == KEY_X)
        Terminate(process);
}

}  // namespace

float AdvanceCreditsScroll(float scroll, uint32_t frameMs, bool ctrl, bool shift) {
    if (!ctrl) scroll += static_cast<float>(frameMs) * (shift ? kFastScrollPerMs : kScrollPerMs);
    while (scroll >= static_cast<float>(CREDITS_ROWS)) scroll -= static_cast<float>(CREDITS_ROWS);
    return scroll;
}

ScreenProcess* CreateCreditsScreen(ScreenProcess* parent) {
    CreditsScreen* s = new (std::nothrow) CreditsScreen{};
    if (!s) return nullptr;
    InitProcess(&s->head, parent, CreditsFrame, CreditsKey, ProcessButtonsForward, "credits", 1, 0);
    s->firstFrame = true;
    s->scroll = kCreditsStart;
    GameMode = 0;
    SetActiveScreen(&s->head);
    return &s->head;
}
