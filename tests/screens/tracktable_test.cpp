// The track table of the default content: track codes of the command line
// and the default weather that "/track=" selects with the track.
#include <gtest/gtest.h>

#include <cstring>

#include "base/cmdline.h"
#include "base/services.h"
#include "screens/trackselect.h"
#include "screens/tracktable.h"
#include "world/services.h"

TEST(TrackTable, TrackCodesNameASiteItsConfigurationAndVariant) {
    struct Case {
        const char* code;
        int track, configuration, variant;
    } cases[] = {
        {"VE1", 0, 1, 0},    {"ve2", 0, 2, 0},   {"VE1R", 0, 1, 1},
        {"VE2x", 0, 2, 2},   {"VE01Y", 0, 1, 3}, {"VE3", -1, 0, 0},  // only two configurations
        {"VE0", -1, 0, 0},   {"VE", -1, 0, 0},   {"VE1Q", -1, 0, 0},
        {"VE1RR", -1, 0, 0}, {"ZZ1", -1, 0, 0},  {"", -1, 0, 0},
    };
    for (const Case& c : cases) {
        int configuration = 0, variant = 0;
        EXPECT_EQ(ParseTrackCode(c.code, &configuration, &variant), c.track) << c.code;
        if (c.track < 0) continue;
        EXPECT_EQ(configuration, c.configuration) << c.code;
        EXPECT_EQ(variant, c.variant) << c.code;
    }
    EXPECT_EQ(FindTrack("velkorring"), 0);
    EXPECT_STREQ(TrackTableConfigurationName(0, 2), "Club Loop");
    EXPECT_EQ(TrackTableWorldFileLength(0), 0u);  // our own content is not pinned
}

TEST(TrackTable, TheTrackOptionSelectsADefaultWeatherTheTrackOffers) {
    // Only weather 1 of three is available: every draw of the random
    // number gives it.
    const TrackTableEntry saved = TrackTable[0];
    TrackTable[0].weatherUnavailable[0] = 1;
    TrackTable[0].weatherUnavailable[2] = 1;
    for (int i = 0; i < 5; i++) {
        SelectedWeather = 0;
        ResetCommandLine();
        ParseCommandLine("/track=VE2R");
        EXPECT_EQ(SelectedTrack, 0);
        EXPECT_EQ(SelectedConfiguration, 2);
        EXPECT_EQ(SelectedVariant, 1);
        EXPECT_EQ(SelectedWeather, 1);
    }
    // All three offered: the choice follows the shared random number.
    TrackTable[0] = saved;
    SharedRandom = 0;
    bool seen[3] = {};
    for (int i = 0; i < 12; i++) {
        SelectTrackFromCommandLine(0, 1, 0);
        ASSERT_GE(SelectedWeather, 0);
        ASSERT_LT(SelectedWeather, 3);
        seen[SelectedWeather] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    TrackTable[0] = saved;
}
