#pragma once
// Corrupted copies of a valid stream for reader robustness tests: every
// truncation, single- and multi-byte mutations (count and index fields set
// to 0, -1, 0x7FFFFFFF, 0x80000000 and other large values), and random bytes
// behind a kept prefix. Everything comes from a fixed-seed generator, so a
// failing case is the same on every run.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/datafile.h"

namespace testutil {

// A small xorshift generator with a fixed seed.
struct XorShift {
    uint64_t state;
    explicit XorShift(uint64_t seed) : state(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state >> 16);
    }
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

struct CorruptPlan {
    uint64_t seed = 12345;
    int mutations = 300;              // mutated copies
    int tails = 60;                   // copies with random bytes behind a prefix
    size_t keepPrefix = 8;            // the prefix kept for the random tails (the header)
    size_t truncStep = 1;             // every truncStep-th length is tried
    std::vector<size_t> fields;       // offsets of 32-bit count/index fields hit with every special value
    std::vector<size_t> shortFields;  // offsets of 16-bit fields hit likewise
};

inline CorruptPlan Plan(uint64_t seed, int mutations, int tails, size_t truncStep = 1) {
    CorruptPlan plan;
    plan.seed = seed;
    plan.mutations = mutations;
    plan.tails = tails;
    plan.truncStep = truncStep;
    return plan;
}

inline const std::vector<uint32_t>& SpecialValues() {
    static const std::vector<uint32_t> values = {
        0u,          0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x40000000u, 0x10000000u, 0x00FFFFFFu,
        0x0000FFFFu, 0x00008000u, 0x00010000u, 1000000u,    2u,          1u,          0xFFFFFFFEu};
    return values;
}

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4 && at + i < b.size(); i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Calls probe(bytes) for each corrupted copy of valid, with a trace naming
// the case so a failure says which copy it was.
template <class Probe>
void ForEachCorruption(const std::vector<uint8_t>& valid, Probe probe, const CorruptPlan& plan = {}) {
    char what[96];
    // Every truncation.
    for (size_t n = 0; n < valid.size(); n += plan.truncStep) {
        std::snprintf(what, sizeof what, "cut to %zu of %zu bytes", n, valid.size());
        SCOPED_TRACE(what);
        probe(std::vector<uint8_t>(valid.begin(), valid.begin() + n));
    }
    // Named count fields with every special value.
    for (size_t at : plan.fields) {
        for (uint32_t v : SpecialValues()) {
            std::vector<uint8_t> b = valid;
            Put32(b, at, v);
            std::snprintf(what, sizeof what, "32-bit field at %zu set to 0x%08X", at, v);
            SCOPED_TRACE(what);
            probe(b);
        }
    }
    for (size_t at : plan.shortFields) {
        for (uint32_t v : {0u, 0xFFFFu, 0x7FFFu, 0x8000u, 0x00FFu, 0x0100u, 0xFFFEu}) {
            std::vector<uint8_t> b = valid;
            if (at + 1 < b.size()) {
                b[at] = static_cast<uint8_t>(v);
                b[at + 1] = static_cast<uint8_t>(v >> 8);
            }
            std::snprintf(what, sizeof what, "16-bit field at %zu set to 0x%04X", at, v);
            SCOPED_TRACE(what);
            probe(b);
        }
    }
    XorShift rng(plan.seed);
    const auto& specials = SpecialValues();
    // Random mutations: a special 32-bit value at a word boundary or at any
    // offset, one to four random bytes, or a flipped bit.
    for (int i = 0; i < plan.mutations && !valid.empty(); i++) {
        std::vector<uint8_t> b = valid;
        uint32_t kind = rng.Below(4);
        size_t at = rng.Below(static_cast<uint32_t>(b.size()));
        if (kind == 0) {
            Put32(b, at & ~size_t(3), specials[rng.Below(static_cast<uint32_t>(specials.size()))]);
        } else if (kind == 1) {
            Put32(b, at, specials[rng.Below(static_cast<uint32_t>(specials.size()))]);
        } else if (kind == 2) {
            int n = 1 + static_cast<int>(rng.Below(4));
            for (int k = 0; k < n; k++)
                b[rng.Below(static_cast<uint32_t>(b.size()))] = static_cast<uint8_t>(rng.Next());
        } else {
            b[at] ^= static_cast<uint8_t>(1u << rng.Below(8));
        }
        std::snprintf(what, sizeof what, "mutation %d (kind %u at %zu)", i, kind, at);
        SCOPED_TRACE(what);
        probe(b);
    }
    // Random bytes behind the kept prefix, of random lengths.
    for (int i = 0; i < plan.tails; i++) {
        size_t keep = plan.keepPrefix < valid.size() ? plan.keepPrefix : valid.size();
        std::vector<uint8_t> b(valid.begin(), valid.begin() + keep);
        size_t n = rng.Below(static_cast<uint32_t>(valid.size() * 2 + 16));
        for (size_t k = 0; k < n; k++) b.push_back(static_cast<uint8_t>(rng.Next()));
        std::snprintf(what, sizeof what, "random tail %d of %zu bytes", i, n);
        SCOPED_TRACE(what);
        probe(b);
    }
}

// A data stream over an exactly sized copy of bytes, so that a read one
// byte past the end is caught by the address sanitizer. Bytes shorter than
// the header give a stream that is not open; readers are still called on it.
struct MemoryStream {
    uint8_t* block = nullptr;
    DataFile file;
    int32_t version = 0;
    explicit MemoryStream(const std::vector<uint8_t>& bytes) {
        block = new uint8_t[bytes.size() ? bytes.size() : 1];
        if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
        file.OpenMemory(block, static_cast<uint32_t>(bytes.size()), &version);
    }
    ~MemoryStream() {
        file.Close();
        delete[] block;
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
};

}  // namespace testutil
