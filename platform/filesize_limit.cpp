#include "platform/filesize_limit.h"

#include <signal.h>
#include <sys/resource.h>

namespace plat {

namespace {

bool g_set = false;
struct rlimit g_saved;
struct sigaction g_savedAction;

}  // namespace

bool SetFileSizeLimit(uint64_t bytes) {
    if (!g_set) {
        if (getrlimit(RLIMIT_FSIZE, &g_saved) != 0) return false;
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        if (sigaction(SIGXFSZ, &ignore, &g_savedAction) != 0) return false;
        g_set = true;
    }
    struct rlimit limit = g_saved;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (g_saved.rlim_max != RLIM_INFINITY && limit.rlim_cur > g_saved.rlim_max)
        limit.rlim_cur = g_saved.rlim_max;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        ClearFileSizeLimit();
        return false;
    }
    return true;
}

void ClearFileSizeLimit() {
    if (!g_set) return;
    setrlimit(RLIMIT_FSIZE, &g_saved);
    sigaction(SIGXFSZ, &g_savedAction, nullptr);
    g_set = false;
}

}  // namespace plat
