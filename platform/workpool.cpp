#include "platform/workpool.h"

#include <sched.h>

namespace plat {

namespace {

// Spins this many rounds on the batch word before sleeping on it: a batch of
// the world step follows the last one within microseconds while the
// simulation runs, and the wait costs nothing once it sleeps.
constexpr int kSpinRounds = 4000;

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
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
    generation_.fetch_add(1, std::memory_order_acq_rel);
    generation_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    stop_.store(false, std::memory_order_release);
}

void WorkPool::SetThreads(int threads) {
    if (threads <= 0) threads = MachineThreads();
    if (threads > kMaxThreads) threads = kMaxThreads;
    if (threads == threads_ && static_cast<int>(workers_.size()) == threads - 1) return;
    StopWorkers();
    threads_ = threads;
    workers_.reserve(static_cast<size_t>(threads - 1));
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this, i] { Worker(i); });
}

void WorkPool::RunShare(int index, int threads) {
    for (int item = index; item < count_; item += threads) fn_(context_, item);
}

void WorkPool::Worker(int index) {
    uint32_t seen = generation_.load(std::memory_order_acquire);
    for (;;) {
        uint32_t now = seen;
        for (int spin = 0; spin < kSpinRounds && now == seen; ++spin) {
            Relax();
            now = generation_.load(std::memory_order_acquire);
        }
        while (now == seen) {
            generation_.wait(seen, std::memory_order_acquire);
            now = generation_.load(std::memory_order_acquire);
        }
        seen = now;
        if (stop_.load(std::memory_order_acquire)) return;
        RunShare(index, threads_);
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
    }
}

void WorkPool::Run(int count, ItemFunction fn, void* context) {
    if (count <= 0) return;
    if (threads_ <= 1 || count == 1 || workers_.empty()) {
        for (int item = 0; item < count; ++item) fn(context, item);
        return;
    }
    fn_ = fn;
    context_ = context;
    count_ = count;
    pending_.store(static_cast<int>(workers_.size()), std::memory_order_release);
    generation_.fetch_add(1, std::memory_order_acq_rel);
    generation_.notify_all();
    RunShare(0, threads_);
    int left = pending_.load(std::memory_order_acquire);
    for (int spin = 0; spin < kSpinRounds && left != 0; ++spin) {
        Relax();
        left = pending_.load(std::memory_order_acquire);
    }
    while (left != 0) {
        pending_.wait(left, std::memory_order_acquire);
        left = pending_.load(std::memory_order_acquire);
    }
}

}  // namespace plat
