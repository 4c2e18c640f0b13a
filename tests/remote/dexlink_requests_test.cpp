// What the Dexlink server does with a program's requests: the small and
// tiny subtypes, the state packet, the clock held and stepped from outside,
// message lines and prefixes, command lines, and the external buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/colour.h"
#include "base/services.h"
#include "base/text.h"
#include "dexlink_fixture.h"
#include "base/options.h"
#include "race/services.h"
#include "remote/telemetry.h"
#include "shell/buttons.h"
#include "shell/command_services_standin.h"
#include "shell/commands.h"
#include "shell/messagelist.h"
#include "shell/process.h"
#include "shell/services.h"

namespace {

using DexlinkRequests = dlfix::Server;
using dlc::Packet;

bool IsMessage(const Packet& p, const std::string& text) {
    return p.Type() == dlc::DLP_MESSAGE && p.Text(8, 128) == text;
}

TEST_F(DexlinkRequests, TinyRequestsWantARequestIdAndAreAnsweredWithIt) {
    dlc::Client c;
    dlc::Init init;
    init.name = "asker";
    ASSERT_GE(Connect(c, init), 0);
    // Without a ReqI: nothing but a log line.
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(13 /* TINY_NCN */, 0)));
    EXPECT_TRUE(Never(c, [](const Packet& p) { return p.Type() == 18; }));
    EXPECT_TRUE(Said("Dexlink : TINY_NCN with no ReqI - asker"));
    // With one: the answers.
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(dlc::TINY_VER, 4)));
    Packet v;
    ASSERT_TRUE(ExpectType(c, dlc::DLP_VER, &v));
    EXPECT_EQ(v.ReqI(), 4);
    SimSpeedFactor = 0.5f;
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(dlc::TINY_SST, 5)));
    Packet s;
    ASSERT_TRUE(Expect(c, [](const Packet& p) { return p.Type() == dlc::DLP_STATE && p.ReqI() == 5; }, &s));
    EXPECT_EQ(s.Size(), 28);
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(dlc::TINY_GTH, 6)));
    Packet t;
    ASSERT_TRUE(ExpectType(c, dlc::DLP_SMALL, &t));
    EXPECT_EQ(t.ReqI(), 6);
    EXPECT_EQ(t.U8(3), dlc::SMALL_RACE_TIME);
    EXPECT_EQ(t.U32(4), 0u) << "no race";
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(13 /* TINY_NCN */, 7)));
    Packet n;
    ASSERT_TRUE(ExpectType(c, 18, &n));
    EXPECT_EQ(n.Size(), 56);
    EXPECT_EQ(n.U8(53), 1) << "one connection: this side";
    // Subtypes that are not requests.
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(dlc::TINY_PING_REPLY, 8)));
    ASSERT_TRUE(c.SendRaw(dlc::TinyPacket(30, 8)));
    EXPECT_TRUE(Never(c, [](const Packet& p) { return p.Type() != dlc::DLP_MESSAGE && p.Type() != dlc::DLP_STATE; }, 60));
    int unknown = 0;
    for (int i = 0; i < ShownMessageCount(); ++i) unknown += std::string(ShownMessage(i)) == "Unknown DL_TINY";
    EXPECT_EQ(unknown, 2);
    SimSpeedFactor = 1.0f;
}

TEST_F(DexlinkRequests, TheStatePacketGoesToEveryoneOneFrameAfterItsLastChange) {
    dlc::Client c;
    ASSERT_GE(Connect(c), 0);
    Frame();
    Frame();
    c.Pump(5);
    c.inbox.clear();
    SimSpeedFactor = 2.0f;
    Frame();  // the change is seen
    c.Pump(5);
    EXPECT_FALSE(c.WaitFor([](const Packet& p) { return p.Type() == dlc::DLP_STATE; }, 0));
    Packet s;
    ASSERT_TRUE(ExpectType(c, dlc::DLP_STATE, &s));
    EXPECT_EQ(s.ReqI(), 0);
    EXPECT_EQ(s.F32(4), 2.0f);
    SimSpeedFactor = 1.0f;
}

// DL_SFP switches the interface display mode and the multiplayer speed-up
// option (whose user value the options file keeps); the state packet shows
// each. A flag with no setting here is refused by name.
TEST_F(DexlinkRequests, StateFlagRequestsSetWhatTheStatePacketShows) {
    dlc::Client c;
    ASSERT_GE(Connect(c), 0);
    auto sfp = [](uint16_t flag, uint8_t offOn) {
        return std::vector<uint8_t>{8, 7, 0, 0, uint8_t(flag), uint8_t(flag >> 8), offOn, 0};
    };
    // The stored state packet, once the request was taken and the state
    // built again.
    auto flags = [&c](uint8_t reqI) {
        for (int f = 0; f < 3; ++f) Frame();
        Packet s;
        EXPECT_TRUE(c.SendRaw(dlc::TinyPacket(dlc::TINY_SST, reqI)));
        EXPECT_TRUE(Expect(c, [reqI](const Packet& p) { return p.Type() == dlc::DLP_STATE && p.ReqI() == reqI; }, &s));
        return s.U16(8);
    };
    const int32_t hud = GetHudMode();
    const int32_t speedup = Options.mpSpeedupOpt, userValue = Options.mpSpeedupUserValue;
    Options.mpSpeedupOpt = 1;
    Options.mpSpeedupUserValue = -1;
    ASSERT_TRUE(c.SendRaw(sfp(0x0080, 0)));
    const uint16_t off = flags(1);
    EXPECT_EQ(GetHudMode(), 0);
    EXPECT_EQ(off & 0x0080, 0);
    ASSERT_TRUE(c.SendRaw(sfp(0x0080, 1)));
    EXPECT_EQ(flags(2) & 0x0080, 0x0080);
    EXPECT_EQ(GetHudMode(), 1);
    ASSERT_TRUE(c.SendRaw(sfp(0x0400, 0)));
    EXPECT_EQ(flags(3) & 0x0400, 0);
    EXPECT_EQ(Options.mpSpeedupOpt, 0);
    EXPECT_EQ(Options.mpSpeedupUserValue, 1) << "the user's own value, for the options file";
    ASSERT_TRUE(c.SendRaw(sfp(0x0040, 1)));
    flags(4);
    EXPECT_TRUE(Said("Unknown DL_SFP"));
    SetHudMode(hud);
    Options.mpSpeedupOpt = speedup;
    Options.mpSpeedupUserValue = userValue;
}

TEST_F(DexlinkRequests, TheClockIsHeldAndSteppedFromOutside) {
    dlc::Client c;
    const int slot = Connect(c);
    ASSERT_GE(slot, 0);
    ProgramTimeMs = 5000;
    // A step without a hold does nothing.
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_TIME_STEP, 50)));
    ASSERT_TRUE(Ping(c, 1));
    EXPECT_EQ(ProgramTimeMs, 5000u);
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_TIME_STOP, 1)));
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_TIME_STEP, 50)));
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_TIME_STEP, 25)));
    ASSERT_TRUE(Ping(c, 2));
    EXPECT_TRUE(ClockHold);
    EXPECT_EQ(ProgramTimeMs, 5750u) << "hundredths of a second";
    EXPECT_EQ(ScaledFrameTimeMs, 250);
    // The main loop's own frames add nothing while the clock is held.
    UpdateFrameClocks();
    EXPECT_EQ(ProgramTimeMs, 5750u);
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_TIME_STOP, 0)));
    ASSERT_TRUE(Ping(c, 3));
    EXPECT_FALSE(ClockHold);
    // A closed server lets the clock go.
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_TIME_STOP, 1)));
    ASSERT_TRUE(Ping(c, 4));
    Dexlink::Close();
    EXPECT_FALSE(ClockHold);
    // Intervals: ms into steps, clamped.
    ASSERT_EQ(Dexlink::Init(std::to_string(port).c_str()), 1);
    std::memset(claimed, 0, sizeof claimed);
    dlc::Client d;
    const int s2 = Connect(d);
    ASSERT_GE(s2, 0);
    for (const auto& [ms, steps] : std::vector<std::pair<uint32_t, uint32_t>>{{30, 4}, {1000, 100}, {20000, 800}, {0, 0}}) {
        ASSERT_TRUE(d.SendRaw(dlc::SmallPacket(dlc::SMALL_INTERVAL, ms)));
        ASSERT_TRUE(Ping(d, 5));
        EXPECT_EQ(Dexlink::State.slots[s2].interval, steps) << ms;
    }
}

TEST_F(DexlinkRequests, ATelemetryOutputFollowsTheProgramUnlessTheOptionsSetIt) {
    dlc::Client c;
    dlc::Init init;
    const int slot = Connect(c, init);
    ASSERT_GE(slot, 0);
    Options.motraceMode = 0;
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_MOTRACE, 5)));
    ASSERT_TRUE(Ping(c, 1));
    EXPECT_TRUE(Said("Motrace : UDPPort was not specified"));
    EXPECT_EQ(Motrace.state, 0);
    Dexlink::State.slots[slot].udpPort = 7777;
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_MOTRACE, 250)));
    ASSERT_TRUE(Ping(c, 2));
    EXPECT_TRUE(Said("Motrace : enabled"));
    EXPECT_EQ(Motrace.state, 3);
    EXPECT_EQ(Motrace.delay, 100) << "at most 100 steps";
    EXPECT_STREQ(Motrace.ip, "127.0.0.1");
    EXPECT_STREQ(Motrace.port, "7777");
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_MOTRACE, 0)));
    ASSERT_TRUE(Ping(c, 3));
    EXPECT_TRUE(Said("Motrace : closed"));
    EXPECT_EQ(Motrace.state, 0);
    Options.dialcastMode = 1;
    ASSERT_TRUE(c.SendRaw(dlc::SmallPacket(dlc::SMALL_DIALCAST, 5)));
    ASSERT_TRUE(Ping(c, 4));
    EXPECT_TRUE(Said("Dialcast : already enabled by cfg.txt"));
    Options.dialcastMode = 0;
    Dialcast.state = 0;
}

TEST_F(DexlinkRequests, MessageLinesReachProgramsAsTheirVersionAndFlagsAsk) {
    dlc::Client v8, v6, colours;
    dlc::Init i8, i6, ic;
    i8.name = "v8";
    i6.name = "v6";
    i6.version = 6;
    ic.name = "colours";
    ic.flags = dlc::DLF_MSG_COLOURS;
    ASSERT_GE(Connect(v8, i8), 0);
    ASSERT_GE(Connect(v6, i6), 0);
    ASSERT_GE(Connect(colours, ic), 0);
    Msg("hello ^3world", InterfacePalette[PAL_INFO]);
    Packet a, b, k;
    ASSERT_TRUE(Expect(v8, [](const Packet& p) { return IsMessage(p, "hello world"); }, &a));
    EXPECT_EQ(a.Size(), 8 + 12) << "the text and its zero, to a multiple of 4";
    EXPECT_EQ(a.U8(6), 0) << "a system line";
    ASSERT_TRUE(Expect(v6, [](const Packet& p) { return IsMessage(p, "hello world"); }, &b));
    EXPECT_EQ(b.Size(), 136);
    ASSERT_TRUE(Expect(colours, [](const Packet& p) { return IsMessage(p, "hello ^3world"); }, &k));
    // A twelve-character line: 8 + 16.
    Msg("twelve chars", InterfacePalette[PAL_INFO]);
    ASSERT_TRUE(Expect(v8, [](const Packet& p) { return IsMessage(p, "twelve chars"); }, &a));
    EXPECT_EQ(a.Size(), 24);
    // A hidden line (a command's echo) is not sent.
    MsgSource2("hidden", InterfacePalette[PAL_INFO]);
    EXPECT_TRUE(Never(v8, [](const Packet& p) { return IsMessage(p, "hidden"); }));
}

TEST_F(DexlinkRequests, APrefixedChatLineGoesOnlyToItsProgram) {
    ResetCommandServicesStandIn();
    ResetCommandState();
    dlc::Client bang, hash;
    dlc::Init ib, ih;
    ib.name = "bang";
    ib.prefix = '!';
    ih.name = "hash";
    ih.prefix = '#';
    ASSERT_GE(Connect(bang, ib), 0);
    ASSERT_GE(Connect(hash, ih), 0);
    // Typed here, the line is kept for the programs rather than sent on:
    // it is shown here under the local name and so reaches that program.
    DoCommand(0, "!status", CMD_SOURCE_KEYBOARD);
    Packet typed;
    ASSERT_TRUE(Expect(bang, [](const Packet& p) { return p.Type() == dlc::DLP_MESSAGE; }, &typed));
    EXPECT_EQ(typed.U8(6), 2);
    EXPECT_EQ(typed.Text(8 + typed.U8(7), 64), "!status");
    // A chat line of the message list whose text begins with '!' (after the
    // sender's name) reaches only the program of that prefix.
    const std::string line = "^7Anna ^7: ^8!status";
    DexlinkSendMessage(line.c_str(), 0, 0, 2, 13);
    Packet m;
    ASSERT_TRUE(Expect(bang, [](const Packet& p) { return p.Type() == dlc::DLP_MESSAGE; }, &m));
    EXPECT_EQ(m.U8(6), 2) << "a chat line for a program";
    EXPECT_EQ(m.Text(8, 64), "Anna : ^L!status") << "colours stripped (the language switch stays)";
    EXPECT_EQ(m.Text(8 + m.U8(7), 64), "!status") << "the text start moved with the stripping";
    EXPECT_TRUE(Never(hash, [](const Packet& p) { return p.Type() == dlc::DLP_MESSAGE && p.U8(6) == 2; }));
    // "/o" text goes to every program as user type 3.
    DoCommand(0, "/o report", CMD_SOURCE_KEYBOARD);
    ASSERT_TRUE(Expect(hash, [](const Packet& p) { return IsMessage(p, "report"); }, &m));
    EXPECT_EQ(m.U8(6), 3);
}

TEST_F(DexlinkRequests, CommandLinesOfAProgramMayNotStartProgramsOrNameFiles) {
    ResetCommandServicesStandIn();
    ResetCommandState();
    dlc::Client c;
    ASSERT_GE(Connect(c), 0);
    for (const char* line : {"/exec /bin/sh", "/wait sleep", "/log x.txt", "/run script"}) {
        SCOPED_TRACE(line);
        ClearShownMessages();
        ASSERT_TRUE(c.SendRaw(dlc::CommandPacket(line)));
        ASSERT_TRUE(Ping(c, 1));
        EXPECT_TRUE(Said("Dexlink : Command is only for the local user"));
    }
    ASSERT_TRUE(c.SendRaw(dlc::CommandPacket("/echo from afar")));
    ASSERT_TRUE(Ping(c, 2));
    EXPECT_TRUE(Said("from afar"));
    // The text must start and end as the record says.
    std::vector<uint8_t> full = dlc::CommandPacket("");
    ASSERT_TRUE(c.SendRaw(full));
    std::memset(full.data() + 4, 'x', 64);
    ASSERT_TRUE(c.SendRaw(full));
    ASSERT_TRUE(Ping(c, 3));
    EXPECT_TRUE(Said("DL_MST - first byte must not be zero"));
    EXPECT_TRUE(Said("DL_MST - last byte must be zero"));
    // A host command marked for the programs comes back as command text.
    DoCommand(0, "/kick bob", CMD_SOURCE_KEYBOARD);
    Packet t;
    ASSERT_TRUE(ExpectType(c, 55, &t));
    EXPECT_EQ(t.Text(8, 64), "/kick bob");
    EXPECT_EQ(t.Size(), 8 + 12);
}

// ---- External buttons ------------------------------------------------------------

class DexlinkButtons : public dlfix::Server {
protected:
    void SetUp() override {
        dlfix::Server::SetUp();
        Dexlink::DeleteHostButtons();
        Dexlink::DeleteLocalButtons();
    }
    // The buttons a frame draws.
    static std::vector<UiButton> Drawn() {
        ClearFrameButtons();
        Dexlink::PutButtons(&screen, true);
        std::vector<UiButton> out;
        for (int i = 0; i < FrameButtonCount(); ++i) out.push_back(*FrameButton(i));
        return out;
    }
    static ScreenProcess screen;
};
ScreenProcess DexlinkButtons::screen{};

TEST_F(DexlinkButtons, ALocalProgramsButtonIsDrawnClickedAndDeleted) {
    dlc::Client c;
    dlc::Init init;
    init.flags = dlc::DLF_LOCAL;
    init.name = "local";
    const int slot = Connect(c, init);
    ASSERT_GE(slot, 0);
    // Clickable, colour set 4, at L 20 T 30, 40 x 10 units.
    ASSERT_TRUE(c.SendRaw(dlc::ButtonPacket(7, 0, 3, 0, 0x08 | 4, 20, 30, 40, 10, "Go")));
    ASSERT_TRUE(Ping(c, 1));
    std::vector<UiButton> b = Drawn();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_FLOAT_EQ(b[0].left, -0.8f);
    EXPECT_FLOAT_EQ(b[0].top, -0.7f);
    EXPECT_FLOAT_EQ(b[0].right, -0.4f);
    EXPECT_FLOAT_EQ(b[0].bottom, -0.6f);
    EXPECT_STREQ(b[0].text, "Go");
    EXPECT_EQ(b[0].kind, 17);
    EXPECT_EQ(b[0].value, 256 + 3) << "a local button";
    ASSERT_NE(b[0].onClick, nullptr);
    EXPECT_NE(Dexlink::ButtonSummary() & 0x02, 0u) << "a clickable button";
    // A click goes back to the program with the button's request id.
    b[0].onClick(b[0].owner, 1, b[0].value);
    Packet click;
    ASSERT_TRUE(ExpectType(c, dlc::DLP_BTC, &click));
    EXPECT_EQ(click.bytes, (std::vector<uint8_t>{8, dlc::DLP_BTC, 7, 0, 3, uint8_t(slot | 8), 1, 0}));
    // W 0 changes only the text; for an unused entry it is refused.
    ASSERT_TRUE(c.SendRaw(dlc::ButtonPacket(7, 0, 3, 0, 0, 0, 0, 0, 0, "Stop")));
    ASSERT_TRUE(c.SendRaw(dlc::ButtonPacket(7, 0, 9, 0, 0, 0, 0, 0, 0, "Nothing")));
    ASSERT_TRUE(Ping(c, 2));
    b = Drawn();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_STREQ(b[0].text, "Stop");
    EXPECT_FLOAT_EQ(b[0].left, -0.8f);
    EXPECT_TRUE(Said("DL_BTN - invalid dimensions"));
    // ClickID 240 is none; a button without a request id is refused.
    ASSERT_TRUE(c.SendRaw(dlc::ButtonPacket(7, 0, 240, 0, 0, 1, 1, 1, 1, "x")));
    ASSERT_TRUE(c.SendRaw(dlc::ButtonPacket(0, 0, 5, 0, 0, 1, 1, 1, 1, "x")));
    ASSERT_TRUE(Ping(c, 3));
    EXPECT_TRUE(Said("DL_BTN - invalid ClickID"));
    EXPECT_TRUE(Said("Dexlink : DL_BTN with no ReqI - local"));
    EXPECT_EQ(Drawn().size(), 1u);
    // Deleted by its program: ClickMax below ClickID deletes only ClickID.
    ASSERT_TRUE(c.SendRaw(dlc::ButtonPacket(7, 0, 4, 0, 0, 50, 50, 5, 5, "four")));
    ASSERT_TRUE(c.SendRaw(dlc::ButtonFunctionPacket(0, 0, 3, 1)));
    ASSERT_TRUE(Ping(c, 4));
    b = Drawn();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_STREQ(b[0].text, "four");
    EXPECT_EQ(b[0].onClick, nullptr) << "not clickable";
    b[0].value = 256 + 3;  // a click that reaches a deleted button
    Dexlink::OnButtonClick(&screen, 1, 256 + 3);
    EXPECT_TRUE(Said("Dexlink : button click on invalid button"));
}

TEST_F(DexlinkButtons, TextsAreEndedAndCaptionsSkipped) {
    dlc::Client c;
    dlc::Init init;
    init.flags = dlc::DLF_LOCAL;
    ASSERT_GE(Connect(c, init), 0);
    // A text whose last byte is not zero: 4 bytes "abcd".
    std::vector<uint8_t> raw = dlc::ButtonPacket(1, 0, 1, 0, 0, 10, 10, 10, 10, "");
    raw.insert(raw.end(), {'a', 'b', 'c', 'd'});
    raw[0] = uint8_t(raw.size());
    ASSERT_TRUE(c.SendRaw(raw));
    // Zero, caption, zero, text.
    std::vector<uint8_t> caption = dlc::ButtonPacket(1, 0, 2, 0, 0, 10, 30, 10, 10, "");
    for (char ch : std::string("\0Name\0Fred\0\0", 12)) caption.push_back(uint8_t(ch));
    caption[0] = uint8_t(caption.size());
    ASSERT_TRUE(c.SendRaw(caption));
    ASSERT_TRUE(Ping(c, 1));
    const std::vector<UiButton> b = Drawn();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_STREQ(b[0].text, "abcd");
    EXPECT_STREQ(b[1].text, "Fred");
    EXPECT_EQ(b[0].onClick, nullptr);
}

TEST_F(DexlinkButtons, AClosedProgramTakesItsButtonsAndLeavesTheOthers) {
    dlc::Client one, two;
    dlc::Init i1, i2;
    i1.flags = i2.flags = dlc::DLF_LOCAL;
    i1.name = "one";
    i2.name = "two";
    ASSERT_GE(Connect(one, i1), 0);
    ASSERT_GE(Connect(two, i2), 0);
    ASSERT_TRUE(one.SendRaw(dlc::ButtonPacket(1, 0, 1, 0, 0, 10, 10, 10, 10, "one")));
    ASSERT_TRUE(two.SendRaw(dlc::ButtonPacket(1, 0, 2, 0, 0, 10, 30, 10, 10, "two")));
    ASSERT_TRUE(Ping(one, 1));
    ASSERT_TRUE(Ping(two, 1));
    ASSERT_EQ(Drawn().size(), 2u);
    ASSERT_TRUE(one.SendRaw(dlc::TinyPacket(dlc::TINY_CLOSE, 0)));
    ASSERT_TRUE(Ping(two, 2));
    const std::vector<UiButton> b = Drawn();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_STREQ(b[0].text, "two");
    // The user's clear: the local buttons go and their programs are told.
    Dexlink::ClearLocalButtons();
    EXPECT_TRUE(Drawn().empty());
    Packet bfn;
    ASSERT_TRUE(ExpectType(two, dlc::DLP_BFN, &bfn));
    EXPECT_EQ(bfn.U8(3), 2) << "cleared by the user";
    // With none left the clear asks for them.
    Dexlink::ClearLocalButtons();
    ASSERT_TRUE(ExpectType(two, dlc::DLP_BFN, &bfn));
    EXPECT_EQ(bfn.U8(3), 3);
}

TEST_F(DexlinkButtons, WithoutASessionAHostProgramsButtonsAreThisSidesOwn) {
    dlc::Client c;
    dlc::Init init;
    init.name = "host";
    const int slot = Connect(c, init);
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(c.SendRaw(dlc::ButtonPacket(2, 0, 10, 0x80, 0x08, 100, 100, 20, 20, "Vote")));
    ASSERT_TRUE(Ping(c, 1));
    std::vector<UiButton> b = Drawn();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].value, 10) << "a host button";
    ClearFrameButtons();
    Dexlink::PutButtons(&screen, false);
    EXPECT_EQ(FrameButtonCount(), 1) << "always shown";
    b[0].onClick(b[0].owner, 2, b[0].value);
    Packet click;
    ASSERT_TRUE(ExpectType(c, dlc::DLP_BTC, &click));
    EXPECT_EQ(click.bytes, (std::vector<uint8_t>{8, dlc::DLP_BTC, 2, 0, 10, uint8_t(0x80 | slot), 2, 0}));
    // The user's clear with no host buttons left asks the host's programs.
    ASSERT_TRUE(c.SendRaw(dlc::ButtonFunctionPacket(1, 0, 0, 0)));
    ASSERT_TRUE(Ping(c, 2));
    EXPECT_TRUE(Drawn().empty());
    Dexlink::ClearHostButtons();
    Packet bfn;
    ASSERT_TRUE(ExpectType(c, dlc::DLP_BFN, &bfn));
    EXPECT_EQ(bfn.bytes, (std::vector<uint8_t>{8, dlc::DLP_BFN, 0, 3, 0, 0, 0, 0}));
}

}  // namespace
