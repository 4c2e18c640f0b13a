#pragma once
// A working folder that sees the generated data folder: every folder of
// <dataRoot>/data is made again below ./data as a folder of this test's own,
// holding links to the generated files, except the replays and the lap data,
// which start empty. Cars, tracks and the computer drivers' knowledge are
// found from here, while what a test writes (views, profiles, setups, path
// side data, replays) stays in this folder and never reaches the generated
// data that other tests and the program read.
#include <filesystem>
#include <system_error>

namespace testutil {

inline void LinkGeneratedFolder(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(to, ec);
    for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
        const fs::path target = to / e.path().filename();
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        if (e.is_directory(ec))
            LinkGeneratedFolder(e.path(), target);
        else
            fs::create_symlink(e.path(), target, ec);
    }
}

inline void LinkGeneratedData(const char* dataRoot) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories("data/spr", ec);
    fs::create_directories("data/raf", ec);
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(dataRoot) / "data", ec)) {
        const fs::path name = e.path().filename();
        if (name == "spr" || name == "raf") continue;
        if (e.is_directory(ec))
            LinkGeneratedFolder(e.path(), fs::path("data") / name);
        else if (!fs::exists(fs::symlink_status(fs::path("data") / name, ec)))
            fs::create_symlink(e.path(), fs::path("data") / name, ec);
    }
}

}  // namespace testutil
