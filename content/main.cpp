// vkr_content: writes the whole default data folder.
//   vkr_content FOLDER   writes FOLDER/data/... and FOLDER/data/content.stamp
//
// The stamp lists every file of the folder this run wrote, one path a line
// after its first line. A file an earlier run listed that this run did not
// write is the generator's no more: it is removed, so that nothing passes on
// a copy left from an earlier run. Files the generator never wrote (the
// user's replays, options, lap data) are left alone.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>

#include "content/generators.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kStamp = "data/content.stamp";
constexpr const char* kStampHead = "default content written; the files of this run:";

// The files the stamp of an earlier run lists.
std::set<std::string> ListedFiles() {
    std::set<std::string> listed;
    std::ifstream in(kStamp);
    std::string line;
    if (!std::getline(in, line) || line != kStampHead) return listed;
    while (std::getline(in, line))
        if (!line.empty()) listed.insert(line);
    return listed;
}

// Whether the file was written at or after the moment of the mark.
bool WrittenSince(const fs::path& file, const struct timespec& mark) {
    struct stat st;
    if (stat(file.c_str(), &st) != 0) return false;
    const struct timespec& t = st.st_mtim;
    return t.tv_sec > mark.tv_sec || (t.tv_sec == mark.tv_sec && t.tv_nsec >= mark.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vkr_content FOLDER\n");
        return 2;
    }
    if (!plat::MakeDirectory(argv[1]) || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "vkr_content: cannot enter %s\n", argv[1]);
        return 1;
    }
    if (!plat::MakeDirectory("data")) {
        std::fprintf(stderr, "vkr_content: cannot create the data folder\n");
        return 1;
    }
    // The stamp is written first: its time marks the start of the run, and
    // a run that stops half way leaves no stamp of a whole one.
    const std::set<std::string> before = ListedFiles();
    FILE* stamp = plat::OpenFile(kStamp, "wb");
    struct stat st;
    if (!stamp || std::fputs("writing\n", stamp) < 0 || std::fclose(stamp) != 0 || stat(kStamp, &st) != 0) {
        std::fprintf(stderr, "vkr_content: cannot write %s\n", kStamp);
        return 1;
    }
    const struct timespec mark = st.st_mtim;

    struct Module {
        const char* name;
        bool (*write)();
    };
    const Module modules[] = {
        {"cars", content::WriteCarContent},       {"tracks", content::WriteTrackContent},
        {"text", content::WriteTextContent},      {"language", content::WriteLanguageContent},
        {"help", content::WriteHelpContent},      {"logo", content::WriteLogoContent},
        {"menus", content::WriteMenuPictureContent},
        {"models", content::WriteModelContent},   {"knowledge", content::WriteKnowledgeContent},
        {"hot lap", content::WriteHotLapContent},
        {"lessons", content::WriteLessonContent},
    };
    for (const Module& m : modules) {
        if (!m.write()) {
            std::fprintf(stderr, "vkr_content: writing the %s failed\n", m.name);
            return 1;
        }
    }

    std::set<std::string> written;
    std::error_code ec;
    for (fs::recursive_directory_iterator it("data", ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string path = it->path().generic_string();
        if (path != kStamp && WrittenSince(it->path(), mark)) written.insert(path);
    }
    if (ec) {
        std::fprintf(stderr, "vkr_content: cannot list the data folder\n");
        return 1;
    }
    for (const std::string& old : before) {
        if (written.count(old) || !fs::is_regular_file(old, ec)) continue;
        if (!fs::remove(old, ec)) {
            std::fprintf(stderr, "vkr_content: cannot remove %s, which this run no longer writes\n", old.c_str());
            return 1;
        }
        std::printf("vkr_content: removed %s, which this run no longer writes\n", old.c_str());
    }
    stamp = plat::OpenFile(kStamp, "wb");
    if (!stamp) return 1;
    std::fprintf(stamp, "%s\n", kStampHead);
    for (const std::string& path : written) std::fprintf(stamp, "%s\n", path.c_str());
    return std::fclose(stamp) == 0 ? 0 : 1;
}
