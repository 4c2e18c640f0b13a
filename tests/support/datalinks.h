#pragma once
// A working folder that sees the generated data: every file the content
// generator wrote, as its stamp <dataRoot>/data/content.stamp lists them, is
// linked at the same path below ./data, in folders of this test's own. Only
// those files: whatever else lies in the generated folder (what a program
// run from the build folder saved there, files an older generator left) is
// not seen. The replay and lap data folders are made even when nothing of
// theirs is listed. Cars, tracks and the computer drivers' knowledge are
// found from here, while what a test writes (views, profiles, setups, path
// side data, replays) stays in this folder and never reaches the generated
// data that other tests and the program read.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace testutil {

// The stamp's first line; the files follow, one path a line.
inline constexpr const char* kContentStampHead = "default content written; the files of this run:";

// The files the stamp lists ("data/abc/vkr.abc", ...), each below data/;
// false (with the reason on standard error) when the stamp is missing, not
// a whole run's, or lists a path outside the data folder.
inline bool GeneratedFiles(const char* dataRoot, std::vector<std::string>* files) {
    namespace fs = std::filesystem;
    files->clear();
    const fs::path stampPath = fs::path(dataRoot) / "data/content.stamp";
    std::ifstream stamp(stampPath);
    std::string line;
    if (!std::getline(stamp, line) || line != kContentStampHead) {
        std::fprintf(stderr, "%s holds no list of generated files: build the content (vkr_data)\n",
                     stampPath.c_str());
        return false;
    }
    bool ok = true;
    while (std::getline(stamp, line)) {
        if (line.empty()) continue;
        const fs::path file(line);
        // Paths below data/ only, as the generator writes them.
        bool inside = line.rfind("data/", 0) == 0 && file.is_relative();
        for (const fs::path& part : file) inside = inside && part != "..";
        if (inside) {
            files->push_back(line);
        } else {
            std::fprintf(stderr, "%s lists %s, which is outside the data folder\n", stampPath.c_str(),
                         line.c_str());
            ok = false;
        }
    }
    return ok;
}

// Links the listed files below into/data (the working folder's by
// default); false (with the reason on standard error) when the list cannot
// be read or a link cannot be made.
inline bool LinkGeneratedData(const char* dataRoot, const char* into = ".") {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder(into);
    fs::create_directories(folder / "data/spr", ec);
    fs::create_directories(folder / "data/raf", ec);
    const fs::path root = fs::absolute(dataRoot, ec);
    std::vector<std::string> files;
    bool ok = GeneratedFiles(root.c_str(), &files);
    for (const std::string& file : files) {
        const fs::path link = folder / file;
        if (fs::exists(fs::symlink_status(link, ec))) continue;
        fs::create_directories(link.parent_path(), ec);
        fs::create_symlink(root / file, link, ec);
        if (ec) {
            std::fprintf(stderr, "cannot link %s: %s\n", file.c_str(), ec.message().c_str());
            ok = false;
        }
    }
    return ok;
}

// Makes the linked files of a folder below ./data copies of this test's
// own, for a test whose program writes those very files (the garage's
// setups and colour sets): written through a link they would change the
// generated data.
inline bool CopyLinkedFiles(const char* folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    bool ok = true;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path("data") / folder, ec)) {
        if (!e.is_symlink(ec)) continue;
        const fs::path target = fs::read_symlink(e.path(), ec);
        fs::path copy = e.path();
        copy += ".copy";
        if (ec || !fs::copy_file(target, copy, fs::copy_options::overwrite_existing, ec)) {
            ok = false;
            continue;
        }
        fs::rename(copy, e.path(), ec);
        ok = ok && !ec;
    }
    return ok && !ec;
}

}  // namespace testutil
