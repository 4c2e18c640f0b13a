#pragma once
// Shared helpers for the test programs.
#include <string>
#include <vector>
#include <cstdint>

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

// The folder that holds the generated default data folder ("data/..."):
// tests that need cars, tracks or glyphs read them from there.
inline const char* DataRoot() { return VKR_DATA_ROOT; }

}  // namespace testutil
