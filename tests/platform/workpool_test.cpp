// The worker pool: every item of a batch runs once, on at most the threads
// the batch takes, whatever the thread count; a small batch stays on the
// calling thread, and a batch larger than one claim word holds is shared out
// whole.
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

TEST(WorkPool, EveryItemRunsOnceOnTheThreadsTheBatchTakes) {
    plat::WorkPool pool;
    for (int threads : {1, 2, 3, 8}) {
        pool.SetThreads(threads);
        ASSERT_EQ(pool.Threads(), threads);
        for (int count : {0, 1, 7, 8, 40, 203}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " items");
            Batch b(count);
            for (int repeat = 0; repeat < 3; ++repeat) pool.Run(count, Item, &b);
            for (int i = 0; i < count; ++i) EXPECT_EQ(b.runs[size_t(i)].load(), 3) << "item " << i;
            // At most one thread per four items; a batch of one thread is
            // the calling thread's.
            int n = count / plat::WorkPool::kMinItemsPerThread;
            if (n > threads) n = threads;
            if (n < 1) n = 1;
            std::set<std::thread::id> distinct(b.by.begin(), b.by.end());
            EXPECT_LE(int(distinct.size()), n);
            if (n == 1)
                for (int i = 0; i < count; ++i) EXPECT_EQ(b.by[size_t(i)], std::this_thread::get_id()) << "item " << i;
        }
    }
    // More items than one batch's claim word counts: every one still once.
    pool.SetThreads(4);
    const int many = 70000 * 2 + 3;
    Batch big(many);
    pool.Run(many, Item, &big);
    int wrong = 0;
    for (int i = 0; i < many; ++i) wrong += big.runs[size_t(i)].load() == 1 ? 0 : 1;
    EXPECT_EQ(wrong, 0);
    pool.SetThreads(0);
    EXPECT_EQ(pool.Threads(), plat::WorkPool::MachineThreads() < plat::WorkPool::kMaxThreads
                                  ? plat::WorkPool::MachineThreads()
                                  : plat::WorkPool::kMaxThreads);
    pool.SetThreads(plat::WorkPool::kMaxThreads + 5);
    EXPECT_EQ(pool.Threads(), plat::WorkPool::kMaxThreads);
}

}  // namespace
