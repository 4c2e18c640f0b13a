// The intro screen and the logo.
#include "shell/intro.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/cmdline.h"
#include "base/colour.h"
#include "base/language.h"
#include "base/debuglog.h"
#include "base/options.h"
#include "base/services.h"
#include "base/version.h"
#include "shell/buttons.h"
#include "shell/entryscreen.h"
#include "shell/handover.h"
#include "shell/mainloop.h"
#include "shell/services.h"
#include "shell/textdraw.h"
#include "shell/uicolours.h"
#include "shell/wizard.h"
#include "world/loadslice.h"
#include "world/world.h"
#include "world/worldload.h"

IntroScreen* CurrentIntroScreen = nullptr;
bool HeadlessProgramRun = false;

const char* const LogoBannerText = "Velkor 0.7A - racing simulator - (c) the Velkor developers";
const char* const LogoWebText = "www.velkor-racing.org";

namespace {

// Bit 4 of "Editor Options ": start straight into the editor, without the logo.
constexpr int32_t EDITOR_OPTION_NO_INTRO = 16;
constexpr float kStatusX = -1.0f, kStatusY = 0.95f, kStatusSize = 0.02f, kStatusLineHeight = 0.04f;

int g_texturesToConvert = 0, g_texturesConverted = 0;
int g_skinsConverted = 0;

const Colour kWhite = {255, 255, 255, 0};

// The world of the selected track opened for a load over the next frames;
// none when it cannot be opened.
void PreloadWorld(IntroScreen* s) {
    if (s->noIntro) return;
    char name[32], code[8];
    int configuration = 1, variant = 0, weather = 0;
    if (!SelectedTrackWorld(name, sizeof name, code, sizeof code, &configuration, &variant, &weather)) return;
    delete CurrentWorld;
    CurrentWorld = nullptr;
    World* world = new (std::nothrow) World();
    if (!world) return;
    LogF("track %s", name);
    if (world->OpenWorldFile(name, code, GraphicsEnabled, configuration, uint32_t(variant), weather) != 1) {
        if (CurrentWorld == world) CurrentWorld = nullptr;
        delete world;
        return;
    }
    CurrentWorld = world;
}

// One load step of a world still loading; a failed load leaves no world.
void LoadWorldStep() {
    World* world = CurrentWorld;
    if (!world || !world->IsLoading()) return;
    if (WorldLoadSlice(world) == WORLD_LOAD_FAILED) {
        CurrentWorld = nullptr;
        delete world;
    }
}

bool WorldLoading() { return CurrentWorld && CurrentWorld->IsLoading(); }

void StartIntroSound(IntroScreen* s) {
    s->state = INTRO_SOUND;
    s->stateTime = 0;
    if (DedicatedMode != 0 || !GraphicsEnabled) return;
    Log("init sound");
    StartSound();
}

void DrawStatus(IntroScreen* s) {
    char text[96];
    text[0] = 0;
    if (s->state == INTRO_START || s->state == INTRO_TEXTURES) {
        if (g_texturesToConvert > 0)
            std::snprintf(text, sizeof text, "Converting texture %d of %d", g_texturesConverted + 1,
                          g_texturesToConvert);
    } else if (s->state == INTRO_SKINS) {
        std::snprintf(text, sizeof text, "Converting skin %d of %d : %s", g_skinsConverted + 1,
                      PendingSkinConversions + g_skinsConverted, "");
    } else if (WorldLoading()) {
        std::snprintf(text, sizeof text, "%s", LoadStatusText);
    }
    if (!text[0]) return;
    const Colour& c = InterfacePalette[PAL_INFO];
    const uint32_t argb = ColourArgb(c);
    DrawText(text, kStatusX, kStatusY, kStatusSize, kStatusLineHeight, QUAD_PLAIN, argb, argb, TEXT_NO_CURSOR,
             LanguageCodePageIndex() < 0 ? 0 : LanguageCodePageIndex());
}

ScreenProcess* IntroEnd(IntroScreen* s) {
    ScreenProcess* parent = s->head.parent;
    StopMusic(0);
    LoadRadioList("data\\misc\\radio.rdl");
    ScreenProcess* next = FirstRunWizardWanted() ? CreateFirstRunWizard(parent) : CreateEntryScreen(parent);
    SetMessageTimeouts();
    if (CurrentIntroScreen == s) CurrentIntroScreen = nullptr;
    delete s;
    return next && next->frame ? next->frame(next) : next;
}

ScreenProcess* IntroFrame(ScreenProcess* process) {
    IntroScreen* s = reinterpret_cast<IntroScreen*>(process);
    if (!process->alive) return IntroEnd(s);
    LoadWorldStep();
    s->stateTime += ScaledFrameTimeMs;
    switch (s->state) {
        case INTRO_START: s->state = INTRO_TEXTURES; break;
        case INTRO_TEXTURES:
            if (g_texturesConverted < g_texturesToConvert && ConvertTexture() > 0) {
                ++g_texturesConverted;
            } else {
                s->state = INTRO_PRELOAD;
            }
            break;
        case INTRO_PRELOAD:
            PreloadWorld(s);
            s->state = INTRO_LOADING;
            break;
        case INTRO_LOADING:
            if (WorldLoading()) break;
            s->stateTime = 0;
            if (s->skinConversion)
                s->state = INTRO_SKINS;
            else
                StartIntroSound(s);
            break;
        case INTRO_SKINS:
            if (CloseAllScreens || ConvertNextSkin(Options.localSkinsDds) == 0) {
                StartIntroSound(s);
            } else {
                ++g_skinsConverted;
            }
            break;
        case INTRO_SOUND:
            if (WorldLoading() && s->stateTime <= INTRO_WORLD_WAIT_MS) break;
            s->stateTime = 0;
            s->state = INTRO_LOGO_END;
            break;
        case INTRO_LOGO_END: s->state = INTRO_END; break;
        case INTRO_END:
            if (CurrentWorld) CurrentWorld->RemoveLayoutObjects();
            Terminate(process);
            break;
        default: s->state = INTRO_END; break;
    }
    UpdateRadio(0);
    if (!NoDraw && DedicatedMode == 0) {
        const bool logo = (s->state == INTRO_LOADING && !s->noIntro) || s->state == INTRO_SKINS ||
                          ((s->state == INTRO_SOUND || s->state == INTRO_LOGO_END) && StartMode == START_NORMAL &&
                           !s->noIntro);
        if (logo) DrawLogo(kWhite, FrameTopArea ? LOGO_TOP : LOGO_CENTRE, 3);
        DrawStatus(s);
    }
    return process;
}

void IntroKey(ScreenProcess*, int) {}

}  // namespace

bool FirstRunWizardWanted() { return Options.welcomeU && GraphicsEnabled && !HeadlessProgramRun; }

ScreenProcess* CreateIntroScreen() {
    IntroScreen* s = new (std::nothrow) IntroScreen{};
    if (!s) return nullptr;
    InitProcess(&s->head, nullptr, IntroFrame, IntroKey, ProcessButtonsForward, nullptr, 1, 0);
    CurrentIntroScreen = s;
    SetActiveScreen(&s->head);
    if (Options.localSkinsDds) s->skinConversion = BeginSkinConversion(1);
    // A replay handed over or named as the argument opens at once, without
    // the logo, unless the first-run wizard or a host start comes first
    // (then a handed-over file is dropped).
    const bool fileWaits = HandOverType != 0 || ReplayArgumentType != 0;
    const bool plain = !fileWaits && StartMode == START_NORMAL && !(Options.editorOptions & EDITOR_OPTION_NO_INTRO);
    if (plain || FirstRunWizardWanted() || StartMode == START_HOST) {
        s->noIntro = 0;
        HandOverType = 0;
    } else {
        s->noIntro = 1;
    }
    ResetLocalSession();
    g_texturesToConvert = g_texturesConverted = g_skinsConverted = 0;
    s->state = INTRO_PRELOAD;
    if (GraphicsEnabled && (g_texturesToConvert = FindTexturesToConvert()) > 0) s->state = INTRO_START;
    FrameTopArea = false;
    return &s->head;
}

float DrawLogo(const Colour& colour, int layout, int textMode) {
    float w = layout <= LOGO_RAISED ? 0.66f : 0.44f;
    float h = InterfaceAspect * w * 0.32f;
    if (h > 0.3f) {
        w *= 0.3f / h;
        h = 0.3f;
    }
    float cx = 0.0f, cy = 0.0f, band = 0.0f;
    switch (layout) {
        case LOGO_RAISED: cy = -0.54f; break;
        case LOGO_BANNER: {
            cx = 0.57f;
            cy = h - 1.0f;
            const float bottom = h * 0.67f + h - 1.0f;
            const Colour black = {0, 0, 0, 0};
            DrawFlatQuad(&black, 0, -1.0f, -1.0f, 1.0f, bottom, 0);
            band = bottom + 1.0f;
            break;
        }
        case LOGO_TOP: cy = h - 0.95f; break;
        default: break;
    }
    DrawLogo(cx - w, cy - h, cx + w, cy + h, ColourArgb(colour));
    constexpr float kSize = 0.025f, kLineHeight = 0.05f;
    const uint32_t argb = ColourArgb(colour);
    auto centred = [&](const char* text, float y) {
        const float width = TextWidth(text, kSize, 0);
        DrawText(text, -width * 0.5f, y - kLineHeight * 0.5f, kSize, kLineHeight, QUAD_PLAIN, argb, argb,
                 TEXT_NO_CURSOR, 0);
    };
    if (textMode == 3) centred(LogoWebText, 0.76f);
    if (textMode >= 1) centred(LogoBannerText, 0.9f);
    return band;
}
