#pragma once
// A race object of the test's own, made current, with the multiplayer
// session, the game view and the message rings at their defaults; cars are
// bare car records (no car data) owned by the slots.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "base/services.h"
#include "car/car.h"
#include "net/flow.h"
#include "net/gamepackets.h"
#include "net/session.h"
#include "net/sessionstatus.h"
#include "race/car_access.h"
#include "race/gameview.h"
#include "race/services.h"
#include "race/session.h"
#include "shell/messages.h"

namespace racefix {

inline PlayerDesc Desc(const char* name, uint8_t id, uint8_t kind = PLAYER_LOCAL, uint8_t connection = 0) {
    PlayerDesc d{};
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.playerId = id;
    d.kind = kind;
    d.connectionId = connection;
    return d;
}

class RaceTest : public ::testing::Test {
protected:
    RaceTest() : race(new RaceSession) {
        race->Reset();
        CurrentRace = race.get();
        GameViewFlags = {};
        ResetLocalSession();
        GameMode = GAME_LIVE;
        PacketFlow::Reset();
        ClearOutgoingBundle();
        ClearShownMessages();
    }
    ~RaceTest() override {
        race->FreePlayerObjects();
        CurrentRace = nullptr;
        GameViewFlags = {};
        ResetLocalSession();
        GameMode = 0;
        PacketFlow::Free();
    }
    void Multiplayer() { Session.multiplayer = true; }
    // Adds a player with a bare car record linked to its slot: a 50 litre
    // tank holding 20, 1.8 m wide.
    PlayerSlot* AddWithCar(const char* name, uint8_t id, uint8_t kind = PLAYER_LOCAL,
                           uint8_t connection = 0) {
        PlayerSlot* s = race->AddPlayer(Desc(name, id, kind, connection));
        if (!s) return nullptr;
        s->car = new Car;
        std::strcpy(s->car->code, "XFG");
        s->car->halfWidth = 0.9f;
        s->car->fuel = 20.0f;
        s->car->tankCapacity = 50.0f;
        CarSetSlotLinks(s->car, &s->carInfo.setup, &s->carInfo.colours);
        return s;
    }
    // Plays what the race queued through the local packet flow, as the
    // game view does at each step; the messages are kept in sent.
    void Play() {
        for (int i = 0; i < BundleMessageCount(); ++i) {
            int length = 0;
            const uint8_t* m = BundleMessage(i, &length);
            sent.emplace_back(m, m + length);
        }
        PlayLocalNetworkStep();
    }
    // Every game message queued since the last ClearSent, played or not.
    std::vector<std::vector<uint8_t>> Sent() {
        std::vector<std::vector<uint8_t>> all = sent;
        for (int i = 0; i < BundleMessageCount(); ++i) {
            int length = 0;
            const uint8_t* m = BundleMessage(i, &length);
            all.emplace_back(m, m + length);
        }
        return all;
    }
    void ClearSent() {
        ClearOutgoingBundle();
        sent.clear();
    }
    // The last queued game message as bytes.
    std::vector<uint8_t> LastMessage() {
        const auto all = Sent();
        return all.empty() ? std::vector<uint8_t>{} : all.back();
    }
    bool Shown(const char* text) {
        for (int i = 0; i < ShownMessageCount(); ++i) {
            if (std::strstr(ShownMessage(i), text)) return true;
        }
        return false;
    }

    std::unique_ptr<RaceSession> race;
    std::vector<std::vector<uint8_t>> sent;
};

}  // namespace racefix
