// The join screen: the guest's state machine from the form to a running
// session. Every wait has its time-out; every failure shows its message
// over the screen, is logged, and goes back to the form or ends the join.
// The password typed is never shown or logged; only its answer to the
// host's challenge leaves the program.
#include "net/joinscreen.h"

#include <cstdio>
#include <cstring>

#include "base/checksum.h"
#include "base/cmdline.h"
#include "base/colour.h"
#include "base/debuglog.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "net/bans.h"
#include "net/carstate.h"
#include "net/connections.h"
#include "net/controlpackets.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/hostjoin.h"
#include "net/initialstate.h"
#include "net/master.h"
#include "net/mprace.h"
#include "net/mpscreens.h"
#include "net/netupdate.h"
#include "net/outside_standin.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "net/skindownload.h"
#include "net/sessionstatus.h"
#include "platform/bytes.h"
#include "race/services.h"
#include "race/session.h"
#include "scene/cardraw.h"
#include "scene/render.h"
#include "screens/setupscreen.h"
#include "shell/buttons.h"
#include "shell/dialogs.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "shell/process.h"
#include "shell/services.h"
#include "shell/window.h"
#include "world/world.h"

JoinSettingsRecord JoinSettings = {};

namespace {

// Waits of the states (ms of the screen clock).
constexpr uint32_t kReplyWaitMs = 8000;
constexpr uint32_t kMasterWaitMs = 20000;
constexpr uint32_t kFirstMessagesWaitMs = 20000;
constexpr uint32_t kAliveIntervalMs = 4000;
constexpr uint32_t kConnectRepeatMs = 1000;
constexpr uint32_t kUdpRepeatMs = 200;
constexpr uint32_t kWelcomePauseMs = 4000;
constexpr uint32_t kReconnectDelayMs = 2000;
constexpr int kLoadStepsPerFrame = 64;
// Numbered messages.
constexpr int kMsgUnknownError = 13, kMsgPrivateHost = 18, kMsgNameUsed = 34;
// The skin list.
constexpr int kSkinEntries = REPLAY_SKINS_MAX, kSkinEntryBytes = 24, kSkinsPerChunk = 8;

struct SkinEntry {
    char carCode[4];
    char name[20];
    uint8_t download;
    uint8_t localKind;
};

struct JoinScreen {
    ScreenProcess head;
    int32_t state;
    bool end;
    bool refused;  // the host's refusal was shown: its close is no news
    uint32_t clock, stateStart;
    int32_t kind;
    uint8_t hostTrackFlags;
    bool rulesReceived;
    bool environmentChanged;
    bool firstStepPlayed;
    int32_t skinIndex, skinCount, toDownload, downloaded;
    int32_t queuePosition;
    uint8_t connectionOptions;
    uint8_t useMaster;
    uint32_t lastUdpSend;
    uint32_t lastAlive;
    uint32_t lastConnect;
    uint32_t welcomePause, welcomeEnd;
    bool welcomeShown;
    bool passwordAnswered;  // a password went to the host: kept for it when the host takes it
    int32_t slot;
    uint32_t raceSettings;
    char status[128];
    char welcome[HOST_WELCOME_BYTES];
    char nameAtJoin[24];
    SkinEntry skins[kSkinEntries];
};
JoinScreen* g_join = nullptr;

const Colour& ErrorColour() { return InterfacePalette[PAL_ERROR]; }
const Colour& Info() { return InterfacePalette[PAL_INFO]; }

void SetState(JoinScreen* j, int state) {
    j->state = state;
    j->stateStart = j->clock;
}

void Status(JoinScreen* j, const char* text) { SafeCopy(j->status, text, sizeof j->status); }

void ShowAndLog(JoinScreen* j, const char* text) {
    Log(text);
    ShowMessage(&j->head, text);
}

// Back to the form.
void Back(JoinScreen* j, const char* text) {
    if (text) ShowAndLog(j, text);
    NetReset();
    SetState(j, JOIN_FORM);
    Status(j, "");
}

// The join ends: the next frame leaves the session and closes the screen.
void End(JoinScreen* j, const char* text) {
    if (text) ShowAndLog(j, text);
    j->end = true;
    StopFrameCutting();
}

void End2(JoinScreen* j, const char* text, const char* second) {
    char line[160];
    std::snprintf(line, sizeof line, "%s - %s", text, second);
    End(j, line);
}

bool HostLinkLost() { return ConnTable.admitted < 1 || ConnTable.records[0].socket == plat::NO_SOCKET; }

uint32_t Waited(const JoinScreen* j) { return j->clock - j->stateStart; }

void SendAlive(JoinScreen* j, const char* reason) {
    if (j->clock - j->lastAlive < kAliveIntervalMs && j->lastAlive != 0) return;
    j->lastAlive = j->clock ? j->clock : 1;
    char line[96];
    std::snprintf(line, sizeof line, "Sent alive packet - %s", reason);
    NetDebugMsg(line, Info());
    SendHandshake(HANDSHAKE_ALIVE, 0);
}

void NextSkin(JoinScreen* j) {
    ++j->skinIndex;
    if (j->skinIndex >= kSkinEntries || j->skinIndex >= j->skinCount || !j->skins[j->skinIndex].name[0])
        SetState(j, JOIN_WELCOME);
    else
        SetState(j, JOIN_SKIN);
}

void CheckSkins(JoinScreen* j) {
    const bool downloads = (j->hostTrackFlags & 2) != 0;
    for (int i = 0; i < j->skinCount && j->skins[i].name[0]; ++i) {
        SkinEntry& e = j->skins[i];
        if (!IsSafeSkinName(e.name) || !IsSafeSkinName(e.carCode)) {
            char line[96];
            std::snprintf(line, sizeof line, "Refused skin name from host : %.20s", e.name);
            Log(line);
            SafeCopy(e.name, "DEFAULT", sizeof e.name);
            continue;
        }
        if (std::strcmp(e.name, "DEFAULT") == 0 || CarSkinFileExists(e.carCode, e.name)) continue;
        if (downloads) {
            e.download = 1;
            ++j->toDownload;
        } else {
            SafeCopy(e.name, "DEFAULT", sizeof e.name);
        }
    }
}

// The key of the host joined now.
uint32_t HostPasswordKey() {
    return StoredPasswordKey(JoinSettings.byHostName != 0, JoinSettings.hostName, JoinSettings.hostIp,
                             JoinSettings.hostPort);
}

void TrackPacket(JoinScreen* j, int n, const uint8_t* p) {
    // The host took the password: it is remembered for the next join.
    if (j->passwordAnswered) {
        j->passwordAnswered = false;
        StorePassword(HostPasswordKey(), JoinSettings.password);
    }
    if (n == 244 && !j->welcomeShown) {
        if (p[243] != 0) {
            End(j, NumberedMessage(kMsgUnknownError));
            return;
        }
        SafeCopy(j->welcome, reinterpret_cast<const char*>(p + 44), sizeof j->welcome);
        j->welcomeShown = true;
        j->welcomePause = kWelcomePauseMs;
        if (j->welcome[0]) Msg(j->welcome, Info());
    }
    char track[33] = {};
    std::memcpy(track, p + 12, 32);
    j->hostTrackFlags = p[0];
    j->raceSettings = plat::LoadLe32(p + 4);
    j->environmentChanged = p[3] != Session.environment;
    SetSessionTrack(track, p[1], p[2], p[3]);
    Session.hostOptions = uint16_t(j->raceSettings);
    World* w = CurrentWorld;
    if (w && CompareNoCase(w->trackName, track) == 0 && !w->loadFailed) {
        if (j->environmentChanged && w->environment != p[3]) {
            SetState(j, 12);
            return;
        }
        if (w->IsLoading()) {
            End(j, "no track");
            return;
        }
        j->welcomeEnd = j->clock + j->welcomePause;
        if (!(j->hostTrackFlags & 1)) {
            SetState(j, JOIN_WELCOME);
            return;
        }
        const uint8_t request[4] = {1, 0, 0, 0};
        if (!SendOnHostLink(request, 4)) {
            End(j, "Error replying to host");
            return;
        }
        j->skinCount = 0;
        SetState(j, JOIN_WAIT_SKINS);
        return;
    }
    SetState(j, JOIN_LOAD_TRACK);
}

void SkinChunk(JoinScreen* j, const uint8_t* p) {
    if (p[0] != 0) {
        End(j, "Unexpected server packet");
        return;
    }
    for (int k = 0; k < kSkinsPerChunk && j->skinCount < kSkinEntries; ++k) {
        const uint8_t* e = p + 4 + k * kSkinEntryBytes;
        if (!e[4]) continue;
        SkinEntry& s = j->skins[j->skinCount++];
        s = SkinEntry{};
        SafeCopy(s.carCode, reinterpret_cast<const char*>(e), sizeof s.carCode);
        SafeCopy(s.name, reinterpret_cast<const char*>(e + 4), sizeof s.name);
    }
    if (!p[1]) return;
    if (j->skinCount == 0) {
        SetState(j, JOIN_WELCOME);
        return;
    }
    CheckSkins(j);
    j->skinIndex = 0;
    SetState(j, JOIN_SKIN);
}

void HostInformation(JoinScreen* j, const uint8_t* p) {
    World* w = CurrentWorld;
    if (!w) {
        End(j, "Unknown track error");
        return;
    }
    char track[33] = {};
    std::memcpy(track, p + 36, 32);
    if (CompareNoCase(w->trackName, track) != 0) {
        End(j, "Unexpected track change");
        return;
    }
    SafeCopy(JoinSettings.shownName, reinterpret_cast<const char*>(p), sizeof JoinSettings.shownName);
    SafeCopy(Session.joinedHost, JoinSettings.shownName, sizeof Session.joinedHost);
    Session.configuration = p[33];
    Session.variant = p[34];
    Session.environment = p[35];
    w->SetConfiguration(p[33], p[34]);
    SetState(j, w->environment == p[35] ? JOIN_NEW_USER : 24);
}

// The handler of the host link (and the master link) before the initial
// state.
void ReplyHandler(int, int n, const uint8_t* p) { JoinReply(n, p); }

// The master server named the host's address: port [2..3], the address's
// four bytes in dotted order [4..7], the ticket words [8..15] that the
// host will ask for.
void HostAddressReply(JoinScreen* j, const uint8_t* p) {
    std::snprintf(JoinSettings.connectPort, sizeof JoinSettings.connectPort, "%u", unsigned(plat::LoadLe16(p + 2)));
    std::snprintf(JoinSettings.connectAddress, sizeof JoinSettings.connectAddress, "%u.%u.%u.%u", p[4], p[5], p[6],
                  p[7]);
    GuestTicket.ticket = plat::LoadLe32(p + 8);
    GuestTicket.word1 = plat::LoadLe16(p + 12);
    GuestTicket.word2 = plat::LoadLe16(p + 14);
    SetState(j, JOIN_LEAVE_MASTER);
}

// Yes to the question whether to join the host the user is at.
void JoinFoundHost(ScreenProcess* screen, int, int) {
    JoinScreen* j = reinterpret_cast<JoinScreen*>(screen);
    if (j != g_join || j->state != JOIN_FORM) return;
    JoinSettings.byHostName = 1;
    StartJoin(screen);
}

// The master server found the user: the host's name [0..31] where the
// user is.
void UserFoundReply(JoinScreen* j, const uint8_t* p) {
    char host[32];
    SafeCopy(host, reinterpret_cast<const char*>(p), sizeof host);
    const bool self = CompareNoCase(Options.findUser, LocalUserName) == 0;
    Back(j, nullptr);
    char line[96];
    if (self) {
        std::snprintf(line, sizeof line, "User is at %s", host);
        ShowAndLog(j, line);
        return;
    }
    SafeCopy(JoinSettings.hostName, host, sizeof JoinSettings.hostName);
    JoinSettings.hostIp[0] = 0;
    std::snprintf(line, sizeof line, "Join %s^8 at this host?", host);
    Log(line);
    AskYesNo(&j->head, JoinFoundHost, line, nullptr, 0, 0, MESSAGE_MODE_NORMAL);
}

// The handler while the initial state arrives.
void InitialStateHandler(int, int n, const uint8_t* p) {
    JoinScreen* j = g_join;
    if (!j) return;
    const int r = JoinInitialState(n, p);
    if (r < 0) {
        End(j, nullptr);
        return;
    }
    if (r == 1) {
        SetState(j, JOIN_FIRST_MESSAGES);
        StopFrameCutting();
    }
}

// The user name the host knows this guest by: the registered name, else
// the driver name made a valid user name.
void EnsureUserName() {
    if (LocalUserName[0] && CheckUserName(LocalUserName) == 0) return;
    char name[CONN_USER_NAME];
    SafeCopy(name, Options.plyName[0] ? Options.plyName : "guest", sizeof name);
    StripColours(name, Options.plyName[0] ? Options.plyName : "guest", CONN_USER_NAME - 1, 0);
    for (char* c = name; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u < 32 || (u >= 34 && u <= 39) || u >= 127 || std::strchr("*,/:;<>?\\^`|", u)) *c = '_';
    }
    int len = int(std::strlen(name));
    while (len > 0 && name[len - 1] == ' ') name[--len] = 0;
    int start = 0;
    while (name[start] == ' ') ++start;
    std::memmove(name, name + start, size_t(len - start + 1));
    for (size_t n = std::strlen(name); n < 3; ++n) name[n] = '_', name[n + 1] = 0;
    SafeCopy(LocalUserName, name, CONN_USER_NAME);
}

void SendNewUser(JoinScreen* j) {
    ValidateSelectedCar();
    const int language = FindLanguage(SelectedLanguageName());
    uint8_t packet[68] = {MP_NEW_USER, 0, 0, uint8_t(language > 0 ? language : 0)};
    SafeCopy(reinterpret_cast<char*>(packet + 4), Options.plyName, 24);
    std::memcpy(packet + 28, Session.connections[0].plate, 8);
    SafeCopy(reinterpret_cast<char*>(packet + 36), Options.selectedCar, 32);
    SendToConnection(0, packet, 68);
    ConnRecord::Flush(&ConnTable.records[0], false);
    if (HostLinkLost()) {
        End(j, "Error sending connection result");
        return;
    }
    SafeCopy(j->nameAtJoin, Options.plyName, sizeof j->nameAtJoin);
    CreateSessionRace();
    ResetSession(0, SESSION_CONNECTIONS);
    Session.stepLead = FLOW_STEP_LEAD;
    ResetInitialCounts();
    SetState(j, 26);
}

// State 28: the session runs; the first flow step played ends the join.
void FirstMessages(JoinScreen* j) {
    World* w = CurrentWorld;
    if (w && w->IsLoading()) w->LoadStep();
    UpdateNetTime();
    NetFrameUpdate();
    if (Session.sessionEndRequest || HostLinkLost()) {
        End2(j, "Did not receive messages from all guests", "Lost connection to host");
        return;
    }
    Status(j, "Waiting for first messages");
    while (int64_t(ProcessedSteps()) < int64_t(NetworkTime()) - PlayoutDelaySteps() && HasUnprocessedSteps()) {
        NetStep();
        j->firstStepPlayed = true;
    }
    if (j->firstStepPlayed) {
        const ConnInfo& own = Session.connections[Session.localIndex];
        if (std::strncmp(own.playerName, j->nameAtJoin, SESSION_NAME_BYTES) != 0) {
            char line[96];
            std::snprintf(line, sizeof line, "%s : %s", NumberedMessage(kMsgNameUsed), own.playerName);
            Msg(line, ErrorColour());
        }
        Msg("Ready...", Info());
        LogF("joined %s as connection %d of %d", JoinSettings.shownName, Session.localIndex,
             Session.connectionCount);
        RequestPositionUpdates(JoinSettings.udpReplyReceived || UdpFlags[0] ? 0 : 1, true);
        ForgetViewState();  // the host hears this guest's view from the next frame
        Terminate(&j->head);
        return;
    }
    if (Waited(j) > kFirstMessagesWaitMs) End(j, "Did not receive messages from all guests");
}

void RunState(JoinScreen* j) {
    switch (j->state) {
        case JOIN_FORM:
            // A reconnect starts by itself once; after a failure the form
            // waits for the user like any other.
            if (j->kind == JOIN_KIND_RECONNECT && j->clock - j->lastUdpSend > kReconnectDelayMs) {
                j->kind = JOIN_KIND_HOST;
                StartJoin(&j->head);
            }
            return;
        case JOIN_FIND_USER:
        case JOIN_FIND_HOST: {
            if (!NetInit(0, &j->head)) {
                Back(j, nullptr);
                return;
            }
            EnsureUserName();
            const bool user = j->state == JOIN_FIND_USER;
            if (!user && JoinSettings.hostName[0])
                SafeCopy(Options.serverName, JoinSettings.hostName, sizeof Options.serverName);
            Status(j, "Connecting to master server");
            CloseMasterLink();  // a link left up by an earlier user is not this request's
            if (!StartMasterThread(user ? MASTER_FIND_USER : MASTER_FIND_HOST)) {
                Back(j, "Could not create master thread");
                return;
            }
            SetState(j, user ? JOIN_MASTER_USER_LINK : JOIN_MASTER_HOST_LINK);
            return;
        }
        case JOIN_MASTER_USER_LINK:
        case JOIN_MASTER_HOST_LINK:
            Status(j, "Connecting to master server");
            if (MasterError.load() != MASTER_ERROR_NONE) {
                ShowMasterError(&j->head);
                Back(j, nullptr);
            } else if (MasterLinkUp()) {
                SetState(j, j->state == JOIN_MASTER_USER_LINK ? JOIN_WAIT_USER : JOIN_WAIT_HOST_ADDRESS);
            }
            return;
        case JOIN_WAIT_USER:
        case JOIN_WAIT_HOST_ADDRESS: {
            Status(j, "Waiting for host info");
            const int waiting = j->state;
            const bool up = PollMaster(ReplyHandler) != 0;
            if (j->state != waiting || j->end) return;
            if (!up)
                Back(j, j->refused ? nullptr : "Error while waiting for reply");
            else if (Waited(j) > kMasterWaitMs)
                Back(j, "No reply from master server");
            return;
        }
        case JOIN_LEAVE_MASTER:
            CloseMasterLink();
            Status(j, "Connecting to host");
            SetState(j, JOIN_CONNECTING_ANNOUNCED);
            return;
        case JOIN_CONNECT:
            Status(j, "Connecting to host");
            SetState(j, JOIN_CONNECTING);
            return;
        case JOIN_CONNECTING:
        case JOIN_CONNECTING_ANNOUNCED: {
            if (!NetInit(0, &j->head)) {
                Back(j, nullptr);
                return;
            }
            j->slot = FindFreeConnectSlot();
            if (j->slot < 0) {
                Back(j, "No connection slots available");
                return;
            }
            EnsureUserName();
            const int purpose = j->state == JOIN_CONNECTING_ANNOUNCED ? HANDSHAKE_SEND_TRACK : HANDSHAKE_DIRECT_JOIN;
            if (!ClientConnect(j->slot, JoinSettings.connectAddress, JoinSettings.connectPort, purpose)) {
                Back(j, "Could not create connect thread");
                return;
            }
            SetState(j, JOIN_WORKER);
            return;
        }
        case JOIN_WORKER: {
            plat::Lock(&NetLock);
            const ConnectSlot s = ConnectSlots[j->slot];
            plat::Unlock(&NetLock);
            if (s.progress == 2) {
                Status(j, "Waiting for track info");
                SetState(j, JOIN_WAIT_TRACK);
                return;
            }
            if (s.result != CONNECT_NONE) {
                ShowConnectSlotError(&j->head, j->slot);
                Log(ConnectResultText(s.result));
                Back(j, nullptr);
                return;
            }
            Status(j, "Connecting to host");
            if (Waited(j) > kReplyWaitMs) {
                plat::Lock(&NetLock);
                const bool stillNothing = ConnectSlots[j->slot].progress == 0;
                if (stillNothing) CancelConnectSlot(j->slot);
                plat::Unlock(&NetLock);
                if (stillNothing) {
                    ConnRecord::Clear(&ConnTable.records[0]);
                    Back(j, "Connect timed out");
                }
            }
            return;
        }
        case JOIN_WAIT_TRACK:
            AcceptGuests(&j->head, ReplyHandler);
            Status(j, "Waiting for track info");
            if (j->state == JOIN_WAIT_TRACK && !j->end && (HostLinkLost() || Waited(j) > kReplyWaitMs))
                Back(j, j->refused ? nullptr : "Did not receive track info");
            return;
        case 12:
            Status(j, "Changing lighting");
            SetState(j, 13);
            return;
        case 13:
            Status(j, "Changing lighting");
            if (CurrentWorld && CurrentWorld->environment != Session.environment)
                CurrentWorld->SetEnvironment(Session.environment);
            SetState(j, JOIN_LOADING);
            return;
        case JOIN_LOAD_TRACK:
            Status(j, "Loading track");
            SetState(j, JOIN_LOADING);
            return;
        case JOIN_LOADING: {
            AcceptGuests(&j->head, ReplyHandler);
            World* w = CurrentWorld;
            const bool same = w && CompareNoCase(w->trackName, Session.trackName) == 0 && !w->loadFailed;
            if (same && !w->IsLoading()) {
                SendHandshake(HANDSHAKE_SEND_TRACK, 0);
                SetState(j, JOIN_WAIT_TRACK);
                return;
            }
            if (same) {
                for (int k = 0; k < kLoadStepsPerFrame && w->IsLoading(); ++k) w->LoadStep();
                if (w->loadFailed) {
                    End(j, "Could not load track");
                    return;
                }
                SendAlive(j, "loading track");
                return;
            }
            if (!LoadSessionTrack()) End(j, "Could not load track");
            return;
        }
        case JOIN_WAIT_SKINS:
            AcceptGuests(&j->head, ReplyHandler);
            Status(j, "Waiting for skin info");
            if (j->state == JOIN_WAIT_SKINS && !j->end && Waited(j) > kReplyWaitMs)
                End(j, "Did not receive skin info");
            return;
        case JOIN_SKIN: {
            SkinEntry& e = j->skins[j->skinIndex];
            if (!e.download) {
                SendAlive(j, "preload skin");
                char line[32];
                std::snprintf(line, sizeof line, "Skin : %d", j->skinIndex);
                Status(j, line);
                NextSkin(j);
            } else {
                RequestSkinDownload(e.carCode, e.name);
                SendAlive(j, "get skin");
                SetState(j, JOIN_SKIN_DOWNLOAD);
            }
            return;
        }
        case JOIN_SKIN_DOWNLOAD: {
            const SkinEntry& e = j->skins[j->skinIndex];
            StartNextSkinDownload();
            if (const char* result = TakeSkinDownloadResult()) Msg(result, ErrorColour());
            if (!SkinDownloadPending(e.carCode, e.name)) {
                if (CarSkinFileExists(e.carCode, e.name)) ++j->downloaded;
                NextSkin(j);
                return;
            }
            char line[64];
            FormatSkinProgress(line, sizeof line, j->downloaded + 1, j->toDownload);
            Status(j, line);
            SendAlive(j, "download skin");
            return;
        }
        case JOIN_WELCOME:
            AcceptGuests(&j->head, ReplyHandler);
            if (int32_t(j->clock - j->welcomeEnd) < 0) {
                SendAlive(j, "welcome pause");
                return;
            }
            SendHandshake(HANDSHAKE_CONNECT, 0);
            j->lastConnect = j->clock;
            j->queuePosition = 0;
            SetState(j, JOIN_WAIT_OK);
            return;
        case JOIN_WAIT_OK: {
            AcceptGuests(&j->head, ReplyHandler);
            if (j->state != JOIN_WAIT_OK || j->end) return;
            if (j->queuePosition == 0) {
                Status(j, "Waiting for OK");
            } else {
                char line[48];
                std::snprintf(line, sizeof line, "Queue position : %d", j->queuePosition);
                Status(j, line);
                if (j->clock - j->lastConnect >= kConnectRepeatMs) {
                    SendHandshake(HANDSHAKE_CONNECT, 0);
                    j->lastConnect = j->clock;
                }
            }
            if (HostLinkLost() || Waited(j) > kReplyWaitMs) Back(j, j->refused ? nullptr : "Did not receive OK");
            return;
        }
        case JOIN_UDP: {
            Status(j, "Making UDP connection");
            if (!UDPSetup(JoinSettings.connectAddress, JoinSettings.connectPort)) {
                Back(j, "Could not create UDP connection");
                return;
            }
            if (plat::SendSocket(SessionUdpSocket, UdpTestText, 4) != 4) {
                Back(j, "Could not send UDP packet");
                return;
            }
            NetDebugMsg("UDP : Send", Info());
            j->lastUdpSend = j->clock;
            j->rulesReceived = false;
            SetState(j, JOIN_WAIT_GUEST_INFO);
            return;
        }
        case JOIN_WAIT_GUEST_INFO:
            AcceptGuests(&j->head, ReplyHandler);
            // The host's UDP reply may come now.
            {
                uint8_t data[256];
                for (int k = 0; k < 16 && SessionUdpSocket != plat::NO_SOCKET; ++k) {
                    const int n = plat::ReceiveDatagram(SessionUdpSocket, data, sizeof data, nullptr);
                    if (n < 0) break;
                    if (n == 4 && std::memcmp(data, UdpTestText, 4) == 0) JoinSettings.udpReplyReceived = 1;
                }
            }
            if (j->state != JOIN_WAIT_GUEST_INFO || j->end) return;
            Status(j, "Waiting for guest info");
            if (!j->rulesReceived && j->clock - j->lastUdpSend >= kUdpRepeatMs) {
                plat::SendSocket(SessionUdpSocket, UdpTestText, 4);
                NetDebugMsg("UDP : Send Again", Info());
                j->lastUdpSend = j->clock;
            }
            if (HostLinkLost())
                End2(j, "Did not receive guest info", "Lost connection to host");
            else if (Waited(j) > kReplyWaitMs)
                End(j, "Did not receive guest info");
            return;
        case 24:
        case JOIN_NEW_USER:
            if (CurrentWorld && CurrentWorld->environment != Session.environment)
                CurrentWorld->SetEnvironment(Session.environment);
            SendNewUser(j);
            return;
        case 26:
            Status(j, "Waiting for driver info");
            SetState(j, JOIN_WAIT_DRIVERS);
            return;
        case JOIN_WAIT_DRIVERS: {
            AcceptGuests(&j->head, InitialStateHandler);
            if (j->state != JOIN_WAIT_DRIVERS || j->end) return;
            char line[96];
            std::snprintf(line, sizeof line, "connections : %d  in race : %d  results : %d",
                          InitialCounts.connections, InitialCounts.players, InitialCounts.results);
            Status(j, line);
            if (HostLinkLost())
                End2(j, "Did not receive driver info", "Lost connection to host");
            else if (Waited(j) > kReplyWaitMs)
                End(j, "Did not receive driver info");
            return;
        }
        case JOIN_FIRST_MESSAGES: FirstMessages(j); return;
        default: return;
    }
}

void ClearPasswordsAnswer(ScreenProcess*, int, int) {
    ClearStoredPasswords();
    SaveStoredPasswords();
}

void AskToClearPasswords(ScreenProcess* screen) {
    AskYesNo(screen, ClearPasswordsAnswer, "Clear all stored host passwords?", nullptr, 0, 0, MESSAGE_MODE_NORMAL);
}

void DrawForm(JoinScreen* j) {
    if (!GraphicsEnabled) return;
    const Colour* c = &InterfacePalette[PAL_WHITE];
    AddButton(nullptr, -0.6f, -0.9f, 0.6f, -0.8f, 0, "Join host on :", 0, 0, BUTTON_KIND_TITLE, c, nullptr);
    // Buttons keep a pointer to their text: the rows live in the frame's lines.
    if (JoinSettings.byHostName) {
        AddButton(nullptr, -0.6f, -0.6f, 0.6f, -0.5f, 0, FrameLinef("Host name : %s", JoinSettings.hostName), 0, 1,
                  BUTTON_KIND_ROW, c, nullptr);
    } else {
        AddButton(nullptr, -0.6f, -0.6f, 0.6f, -0.5f, 0, FrameLinef("Host IP address : %s", JoinSettings.hostIp), 0,
                  1, BUTTON_KIND_ROW, c, nullptr);
        AddButton(nullptr, -0.6f, -0.5f, 0.6f, -0.4f, 0, FrameLinef("Host port : %s", JoinSettings.hostPort), 0, 1,
                  BUTTON_KIND_ROW, c, nullptr);
    }
    AddButton(nullptr, -0.6f, -0.4f, 0.6f, -0.3f, 0, "Host password :", 0, 1, BUTTON_KIND_ROW, c, nullptr);
    if (j->state == JOIN_FORM) {
        AddButton(&j->head, 0.65f, 0.85f, 1.0f, 1.0f, 1, "start",
                  0, 0, BUTTON_KIND_CORNER, c, [](ScreenProcess* s, int, intptr_t) { StartJoin(s); });
        AddButton(&j->head, -1.0f, 0.85f, -0.65f, 1.0f, 0, "back", 0, 0, BUTTON_KIND_CORNER, c,
                  [](ScreenProcess* s, int, intptr_t) { Terminate(s); });
        AddButton(&j->head, -0.6f, 0.5f, 0.6f, 0.6f, 0, FrameLinef("clear all passwords (%d)", StoredPasswords.count),
                  0, 0, BUTTON_KIND_ROW, c, [](ScreenProcess* s, int, intptr_t) { AskToClearPasswords(s); });
    } else {
        AddButton(nullptr, -0.6f, 0.2f, 0.6f, 0.3f, 0, j->status, 0, 0, BUTTON_KIND_LABEL, c, nullptr);
        AddButton(&j->head, -1.0f, 0.85f, -0.65f, 1.0f, 0, "cancel", 0, 0, BUTTON_KIND_CORNER, c,
                  [](ScreenProcess* s, int, intptr_t) {
                      JoinScreen* js = reinterpret_cast<JoinScreen*>(s);
                      Back(js, nullptr);
                  });
    }
}

// Leaves the session the join made.
void LeaveJoin(JoinScreen* j) {
    (void)j;
    SetMultiplayerState(false);
    FreeSessionWorldAndRace();
    NetReset();
    ResetLocalSession();
}

ScreenProcess* Frame(ScreenProcess* process) {
    JoinScreen* j = reinterpret_cast<JoinScreen*>(process);
    if (!process->alive || CloseAllScreens) {
        if (process->alive) LeaveJoin(j);
        // The master link serves the screen while it looks a host or a user up.
        if (j->state >= JOIN_FIND_USER && j->state <= JOIN_WAIT_HOST_ADDRESS) CloseMasterLink();
        if (g_join == j) g_join = nullptr;
        if (ActiveScreen == process) SetActiveScreen(process->parent);
        delete j;
        return nullptr;
    }
    if (ProcessPrologue(process)) {
        RunSub(process);
        return process;
    }
    j->clock = RealTimeMs;
    if (j->end) {
        LeaveJoin(j);
        Terminate(process);
        return process;
    }
    RunState(j);
    if (process->alive) DrawForm(j);
    return process;
}

void Key(ScreenProcess* process, int key) {
    JoinScreen* j = reinterpret_cast<JoinScreen*>(process);
    if ((key == 'N' || key == 'n') && CtrlDown) {
        ToggleSound();
        return;
    }
    if (j->state != JOIN_FORM) return;
    if (key == 13) StartJoin(process);
    if (key == 27 || key == 'Q' || key == 'q' || key == 'X' || key == 'x') {
        ResetLocalSession();
        Terminate(process);
    }
}

}  // namespace

ScreenProcess* JoinScreenProcess() { return g_join ? &g_join->head : nullptr; }
int JoinScreenState() { return g_join ? g_join->state : -1; }
int JoinScreenKind() { return g_join ? g_join->kind : -1; }
const char* JoinStatusText() { return g_join ? g_join->status : ""; }

ScreenProcess* OpenJoinScreen(ScreenProcess* parent, const char* host, const char* port, const char* password,
                              int kind, int) {
    if (g_join) return &g_join->head;
    JoinScreen* j = new JoinScreen{};
    InitProcess(&j->head, parent, Frame, Key, ProcessButtonsForward, "multi", 1, 0);
    if (parent) AddSub(parent, &j->head);
    SetActiveScreen(&j->head);
    g_join = j;
    j->kind = kind;
    j->clock = RealTimeMs;
    j->lastUdpSend = j->clock;
    Session.maxCars = MAX_CARS;
    SetSessionRules(0xFFFFF, 0);
    JoinSettings.udpReplyReceived = 0;
    const char* h = host ? host : "";
    uint32_t ip = 0;
    JoinSettings.byHostName = !plat::ParseIpv4(h, &ip);
    SafeCopy(JoinSettings.hostIp, JoinSettings.byHostName ? "" : h, sizeof JoinSettings.hostIp);
    SafeCopy(JoinSettings.hostName, JoinSettings.byHostName ? h : "", sizeof JoinSettings.hostName);
    SafeCopy(JoinSettings.hostPort, port ? port : "", sizeof JoinSettings.hostPort);
    SafeCopy(JoinSettings.password, password ? password : "", sizeof JoinSettings.password);
    // A host joined before with a password has it filled in.
    LoadStoredPasswords();
    if (!JoinSettings.password[0] && kind != JOIN_KIND_FIND_USER)
        LookUpStoredPassword(HostPasswordKey(), JoinSettings.password);
    if (kind == JOIN_KIND_FIND_USER) {
        if (h[0]) SafeCopy(Options.findUser, h, sizeof Options.findUser);
        JoinSettings.hostName[0] = 0;
        GuestTicket = GuestTicketWords{};
        SetState(j, JOIN_FIND_USER);
    }
    else if (kind == JOIN_KIND_HOST && h[0])
        StartJoin(&j->head);
    return &j->head;
}

void StartJoin(ScreenProcess* screen) {
    JoinScreen* j = reinterpret_cast<JoinScreen*>(screen);
    if (!j) return;
    NetReset();
    j->refused = false;
    j->end = false;
    j->welcome[0] = 0;
    j->welcomeShown = false;
    j->welcomePause = 0;
    j->skinCount = j->skinIndex = j->toDownload = j->downloaded = 0;
    j->lastAlive = 0;
    j->passwordAnswered = false;
    GuestTicket = GuestTicketWords{};
    if (!Options.plyName[0]) {
        ShowAndLog(j, "Driver name is empty");
        return;
    }
    if (!JoinSettings.viaMaster && !JoinSettings.byHostName) {
        if (!IsLocalNetworkAddress(JoinSettings.hostIp)) {
            ShowAndLog(j, "You must enter a valid local network IP address");
            return;
        }
        SafeCopy(JoinSettings.connectAddress, JoinSettings.hostIp, sizeof JoinSettings.connectAddress);
        SafeCopy(JoinSettings.connectPort, JoinSettings.hostPort, sizeof JoinSettings.connectPort);
        SetState(j, JOIN_CONNECT);
    } else {
        SetState(j, 3);
    }
}

void JoinReply(int n, const uint8_t* p) {
    JoinScreen* j = g_join;
    if (!j || j->end) return;
    const int state = j->state;
    switch (n) {
        case 2:
            if (state == JOIN_WAIT_OK) {
                j->useMaster = p[0];
                j->queuePosition = p[1];
                if (p[1] == 0)
                    SetState(j, JOIN_UDP);
                else
                    j->stateStart = j->clock;  // the queue moves: the wait starts again
                return;
            }
            if (state == JOIN_WAIT_GUEST_INFO && p[0] == 0 && p[1] == 1) {
                j->queuePosition = 1;
                j->lastConnect = j->clock;
                SetState(j, JOIN_WAIT_OK);
                return;
            }
            End(j, "Unexpected OK packet");
            return;
        case 4:
            if (state != JOIN_WAIT_TRACK) {
                End(j, "Unexpected request");
                return;
            }
            {
                const uint32_t challenge = plat::LoadLe32(p);
                if ((challenge & 1) && !JoinSettings.password[0]) {
                    Back(j, NumberedMessage(kMsgPrivateHost));
                    return;
                }
                SendHandshake(HANDSHAKE_SEND_TRACK, CrcAddString(challenge, JoinSettings.password));
                j->passwordAnswered = JoinSettings.password[0] != 0;
                j->stateStart = j->clock;
            }
            return;
        case 16:
            if (state != JOIN_WAIT_GUEST_INFO) {
                End(j, "Unexpected guest packet");
                return;
            }
            SetSessionRules(plat::LoadLe32(p), plat::LoadLe32(p + 4));
            j->rulesReceived = true;
            j->connectionOptions = p[10];
            Session.connectionOptions = p[10];
            {
                uint8_t ack[16] = {'R', 'U', 'L', 'E', 'S'};
                if (!SendOnHostLink(ack, 16)) End(j, "Error replying to host");
            }
            return;
        case 20:
            if (state != JOIN_WAIT_HOST_ADDRESS) {
                End(j, "Unexpected server packet");
                return;
            }
            HostAddressReply(j, p);
            return;
        case 40:
            if (state != JOIN_WAIT_USER) {
                End(j, "Unexpected server packet");
                return;
            }
            UserFoundReply(j, p);
            return;
        case 32: {
            char text[33] = {};
            std::memcpy(text, p, 32);
            const char* shown = TranslateIfNumbered(text);
            char line[96];
            std::snprintf(line, sizeof line, "Refused by host : %s", shown);
            Log(line);
            ShowMessage(&j->head, shown);
            j->refused = true;
            return;
        }
        case 44:
        case 244:
            if (state != JOIN_WAIT_TRACK) {
                End(j, "Unexpected track packet");
                return;
            }
            TrackPacket(j, n, p);
            return;
        case 68:
            if (state != JOIN_WAIT_GUEST_INFO) {
                End(j, "Unexpected guest packet");
                return;
            }
            HostInformation(j, p);
            return;
        case 196:
            if (state != JOIN_WAIT_SKINS) {
                End(j, "Unexpected server packet");
                return;
            }
            SkinChunk(j, p);
            return;
        default: End(j, "Unexpected size packet"); return;
    }
}
