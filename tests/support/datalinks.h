#pragma once
// A working folder that sees the generated data folder: every folder of
// <dataRoot>/data is linked into ./data except the replays and the lap data,
// so that cars, tracks and the computer drivers' knowledge are found from
// here while the replays and lap files a race writes stay this folder's own.
#include <filesystem>
#include <system_error>

namespace testutil {

inline void LinkGeneratedData(const char* dataRoot) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories("data/spr", ec);
    fs::create_directories("data/raf", ec);
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(dataRoot) / "data", ec))
        if (e.path().filename() != "spr" && e.path().filename() != "raf" &&
            !fs::exists(fs::path("data") / e.path().filename(), ec))
            fs::create_symlink(e.path(), fs::path("data") / e.path().filename(), ec);
}

}  // namespace testutil
