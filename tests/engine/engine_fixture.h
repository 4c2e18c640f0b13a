#pragma once
// A started headless device for each test, and everything released after.
#include <gtest/gtest.h>

#include "base/options.h"
#include "engine/batch.h"
#include "engine/device.h"
#include "engine/mesh.h"
#include "engine/states.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "platform/gfx_device.h"

inline plat::HeadlessGraphics& Headless() { return plat::DefaultHeadlessGraphics(); }

inline void ResetHeadless() {
    Headless().FailPresents(0);
    Headless().FailCreate(false);
    Headless().SetAdapterCount(1);
    Headless().SetExtended(false);
}

inline void ShutEngineDown() {
    ClearInterfaceList();
    DeleteAllMeshes();
    ClearTextureCache();
    ReleaseGraphics();
    ResetHeadless();
    TextureFromMemory = TextureFromMemorySettings{};
    TexturePoolSystemMemory = false;
    SortedPassFlag = false;
    VrSamplerTable = false;
    Options = OptionValues{};
    TextureSizeLimit = 4096;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShutEngineDown();
        RequestedDisplay = RequestedDisplayRecord{0, 0, true, 0, false};
        ASSERT_EQ(VKRE::PreInit(2, 0), VKRE_OK);
        ASSERT_EQ(VKRE::Init(nullptr, -1), VKRE_OK);
    }
    void TearDown() override { ShutEngineDown(); }
};
