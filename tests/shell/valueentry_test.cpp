// Steps and formats of typed values.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/valueentry.h"

TEST(ValueEntry, StepFormatAndClamp) {
    struct StepCase {
        const char* format;
        int kind;
        float step;
    };
    const StepCase steps[] = {
        {"%.2f m", 0, 0.01f},
        {"%.0f", 0, 1.0f},
        {"%.1f", VALUE_KIND_THOUSANDS, 100.0f},
        {"%.0f deg", VALUE_KIND_DEGREES, static_cast<float>(M_PI / 180.0)},
        {"%d", 0, 0.0f},
        {nullptr, 0, 0.0f},
    };
    for (const StepCase& c : steps)
        EXPECT_NEAR(StepFromFormat(c.format, c.kind), c.step, c.step * 1e-5f)
            << (c.format ? c.format : "null");

    EXPECT_STREQ(DecimalsFormat("%.3f bar"), "%.3f");
    EXPECT_STREQ(DecimalsFormat("%d Nm"), "%.0f");

    EXPECT_NEAR(ClampToStep(0.0f, 0.237f, 1.0f, 0.05f), 0.25f, 1e-6f);
    EXPECT_EQ(ClampToStep(-1.0f, 7.3f, 5.0f, 0.0f), 5.0f);
    EXPECT_EQ(ClampToStep(2.0f, 1.2f, 5.0f, 1.0f), 2.0f);
    EXPECT_EQ(ClampToStep(2.0f, NAN, 5.0f, 1.0f), 2.0f);
}
