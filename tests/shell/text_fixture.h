#pragma once
// The text system over a started headless engine, with the default
// character set; batches decode back into runs of text with the shared
// reader of support/frametext.h.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "shell/charset.h"
#include "shell/glyphcache.h"
#include "shell/raster.h"
#include "shell/textdraw.h"
#include "support/frametext.h"
#include "support/testutil.h"

inline std::string DefaultCharsetPath() { return std::string(testutil::DataRoot()) + "/" + CHARSET_FILE; }

using testutil::DecodeBatch;
using testutil::TextRun;

// The engine and the default character set; text batches made.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShutEngineDown();
        RequestedDisplay = RequestedDisplayRecord{0, 0, true, 0, false};
        ASSERT_EQ(VKRE::PreInit(2, 0), VKRE_OK);
        ASSERT_EQ(VKRE::Init(nullptr, -1), VKRE_OK);
        ResetCharacterSet();
        ASSERT_TRUE(LoadCharacterSetFile(DefaultCharsetPath().c_str()));
        CreateTextBatches();
        TextWidthScale = 1.0f;
        TextClockMs = 0;
        TextWrap = TextWrapSettings{0.0f, 0.0f, 0, 0};
        TextSlant = 0.0f;
    }
    void TearDown() override {
        ShutdownText();
        ShutEngineDown();
    }
};
