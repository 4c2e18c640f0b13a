// A host in this process, on its real sockets on 127.0.0.1 and a test
// clock that moves 10 ms a frame (the queue's pause between admissions and
// the flood window pass without waiting), and guests that join it over
// their own sockets: the host's answers to host queries, its passwords and
// reserved admin slots, the UDP path a guest proves, its limit of records,
// and joins and leaves again and again.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/checksum.h"
#include "base/options.h"
#include "car/carcatalogue.h"
#include "net/connections.h"
#include "net/flow.h"
#include "net/framing.h"
#include "net/hostjoin.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "net_fixture.h"
#include "platform/clock.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/mainloop.h"
#include "support/joinguest.h"
#include "support/testhost.h"
#include "support/testutil.h"
#include "world/track_fixture.h"
#include "world/world.h"

namespace {

int OpenDescriptors() {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec); !ec && it != std::filesystem::end(it);
         it.increment(ec))
        ++n;
    return n;
}

int Threads() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    int n = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Threads: %d", &n) == 1) break;
    std::fclose(f);
    return n;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

class HostJoin : public ::testing::Test {
protected:
    void SetUp() override {
        InitNetLock();
        netfix::ResetNet();
        track = std::make_unique<trackfix::LoadedTrack>("velkorring", "VE", 1);
        ASSERT_TRUE(track->opened);
        CurrentWorld = track->world;
        race = std::make_unique<RaceSession>();
        race->Reset();
        CurrentRace = race.get();
        port = testutil::FreePort();
        ASSERT_NE(port, 0);
        ASSERT_TRUE(host.Start(port, 8, "Cycle Host"));
    }
    void TearDown() override {
        host.Stop();
        netfix::ResetNet();
        race->FreePlayerObjects();
        CurrentRace = nullptr;
        CurrentWorld = nullptr;
    }

    void HostFrame() { host.Frame(); }
    bool HostFramesUntil(const std::function<bool()>& done, int most) { return host.FramesUntil(done, most); }

    // A guest joins, is in the session, leaves, and the host removes it; the
    // guest's UCID, or 0 when a step failed.
    uint8_t Cycle(int k) {
        joinguest::Guest g([this] { HostFrame(); });
        if (!g.Connect(port)) {
            ADD_FAILURE() << "cycle " << k << ": " << g.failure;
            return 0;
        }
        const std::string name = "Cycler" + std::to_string(k % 7);
        if (!g.Join(name.c_str(), name.c_str())) {
            ADD_FAILURE() << "cycle " << k << ": " << g.failure << " " << g.refusal;
            return 0;
        }
        if (!HostFramesUntil([] { return SessionConnCount() == 2; }, 500)) {
            ADD_FAILURE() << "cycle " << k << ": not in the session";
            return 0;
        }
        g.Close();
        if (!HostFramesUntil([] { return SessionConnCount() == 1 && ConnTable.admitted == 0 && ConnTable.joining == 0; },
                             2000)) {
            ADD_FAILURE() << "cycle " << k << ": not removed (" << SessionConnCount() << " connections, "
                          << ConnTable.admitted << " admitted, " << ConnTable.joining << " joining)";
            return 0;
        }
        return g.ucid;
    }

    joinguest::Tick Frames() {
        return [this] { HostFrame(); };
    }

    // The host's game password "velvet9" and admin password "chief", its
    // places and the ones reserved for admins.
    static void Passwords(int places, int reserved) {
        std::snprintf(Options.gamePass, sizeof Options.gamePass, "velvet9");
        std::snprintf(Options.gameAdmin, sizeof Options.gameAdmin, "chief");
        Options.maxConns = places;
        Options.adminSlots = reserved;
    }
    // A guest's answer to the challenge with a password.
    static std::function<uint32_t(uint32_t)> With(const char* password) {
        return [password](uint32_t challenge) { return CrcAddString(challenge, password); };
    }

    std::unique_ptr<trackfix::LoadedTrack> track;
    std::unique_ptr<RaceSession> race;
    testhost::Host host;
    uint16_t port = 0;
};

TEST_F(HostJoin, TwoHundredJoinsAndLeavesLeaveNothingBehindAndRecycleUcidsAfterSixtyFour) {
    constexpr int kCycles = 200, kWarmUp = 10;
    // Past the flood window: at most nine earlier attempts within a minute.
    constexpr uint32_t kCycleMs = 6100;
    int fds = 0, threads = 0;
    size_t heap = 0;
    for (int k = 0; k < kCycles; ++k) {
        if (k == kWarmUp) {
            fds = OpenDescriptors();
            threads = Threads();
            heap = HeapInUse();
        }
        const uint32_t start = host.clock();
        const uint8_t ucid = Cycle(k);
        ASSERT_NE(ucid, 0) << "cycle " << k;
        // The smallest UCID that is not one of the 64 last given or freed:
        // 1 to 65 in turn.
        ASSERT_EQ(ucid, k % 65 + 1) << "cycle " << k;
        while (host.clock() - start < kCycleMs) HostFrame();
    }
    EXPECT_EQ(OpenDescriptors(), fds);
    EXPECT_EQ(Threads(), threads);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LE(HeapInUse(), heap + 4096) << "grew from " << heap;
#endif
}

TEST_F(HostJoin, AHostQueryGetsThePartsItAsksForAndAnotherVersionARefusal) {
    plat::SocketHandle u = plat::OpenUdpSocket();
    ASSERT_NE(u, plat::NO_SOCKET);
    plat::SetNonBlocking(u);
    const plat::NetAddress host{plat::IPV4_LOOPBACK, port};
    const auto ask = [&](uint8_t versionMajor, uint16_t protocol) {
        uint8_t q[12] = {12, 2, 0x34, 0x12, 9, 0, 0, 0, versionMajor, 6, 'U', 0};
        plat::StoreLe16(q + 6, protocol);
        plat::SendDatagram(u, q, 12, host);
        std::vector<uint8_t> answer;
        for (int i = 0; i < 50 && answer.empty(); ++i) {
            HostFrame();
            uint8_t b[256];
            const int n = plat::ReceiveDatagram(u, b, sizeof b, nullptr);
            if (n > 0) answer.assign(b, b + n);
        }
        return answer;
    };
    // Parts 1 (the name) and 8 (the counts and the track).
    const std::vector<uint8_t> a = ask(3, 37);
    ASSERT_EQ(a.size(), 4u + 4u + 32u + 8u);
    EXPECT_EQ(a[0], 48);
    EXPECT_EQ(a[1], 3);
    EXPECT_EQ(plat::LoadLe16(a.data() + 2), 0x1234) << "the sequence comes back";
    EXPECT_EQ(plat::LoadLe16(a.data() + 4), 9);
    EXPECT_STREQ(reinterpret_cast<const char*>(a.data() + 8), "Cycle Host");
    const uint8_t* counts = a.data() + 40;
    EXPECT_EQ(counts[0], 8) << "guests at most";
    EXPECT_EQ(counts[2], 1) << "connections in use: the host";
    EXPECT_EQ(counts[4], 'V');
    EXPECT_EQ(counts[5], 'E');
    const std::vector<uint8_t> refusal = ask(4, 37);
    ASSERT_EQ(refusal.size(), 36u);
    EXPECT_EQ(refusal[1], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(refusal.data() + 4), "Host is a different version");
    EXPECT_TRUE(ask(3, 36).empty()) << "another protocol is not answered";
    plat::CloseSocket(u);
}

TEST_F(HostJoin, TheUdpPathIsTakenOnlyFromTheGuestsOwnAddressAndWithoutItTheGuestIsRefused) {
    joinguest::Guest g(Frames());
    ASSERT_TRUE(g.Connect(port));
    ASSERT_TRUE(g.AskTrack("Roamer"));
    ASSERT_TRUE(g.WaitForOk());
    // A UDP test from another address than the guest's TCP peer names no
    // path; the guest that never proves its own is refused after 6 s.
    EXPECT_FALSE(g.ProveUdp(plat::IPV4_LOOPBACK + 1, 20000));
    EXPECT_EQ(g.refusal, "Host did not receive UDP packet");
    EXPECT_TRUE(g.WaitClosed(5000));
    // The next guest proves its path from its own address and joins.
    joinguest::Guest next(Frames());
    ASSERT_TRUE(next.Connect(port));
    ASSERT_TRUE(next.Join("Stayer", "Stayer")) << next.failure << next.refusal;
    ASSERT_GE(ConnTable.admitted, 1);
    EXPECT_EQ(ConnTable.records[0].udpAddress.ip, plat::IPV4_LOOPBACK);
}

TEST_F(HostJoin, TheGamePasswordAdmitsAndTheAdminPasswordAdmitsPastTheReservedSlots) {
    Passwords(3, 1);
    joinguest::Guest wrong(Frames());
    ASSERT_TRUE(wrong.Connect(port));
    EXPECT_FALSE(wrong.AskTrack("Wrong", With("velvet8")));
    EXPECT_EQ(wrong.refusal, "Wrong password");
    EXPECT_EQ(wrong.challenge & 1u, 1u) << "the challenge tells that a game password is set";
    joinguest::Guest unanswered(Frames());
    ASSERT_TRUE(unanswered.Connect(port));
    EXPECT_FALSE(unanswered.AskTrack("Blank"));
    EXPECT_EQ(unanswered.failure, "password asked");
    joinguest::Guest guest(Frames());
    ASSERT_TRUE(guest.Connect(port));
    ASSERT_TRUE(guest.AskTrack("Guest", With("velvet9"))) << guest.failure << guest.refusal;
    ASSERT_TRUE(guest.WaitForOk() && guest.ProveUdp() && guest.AcknowledgeRules() &&
                guest.SendNewUserAndTakeState("Guest"))
        << guest.failure << guest.refusal;
    EXPECT_EQ(guest.admin, 0);
    // One place is left, and it is the admin's: a guest is refused, the
    // admin comes in.
    joinguest::Guest late(Frames());
    ASSERT_TRUE(late.Connect(port));
    EXPECT_FALSE(late.AskTrack("Late", With("velvet9")));
    EXPECT_EQ(late.refusal, "Host is full");
    joinguest::Guest chief(Frames());
    ASSERT_TRUE(chief.Connect(port));
    ASSERT_TRUE(chief.AskTrack("Chief", With("chief"))) << chief.failure << chief.refusal;
    ASSERT_TRUE(chief.WaitForOk() && chief.ProveUdp() && chief.AcknowledgeRules() &&
                chief.SendNewUserAndTakeState("Chief"))
        << chief.failure << chief.refusal;
    EXPECT_EQ(chief.admin, 1);
}

// An admin already in holds the reserved place: the other guests may still
// take every place left.
TEST_F(HostJoin, AnAdminInAReservedPlaceLeavesTheOtherPlacesToTheGuests) {
    Passwords(4, 1);
    const auto join = [&](joinguest::Guest& g, const char* name, const char* password) {
        return g.Connect(port) && g.AskTrack(name, With(password)) && g.WaitForOk() && g.ProveUdp() &&
               g.AcknowledgeRules() && g.SendNewUserAndTakeState(name);
    };
    joinguest::Guest chief(Frames()), one(Frames()), two(Frames()), three(Frames());
    ASSERT_TRUE(join(chief, "Chief", "chief")) << chief.failure << chief.refusal;
    ASSERT_TRUE(join(one, "One", "velvet9")) << one.failure << one.refusal;
    ASSERT_TRUE(join(two, "Two", "velvet9")) << two.failure << two.refusal;
    EXPECT_EQ(SessionConnCount(), 4);
    ASSERT_TRUE(three.Connect(port));
    EXPECT_FALSE(three.AskTrack("Three", With("velvet9")));
    EXPECT_EQ(three.refusal, "Host is full");
}

TEST_F(HostJoin, FiftyFiveRecordsAreTakenAndTheNextConnectionIsRefused) {
    // Each from an address of its own, below the flood limit of one.
    std::vector<std::unique_ptr<joinguest::Guest>> guests;
    for (int i = 0; i < 56; ++i) {
        guests.push_back(std::make_unique<joinguest::Guest>(Frames()));
        ASSERT_TRUE(guests.back()->Connect(port, plat::IPV4_LOOPBACK + 2 + uint32_t(i)));
        HostFrame();
    }
    HostFrame();
    EXPECT_EQ(ConnTable.joining, 55);
    EXPECT_TRUE(guests.back()->WaitClosed(2000)) << "too many clients";
    for (int i = 0; i < 55; ++i) EXPECT_FALSE(guests[size_t(i)]->Closed()) << i;
}

TEST_F(HostJoin, AGuestAskingForTheSkinsGetsThemInChunksOfEightTheLastMarked) {
    // Nine drivers with skins of their own, one with the default.
    Session.maxCars = 16;
    for (uint8_t k = 1; k <= 10; ++k) {
        PlayerDesc d{};
        std::snprintf(d.name, sizeof d.name, "Driver %d", k);
        d.playerId = k;
        d.connectionId = k;  // at most three drivers come from one connection
        PlayerSlot* s = race->AddPlayer(d);
        ASSERT_NE(s, nullptr);
        std::snprintf(s->carInfo.carName, sizeof s->carInfo.carName, "%s", CarName(0));
        std::snprintf(s->carInfo.colours.name, sizeof s->carInfo.colours.name, k == 10 ? "DEFAULT" : "Stripe %d", k);
    }
    joinguest::Guest g(Frames());
    ASSERT_TRUE(g.Connect(port));
    ASSERT_TRUE(g.AskTrack("Painter"));
    EXPECT_EQ(g.track[0] & 1, 1) << "the host has players and offers its skins";
    ASSERT_TRUE(g.SendFrame({1, 0, 0, 0}));
    std::vector<std::string> skins;
    int chunks = 0;
    for (bool last = false; !last;) {
        const joinguest::Frame chunk = g.NextOfLength({196});
        ASSERT_EQ(chunk.size(), 196u);
        ++chunks;
        last = chunk[1] == 1;
        for (int e = 0; e < 8; ++e) {
            const char* entry = reinterpret_cast<const char*>(chunk.data() + 4 + 24 * e);
            if (!entry[4]) continue;
            EXPECT_STREQ(entry, GetCarCode(CarName(0)));
            skins.emplace_back(entry + 4);
        }
    }
    EXPECT_EQ(chunks, 2);
    ASSERT_EQ(skins.size(), 9u) << "the default skin is not listed";
    EXPECT_EQ(skins.front(), "Stripe 1");
    EXPECT_EQ(skins.back(), "Stripe 9");
    EXPECT_FALSE(g.Closed());
}

}  // namespace
