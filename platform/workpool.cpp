#include "platform/workpool.h"

#include <sched.h>

namespace plat {

namespace {

// Spins this many rounds on its ticket (and the caller on the batch's end)
// before sleeping on it: within a step the next batch follows the last one
// within microseconds, and a sleeping wait costs nothing.
constexpr int kSpinRounds = 2000;

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits until the value differs from seen and returns it.
template <typename T>
T WaitForChange(const std::atomic<T>& value, T seen) {
    T now = value.load(std::memory_order_acquire);
    for (int spin = 0; spin < kSpinRounds && now == seen; ++spin) {
        Relax();
        now = value.load(std::memory_order_acquire);
    }
    while (now == seen) {
        value.wait(seen, std::memory_order_acquire);
        now = value.load(std::memory_order_acquire);
    }
    return now;
}

}  // namespace

WorkPool::~WorkPool() { StopWorkers(); }

int WorkPool::MachineThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

void WorkPool::StopWorkers() {
    if (workers_.empty()) return;
    stop_.store(true, std::memory_order_release);
    for (size_t i = 1; i <= workers_.size(); ++i) {
        tickets_[i].value.fetch_add(1, std::memory_order_acq_rel);
        tickets_[i].value.notify_one();
    }
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    tickets_.reset();
    stop_.store(false, std::memory_order_release);
}

void WorkPool::SetThreads(int threads) {
    if (threads <= 0) threads = MachineThreads();
    if (threads > kMaxThreads) threads = kMaxThreads;
    if (threads == threads_ && static_cast<int>(workers_.size()) == threads - 1) return;
    StopWorkers();
    threads_ = threads;
    if (threads <= 1) return;
    tickets_.reset(new Ticket[static_cast<size_t>(threads)]);
    workers_.reserve(static_cast<size_t>(threads - 1));
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this, i] { Worker(i); });
}

namespace {

// The claim word: the batch's number, its count and its next item.
constexpr uint64_t Claim(uint32_t batch, int count, int next) {
    return (uint64_t(batch) << 32) | (uint64_t(uint32_t(count)) << 16) | uint64_t(uint32_t(next));
}
constexpr uint32_t ClaimBatch(uint64_t claim) { return uint32_t(claim >> 32); }
constexpr int ClaimCount(uint64_t claim) { return int((claim >> 16) & 0xffff); }
constexpr int ClaimNext(uint64_t claim) { return int(claim & 0xffff); }

}  // namespace

void WorkPool::RunItems(uint32_t batch) {
    uint64_t claim = claim_.load(std::memory_order_acquire);
    for (;;) {
        if (ClaimBatch(claim) != batch) return;
        const int count = ClaimCount(claim), item = ClaimNext(claim);
        if (item >= count) return;
        if (!claim_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        // The item is taken and not yet done, so the batch is still the one
        // whose function and context these are.
        fn_(context_, item);
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) done_.notify_one();
        claim = claim_.load(std::memory_order_acquire);
    }
}

void WorkPool::Worker(int index) {
    std::atomic<uint32_t>& ticket = tickets_[index].value;
    // A ticket is 0 from before its worker starts, and no batch is 0: a
    // batch given before the worker got here is not missed.
    uint32_t seen = 0;
    for (;;) {
        seen = WaitForChange(ticket, seen);
        if (stop_.load(std::memory_order_acquire)) return;
        RunItems(seen);
    }
}

void WorkPool::Run(int count, ItemFunction fn, void* context) {
    if (count <= 0) return;
    int used = count / kMinItemsPerThread;
    if (used > threads_) used = threads_;
    if (used <= 1 || workers_.empty()) {
        for (int item = 0; item < count; ++item) fn(context, item);
        return;
    }
    if (count > kMostItems) {
        // In batches of at most kMostItems, each item given its own number.
        struct Part {
            ItemFunction fn;
            void* context;
            int first;
        };
        for (int first = 0; first < count; first += kMostItems) {
            Part part{fn, context, first};
            const int n = count - first < kMostItems ? count - first : kMostItems;
            Run(n, [](void* c, int item) {
                const Part& p = *static_cast<const Part*>(c);
                p.fn(p.context, p.first + item);
            }, &part);
        }
        return;
    }
    fn_ = fn;
    context_ = context;
    done_.store(0, std::memory_order_relaxed);
    if (++batch_ == 0) ++batch_;
    claim_.store(Claim(batch_, count, 0), std::memory_order_release);
    for (int i = 1; i < used; ++i) {
        tickets_[i].value.store(batch_, std::memory_order_release);
        tickets_[i].value.notify_one();
    }
    RunItems(batch_);
    int done = done_.load(std::memory_order_acquire);
    while (done != count) done = WaitForChange(done_, done);
}

}  // namespace plat
