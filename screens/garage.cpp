// The garage screen: its private car, the setup and colour lists with their
// files, the skin chooser, the preview, the race buttons and leaving.
#include "screens/garage.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/colour.h"
#include "base/datafile.h"
#include "base/debuglog.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/car.h"
#include "car/carcatalogue.h"
#include "devices/sound.h"
#include "engine/device.h"
#include "platform/files.h"
#include "race/aiknowledge.h"
#include "race/gameview.h"
#include "race/session.h"
#include "scene/render.h"
#include "screens/carselect.h"
#include "screens/options_tabs.h"
#include "screens/services.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/filechooser.h"
#include "shell/mainloop.h"
#include "shell/profile.h"
#include "shell/services.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "world/path.h"
#include "world/world.h"

GarageScreen* OpenGarage = nullptr;
int32_t GaragePage = 0;
float GarageTestSpeed = 40.0f;
bool GarageShown = false;

namespace {

constexpr int kNameBytes = 16;
constexpr int kColourRows = 15;
constexpr int kSetupRows = 20;
constexpr int kJoinWaitMs = 5000;
constexpr int kColourCountdownFrames = 8;
// The garage car's light comes from a little round from the eye (radians).
constexpr float kGarageLightTurn = 0.8f;
constexpr float kRow = 0.05f;
constexpr int kKeyEnter = 13, kKeyEscape = 27;

}  // namespace

struct GarageScreen {
    ScreenProcess head;
    uint16_t viewHeading, viewPitch;
    char loadedCarName[32];
    char skinWildcardDds[64], skinWildcardJpg[64];
    char carCode[4];
    int skinChosenHandler;  // 0 the skin of the colour set in use, 1 a new colour set
    int rotation;           // 0 still, 1 one way, 2 the other
    bool setupModified, coloursModified;
    bool wizardMode;
    bool driverShown, fuelShown, suspensionShown;
    int bodyColourCountdown, wheelColourCountdown;
    int joinState;  // 0 idle, 1 waiting for the host, 2 in the race
    uint32_t joinDeadline;
    int setupListFirstRow, colourListFirstRow;
    int skinConversion;
    float lapFuel;
    FileList setupFiles, colourFiles;
    CarSetup setup;
    ColourConfig colours;
    bool previewFailed;
    Car* car;
    TextureHandle* target;
    char title[64];
    char prompt[96];
    char alreadyText[64];
};

namespace {

GarageScreen* G(ScreenProcess* p) { return reinterpret_cast<GarageScreen*>(p); }

const Colour& InfoColour() { return InterfacePalette[PAL_INFO]; }

long FileBytes(const char* path) {
    char real[256];
    if (!plat::ResolvePath(path, real, sizeof real)) return -1;
    std::FILE* f = std::fopen(real, "rb");
    if (!f) return -1;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fclose(f);
    return n;
}

// ---- Files ------------------------------------------------------------------------

bool SetupPath(const GarageScreen* g, const char* name, char* out, int size) {
    return g->carCode[0] && FormatSetupFileName(out, static_cast<size_t>(size), g->carCode, name);
}

bool ColourPath(const GarageScreen* g, const char* name, char* out, int size) {
    if (!g->carCode[0]) return false;
    const int n = std::snprintf(out, static_cast<size_t>(size), "data\\colours\\%s_%s.col", g->carCode, name);
    return n > 0 && n < size;
}

void ReadFileLists(GarageScreen* g) {
    g->setupFiles.Clear();
    g->colourFiles.Clear();
    if (!g->carCode[0]) return;
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, SETUP_FILE_NAME_FORMAT, g->carCode, "*");
    const int setupOrder = (Options.editorOptions & 2) ? FILE_LIST_BY_NAME : FILE_LIST_NEWEST_FIRST;
    g->setupFiles.Fill(pattern, setupOrder, 64, nullptr, false, nullptr, true);
    std::snprintf(pattern, sizeof pattern, "data\\colours\\%s_*.col", g->carCode);
    const int colourOrder = (Options.editorOptions & 16) ? FILE_LIST_BY_NAME : FILE_LIST_NEWEST_FIRST;
    g->colourFiles.Fill(pattern, colourOrder, 64, nullptr, false, nullptr, true);
    // Shown without the car code and its underscore.
    for (FileList* list : {&g->setupFiles, &g->colourFiles})
        for (int i = 0; i < list->count; ++i) {
            char* name = list->entries[i].name;
            const size_t n = std::strlen(name);
            if (n > 4)
                std::memmove(name, name + 4, n - 3);
            else
                name[0] = 0;
        }
}

// ---- The car ------------------------------------------------------------------------

void ApplySetup(GarageScreen* g) {
    if (!g->car) return;
    g->car->ApplySetup(0);
    g->car->UpdateMassWithFuel();
}

void RebuildModel(GarageScreen* g) {
    Car* car = g->car;
    if (!car) return;
    car->UnloadModel();
    car->LoadModel();
    FindCarColourSlots(car);
}

// Points the car at the set in use: a built-in one, or the garage's own
// record (index -1), so that every edit reaches the car.
void UseSetup(GarageScreen* g) {
    Car* car = g->car;
    if (!car) return;
    if (Options.setupIndex == -1) {
        car->setupIndex = -1;
        car->setup = &g->setup;
    } else {
        int i = Options.setupIndex;
        if (i >= car->defaultSetupCount) i = car->defaultSetupCount - 1;
        if (i < 0) i = 0;
        Options.setupIndex = i;
        car->setupIndex = i;
        if (car->defaultSetupCount > 0) {
            car->setup = &car->defaultSetups[i].setup;
            g->setup = *car->setup;
        }
    }
}

void UseColours(GarageScreen* g) {
    Car* car = g->car;
    if (!car) return;
    if (Options.coloursIndex == -1) {
        car->colourIndex = -1;
        car->colours = &g->colours;
    } else {
        int i = Options.coloursIndex;
        if (i >= car->colourSetCount) i = car->colourSetCount - 1;
        if (i < 0) i = 0;
        Options.coloursIndex = i;
        car->colourIndex = i;
        if (car->colourSetCount > 0) {
            car->colours = &car->colourSets[i];
            g->colours = *car->colours;
        }
    }
}

void LoadSetup(GarageScreen* g) {
    LoadDefaultSetup(&g->setup, g->carCode);
    if (!g->car) return;
    UseSetup(g);
    RebuildModel(g);
    ApplySetup(g);
}

// Result 1 when the colour file named by the options could not be read.
int LoadColours(GarageScreen* g) {
    const int failed = LoadDefaultColours(&g->colours, g->carCode);
    if (g->car) {
        UseColours(g);
        RebuildModel(g);
    }
    return failed;
}

void TakeColourChoice(GarageScreen* g) {
    PlayerCarRecord* record = PlayerCarRecordOf(g->carCode);
    if (record) {
        Options.coloursIndex = record->colourIndex;
        SafeCopy(Options.coloursName, record->colourIndex == -1 ? record->skinName : "", kNameBytes);
    } else {
        Options.coloursIndex = 0;
        Options.coloursName[0] = 0;
    }
}

void LoadCar(GarageScreen* g, const char* name) {
    char path[64];
    const char* code = GetCarCode(name);
    CarDataPath(path, sizeof path, code ? code : name);
    LogF("Garage : %s", path);
    delete g->car;
    g->car = nullptr;
    g->carCode[0] = 0;
    g->lapFuel = 0.0f;
    // The garage's car belongs to no world.
    World* world = CurrentWorld;
    CurrentWorld = nullptr;
    Car* car = code ? CreateCarFromFile(code) : nullptr;
    CurrentWorld = world;
    SafeCopy(g->loadedCarName, name, sizeof g->loadedCarName);
    g->setupListFirstRow = g->colourListFirstRow = 0;
    if (!car) return;
    g->car = car;
    SafeCopy(g->carCode, car->code, sizeof g->carCode);
    car->handbrake = 1.0f;
    Options.setupIndex = car->setupIndex;
    if (car->setup) g->setup = *car->setup;
    if (car->colours) g->colours = *car->colours;
    UseSetup(g);
    UseColours(g);
    ApplySetup(g);
    ReadFileLists(g);
    if (CurrentWorld && CurrentWorld->routePath) {
        CarKnowledge knowledge{};
        char file[64];
        CarKnowledge::MakeFileName(file, sizeof file, g->carCode);
        if (knowledge.Load(file, CurrentWorld->routePath->mainCount)) g->lapFuel = knowledge.fuelPerLap;
        knowledge.Clear();
    }
    car->LoadModel();
    FindCarColourSlots(car);
}

// ---- Saving --------------------------------------------------------------------------

void SaveSetupIfModified(GarageScreen* g) {
    if (Options.setupIndex != -1 || !g->setupModified || !g->carCode[0]) return;
    char path[96];
    if (!SetupPath(g, Options.setupName, path, sizeof path)) return;
    if (SaveSetupFile(g->setup, path)) Msg(Tx(TX_3a_savedset), InfoColour());
    g->setupModified = false;
}

void SaveColoursIfModified(GarageScreen* g) {
    if (Options.coloursIndex != -1 || !g->coloursModified || !g->carCode[0]) return;
    char path[96];
    if (!ColourPath(g, Options.coloursName, path, sizeof path)) return;
    if (g->colours.Save(path)) Msg(Tx(TX_3a_savedcol), InfoColour());
    g->coloursModified = false;
}

void SaveBoth(GarageScreen* g) {
    SaveSetupIfModified(g);
    SaveColoursIfModified(g);
}

// ---- Selecting ----------------------------------------------------------------------------

void ShowNotice(GarageScreen* g, bool colours) {
    const bool personal = colours ? g->colourFiles.count > 0 : g->setupFiles.count > 0;
    const LangId text = colours ? (personal ? TX_3a_selplcol : TX_3a_newbtcol) : (personal ? TX_3a_selplset : TX_3a_newbtset);
    if (g->head.child)
        Msg(Tx(text), InterfacePalette[PAL_ERROR]);
    else
        ShowMessage(&g->head, Tx(text));
}

bool SelectSetup(GarageScreen* g, int index, const char* name, bool fromList) {
    if (index < 0 && name && static_cast<int>(std::strlen(name)) >= kNameBytes) {
        if (fromList) ShowMessage(&g->head, Tx(TX_3a_namelong));
        return false;
    }
    SaveSetupIfModified(g);
    if (index >= 0) {
        Options.setupIndex = index;
        Options.setupName[0] = 0;
        LoadSetup(g);
        return true;
    }
    // A personal file is read first: one that cannot be read is refused
    // (its reader says why) and the current setup stays.
    char path[96];
    CarSetup read = g->setup;
    if (!name || !SetupPath(g, name, path, sizeof path) || !LoadSetupFile(read, path)) return false;
    Options.setupIndex = -1;
    SafeCopy(Options.setupName, name, kNameBytes);
    g->setup = read;
    if (g->car) {
        UseSetup(g);
        RebuildModel(g);
        ApplySetup(g);
    }
    return true;
}

bool SelectColours(GarageScreen* g, int index, const char* name, bool fromList) {
    if (index < 0 && name && static_cast<int>(std::strlen(name)) >= kNameBytes) {
        if (fromList) ShowMessage(&g->head, Tx(TX_3a_namelong));
        return false;
    }
    SaveColoursIfModified(g);
    PlayerCarRecord* record = PlayerCarRecordOf(g->carCode);
    if (index >= 0) {
        Options.coloursIndex = index;
        Options.coloursName[0] = 0;
        if (record) {
            record->colourIndex = index;
            record->skinName[0] = 0;
        }
        LoadColours(g);
        return true;
    }
    char path[96];
    ColourConfig read = g->colours;
    if (!name || !ColourPath(g, name, path, sizeof path)) return false;
    // A file of any other length is no colour set; the reader refuses one
    // of a later version.
    if (FileBytes(path) != COLOUR_FILE_SIZE || !read.Load(path)) {
        char line[96];
        std::snprintf(line, sizeof line, Tx(TX_3a_noxwload), name);
        ShowMessage(&g->head, line);
        return false;
    }
    Options.coloursIndex = -1;
    SafeCopy(Options.coloursName, name, kNameBytes);
    if (record) {
        record->colourIndex = -1;
        SafeCopy(record->skinName, name, sizeof record->skinName);
    }
    g->colours = read;
    if (g->car) {
        UseColours(g);
        RebuildModel(g);
    }
    return true;
}

void OnSetupRow(ScreenProcess* p, int, intptr_t value) {
    GarageScreen* g = G(p);
    if (!g->car) return;
    if (value < g->car->defaultSetupCount) {
        SelectSetup(g, static_cast<int>(value), nullptr, true);
        return;
    }
    const int file = static_cast<int>(value) - g->car->defaultSetupCount;
    if (file >= 0 && file < g->setupFiles.count) SelectSetup(g, -1, g->setupFiles.entries[file].name, true);
}

void OnColourSet(ScreenProcess* p, int, intptr_t index) { SelectColours(G(p), static_cast<int>(index), nullptr, true); }

void OnColourRow(ScreenProcess* p, int, intptr_t index) {
    GarageScreen* g = G(p);
    if (index >= 0 && index < g->colourFiles.count) SelectColours(g, -1, g->colourFiles.entries[index].name, true);
}

void OnSort(ScreenProcess* p, int, intptr_t value) {
    // 0 / 1 setups by name / date, 2 / 3 colours.
    if (value == 0) Options.editorOptions |= 2;
    if (value == 1) Options.editorOptions &= ~2;
    if (value == 2) Options.editorOptions |= 16;
    if (value == 3) Options.editorOptions &= ~16;
    ReadFileLists(G(p));
}

// ---- New, rename, delete ------------------------------------------------------------------

void NewSetupNamed(ScreenProcess* p, const char* name, int) {
    GarageScreen* g = G(p);
    if (!name || !name[0]) {
        ShowMessage(p, Tx(TX_3a_setnonam));
        return;
    }
    char path[96];
    if (!SetupPath(g, name, path, sizeof path)) return;
    if (FileExists(path)) {
        ShowMessage(p, Tx(TX_3a_nameused));
        return;
    }
    SaveSetupIfModified(g);
    if (!SaveSetupFile(g->setup, path)) return;
    Options.setupIndex = -1;
    SafeCopy(Options.setupName, name, kNameBytes);
    g->setupListFirstRow = 0;
    LoadSetup(g);
    ReadFileLists(g);
    if (GaragePage == 1 || (GaragePage == 0 && g->car && g->car->configurationCount == 1)) GaragePage = 2;
}

void OnNewSetup(ScreenProcess* p, int, intptr_t) {
    AskText(p, NewSetupNamed, Tx(TX_3a_namenset), kNameBytes, 0, nullptr, 0, TEXT_DIALOG_SIMPLE, nullptr);
}

void RenameSetupTo(ScreenProcess* p, const char* name, int) {
    GarageScreen* g = G(p);
    if (!name || !name[0]) {
        ShowMessage(p, Tx(TX_3a_setnonam));
        return;
    }
    char from[96], to[96];
    if (!SetupPath(g, Options.setupName, from, sizeof from) || !SetupPath(g, name, to, sizeof to)) return;
    if (std::strcmp(name, Options.setupName) != 0 && FileExists(to)) {
        ShowMessage(p, Tx(TX_3a_nameused));
        return;
    }
    SaveSetupIfModified(g);
    if (plat::RenameReplace(from, to)) SafeCopy(Options.setupName, name, kNameBytes);
    ReadFileLists(g);
}

void OnRenameSetup(ScreenProcess* p, int, intptr_t) {
    if (Options.setupIndex != -1) return;
    AskText(p, RenameSetupTo, Tx(TX_3g_newnmset), kNameBytes, 0, Options.setupName, 0, TEXT_DIALOG_SIMPLE, nullptr);
}

void DeleteSetupConfirmed(ScreenProcess* p, int, int) {
    GarageScreen* g = G(p);
    char path[96];
    if (!SetupPath(g, Options.setupName, path, sizeof path) || !plat::RemoveFile(path)) {
        ShowMessage(p, Tx(TX_3a_setnodel));
        return;
    }
    g->setupListFirstRow = 0;
    g->setupModified = false;
    Options.setupIndex = 0;
    Options.setupName[0] = 0;
    LoadSetup(g);
    ReadFileLists(g);
}

void OnDeleteSetup(ScreenProcess* p, int, intptr_t) {
    if (Options.setupIndex != -1) return;
    AskYesNo(p, DeleteSetupConfirmed, Tx(TX_3a_deletset), Options.setupName, 0, 0, 0);
}

void OnUndoSetup(ScreenProcess* p, int, intptr_t) {
    GarageScreen* g = G(p);
    g->setupModified = false;
    if (Options.setupIndex == -1) SelectSetup(g, -1, Options.setupName, false);
}

void OnNewColours(ScreenProcess* p, int, intptr_t) {
    G(p)->skinChosenHandler = 1;
    GarageChooseSkin(p, 0, 0);
}

void RenameColoursTo(ScreenProcess* p, const char* name, int) {
    GarageScreen* g = G(p);
    if (!name || !name[0]) {
        ShowMessage(p, Tx(TX_3a_colnonam));
        return;
    }
    char from[96], to[96];
    if (!ColourPath(g, Options.coloursName, from, sizeof from) || !ColourPath(g, name, to, sizeof to)) return;
    if (std::strcmp(name, Options.coloursName) != 0 && FileExists(to)) {
        ShowMessage(p, Tx(TX_3a_nameused));
        return;
    }
    SaveColoursIfModified(g);
    if (plat::RenameReplace(from, to)) {
        ReadFileLists(g);
        SelectColours(g, -1, name, false);
    }
}

void OnRenameColours(ScreenProcess* p, int, intptr_t) {
    if (Options.coloursIndex != -1) return;
    AskText(p, RenameColoursTo, Tx(TX_3h_newnmcol), kNameBytes, 0, Options.coloursName, 0, TEXT_DIALOG_SIMPLE,
            nullptr);
}

void DeleteColoursConfirmed(ScreenProcess* p, int, int) {
    GarageScreen* g = G(p);
    char path[96];
    if (!ColourPath(g, Options.coloursName, path, sizeof path) || !plat::RemoveFile(path)) {
        ShowMessage(p, Tx(TX_3a_colnodel));
        return;
    }
    g->colourListFirstRow = 0;
    g->coloursModified = false;
    Options.coloursIndex = 0;
    Options.coloursName[0] = 0;
    if (PlayerCarRecord* record = PlayerCarRecordOf(g->carCode)) ClearPlayerRecord(record);
    LoadColours(g);
    ReadFileLists(g);
}

void OnDeleteColours(ScreenProcess* p, int, intptr_t) {
    if (Options.coloursIndex != -1) return;
    AskYesNo(p, DeleteColoursConfirmed, Tx(TX_3a_deletcol), Options.coloursName, 0, 0, 0);
}

void OnUndoColours(ScreenProcess* p, int, intptr_t) {
    GarageScreen* g = G(p);
    g->coloursModified = false;
    if (Options.coloursIndex == -1) SelectColours(g, -1, Options.coloursName, false);
}

// ---- The skin chooser --------------------------------------------------------------------

void SkinChosen(ScreenProcess* p, const char* file, int) {
    GarageScreen* g = G(p);
    if (!file) return;
    const char* name = std::strlen(file) > 4 ? file + 4 : "";
    if (g->skinChosenHandler == 1) {
        g->skinChosenHandler = 0;
        if (!name[0]) {
            ShowMessage(p, Tx(TX_3a_colnonam));
            return;
        }
        SaveColoursIfModified(g);
        ColourConfig made = g->colours;
        SafeCopy(made.name, name, sizeof made.name);
        for (Colour& c : made.first) c = Colour{160, 160, 160, 0};
        char path[96];
        if (!ColourPath(g, name, path, sizeof path) || !made.Save(path)) return;
        g->colours = made;
        ReadFileLists(g);
        g->colourListFirstRow = 0;
        GaragePage = 1;
        SelectColours(g, -1, name, false);
        return;
    }
    // The skin of the colour set in use.
    SafeCopy(g->colours.name, name, sizeof g->colours.name);
    g->coloursModified = true;
    if (g->bodyColourCountdown == 0) g->bodyColourCountdown = 1;
}

void OpenSkinChooser(GarageScreen* g, bool both) {
    OpenFileChooser(&g->head, SkinChosen, g->skinWildcardDds, Tx(TX_3a_sel_skin), 20, nullptr, 1,
                    both ? g->skinWildcardJpg : nullptr);
}

// ---- Join, spectate, leave ------------------------------------------------------------------

PlayerSlot* LocalPlayer() { return CurrentRace ? CurrentRace->FirstLocalPlayer(nullptr) : nullptr; }

void Leave(GarageScreen* g) {
    SaveBoth(g);
    Terminate(&g->head);
}

bool JoinBlocked(char* text, int size) { return FormatJoinBlockedCountdown(text, size, Tx(TX_3a_capitlok)); }

// The local player asks the host for its car in the race: the answer (or
// 5 s without one) ends the wait.
void SendJoin(GarageScreen* g) {
    PlayerSlot* local = LocalPlayer();
    if (local && local->car) {
        Leave(g);
        return;
    }
    char countdown[32];
    if (JoinBlocked(countdown, sizeof countdown)) return;
    if (IsStartBlocked()) {
        ShowMessage(&g->head, Tx(TX_3a_autojblk));
        return;
    }
    if (g->joinState != 0 || !local) return;
    SaveBoth(g);
    g->joinState = 1;
    g->joinDeadline = ProgramTimeMs + kJoinWaitMs;
    SendJoinRequest(local->desc.playerId);
}

void OnJoin(ScreenProcess* p, int, intptr_t) {
    GarageScreen* g = G(p);
    if (LocalPlayer()) {
        SendJoin(g);
        return;
    }
    SaveBoth(g);
    if (SetupScreenIsIdle()) {
        SetupJoinAction();
        Terminate(p);
        return;
    }
    if (JoinRace()) Terminate(p);
}

void OnSpectate(ScreenProcess* p, int, intptr_t) {
    GarageScreen* g = G(p);
    SaveBoth(g);
    if (PlayerSlot* local = LocalPlayer()) SendPlayerToSpecOrPits(local->desc.name);
    Terminate(p);
}

void OnBack(ScreenProcess* p, int, intptr_t) {
    if (LocalPlayer())
        SendJoin(G(p));
    else
        Leave(G(p));
}

void OnCarButton(ScreenProcess* p, int, intptr_t) {
    G(p)->suspensionShown = false;
    AddSub(p, CreateCarSelectScreen(p));
}

// ---- The left column --------------------------------------------------------------------

void DropCar(GarageScreen* g) {
    Car* car = g->car;
    if (!car) return;
    World* world = CurrentWorld;
    CurrentWorld = nullptr;
    car->ResetRaceState();
    car->SetPosition(FixVec{0, 0, 0});
    car->PlaceOnTrack(0.0f, 1, 0);
    car->handbrake = 1.0f;
    CurrentWorld = world;
}

void OnChoice(ScreenProcess* p, int, intptr_t value) {
    GarageScreen* g = G(p);
    switch (value) {
        case 0:
        case 1:
            g->driverShown = value == 1;
            if (g->car) g->car->hasDriver = g->driverShown ? 1 : 0;
            ApplySetup(g);
            break;
        case 2:
        case 3: g->fuelShown = value == 3; break;
        case 4:
        case 5: ForceDisplayFlag = value == 5; break;
        case 6:
        case 7: g->suspensionShown = value == 7; break;
        default: break;
    }
}

void OnRotation(ScreenProcess* p, int, intptr_t value) {
    GarageScreen* g = G(p);
    if (CtrlDown && ShiftDown) {
        static const uint16_t kHeadings[3] = {0, 8192, 57344};
        g->viewHeading = kHeadings[value];
        g->rotation = 0;
        return;
    }
    g->rotation = static_cast<int>(value);
}

void OnDrop(ScreenProcess* p, int, intptr_t) { DropCar(G(p)); }

void PairRow(ScreenProcess* p, float y, LangId header, LangId off, LangId on, bool state, int value) {
    InterfaceColoursRecord& C = InterfaceColours;
    RowText(-0.95f, y, -0.75f, Tx(header), &C.titleGrey);
    AddButton(p, -0.95f, y + kRow, -0.85f, y + 2 * kRow, value, Tx(off), 0, 0, BUTTON_KIND_ROW,
              !state ? &C.textSelected : &C.textUnselected, OnChoice);
    AddButton(p, -0.85f, y + kRow, -0.75f, y + 2 * kRow, value + 1, Tx(on), 0, 0, BUTTON_KIND_ROW,
              state ? &C.textSelected : &C.textUnselected, OnChoice);
}

void DrawColourPanel(GarageScreen* g, float* y) {
    ScreenProcess* p = &g->head;
    InterfaceColoursRecord& C = InterfaceColours;
    RowText(-0.95f, *y, -0.75f, Tx(TX_3a_cols_hdr), &C.titleGrey);
    *y += kRow;
    if (g->colourFiles.count > 1) {
        const bool byName = (Options.editorOptions & 16) != 0;
        AddButton(p, -0.95f, *y, -0.85f, *y + kRow, 2, Tx(TX_3a_namesort), 0, 0, BUTTON_KIND_ROW,
                  byName ? &C.textSelected : &C.textUnselected, OnSort);
        AddButton(p, -0.85f, *y, -0.75f, *y + kRow, 3, Tx(TX_3a_datesort), 0, 0, BUTTON_KIND_ROW,
                  !byName ? &C.textSelected : &C.textUnselected, OnSort);
        *y += kRow;
    }
    const Car* car = g->car;
    const int sets = car ? car->colourSetCount : 0;
    const float w = 0.2f / 3.0f;
    for (int i = 0; i < sets; ++i) {
        const float x = -0.95f + w * static_cast<float>(i % 3);
        const float top = *y + kRow * static_cast<float>(i / 3);
        AddButton(p, x, top, x + w, top + kRow, i, nullptr, Options.coloursIndex == i ? 1 : 0, 0, BUTTON_KIND_TINTED,
                  &car->colourSets[i].first[0], OnColourSet);
    }
    *y += kRow * static_cast<float>((sets + 2) / 3);
    const int rows = kColourRows - (sets + 2) / 3;
    if (g->colourFiles.count > 0 && rows > 0) {
        int selected = -1;
        if (Options.coloursIndex == -1)
            for (int i = 0; i < g->colourFiles.count; ++i)
                if (CompareNoCase(g->colourFiles.entries[i].name, Options.coloursName) == 0) selected = i;
        g->colourFiles.firstVisible = g->colourListFirstRow;
        *y = g->colourFiles.Draw(p, OnColourRow, -0.95f, -0.75f, *y, kRow, rows, selected);
        g->colourListFirstRow = g->colourFiles.firstVisible;
    }
    if (g->wizardMode) return;
    if (!g->coloursModified) {
        AddButton(p, -0.95f, *y, -0.75f, *y + kRow, 0, Tx(TX_3a_new_colb), 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
                  OnNewColours);
    } else {
        AddButton(p, -0.95f, *y, -0.85f, *y + kRow, 0, Tx(TX_3a_new_butt), 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
                  OnNewColours);
        AddButton(p, -0.85f, *y, -0.75f, *y + kRow, 0, Tx(TX_3a_undo_btn), 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
                  OnUndoColours);
    }
    *y += kRow;
    if (Options.coloursIndex == -1) {
        AddButton(p, -0.95f, *y, -0.85f, *y + kRow, 0, Tx(TX_3a_del_butt), 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
                  OnDeleteColours);
        AddButton(p, -0.85f, *y, -0.75f, *y + kRow, 0, Tx(TX_3g_rename_b), 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
                  OnRenameColours);
        *y += kRow;
    }
}

void DrawSetupPanel(GarageScreen* g) {
    ScreenProcess* p = &g->head;
    InterfaceColoursRecord& C = InterfaceColours;
    const Car* car = g->car;
    float y = -0.75f;
    RowText(0.75f, y, 0.95f, Tx(TX_3a_sets_hdr), &C.titleGrey);
    y += kRow;
    if (g->setupFiles.count > 1) {
        const bool byName = (Options.editorOptions & 2) != 0;
        AddButton(p, 0.75f, y, 0.85f, y + kRow, 0, Tx(TX_3a_namesort), 0, 0, BUTTON_KIND_ROW,
                  byName ? &C.textSelected : &C.textUnselected, OnSort);
        AddButton(p, 0.85f, y, 0.95f, y + kRow, 1, Tx(TX_3a_datesort), 0, 0, BUTTON_KIND_ROW,
                  !byName ? &C.textSelected : &C.textUnselected, OnSort);
        y += kRow;
    }
    const int builtIn = car ? car->defaultSetupCount : 0;
    const int total = builtIn + g->setupFiles.count;
    const bool scroll = total > kSetupRows;
    if (g->setupListFirstRow > total - kSetupRows) g->setupListFirstRow = total - kSetupRows;
    if (g->setupListFirstRow < 0 || !scroll) g->setupListFirstRow = 0;
    const float right = scroll ? 0.925f : 0.95f;
    for (int row = 0; row < kSetupRows && g->setupListFirstRow + row < total; ++row) {
        const int i = g->setupListFirstRow + row;
        const float top = y + kRow * static_cast<float>(row);
        const bool personal = i >= builtIn;
        const char* name = personal ? g->setupFiles.entries[i - builtIn].name : car->defaultSetups[i].name;
        const bool selected = personal ? Options.setupIndex == -1 && CompareNoCase(name, Options.setupName) == 0
                                       : Options.setupIndex == i;
        AddValueButton(p, 0.75f, top, right, top + kRow, i, name, 0, 0, BUTTON_KIND_ROW,
                       selected ? &C.textSelected : &C.textUnselected, OnSetupRow);
    }
    if (scroll) ListRow(p, 0.75f, 0.925f, y, 0.95f, y + kRow * kSetupRows, &g->setupListFirstRow, kSetupRows, total);
    y += kRow * static_cast<float>(total < kSetupRows ? total : kSetupRows);
    if (g->wizardMode) return;
    if (!g->setupModified) {
        AddButton(p, 0.75f, y, 0.95f, y + kRow, 0, Tx(TX_3a_new_setb), 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
                  OnNewSetup);
    } else {
        AddButton(p, 0.75f, y, 0.85f, y + kRow, 0, Tx(TX_3a_new_butt), 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
                  OnNewSetup);
        AddButton(p, 0.85f, y, 0.95f, y + kRow, 0, Tx(TX_3a_undo_btn), 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
                  OnUndoSetup);
    }
    y += kRow;
    if (Options.setupIndex == -1) {
        AddButton(p, 0.75f, y, 0.85f, y + kRow, 0, Tx(TX_3a_del_butt), 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
                  OnDeleteSetup);
        AddButton(p, 0.85f, y, 0.95f, y + kRow, 0, Tx(TX_3g_rename_b), 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
                  OnRenameSetup);
    }
}

void DrawRaceButtons(GarageScreen* g) {
    ScreenProcess* p = &g->head;
    InterfaceColoursRecord& C = InterfaceColours;
    AddButton(p, 0.75f, -0.85f, 0.95f, -0.78f, 0, Tx(TX_3q_car_butt), 0, 0, BUTTON_KIND_LARGE, &C.bigText, OnCarButton);
    PlayerSlot* local = LocalPlayer();
    if (g->joinState != 0) {
        AddButton(nullptr, -0.95f, -0.85f, -0.75f, -0.78f, 0, Tx(TX_3a_capitlok), 0, 0, BUTTON_KIND_LARGE, &C.textUnavailable,
                  nullptr);
    } else if (g->car) {
        char* countdown = g->prompt;
        if (JoinBlocked(countdown, sizeof g->prompt))
            AddValueButton(nullptr, -0.95f, -0.85f, -0.75f, -0.78f, 0, countdown, 0, 0, BUTTON_KIND_LARGE,
                           &C.textUnavailable, nullptr);
        else
            AddButton(p, -0.95f, -0.85f, -0.75f, -0.78f, 0, Tx(local ? TX_3a_capitlok : TX_3q_join_btn), 0, 0,
                      BUTTON_KIND_LARGE, &C.buttonGreen, OnJoin);
        AddButton(p, -0.95f, -0.78f, -0.75f, -0.71f, 0, Tx(TX_3g_spec_btn), 0, 0, BUTTON_KIND_LARGE, &C.bigText,
                  OnSpectate);
    } else {
        BackButton(p, 0, OnBack);
    }
    if (local && local->car) std::snprintf(g->alreadyText, sizeof g->alreadyText, Tx(TX_3a_x_alredy), local->desc.name);
}

// ---- The frame ------------------------------------------------------------------------

void ReleaseGraphicsHook() { ResetGarageGraphics(true); }
void RestoreGraphicsHook() { ResetGarageGraphics(false); }

void Free(GarageScreen* g) {
    RemoveResetHooks(ReleaseGraphicsHook, RestoreGraphicsHook);
    if (OpenGarage == g) OpenGarage = nullptr;
    ReleaseTextureHandle(&g->target);
    GarageShown = false;
    delete g->car;
    g->car = nullptr;
    ForceDisplayFlag = false;
    PopScreenMode();
    if (CurrentWorld) CurrentWorld->ApplyEnvironment();
    if (CurrentGameView && !SoundStreamPlaying()) ResetSoundMix();
    g->alreadyText[0] = 0;
    PopInputMode();
    g->setupFiles.Clear();
    g->colourFiles.Clear();
    delete g;
}

ScreenProcess* Frame(ScreenProcess* process) {
    GarageScreen* g = G(process);
    // 1. Skins being converted before the chooser opens.
    if (g->skinConversion) {
        if (!ConvertNextSkin(1)) {
            g->skinConversion = 0;
            OpenSkinChooser(g, false);
        }
        return process;
    }
    if (!process->alive) {
        Free(g);
        return nullptr;
    }
    // 2.
    if (g->joinState == 2) {
        Terminate(process);
        return process;
    }
    RunSub(process);
    if (ProcessPrologue(process) || CloseAllScreens || !process->alive) return process;
    // 3. The title.
    if (!Options.selectedCar[0]) {
        if (!g->car) {
            Terminate(process);
            return process;
        }
    } else {
        SafeCopy(g->title, Options.selectedCar, sizeof g->title);
        TitleBar(g->title, 0, 1);
    }
    // 4. The join wait.
    PlayerSlot* local = LocalPlayer();
    if (g->joinState != 0) {
        if (!local) {
            Terminate(process);
            return process;
        }
        if (static_cast<int32_t>(ProgramTimeMs - g->joinDeadline) >= 0) g->joinState = 0;
    }
    // 5. Another car was chosen.
    if (std::strcmp(Options.selectedCar, g->loadedCarName) != 0) {
        Options.setupIndex = 0;
        Options.setupName[0] = 0;
        const char* code = GetCarCode(Options.selectedCar);
        SafeCopy(g->carCode, code ? code : "", sizeof g->carCode);
        TakeColourChoice(g);
        if (LoadDefaultColours(&g->colours, g->carCode))
            if (PlayerCarRecord* record = PlayerCarRecordOf(g->carCode)) ClearPlayerRecord(record);
        LoadCar(g, Options.selectedCar);
    }
    // 6. The race buttons.
    if (!g->wizardMode) DrawRaceButtons(g);
    // 7. Colour changes reach the model a few frames later.
    if (g->car) {
        if (g->bodyColourCountdown > 0 && --g->bodyColourCountdown == 0) RebuildModel(g);
        if (g->wheelColourCountdown > 0) --g->wheelColourCountdown;
    }
    // 8. The left column.
    float y = 0.175f;
    DrawColourPanel(g, &y);
    y += 0.5f * kRow;
    PairRow(process, y, TX_3a_drvr_hdr, TX_3a_out_butt, TX_3a_in_buttn, g->driverShown, 0);
    PairRow(process, y += 2 * kRow, TX_3g_fuel_hdr, TX_3a_out_butt, TX_3a_in_buttn, g->fuelShown, 2);
    PairRow(process, y += 2 * kRow, TX_3a_frce_hdr, TX_3o_stateoff, TX_3o_state_on, ForceDisplayFlag, 4);
    PairRow(process, y += 2 * kRow, TX_3g_susp_hdr, TX_3o_stateoff, TX_3o_state_on, g->suspensionShown, 6);
    y += 2 * kRow;
    InterfaceColoursRecord& C = InterfaceColours;
    if (g->rotation) {
        AddButton(process, -0.95f, y, -0.75f, y + kRow, 0, Tx(TX_3a_stop_btn), 0, 0, BUTTON_KIND_ROW, &C.textSelected,
                  OnRotation);
    } else {
        AddButton(process, -0.95f, y, -0.85f, y + kRow, 1, "\x8B", 0, 0, BUTTON_KIND_ROW, &C.textUnselected, OnRotation);
        AddButton(process, -0.85f, y, -0.75f, y + kRow, 2, "\x9B", 0, 0, BUTTON_KIND_ROW, &C.textUnselected, OnRotation);
    }
    y += kRow;
    AddButton(process, -0.95f, y, -0.75f, y + kRow, 0, Tx(TX_3a_drop_btn), 0, 0, BUTTON_KIND_ROW, &C.textUnselected,
              OnDrop);
    // 9. The pages and the setup panel.
    if (!g->wizardMode) {
        GaragePageInputs in{process, &g->setup, &g->colours, g->car, g->lapFuel,
                            IsLiveMultiplayerGuest() || IsMultiplayerHost()};
        DrawGarageInfo(in);
    }
    DrawSetupPanel(g);
    // 10.
    const int builtIn = g->car ? g->car->defaultSetupCount : 1;
    if (Options.setupIndex < -1) Options.setupIndex = -1;
    if (Options.setupIndex > builtIn - 1) Options.setupIndex = builtIn - 1;
    // 11. Turning.
    if (g->rotation && WindowActive) {
        const int step = ScaledFrameTimeMs * 4 * (g->rotation == 1 ? 1 : -1);
        g->viewHeading = static_cast<uint16_t>(g->viewHeading + step);
    }
    // 12. The skin and the fuel.
    if (!g->car) return process;
    PrepareCarTexture();
    g->car->SetFuelPercent(g->fuelShown ? Options.fuelStart : 0);
    // 13. The preview.
    if (g->suspensionShown) {
        World* world = CurrentWorld;
        CurrentWorld = nullptr;
        g->car->StepStandalone(static_cast<int32_t>(FrameTimeMs));
        CurrentWorld = world;
        DrawCarDiagram(g->car, 1, -0.5f, -0.7f, 1.0f, 0.5f);
        DrawCarDiagram(g->car, 0, -0.5f, -0.15f, 1.0f, 0.5f);
    } else if (!g->previewFailed) {
        if (!g->target) g->target = CreateTargetTextureHandle("GARAGE~T", 2048, 1024);
        if (!g->target) {
            g->previewFailed = true;
            return process;
        }
        DrawGarageCar(g->car, g->viewHeading * (6.2831853f / 65536.0f), g->viewPitch * (6.2831853f / 65536.0f), 5.5f,
                      kGarageLightTurn, g->target, 2048, 1024);
        DrawPicture(g->target, -0.75f, -0.7f, 0.75f, 0.4f);
    }
    return process;
}

void OnKey(ScreenProcess* p, int key) {
    GarageScreen* g = G(p);
    if (g->joinState != 0 || g->wizardMode) return;
    switch (key) {
        case kKeyEnter:
        case kKeyEscape:
        case 'Q':
        case 'X':
            if (LocalPlayer())
                SendJoin(g);
            else
                Leave(g);
            break;
        case ' ': DropCar(g); break;
        case 'F': ForceDisplayFlag = !ForceDisplayFlag; break;
        default: break;
    }
}

void OnMouse(ScreenProcess* p, MouseEvent* event) {
    if (G(p)->joinState == 0) ProcessButtons(p, event);
}

}  // namespace

// ---- Interfaces -------------------------------------------------------------------------

ScreenProcess* CreateGarage(ScreenProcess* parent, int wizard) {
    if (OpenGarage) return &OpenGarage->head;
    GarageScreen* g = new (std::nothrow) GarageScreen{};
    if (!g) return nullptr;
    OpenGarage = g;
    AddResetHooks(ReleaseGraphicsHook, RestoreGraphicsHook);
    PushInputMode(3);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    ResetSoundListener(origin);
    InitProcess(&g->head, parent, Frame, OnKey, OnMouse, "garage", 1, 0);
    g->wizardMode = wizard != 0;
    GarageShown = true;
    g->viewHeading = 49152;
    g->viewPitch = 57344;
    PushScreenMode(1);
    if (const char* code = GetCarCode(Options.selectedCar)) {
        SafeCopy(g->carCode, code, sizeof g->carCode);
        ReadFileLists(g);
        LoadSetup(g);
        TakeColourChoice(g);
        if (LoadColours(g))
            if (PlayerCarRecord* record = PlayerCarRecordOf(g->carCode)) ClearPlayerRecord(record);
        LoadCar(g, Options.selectedCar);
    }
    SetActiveScreen(&g->head);
    if (!g->car) {
        Options.setupIndex = 0;
        std::memset(&g->setup, 0, sizeof g->setup);
        std::memset(&g->colours, 0, sizeof g->colours);
        AddSub(&g->head, CreateCarSelectScreen(&g->head));
    }
    return &g->head;
}

ScreenProcess* GarageProcess() { return OpenGarage ? &OpenGarage->head : nullptr; }

CarSetup* GarageEditedSetup() { return OpenGarage ? &OpenGarage->setup : nullptr; }
ColourConfig* GarageEditedColours() { return OpenGarage ? &OpenGarage->colours : nullptr; }
Car* GarageCar() { return OpenGarage ? OpenGarage->car : nullptr; }

void GarageOnHostReply() {
    if (OpenGarage && OpenGarage->joinState == 1) OpenGarage->joinState = 2;
}

void GarageEndJoinWait() {
    if (OpenGarage && OpenGarage->joinState == 1) OpenGarage->joinState = 0;
}

void RefreshGarageSetupList() {
    if (OpenGarage) ReadFileLists(OpenGarage);
}

int SelectGarageSetup(int index, const char* name) {
    if (!OpenGarage) return 0;
    SelectSetup(OpenGarage, index, name, false);
    return 1;
}

int SelectGarageColours(int index, const char* name) {
    if (!OpenGarage) return 0;
    SelectColours(OpenGarage, index, name, false);
    return 1;
}

void GarageOnCarChosen(const char* carName) {
    if (!OpenGarage || !carName) return;
    SaveBoth(OpenGarage);
    SetSelectedCar(carName);
}

void ResetGarageGraphics(bool releasing) {
    if (!OpenGarage) return;
    if (!releasing && OpenGarage->car) RebuildModel(OpenGarage);
    ReleaseTextureHandle(&OpenGarage->target);
}

// ---- The page callbacks ---------------------------------------------------------------------

namespace {

// A built-in set takes no edit: the copy is put back as the car has it.
bool PersonalSetup(GarageScreen* g) {
    if (Options.setupIndex == -1) return true;
    if (g->car && g->car->setup) g->setup = *g->car->setup;
    ShowNotice(g, false);
    return false;
}

bool PersonalColours(GarageScreen* g) {
    if (Options.coloursIndex == -1) return true;
    if (g->car && g->car->colours) g->colours = *g->car->colours;
    ShowNotice(g, true);
    return false;
}

}  // namespace

void GarageOnSetupValue(ScreenProcess* screen, int, intptr_t) {
    GarageScreen* g = G(screen);
    if (!PersonalSetup(g)) return;
    g->setupModified = true;
    ApplySetup(g);
    if (g->setup.flags & SETUP_SYMMETRIC) MirrorSetupSides(g->setup);
}

void GarageOnSetupFlag(ScreenProcess* screen, int, intptr_t value) {
    GarageScreen* g = G(screen);
    if (!PersonalSetup(g)) return;
    const uint8_t bit = static_cast<uint8_t>(1u << (value / 2));
    const uint8_t before = g->setup.flags;
    if (value & 1)
        g->setup.flags |= bit;
    else
        g->setup.flags &= static_cast<uint8_t>(~bit);
    if (value == 1) MirrorSetupSides(g->setup);
    if (g->setup.flags != before) g->setupModified = true;
    ApplySetup(g);
}

void GarageOnTyreChoice(ScreenProcess* screen, int, intptr_t value) {
    GarageScreen* g = G(screen);
    if (!PersonalSetup(g) || !g->car) return;
    const bool next = value & 1;
    if (value >= 4) {
        int m = g->setup.tyreManufacturer;
        m = next ? (m + 1) % TYRE_MANUFACTURER_COUNT : (m + TYRE_MANUFACTURER_COUNT - 1) % TYRE_MANUFACTURER_COUNT;
        g->setup.tyreManufacturer = static_cast<uint8_t>(m);
    } else {
        int first = 0, last = 7;
        g->car->GetTyreTypeRange(&first, &last);
        uint8_t& t = (value / 2 == 0 ? g->setup.rear : g->setup.front).tyreType;
        int v = t;
        if (v < first || v > last) v = first;
        v = next ? (v >= last ? first : v + 1) : (v <= first ? last : v - 1);
        t = static_cast<uint8_t>(v);
    }
    g->setupModified = true;
    ApplySetup(g);
}

void GarageOnDiffChoice(ScreenProcess* screen, int, intptr_t value) {
    GarageScreen* g = G(screen);
    if (!PersonalSetup(g)) return;
    const bool next = value & 1;
    if (value >= 4) {
        g->setup.centreDiffType = g->setup.centreDiffType ? 0 : 1;
    } else {
        uint8_t& t = (value / 2 == 0 ? g->setup.rear : g->setup.front).diffType;
        t = static_cast<uint8_t>(next ? (t + 1) % DIFF_TYPE_COUNT : (t + DIFF_TYPE_COUNT - 1) % DIFF_TYPE_COUNT);
    }
    g->setupModified = true;
    ApplySetup(g);
}

void GarageOnConfigChoice(ScreenProcess* screen, int, intptr_t value) {
    GarageScreen* g = G(screen);
    if (!PersonalSetup(g) || !g->car) return;
    const int n = g->car->configurationCount;
    if (n <= 0) return;
    int c = g->setup.configuration;
    c = value ? (c + 1) % n : (c + n - 1) % n;
    g->setup.configuration = static_cast<uint8_t>(c);
    g->setupModified = true;
    RebuildModel(g);
    ApplySetup(g);
}

void GarageOnPassenger(ScreenProcess* screen, int, intptr_t value) {
    GarageScreen* g = G(screen);
    if (!PersonalSetup(g)) return;
    const int seat = static_cast<int>(value / 4), choice = static_cast<int>(value % 4);
    const int shift = 2 * seat;
    g->setup.passengers = static_cast<uint8_t>((g->setup.passengers & ~(3u << shift)) | (choice << shift));
    g->setupModified = true;
    ApplySetup(g);
}

void GarageOnBodyColour(ScreenProcess* screen, int, intptr_t) {
    GarageScreen* g = G(screen);
    if (!PersonalColours(g)) return;
    g->coloursModified = true;
    if (g->bodyColourCountdown == 0) g->bodyColourCountdown = kColourCountdownFrames;
}

void GarageOnWheelColour(ScreenProcess* screen, int, intptr_t) {
    GarageScreen* g = G(screen);
    if (!PersonalColours(g)) return;
    g->coloursModified = true;
    if (g->wheelColourCountdown == 0) g->wheelColourCountdown = kColourCountdownFrames;
}

void GarageChooseSkin(ScreenProcess* screen, int, intptr_t) {
    GarageScreen* g = G(screen);
    if (!Options.selectedCar[0] || !g->carCode[0]) {
        ShowMessage(screen, Tx(TX_3a_carninvl));
        return;
    }
    if (g->skinChosenHandler == 0 && Options.coloursIndex != -1) {
        ShowNotice(g, true);
        return;
    }
    std::snprintf(g->skinWildcardDds, sizeof g->skinWildcardDds, "data\\skins_dds\\%s_*.dds", g->carCode);
    std::snprintf(g->skinWildcardJpg, sizeof g->skinWildcardJpg, "data\\skins\\%s_*.jpg", g->carCode);
    if (Options.localSkinsDds == 0) {
        OpenSkinChooser(g, true);
        return;
    }
    BeginSkinConversion(1);
    g->skinConversion = 1;
}

// ---- The command processor's services ---------------------------------------------------

bool GarageScreenOpen() { return OpenGarage != nullptr; }
void GarageSelectSetup(int index, const char* name) { SelectGarageSetup(index, name); }
void GarageSelectColour(int index, const char* name) { SelectGarageColours(index, name); }
void RefreshFileLists() { RefreshGarageSetupList(); }
