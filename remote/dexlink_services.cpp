// What the lower subsystems call of Dexlink and its telemetry outputs: the
// command processor, the message list, the entry screen and the main loop
// (shell/services.h), the command line (base/services.h), and the game view
// and the race (race/services.h).
#include <cstdio>
#include <cstring>

#include "base/services.h"
#include "base/text.h"
#include "race/services.h"
#include "race/session.h"
#include "net/services.h"
#include "remote/dexlink.h"
#include "remote/dexlink_packets.h"
#include "remote/dexlink_session.h"
#include "shell/services.h"

namespace {
char g_status[64];
}  // namespace

// ---- The command processor and the message list ---------------------------------------

bool DexlinkIsPrefixChar(char c) { return Dexlink::IsPrefixChar(c); }
bool DexlinkIsOpen() { return Dexlink::State.open; }

void DexlinkOpen(int port) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", port);
    Dexlink::Init(text);
}

void DexlinkClose() { Dexlink::Close(); }

const char* DexlinkStatusText() {
    Dexlink::StatusLine(g_status, sizeof g_status);
    return g_status;
}

void DexlinkSendMessage(const char* text, int connection, int playerId, int userType, int textStart) {
    if (!Dexlink::State.open) return;
    const bool system = connection < 0;
    const int ucid = system ? 0 : Dexlink::session::UcidOf(connection);
    const int plid = system ? 0 : playerId > 0 ? playerId : Dexlink::session::FirstPlayerId(connection);
    Dexlink::SendMessage(ucid, plid, userType, textStart, text);
}

void DexlinkSendGuestText(int ucid, int playerId, const char* text) {
    Dexlink::SendGuestTextPacket(ucid, playerId, text);
}

void DexlinkSendCommandText(const char* line, int playerId) {
    const int local = Dexlink::session::LocalIndex();
    Dexlink::SendCommandTextPacket(Dexlink::session::UcidOf(local), playerId, 1, line);
}

// ---- The entry screen and the main loop -------------------------------------------------

void DexlinkFramePoll(bool buttonsShown) {
    if (!Dexlink::State.open) return;
    Dexlink::State.buttonScreenShown = buttonsShown;
    Dexlink::Poll();
    Dexlink::AnswerPendingRequests();
}

void DexlinkFlushTcp() { Dexlink::FlushTcp(); }

uint32_t DexlinkButtonSummary() { return Dexlink::ButtonSummary(); }

void DexlinkPutButtons(ScreenProcess* screen, bool all) { Dexlink::PutButtons(screen, all); }

void DexlinkClearButtons(bool local) {
    if (local)
        Dexlink::ClearLocalButtons();
    else
        Dexlink::ClearHostButtons();
}

// ---- The multiplayer session's connections ---------------------------------------------

void DexlinkConnectionAdded(int connection, bool withRecord) {
    if (!Dexlink::State.open) return;
    Dexlink::SendNCN(connection, 0);
    if (withRecord) Dexlink::SendNCI(connection, 0);
}

void DexlinkConnectionLeft(uint8_t ucid, uint8_t reason, int connectionsLeft) {
    if (!Dexlink::State.open) return;
    dl::ConnectionLeft c{};
    c.size = uint8_t(sizeof c);
    c.type = dl::DLP_CONN_LEFT;
    c.ucid = ucid;
    c.reason = uint8_t(reason >= 10 ? 0 : reason);
    c.total = uint8_t(connectionsLeft);
    Dexlink::Send(&c);
}

bool DexlinkCommandPrefixes(uint8_t out[8]) {
    bool any = false;
    for (int i = 0; i < Dexlink::SLOTS; ++i) {
        const Dexlink::Conn& slot = Dexlink::State.slots[i];
        const bool ready = slot.state == Dexlink::DLC_UDP_READY || slot.state == Dexlink::DLC_TCP_READY;
        out[i] = uint8_t(ready ? slot.prefix : 0);
        any |= out[i] != 0;
    }
    return any;
}

bool DexlinkDecidesJoins() {
    if (!Dexlink::State.open) return false;
    for (const Dexlink::Conn& slot : Dexlink::State.slots) {
        const bool ready = slot.state == Dexlink::DLC_UDP_READY || slot.state == Dexlink::DLC_TCP_READY;
        if (ready && (slot.flags & dl::DLF_REQ_JOIN)) return true;
    }
    return false;
}

void DexlinkPlayerJoined(int slotIndex) {
    // A single player's players are reported as its race starts.
    if (!Dexlink::State.open || !Dexlink::session::InMultiplayer()) return;
    if (!CurrentRace || slotIndex < 0 || slotIndex >= CurrentRace->playerCount) return;
    Dexlink::SendNPL(CurrentRace->players[slotIndex], 0);
}
