// Default language content: the English language file, written from the
// program's own language table.
#include "base/language.h"
#include "content/generators.h"
#include "platform/files.h"

#include <cstdio>

namespace content {

bool WriteLanguageContent() {
    if (!plat::MakeDirectory("data/language")) {
        std::fprintf(stderr, "vkr_content: cannot create data/language\n");
        return false;
    }
    ResetLanguageTable();
    return WriteEnglishFile();
}

}  // namespace content
