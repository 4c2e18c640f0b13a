#pragma once
// A fixed pool of worker threads that runs one batch of independent items at
// a time. The items are divided by a fixed rule (thread t of n takes the
// items t, t + n, t + 2n, ...; the calling thread is thread 0), never by who
// is free first, and a batch returns only when every item has run. A batch
// takes a plain function and a pointer, so running one allocates nothing.
#include <atomic>
#include <cstdint>
#include <memory>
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
    // have run. A batch takes one thread per kMinItemsPerThread items at most
    // (a small batch costs more to share out than to run): with one thread,
    // the calling thread runs the items in order.
    void Run(int count, ItemFunction fn, void* context);
    static constexpr int kMinItemsPerThread = 4;

    // The processors this process may run on (at least 1).
    static int MachineThreads();

private:
    void Worker(int index);
    void RunShare(int index);
    void StopWorkers();

    int threads_ = 1;
    std::vector<std::thread> workers_;
    // One batch: the threads 0..used_-1 share its items; a worker of them
    // starts when its ticket changes, and the batch is done when pending_
    // (the workers in it) is 0. A worker outside the batch is not woken.
    struct alignas(64) Ticket {
        std::atomic<uint32_t> value{0};
    };
    ItemFunction fn_ = nullptr;
    void* context_ = nullptr;
    int count_ = 0;
    int used_ = 1;
    uint32_t batch_ = 0;
    std::unique_ptr<Ticket[]> tickets_;  // one per worker, index 1..threads-1
    std::atomic<int> pending_{0};
    std::atomic<bool> stop_{false};
};

}  // namespace plat
