// vkr_content: writes the whole default data folder.
//   vkr_content FOLDER   writes FOLDER/data/... and FOLDER/data/content.stamp
#include <unistd.h>
#include <cstdio>

#include "content/generators.h"
#include "platform/files.h"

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
    struct Module {
        const char* name;
        bool (*write)();
    };
    const Module modules[] = {
        {"cars", content::WriteCarContent},       {"tracks", content::WriteTrackContent},
        {"text", content::WriteTextContent},      {"language", content::WriteLanguageContent},
        {"help", content::WriteHelpContent},      {"logo", content::WriteLogoContent},
        {"models", content::WriteModelContent},   {"knowledge", content::WriteKnowledgeContent},
        {"hot lap", content::WriteHotLapContent},
    };
    for (const Module& m : modules) {
        if (!m.write()) {
            std::fprintf(stderr, "vkr_content: writing the %s failed\n", m.name);
            return 1;
        }
    }
    FILE* stamp = plat::OpenFile("data/content.stamp", "wb");
    if (!stamp) return 1;
    std::fputs("default content written\n", stamp);
    return std::fclose(stamp) == 0 ? 0 : 1;
}
