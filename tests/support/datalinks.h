#pragma once
// A working folder that sees the generated data folder: every folder of
// <dataRoot>/data is linked into ./data except the replays and the lap data,
// so that cars, tracks and the computer drivers' knowledge are found from
// here while the replays, lap files and path side data a race writes stay
// this folder's own.
#include <filesystem>
#include <system_error>

namespace testutil {

inline void LinkGeneratedData(const char* dataRoot) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories("data/spr", ec);
    fs::create_directories("data/raf", ec);
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(dataRoot) / "data", ec)) {
        const fs::path name = e.path().filename();
        if (name == "spr" || name == "raf" || fs::exists(fs::path("data") / name, ec)) continue;
        if (name == "knw") {
            // A race writes the path side data of its track here: the folder
            // is this one's own, its files links to the generated ones.
            fs::create_directories(fs::path("data") / name, ec);
            for (const fs::directory_entry& f : fs::directory_iterator(e.path(), ec))
                fs::create_symlink(f.path(), fs::path("data") / name / f.path().filename(), ec);
            continue;
        }
        fs::create_symlink(e.path(), fs::path("data") / name, ec);
    }
}

}  // namespace testutil
