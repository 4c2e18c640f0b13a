// The Driver tab: the local driver profiles (switch, new, rename, delete),
// the number plate, driving position, units, brake help, gear shift and
// auto clutch for the selected car's gearbox, the driver model and the
// helmet skin, with the preview of the driver. Every setting is a field of
// the driver's profile, written whenever the profile is saved. The first-run
// wizard uses the same tab with a welcome title and a language list.
#include <cstdio>
#include <cstring>
#include <new>

#include "base/filelist.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "devices/controls.h"
#include "devices/vr.h"
#include "engine/device.h"
#include "race/session.h"
#include "scene/human.h"
#include "scene/render.h"
#include "screens/optdriver.h"
#include "screens/options.h"
#include "screens/options_tabs.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/filechooser.h"
#include "shell/mainloop.h"
#include "shell/profile.h"
#include "shell/services.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"
#include "shell/window.h"

namespace {

constexpr int kNameBytes = 24;
constexpr int kListRows = 6;
const char* const kHelmetDds = "data\\skins_dds\\HEL_*.dds";
const char* const kHelmetJpg = "data\\skins\\HEL_*.jpg";

struct DriverOptions {
    ScreenProcess head;
    int modelShown;
    HumanPose pose;
    int firstRun;
    int driverChanged;
    int convertingSkins;
    int carCategory;
    char plate[9];
    char settingsHeading[64];
    char prompt[64];
    TextureHandle* helmet;
    TextureHandle* preview;
    FileList languages;
    FileList drivers;
    uint8_t previewFailed;
};

DriverOptions* g_tab = nullptr;

DriverOptions* Tab(ScreenProcess* p) { return reinterpret_cast<DriverOptions*>(p); }

int ModelCount() { return TheHumanModel.loaded ? TheHumanModel.recordCount : 0; }

bool ModelAvailable(int index) {
    return index >= 0 && index < ModelCount() && (TheHumanModel.records[index].flags & HUMAN_MODEL_AVAILABLE);
}

void LoadHelmet(DriverOptions* t) {
    ReleaseTextureHandle(&t->helmet);
    t->helmet = GetHelmetTexture("HEL", Player.helmetSkin);
}

void BuildPose(DriverOptions* t) {
    if (Player.driverModel >= ModelCount()) Player.driverModel = 0;
    t->modelShown = Player.driverModel;
    t->pose.Clear();
    const HumanSkeleton* skeleton = HumanModel::SkeletonOf(&TheHumanModel, Player.driverModel);
    if (!skeleton) return;
    // A usable pose drawn with the shared random number; the rest pose
    // without poses.
    const int poses = skeleton->header.poseCount;
    bool usable = false;
    for (int i = 0; i < poses; ++i) usable = usable || (skeleton->poses[i].flags & HUMAN_POSE_USABLE);
    if (usable) {
        int chosen = 0;
        do {
            SharedRandom = static_cast<uint16_t>(5 * SharedRandom + 1);
            chosen = SharedRandom % poses;
        } while (!(skeleton->poses[chosen].flags & HUMAN_POSE_USABLE));
    }
    HumanPose::CopyJoints(&t->pose, nullptr, Player.driverModel, &TheHumanModel);
}

void RefreshDrivers(DriverOptions* t) {
    t->drivers.Fill("data\\misc\\*.ply", FILE_LIST_BY_NAME, kNameBytes, nullptr, false, nullptr, true);
    t->drivers.Remove(Options.plyName);
    t->drivers.firstVisible = 0;
    std::memset(t->plate, 0, sizeof t->plate);
    std::memcpy(t->plate, Player.plateText, sizeof Player.plateText);
    LoadHelmet(t);
}

int CarCategory() {
    if (CurrentRace) {
        if (const PlayerSlot* p = CurrentRace->FirstLocalPlayer(nullptr); p && p->carInfo.carName[0])
            return GetCarCategory(p->carInfo.carName);
    }
    return GetCarCategory(Options.selectedCar);
}

bool WheelMode() { return ControlMode() == 1; }

// The device reset: the preview target is made again by the next frame; on
// restore the pose and the helmet are taken again.
void ReleaseGraphicsHook() {
    if (g_tab) ReleaseTextureHandle(&g_tab->preview);
}
void RestoreGraphicsHook() {
    if (!g_tab) return;
    ReleaseTextureHandle(&g_tab->preview);
    BuildPose(g_tab);
    LoadHelmet(g_tab);
}

// ---- The driver profiles ------------------------------------------------------------

void OnRename(ScreenProcess* tab, const char* name, int) {
    DriverOptions* t = Tab(tab);
    if (!name || !name[0]) {
        ShowMessage(tab, Tx(TX_3a_nosvnonm));
        return;
    }
    if (std::strcmp(name, Options.plyName) != 0 && PlayerFileExists(name)) {
        ShowMessage(tab, Tx(TX_3g_plyexist));
        return;
    }
    DeletePlayerFile();
    SafeCopy(Options.plyName, name, kNameBytes);
    SavePlayer();
    RefreshDrivers(t);
}

void SwitchDriver(DriverOptions* t, const char* name) {
    char previous[kNameBytes];
    SafeCopy(previous, Options.plyName, sizeof previous);
    if (previous[0]) SavePlayer();
    SafeCopy(Options.plyName, name, kNameBytes);
    if (LoadPlayer(false)) {
        t->driverChanged = 1;
        RefreshDrivers(t);
        return;
    }
    char line[64];
    std::snprintf(line, sizeof line, Tx(TX_3a_noxwload), name);
    ShowMessage(&t->head, line);
    SafeCopy(Options.plyName, previous, kNameBytes);
}

void OnDriver(ScreenProcess* tab, int, intptr_t index) {
    DriverOptions* t = Tab(tab);
    if (index == -1) {
        std::snprintf(t->prompt, sizeof t->prompt, Tx(TX_3g_newnamex), Options.plyName);
        AskText(tab, OnRename, t->prompt, kNameBytes, 0, Options.plyName, 0, TEXT_DIALOG_SIMPLE, nullptr);
        return;
    }
    if (index < 0 || index >= t->drivers.count) return;
    char name[kNameBytes];
    SafeCopy(name, t->drivers.entries[index].name, sizeof name);
    SwitchDriver(t, name);
}

void OnNewName(ScreenProcess* tab, const char* name, int) {
    DriverOptions* t = Tab(tab);
    if (!name || !name[0]) {
        ShowMessage(tab, Tx(TX_3a_nosvnonm));
        return;
    }
    if (PlayerFileExists(name)) {
        ShowMessage(tab, Tx(TX_3g_plyexist));
        return;
    }
    if (Options.plyName[0]) SavePlayer();
    SetPlayerDefaults();
    SafeCopy(Options.plyName, name, kNameBytes);
    SavePlayer();
    t->driverChanged = 1;
    RefreshDrivers(t);
}

void OnNew(ScreenProcess* tab, int, intptr_t) {
    AskText(tab, OnNewName, Tx(TX_3g_enterply), kNameBytes, 0, nullptr, 0, TEXT_DIALOG_SIMPLE, nullptr);
}

void OnDelete(ScreenProcess* tab, int, intptr_t confirmed);
void DeleteConfirmed(ScreenProcess* tab, int, int) { OnDelete(tab, 0, 1); }

void OnDelete(ScreenProcess* tab, int, intptr_t confirmed) {
    DriverOptions* t = Tab(tab);
    if (!confirmed) {
        AskYesNo(tab, DeleteConfirmed, Tx(TX_3g_dlselply), nullptr, 0, 0, 0);
        return;
    }
    DeletePlayerFile();
    Options.plyName[0] = 0;
    RefreshDrivers(t);
    if (t->drivers.count > 0) {
        char name[kNameBytes];
        SafeCopy(name, t->drivers.entries[0].name, sizeof name);
        SwitchDriver(t, name);
    }
}

void OnPlateEntered(ScreenProcess* tab, const char* text, int) {
    DriverOptions* t = Tab(tab);
    if (!text) return;
    SafeCopy(t->plate, text, sizeof t->plate);
    std::memset(Player.plateText, 0, sizeof Player.plateText);
    std::memcpy(Player.plateText, t->plate, std::strlen(t->plate) < 8 ? std::strlen(t->plate) : 8);
}

void OnPlate(ScreenProcess* tab, int, intptr_t) {
    AskText(tab, OnPlateEntered, Tx(TX_3a_numplate), 9, 0, Tab(tab)->plate, 0, TEXT_DIALOG_SIMPLE, nullptr);
}

// ---- Model and helmet ----------------------------------------------------------------

void OnModel(ScreenProcess*, int, intptr_t next) {
    const int count = ModelCount();
    if (count <= 0) return;
    const bool every = CtrlDown && ShiftDown;
    int m = Player.driverModel;
    for (int tries = 0; tries < count; ++tries) {
        m = next ? (m + 1) % count : (m + count - 1) % count;
        if (every || ModelAvailable(m)) {
            Player.driverModel = m;
            return;
        }
    }
}

void OnHelmetChosen(ScreenProcess* tab, const char* name, int) {
    if (!name || std::strlen(name) <= 4) return;
    SafeCopy(Player.helmetSkin, name + 4, sizeof Player.helmetSkin);
    LoadHelmet(Tab(tab));
}

void OpenHelmetChooser(DriverOptions* t, bool both) {
    OpenFileChooser(&t->head, OnHelmetChosen, kHelmetDds, Tx(TX_3a_sel_skin), 20, nullptr, 1, both ? kHelmetJpg : nullptr);
}

void OnHelmet(ScreenProcess* tab, int, intptr_t) {
    DriverOptions* t = Tab(tab);
    if (Options.localSkinsDds == 0) {
        OpenHelmetChooser(t, true);
        return;
    }
    BeginSkinConversion(1);
    t->convertingSkins = 1;
}

void OnLanguage(ScreenProcess* tab, int, intptr_t index) {
    DriverOptions* t = Tab(tab);
    if (index < 0 || index >= t->languages.count) return;
    SelectLanguage(t->languages.entries[index].name);
    SafeCopy(Options.language, SelectedLanguageName(), sizeof Options.language);
    CheckTranslationCodePage();
}

void OnKey(ScreenProcess* tab, int key) {
    if (Tab(tab)->firstRun) return;
    DefaultProcessKey(tab, key);
}

// ---- Drawing -----------------------------------------------------------------------------

void DrawPreview(DriverOptions* t) {
    if (t->previewFailed || t->head.child) return;
    if (!t->preview) {
        t->preview = CreateTargetTextureHandle("OPTPLAYER~T", 1024, 1024);
        if (!t->preview) {
            t->previewFailed = 1;
            return;
        }
    }
    DrawPicture(t->preview, 0.2f, -0.75f, 0.6f, 0.4f);
}

void DrawLanguages(DriverOptions* t, float top) {
    ScreenProcess* tab = &t->head;
    InterfaceColoursRecord& C = InterfaceColours;
    const int count = t->languages.count;
    if (count <= 0) return;
    const float row = 1.5f * TAB_ROW;
    float width = 3.0f * row * InterfaceAspect;
    if (width < 0.34f) width = 0.34f;
    const int perColumn = (count - 1) / 3 + 1;
    const float flag = row * InterfaceAspect;
    const float right = CurrentRowLayout.valueRight;
    const bool both = CtrlDown && ShiftDown;
    const char* current = Options.language[0] ? Options.language : "English";
    for (int i = 0; i < count; ++i) {
        const int column = i / perColumn, r = i % perColumn;
        const float left = right - (3 - column) * (width + 0.01f);
        const float y = top + (row + 0.01f) * static_cast<float>(r);
        const FileListEntry& e = t->languages.entries[i];
        const int picture = e.languageOrder == LANGUAGE_ORDER_UNKNOWN ? 0 : e.languageOrder + 1;
        AddButton(tab, left, y, left + flag, y + row, i, nullptr, picture, 0, BUTTON_KIND_FLAG_PICTURE,
                  &C.textUnselected, OnLanguage);
        AddValueButton(tab, left + flag, y, left + width, y + row, i, both ? e.name : e.displayName, 0, 0,
                       BUTTON_KIND_ROW, CompareNoCase(e.name, current) == 0 ? &C.textSelected : &C.textUnselected,
                       OnLanguage);
    }
}

ScreenProcess* Frame(ScreenProcess* process) {
    DriverOptions* t = Tab(process);
    // 1. The helmet skins being converted before the chooser opens.
    if (t->convertingSkins) {
        if (!ConvertNextSkin(1)) {
            t->convertingSkins = 0;
            OpenHelmetChooser(t, false);
        }
        return process;
    }
    // 2. The end.
    if (!process->alive) {
        SendLocalPlayerSettings(t->driverChanged);
        RemoveResetHooks(ReleaseGraphicsHook, RestoreGraphicsHook);
        if (g_tab == t) g_tab = nullptr;
        ReleaseTextureHandle(&t->preview);
        ReleaseTextureHandle(&t->helmet);
        delete t;
        return nullptr;
    }
    // 3. The common start.
    if (!OptionsTabBegin(process, Tx(t->firstRun ? TX_3a_wlcm_vkr : TX_3a_tit_plyr))) return process;
    InterfaceColoursRecord& C = InterfaceColours;
    const RowLayoutRecord& L = CurrentRowLayout;
    // 4. The name.
    float y = TabRowY(0);
    RowText(L.labelLeft, y, L.labelRight, Tx(TX_3a_plyrname), &C.textUnselected);
    AddValueButton(process, L.valueLeft, y, L.valueRight, y + TAB_ROW, -1, Options.plyName, 0, 0, BUTTON_KIND_ROW,
                   &C.textString, OnDriver);
    // 5. The other drivers.
    if (t->drivers.count > 0 || !t->firstRun) {
        y += 1.5f * TAB_ROW;
        RowText(L.labelLeft, y, L.labelRight, Tx(TX_3g_otherply), &C.textUnselected);
        if (t->drivers.count == 0) {
            AddButton(process, L.valueLeft, y, L.valueRight, y + TAB_ROW, 0, Tx(TX_3g_adnewply), 0, 0, BUTTON_KIND_ROW,
                      &C.textUnselected, OnNew);
            y += TAB_ROW;
        } else {
            y = t->drivers.Draw(process, OnDriver, L.valueLeft, L.valueRight, y, TAB_ROW, kListRows, -1);
            const float mid = (L.valueLeft + L.valueRight) / 2.0f;
            AddButton(process, L.valueLeft, y, mid, y + TAB_ROW, 0, Tx(TX_3a_new_butt), 0, 0, BUTTON_KIND_ROW,
                      &C.textUnselected, OnNew);
            AddButton(process, mid, y, L.valueRight, y + TAB_ROW, 0, Tx(TX_3a_del_butt), 0, 0, BUTTON_KIND_ROW,
                      &C.textUnselected, OnDelete);
            y += TAB_ROW;
        }
    } else {
        y += TAB_ROW;
    }
    // 6. Plate, position and units.
    y += 0.5f * TAB_ROW + TAB_ROW;
    RowText(L.labelLeft, y, L.labelRight, Tx(TX_3a_numplate), &C.textUnselected);
    AddValueButton(process, L.valueLeft, y, L.valueRight, y + TAB_ROW, 0, t->plate, 0, 0, BUTTON_KIND_ROW, &C.textString,
                   OnPlate);
    static const TxCaptions side{TX_3a_rght_brk, TX_3a_left_brk};
    static const TxCaptions speed{TX_3a_brak_mph, TX_3a_brak_kmh};
    static const TxCaptions pressure{TX_3a_brak_psi, TX_3a_brak_bar};
    ByteCycleRow(process, Tx(TX_3a_poschoos), y += TAB_ROW, &Player.driverPosition, 2, side.table(), nullptr);
    ByteCycleRow(process, Tx(TX_3a_speedcho), y += TAB_ROW, &Player.speedUnit, 2, speed.table(), nullptr);
    ByteCycleRow(process, Tx(TX_3a_pressure), y += TAB_ROW, &Player.pressureUnit, 2, pressure.table(), nullptr);
    // 7. Brakes and gears for the control mode in use.
    if (!t->firstRun) {
        const bool wheel = WheelMode();
        y += 1.5f * TAB_ROW;
        ByteCycleRow(process, Tx(TX_3a_hlpbrake), y, wheel ? &Player.brakeHelpWheel : &Player.brakeHelpKeyboard, 2,
                     NoYesCaptions.table(), nullptr);
        y += 1.5f * TAB_ROW;
        if (wheel) {
            static const TxCaptions shift{TX_3a_shftauto, TX_3a_shftsequ, TX_3a_shftshft};
            ByteChoiceRow(process, Tx(TX_3o_gearmode), y, &Player.gearShiftMode, 3, shift.table(), nullptr);
        } else {
            ByteCycleRow(process, Tx(TX_3a_autogear), y, &Player.autoGearShift, 2, NoYesCaptions.table(), nullptr);
        }
        const bool byHand = wheel ? Player.gearShiftMode != 0 : Player.autoGearShift == 0;
        if (Options.selectedCar[0] && byHand) {
            uint8_t* clutch = nullptr;
            const char* text = GearboxText(t->carCategory, wheel && Player.gearShiftMode == 2, &clutch);
            std::snprintf(t->settingsHeading, sizeof t->settingsHeading, Tx(TX_3o_settings), text);
            y += 1.5f * TAB_ROW;
            AddValueButton(nullptr, L.labelLeft, y, L.valueRight, y + TAB_ROW, 0, t->settingsHeading, 0, 0,
                           BUTTON_KIND_ROW_LABEL, &C.titleGrey, nullptr);
            y += TAB_ROW;
            if (clutch)
                ByteCycleRow(process, Tx(TX_3a_autoclch), y, clutch, 2, NoYesCaptions.table(), nullptr);
            else
                ChoiceRow(process, Tx(TX_3a_autoclch), y, Tx(TX_3a_smlysbrk), 0);
        }
    } else {
        // 8. The languages of the first run.
        DrawLanguages(t, y + 1.5f * TAB_ROW);
    }
    // 9. The model and the helmet.
    AddButton(process, 0.2f, 0.4f, 0.4f, 0.4f + TAB_ROW, 0, "\x8B", 0, 0, BUTTON_KIND_ROW, &C.textUnselected, OnModel);
    AddButton(process, 0.4f, 0.4f, 0.6f, 0.4f + TAB_ROW, 1, "\x9B", 0, 0, BUTTON_KIND_ROW, &C.textUnselected, OnModel);
    const float helmetY = 0.4f + 1.5f * TAB_ROW;
    AddValueButton(process, 0.2f, helmetY, 0.6f, helmetY + TAB_ROW, 0, Player.helmetSkin, 0, 0, BUTTON_KIND_ROW,
                   &C.textString, OnHelmet);
    if (DedicatedMode) {
        const bool woman = HumanModel::GetRecordKind(&TheHumanModel, Player.driverModel) == HUMAN_KIND_FEMALE;
        AddButton(process, 0.2f, 0.4f - 1.5f * TAB_ROW, 0.6f, 0.4f - 0.5f * TAB_ROW, 0,
                  Tx(woman ? TX_3a_smallwmn : TX_3a_smallman), 0, 0, BUTTON_KIND_ROW, &C.textUnselected, OnModel);
    }
    // 10, 11. The preview follows the model.
    if (Player.driverModel != t->modelShown) BuildPose(t);
    if (!DedicatedMode) DrawPreview(t);
    return process;
}

}  // namespace

const char* GearboxText(int category, bool shifter, uint8_t** clutch) {
    switch (category) {
        case 1:
            if (shifter) {
                *clutch = &Player.autoClutchHShifter;
                return Tx(TX_3h_box_hpat);
            }
            *clutch = &Player.autoClutchHSequential;
            return Tx(TX_3h_seq_hpat);
        case 2: *clutch = &Player.autoClutchSequential; return Tx(TX_3h_box_bike);
        case 3: *clutch = &Player.autoClutchSequential; return Tx(TX_3h_box_sequ);
        case 4: *clutch = &Player.autoClutchSequential; return Tx(TX_3h_box_seqi);
        default: *clutch = nullptr; return Tx(TX_3h_box_semi);
    }
}

bool DriverTabHelmetIs(const char* textureName) {
    if (!g_tab || !textureName) return false;
    char name[SKIN_NAME_CHARS];
    MakeSkinName(name, "HEL", Player.helmetSkin);
    return CompareNoCase(name, textureName) == 0;
}

ScreenProcess* CreateDriverOptions(ScreenProcess* parent, int firstRun) {
    DriverOptions* t = new (std::nothrow) DriverOptions{};
    if (!t) return nullptr;
    g_tab = t;
    AddResetHooks(ReleaseGraphicsHook, RestoreGraphicsHook);
    InitOptionsTab(&t->head, parent, Frame, OnKey);
    t->head.backgroundPicture = firstRun ? "garage" : nullptr;
    if (firstRun) SetActiveScreen(&t->head);  // with its background
    t->firstRun = firstRun;
    t->modelShown = -1;
    BuildPose(t);
    RefreshDrivers(t);
    if (firstRun) {
        t->languages.Fill("data\\language\\*.txt", FILE_LIST_LANGUAGES, 32, "help", false, nullptr, true);
        t->languages.LoadLanguageNames();
    }
    t->carCategory = CarCategory();
    return &t->head;
}
