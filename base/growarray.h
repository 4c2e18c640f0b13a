#pragma once
// Growable arrays of plain records, for building meshes and lists while
// loading (never in the 100 Hz step: growing allocates).
//
// ReserveArray is the one grow routine: it makes room for at least needed
// items in an array held as a pointer and a capacity, keeping the first
// count items. Capacity grows to half as much again as needed (at least
// first, at most most); false, with the array unchanged, when that is still
// too small or memory ran out. The array is new[]'ed: free it with delete[].
// GrowArray<T> holds the three fields itself for code that starts fresh.
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "base/assert.h"

template <typename T>
bool ReserveArray(T** items, int32_t* capacity, int32_t count, int64_t needed, int32_t first = 64,
                  int32_t most = INT32_MAX) {
    static_assert(std::is_trivially_copyable_v<T>, "items are moved with memcpy");
    VKR_ASSERT(count >= 0 && count <= *capacity);
    if (needed <= *capacity) return true;
    if (needed > most) return false;
    int64_t cap = needed + needed / 2;
    if (cap < first) cap = first;
    if (cap > most) cap = most;
    T* made = new (std::nothrow) T[static_cast<size_t>(cap)];
    if (!made) return false;
    if (count > 0) std::memcpy(made, *items, sizeof(T) * static_cast<size_t>(count));
    delete[] * items;
    *items = made;
    *capacity = static_cast<int32_t>(cap);
    return true;
}

template <typename T>
struct GrowArray {
    int32_t count = 0;
    int32_t capacity = 0;
    T* items = nullptr;

    GrowArray() = default;
    ~GrowArray() { Free(); }
    GrowArray(const GrowArray&) = delete;
    GrowArray& operator=(const GrowArray&) = delete;

    bool Reserve(int64_t needed) { return ReserveArray(&items, &capacity, count, needed); }
    // Appends a copy; false (nothing added) when memory ran out.
    bool Push(const T& item) {
        if (!Reserve(int64_t(count) + 1)) return false;
        items[count++] = item;
        return true;
    }
    void Clear() { count = 0; }  // the memory stays
    void Free() {
        delete[] items;
        items = nullptr;
        count = capacity = 0;
    }
    T& operator[](int32_t i) {
        VKR_ASSERT(i >= 0 && i < count);
        return items[i];
    }
    const T& operator[](int32_t i) const {
        VKR_ASSERT(i >= 0 && i < count);
        return items[i];
    }
};
