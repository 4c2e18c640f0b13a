#pragma once
// A test of the session with a race of no players: fresh connection tables,
// a single-player session and empty message lists before, all put back
// after.
#include <gtest/gtest.h>

#include <memory>

#include "net/connections.h"
#include "net/session.h"
#include "net_fixture.h"
#include "race/session.h"
#include "shell/messagelist.h"
#include "world/world.h"

namespace netfix {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitNetLock();
        ResetNet();
        ResetLocalSession();
        ResetMessageLists();
        race.reset(new RaceSession);
        race->Reset();
        CurrentRace = race.get();
    }
    void TearDown() override {
        race->FreePlayerObjects();
        CurrentRace = nullptr;
        CurrentWorld = nullptr;
        ResetNet();
        ResetLocalSession();
    }
    std::unique_ptr<RaceSession> race;
};

}  // namespace netfix
