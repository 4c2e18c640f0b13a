#pragma once
// A fixed pool of worker threads that runs one batch of independent items at
// a time. Each thread of the batch (the calling one among them) takes the
// next item not yet taken until none is left, so a thread that the system
// holds up leaves its share to the others; a batch returns only when every
// item has run. The items of a batch write nothing another item reads, so
// which thread runs an item changes nothing of the result. A batch takes a
// plain function and a pointer, so running one allocates nothing.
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
    // Takes and runs items of the batch with the given number while there
    // are any.
    void RunItems(uint32_t batch);
    void StopWorkers();

    // The most items of one batch of the claim word; Run shares a larger
    // count out in batches of this many.
    static constexpr int kMostItems = 0xffff;

    int threads_ = 1;
    std::vector<std::thread> workers_;
    // One batch: its number, its item count and its next item not yet taken
    // in one word (claim_), so that a thread takes an item only of the batch
    // it was woken for. A worker of the batch starts when its ticket changes
    // to the batch's number (a worker outside the batch is not woken), and
    // the batch is done when done_ reaches its count.
    struct alignas(64) Ticket {
        std::atomic<uint32_t> value{0};
    };
    ItemFunction fn_ = nullptr;
    void* context_ = nullptr;
    uint32_t batch_ = 0;
    std::unique_ptr<Ticket[]> tickets_;  // one per worker, index 1..threads-1
    alignas(64) std::atomic<uint64_t> claim_{0};
    alignas(64) std::atomic<int> done_{0};
    std::atomic<bool> stop_{false};
};

}  // namespace plat
