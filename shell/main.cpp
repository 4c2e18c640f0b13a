// The program entry of VKR.
#include <cstdio>

#include "platform/system.h"

int main(int argc, char** argv) {
    std::printf("Velkor VKR: start-up is not built yet; nothing to run.\n");
    return plat::ExitCodeRequested() ? plat::RequestedExitCode() : 0;
}
