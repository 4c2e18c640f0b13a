// The worker pool: every item of a batch runs once, on the thread the fixed
// rule gives it, whatever the thread count, and a small batch stays on the
// calling thread.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/workpool.h"

namespace {

struct Batch {
    std::vector<std::atomic<int>> runs;
    std::vector<std::thread::id> by;
    explicit Batch(int n) : runs(size_t(n)), by(size_t(n)) {}
};

void Item(void* context, int item) {
    Batch& b = *static_cast<Batch*>(context);
    b.runs[size_t(item)].fetch_add(1);
    b.by[size_t(item)] = std::this_thread::get_id();
}

TEST(WorkPool, EveryItemRunsOnceOnTheThreadTheRuleGivesIt) {
    plat::WorkPool pool;
    for (int threads : {1, 2, 3, 8}) {
        pool.SetThreads(threads);
        ASSERT_EQ(pool.Threads(), threads);
        for (int count : {0, 1, 7, 8, 40, 203}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " items");
            Batch b(count);
            for (int repeat = 0; repeat < 3; ++repeat) pool.Run(count, Item, &b);
            for (int i = 0; i < count; ++i) EXPECT_EQ(b.runs[size_t(i)].load(), 3) << "item " << i;
            // n threads, at most one per four items; item i on thread i mod n,
            // the calling thread being thread 0.
            int n = count / plat::WorkPool::kMinItemsPerThread;
            if (n > threads) n = threads;
            if (n < 1) n = 1;
            std::set<std::thread::id> distinct(b.by.begin(), b.by.end());
            EXPECT_EQ(int(distinct.size()), count ? n : 0);
            for (int i = 0; i < count; ++i) {
                EXPECT_EQ(b.by[size_t(i)], b.by[size_t(i % n)]) << "item " << i;
                if (i % n == 0) EXPECT_EQ(b.by[size_t(i)], std::this_thread::get_id());
            }
        }
    }
    pool.SetThreads(0);
    EXPECT_EQ(pool.Threads(), plat::WorkPool::MachineThreads() < plat::WorkPool::kMaxThreads
                                  ? plat::WorkPool::MachineThreads()
                                  : plat::WorkPool::kMaxThreads);
    pool.SetThreads(plat::WorkPool::kMaxThreads + 5);
    EXPECT_EQ(pool.Threads(), plat::WorkPool::kMaxThreads);
}

}  // namespace
