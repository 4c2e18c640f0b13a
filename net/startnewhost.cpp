// The start-new-host form, the host settings rows it shares with the host
// options screen, and the start of a host.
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
#include "car/carcatalogue.h"
#include "net/flow.h"
#include "net/hostjoin.h"
#include "net/hostsettings.h"
#include "net/hostlist.h"
#include "net/hostregistration.h"
#include "net/masterlink.h"
#include "net/hosting_standin.h"
#include "net/master.h"
#include "net/mpscreens.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "platform/clock.h"
#include "race/services.h"
#include "screens/options_tabs.h"
#include "screens/services.h"
#include "screens/setupscreen.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/messagelist.h"
#include "shell/rows.h"
#include "shell/services.h"
#include "shell/uicolours.h"
#include "shell/window.h"

StartNewHostScreen* CurrentStartNewHost = nullptr;

namespace {

constexpr int kLayout = 6;
constexpr float kFirstRow = -0.8f;
constexpr float kRow = 0.05f;
constexpr int kKeyEnter = 13, kKeyEscape = 27;
// The estimate's column beside the rows.
constexpr float kEstimateLeft = 0.3f, kEstimateRight = 0.98f;
constexpr int kCarColumns = 5;

InterfaceColoursRecord& C = InterfaceColours;

// The number rows' values: row k steps down with 2k, up with 2k + 1.
enum SettingRow : int { ROW_TYPE, ROW_GUESTS, ROW_ADMINS, ROW_CARS, ROW_GUEST_CARS, ROW_HOST_CARS, ROW_PACKETS };

const TxCaptions& VisibilityCaptions() {
    static const TxCaptions c{TX_3a_vis_locl, TX_3a_vis_inet, TX_3a_vid_hidn};
    return c;
}

const char* ModemName(int type) {
    switch (type) {
        case MODEM_56K: return Tx(TX_3a_modem56k);
        case MODEM_CABLE_128: return Tx(TX_3a_m512_128);
        case MODEM_CABLE_256: return Tx(TX_3a_mdm1_256);
        default: return Tx(TX_3a_mdm_cust);
    }
}

// Both running-host handlers and the form's step through the same rows.
void OnSettingRow(ScreenProcess*, int mouse, intptr_t value) {
    const int up = int(value & 1);
    const int times = mouse == 2 ? 10 : 1;
    for (int i = 0; i < times; ++i) {
        switch (int(value >> 1)) {
            case ROW_TYPE: ChangeConnectionType(up); break;
            case ROW_GUESTS: ChangeMaxGuests(up); break;
            case ROW_ADMINS: ChangeAdminSlots(up); break;
            case ROW_CARS: ChangeMaxCars(up); break;
            case ROW_GUEST_CARS: ChangeGuestCars(up); break;
            case ROW_HOST_CARS: ChangeHostCars(up); break;
            case ROW_PACKETS: ChangePacketRate(up); break;
            default: break;
        }
    }
}

void OnFlags(ScreenProcess*, int, intptr_t) { ChangeHostFlags(); }
// A car's toggle; the value carries the car and, from kRunningCar on, the
// running host's form.
constexpr int kRunningCar = 100;
void OnCar(ScreenProcess*, int, intptr_t value) {
    const int car = int(value % kRunningCar);
    Options.mpRules ^= int32_t(1u << car);
    if (value >= kRunningCar) ToggleHostCar();
}
void OnVisibility(ScreenProcess*, int, intptr_t) { ClampPacketRate(); }

void EstimateLine(float* y, const char* text) {
    RowText(kEstimateLeft, *y, kEstimateRight, text, &C.textUnselected, true);
    *y += kRow;
}

// ---- Starting -------------------------------------------------------------------------------

StartNewHostScreen* Form(ScreenProcess* p) { return reinterpret_cast<StartNewHostScreen*>(p); }

// The session this host runs from now on: a fresh one with the host's
// rules, limits and rate, the selected track and the race settings the
// front end holds for the next session, a fresh race object, in the
// multiplayer state. The game setup screen loads the track when it is not
// loaded yet and tells the guests when it is.
void EnterHostSession(bool listed) {
    StartLocalSession(false, listed);
    SetSessionRules(uint32_t(Options.mpRules) & ALL_CARS_MASK, uint32_t(Options.mpFlags));
    ClampPacketRate();
    Session.packetRate = uint8_t(Options.packsPerSec);
    RefreshSessionCarSettings();
    SafeCopy(Session.connections[0].selectedCar, Options.selectedCar, sizeof Session.connections[0].selectedCar);
    Session.masterReports = listed ? 1 : 0;
    char name[32], code[8];
    int configuration = 1, variant = 0, weather = 0;
    if (SelectedTrackWorld(name, sizeof name, code, sizeof code, &configuration, &variant, &weather))
        SetSessionTrack(name, configuration, variant, weather);
    SetSessionRaceSettings(RaceLengthByte, QualifyingMinutes, WindStrength);
    Session.raceState = 0;  // no race under way
    // The session's clock starts: its steps run ahead of it by the lead.
    Session.started = true;
    Session.startMs = plat::TimeMs();
    Session.stepLead = FLOW_STEP_LEAD;
    CreateSessionRace();
    SetMultiplayerState(true);
    FlushOutgoingBundle();
    if (listed) ReportJoinedOnline(Session.connections[0].masterId);
    if (DedicatedMode >= 2) MessageLogging = true;  // no window shows them
    char track[16];
    FormatSessionTrackCode(track, sizeof track);
    LogF("hosting \"%s\" on port %s, track %s, %d connections at most", Options.gameName, Options.gamePort, track,
         HostMaxConnections());
}

// A host the command line started without a window has nobody to change
// its settings: when it cannot start, the program ends.
void CommandLineStartFailed(const StartNewHostScreen* s) {
    if (!s->commandLine || DedicatedMode < 2) return;
    Log("The host did not start");
    ExitWithCode(1);
}

void FailedStart(StartNewHostScreen* s) {
    s->state = START_HOST_FORM;
    ResetHostNetwork();
    CommandLineStartFailed(s);
}

void Starting(StartNewHostScreen* s) {
    ScreenProcess* p = &s->head;
    RowText(-0.5f, 0.75f, 0.5f, Tx(TX_3a_openserv), &C.textUnselected);
    if (!StartHostNetwork(p)) {
        s->state = START_HOST_FORM;
        CommandLineStartFailed(s);
        return;
    }
    if (Options.dedicatedHost && !DedicatedMode) DedicatedMode = 1;
    if (Options.connToMaster == 0) {
        EnterHostSession(false);
        Terminate(p);
        return;
    }
    SetMasterLinkClosedByUser(false);
    if (!StartHostRegistration()) {
        FailedStart(s);
        Msg(Tx(TX_3a_errmthrd), InterfacePalette[PAL_ERROR]);
        return;
    }
    s->state = START_HOST_REGISTERING;
}

void Registering(StartNewHostScreen* s) {
    ScreenProcess* p = &s->head;
    RowText(-0.5f, 0.75f, 0.5f, Tx(TX_3a_connects), &C.textUnselected);
    const int outcome = HostRegistrationOutcome();
    if (outcome == -1) {
        ShowMasterError(GraphicsEnabled ? p : nullptr);
        FailedStart(s);
    } else if (outcome == -2) {
        ShowRegistrationError(GraphicsEnabled ? p : nullptr);
        FailedStart(s);
    } else if (outcome == 1) {
        EnterHostSession(true);
        Terminate(p);
    }
}

void OnFormButton(ScreenProcess* p, int, intptr_t value) {
    if (value == 0)
        Terminate(p);
    else
        StartNewHost(p, int(value));
}

void AnswerBandwidth(ScreenProcess* p, int, int) { StartNewHost(p, 1); }

void DrawForm(StartNewHostScreen* s) {
    ScreenProcess* p = &s->head;
    TitleBar(Tx(TX_3a_tit_strt), kLayout, 0);
    float y = kFirstRow;
    HostVisibilityRows(p, &y, true);
    TextFieldRow(p, Tx(TX_3b_srv_ip_c), y, Options.gameIp, 15, 0, BUTTON_KIND_TEXT_FIELD, nullptr);
    y += kRow;
    TextFieldRow(p, Tx(TX_3a_srvportc), y, Options.gamePort, 5, 0, BUTTON_KIND_TEXT_FIELD, nullptr);
    y += 1.5f * kRow;
    s->bandwidthOk = HostSettingsRows(p, &y, false);
    OkButton(p, s->bandwidthOk ? 1 : 2, OnFormButton, Tx(TX_3a_capitlok));
    BackButton(p, 0, OnFormButton);
}

ScreenProcess* FormFrame(ScreenProcess* p) {
    StartNewHostScreen* s = Form(p);
    if (!p->alive) {
        if (!Session.multiplayer && DedicatedMode == 1) DedicatedMode = 0;
        Registration.noList = 0;  // its first registration has no guests to tell of
        FreeHostScreen(s, CurrentStartNewHost);
        return nullptr;
    }
    if (RunChildFirst(p)) return p;
    switch (s->state) {
        case START_HOST_OPENING: Starting(s); break;
        case START_HOST_REGISTERING: Registering(s); break;
        default: DrawForm(s); break;
    }
    return p;
}

void FormKey(ScreenProcess* p, int key) {
    if (p->child) return;
    if ((key == 'N' || key == 'n') && ShiftDown) {
        ToggleSound();
        return;
    }
    if (Form(p)->state != START_HOST_FORM) return;
    if (key == kKeyEnter)
        StartNewHost(p, 1);
    else if (key == kKeyEscape || key == 'Q' || key == 'q' || key == 'X' || key == 'x')
        Terminate(p);
}

}  // namespace

void HostVisibilityRows(ScreenProcess* p, float* y, bool names) {
    // Listed hosts send fewer packets: a change of visibility clamps them.
    ValueRow(p, Tx(TX_3a_visibilc), *y, &Options.connToMaster, 3, VisibilityCaptions().table(), OnVisibility, 0, 0);
    *y += kRow;
    if (!names) return;
    TextFieldRow(p, Tx(TX_3a_hostnamc), *y, Options.gameName, 31, 0, BUTTON_KIND_TEXT_FIELD, nullptr);
    *y += kRow;
    TextFieldRow(p, Tx(TX_3a_hostpasc), *y, Options.gamePass, 15, 0, BUTTON_KIND_HIDDEN_FIELD, nullptr);
    *y += kRow;
    TextFieldRow(p, Tx(TX_3b_adminp_c), *y, Options.gameAdmin, 15, 0, BUTTON_KIND_HIDDEN_FIELD, nullptr);
    *y += kRow;
}

bool HostSettingsRows(ScreenProcess* screen, float* y, bool runningHost) {
    ScreenProcess* p = screen;
    float estimateY = *y;
    // 1. The connection type and its upload.
    StepperRow(p, Tx(TX_3a_inetconc), ModemName(Options.modemType), *y, 2 * ROW_TYPE, OnSettingRow, 0);
    *y += kRow;
    if (Options.modemType == MODEM_CUSTOM) {
        TextFieldRow(p, Tx(TX_3a_maxupl_c), *y, Options.uploadBandwidth, 7, 0, BUTTON_KIND_PLAIN_FIELD, nullptr);
    } else {
        RowText(CurrentRowLayout.labelLeft, *y, CurrentRowLayout.valueRight,
                FrameLinef(Tx(TX_3g_x_upload), ModemUploadText(Options.modemType)), &C.textUnselected, true);
    }
    *y += kRow;
    // 2. Connections, admin slots, cars and the packet rate.
    NumberRow(p, "Max guests :", "%d", *y, 2 * ROW_GUESTS, Options.maxConns - 1, OnSettingRow, 0);
    *y += kRow;
    NumberRow(p, Tx(TX_3d_admins_c), "%d", *y, 2 * ROW_ADMINS, Options.adminSlots, OnSettingRow, 0);
    *y += kRow;
    NumberRow(p, Tx(TX_3a_maxrarac), "%d", *y, 2 * ROW_CARS, Options.carsInRace, OnSettingRow, 0);
    *y += kRow;
    NumberRow(p, Tx(TX_3a_maxragst), "%d", *y, 2 * ROW_GUEST_CARS, Options.carsPerGuest, OnSettingRow, 0);
    *y += kRow;
    if (HostIsDedicated())
        RowText(CurrentRowLayout.labelLeft, *y, CurrentRowLayout.valueRight, Tx(TX_3a_dedinohc), &C.textUnselected);
    else
        NumberRow(p, Tx(TX_3a_maxrahst), "%d", *y, 2 * ROW_HOST_CARS, Options.carsPerHost, OnSettingRow, 0);
    *y += kRow;
    NumberRow(p, Tx(TX_3a_smothpps), "%d", *y, 2 * ROW_PACKETS, Options.packsPerSec, OnSettingRow, 0);
    *y += 1.5f * kRow;
    // 3. The estimate beside the rows.
    const BandwidthEstimate e = EstimateBandwidth();
    if (e.tooLowCustom) {
        EstimateLine(&estimateY, Tx(TX_3a_uplmin16));
    } else {
        EstimateLine(&estimateY, FrameLinef(Tx(TX_3a_uplavail), e.availableBytes / 1024.0));
        EstimateLine(&estimateY, FrameLinef(Tx(TX_3a_uplprcar), e.perCarBytes));
        EstimateLine(&estimateY, FrameLinef(Tx(TX_3a_uplcarnm), e.carsToUpload));
        EstimateLine(&estimateY, FrameLinef(Tx(TX_3a_requplod), e.requiredBytes / 1024.0));
        EstimateLine(&estimateY, e.enough ? Tx(TX_3a_capitlok) : Tx(TX_3a_availexc));
    }
    // 4. The dedicated host.
    if (runningHost)
        ChoiceRow(p, Tx(TX_3a_dedi_opt), *y, Tx(HostIsDedicated() ? TX_3a_smlysbrk : TX_3a_smlnobrk), 0);
    else
        LabelValueRow(p, Tx(TX_3a_dedi_opt), *y, &Options.dedicatedHost, 2, NoYesCaptions.table(), nullptr, 0);
    *y += 1.5f * kRow;
    // 5. The rule flags.
    const struct {
        const char* label;
        uint32_t bit;
    } flags[] = {{"Allow vote kick / ban :", HOST_FLAG_VOTE}, {Tx(TX_3a_guestsel), HOST_FLAG_SELECT},
                 {Tx(TX_3g_midracej), HOST_FLAG_MIDRACE},     {Tx(TX_3g_pitstopr), HOST_FLAG_MUSTPIT},
                 {Tx(TX_3g_carreset), HOST_FLAG_CANRESET},    {Tx(TX_3h_fcockpit), HOST_FLAG_FCV},
                 {Tx(TX_3h_cruisemo), HOST_FLAG_CRUISE}};
    for (const auto& f : flags) {
        ToggleRow(p, f.label, *y, FlagWord(&Options.mpFlags), f.bit, NoYesCaptions.table(), runningHost ? OnFlags : nullptr);
        *y += kRow;
    }
    // 6. The allowed cars, in the catalogue's display order.
    float carY = estimateY + kRow;
    const float width = (kEstimateRight - kEstimateLeft) / kCarColumns;
    for (int i = 0; i < CAR_MODEL_COUNT; ++i) {
        const int car = CarCatalogue.order[i];
        const float left = kEstimateLeft + width * float(i % kCarColumns);
        const float top = carY + kRow * float(i / kCarColumns);
        const bool on = (uint32_t(Options.mpRules) >> car) & 1;
        AddValueButton(p, left, top, left + width, top + kRow, car + (runningHost ? kRunningCar : 0), CarCode(car), 0, 0,
                       BUTTON_KIND_PLAIN, on ? &C.textSelected : &C.textUnavailable, OnCar);
    }
    return e.enough;
}

ScreenProcess* OpenStartNewHost(ScreenProcess* parent) {
    if (CurrentStartNewHost) return nullptr;
    StartNewHostScreen* s = new (std::nothrow) StartNewHostScreen{};
    if (!s) return nullptr;
    InitProcess(&s->head, parent, FormFrame, FormKey, ProcessButtonsForward, "multi", 0, 0);
    CurrentStartNewHost = s;
    SetSessionRules(ALL_CARS_MASK, 0);
    ClearHostList();
    SetActiveScreen(&s->head);
    ClampPacketRate();
    Registration.noList = 1;
    if (StartMode == START_HOST) {
        s->commandLine = true;
        StartNewHost(&s->head, 1);
        StartMode = START_NORMAL;
    }
    return &s->head;
}

void StartNewHost(ScreenProcess* screen, int value) {
    StartNewHostScreen* s = Form(screen);
    if (value == 2) {
        AskYesNo(screen, AnswerBandwidth, Tx(TX_3a_maxbwmex), Tx(TX_3a_rusurepr), 0, 0, 0);
        return;
    }
    if (value != 1 || s->state != START_HOST_FORM) return;
    const char* refusal = nullptr;
    if (HostModifiedCars && !Options.gamePass[0])
        refusal = NumberedMessage(59);
    else if (!Options.gameName[0])
        refusal = Tx(TX_3a_gnnoemty);
    else if ((uint32_t(Options.mpRules) & ALL_CARS_MASK) == 0)
        refusal = Tx(TX_3a_onecarrq);
    else if (HostIsDedicated() ? Options.carsPerGuest == 0 : Options.carsPerGuest == 0 && Options.carsPerHost == 0)
        refusal = Tx(TX_3a_hstgstrq);
    if (refusal) {
        ShowMessage(screen, refusal);
        CommandLineStartFailed(s);
        return;
    }
    if (Options.maxConns > HOST_MAX_CONNECTIONS) Options.maxConns = HOST_MAX_CONNECTIONS;
    if (Options.adminSlots > Options.maxConns - 2) Options.adminSlots = Options.maxConns - 2;
    if (Options.carsInRace > HOST_MAX_CARS) Options.carsInRace = HOST_MAX_CARS;
    s->state = START_HOST_OPENING;
}
