// The host list screen: the list asked of the master server, the hosts
// asked over UDP (at most one new query a frame, sixteen in flight, each
// given 1000 ms), the answers sorted into the shown list as they come.
#include "net/hostlist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/colour.h"
#include "base/language.h"
#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "car/carcatalogue.h"
#include "net/connections.h"
#include "net/joinscreen.h"
#include "net/master.h"
#include "net/mpscreens.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "screens/options_tabs.h"
#include "scene/human.h"
#include "screens/tracktable.h"
#include "shell/buttons.h"
#include "shell/mainloop.h"
#include "shell/profile.h"
#include "shell/textentry.h"
#include "shell/rows.h"
#include "shell/uicolours.h"
#include "shell/window.h"

HostListStore HostList = {nullptr, 0, 0, nullptr, 0, 0, 0, 0, {}, 2};
HostListScreen* CurrentHostList = nullptr;

namespace {

// The announced hosts in the master's order; the received list points in.
HostListEntry* g_entries = nullptr;

constexpr uint8_t kQuerySize = 12;
constexpr uint8_t kQueryKind = 2;
constexpr uint8_t kReplyRefusal = 1, kReplyInformation = 3;
constexpr uint16_t kBlocksName = 1, kBlocksTiming = 30;
constexpr uint16_t kQueryMs = 1000;
constexpr uint32_t kMasterWaitMs = 20000;
constexpr int kMostGuests = 48;
constexpr int kCarBits = 20;
constexpr uint32_t kCarMask = (1u << kCarBits) - 1;
constexpr uint32_t kShownFlags = 0x3E7;  // bits 0, 1, 2, 5, 6, 7, 8, 9
constexpr uint32_t kFilterPrivate = 1u << 2, kFilterPublic = 1u << 3, kFilterEmpty = 1u << 4,
                   kFilterSilent = 1u << 8;
constexpr uint32_t kRuleCruise = 1u << 9;
constexpr int kRowsPerPage = 28;
constexpr int32_t kQueryFrameMs = 10, kMenuFrameMs = 25;
constexpr float kTableTop = -0.78f, kRowHeight = 0.045f;
constexpr float kCarRowY = 0.52f, kPickRowY = 0.6f;
// The eight rule flags of the filter, in the order of their toggles.
constexpr struct {
    uint32_t bit;
    const char* label;
} kFlagToggles[] = {{1u << 0, "VOT"}, {1u << 1, "SEL"}, {1u << 2, "QLY"}, {1u << 5, "MID"},
                    {1u << 6, "PIT"}, {1u << 7, "RST"}, {1u << 8, "FCV"}, {1u << 9, "CRU"}};
// The quick picks of the rule flags: excluded and required.
constexpr uint32_t kFlagReset = 1u << 7, kFlagCockpit = 1u << 8;
constexpr struct {
    const char* label;
    uint32_t yes, no;
} kFlagPicks[] = {{"ALL", 0, 0},
                  {"RACE", 0, kRuleCruise},
                  {"REAL", 0, kFlagReset | kRuleCruise},
                  {"HARD", kFlagCockpit, kFlagReset | kRuleCruise}};
// Button values.
constexpr intptr_t kBack = -1, kRefresh = -2, kSortFirst = -100, kFlagFirst = -200, kCarFirst = -300,
                   kCarPickFirst = -400, kFlagPickFirst = -500, kRowFirst = 0, kEnterRoom = -600, kLeave = -601,
                   kFind = -602, kSound = -603, kRoomRefresh = -604, kUserFirst = -700, kAskFirst = 0x100000;
// The room: rows of the host table and of the chat, the time between two
// typed lines or host asks, the keep-alive, and the wait for the master to
// close before a join from the room.
constexpr int kRoomTableRows = 15, kChatRows = 16, kChatRowsWithHost = 8;
constexpr uint32_t kRoomLineMs = 1000, kRoomKeepAliveMs = 60000, kRoomJoinWaitMs = 10000;
constexpr float kChatTop = -0.05f, kUsersLeft = 0.62f;

InterfaceColoursRecord& C = InterfaceColours;

HostListScreen* List(ScreenProcess* p) { return reinterpret_cast<HostListScreen*>(p); }

uint16_t QueryClock() { return uint16_t(plat::TimeMs()); }

// The screen ends with the text as a message line (a dialog or help screen
// over its parent would replace it while it runs).
void StopWith(HostListScreen* s, const char* text) {
    Msg(text, InterfacePalette[PAL_ERROR]);
    StopHostList(s);
}

uint32_t CurrentFilter(int i) {
    const int32_t words[5] = {Options.rulesY, Options.rulesN, Options.flagsY, Options.flagsN, Options.mpFilter};
    return uint32_t(words[i]);
}

bool PassesFilter(const HostListEntry& e) {
    const uint32_t filter = uint32_t(Options.mpFilter);
    const bool isPrivate = e.listFlags & LIST_FLAG_PRIVATE;
    if ((filter & kFilterPrivate) && isPrivate) return false;
    if ((filter & kFilterPublic) && !isPrivate) return false;
    if ((filter & kFilterEmpty) && e.guests == 0) return false;
    if ((filter & kFilterSilent) && !(e.listFlags & LIST_FLAG_QUERIES)) return false;
    const uint32_t carsY = uint32_t(Options.rulesY), carsN = uint32_t(Options.rulesN);
    const uint32_t flagsY = uint32_t(Options.flagsY), flagsN = uint32_t(Options.flagsN);
    return (e.carMask & carsY) == carsY && !(e.carMask & carsN) && (e.ruleFlags & flagsY) == flagsY &&
           !(e.ruleFlags & flagsN);
}

// The name with its colour codes removed, for sorting.
void PlainName(const HostListEntry& e, char* out) { StripColours(out, e.name, 32, -1); }

// The host's track as shown: its code and configuration name when the track
// is one of the table's, else the raw letters and numbers.
void TrackText(const uint8_t* block, char* out, int size) {
    const char letters[3] = {char(block[4]), char(block[5]), 0};
    const int configuration = block[6];
    const uint8_t reversed = block[7];
    static const char* const variants[] = {nullptr, "REV", "X", "Y"};
    static const char variantLetters[] = {0, 'R', 'X', 'Y'};
    for (const TrackTableEntry& t : TrackTable) {
        if (!t.name[0] || std::strncmp(t.code, letters, 2) != 0) continue;
        if (configuration < 1 || configuration > t.configurationCount) break;
        const int page = LanguageCodePageIndex();
        const char pageLetter = CODE_PAGE_LETTERS[page > 0 && page < 10 ? page : 0];
        const char* name = t.configurationNames[configuration - 1] ? t.configurationNames[configuration - 1] : "";
        if (reversed >= 1 && reversed <= 3)
            std::snprintf(out, size_t(size), "^%c%s%d %s %s", pageLetter, letters, configuration, name,
                          variants[reversed]);
        else
            std::snprintf(out, size_t(size), "^%c%s%d %s", pageLetter, letters, configuration, name);
        return;
    }
    char variant[2] = {reversed >= 1 && reversed <= 3 ? variantLetters[reversed] : char(0), 0};
    std::snprintf(out, size_t(size), "%c%c%d%s", block[4] ? block[4] : '?', block[5] ? block[5] : '?',
                  configuration, variant);
}

void FreeSlot(HostQuerySlot& q) { q = HostQuerySlot{}; }

void NoReply(HostListEntry& e, HostQuerySlot& q) {
    e.status = 0;
    ++HostList.noReply;
    FreeSlot(q);
}

// The blocks of an information reply into the entry; false when one was
// invalid or none was there.
bool ReadInformation(HostListEntry& e, const uint8_t* d, int n) {
    const uint16_t blocks = plat::LoadLe16(d + 4);
    static const int sizes[5] = {32, 4, 8, 8, 4};
    int at = 8;
    bool any = false;
    for (int b = 0; b < 5; ++b) {
        if (!(blocks & (1u << b))) continue;
        if (at + sizes[b] > n) return false;
        const uint8_t* p = d + at;
        at += sizes[b];
        any = true;
        switch (b) {
            case 0:
                if (p[31] != 0) return false;
                SafeCopy(e.name, reinterpret_cast<const char*>(p), sizeof e.name);
                break;
            case 1:
                e.versionNumber = uint16_t(p[2] * 256 + p[3]);
                if (p[3] && p[3] <= 99)
                    std::snprintf(e.versionText, sizeof e.versionText, "%c%d", char(p[2]), p[3]);
                else
                    std::snprintf(e.versionText, sizeof e.versionText, "%c", char(p[2]));
                break;
            case 2:
                e.carMask = plat::LoadLe32(p);
                e.ruleFlags = plat::LoadLe32(p + 4);
                break;
            case 3:
                if (p[2] >= 49 || p[0] < 1 || p[0] > kMostGuests || p[1] >= p[0]) return false;
                e.maxGuests = p[0];
                e.adminSlots = p[1];
                e.guests = p[2];
                TrackText(p, e.trackText, sizeof e.trackText);
                break;
            default:
                e.carsInRace = p[0];
                e.carsNow = p[1];
                break;
        }
    }
    return any;
}

void SetState(HostListScreen* s, int32_t state) { s->state = state; }

void ListComplete(HostListScreen* s) {
    if (MeetingRoomState.load() == ROOM_OUTSIDE) CloseMasterLink();
    if (!UDPSetup(nullptr, nullptr)) {
        StopHostList(s);
        return;
    }
    MenuFrameMs = kQueryFrameMs;  // a long list is checked quickly
    SetState(s, HL_QUERYING);
}

// ---- Drawing -------------------------------------------------------------------------------

void FilterChanged(HostListScreen* s) {
    NormaliseHostFilter();
    RebuildShownList();
    s->scroll = 0;
}

// A toggle's colour: required, excluded or neutral.
const Colour* ToggleColour(uint32_t yes, uint32_t no, uint32_t bit) {
    return (yes & bit) ? &C.textSelected : (no & bit) ? &C.textUnavailable : &C.textUnselected;
}

// The car toggles in the catalogue's display order and the quick picks.
void DrawFilterRows(HostListScreen* s, ButtonHandler onClick) {
    ScreenProcess* p = &s->head;
    const uint32_t carsY = uint32_t(Options.rulesY), carsN = uint32_t(Options.rulesN);
    const float width = 1.9f / float(CAR_MODEL_COUNT);
    for (int at = 0; at < CAR_MODEL_COUNT; ++at) {
        const int car = CarCatalogue.order[at];
        const uint32_t bit = 1u << car;
        const float x = -0.95f + width * float(at);
        AddButton(p, x, kCarRowY, x + width, kCarRowY + kRowHeight, kCarFirst + car, CarCode(car), 0, 0,
                  BUTTON_KIND_PLAIN, ToggleColour(carsY, carsN, bit), onClick);
    }
    for (int g = 0; g < CAR_GROUP_WORD_COUNT; ++g) {
        const uint32_t mask = CarGroupWords[g].mask & kCarMask;
        const bool on = carsY == 0 && carsN == (mask == kCarMask ? 0 : kCarMask & ~mask);
        const float x = -0.95f + 0.13f * float(g);
        AddButton(p, x, kPickRowY, x + 0.12f, kPickRowY + kRowHeight, kCarPickFirst + g, CarGroupWords[g].word, 0,
                  0, BUTTON_KIND_PLAIN, on ? &C.textSelected : &C.textUnselected, onClick);
    }
    for (int g = 0; g < 4; ++g) {
        const bool on = uint32_t(Options.flagsY) == kFlagPicks[g].yes && uint32_t(Options.flagsN) == kFlagPicks[g].no;
        const float x = 0.4f + 0.13f * float(g);
        AddButton(p, x, kPickRowY, x + 0.12f, kPickRowY + kRowHeight, kFlagPickFirst + g, kFlagPicks[g].label, 0, 0,
                  BUTTON_KIND_PLAIN, on ? &C.textSelected : &C.textUnselected, onClick);
    }
}


// ---- The meeting room ------------------------------------------------------------------------

bool InRoom() { return MeetingRoomState.load() != ROOM_OUTSIDE; }

void BeginRoomLine(const char* start) { TextEntry::Begin(TEXT_ENTRY_BYTES, start, 0, ENTRY_PLAIN); }

void ClearHostView(LobbyData& l) {
    l.hostUserCount = 0;
    l.hostLineCount = 0;
    l.hostComplete = false;
}

void AskHostUsers(HostListScreen* s) {
    LobbyData& l = s->lobby;
    ClearHostView(l);
    SendHostUsersRequest(l.hostAddress, l.hostPort);
    s->lastHostAskMs = RealTimeMs;
}

// "?" of a shown host: outside the room it enters the room to ask; inside,
// it asks at once, and the same host again clears the view.
void OnAskHost(HostListScreen* s, const HostListEntry& e) {
    LobbyData& l = s->lobby;
    if (!InRoom()) {
        if (MasterLinkUp()) return;
        // Entering clears the list the entry lives in: the host is kept first.
        const HostListEntry host = e;
        EnterMeetingRoom(s, ROOM_HOST_VIEW);
        SafeCopy(l.hostName, host.name, sizeof l.hostName);
        l.hostAddress = host.address;
        l.hostPort = host.port;
        s->hostAskPending = true;
        return;
    }
    if (MeetingRoomState.load() == ROOM_HOST_VIEW && l.hostAddress == e.address && l.hostPort == e.port) {
        ClearHostView(l);
        MeetingRoomState = ROOM_IN;
        return;
    }
    if (RealTimeMs - s->lastHostAskMs < kRoomLineMs) return;
    SafeCopy(l.hostName, e.name, sizeof l.hostName);
    l.hostAddress = e.address;
    l.hostPort = e.port;
    MeetingRoomState = ROOM_HOST_VIEW;
    AskHostUsers(s);
}

// A host's name clicked in the room: the master is told, and the join
// starts once it has closed the link.
void JoinFromRoom(HostListScreen* s, const HostListEntry& e) {
    const int female = HumanModel::GetRecordKind(&TheHumanModel, Player.driverModel) == HUMAN_KIND_FEMALE;
    SafeCopy(s->joinName, e.name, sizeof s->joinName);
    SendGoingToHost(e.address, e.port, female);
    s->waitingSinceMs = RealTimeMs;
    s->state = HL_ROOM_JOIN;
}

void RoomButton(HostListScreen* s, intptr_t value) {
    LobbyData& l = s->lobby;
    if (value == kEnterRoom) {
        EnterMeetingRoom(s, ROOM_IN);
    } else if (value == kLeave) {
        CloseMasterLink();
    } else if (value == kFind) {
        BeginRoomLine("/find ");
    } else if (value == kSound) {
        Options.editorOptions = int32_t(uint32_t(Options.editorOptions) ^ (1u << 3));
        char line[64];
        std::snprintf(line, sizeof line, "%s : %s", Tx(TX_3b_mr_sound), RoomSoundOn() ? "[on]" : "[off]");
        AddLobbyLine(&l, 0, LINE_PLAIN, line);
    } else if (value == kRoomRefresh) {
        if (l.hostAddress && RealTimeMs - s->lastHostAskMs >= kRoomLineMs) {
            MeetingRoomState = ROOM_HOST_VIEW;
            AskHostUsers(s);
        }
    } else if (value >= kUserFirst && value < kUserFirst + ROOM_USERS && value - kUserFirst < l.userCount) {
        char start[TEXT_ENTRY_BYTES];
        std::snprintf(start, sizeof start, "^3%s^7 - ^8", l.users[value - kUserFirst].name);
        BeginRoomLine(start);
    }
}

const Colour* LineColour(int32_t kind) {
    switch (kind) {
        case LINE_NOTICE: return &InterfacePalette[PAL_LIGHT_BLUE];
        case LINE_PLAIN: return &InterfacePalette[PAL_INFO];
        case LINE_ACTION: return &C.textSelected;
        default: return &InterfacePalette[PAL_WHITE];
    }
}

// The chat (the last lines that fit, less the host view's), the host view,
// the users on the right, the input line and the room's buttons. Every
// name and text from the room is drawn as the user's text.
void DrawRoom(HostListScreen* s, ButtonHandler onClick) {
    ScreenProcess* p = &s->head;
    LobbyData& l = s->lobby;
    const bool hostView = MeetingRoomState.load() == ROOM_HOST_VIEW;
    float y = kChatTop;
    if (hostView) {
        if (!l.hostComplete) {
            RowText(-0.95f, y, kUsersLeft, FrameLinef("^L%s^8 ...", l.hostName), &C.textUnselected, true);
            y += kRowHeight;
        }
        for (int i = 0; i < l.hostLineCount; ++i, y += kRowHeight)
            RowText(-0.95f, y, kUsersLeft, l.hostLines[i], &C.textUnselected, true);
    }
    const int used = hostView ? (l.hostComplete ? l.hostLineCount : 1) : 0;
    int rows = (hostView ? kChatRowsWithHost : kChatRows) - used;
    if (rows < 1) rows = 1;
    int first = LOBBY_LINES - rows;
    for (int i = first; i < LOBBY_LINES; ++i, y += kRowHeight) {
        const LobbyLine& line = l.lines[i];
        if (!line.text[0]) continue;
        const char* text = line.kind == LINE_PLAIN ? FrameLinef("%s", line.text)
                           : line.kind == LINE_CHAT ? FrameLinef("%s^8 : %s", line.name, line.text)
                                                    : FrameLinef("%s^8 %s", line.name, line.text);
        RowText(-0.95f, y, kUsersLeft, text, LineColour(line.kind), true);
    }
    const float usersTop = kChatTop;
    for (int i = 0; i < l.userCount && i < l.userRows; ++i) {
        const RoomUser& u = l.users[i];
        const float uy = usersTop + 0.035f * float(i);
        const char* name = u.name[0] ? u.name : "...";
        if (!u.name[0] || CompareNoCase(u.name, LocalUserName) == 0)
            RowText(kUsersLeft + 0.02f, uy, 0.98f, FrameLinef("%s", name), &C.textUnselected, true);
        else
            AddButton(p, kUsersLeft + 0.02f, uy, 0.98f, uy + 0.035f, kUserFirst + i, FrameLinef("%s", name), 0, 1,
                      BUTTON_KIND_PLAIN, &C.textSelected, onClick);
    }
    RowText(-0.95f, 0.78f, kUsersLeft, FrameLinef("> %s", TextEntry::text), &C.textSelected, true);
    const struct {
        intptr_t value;
        const char* caption;
    } buttons[] = {{kLeave, Tx(TX_3b_mr_leave)},
                   {kFind, Tx(TX_3b_mr_findb)},
                   {kSound, Tx(TX_3b_mr_sound)},
                   {kRoomRefresh, Tx(TX_3b_mr_refre)}};
    for (int i = 0; i < 4; ++i) {
        const float x = 0.0f + 0.24f * float(i);
        AddButton(p, x, 0.85f, x + 0.22f, 0.95f, buttons[i].value, buttons[i].caption, 0, 0, BUTTON_KIND_ROW,
                  &C.bigText, onClick);
    }
}

// The room's frame work once the link is up: the end the master asked
// for, a pending host ask, the keep-alive.
void RoomFrame(HostListScreen* s) {
    if (s->roomEnding) {
        s->roomEnding = false;
        CloseMasterLink();
        return;
    }
    PollMeetingRoom(s, true);
    if (InRoom() && MasterLinkUp() && RealTimeMs - s->lastTypedMs > kRoomKeepAliveMs) {
        SendRoomKeepAlive();
        s->lastTypedMs = RealTimeMs;
    }
}

void OnListButton(ScreenProcess* p, int mouse, intptr_t value) {
    HostListScreen* s = List(p);
    if (value >= kAskFirst && value < kAskFirst + HostList.shownCount) {
        if (HostList.shown[value - kAskFirst]->status == HOST_ANSWERED) OnAskHost(s, *HostList.shown[value - kAskFirst]);
    } else if (value <= kEnterRoom && value > kUserFirst - 100) {
        RoomButton(s, value);
    } else if (value == kBack) {
        StopHostList(s);
    } else if (value == kRefresh) {
        if (s->state == HL_SHOWN) RefreshHostList(s);
    } else if (value <= kSortFirst + HOST_SORT_KEYS - 1 && value >= kSortFirst) {
        HostList.sortKey = int32_t(value - kSortFirst);
        RebuildShownList();
    } else if (value <= kFlagFirst + 7 && value >= kFlagFirst) {
        if (s->state != HL_SHOWN) return;
        ToggleFilterBit(mouse, kFlagToggles[value - kFlagFirst].bit, &Options.flagsY, &Options.flagsN);
        FilterChanged(s);
    } else if (value < kCarFirst + CAR_MODEL_COUNT && value >= kCarFirst) {
        if (s->state != HL_SHOWN) return;
        ToggleFilterBit(mouse, 1u << (value - kCarFirst), &Options.rulesY, &Options.rulesN);
        FilterChanged(s);
    } else if (value < kCarPickFirst + CAR_GROUP_WORD_COUNT && value >= kCarPickFirst) {
        if (s->state != HL_SHOWN) return;
        const uint32_t mask = CarGroupWords[value - kCarPickFirst].mask & kCarMask;
        Options.rulesY = 0;
        Options.rulesN = int32_t(mask == kCarMask ? 0 : kCarMask & ~mask);
        FilterChanged(s);
    } else if (value < kFlagPickFirst + 4 && value >= kFlagPickFirst) {
        if (s->state != HL_SHOWN) return;
        Options.flagsY = int32_t(kFlagPicks[value - kFlagPickFirst].yes);
        Options.flagsN = int32_t(kFlagPicks[value - kFlagPickFirst].no);
        FilterChanged(s);
    } else if (value >= kRowFirst && value < HostList.shownCount) {
        const HostListEntry* e = HostList.shown[value];
        if (e->status != HOST_ANSWERED) return;
        if (InRoom() && MasterLinkUp()) {
            JoinFromRoom(s, *e);
            return;
        }
        char name[32];
        SafeCopy(name, e->name, sizeof name);
        OpenJoinScreen(p, name, "", "", JOIN_KIND_HOST, 0);
    }
}

void DrawTable(HostListScreen* s, int rowsPerPage) {
    ScreenProcess* p = &s->head;
    const float y0 = kTableTop - kRowHeight;
    const char* headers[] = {"V", Tx(TX_3a_glc_name), Tx(TX_3a_glc_ping), Tx(TX_3a_glc_trak), "\xAE", "\xAC"};
    const float lefts[] = {-0.9f, -0.84f, -0.2f, -0.05f, 0.45f, 0.6f};
    const float rights[] = {-0.84f, -0.2f, -0.05f, 0.45f, 0.6f, 0.75f};
    for (int k = 0; k < HOST_SORT_KEYS; ++k)
        AddButton(p, lefts[k], y0, rights[k], y0 + kRowHeight, kSortFirst + k, headers[k], 0, 1,
                  BUTTON_KIND_PLAIN, k == HostList.sortKey ? &C.textSelected : &C.textUnselected, OnListButton);
    for (int f = 0; f < 8; ++f) {
        const uint32_t bit = kFlagToggles[f].bit;
        AddButton(p, 0.76f + 0.028f * float(f), y0, 0.76f + 0.028f * float(f + 1), y0 + kRowHeight, kFlagFirst + f,
                  kFlagToggles[f].label, 0, 0, BUTTON_KIND_PLAIN,
                  ToggleColour(uint32_t(Options.flagsY), uint32_t(Options.flagsN), bit), OnListButton);
    }
    if (s->scroll > HostList.shownCount - 1) s->scroll = HostList.shownCount > 0 ? HostList.shownCount - 1 : 0;
    for (int row = 0; row < rowsPerPage && s->scroll + row < HostList.shownCount; ++row) {
        const int i = s->scroll + row;
        const HostListEntry& e = *HostList.shown[i];
        const float y = kTableTop + kRowHeight * float(row);
        RowText(-0.98f, y, -0.9f, FrameLinef("%d", i + 1), &C.textUnselected);
        RowText(lefts[0], y, rights[0], FrameLinef("%s", e.versionText), &C.textUnselected, true);
        if (e.status != HOST_ANSWERED) {
            RowText(lefts[1], y, rights[1], FrameLinef("%s", e.name), &C.textUnavailable, true);
            RowText(lefts[3], y, rights[3], FrameLinef("%s [%d]", Tx(TX_3a_wrongver), e.port), &C.textUnavailable);
            continue;
        }
        AddButton(p, lefts[1], y, rights[1], y + kRowHeight, kRowFirst + i, FrameLinef("%s", e.name), 0, 1,
                  BUTTON_KIND_PLAIN, &C.textSelected, OnListButton);
        const char* tag = (e.listFlags & LIST_FLAG_MODIFIED) ? Tx(TX_3a_modified)
                          : (e.listFlags & LIST_FLAG_PRIVATE) ? Tx(TX_3a_privatew)
                          : (e.ruleFlags & kRuleCruise)        ? Tx(TX_3h_cruise_w)
                                                               : "";
        RowText(-0.32f, y, -0.2f, tag, &C.textUnselected);
        RowText(lefts[2], y, rights[2], FrameLinef("%d ms", e.ping), &C.textUnselected);
        RowText(lefts[3], y, rights[3], FrameLinef("%s", e.trackText), &C.textUnselected, true);
        RowText(lefts[4], y, rights[4], e.carsInRace ? FrameLinef("%d/%d", e.carsNow, e.carsInRace) : "-",
                &C.textUnselected);
        const int places = e.maxGuests - e.adminSlots;
        RowText(lefts[5], y, rights[5], FrameLinef("%d/%d", e.guests, places > 0 ? places : 0), &C.textUnselected);
        AddButton(p, 0.77f, y, 0.81f, y + kRowHeight, kAskFirst + i, "?", 0, 1, BUTTON_KIND_PLAIN,
                  &C.textSelected, OnListButton);
    }
}

const char* StatusLine(const HostListScreen* s) {
    if (s->state == HL_QUERYING)
        return FrameLinef("%s host %d of %d - Can join %d - [No reply %d] - [Wrong version %d]", Tx(TX_3a_checking),
                          s->next, HostList.capacity, HostList.canJoin, HostList.noReply, HostList.wrongVersion);
    return FrameLinef("Can join %d - [No reply %d] - [Wrong version %d] %s", HostList.canJoin, HostList.noReply,
                      HostList.wrongVersion, HostList.canJoin > 0 ? Tx(TX_3a_clikjoin) : "");
}

// The refresh button in its other colour once the filter is wider than the
// list's.
bool FilterWidened() {
    for (int i = 0; i < 4; ++i)
        if ((HostList.requestedFilter[i] & CurrentFilter(i)) != HostList.requestedFilter[i]) return true;
    return false;
}

ScreenProcess* ListFrame(ScreenProcess* p) {
    HostListScreen* s = List(p);
    if (!p->alive) {
        if (s->state == HL_QUERYING) MenuFrameMs = kMenuFrameMs;
        CloseMasterLink();
        NetReset();
        FreeHostScreen(s, CurrentHostList);
        return nullptr;
    }
    if (RunChildFirst(p)) return p;
    TitleBar(Tx(TX_3a_tit_list), 6, 0);
    if (s->roomPending && s->state == HL_SHOWN && !MasterLinkUp()) {
        s->roomPending = false;
        RefreshHostList(s);
    }
    const float statusY = 0.78f;
    switch (s->state) {
        case HL_START:
            RowText(-0.5f, statusY, 0.5f, Tx(TX_3a_connects), &C.textUnselected);
            if (!StartMasterThread(InRoom() ? MASTER_MEETING_ROOM : MASTER_LIST_HOSTS)) {
                StopWith(s, Tx(TX_3a_errmthrd));
                return p;
            }
            SetState(s, HL_CONNECTING);
            break;
        case HL_CONNECTING:
            RowText(-0.5f, statusY, 0.5f, Tx(TX_3a_connects), &C.textUnselected);
            if (MasterError.load()) {
                StopWith(s, MasterErrorText(MasterError.load()));
            } else if (MasterLinkUp()) {
                s->waitingSinceMs = RealTimeMs;
                SetState(s, HL_WAIT_HEADER);
            }
            break;
        case HL_WAIT_HEADER:
        case HL_WAIT_BODY: {
            RowText(-0.5f, statusY, 0.5f,
                    s->state == HL_WAIT_BODY ? FrameLinef("%s (%d)", Tx(TX_3a_waitlist), HostList.capacity)
                                             : Tx(TX_3a_waitlist),
                    &C.textUnselected);
            const int32_t before = s->state;
            if (!PollMaster(OnHostListFrame)) {
                if (CurrentHostList == s && p->alive && s->state == before) StopWith(s, Tx(TX_3a_masterro));
            } else if (s->state == before && RealTimeMs - s->waitingSinceMs > kMasterWaitMs) {
                StopWith(s, Tx(TX_3a_mnoreply));
            }
            if (s->state == HL_LIST_COMPLETE) ListComplete(s);
            break;
        }
        case HL_LIST_COMPLETE: ListComplete(s); break;
        case HL_QUERYING:
            PumpHostQueries(s);
            if (InRoom()) RoomFrame(s);
            DrawTable(s, InRoom() ? kRoomTableRows : kRowsPerPage);
            RowText(-0.95f, statusY, 0.95f, StatusLine(s), &C.textUnselected);
            RowText(-0.5f, statusY + 0.06f, 0.5f, Tx(s->stop ? TX_3a_stophost : TX_3a_spctostp), &C.textUnselected);
            break;
        case HL_EMPTY:
            if (!InRoom()) CloseMasterLink();
            SetState(s, HL_SHOWN);
            break;
        case HL_ROOM_JOIN:
            RowText(-0.5f, statusY, 0.5f, FrameLinef("%s^8 ...", s->joinName), &C.textUnselected, true);
            if (MasterLinkUp()) PollMaster(OnHostListFrame);
            if (MasterLinkUp() && RealTimeMs - s->waitingSinceMs > kRoomJoinWaitMs) CloseMasterLink();
            if (!MasterLinkUp()) {
                SetState(s, HL_SHOWN);
                OpenJoinScreen(p, s->joinName, "", "", JOIN_KIND_HOST, 0);
            }
            break;
        default:
            if (InRoom()) RoomFrame(s);
            if (InRoom()) {
                DrawTable(s, kRoomTableRows);
                DrawRoom(s, OnListButton);
                break;
            }
            DrawTable(s, kRowsPerPage);
            RowText(-0.95f, statusY, 0.95f, StatusLine(s), &C.textUnselected);
            DrawFilterRows(s, OnListButton);
            AddButton(p, 0.55f, 0.85f, 0.8f, 0.95f, kRefresh, Tx(TX_3o_refreshb), 0, 0, BUTTON_KIND_ROW,
                      FilterWidened() ? &C.textSelected : &C.bigText, OnListButton);
            AddButton(p, 0.2f, 0.85f, 0.5f, 0.95f, kEnterRoom,
                      s->meetingRoomUsers >= 0 ? FrameLinef("%s (%d)", Tx(TX_3b_meetroom), s->meetingRoomUsers)
                                               : Tx(TX_3b_meetroom),
                      0, 0, BUTTON_KIND_ROW, &C.bigText, OnListButton);
            if (s->notice[0]) RowText(-0.5f, statusY + 0.06f, 0.5f, s->notice, &C.textUnselected, true);
            break;
    }
    if (CurrentHostList == s && p->alive) BackButton(p, kBack, OnListButton);
    return p;
}

void ListKey(ScreenProcess* p, int key) {
    HostListScreen* s = List(p);
    if (p->child) return;
    if (InRoom() && key != VK_ESCAPE) {
        if (key == VK_RETURN)
            SendRoomLine(s);
        else
            TextEntry::OnKey(key);
        return;
    }
    switch (key) {
        case VK_ESCAPE:
            if (s->state == HL_QUERYING)
                s->stop = true;
            else
                StopHostList(s);
            break;
        case VK_SPACE:
            if (s->state == HL_QUERYING) s->stop = true;
            break;
        case VK_PRIOR: s->scroll = s->scroll > kRowsPerPage - 1 ? s->scroll - (kRowsPerPage - 1) : 0; break;
        case VK_NEXT:
            if (s->scroll + kRowsPerPage - 1 < HostList.shownCount) s->scroll += kRowsPerPage - 1;
            break;
        case VK_HOME: s->scroll = 0; break;
        case VK_END: s->scroll = HostList.shownCount > kRowsPerPage ? HostList.shownCount - kRowsPerPage : 0; break;
        default: break;
    }
}

}  // namespace

// ---- Storage ---------------------------------------------------------------------------------

void ClearHostList() {
    std::free(g_entries);
    std::free(HostList.received);
    std::free(HostList.shown);
    const int32_t key = HostList.sortKey;
    HostList = HostListStore{};
    HostList.sortKey = key;
    g_entries = nullptr;
}

HostListEntry* AnnouncedHost(int i) { return i >= 0 && i < HostList.capacity ? &g_entries[i] : nullptr; }

bool AllocHostList(int count) {
    ClearHostList();
    if (count <= 0) return true;
    g_entries = static_cast<HostListEntry*>(std::calloc(size_t(count), sizeof(HostListEntry)));
    HostList.received = static_cast<HostListEntry**>(std::calloc(size_t(count), sizeof(HostListEntry*)));
    HostList.shown = static_cast<HostListEntry**>(std::calloc(size_t(count), sizeof(HostListEntry*)));
    if (!g_entries || !HostList.received || !HostList.shown) {
        ClearHostList();
        return false;
    }
    HostList.capacity = count;
    for (int i = 0; i < 5; ++i) HostList.requestedFilter[i] = CurrentFilter(i);
    return true;
}

HostListEntry* AddReceivedHost(HostListEntry* e) {
    if (!e || HostList.receivedCount >= HostList.capacity) return nullptr;
    HostList.received[HostList.receivedCount++] = e;
    return e;
}

bool HostSortsBefore(const HostListEntry& a, const HostListEntry& b) {
    switch (HostList.sortKey) {
        case 0: return a.versionNumber >= b.versionNumber;
        case 1: {
            char x[32], y[32];
            PlainName(a, x);
            PlainName(b, y);
            return std::strcmp(x, y) <= 0;
        }
        case 3: return std::strcmp(a.trackText, b.trackText) <= 0;
        case 4: return a.carsNow * 256 + a.carsInRace >= b.carsNow * 256 + b.carsInRace;
        case 5: return a.guests * 256 + a.maxGuests >= b.guests * 256 + b.maxGuests;
        default: return a.ping <= b.ping;
    }
}

int InsertShownHost(HostListEntry* e) {
    if (HostList.shownCount >= HostList.capacity) return -1;
    int at = 0;
    while (at < HostList.shownCount &&
           (HostList.shown[at]->status != HOST_ANSWERED || HostSortsBefore(*HostList.shown[at], *e)))
        ++at;
    std::memmove(HostList.shown + at + 1, HostList.shown + at, sizeof(HostListEntry*) * size_t(HostList.shownCount - at));
    HostList.shown[at] = e;
    ++HostList.shownCount;
    ++HostList.canJoin;
    return at;
}

void InsertRefusedHost(HostListEntry* e) {
    ++HostList.wrongVersion;
    e->port = 1;
    for (int i = 0; i < HostList.shownCount && HostList.shown[i]->ping == 0; ++i) {
        if (std::strcmp(HostList.shown[i]->name, e->name) == 0) {
            ++HostList.shown[i]->port;
            return;
        }
    }
    if (HostList.shownCount >= HostList.capacity) return;
    std::memmove(HostList.shown + 1, HostList.shown, sizeof(HostListEntry*) * size_t(HostList.shownCount));
    HostList.shown[0] = e;
    ++HostList.shownCount;
}

void RebuildShownList() {
    HostList.shownCount = 0;
    HostList.canJoin = 0;
    HostList.wrongVersion = 0;
    for (int i = 0; i < HostList.receivedCount; ++i) {
        HostListEntry* e = HostList.received[i];
        if (e->status != HOST_ANSWERED)
            InsertRefusedHost(e);
        else if (PassesFilter(*e))
            InsertShownHost(e);
    }
}

void NormaliseHostFilter() {
    Options.rulesY = int32_t(uint32_t(Options.rulesY) & kCarMask);
    Options.rulesN = int32_t(uint32_t(Options.rulesN) & kCarMask);
    if (uint32_t(Options.rulesN) == kCarMask) Options.rulesY = Options.rulesN = 0;
    Options.flagsY = int32_t(uint32_t(Options.flagsY) & kShownFlags);
    Options.flagsN = int32_t(uint32_t(Options.flagsN) & kShownFlags);
    if (uint32_t(Options.flagsN) == kShownFlags) Options.flagsY = Options.flagsN = 0;
}

void ToggleFilterBit(int clickFlags, uint32_t bit, int32_t* yes, int32_t* no) {
    uint32_t y = uint32_t(*yes), n = uint32_t(*no);
    const int state = (y & bit) ? 1 : (n & bit) ? 2 : 0;  // neutral, required, excluded
    const int next = clickFlags == 2 ? (state + 2) % 3 : (state + 1) % 3;
    y &= ~bit;
    n &= ~bit;
    if (next == 1) y |= bit;
    if (next == 2) n |= bit;
    *yes = int32_t(y);
    *no = int32_t(n);
}

// ---- The master's list -----------------------------------------------------------------------

void OnHostListFrame(int, int n, const uint8_t* f) {
    HostListScreen* s = CurrentHostList;
    if (!s) return;
    const bool header = n == 8 && f[0] == 20, body = n == 80 || n == 160 || n == 240;
    if (InRoom() && !header && !body) {
        switch (OnRoomFrame(&s->lobby, n, f)) {
            case ROOM_FRAME_TAKEN: s->waitingSinceMs = RealTimeMs; return;
            case ROOM_FRAME_READY:
                s->waitingSinceMs = RealTimeMs;
                if (s->hostAskPending) {
                    s->hostAskPending = false;
                    AskHostUsers(s);
                }
                return;
            case ROOM_FRAME_END: s->roomEnding = true; return;
            default: break;
        }
    } else if (n == 8 && (f[0] == 2 || f[0] == 3)) {
        StopWith(s, "Unexpected meeting packet");
        return;
    }
    if (n < 4 || n > 240) {
        Msg("Unexpected size packet", InterfacePalette[PAL_ERROR]);
        return;
    }
    if (n == 8 && f[0] == 20) {
        if (s->state != HL_WAIT_HEADER) {
            StopWith(s, Tx(TX_3a_unexsrvr));
            return;
        }
        const int count = plat::LoadLe16(f + 4);
        s->meetingRoomUsers = f[6];
        if (!AllocHostList(count)) {
            StopWith(s, "Out of memory");
            return;
        }
        s->waitingSinceMs = RealTimeMs;
        SetState(s, count ? HL_WAIT_BODY : HL_EMPTY);
        return;
    }
    if (n == 80 || n == 160 || n == 240) {
        if (s->state != HL_WAIT_BODY) {
            StopWith(s, Tx(TX_3a_unexsrvr));
            return;
        }
        for (int r = 0; r < n / 8 && s->next < HostList.capacity; ++r) {
            const uint8_t* rec = f + 8 * r;
            HostListEntry& e = g_entries[s->next++];
            e.address = uint32_t(rec[0]) << 24 | uint32_t(rec[1]) << 16 | uint32_t(rec[2]) << 8 | rec[3];
            e.port = plat::LoadLe16(rec + 4);
            e.listFlags = rec[6];
        }
        s->waitingSinceMs = RealTimeMs;
        if (s->next >= HostList.capacity) {
            s->next = 0;
            SetState(s, HL_LIST_COMPLETE);
        }
        return;
    }
    if ((n == 28 || n == 68 || n == 100) && plat::LoadLe32(f) == 0) {
        const int room = n - 4 < int(sizeof s->notice) ? n - 4 : int(sizeof s->notice);
        SafeCopy(s->notice, reinterpret_cast<const char*>(f + 4), room);
        s->waitingSinceMs = RealTimeMs;
        return;
    }
    if (n == 4 && f[0] == 4 && f[1] == 0) return;  // the master has finished
    if (n == 32) {
        char text[32];
        SafeCopy(text, reinterpret_cast<const char*>(f), sizeof text);
        StopWith(s, TranslateIfNumbered(text));
        return;
    }
    if (n == 8) {
        StopWith(s, Tx(TX_3a_unexrepl));
        return;
    }
    Msg("Unexpected size packet", InterfacePalette[PAL_ERROR]);
}

// ---- The queries -----------------------------------------------------------------------------

void SendHostQuery(HostListScreen* s, int slot, uint16_t blocks) {
    HostQuerySlot& q = s->slots[slot];
    const HostListEntry& e = g_entries[q.entry];
    uint8_t query[kQuerySize] = {kQuerySize, kQueryKind};
    q.sequence = s->sequence++;
    plat::StoreLe16(query + 2, q.sequence);
    plat::StoreLe16(query + 4, blocks);
    plat::StoreLe16(query + 6, NET_PROTOCOL);
    std::memcpy(query + 8, NetVersionHeader, 4);
    q.sentAt = QueryClock();
    q.state = blocks == kBlocksName ? 1 : 2;
    plat::SendDatagram(SessionUdpSocket, query, sizeof query, plat::NetAddress{e.address, e.port});
}

void OnHostReply(HostListScreen* s, const uint8_t* d, int n, const plat::NetAddress& from) {
    if (n < 4 || n % 4 != 0 || d[0] != (n & 0xFF) || n > 256) return;
    const uint16_t sequence = plat::LoadLe16(d + 2);
    HostQuerySlot* q = nullptr;
    for (HostQuerySlot& slot : s->slots)
        if (slot.state && slot.sequence == sequence && g_entries[slot.entry].address == from.ip) q = &slot;
    if (!q) return;
    HostListEntry& e = g_entries[q->entry];
    if (d[1] == kReplyRefusal) {
        const uint32_t address = e.address;
        const uint16_t port = e.port;
        e = HostListEntry{};
        e.address = address;
        e.port = port;
        if (n < 37 && d[n - 1] != 0)
            SafeCopy(e.name, "Unknown error", sizeof e.name);
        else
            SafeCopy(e.name, reinterpret_cast<const char*>(d + 4), n - 4 < int(sizeof e.name) ? n - 4 : int(sizeof e.name));
        if (AddReceivedHost(&e)) InsertRefusedHost(&e);
        FreeSlot(*q);
        return;
    }
    if (d[1] != kReplyInformation || !ReadInformation(e, d, n)) {
        NoReply(e, *q);
        return;
    }
    const uint16_t since = uint16_t(QueryClock() - q->sentAt);
    if (q->state == 1) {
        e.ping = since;
        SendHostQuery(s, int(q - s->slots), kBlocksTiming);
        return;
    }
    e.status = HOST_ANSWERED;
    if (since < e.ping) e.ping = since;
    const int at = AddReceivedHost(&e) ? InsertShownHost(&e) : -1;
    if (at >= 0 && at < s->scroll) ++s->scroll;
    FreeSlot(*q);
}

void PumpHostQueries(HostListScreen* s) {
    const auto somethingToSend = [s] {
        return s->next < HostList.capacity && !s->stop && (g_entries[s->next].listFlags & LIST_FLAG_QUERIES);
    };
    bool allFree = true;
    for (const HostQuerySlot& q : s->slots) allFree = allFree && q.state == 0;
    if (allFree && !somethingToSend()) {
        MenuFrameMs = kMenuFrameMs;
        SetState(s, HL_SHOWN);
        return;
    }
    uint8_t datagram[256];
    plat::NetAddress from{};
    for (int got; (got = plat::ReceiveDatagram(SessionUdpSocket, datagram, sizeof datagram, &from)) >= 0;)
        OnHostReply(s, datagram, got, from);
    bool sent = false;
    for (int i = 0; i < HOST_QUERY_SLOTS; ++i) {
        HostQuerySlot& q = s->slots[i];
        if (q.state == 0) {
            if (!sent && somethingToSend()) {
                q.entry = s->next++;
                SendHostQuery(s, i, kBlocksName);
                sent = true;
            }
        } else if (uint16_t(QueryClock() - q.sentAt) > kQueryMs) {
            NoReply(g_entries[q.entry], q);
        }
    }
}

// ---- The screen ------------------------------------------------------------------------------

ScreenProcess* OpenHostList(ScreenProcess* parent) {
    if (CurrentHostList) return nullptr;
    HostListScreen* s = new (std::nothrow) HostListScreen{};
    if (!s) return nullptr;
    InitProcess(&s->head, parent, ListFrame, ListKey, ProcessButtonsForward, "multi", 0, 0);
    CurrentHostList = s;
    SetActiveScreen(&s->head);
    NetInit(0, nullptr);
    NormaliseHostFilter();
    s->state = HostList.capacity > 0 ? HL_SHOWN : HL_START;
    s->meetingRoomUsers = -1;
    return &s->head;
}

void RefreshHostList(HostListScreen* s) {
    ClearHostList();
    s->next = 0;
    s->stop = false;
    s->scroll = 0;
    s->notice[0] = 0;
    for (HostQuerySlot& q : s->slots) FreeSlot(q);
    if (!MasterLinkUp()) {
        SetState(s, HL_START);
        return;
    }
    SendMasterRequest(MASTER_LIST_HOSTS);
    s->waitingSinceMs = RealTimeMs;
    SetState(s, HL_WAIT_HEADER);
}

void StopHostList(HostListScreen* s) {
    s->stop = true;
    CloseMasterLink();
    Terminate(&s->head);
}

// ---- The meeting room ------------------------------------------------------------------------

void EnterMeetingRoom(HostListScreen* s, int32_t state) {
    if (MasterLinkUp()) return;
    MeetingRoomState = state;
    ResetLobby(&s->lobby);
    s->hostAskPending = false;
    s->roomEnding = false;
    s->lastTypedMs = RealTimeMs;
    s->lastLineMs = RealTimeMs - kRoomLineMs;
    s->lastHostAskMs = RealTimeMs - kRoomLineMs;
    BeginRoomLine("");
    if (s->state == HL_SHOWN)
        RefreshHostList(s);
    else
        s->roomPending = true;
}

void PollMeetingRoom(HostListScreen* s, bool reportLoss) {
    if (!InRoom()) return;
    if (!PollMaster(OnHostListFrame) && reportLoss && CurrentHostList == s)
        Msg(Tx(TX_3b_mastercl), InterfacePalette[PAL_ERROR]);
}

bool IsRoomChatActive(const HostListScreen* s) {
    return MasterLinkUp() && InRoom() && !s->roomPending && s->state > HL_WAIT_BODY;
}

void SendRoomLine(HostListScreen* s) {
    if (RealTimeMs - s->lastLineMs < kRoomLineMs) return;
    TextEntry::Trim();
    char line[TEXT_ENTRY_BYTES];
    SafeCopy(line, TextEntry::text, sizeof line);
    if (!line[0]) return;
    s->lastLineMs = s->lastTypedMs = RealTimeMs;
    BeginRoomLine("");
    if (std::strcmp(line, "/exit") == 0)
        RequestCloseAllScreens(0);
    else if (std::strcmp(line, "/entry") == 0)
        RequestCloseAllScreens(1);
    else if (IsRoomChatActive(s))
        SendRoomChat(line);
}
