// The in-race player list: one row per player of the race in race order
// (then those not in the order yet), with the position, the name, the car
// and, in a live multiplayer session, the lag of the player's connection.
// A click on a name views that car. While it shows, the HUD leaves out its
// own lists under it.
#include <cstdio>

#include "base/colour.h"
#include "base/language.h"
#include "base/text.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "scene/hud.h"
#include "screens/connlist.h"
#include "screens/services.h"
#include "shell/buttons.h"
#include "shell/process.h"
#include "shell/services.h"
#include "shell/uicolours.h"

namespace {

// The panel: centred, rows 0.04 high (narrower with more than 24 rows).
constexpr float kLeft = -0.45f, kTop = -0.6f, kRowHeight = 0.04f;
constexpr int kRowsFull = 24;
// Columns: position, name, car, lag.
constexpr float kPositionWidth = 0.08f, kNameWidth = 0.42f, kCarWidth = 0.2f, kLagWidth = 0.2f;
const Colour kRowWhite = {255, 255, 255, 0};
const Colour kRowGrey = {200, 200, 200, 0};
const Colour kLagRed = {255, 0, 0, 0};

// The buttons keep pointers to their texts until the frame is drawn.
char g_positions[RACE_PLAYER_SLOTS][8];
char g_lags[RACE_PLAYER_SLOTS][16];

// The lag byte of the connection that drives a player; false without one.
bool ConnectionLag(uint8_t connectionId, uint8_t* lag) {
    const int n = SessionConnCount();
    for (int i = 0; i < n; ++i) {
        ConnectionView v{};
        if (GetConnectionView(i, &v) && v.ucid == connectionId) {
            *lag = v.lag;
            return true;
        }
    }
    return false;
}

// The race's slots in race order, each once, then the others.
int ListedSlots(const RaceSession* race, int* out) {
    bool listed[RACE_PLAYER_SLOTS] = {};
    int count = 0;
    const int players = race->playerCount < RACE_PLAYER_SLOTS ? race->playerCount : RACE_PLAYER_SLOTS;
    for (int k = 0; k < race->orderCount && k < RACE_PLAYER_SLOTS; ++k) {
        const int slot = race->order[k];
        if (slot < 0 || slot >= players || listed[slot]) continue;
        listed[slot] = true;
        out[count++] = slot;
    }
    for (int slot = 0; slot < players; ++slot)
        if (!listed[slot]) out[count++] = slot;
    return count;
}

}  // namespace

void PlayerListPanel(void* ownerScreen) {
    ScreenProcess* owner = static_cast<ScreenProcess*>(ownerScreen);
    HudState.listsHidden = 1;
    Hud::DrawSessionAction();
    const RaceSession* race = CurrentRace;
    if (!race || race->playerCount <= 0) return;
    int slots[RACE_PLAYER_SLOTS];
    const int count = ListedSlots(race, slots);
    const float s = count > kRowsFull ? float(kRowsFull) / float(count) : 1.0f;
    const float h = kRowHeight * s;
    const bool online = InMultiplayerSession() && !MultiplayerReplayPlaying();
    const float right = kLeft + kPositionWidth + kNameWidth + kCarWidth + (online ? kLagWidth : 0.0f);
    const Colour* heading = &InterfaceColours.titleGrey;
    float y = kTop;
    AddButton(nullptr, kLeft + kPositionWidth, y, kLeft + kPositionWidth + kNameWidth, y + h, 0, Tx(TX_3a_capsdrvr), 0,
              0, BUTTON_KIND_ROW_LABEL, heading, nullptr);
    AddButton(nullptr, kLeft + kPositionWidth + kNameWidth, y, kLeft + kPositionWidth + kNameWidth + kCarWidth, y + h,
              0, Tx(TX_3g_caps_car), 0, 0, BUTTON_KIND_ROW_LABEL, heading, nullptr);
    if (online)
        AddButton(nullptr, right - kLagWidth, y, right, y + h, 0, Tx(TX_3a_glc_ping), 0, 0, BUTTON_KIND_ROW_LABEL,
                  heading, nullptr);
    const Car* viewed = GameViewFlags.viewedCar;
    for (int row = 0; row < count; ++row) {
        y += h;
        const int index = slots[row];
        const PlayerSlot& slot = race->players[index];
        const Colour* colour = slot.car && slot.car == viewed ? &kRowWhite : &kRowGrey;
        float x = kLeft;
        std::snprintf(g_positions[row], sizeof g_positions[row], "%d", row + 1);
        AddButton(nullptr, x, y, x + kPositionWidth, y + h, 0, g_positions[row], 0, 0, BUTTON_KIND_ROW_LABEL, colour,
                  nullptr);
        x += kPositionWidth;
        AddValueButton(slot.car ? owner : nullptr, x, y, x + kNameWidth, y + h, index, slot.desc.name, 0, 0,
                       BUTTON_KIND_ROW_LABEL, colour, slot.car ? PositionListClick : nullptr);
        x += kNameWidth;
        const char* car = slot.car ? CarModelCode(slot.car) : nullptr;
        AddButton(nullptr, x, y, x + kCarWidth, y + h, 0, car ? car : "", 0, 0, BUTTON_KIND_ROW_LABEL, colour,
                  nullptr);
        x += kCarWidth;
        uint8_t lag = 0;
        if (online && ConnectionLag(slot.desc.connectionId, &lag)) {
            const bool late = FormatLag(lag, g_lags[row], sizeof g_lags[row]);
            AddButton(nullptr, x, y, right, y + h, 0, g_lags[row], 0, 0, BUTTON_KIND_ROW_LABEL,
                      late ? &kLagRed : colour, nullptr);
        }
    }
}
