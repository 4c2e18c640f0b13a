#pragma once
// Shared helpers for the test programs.
#include <cstdint>
#include <string>
#include <vector>

namespace testutil {

// A fresh empty folder below the test's working folder, removed by the
// destructor. Tests that write files work inside one.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Whole-file helpers for setting up fixtures and checking output.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);
bool WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);

// A port of 127.0.0.1 that no TCP or UDP socket holds now (the system's
// choice); 0 when none could be had. Tests that start servers take one
// each, so that tests running side by side never share a port.
uint16_t FreePort();

// The folder that holds the generated default data folder ("data/..."):
// tests that need cars, tracks or glyphs read them from there.
inline const char* DataRoot() { return VKR_DATA_ROOT; }

// 64-bit FNV-1a over bytes, continuing from hash (start with kFnvStart).
// The determinism tests pin such hashes of whole simulated runs.
constexpr uint64_t kFnvStart = 14695981039346656037ull;
inline uint64_t Fnv1a(const void* bytes, size_t n, uint64_t hash = kFnvStart) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < n; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

}  // namespace testutil
