// The game setup screen: its record, frame, keys, the road from GO to the
// game view, track loading and sync, the layout hand-over, the clock
// re-base and the car on the turntable (screens/setupscreen.h).
#include "screens/setupscreen.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/cmdline.h"
#include "base/colour.h"
#include "base/debuglog.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "car/services.h"
#include "race/gameview.h"
#include "race/gridfile.h"
#include "race/services.h"
#include "race/session.h"
#include "scene/render.h"
#include "screens/connlist.h"
#include "screens/options.h"
#include "screens/services.h"
#include "world/services.h"
#include "screens/trackselect.h"
#include "screens/tracktable.h"
#include "shell/buttons.h"
#include "shell/charset.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/gameview_owner.h"
#include "shell/mainloop.h"
#include "shell/rows.h"
#include "shell/services.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "world/loadslice.h"
#include "world/world.h"
#include "world/worldload.h"

SetupScreen* CurrentSetup = nullptr;
Car* SetupPreviewCar = nullptr;
int32_t HotLapModeSetting = 0;
bool SetupOpenedByCommand = false;

namespace {

constexpr int KEY_ENTER = 13, KEY_ESCAPE = 27;
constexpr int KEY_NUMPAD1 = 97;
constexpr uint16_t kPreviewPitch = 1820;  // 10 degrees
constexpr int kInvalidKeySound = 3;
const Colour kNoticeColour = {255, 210, 160, 0};
const Colour kGreen = {0, 255, 0, 0};

TextureHandle* g_previewTarget = nullptr;
// The driver row's gap after the title's tab, and the furthest right it
// starts beside a long title (the name still gets a third of the row).
constexpr float kBesideTitle = 0.03f, kNameLeftMost = 0.05f;
// The track map's band and colour (grey 144, opaque).
constexpr float kMapLeft = -0.05f, kMapTop = -0.05f, kMapBottom = 0.65f, kMapGap = 0.02f;
// The top of the highest track row drawn this frame: the map ends above it.
float g_trackRowsTop = kMapBottom;
constexpr uint32_t kMapColour = 0xFF909090u;

const Colour& Info() { return InterfacePalette[PAL_INFO]; }

bool WorldReady() { return CurrentWorld && !CurrentWorld->IsLoading() && CurrentWorld->configurationCount > 0; }
bool Multiplayer() { return InMultiplayerSession(); }
bool LocalReady() { return ConnectionReady(LocalConnIndex()); }

void Queue4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t m[4] = {a, b, c, d};
    QueueGamePacket(m, 4);
}

// The session track into the front end's selection (the track selection
// screen and the command line keep it there too).
void SelectionFromSession() {
    char name[32];
    int configuration = 1, variant = 0, environment = 0;
    if (!GetSessionTrack(name, sizeof name, &configuration, &variant, &environment)) return;
    const int track = FindTrack(name);
    if (track < 0) return;
    SelectedTrack = track;
    SelectedConfiguration = configuration;
    SelectedVariant = variant;
    SelectedWeather = environment;
}

// The selection into the session track.
void SessionFromSelection() {
    char name[32], code[8];
    int configuration = 1, variant = 0, environment = 0;
    if (!SelectedTrackWorld(name, sizeof name, code, sizeof code, &configuration, &variant, &environment)) return;
    SetSessionTrack(name, configuration, variant, environment);
}

// The loaded world is the session track: its configuration, variant and
// environment as the world took them.
void SelectionFromWorld(const World* w) {
    const int track = FindTrack(w->trackName);
    if (track < 0) return;
    SelectedTrack = track;
    SelectedConfiguration = w->configuration < 1 ? 1 : w->configuration;
    SelectedVariant = int(w->variant > 3 ? 0 : w->variant);
    SelectedWeather = w->environment;
    SessionFromSelection();
}

// ---- The layout hand-over ------------------------------------------------------------

void LayoutHandOver(SetupScreen* s) {
    // No layout files travel in this version: the track is ready at once.
    Queue4(23, 0, 0, 0);  // MP_TRACK_LOADED
    if (!Multiplayer() && !s->trackLoadedShown) {
        s->trackLoadedShown = true;
        char code[16], line[48];
        FormatSessionTrackCode(code, sizeof code);
        std::snprintf(line, sizeof line, "Track loaded (%s)", code);
        Msg(line, Info());
        Log(line);
    }
}

// ---- The clock re-base ------------------------------------------------------------------

void ClockRebase() {
    if (ProgramTimeMs < SETUP_REBASE_FROM_MS || Multiplayer()) return;
    const uint32_t processed = ProcessedSteps();
    const uint32_t s = (processed / 100) * 100;
    if (s == 0) return;
    const uint32_t d = (StepClockBaseMs / 100) * 100 + s * 10;
    if (d > ProgramTimeMs) return;
    ProgramTimeMs -= d;
    StepClockBaseMs %= 100;
    RebaseSessionSteps(s);
}

// ---- The preview car -----------------------------------------------------------------------

bool HasColours(const ColourConfig* c) {
    if (!c) return false;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(c);
    for (size_t i = 0; i < sizeof *c; ++i)
        if (b[i]) return true;
    return false;
}

// colours: the viewed driver's colour set, or none for the local choice.
void BuildPreviewCar(SetupScreen* s, const char* carName, const ColourConfig* colours) {
    delete SetupPreviewCar;
    SetupPreviewCar = nullptr;
    s->previewCarName[0] = 0;
    const char* code = GetCarCode(carName);
    if (!code) return;
    World* world = CurrentWorld;
    CurrentWorld = nullptr;  // the world is hidden from the car while it loads
    Car* car = CreateCarFromFile(code);
    CurrentWorld = world;
    // A car that cannot be loaded (its message told why) is not tried again
    // until another car is to be shown.
    SafeCopy(s->previewCarName, carName, sizeof s->previewCarName);
    if (!car) return;
    SetupPreviewCar = car;
    s->previewFlags = 0;
    if (car->setup) s->ownSetup = *car->setup;
    // The car shows the screen's copy of its colour set: the viewed
    // driver's, or the one it was loaded with.
    if (HasColours(colours))
        s->ownColours = *colours;
    else if (car->colours)
        s->ownColours = *car->colours;
    car->colours = &s->ownColours;
    if (HasColours(colours)) CarModelPrepareParts(car);
}

void UpdatePreviewCar(SetupScreen* s) {
    RaceSession* race = CurrentRace;
    if (race && (s->previewRefresh || race->viewedPlayer >= race->playerCount)) {
        if (race->viewedPlayer >= race->playerCount) race->viewedPlayer = -1;
        SetupDropPreviewCar();
        s->previewRefresh = 0;  // the drop asks for the refresh that this is
        race->ResetViewedPlayer();
    }
    const char* carName = Options.selectedCar;
    const ColourConfig* colours = nullptr;
    if (race && race->viewedPlayer >= 0 && race->viewedPlayer < race->playerCount) {
        carName = race->players[race->viewedPlayer].carInfo.carName;
        colours = &race->players[race->viewedPlayer].carInfo.colours;
    }
    if (!carName || !carName[0]) return;
    const bool otherColours = SetupPreviewCar && HasColours(colours) &&
                              std::memcmp(colours, &s->ownColours, sizeof s->ownColours) != 0;
    if (std::strncmp(carName, s->previewCarName, sizeof s->previewCarName) != 0 || otherColours)
        BuildPreviewCar(s, carName, colours);
}

void DrawPreview(SetupScreen* s) {
    if (NoDraw || IsDedicatedHost() || !GraphicsEnabled || !CurrentWorld) return;
    const bool optionsOpen = OptionsScreenOpen() != nullptr;
    // The track map in grey, in the band below the car row, its left side
    // at x -0.05, clear of the car row and the track rows.
    const float mapBottom = (g_trackRowsTop < kMapBottom ? g_trackRowsTop : kMapBottom) - kMapGap;
    if (!CurrentWorld->IsLoading() && !optionsOpen &&
        SetMapTransform(nullptr, 0, kMapLeft, kMapTop + kMapGap, (mapBottom - kMapTop - kMapGap) * 0.5f, 0)) {
        const uint32_t saved = TrackMapColour;
        TrackMapColour = kMapColour;
        DrawTrackMap(CurrentWorld->trackName, CurrentWorld->configuration);
        TrackMapColour = saved;
    }
    if (!SetupPreviewCar || optionsOpen) return;
    if (CurrentWorld->loadState >= 1 && CurrentWorld->loadState <= 4) return;
    if (!g_previewTarget && !s->renderTargetFailed) {
        g_previewTarget = CreateTargetTextureHandle("GAMESEL~T", 1024, 512);
        if (!g_previewTarget) s->renderTargetFailed = 1;
    }
    if (CurrentWorld->loadState == 0 && WindowActive)
        s->turntableAngle = uint16_t(s->turntableAngle + ScaledFrameTimeMs * 4);
    const float heading = float(s->turntableAngle) * (6.2831853f / 65536.0f);
    if (g_previewTarget) {
        DrawGarageCar(SetupPreviewCar, heading, float(kPreviewPitch) * (6.2831853f / 65536.0f), 6.0f,
                      float(s->lightOffset) * (6.2831853f / 65536.0f), g_previewTarget, 1024, 512);
        DrawPicture(g_previewTarget, 0.1f, -0.85f, 1.0f, -0.15f);
    }
}

// ---- Texts and the interface ---------------------------------------------------------------

void LeaveAnswered(ScreenProcess* caller, int, int) { SetupOnAction(caller, 1, SETUP_ACTION_LEAVE); }

void BackPressed(ScreenProcess* owner, int, intptr_t) {
    SetupOnAction(owner, 1, Multiplayer() ? SETUP_ACTION_ASK_LEAVE : SETUP_ACTION_LEAVE);
}

void RowButton(SetupScreen* s, float left, float top, float right, const char* text, int action) {
    AddButton(&s->head, left, top, right, top + 0.1f, action, text, 0, 0, BUTTON_KIND_ROW,
              &InterfaceColours.textUnselected, SetupOnAction);
}

void TrackRows(SetupScreen* s) {
    ScreenProcess* p = &s->head;
    const float step = 0.7f * 0.1f / 0.85f;
    float y = 0.65f;
    g_trackRowsTop = y;
    auto row = [&](const char* text) {
        AddValueButton(nullptr, -1.0f, y, 0.625f, y + 0.1f, 0, text, 0, 1, BUTTON_KIND_ROW, &InterfaceColours.bigText,
                       nullptr);
        g_trackRowsTop = y;
        y -= step;
    };
    World* w = CurrentWorld;
    if (!w) {
        row(Tx(TX_3a_notr_brk));
    } else if (w->IsLoading()) {
        SafeCopy(s->trackText, w->trackName, sizeof s->trackText);
        row(s->trackText);
    } else {
        if (w->presetCount > 1) {
            w->FormatEnvironmentName(s->environmentText, w->environment);
            row(s->environmentText);
        }
        if (w->variant != 0) {
            std::snprintf(s->variantText, sizeof s->variantText, "[%s]", w->GetVariantSuffix());
            row(s->variantText);
        }
        SafeCopy(s->configurationText, w->GetConfigurationName(), sizeof s->configurationText);
        row(s->configurationText);
        SafeCopy(s->trackText, w->trackName, sizeof s->trackText);
        row(s->trackText);
    }
    const bool mayChoose = AuthorityFlag() || IsLocalAdmin() || (SessionFlagsWord() & 2);
    if (!LocalReady() && mayChoose) {
        const char* caption = Tx(TX_3a_trackbtn);
        if (w && w->loadState >= 1 && w->loadState <= 15) caption = Tx(TX_3a_load_brk);
        if (w && w->loadState == 16) caption = LoadStatusText;
        AddButton(p, 0.625f, 0.65f, 1.0f, 0.75f, SETUP_ACTION_TRACK, caption, 0, 0, BUTTON_KIND_ROW,
                  &InterfaceColours.textUnselected, SetupOnAction);
    }
}

void DrawSetupInterface(SetupScreen* s) {
    ScreenProcess* p = &s->head;
    RaceSession* race = CurrentRace;
    const bool hotLap = s->hotLapping != 0;
    const char* title = Multiplayer() ? Options.gameName : Tx(hotLap ? TX_3a_tit_hotl : TX_3a_spselect);
    TitleBar(title, 0, Multiplayer() ? 1 : 0);
    // Driver and car. The driver row shares its height with the title bar:
    // the name starts beside the title's tab, not under it.
    float nameLeft = TitleTabRight(title, 0) + kBesideTitle;
    if (nameLeft < -1.0f) nameLeft = -1.0f;
    if (nameLeft > kNameLeftMost) nameLeft = kNameLeftMost;
    AddValueButton(nullptr, nameLeft, -0.95f, 0.625f, -0.85f, 0, LocalDriverName(), 0, 1, BUTTON_KIND_ROW,
                   &InterfaceColours.bigText, nullptr);
    if (!LocalReady()) RowButton(s, 0.625f, -0.95f, 1.0f, Tx(TX_3a_playrbtn), SETUP_ACTION_DRIVER);
    AddValueButton(nullptr, -1.0f, -0.15f, 0.625f, -0.05f, 0, s->previewCarName[0] ? s->previewCarName : Options.selectedCar,
                   0, 1, BUTTON_KIND_ROW, &InterfaceColours.bigText, nullptr);
    if (!LocalReady() && !IsDedicatedHost()) RowButton(s, 0.625f, -0.15f, 1.0f, Tx(TX_3a_garagbtn), SETUP_ACTION_GARAGE);
    TrackRows(s);
    // Clock.
    FormatClock(s->clockTexts[0], 0);  // both texts, 8 bytes each
    const float cx = Multiplayer() ? -0.6f : -0.7f;
    AddButton(nullptr, cx, 0.85f, cx + 0.125f, 0.9f, 0, "local", 0, 0, BUTTON_KIND_LABEL, &InterfaceColours.textUnselected,
              nullptr);
    // The clock texts are in the clock glyphs of the symbol code page.
    if (UiButton* b = AddValueButton(nullptr, cx + 0.125f, 0.85f, cx + 0.25f, 0.9f, 0, s->clockTexts[0], 0, 0,
                                     BUTTON_KIND_LABEL, &InterfaceColours.bigText, nullptr))
        b->codePage = SYMBOL_CODE_PAGE;
    AddButton(nullptr, cx, 0.9f, cx + 0.125f, 0.95f, 0, "UTC", 0, 0, BUTTON_KIND_LABEL, &InterfaceColours.textUnselected,
              nullptr);
    if (UiButton* b = AddValueButton(nullptr, cx + 0.125f, 0.9f, cx + 0.25f, 0.95f, 0, s->clockTexts[1], 0, 0,
                                     BUTTON_KIND_LABEL, &InterfaceColours.bigText, nullptr))
        b->codePage = SYMBOL_CODE_PAGE;
    // The panels.
    if (!Multiplayer() && !hotLap) DrawSkillPanel(s, -0.75f);
    if (!IsDedicatedHost() && !IsChangingTrack() && !(race && RaceStateWord() && CurrentGameView))
        DrawRacePanel(s, -0.625f, -0.95f, -0.45f);
    DrawGridPanel(s, -0.5f);
    if (!Multiplayer() && !hotLap && !VrFlag()) DrawSessionOptions(s, -0.5f, 0.5f);
    if (Multiplayer() && !VrFlag()) DrawSetupConnectionList(p, -0.5f, 0.5f);
    DrawRaceSettings(s);
    // Back and the big button.
    if (!LocalReady()) {
        if (Multiplayer())
            WideBackButton(p, 0, BackPressed, Tx(IsMultiplayerHost() ? TX_3a_endgmbtn : TX_3a_leavebtn),
                           &InterfaceColours.buttonRed);
        else
            BackButton(p, 0, BackPressed);
    }
    DrawStartButton(s);
}

// ---- Exit ----------------------------------------------------------------------------------

ScreenProcess* ExitSteps(SetupScreen* s) {
    if (CurrentGameView) {
        GameView::RequestLeave();
        CurrentGameView->Frame();
    }
    if (CurrentSetup == s) CurrentSetup = nullptr;
    RaceSession* race = CurrentRace;
    if (race) {
        if (CurrentWorld) {
            race->configuration = uint32_t(CurrentWorld->configuration);
            race->configurationFlags = CurrentWorld->variant;
            race->lighting = uint32_t(CurrentWorld->environment);
        } else {
            race->configuration = race->configurationFlags = race->lighting = 0;
        }
        race->hotLapMode = 0;
    }
    ReleaseTextureHandle(&g_previewTarget);
    SetupDropPreviewCar();
    if (!s->createdInMultiplayer && !s->hotLapping && race) SaveGridFile(race, SETUP_DEFAULT_GRID);
    HotLapModeSetting = 0;
    CloseMultiplayerSession();
    if (race) {
        race->FreePlayerObjects();
        if (CurrentRace == race) CurrentRace = nullptr;
        delete race;
    }
    if (CurrentWorld) CurrentWorld->RemoveLayoutObjects();
    if (SessionConnCount() <= 1) {
        const int32_t end = SessionEndState;
        ResetLocalSession();
        SessionEndState = end;
    }
    s->knowledge.Clear();
    ClearQueuedSetupCommands();
    if (ActiveScreen == &s->head) SetActiveScreen(s->head.parent);
    delete s;
    GameMode = GAME_LEAVING;
    return nullptr;
}

ScreenProcess* SetupFrame(ScreenProcess* process) {
    SetupScreen* s = reinterpret_cast<SetupScreen*>(process);
    ++s->framesRun;
    // The program closes: a race running here ends first.
    if (CloseAllScreens && CurrentGameView && CurrentGameView->alive) GameView::RequestLeave();
    // 1. Exit checks while nothing runs over the screen.
    if (!CurrentGameView && !process->child && process->alive) {
        if (SessionEndState && (!CurrentWorld || !CurrentWorld->IsLoading())) {
            if (Multiplayer()) LogF("The session ended (%d)", int(SessionEndState));
            if (SessionEndState == 1 && GraphicsEnabled) SessionEndState = 0;
            Terminate(process);
        } else if (CloseAllScreens == 1) {
            CloseAllScreens = 2;
            if (Multiplayer())
                LeaveHost();
            else
                SetupOnAction(process, 1, SETUP_ACTION_LEAVE);
        } else if (CloseAllScreens == 2 && !Multiplayer()) {
            SetupOnAction(process, 1, SETUP_ACTION_LEAVE);
        } else if (s->leaveRequested && !Multiplayer()) {
            Terminate(process);
        }
    }
    // 2. Ended.
    if (!process->alive) return ExitSteps(s);
    // 3. The session's steps while nobody drives.
    if (GameMode == GAME_LEAVING && SessionEndState == 0) {
        if (!RaceStateWord() || !CurrentGameView) ClockRebase();
        if (Multiplayer()) {
            UpdateNetTime();
            NetFrameUpdate();
            // The steps received, less the playout delay that smooths a
            // guest's; a connection that left may leave everyone ready.
            while (int64_t(ProcessedSteps()) < int64_t(NetworkTime()) - PlayoutDelaySteps() &&
                   HasUnprocessedSteps() && GameMode == GAME_LEAVING) {
                const int before = SessionConnCount();
                NetStep();
                if (SessionConnCount() < before) StartRaceWhenAllReady();
            }
        } else {
            const int32_t t = int32_t(ProgramTimeMs - StepClockBaseMs);
            while (t > 0 && ProcessedSteps() < uint32_t(t / 10) && GameMode == GAME_LEAVING) PlayLocalNetworkStep();
        }
        if (CurrentRace) CurrentRace->SendPendingCarInfo();
    }
    if (!process->alive) return ExitSteps(s);
    // 4. The race, and the screen over it (the in-race menu, the options);
    // a guest whose host races joins the race under way.
    if (!CurrentGameView && process->alive && Multiplayer()) SetupJoinRaceUnderWay(s);
    if (CurrentGameView) {
        CurrentGameView->Frame();
        SetupLogConfirmedResults();
        if (process->child) RunSub(process);
    } else {
        // 5. The child, then the interface.
        s->defaultAction = SETUP_ENTER_NOTHING;
        RunSub(process);
        if (!process->child && !NoDraw && !CloseAllScreens && !SessionEndState && process->alive) {
            if (CurrentRace && CurrentRace->viewHoldTime > 0) {
                CurrentRace->viewHoldTime -= ScaledFrameTimeMs;
                if (CurrentRace->viewHoldTime <= 0) {
                    CurrentRace->viewHoldTime = 0;
                    s->previewRefresh = 1;
                }
            }
            DrawSetupInterface(s);
            UpdatePreviewCar(s);
            if (SetupPreviewCar) {
                World* world = CurrentWorld;
                CurrentWorld = nullptr;
                SetupPreviewCar->StepStandalone(ScaledFrameTimeMs);
                CurrentWorld = world;
            }
            DrawPreview(s);
        } else if (!process->child) {
            UpdatePreviewCar(s);
        }
    }
    // 7. One load slice of a world that loads.
    if (CurrentWorld && CurrentWorld->loadState != 0) {
        World* world = CurrentWorld;
        const bool wasLoading = world->IsLoading();
        if (WorldLoadSlice(world) == WORLD_LOAD_FAILED) {
            CurrentWorld = nullptr;
            delete world;
        } else if (wasLoading && !world->IsLoading() && CurrentSetup == s && AuthorityFlag()) {
            // Its objects are read (the meshes may still be building).
            LayoutHandOver(s);
        }
    }
    // 9. The lag bars of a multiplayer session.
    if (Multiplayer() && GraphicsEnabled && !NoDraw) DrawLagBars(0);
    // 10. Remote control programs' buttons.
    if (!process->child && DexlinkButtonSummary()) DexlinkPutButtons(process, true);
    // Commands that waited for the screen.
    if (CurrentSetup == s && !CurrentGameView) RunQueuedSetupCommands();
    return process;
}

void SetupKey(ScreenProcess* process, int key) {
    SetupScreen* s = reinterpret_cast<SetupScreen*>(process);
    if (CurrentGameView) {
        OwnerGameViewKey(process, key);
        return;
    }
    if (process->child || SessionEndState) return;
    bool taken = true;
    switch (key) {
        case KEY_ENTER:
            switch (s->defaultAction) {
                case SETUP_ENTER_JOIN: SetupJoinRace(process, 1, 0); break;
                case SETUP_ENTER_GO: SetupOnGo(); break;
                case SETUP_ENTER_CANCEL: SetupOnCancelReady(); break;
                default: taken = false; break;
            }
            break;
        case KEY_ESCAPE:
        case 'Q':
        case 'X':
            SetupOnAction(process, 1, Multiplayer() ? SETUP_ACTION_ASK_LEAVE : SETUP_ACTION_LEAVE);
            break;
        case '1':
        case KEY_NUMPAD1: taken = Multiplayer(); break;
        default:
            if (!ShiftDown) {
                taken = false;
                break;
            }
            switch (key) {
                case 'B': DexlinkClearButtons(true); break;
                case 'I': DexlinkClearButtons(false); break;
                case 'N': {
                    ToggleSound();
                    char line[64];
                    std::snprintf(line, sizeof line, Tx(TX_3a_shnsound), SoundStreamPlaying() ? "On" : "Off");
                    Msg(line, kGreen);
                    break;
                }
                case 'O':
                    SetupDropPreviewCar();
                    AddSub(process, OpenOptions(process));
                    break;
                case 'P':
                    if (LocalReady() || IsDedicatedHost())
                        taken = false;
                    else
                        SetupOnAction(process, 1, SETUP_ACTION_GARAGE);
                    break;
                case 'W':
                    RestartSound();
                    Msg("Reinitialised Sound", kNoticeColour);
                    break;
                default: taken = false; break;
            }
            break;
    }
    if (!taken) PlayUISound(kInvalidKeySound);
}

void SetupMouse(ScreenProcess* process, MouseEvent* event) {
    if (CurrentGameView) {
        OwnerGameViewMouse(process, event);
        return;
    }
    if (!SessionEndState) ProcessButtons(process, event);
}

}  // namespace

// ---- Creation --------------------------------------------------------------------------------

ScreenProcess* CreateSetupScreen(ScreenProcess* parent) {
    if (CurrentSetup) return nullptr;
    SetupScreen* s = new (std::nothrow) SetupScreen{};
    if (!s) return nullptr;
    CurrentSetup = s;
    InitProcess(&s->head, parent, SetupFrame, SetupKey, SetupMouse, "setup", 1, 0);
    s->turntableAngle = SETUP_TURNTABLE_START;
    s->lightOffset = SETUP_LIGHT_OFFSET;
    s->hotLapping = HotLapModeSetting ? 1 : 0;
    SharedRandom = uint16_t(SharedRandom * 5 + 1);
    SetActiveScreen(&s->head);
    if (!(Options.screenFlags & 1)) ReleaseLogoPicture();
    s->createdInMultiplayer = Multiplayer() ? 1 : 0;
    GameMode = GAME_LEAVING;
    if (!Multiplayer()) {
        SetSessionRules(0xFFFFF, 0);
        UpdateSessionFlags();
        const int laps = RaceLengthByte, qualify = QualifyingMinutes, wind = WindStrength;
        ResetLocalSession();
        SetSessionRaceSettings(laps, qualify, wind);
        SessionFromSelection();
        RaceSession* race = new (std::nothrow) RaceSession;
        if (!race) {
            CurrentSetup = nullptr;
            delete s;
            return nullptr;
        }
        race->Reset();
        CurrentRace = race;
        race->randomSeed = SharedRandom;
        bool gridLoaded = false;
        if (WorldReady()) {
            World* w = CurrentWorld;
            SelectionFromWorld(w);
            if (s->hotLapping) {
                race->playerCount = 0;
            } else if (!SetupOpenedByCommand && LoadGridFile(race, SETUP_DEFAULT_GRID, nullptr, true)) {
                gridLoaded = true;
                ApplyLoadedGrid();
                race->ValidatePlayers();
            } else if (!w->IsPointToPoint() && SessionLapsByte() == 0 && !RaceLengthByte) {
                SetSessionRaceSettings(3, SessionQualifyingMinutes(), SessionWind());
            }
        }
        // A fresh grid starts with the local driver (a script asks for its
        // drivers itself).
        if ((!WorldReady() || s->hotLapping || !gridLoaded) && Options.selectedCar[0] && !SetupOpenedByCommand) {
            ValidateSelectedCar();
            if (Options.selectedCar[0]) SendJoinRequest(0);
        }
        char name[32], code[8];
        int configuration = 1, variant = 0, environment = 0;
        if (SelectedTrackWorld(name, sizeof name, code, sizeof code, &configuration, &variant, &environment)) {
            SafeCopy(race->trackName, name, sizeof race->trackName);
            race->configuration = uint32_t(configuration);
            race->configurationFlags = uint32_t(variant);
            race->lighting = uint32_t(environment);
        }
        if (s->hotLapping) SetSessionRaceSettings(0, 0, 0);
        race->hotLapMode = s->hotLapping;
    }
    if (CurrentRace) {
        CurrentRace->qualifyingMinutes = uint8_t(SessionQualifyingMinutes());
        CurrentRace->SetLaps(SessionLapsByte());
        CurrentRace->wind = uint8_t(SessionWind());
    }
    s->previewRefresh = 1;
    if (Options.selectedCar[0]) {
        if (const char* code = GetCarCode(Options.selectedCar)) {
            LoadDefaultSetup(&s->ownSetup, code);
            LoadDefaultColours(&s->ownColours, code);
        }
    }
    // A host's session track is loaded (or its configuration and
    // environment set) before the guests are told that it is ready.
    if (Multiplayer() && AuthorityFlag())
        SetupSyncSessionTrack();
    else if (AuthorityFlag() && WorldReady())
        LayoutHandOver(s);
    LogF("setup screen (%s)", s->hotLapping ? "hot lapping" : Multiplayer() ? "multiplayer" : "single player");
    return &s->head;
}

// ---- Actions -----------------------------------------------------------------------------------

void SetupOnAction(ScreenProcess* screen, int, intptr_t action) {
    SetupScreen* s = reinterpret_cast<SetupScreen*>(screen);
    RaceSession* race = CurrentRace;
    switch (action) {
        case SETUP_ACTION_ASK_LEAVE:
            AskYesNo(screen, LeaveAnswered, Tx(IsMultiplayerHost() ? TX_3a_endonlin : TX_3a_levonlin), nullptr, 0, 0,
                     MESSAGE_MODE_NORMAL);
            break;
        case SETUP_ACTION_LEAVE:
            if (!Multiplayer()) {
                Terminate(screen);
            } else {
                if (IsMultiplayerHost())
                    CloseMultiplayerSession();
                else
                    LeaveHost();
                s->leaveRequested = 1;
            }
            break;
        case SETUP_ACTION_GARAGE: {
            PlayerSlot* human = race ? race->FirstLocalPlayer(nullptr) : nullptr;
            if (human && human->desc.kind == PLAYER_LOCAL &&
                std::strncmp(human->desc.name, LocalDriverName(), 8) != 0)
                Queue4(11, 0, human->desc.playerId, 0);  // MP_GRID_EDIT: that player leaves
            Queue4(18, 0, 0, 0);                         // MP_PITS: the garage opens when it is played
            break;
        }
        case SETUP_ACTION_TRACK: AddSub(screen, OpenTrackSelect(screen, 1)); break;
        case SETUP_ACTION_DRIVER:
            SetupDropPreviewCar();
            AddSub(screen, OpenOptionsAtDriver(screen));
            break;
        default: break;
    }
}

void SetupOpenGarage() {
    SetupScreen* s = CurrentSetup;
    if (!s || s->head.child) return;
    SetupDropPreviewCar();
    AddSub(&s->head, CreateGarage(&s->head, 0));
}

void SetupDropPreviewCar() {
    if (SetupPreviewCar) {
        delete SetupPreviewCar;
        SetupPreviewCar = nullptr;
    }
    if (SetupScreen* s = CurrentSetup) {
        s->previewCarName[0] = 0;
        s->previewRefresh = 1;
    }
    if (CurrentRace) {
        CurrentRace->viewHoldTime = 0;
        CurrentRace->viewedPlayer = -1;
    }
}

void SetupOnGo() {
    SetupScreen* s = CurrentSetup;
    RaceSession* race = CurrentRace;
    if (!s || !race) return;
    if (RefuseWhileChangingTrack("set ready")) return;
    if (CannotStartRace()) return;
    bool finishLine = false;
    const int starts = CountStartPositions(&finishLine);
    if (race->playerCount > starts) {
        race->CheckStartPositions(finishLine, starts);
        return;
    }
    if (!ReportAIDrivers(s)) return;
    Queue4(14, 1, 0, 0);  // MP_READY
}

void SetupOnCancelReady() {
    if (RefuseWhileChangingTrack("set ready")) return;
    Queue4(14, 0, 0, 0);
}

void StartRaceWhenAllReady() {
    SetupScreen* s = CurrentSetup;
    if (!s) return;
    RaceSession* race = CurrentRace;
    if (GameMode != GAME_LEAVING || !race || race->playerCount < 1) return;
    for (int c = 0; c < SessionConnCount(); ++c) {
        if (ConnectionReady(c)) continue;
        for (int i = 0; i < race->playerCount; ++i)
            if (race->players[i].desc.connectionId == c) return;
    }
    if (CurrentGameView) return;
    ClearConnectionsReady();
    bool finishLine = false;
    const int starts = CountStartPositions(&finishLine);
    if (race->playerCount > starts) {
        race->CheckStartPositions(finishLine, starts);
        return;
    }
    SetRaceStateWord(CanQualify() ? 2 : 1);
    if (!WorldReady()) {
        SetRaceStateWord(1);
        return;
    }
    race->qualifyingMinutes = uint8_t(SessionQualifyingMinutes());
    race->SetLaps(SessionLapsByte());
    race->wind = uint8_t(SessionWind());
    race->hotLapMode = s->hotLapping;
    SafeCopy(race->trackName, CurrentWorld->trackName, sizeof race->trackName);
    SetupDropPreviewCar();
    GameMode = GAME_LIVE;
    race->ClearResults();
    SetupResultsLogStarts();
    // The view goes on with the session's steps on the same clock.
    if (!GameView::Create(&s->head, GAME_VIEW_NORMAL, 0)) {
        GameMode = GAME_LEAVING;
        return;
    }
    // Every side of a session starts at the same step.
    LogF("race of %d players started at step %u", race->playerCount, ProcessedSteps());
    if (Multiplayer()) WriteStatusFile();
}

// ---- The track -----------------------------------------------------------------------------

void FreeWorld() {
    if (!CurrentWorld) return;
    World* world = CurrentWorld;
    CurrentWorld = nullptr;
    delete world;
    if (CurrentSetup) CurrentSetup->trackLoadedShown = false;
}

void LoadSelectedTrack() {
    if (CurrentGameView) return;
    char name[32], code[8];
    int configuration = 1, variant = 0, environment = 0;
    if (!SelectedTrackWorld(name, sizeof name, code, sizeof code, &configuration, &variant, &environment)) return;
    if (CurrentRace) SafeCopy(CurrentRace->trackName, name, sizeof CurrentRace->trackName);
    FreeWorld();
    World* world = new (std::nothrow) World();
    if (!world) return;
    char site[4] = {char(std::toupper(static_cast<unsigned char>(name[0]))),
                    char(std::toupper(static_cast<unsigned char>(name[1]))), 0, 0};
    if (world->OpenWorldFile(name, site, GraphicsEnabled, configuration, uint32_t(variant), environment) != 1) {
        if (CurrentWorld == world) CurrentWorld = nullptr;
        delete world;
        return;
    }
    CurrentWorld = world;
    SessionFromSelection();
}

void SetupSyncSessionTrack() {
    SelectionFromSession();
    char name[32];
    int configuration = 1, variant = 0, environment = 0;
    if (!GetSessionTrack(name, sizeof name, &configuration, &variant, &environment)) return;
    World* w = CurrentWorld;
    if (!w || std::strncmp(w->trackName, name, sizeof name) != 0) {
        LoadSelectedTrack();
        RefreshTrackSelect();
        return;
    }
    if (w->IsLoading()) return;
    if (configuration < 1) configuration = 1;
    if (configuration > w->configurationCount) configuration = w->configurationCount;
    if (variant < 0 || variant > 3) variant = 0;
    if (environment < 0 || environment >= w->presetCount) environment = 0;
    if (configuration == w->configuration && uint32_t(variant) == w->variant && environment == w->environment) {
        if (CurrentSetup && AuthorityFlag()) LayoutHandOver(CurrentSetup);
        return;
    }
    w->SetConfiguration(configuration, uint32_t(variant));
    w->SetEnvironment(environment);
    SelectionFromWorld(w);
    RefreshTrackSelect();
    if (CurrentSetup) {
        CurrentSetup->trackLoadedShown = false;
        if (AuthorityFlag()) LayoutHandOver(CurrentSetup);
    }
}

// The game packets' request that the session track be loaded.
void SyncSessionTrack() { SetupSyncSessionTrack(); }

void ResetSetupGraphics(int release) {
    if (release) g_previewTarget = nullptr;
}

// ---- State ----------------------------------------------------------------------------------

bool IsSetupScreenTop() { return CurrentSetup && !CurrentSetup->head.child; }
bool IsSetupScreenIdle() { return IsSetupScreenTop() && !CurrentGameView; }

bool SetupScreenBusy() {
    if (!CurrentSetup) return false;
    if (CurrentSetup->head.child || CurrentGameView) return true;
    if (!CurrentWorld || CurrentWorld->IsLoading() || IsChangingTrack()) return CurrentWorld != nullptr;
    const RaceSession* race = CurrentRace;
    if (BundleHasMessages()) return true;
    for (int i = 0; race && i < race->playerCount; ++i) {
        const PlayerSlot& p = race->players[i];
        if ((p.desc.kind == PLAYER_LOCAL || p.desc.kind == PLAYER_LOCAL_AI) &&
            (p.carInfoSent || !p.carInfo.carName[0]))
            return true;
    }
    return false;
}

// ---- The command processor's services ---------------------------------------------------------

bool SetupScreenIsIdle() { return IsSetupScreenIdle(); }
void SetupReadyAction() {
    if (CannotStartRace()) {
        Msg(Tx(TX_3a_nodriver), InterfacePalette[PAL_ERROR]);
        return;
    }
    SetupOnGo();
}
// Cancels the local connection's ready; a single player who is not ready
// leaves the setup (a multiplayer session is left only by asking).
void SetupCancelAction() {
    if (CurrentSetup && ConnectionReady(LocalConnIndex()))
        SetupOnCancelReady();
    else if (CurrentSetup && !Multiplayer())
        SetupOnAction(&CurrentSetup->head, 1, SETUP_ACTION_LEAVE);
}
void SetupJoinAction() {
    if (CurrentSetup) SetupJoinRace(&CurrentSetup->head, 1, 0);
}
void SetupAddAIAction() {
    if (CurrentSetup) SetupAddAIDriver(&CurrentSetup->head, 1, 0);
}
const char* SetupAICheck() { return CurrentSetup ? AIDriveProblem(false) : nullptr; }
