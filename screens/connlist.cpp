// The connection list panels (screens/connlist.h).
#include "screens/connlist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/colour.h"
#include "base/language.h"
#include "base/text.h"
#include "car/services.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "screens/services.h"
#include "screens/setupscreen.h"
#include "shell/buttons.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/messagelist.h"
#include "shell/services.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"
#include "shell/window.h"
#include "world/services.h"

float RaceConnectionListLeft = 1.0f;

namespace {

// Control packets of the lists.
constexpr uint8_t MSG_VOTE = 21, MSG_ADMIN_ACTION = 83, MSG_SETUP_SENT = 35;
constexpr uint8_t ADMIN_KICK = 0, ADMIN_BAN = 1, ADMIN_JOIN = 2;
constexpr uint8_t VOTE_KICK = 1, VOTE_BAN = 2;
constexpr int kSetupRowsFull = 25, kRaceRowsFull = 36;
const Colour kGreyCell = {148, 148, 148, 0};
const Colour kRed = {255, 0, 0, 0};
const Colour kLightGreen = {160, 255, 160, 0};
constexpr uint32_t SESSION_FLAG_GUEST_VOTES = 1;

// The dialogs' texts (the dialogs keep a pointer to them).
char g_question[160];
char g_lagTexts[48][16];
char g_nameTexts[48][24];

bool LocalAdmin() { return IsLocalAdmin(); }
bool AdminColumns() { return LocalAdmin() || (SessionFlagsWord() & SESSION_FLAG_GUEST_VOTES); }

bool View(int index, ConnectionView* v) { return GetConnectionView(index, v); }

// The host's row, and for an administrator every administrator's, in the
// unselected text colour; the others in big text.
const Colour* RowColour(bool hostRow, const ConnectionView& v) {
    return hostRow || (LocalAdmin() && v.admin) ? &InterfaceColours.textUnselected : &InterfaceColours.bigText;
}

void Control4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t packet[4] = {a, b, c, d};
    SendControlToHost(packet, sizeof packet);
}

// A guest's index for the kick and ban actions: 1 .. count - 1 with a setup
// screen to hold the dialog's connection.
bool GuestIndex(intptr_t index) { return CurrentSetup && index >= 1 && index < SessionConnCount(); }

void KickAnswered(ScreenProcess*, int, int) {
    if (CurrentSetup) Control4(MSG_ADMIN_ACTION, CurrentSetup->dialogConnection, ADMIN_KICK, 0);
}

void BanDays(ScreenProcess*, const char* text, int) {
    if (!CurrentSetup || !text) return;
    const int days = std::atoi(text);
    Control4(MSG_ADMIN_ACTION, CurrentSetup->dialogConnection, ADMIN_BAN, uint8_t(days & 0xFF));
}

void MessageTyped(ScreenProcess*, const char* text, int) {
    if (text && text[0]) DoCommand(0, text, CMD_SOURCE_KEYBOARD);
}

// A cell that shows nothing and takes no click.
void GreyCell(float left, float top, float right, float bottom, const Colour* colour) {
    AddButton(nullptr, left, top, right, bottom, 0, nullptr, 0, 0, BUTTON_KIND_PLAIN, colour, nullptr);
}

// The lag of a connection, or the position kind toggle of the host row.
void LagCell(ScreenProcess* owner, int index, bool hostRow, float left, float top, float right, float bottom) {
    if (hostRow) {
        if (IsMultiplayerHost()) {
            GreyCell(left, top, right, bottom, &kGreyCell);
        } else {
            const bool tcp = PositionUpdateKind() == 1;
            AddButton(owner, left, top, right, bottom, index, tcp ? "TCP" : "UDP", 0, 0, BUTTON_KIND_PLAIN,
                      tcp ? &kRed : &InterfaceColours.textUnselected, ConnListTogglePositionKind);
        }
        return;
    }
    ConnectionView v{};
    if (!View(index, &v)) return;
    char* text = g_lagTexts[index % 48];
    const bool red = FormatLag(v.lag, text, sizeof g_lagTexts[0]);
    AddValueButton(nullptr, left, top, right, bottom, 0, text, 0, 0, BUTTON_KIND_PLAIN,
                   red ? &kRed : &InterfaceColours.textUnselected, nullptr);
}

const char* ShownName(const ConnectionView& v) {
    return CtrlDown && ShiftDown && InMultiplayerSession() && v.userName[0] ? v.userName : v.driverName;
}

}  // namespace

bool FormatLag(uint8_t lag, char* out, int size) {
    if (lag < 100) {
        std::snprintf(out, size_t(size), "%d", lag * 10);
        return false;
    }
    if (lag < 190)
        std::snprintf(out, size_t(size), "%.1f", double(lag - 90) * 10.0 * 0.01);
    else
        std::snprintf(out, size_t(size), "%.0f", double(lag - 180) * 100.0 * 0.01);
    return true;
}

// ---- The setup list ------------------------------------------------------------------

void DrawSetupConnectionList(ScreenProcess* owner, float top, float) {
    const int n = SessionConnCount();
    const float s = n <= kSetupRowsFull ? 1.0f : float(kSetupRowsFull) / float(n);
    const float h = 0.05f * s;
    const bool admin = AdminColumns();
    const float left = -0.4f, right = left + 0.5f * s + (admin ? 0.2f * s : 0.0f);
    static char header[48];
    std::snprintf(header, sizeof header, "%s (%d)", Tx(TX_3a_connhdr_), n);
    AddButton(nullptr, left, top, right, top + 0.05f, 0, header, 0, 0, BUTTON_KIND_LABEL, &InterfaceColours.titleGrey,
              nullptr);
    const int own = LocalConnIndex();
    float y = top + 0.05f;
    for (int row = 0; row < n; ++row, y += h) {
        const int index = ConnectionAtRow(row);
        ConnectionView v{};
        if (!View(index, &v)) continue;
        const bool hostRow = index == 0;
        const Colour* colour = RowColour(hostRow, v);
        float x = left;
        if (LocalAdmin())
            AddButton(owner, x, y, x + 0.05f * s, y + h, index, "+", 0, 0, BUTTON_KIND_PLAIN, colour, ConnListJoin);
        else
            GreyCell(x, y, x + 0.05f * s, y + h, nullptr);
        x += 0.05f * s;
        SafeCopy(g_nameTexts[index % 48], ShownName(v), sizeof g_nameTexts[0]);
        AddValueButton(owner, x, y, x + 0.25f * s, y + h, index, g_nameTexts[index % 48], 0, 1, BUTTON_KIND_PLAIN,
                       colour, ConnListMessage);
        x += 0.25f * s;
        LagCell(owner, index, hostRow, x, y, x + 0.05f * s, y + h);
        x += 0.05f * s;
        if (admin) {
            if (hostRow) {
                if (IsMultiplayerHost())
                    AddButton(owner, x, y, x + 0.2f * s, y + h, 0, Tx(TX_3a_optionsl), 0, 0, BUTTON_KIND_PLAIN,
                              &InterfaceColours.titleGrey, ConnListHostOptions);
                else
                    GreyCell(x, y, x + 0.2f * s, y + h, &InterfaceColours.textUnavailable);
            } else if (index == own || v.admin) {
                GreyCell(x, y, x + 0.2f * s, y + h, &InterfaceColours.textUnavailable);
            } else {
                AddButton(owner, x, y, x + 0.1f * s, y + h, index, Tx(TX_3a_smlb_kik), 0, 0, BUTTON_KIND_PLAIN, colour,
                          ConnListKick);
                AddButton(owner, x + 0.1f * s, y, x + 0.2f * s, y + h, index, Tx(TX_3a_smlb_ban), 0, 0,
                          BUTTON_KIND_PLAIN, colour, ConnListBan);
            }
            x += 0.2f * s;
        }
        const char* state = v.ready                   ? Tx(TX_3a_readybtn)
                            : index == own            ? Tx(TX_3a_localsml)
                            : hostRow                 ? Tx(TX_3a_dirctsml)
                            : LocalAdmin() && v.admin ? Tx(TX_3g_adminsml)
                                                      : Tx(TX_3a_ptp_remt);
        AddButton(nullptr, x, y, right > x + 0.1f ? right : x + 0.1f, y + h, 0, state, 0, 2, BUTTON_KIND_PLAIN,
                  v.ready ? &kLightGreen : &InterfaceColours.textUnselected, nullptr);
    }
}

// ---- The race list --------------------------------------------------------------------

void DrawRaceConnectionList(ScreenProcess* owner, int mode, int setupColumn, int swapColumn) {
    const int n = SessionConnCount();
    const float right = 1.0f;
    const float s = n < kRaceRowsFull + 1 ? 1.0f : float(kRaceRowsFull) / float(n);
    const float h = 0.04f * s;
    const bool online = InMultiplayerSession() && !MultiplayerReplayPlaying();
    const bool admin = mode != 0 && online && AdminColumns();
    const float extra = float((mode != 0 ? 1 : 0) + 2 * (swapColumn ? 1 : 0) + (setupColumn ? 1 : 0)) * 0.05f * s;
    const float left = right - 0.2f * s - (online ? 0.05f * s : 0.0f) - (admin ? 0.15f * s : 0.0f) - extra;
    RaceConnectionListLeft = left;
    static char header[48];
    std::snprintf(header, sizeof header, "%s (%d)", Tx(TX_3a_connhdr_), n);
    const float top = 1.0f - float(n + 1) * h;
    AddButton(nullptr, left, top, right, top + h, 0, header, 0, 0, BUTTON_KIND_LABEL, &InterfaceColours.titleGrey,
              nullptr);
    const bool clicks = mode != 0 && owner && !owner->child;
    ScreenProcess* active = clicks ? owner : nullptr;
    const int own = LocalConnIndex();
    float y = top + h;
    for (int row = 0; row < n; ++row, y += h) {
        const int index = ConnectionAtRow(row);
        ConnectionView v{};
        if (!View(index, &v)) continue;
        const bool hostRow = index == 0;
        const Colour* colour = RowColour(hostRow, v);
        float x = left;
        SafeCopy(g_nameTexts[index % 48], ShownName(v), sizeof g_nameTexts[0]);
        AddValueButton(active, x, y, x + 0.2f * s, y + h, index, g_nameTexts[index % 48], 0, 1, BUTTON_KIND_PLAIN,
                       colour, clicks ? ConnListMessage : nullptr);
        x += 0.2f * s;
        if (online) {
            LagCell(active, index, hostRow, x, y, x + 0.05f * s, y + h);
            x += 0.05f * s;
        }
        if (admin) {
            if (hostRow || index == own || v.admin) {
                GreyCell(x, y, x + 0.15f * s, y + h, &kGreyCell);
            } else {
                AddButton(active, x, y, x + 0.075f * s, y + h, index, Tx(TX_3a_smlb_kik), 0, 0, BUTTON_KIND_PLAIN,
                          colour, clicks ? ConnListKick : nullptr);
                AddButton(active, x + 0.075f * s, y, x + 0.15f * s, y + h, index, Tx(TX_3a_smlb_ban), 0, 0,
                          BUTTON_KIND_PLAIN, colour, clicks ? ConnListBan : nullptr);
            }
            x += 0.15f * s;
        }
        if (setupColumn || swapColumn) {
            const float width = float((setupColumn ? 1 : 0) + (swapColumn ? 2 : 0)) * 0.05f * s;
            if (index == own || !setupColumn) {
                GreyCell(x, y, x + width, y + h, &InterfaceColours.textUnavailable);
            } else {
                AddButton(active, x, y, x + width, y + h, index, "SS", 0, 0, BUTTON_KIND_PLAIN,
                          &InterfaceColours.textUnselected, clicks ? ConnListSendSetup : nullptr);
            }
            x += width;
        }
        if (mode != 0) {
            static const char* const kVotes[4] = {nullptr, "X", "R", "Q"};
            const bool voted = v.voted >= 1 && v.voted <= 3;
            AddValueButton(owner, x, y, x + 0.05f * s, y + h, index, voted ? kVotes[v.voted] : v.controlLabel, 0, 0,
                           BUTTON_KIND_PLAIN, voted ? &kLightGreen : &InterfaceColours.textUnselected,
                           owner ? ConnListViewCar : nullptr);
        }
    }
}

// ---- Actions ---------------------------------------------------------------------------

void ConnListMessage(ScreenProcess* screen, int mouseEvent, intptr_t index) {
    ConnectionView v{};
    if (!View(int(index), &v)) return;
    const char* name = CtrlDown && ShiftDown && v.userName[0] ? v.userName : v.driverName;
    if ((mouseEvent & 3) == 1) {
        static char line[64];
        std::snprintf(line, sizeof line, "^3%s^7 - ^8", name);
        OpenChatEntry(screen, line);
    } else {
        AskText(screen, MessageTyped, "Enter message", 96, 0, name, 0, TEXT_DIALOG_PLAIN, nullptr);
    }
}

void ConnListHostOptions(ScreenProcess* screen, int, intptr_t) {
    if (!screen || !IsMultiplayerHost()) return;
    if (ScreenProcess* options = OpenHostOptions(screen)) AddSub(screen, options);
}

void ConnListKick(ScreenProcess* screen, int, intptr_t index) {
    if (!GuestIndex(index)) return;
    ConnectionView v{};
    if (!View(int(index), &v)) return;
    if (LocalAdmin()) {
        CurrentSetup->dialogConnection = v.ucid;
        std::snprintf(g_question, sizeof g_question, Tx(TX_3h_kickplyr), v.driverName, v.userName);
        AskYesNo(screen, KickAnswered, g_question, Tx(TX_3h_guestdis), 0, 0, MESSAGE_MODE_USER_DETAIL);
    } else {
        // A guest's kick is a vote of the session.
        Control4(MSG_VOTE, VOTE_KICK, v.ucid, 0);
    }
}

void ConnListBan(ScreenProcess* screen, int, intptr_t index) {
    if (!GuestIndex(index)) return;
    ConnectionView v{};
    if (!View(int(index), &v)) return;
    if (LocalAdmin()) {
        CurrentSetup->dialogConnection = v.ucid;
        std::snprintf(g_question, sizeof g_question, Tx(TX_3h_howlongb), v.driverName, v.userName);
        AskText(screen, BanDays, g_question, 4, 0, "", 0, TEXT_DIALOG_SIMPLE, nullptr);
    } else {
        Control4(MSG_VOTE, VOTE_BAN, v.ucid, 0);
    }
}

void ConnListJoin(ScreenProcess*, int, intptr_t index) {
    ConnectionView v{};
    if (!LocalAdmin() || !View(int(index), &v)) return;
    if (CurrentRace && CurrentRace->PlayerByConnection(uint8_t(index), nullptr)) {
        MsgBeep(Tx(TX_3g_drv_alrd));
        return;
    }
    if (RefuseWhileChangingTrack(Tx(TX_3a_joinrace))) return;
    Control4(MSG_ADMIN_ACTION, v.ucid, ADMIN_JOIN, 0);
}

void ConnListTogglePositionKind(ScreenProcess*, int, intptr_t) {
    RequestPositionUpdates(PositionUpdateKind() == 1 ? 0 : 1, false);
}

void ConnListSendSetup(ScreenProcess*, int, intptr_t index) {
    const uint8_t packet[4] = {MSG_SETUP_SENT, uint8_t(index), 0, 0};
    QueueGamePacket(packet, sizeof packet);
    Msg(Tx(TX_3a_sentsetx), InterfacePalette[PAL_INFO]);
}

void ConnListViewCar(ScreenProcess*, int, intptr_t index) {
    GameView* view = CurrentGameView;
    RaceSession* race = CurrentRace;
    if (!view || !race) return;
    Car* human = nullptr;
    Car* any = nullptr;
    for (int i = 0; i < race->playerCount; ++i) {
        const PlayerSlot& p = race->players[i];
        if (p.desc.connectionId != index || !p.car) continue;
        if (p.desc.kind == PLAYER_LOCAL || p.desc.kind == PLAYER_REMOTE) human = p.car;
        if (!any) any = p.car;
    }
    if (Car* car = human ? human : any) {
        view->viewedCar = car;
        GameViewFlags.viewedCar = car;
    }
}
