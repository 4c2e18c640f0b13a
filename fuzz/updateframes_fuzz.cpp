// The update information frames of the master server: the first byte picks
// the frame kind, the rest is the frame.
#include <cstring>

#include "fuzz_common.h"
#include "net/update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int length = int(size - 1);
    const uint8_t* frame = data + 1;
    UpdateEntry e;
    MirrorEntry m;
    switch (data[0] % 3) {
        case 0:
            if (ReadUpdateEntry(frame, length, &e)) {
                fuzz::Require(std::memchr(e.fileName, 0, sizeof e.fileName) && IsSafeUpdateFileName(e.fileName));
                fuzz::Require(!std::strstr(e.fileName, "..") && e.fileName[0] != '/');
            }
            BeginUpdate(frame, length);
            break;
        case 1: AddUpdateEntry(frame, length); break;
        default:
            if (ReadMirrorEntry(frame, length, &m)) fuzz::Require(std::memchr(m.prefix, 0, sizeof m.prefix) != nullptr);
            AddMirror(frame, length);
            break;
    }
    fuzz::Require(UpdateMirrorCount() <= UPDATE_MIRRORS_MAX + 1 && UpdateEntryCount() <= 255);
    return 0;
}
