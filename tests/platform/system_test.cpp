#include <gtest/gtest.h>

#include <atomic>

#include "platform/clock.h"
#include "platform/system.h"
#include "platform/threads.h"

TEST(PlatformSystem, FirstExitCodeWins) {
    plat::ResetExitCodeForTest();
    EXPECT_FALSE(plat::ExitCodeRequested());
    plat::RequestExitCode(3);
    plat::RequestExitCode(5);
    EXPECT_TRUE(plat::ExitCodeRequested());
    EXPECT_EQ(plat::RequestedExitCode(), 3);
    plat::ResetExitCodeForTest();
}

TEST(PlatformClock, TestClockAndWrapSafeDifferences) {
    plat::SetTestClock(true, 0xFFFFFFF0u);
    uint32_t start = plat::TimeMs();
    plat::AdvanceTestClock(0x20);
    EXPECT_EQ(static_cast<uint32_t>(plat::TimeMs() - start), 0x20u);
    plat::SetTestClock(false);
    uint32_t a = plat::TimeMs();
    plat::SleepMs(5);
    EXPECT_GE(static_cast<uint32_t>(plat::TimeMs() - a), 4u);
}

TEST(PlatformThreads, ThreadRunsAndRecursiveLockReenters) {
    static std::atomic<int> value{0};
    static plat::RecursiveLock lock;
    static int kArg = 42;
    plat::InitLock(&lock);
    plat::Thread t;
    ASSERT_TRUE(plat::StartThread(
        &t,
        [](void* arg) {
            plat::Lock(&lock);
            plat::Lock(&lock);
            value = *static_cast<int*>(arg);
            plat::Unlock(&lock);
            plat::Unlock(&lock);
        },
        &kArg));
    plat::JoinThread(&t);
    EXPECT_EQ(value.load(), 42);
    plat::DestroyLock(&lock);
}
