#pragma once
// A working folder that sees the generated data folder: every folder of
// <dataRoot>/data is a folder of its own here holding links to the
// generated files (the replays and the lap data start empty), so that cars,
// tracks and the computer drivers' knowledge are found from here while what
// a race or a program writes (replays, lap files, path side data, views,
// options) stays this folder's own: a new file is made here, and a file
// written safely (a temporary renamed over it) replaces its link, not the
// generated file other tests read at the same time.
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
        const fs::path here = fs::path("data") / name;
        if (name == "spr" || name == "raf") continue;
        if (!e.is_directory(ec)) {
            if (!fs::exists(here, ec)) fs::create_symlink(e.path(), here, ec);
            continue;
        }
        fs::create_directories(here, ec);
        for (const fs::directory_entry& f : fs::directory_iterator(e.path(), ec))
            if (!fs::exists(here / f.path().filename(), ec))
                fs::create_symlink(f.path(), here / f.path().filename(), ec);
    }
}

}  // namespace testutil
