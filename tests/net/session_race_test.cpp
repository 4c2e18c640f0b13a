// A multiplayer race of three sides on the default track: the test process
// hosts and forks two guests, each a process of its own with its own copy
// of the loaded track, linked to the host by real TCP and UDP sockets on
// 127.0.0.1. The host sends each guest the session's initial state and
// aligns its clock; the guests ask to join, send their car choices and
// report ready, and the race starts at the same flow step everywhere. One
// guest's car is driven by a computer driver (its car states go by UDP),
// the other's by a scripted law (by TCP). All three processes run their
// frames in lock-step on one shared clock. Every side reports its sync
// reports and results, which must agree.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/options.h"
#include "base/text.h"
#include "car/car.h"
#include "car/car_fixture.h"
#include "car/carcatalogue.h"
#include "devices/controls.h"
#include "net/connections.h"
#include "net/controlpackets.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/initialstate.h"
#include "net/mprace.h"
#include "net/packetcheck.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "net_fixture.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "race/gameview.h"
#include "race/gameview_parts_standin.h"
#include "race/scripted_driver.h"
#include "race/services.h"
#include "race/session.h"
#include "screens/setupscreen.h"
#include "shell/commands.h"
#include "shell/mainloop.h"
#include "shell/messagelist.h"
#include "world/track_fixture.h"
#include "world/world.h"

namespace {

constexpr uint32_t kFrameMs = 20;
constexpr int kGuests = 2;
// The race's laps, and a bound on its frames (the race takes about seven
// minutes of race time).
constexpr int kRaceLaps = 3;
constexpr int kMostFrames = 15 * 60 * 50;

// What a side reports when it ends.
struct SideReport {
    int32_t reports = 0;
    uint8_t report[64][SYNC_REPORT_BYTES];
    int32_t results = 0;
    RaceResult result[4];
    uint8_t verdict = 0;
    uint8_t confirmed = 0;
    int32_t raceSteps = 0;
    int32_t stateEntries = 0;  // car states taken from the others
    char systemText[128] = "";
};

// One side's view of the race under way.
struct Side {
    bool host = false;
    int index = 0;  // the connection index of the side
    ScriptedDriver scripted;
    bool scriptedOwn = false;
    bool joinAsked = false, infoSent = false, readySent = false;
    bool joined = false;  // the initial state has been taken (guests)
    SideReport out;
    uint8_t lastReport[SYNC_REPORT_BYTES] = {};
    uint32_t lastPositionStep[RACE_PLAYER_SLOTS] = {};
};
Side Me;

// A guest takes the initial state until its session state, then the flow.
void GuestFrameHandler(int c, int n, const uint8_t* p) {
    if (Me.joined) {
        OnReceivedFrame(c, n, p);
        return;
    }
    const int r = JoinInitialState(n, p);
    if (r < 0) {
        ConnRecord::Close(&ConnTable.records[0]);
        return;
    }
    if (r == 1) {
        Me.joined = true;
        // Both guests are admitted at once and hear the whole table: each
        // is told which connection it is.
        Session.localIndex = Me.index;
        Session.stepLead = FLOW_STEP_LEAD;
        StopFrameCutting();
    }
}

// The setup screen's part: the session steps while nobody drives, and the
// race once every connection with a driver is ready.
void SetupFrame() {
    UpdateNetTime();
    if (!Me.host) {
        ConnRecord* r = &ConnTable.records[0];
        if (r->socket != plat::NO_SOCKET) ConnRecord::Receive(r, GuestFrameHandler);
        if (!Me.joined) return;
    }
    NetFrameUpdate();
    // The step that plays the last ready message starts the race on every
    // side (its cars are read from the data folder).
    carfx::InDataRoot root;
    while (int64_t(ProcessedSteps()) < int64_t(NetworkTime()) - PlayoutDelaySteps() &&
           HasUnprocessedSteps() && !CurrentGameView)
        NetStep();
    if (CurrentGameView && Me.scriptedOwn && !Me.scripted.car && CurrentGameView->ownCar) {
        Me.scripted.car = CurrentGameView->ownCar;
        Me.scripted.Plan(CurrentWorld->lapPath);
    }
}

// A guest's part of joining: its driver's request, its car choice once the
// host admitted it, and its readiness once the car choice was played.
void GuestJoins(bool computerDriver) {
    if (!Me.joined || CurrentGameView || !CurrentRace) return;
    if (!Me.joinAsked) {
        Me.joinAsked = true;
        SafeCopy(Options.selectedCar, CarName(0), sizeof Options.selectedCar);
        if (computerDriver)
            SendAIJoinRequest();
        else
            SendJoinRequest(0);
        return;
    }
    PlayerSlot* own = CurrentRace->PlayerByConnection(uint8_t(Me.index), nullptr);
    for (int i = 0; !own && i < CurrentRace->playerCount; ++i)
        if (CurrentRace->players[i].desc.connectionId == Me.index) own = &CurrentRace->players[i];
    if (!own) return;
    if (!Me.infoSent) {
        Me.infoSent = true;
        own->SendCarInfo(0, CarName(0), 0);
        // The scripted driver needs no clutch pedal: the automatic clutch of
        // the driver's control flags.
        if (Me.scriptedOwn) {
            const uint8_t flags[4] = {MP_PLAYER_FLAGS2, own->desc.playerId, 0x00, 0x02};
            QueueGamePacket(flags, 4);
        }
        return;
    }
    if (!Me.readySent && own->carInfo.carName[0] && Session.connections[Me.index].joinRequestPending == 0) {
        Me.readySent = true;
        const uint8_t ready[4] = {MP_READY, 1, 0, 0};
        QueueGamePacket(ready, 4);
    }
}

// Notes a new sync report of the side, and the race's confirmed results.
void NoteState() {
    const uint8_t* own = Session.connections[Session.localIndex].syncReport;
    if (own[0] == MP_SYNC_REPORT && std::memcmp(own, Me.lastReport, SYNC_REPORT_BYTES) != 0 &&
        Me.out.reports < 64) {
        std::memcpy(Me.lastReport, own, SYNC_REPORT_BYTES);
        std::memcpy(Me.out.report[Me.out.reports++], own, SYNC_REPORT_BYTES);
    }
    if (RaceSession* race = CurrentRace) {
        for (int i = 0; i < race->playerCount && i < RACE_PLAYER_SLOTS; ++i) {
            const PlayerSlot& s = race->players[i];
            if (s.positionStep != Me.lastPositionStep[i]) {
                Me.lastPositionStep[i] = s.positionStep;
                ++Me.out.stateEntries;
            }
        }
        Me.out.raceSteps = int32_t(race->stepCounter);
        bool confirmed = race->resultCount == kGuests;
        for (int r = 0; r < race->resultCount; ++r)
            confirmed &= (race->results[r].flags & RESULT_CONFIRMED) != 0;
        Me.out.confirmed = confirmed ? 1 : 0;
    }
    Me.out.verdict = Session.lastSyncVerdict;
    for (int i = 0; i < MESSAGE_LINES; ++i)
        if (std::strstr(MessageLines[i].text, "OOS -")) SafeCopy(Me.out.systemText, MessageLines[i].text, 128);
}

// One frame of the side at the shared time.
void SideFrame(uint32_t timeMs) {
    plat::SetTestClock(true, timeMs);
    FrameTimeMs = kFrameMs;
    ScaledFrameTimeMs = int32_t(kFrameMs);
    ProgramTimeMs += kFrameMs;
    if (!Me.host) GuestJoins(!Me.scriptedOwn);
    if (CurrentGameView) {
        // The own car goes when the side leaves the race (a guest caught
        // out of sync): the scripted driver drives no car that is gone.
        if (Me.scripted.car && Me.scripted.car != CurrentGameView->ownCar) Me.scripted.car = nullptr;
        if (Me.scripted.car) {
            const bool go = CurrentWorld->startPhase >= 4 && CurrentRace->RaceTime() > 0;
            Me.scripted.Think(CurrentWorld->lapPath, go);
            Me.scripted.ToController();
        }
        CurrentGameView->Frame();
    } else {
        SetupFrame();
    }
    NoteState();
}

void FillResults() {
    const RaceSession* race = CurrentRace;
    Me.out.results = race ? race->resultCount : 0;
    for (int r = 0; r < Me.out.results && r < 4; ++r) Me.out.result[r] = race->results[r];
}

// ---- The control channel of the lock-step ------------------------------------

struct Command {
    uint8_t kind;  // 'F' a frame, 'X' spoil the own car, 'E' end
    uint8_t spare[3];
    uint32_t time;
};

bool ReadFully(int fd, void* data, size_t n) {
    uint8_t* p = static_cast<uint8_t*>(data);
    while (n > 0) {
        const ssize_t r = read(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

bool WriteFully(int fd, const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const ssize_t r = write(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// A guest's whole life: frames on command, then its report.
[[noreturn]] void GuestMain(int control) {
    Command c{};
    while (ReadFully(control, &c, sizeof c)) {
        if (c.kind == 'E') break;
        if (c.kind == 'X' && CurrentRace) {
            // The own car's engine made stronger here than the others know it.
            if (PlayerSlot* own = CurrentRace->PlayerByConnection(uint8_t(Me.index), nullptr))
                if (own->car) own->car->engine.maxPower *= 1.25f;
        }
        if (c.kind == 'F') SideFrame(c.time);
        const uint8_t done = Me.out.confirmed ? 'C' : 'D';
        if (!WriteFully(control, &done, 1)) break;
    }
    FillResults();
    WriteFully(control, &Me.out, sizeof Me.out);
    _exit(0);
}

// ---- The test ------------------------------------------------------------------

class SessionRace : public ::testing::Test {
protected:
    static void SetUpTestSuite() { carfx::Prepare(); }

    void SetUp() override {
        InitNetLock();
        netfix::ResetNet();
        track = std::make_unique<trackfix::LoadedTrack>("velkorring", "VE", 1);
        ASSERT_TRUE(track->opened);
        CurrentWorld = track->world;
        race.reset(new RaceSession);
        race->Reset();
        race->laps = kRaceLaps;
        std::strcpy(race->trackName, "velkorring");
        CurrentRace = race.get();
        // The game setup screen's record: the race starts as its game view
        // (SetupFrame below plays the screen's part itself).
        setup = std::make_unique<SetupScreen>();
        CurrentSetup = setup.get();
        ResetLocalSession();
        SetSessionTrack("velkorring", 1, 0, 0);
        ResetGameViewPartsStandIn();
        SetDefaultControls();
        SteeringInputMode = 1;
        DedicatedMode = 0;
        // No side records a replay (the three would share its file).
        savedAutoSave = Options.mprAutoSave;
        Options.mprAutoSave = 0;
        ProgramTimeMs = StepClockBaseMs = 0;
        plat::SetTestClock(true, 0);
        Me = Side{};
    }

    void TearDown() override {
        for (int g = 0; g < kGuests; ++g) {
            if (guests[g].pid > 0) {
                kill(guests[g].pid, SIGKILL);
                waitpid(guests[g].pid, nullptr, 0);
            }
            if (guests[g].control >= 0) close(guests[g].control);
            plat::CloseSocket(guests[g].hostEnd);
        }
        if (CurrentGameView) {
            GameView::RequestLeave();
            CurrentGameView->Frame();
        }
        if (race) race->FreePlayerObjects();
        CurrentRace = nullptr;
        CurrentSetup = nullptr;
        CurrentWorld = nullptr;
        GameMode = 0;
        SteeringInputMode = 0;
        netfix::ResetNet();
        plat::CloseSocket(SessionUdpSocket);
        SessionUdpSocket = plat::NO_SOCKET;
        ResetLocalSession();
        plat::SetTestClock(false);
        Options.mprAutoSave = savedAutoSave;
    }

    struct Guest {
        pid_t pid = -1;
        int control = -1;
        plat::SocketHandle hostEnd = plat::NO_SOCKET, guestEnd = plat::NO_SOCKET, udp = plat::NO_SOCKET;
        plat::NetAddress udpAddress{};
        SideReport report;
    };

    // Sockets, the session of three and the two guest processes. The
    // guest at connection 1 has a computer driver and sends its car states
    // by UDP; the one at 2 drives by a scripted law, by TCP.
    void StartSession() {
        netfix::Listener listener;
        SessionUdpSocket = plat::OpenUdpSocket();
        ASSERT_TRUE(plat::BindSocket(SessionUdpSocket, plat::NetAddress{plat::IPV4_LOOPBACK, 0}));
        plat::SetNonBlocking(SessionUdpSocket);
        plat::NetAddress hostUdp{};
        ASSERT_TRUE(plat::SocketLocalAddress(SessionUdpSocket, &hostUdp));
        for (Guest& g : guests) {
            g.guestEnd = plat::OpenTcpSocket();
            ASSERT_TRUE(
                plat::ConnectSocket(g.guestEnd, plat::NetAddress{plat::IPV4_LOOPBACK, listener.port}));
            g.hostEnd = listener.Accept();
            ASSERT_NE(g.hostEnd, plat::NO_SOCKET);
            plat::SetNonBlocking(g.guestEnd);
            g.udp = plat::OpenUdpSocket();
            ASSERT_TRUE(plat::BindSocket(g.udp, plat::NetAddress{plat::IPV4_LOOPBACK, 0}));
            ASSERT_TRUE(plat::ConnectSocket(g.udp, hostUdp));
            plat::SetNonBlocking(g.udp);
            ASSERT_TRUE(plat::SocketLocalAddress(g.udp, &g.udpAddress));
        }
        // The host's session: its own connection and the two guests, whose
        // records take part once they are admitted; the host's first
        // closed step before.
        ResetSession(kGuests + 1, 0);
        FlushOutgoingBundle();
        Session.stepLead = FLOW_STEP_LEAD;
        // The race settings of the session, as the race object has them.
        Session.raceLaps = race->laps;
        Session.wind = race->wind;
        Session.qualifyingMinutes = race->qualifyingMinutes;
        Session.packetRate = 6;
        std::strcpy(Session.connections[0].playerName, "Host");
        for (int g = 0; g < kGuests; ++g) {
            ConnInfo& ci = Session.connections[g + 1];
            ci.ucid = uint8_t(g + 1);
            std::snprintf(ci.playerName, sizeof ci.playerName, "Guest %d", g + 1);
            std::snprintf(ci.userName, sizeof ci.userName, "guest%d", g + 1);
            ConnRecord* r = &ConnTable.records[g];
            ConnRecord::Clear(r);
            r->socket = guests[g].hostEnd;
            r->selectedEvents = CONN_EVENTS_STREAM;
            r->sending = 1;
            r->connectionNumber = uint8_t(g + 1);
            r->ucid = uint8_t(g + 1);
            r->udpAddress = guests[g].udpAddress;
            r->positionRoute = uint8_t(g);  // UDP, then TCP
            std::snprintf(r->userName, sizeof r->userName, "guest%d", g + 1);
            ASSERT_TRUE(TcpSendBuffer::Init(&r->sendBuffer));
            guests[g].hostEnd = plat::NO_SOCKET;  // the record owns it now
        }
        ConnTable.admitted = kGuests;
        SetMultiplayerState(true);
        // Each guest's start: the initial state, the clock, and an empty
        // bundle that starts its flow.
        for (int g = 0; g < kGuests; ++g) {
            SendInitialState(g);
            uint8_t clock[12] = {MP_CLOCK_SYNC};
            plat::StoreLe32(clock + 4, uint32_t(Session.processedSteps) + 1);
            plat::StoreLe32(clock + 8, Session.stepZeroNetTime);
            SendToConnection(g, clock, 12);
            const uint8_t start[6] = {5, FRAME_BUNDLE, OutgoingBundle[2], OutgoingBundle[3], 0, 0};
            QueueFrame(g, start, false);
        }
        FlushAllConnections();
        // The guests, each in its own process from here.
        for (int g = 0; g < kGuests; ++g) {
            int pair[2];
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(pair[0]);
                BecomeGuest(g);
                GuestMain(pair[1]);
            }
            close(pair[1]);
            guests[g].pid = pid;
            guests[g].control = pair[0];
        }
        for (Guest& g : guests) {
            plat::CloseSocket(g.guestEnd);
            plat::CloseSocket(g.udp);
            g.guestEnd = g.udp = plat::NO_SOCKET;
        }
        Me.host = true;
        Me.index = 0;
    }

    // In the child: the host's records go, the link to the host and the
    // own UDP socket stay, and the session waits for its initial state.
    void BecomeGuest(int g) {
        for (int k = 0; k < kGuests; ++k) {
            ConnRecord::CloseSocket(&ConnTable.records[k]);
            if (k != g) {
                plat::CloseSocket(guests[k].guestEnd);
                plat::CloseSocket(guests[k].udp);
            }
        }
        plat::CloseSocket(SessionUdpSocket);
        for (ConnRecord& r : ConnTable.records) ConnRecord::Clear(&r);
        ConnRecord* host = &ConnTable.records[0];
        host->socket = guests[g].guestEnd;
        host->selectedEvents = CONN_EVENTS_STREAM;
        host->sending = 1;
        host->connectionNumber = 0;
        TcpSendBuffer::Init(&host->sendBuffer);
        ConnTable.admitted = 1;
        SessionUdpSocket = guests[g].udp;
        LocalIsServer = 0;
        race->FreePlayerObjects();
        race->Reset();
        std::strcpy(race->trackName, "velkorring");
        ResetSession(0, SESSION_CONNECTIONS);
        std::snprintf(Options.plyName, sizeof Options.plyName, "Guest %d", g + 1);
        Me = Side{};
        Me.index = g + 1;
        Me.scriptedOwn = g == 1;
        SafeCopy(NextAIDriverName, "Robot", sizeof NextAIDriverName);
        if (Me.scriptedOwn) {
            ScriptedDriverSettings& s = Me.scripted.settings;
            s.aimDistance = 12.0f;
            s.aimTime = 0.25f;
            s.cornerAcceleration = 7.0f;
            s.brakeDeceleration = 6.0f;
            s.topSpeed = 55.0f;
            s.planAhead = 0.5f;
            s.topGear = CAR_GEARS - 1;
            Session.positionRouteRequest = 1;
        }
    }

    // Runs frames until the race's results are confirmed on every side or
    // frames run out; at the call's frame spoilAt the guest at connection 2
    // changes its car (with spoilAt -2 the frames all run). False when a
    // guest stopped answering.
    bool Run(int frames, int spoilAt = -1) {
        for (int f = 0; f < frames; ++f) {
            const uint32_t t = uint32_t(++framesRun) * kFrameMs;
            for (int g = 0; g < kGuests; ++g) {
                const Command c{uint8_t(f == spoilAt && g == 1 ? 'X' : 'F'), {}, t};
                if (!WriteFully(guests[g].control, &c, sizeof c)) return false;
            }
            SideFrame(t);
            bool everyone = Me.out.confirmed != 0;
            for (Guest& g : guests) {
                uint8_t done = 0;
                if (!ReadFully(g.control, &done, 1) || (done != 'D' && done != 'C')) return false;
                everyone &= done == 'C';
            }
            if (spoilAt < 0 && everyone) break;
        }
        return true;
    }

    // Ends the guests and takes their reports.
    void Collect() {
        for (Guest& g : guests) {
            const Command end{'E', {}, 0};
            ASSERT_TRUE(WriteFully(g.control, &end, sizeof end));
            ASSERT_TRUE(ReadFully(g.control, &g.report, sizeof g.report));
            int status = 0;
            ASSERT_EQ(waitpid(g.pid, &status, 0), g.pid);
            g.pid = -1;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        FillResults();
    }

    std::unique_ptr<trackfix::LoadedTrack> track;
    std::unique_ptr<RaceSession> race;
    std::unique_ptr<SetupScreen> setup;
    Guest guests[kGuests];
    int32_t savedAutoSave = 0;
    int framesRun = 0;  // frames of the shared clock so far
};

TEST_F(SessionRace, AHostAndTwoGuestsRaceThreeLapsAndAgreeOnEverySyncReportAndTheResults) {
    StartSession();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Run(kMostFrames));
    Collect();
    ASSERT_FALSE(HasFatalFailure());
    const SideReport& host = Me.out;
    EXPECT_TRUE(host.confirmed) << "race steps " << host.raceSteps << ", results " << host.results;
    ASSERT_GE(host.reports, 20) << "a sync check every 12 s";
    for (int g = 0; g < kGuests; ++g) {
        SCOPED_TRACE(g + 1);
        const SideReport& guest = guests[g].report;
        EXPECT_GT(guest.stateEntries, 100) << "the other cars' states reached this side";
        EXPECT_EQ(Session.connections[g + 1].leaveReason, 0);
        EXPECT_EQ(Session.connections[g + 1].inSyncConfirmed, 1);
        EXPECT_EQ(guest.verdict, 0);
        // The guest was there from the host's first check on; the host's
        // last check may still be on its way when the results are confirmed
        // (the guests run in processes of their own, and a busy machine
        // delivers late).
        ASSERT_GE(guest.reports, host.reports - 1);
        ASSERT_LE(guest.reports, host.reports);
        for (int k = 0; k < guest.reports; ++k)
            EXPECT_EQ(std::memcmp(guest.report[k], host.report[k], SYNC_REPORT_BYTES), 0) << "check " << k;
        ASSERT_EQ(guest.results, kGuests);
        for (int r = 0; r < kGuests; ++r) {
            EXPECT_STREQ(guest.result[r].name, host.result[r].name) << "place " << r;
            EXPECT_EQ(guest.result[r].laps, kRaceLaps);
            EXPECT_EQ(guest.result[r].totalTime, host.result[r].totalTime);
            EXPECT_EQ(guest.result[r].bestLap, host.result[r].bestLap);
            EXPECT_TRUE(guest.result[r].flags & RESULT_CONFIRMED);
        }
    }
    EXPECT_GT(host.stateEntries, 100);
    ASSERT_EQ(host.results, kGuests);
    for (int r = 0; r < kGuests; ++r) EXPECT_EQ(host.result[r].laps, kRaceLaps);
}

}  // namespace

namespace {

// The guest at connection 2 makes its car's engine stronger than the car
// data the others built it from; the next sync report that it sends shows
// the engine class apart, and the host, which had it confirmed in sync,
// takes it out of the session as out of sync and tells everyone.
TEST_F(SessionRace, AGuestWhoseCarDivergesIsCaughtByTheNextSyncReport) {
    StartSession();
    ASSERT_FALSE(HasFatalFailure());
    // 40 s: the race has started (at about 20 s) and two checks agreed.
    constexpr int kSpoilAt = 40 * 50;
    ASSERT_TRUE(Run(kSpoilAt + 1, kSpoilAt));
    ASSERT_NE(CurrentGameView, nullptr) << "the race runs";
    EXPECT_EQ(Session.connections[2].inSyncConfirmed, 1);
    EXPECT_EQ(Session.connections[2].leaveReason, 0);
    const int reportsBefore = Me.out.reports;
    // The next check is at most 12 s and its play-out later.
    ASSERT_TRUE(Run(14 * 50, -2));
    EXPECT_GT(Me.out.reports, reportsBefore);
    // It left the session at a step boundary; the other guest stays.
    EXPECT_EQ(Session.connectionCount, 2);
    EXPECT_EQ(Session.connections[1].ucid, 1);
    EXPECT_EQ(Session.connections[1].leaveReason, 0) << "the other guest is as the host";
    Collect();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(guests[1].report.verdict, 3) << "out of sync after being in sync";
    EXPECT_EQ(guests[0].report.verdict, 0);
    EXPECT_NE(std::strstr(Me.out.systemText, "guest2^1 : OOS - ENG"), nullptr) << Me.out.systemText;
    EXPECT_NE(std::strstr(guests[0].report.systemText, "guest2^1 : OOS - ENG"), nullptr)
        << "the other guest is told";
    // Until the check after the change every side agreed.
    for (int k = 0; k < reportsBefore; ++k)
        EXPECT_EQ(std::memcmp(guests[1].report.report[k], Me.out.report[k], SYNC_REPORT_BYTES), 0) << k;
    EXPECT_GT(guests[0].report.stateEntries, 20) << "car states crossed during the race";
}

}  // namespace
