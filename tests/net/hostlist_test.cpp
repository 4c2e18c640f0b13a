// The host list screen against a master server and hosts the test plays on
// 127.0.0.1: the list read from the master, each host asked over UDP on its
// game port, the answers sorted into the table as a person sees it (rows,
// refusals grouped, hosts that never answer counted), a host program's own
// answer, the master's bad frames, and the filter's toggles.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/options.h"
#include "car/carcatalogue.h"
#include "net/connections.h"
#include "net/hostlist.h"
#include "net/joinscreen.h"
#include "net/master.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/sockets.h"
#include "shell/messages.h"
#include "shell/process.h"
#include "shell/program_fixture.h"
#include "shell/userlist.h"
#include "support/fakemaster.h"
#include "support/frametext.h"
#include "support/rootscreen.h"
#include "support/testutil.h"

namespace {

using fakemaster::Bytes;

// A host of the test: a UDP socket on 127.0.0.1 that answers what it is
// asked in the way the test sets.
struct HandHost {
    plat::SocketHandle socket = plat::NO_SOCKET;
    uint16_t port = 0;
    std::string name;
    std::string refusal;   // answers with this refusal when set
    bool silent = false;   // never answers
    bool timingToo = true; // answers the timing query
    int queries = 0;
    HandHost(const std::string& n) : name(n) {
        socket = plat::OpenUdpSocket();
        plat::BindSocket(socket, plat::NetAddress{plat::IPV4_LOOPBACK, 0});
        plat::SetNonBlocking(socket);
        plat::NetAddress a{};
        plat::SocketLocalAddress(socket, &a);
        port = a.port;
    }
    ~HandHost() { plat::CloseSocket(socket); }
    void Answer() {
        uint8_t q[64];
        plat::NetAddress from{};
        for (int n; (n = plat::ReceiveDatagram(socket, q, sizeof q, &from)) >= 0;) {
            ++queries;
            if (silent || n != 12 || q[1] != 2) continue;
            const uint16_t blocks = plat::LoadLe16(q + 4);
            Bytes r = {0, 3, q[2], q[3], 0, 0, 0, 0};
            if (!refusal.empty()) {
                r = {0, 1, q[2], q[3]};
                r.insert(r.end(), refusal.begin(), refusal.end());
                r.push_back(0);
                while (r.size() % 4) r.push_back(0);
            } else if (blocks == 1) {
                Bytes n32(32, 0);
                std::memcpy(n32.data(), name.data(), name.size());
                r.insert(r.end(), n32.begin(), n32.end());
            } else if (timingToo) {
                const Bytes more = {3, 6, 'U', 0,                    // version
                                    0x03, 0, 0, 0, 0x20, 0, 0, 0,    // two cars, mid-race join
                                    12, 2, 3, 0, 'V', 'E', 1, 0,     // 12 places, 2 for admins, 3 guests, VE1
                                    10, 4, 0, 0};                    // 10 cars in a race, 4 now
                r.insert(r.end(), more.begin(), more.end());
            } else {
                continue;
            }
            if (refusal.empty()) plat::StoreLe16(r.data() + 4, blocks);
            r[0] = uint8_t(r.size());
            plat::SendDatagram(socket, r.data(), int(r.size()), from);
        }
    }
};

Bytes Header(int count) {
    Bytes h(8, 0);
    h[0] = 20;
    plat::StoreLe16(h.data() + 4, uint16_t(count));
    return h;
}

// A body frame of ten records, the hosts' first.
Bytes Body(const std::vector<uint16_t>& ports, uint8_t flags) {
    Bytes b(80, 0);
    for (size_t i = 0; i < ports.size() && i < 10; ++i) {
        b[8 * i] = 127, b[8 * i + 3] = 1;
        plat::StoreLe16(b.data() + 8 * i + 4, ports[i]);
        b[8 * i + 6] = flags;
    }
    return b;
}

class HostListScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui.Ready());
        InitNetLock();
        ClearHostList();
        root.Install();
        saved = Options;
        master.Name();
        std::strcpy(LocalUserName, "Me");
        FreeUserList();
        Options.rulesY = Options.rulesN = Options.flagsY = Options.flagsN = 0;
        Options.mpFilter = 0;
        ClearShownMessages();
    }
    void TearDown() override {
        if (root.head.child) RemoveSub(&root.head, "test");
        ui.Frame(3);
        CloseMasterLink();
        NetReset();
        ClearHostList();
        FreeUserList();
        LocalUserName[0] = 0;
        Options = saved;
    }
    void Frame(const std::vector<HandHost*>& hosts = {}) {
        ui.Frame();
        master.Poll();
        for (HandHost* h : hosts) h->Answer();
        plat::SleepMs(realSleepMs);  // the master thread and its connect worker, a host program
    }
    bool FramesUntil(const std::function<bool()>& done, int frames, const std::vector<HandHost*>& hosts = {}) {
        for (int i = 0; i < frames && !done(); ++i) Frame(hosts);
        return done();
    }
    bool Open() {
        ScreenProcess* s = OpenHostList(&root.head);
        if (!s) return false;
        AddSub(&root.head, s);
        Bytes request;
        for (int i = 0; i < 3000 && request.empty(); ++i) {
            Frame();
            request = master.Take();
        }
        return request.size() == size_t(MASTER_REQUEST_BYTES) && request[6] == (0x80 | MASTER_LIST_HOSTS) &&
               FramesUntil([] { return CurrentHostList && CurrentHostList->state == HL_WAIT_HEADER; }, 3000);
    }
    static int State() { return CurrentHostList ? CurrentHostList->state : -1; }
    static bool Shows(const std::string& text) { return testutil::FindButtonContaining(text) != nullptr; }
    static bool Told(const char* text) {
        for (int i = 0; i < ShownMessageCount(); ++i)
            if (std::strstr(ShownMessage(i), text)) return true;
        return false;
    }

    // The room entered from the shown list: the request of the room mode
    // with the room's state read, and the room's list (none) sent.
    bool EnterRoomBy(const std::string& button, int roomState, const std::vector<HandHost*>& hosts = {}) {
        master.Hang();
        if (!testutil::ClickButton(button)) return false;
        Bytes request;
        for (int i = 0; i < 3000 && request.empty(); ++i) {
            Frame(hosts);
            request = master.Take();
        }
        return request.size() == size_t(MASTER_REQUEST_BYTES) && request[6] == (0x80 | MASTER_MEETING_ROOM) &&
               request[65] == roomState && FramesUntil([] { return State() == HL_WAIT_HEADER; }, 3000);
    }
    // The next frame the client sent in the room.
    Bytes Sent() {
        Bytes f;
        for (int i = 0; i < 2000 && (f = master.Take()).empty(); ++i) Frame();
        return f;
    }
    static Bytes Id(uint8_t kind, int32_t id) {
        Bytes f(8, 0);
        f[0] = kind;
        plat::StoreLe32(f.data() + 4, uint32_t(id));
        return f;
    }
    static Bytes Name(int32_t id, const char* name) {
        Bytes f = Id(7, id);
        f.resize(32, 0);
        std::memcpy(f.data() + 8, name, std::strlen(name));
        return f;
    }
    static Bytes Chat(int32_t id, const std::string& text, size_t size = 68) {
        Bytes f(size, 0);
        plat::StoreLe32(f.data(), uint32_t(id));
        std::memcpy(f.data() + 4, text.data(), text.size() < size - 4 ? text.size() : size - 4);
        return f;
    }
    // Answers the name asked for (the request read back) with the name.
    bool AnswerName(int32_t id, const char* name) {
        const Bytes asked = Sent();
        return asked == Id(1, id) && master.Send(Name(id, name));
    }

    testutil::HeadlessInterface ui;
    testutil::RootScreen root{};
    fakemaster::FakeMaster master;
    OptionValues saved;
    uint32_t realSleepMs = 1;
};

TEST_F(HostListScreenTest, TheMastersListIsAskedOfEachHostAndTheAnswersFillTheTable) {
    HandHost fast("Alpha Host"), refusing("x"), alsoRefusing("y"), silent("Ghost"), halfway("Half");
    refusing.refusal = alsoRefusing.refusal = "Host is version 3.6T";
    silent.silent = true;
    halfway.timingToo = false;
    const std::vector<HandHost*> hosts = {&fast, &refusing, &alsoRefusing, &silent, &halfway};
    ASSERT_TRUE(Open());
    ASSERT_TRUE(master.Send(Header(5)));
    // Ten records in the frame; only the five announced are kept.
    std::vector<uint16_t> ports;
    for (HandHost* h : hosts) ports.push_back(h->port);
    for (int i = 0; i < 5; ++i) ports.push_back(1);
    ASSERT_TRUE(master.Send(Body(ports, LIST_FLAG_QUERIES)));
    ASSERT_TRUE(FramesUntil([] { return State() == HL_QUERYING; }, 2000));
    EXPECT_FALSE(MasterLinkUp()) << "the list is complete: the master is left";
    Frame(hosts);
    EXPECT_TRUE(Shows("Press SPACE to stop host check"));
    ASSERT_TRUE(FramesUntil([] { return State() == HL_SHOWN; }, 2000, hosts)) << testutil::AllButtons();
    Frame(hosts);
    EXPECT_FALSE(Shows("Press SPACE")) << "the check is over";
    for (HandHost* h : hosts) EXPECT_GE(h->queries, 1) << h->name;

    EXPECT_TRUE(Shows("Can join 1 - [No reply 2] - [Wrong version 2] - CLICK name to join")) << testutil::AllButtons();
    EXPECT_TRUE(Shows("Host is version 3.6T")) << "one refusal row for both";
    EXPECT_TRUE(Shows("[2]"));
    EXPECT_NE(testutil::FindButton("Alpha Host"), nullptr);
    EXPECT_TRUE(Shows("VE1 Grand Prix")) << "the track by its name";
    EXPECT_TRUE(Shows("4/10")) << "cars now of cars in a race";
    EXPECT_TRUE(Shows("3/10")) << "guests of the places less the admins'";
    EXPECT_EQ(testutil::FindButton("Ghost"), nullptr);
    EXPECT_EQ(testutil::FindButton("Half"), nullptr) << "no timing answer: no reply";
    ASSERT_EQ(HostList.shownCount, 2);
    EXPECT_EQ(HostList.shown[0]->status, 0) << "refusals at the head";
    EXPECT_EQ(HostList.shown[1]->carMask, 3u);

    // The filter: a car the host lacks required hides it; two more clicks
    // on its toggle bring it back; a quick pick the host fails hides it too.
    ASSERT_TRUE(testutil::ClickButton(CarCode(2)));
    Frame();
    EXPECT_EQ(Options.rulesY, 4);
    EXPECT_TRUE(Shows("Can join 0 - ")) << testutil::AllButtons();
    ASSERT_TRUE(testutil::ClickButton(CarCode(2)));
    Frame();
    EXPECT_EQ(Options.rulesN, 4) << "excluded";
    ASSERT_TRUE(testutil::ClickButton(CarCode(2)));
    Frame();
    EXPECT_EQ(Options.rulesY | Options.rulesN, 0);
    EXPECT_TRUE(Shows("Can join 1 - "));
    ASSERT_TRUE(testutil::ClickButton("HARD"));
    Frame();
    EXPECT_TRUE(Shows("Can join 0 - ")) << "cockpit view not forced there";
    ASSERT_TRUE(testutil::ClickButton("ALL"));  // the flags' pick, the last drawn
    Frame();
    EXPECT_TRUE(Shows("Can join 1 - "));

    // A click on the name joins the host.
    ASSERT_TRUE(testutil::ClickButton("Alpha Host"));
    Frame();
    EXPECT_NE(JoinScreenProcess(), nullptr);
}

TEST_F(HostListScreenTest, TheMastersUnexpectedFramesAreToldAndAnEmptyListNeedsNoQueries) {
    struct Case {
        const char* what;
        Bytes frame;
        const char* told;
        bool stops;
    } cases[] = {
        {"a body before the header", Bytes(80, 0), "Unexpected server packet", true},
        {"a frame of 12 bytes", Bytes(12, 0), "Unexpected size packet", false},
        {"an 8-byte frame of another kind", Bytes(8, 1), "Unexpected reply", true},
        {"a user entering the room outside it", Bytes{3, 0, 0, 0, 7, 0, 0, 0}, "Unexpected meeting packet", true},
        {"the master's own words", [] {
             Bytes b(32, 0);
             std::memcpy(b.data(), "Come back later", 15);
             return b;
         }(), "Come back later", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearShownMessages();
        ASSERT_TRUE(Open());
        ASSERT_TRUE(master.Send(c.frame));
        ASSERT_TRUE(FramesUntil([&] { return Told(c.told); }, 2000));
        Frame();
        EXPECT_EQ(CurrentHostList == nullptr, c.stops);
        if (CurrentHostList) RemoveSub(&root.head, "test");
        ui.Frame(2);
        master.Hang();
    }
    // No hosts: the empty table at once, nobody asked.
    ASSERT_TRUE(Open());
    ASSERT_TRUE(master.Send(Header(0)));
    ASSERT_TRUE(FramesUntil([] { return State() == HL_SHOWN; }, 2000));
    Frame();
    EXPECT_TRUE(Shows("Can join 0 - [No reply 0] - [Wrong version 0]"));
    EXPECT_EQ(SessionUdpSocket, plat::NO_SOCKET);
}

TEST_F(HostListScreenTest, FilterTogglesCycleSortsKeepArrivalOrderAndExcludingAllClearsTheFilter) {
    int32_t yes = 0, no = 0;
    // Left clicks: required, excluded, neutral again.
    for (int i = 0; i < 3; ++i) {
        ToggleFilterBit(1, 4, &yes, &no);
        EXPECT_EQ(yes, i == 0 ? 4 : 0);
        EXPECT_EQ(no, i == 1 ? 4 : 0);
    }
    ToggleFilterBit(2, 4, &yes, &no);
    EXPECT_EQ(no, 4) << "a right click excludes first";
    ToggleFilterBit(2, 4, &yes, &no);
    EXPECT_EQ(yes, 4);
    EXPECT_EQ(no, 0);
    Options.rulesN = 0xFFFFF | 0x100000;
    Options.rulesY = 0;
    Options.flagsN = 0x3E7;
    Options.flagsY = 0;
    NormaliseHostFilter();
    EXPECT_EQ(Options.rulesN, 0) << "every car excluded: no car filter";
    EXPECT_EQ(Options.flagsN, 0);

    // Equal pings stay in the order they answered; a faster one goes first.
    ASSERT_TRUE(AllocHostList(3));
    const uint16_t pings[] = {40, 40, 10};
    for (int i = 0; i < 3; ++i) {
        HostListEntry* e = AnnouncedHost(i);
        e->status = HOST_ANSWERED;
        e->ping = pings[i];
        e->name[0] = char('a' + i);
        ASSERT_NE(AddReceivedHost(e), nullptr);
        InsertShownHost(e);
    }
    ASSERT_EQ(HostList.shownCount, 3);
    EXPECT_EQ(HostList.shown[0]->name[0], 'c');
    EXPECT_EQ(HostList.shown[1]->name[0], 'a');
    EXPECT_EQ(HostList.shown[2]->name[0], 'b');
    // Hiding empty hosts leaves none of these.
    Options.mpFilter = 1 << 4;
    RebuildShownList();
    EXPECT_EQ(HostList.shownCount, 0);
}

TEST_F(HostListScreenTest, TheMeetingRoomShowsItsUsersAndChatAndSendsTheTypedLine) {
    ASSERT_TRUE(Open());
    Bytes header = Header(0);
    header[6] = 2;
    ASSERT_TRUE(master.Send(header));
    ASSERT_TRUE(FramesUntil([] { return State() == HL_SHOWN; }, 2000));
    Frame();
    ASSERT_TRUE(EnterRoomBy("Meeting room (2)", ROOM_IN)) << testutil::AllButtons();
    ASSERT_TRUE(master.Send(Header(0)));
    ASSERT_TRUE(AddUser(7, "Ann"));  // known from an earlier visit
    Bytes users(132, 0);
    plat::StoreLe32(users.data() + 4, 7);
    plat::StoreLe32(users.data() + 12, 9);
    plat::StoreLe32(users.data() + 20, 5);
    ASSERT_TRUE(master.Send(users));
    ASSERT_TRUE(AnswerName(9, "Bob"));
    ASSERT_TRUE(AnswerName(5, "Me"));
    ASSERT_TRUE(master.Send(Chat(9, "/ME waves")));
    ASSERT_TRUE(master.Send(Chat(7, "hello ^7there", 28)));
    ASSERT_TRUE(FramesUntil([] { return Shows("hello ^7there"); }, 2000)) << testutil::AllButtons();
    Frame();
    EXPECT_TRUE(Shows("Welcome!  There are 3 racers in the room"));
    EXPECT_TRUE(Shows("Bob^8 waves")) << "an action without its prefix";
    EXPECT_FALSE(Shows("/ME"));
    EXPECT_TRUE(Shows("Ann^8 : hello ^7there"));
    EXPECT_NE(testutil::FindButton("Bob"), nullptr);
    EXPECT_NE(testutil::FindButton("Ann"), nullptr);
    EXPECT_STREQ(FindUserById(9)->name, "Bob") << "kept in the local user list";
    EXPECT_TRUE(IsRoomChatActive(CurrentHostList));

    // A user's name starts the line to them; what is typed goes out as one
    // chat frame of the size the text needs.
    ASSERT_TRUE(testutil::ClickButton("Bob"));
    testutil::TypeChars("hi");
    testutil::PressKey(13);
    const Bytes chat = Sent();
    ASSERT_EQ(chat.size(), 28u);
    EXPECT_EQ(plat::LoadLe32(chat.data()), 0u);
    const std::string typed(reinterpret_cast<const char*>(chat.data() + 4));
    EXPECT_EQ(typed.rfind("^3Bob", 0), 0u) << typed;
    EXPECT_EQ(typed.substr(typed.size() - 2), "hi") << typed;

    // Sixty lines are kept: the 61st drops the oldest. A 33rd user drops the
    // oldest user with a line that they left.
    for (int i = 0; i < 61; ++i) ASSERT_TRUE(master.Send(Chat(7, "line " + std::to_string(i))));
    ASSERT_TRUE(FramesUntil([] { return Shows("line 60"); }, 2000));
    const LobbyData& lobby = CurrentHostList->lobby;
    EXPECT_STREQ(lobby.lines[0].text, "line 1");
    for (int id = 100; id < 130; ++id) {
        ASSERT_TRUE(master.Send(Id(3, id)));
        ASSERT_TRUE(AnswerName(id, ("U" + std::to_string(id)).c_str()));
    }
    ASSERT_TRUE(FramesUntil([&] { return lobby.userCount == 32 && lobby.users[0].id == 9; }, 2000));
    EXPECT_STREQ(lobby.lines[LOBBY_LINES - 2].name, "Ann");
    EXPECT_STREQ(lobby.lines[LOBBY_LINES - 2].text, "left the room");

    // The room ends with the link.
    ASSERT_TRUE(testutil::ClickButton("Leave"));
    Frame();
    EXPECT_FALSE(MasterLinkUp());
    EXPECT_EQ(MeetingRoomState.load(), ROOM_OUTSIDE);
    Frame();
    EXPECT_NE(testutil::FindButtonContaining("Meeting room"), nullptr);
}

TEST_F(HostListScreenTest, AHostsQuestionMarkShowsItsUsersLapsAndCarsAndBadRoomFramesAreRefused) {
    HandHost alpha("Alpha Host");
    const std::vector<HandHost*> hosts = {&alpha};
    ASSERT_TRUE(Open());
    ASSERT_TRUE(master.Send(Header(1)));
    ASSERT_TRUE(master.Send(Body({alpha.port}, LIST_FLAG_QUERIES)));
    ASSERT_TRUE(FramesUntil([] { return State() == HL_SHOWN; }, 2000, hosts));
    Frame();
    ASSERT_TRUE(EnterRoomBy("?", ROOM_HOST_VIEW, hosts)) << testutil::AllButtons();
    ASSERT_TRUE(master.Send(Header(1)));
    ASSERT_TRUE(master.Send(Body({alpha.port}, LIST_FLAG_QUERIES)));
    ASSERT_TRUE(FramesUntil([] { return State() == HL_SHOWN; }, 2000, hosts));
    EXPECT_TRUE(MasterLinkUp()) << "the room keeps the link";
    ASSERT_TRUE(master.Send(Bytes{10, 0, 0, 0}));  // ready: the host's users are asked for now
    Bytes ask = {8, 0, 0, 0, 127, 0, 0, 1};
    plat::StoreLe16(ask.data() + 2, alpha.port);
    ASSERT_EQ(Sent(), ask);

    ASSERT_TRUE(AddUser(7, "Ann"));
    Bytes part(196, 0);
    part[0] = 9, part[1] = 5, part[3] = 0;  // a new list, 5 laps, the last part
    const struct {
        int32_t id;
        uint8_t laps, car;
    } users[] = {{7, 3, 0}, {11, 6, 1}, {0, 0, 0}, {12, 0, 25}};
    for (int i = 0; i < 4; ++i) {
        plat::StoreLe32(part.data() + 4 + 8 * i, uint32_t(users[i].id));
        part[8 + 8 * i] = users[i].laps;
        part[9 + 8 * i] = users[i].car;
    }
    ASSERT_TRUE(master.Send(part));
    ASSERT_TRUE(AnswerName(11, "Cid"));
    ASSERT_TRUE(AnswerName(12, "Dee"));
    const std::string line = "Ann ^3(" + std::string(CarCode(0)) + "-L3), Cid ^6(" + CarCode(1) + "-L6), Dee";
    ASSERT_TRUE(FramesUntil([&] { return Shows(line); }, 2000)) << testutil::AllButtons();
    EXPECT_TRUE(Shows("^LAlpha Host^8 : race 5 laps (connections : 3)"));

    // Bad frames change nothing: a host-users frame of another kind, a size
    // the room does not know; a text without its end stays in its line.
    const LobbyData& lobby = CurrentHostList->lobby;
    ClearShownMessages();
    Bytes wrongKind = part;
    wrongKind[0] = 8;
    ASSERT_TRUE(master.Send(wrongKind));
    ASSERT_TRUE(master.Send(Bytes(20, 0)));
    ASSERT_TRUE(master.Send(Chat(11, std::string(100, 'A'), 100)));
    ASSERT_TRUE(FramesUntil([&] { return lobby.lines[LOBBY_LINES - 1].id == 11; }, 2000));
    EXPECT_EQ(std::strlen(lobby.lines[LOBBY_LINES - 1].text), size_t(LOBBY_TEXT_BYTES - 1));
    int told = 0;
    for (int i = 0; i < ShownMessageCount(); ++i) told += std::strcmp(ShownMessage(i), "Unexpected size packet") == 0;
    EXPECT_EQ(told, 2);
    EXPECT_EQ(lobby.hostUserCount, 3);
    EXPECT_TRUE(Shows(line));
    EXPECT_EQ(State(), HL_SHOWN);

    // The same host again clears the view; the master's end closes the link.
    ASSERT_TRUE(testutil::ClickButton("?"));
    Frame();
    EXPECT_FALSE(Shows(line));
    ASSERT_TRUE(master.Send(Bytes{4, 0, 0, 0}));
    ASSERT_TRUE(FramesUntil([] { return !MasterLinkUp(); }, 2000));
}

TEST_F(HostListScreenTest, AHostProgramAnswersOnItsGamePortWithItsNameTrackAndPlaces) {
    testutil::TempDir temp;
    const uint16_t port = testutil::FreePort();
    ASSERT_NE(port, 0);
    const std::string dir = programtest::MakeLinkedDataFolder(std::filesystem::absolute(temp.path()).string(), "host");
    plat::Process host;
    ASSERT_TRUE(programtest::Start(&host, VKR_PROGRAM, "VKR",
                                   {"/host=Velkor Test", "/port=" + std::to_string(port), "/dedicated=nogfx",
                                    "/track=VE1", "/usemaster=no", "/maxguests=6"},
                                   dir));
    const bool loaded = programtest::WaitForText(dir + "/deb.log", "Track loaded (VE1)", 60000);
    if (loaded) {
        realSleepMs = 20;  // the program answers within its own frames
        EXPECT_TRUE(Open());
        EXPECT_TRUE(master.Send(Header(1)));
        EXPECT_TRUE(master.Send(Body({port}, LIST_FLAG_QUERIES)));
        EXPECT_TRUE(FramesUntil([] { return State() == HL_SHOWN; }, 2000));
        Frame();
        EXPECT_NE(testutil::FindButton("Velkor Test"), nullptr) << testutil::AllButtons();
        EXPECT_TRUE(Shows("VE1 Grand Prix"));
        EXPECT_TRUE(Shows("Can join 1 - [No reply 0] - [Wrong version 0]"));
    }
    kill(host.pid, SIGKILL);
    plat::WaitProcess(&host, 10000);
    ASSERT_TRUE(loaded) << testutil::ReadText(dir + "/deb.log");
}

}  // namespace
