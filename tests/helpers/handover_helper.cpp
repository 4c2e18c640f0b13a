// Stands in for a running instance in the hand-over tests: listens in its
// working folder, answers the first request through the shell's handler,
// writes what the handler recorded to "received.txt" and ends. Without a
// request it ends when its time runs out (exit code 1).
//
//   handover_helper entry|busy <milliseconds>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/cmdline.h"
#include "platform/clock.h"
#include "shell/handover.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    EntryScreenActive = std::strcmp(argv[1], "entry") == 0;
    const uint32_t limit = static_cast<uint32_t>(std::atoi(argv[2]));
    if (!ListenForHandOver()) return 3;
    const uint32_t start = plat::TimeMs();
    bool answered = false;
    while (!answered && static_cast<uint32_t>(plat::TimeMs() - start) < limit) {
        answered = PollHandOverRequests();
        if (!answered) plat::SleepMs(2);
    }
    FILE* f = std::fopen("received.txt", "w");
    if (!f) return 4;
    std::fprintf(f, "%d %d %s\n", HandedOverFileType, SetupListRereadRequests, ReplayArgumentName);
    std::fclose(f);
    return answered ? 0 : 1;
}
