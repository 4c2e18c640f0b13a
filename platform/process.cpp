#include "platform/process.h"

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/files.h"

namespace plat {

bool StartProcess(Process* process, const char* program, const char* const* args, const char* workDir) {
    if (!process || !program || !args) return false;
    process->pid = -1;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (workDir && chdir(workDir) != 0) _exit(127);
        execv(program, const_cast<char* const*>(args));
        _exit(127);
    }
    process->pid = pid;
    return true;
}

int WaitProcess(Process* process, uint32_t timeoutMs) {
    if (!process || process->pid <= 0) return -1;
    uint32_t start = TimeMs();
    int status = 0;
    for (;;) {
        pid_t r = waitpid(process->pid, &status, WNOHANG);
        if (r == process->pid) break;
        if (r < 0) {
            process->pid = -1;
            return -1;
        }
        if (static_cast<uint32_t>(TimeMs() - start) >= timeoutMs) {
            kill(process->pid, SIGKILL);
            waitpid(process->pid, &status, 0);
            process->pid = -1;
            return -1;
        }
        SleepMs(5);
    }
    process->pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool GetProgramPath(char* out, size_t size) {
    if (!out || size < 2) return false;
    ssize_t n = readlink("/proc/self/exe", out, size - 1);
    if (n <= 0 || static_cast<size_t>(n) >= size - 1) return false;
    out[n] = 0;
    return true;
}

bool GetWorkingFolder(char* out, size_t size) { return out && size && getcwd(out, size) != nullptr; }

bool SetWorkingFolder(const char* path) {
    char resolved[MAX_PATH_LEN];
    if (!path) return false;
    ResolvePath(path, resolved, sizeof resolved);
    return resolved[0] && chdir(resolved) == 0;
}

}  // namespace plat
