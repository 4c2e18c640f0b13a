// Our own invariants: checked and fatal in Debug and sanitizer builds, not
// evaluated at all elsewhere.
#include <gtest/gtest.h>

#include "base/assert.h"

namespace {

int g_evaluations = 0;
bool Counted(bool value) {
    ++g_evaluations;
    return value;
}

TEST(Assert, CheckedOnlyWhereAssertsAreOn) {
    g_evaluations = 0;
    VKR_ASSERT(Counted(true));
#if defined(VKR_ASSERTS)
    EXPECT_EQ(g_evaluations, 1);
    EXPECT_DEATH(VKR_ASSERT(Counted(1 + 1 == 3)),
                 "assert_test.cpp:[0-9]+: VKR_ASSERT failed: Counted\\(1 \\+ 1 == 3\\)");
#else
    EXPECT_EQ(g_evaluations, 0);
    VKR_ASSERT(Counted(false));  // not evaluated, so no abort
    EXPECT_EQ(g_evaluations, 0);
#endif
}

}  // namespace
