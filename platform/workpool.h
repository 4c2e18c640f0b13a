#pragma once
// A fixed pool of worker threads that runs one batch of independent items at
// a time. The items are divided by a fixed rule (thread t of n takes the
// items t, t + n, t + 2n, ...; the calling thread is thread 0), never by who
// is free first, and a batch returns only when every item has run. A batch
// takes a plain function and a pointer, so running one allocates nothing.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace plat {

class WorkPool {
public:
    using ItemFunction = void (*)(void* context, int item);

    // The most threads a pool runs (the calling one among them).
    static constexpr int kMaxThreads = 64;

    WorkPool() = default;
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Sets the number of threads, the calling one included, within
    // 1..kMaxThreads; 0 or less takes the processors this process may run on.
    // The workers are started here (and the old ones ended), never in a
    // batch. Not to be called from inside a batch.
    void SetThreads(int threads);
    int Threads() const { return threads_; }

    // Runs fn(context, item) for every item in 0..count-1 and returns when all
    // have run. With one thread, or one item, the calling thread runs them in
    // order.
    void Run(int count, ItemFunction fn, void* context);

    // The processors this process may run on (at least 1).
    static int MachineThreads();

private:
    void Worker(int index);
    void RunShare(int index, int threads);
    void StopWorkers();

    int threads_ = 1;
    std::vector<std::thread> workers_;
    // One batch: published with a new generation, done when pending_ is 0.
    ItemFunction fn_ = nullptr;
    void* context_ = nullptr;
    int count_ = 0;
    std::atomic<uint32_t> generation_{0};
    std::atomic<int> pending_{0};
    std::atomic<bool> stop_{false};
};

}  // namespace plat
