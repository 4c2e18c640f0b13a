#pragma once
// Child processes and the working folder.
#include <cstddef>
#include <cstdint>

namespace plat {

struct Process {
    int pid = -1;
};

// Starts program with args (args[0] is the program's own name; the list
// ends with a null) in the folder workDir, or in the current folder when
// workDir is null. Result false when the process could not be made.
bool StartProcess(Process* process, const char* program, const char* const* args, const char* workDir);

// Waits at most timeoutMs for the process to end. Result: its exit code, or
// -1 when it did not end in time (it is killed then) or ended by a signal.
int WaitProcess(Process* process, uint32_t timeoutMs);

// The full path of the running program's own file (whatever name it was
// started by); false when it cannot be found or does not fit.
bool GetProgramPath(char* out, size_t size);

// The current working folder; false when it does not fit.
bool GetWorkingFolder(char* out, size_t size);
// Changes the working folder (a path with '\' or '/' separators).
bool SetWorkingFolder(const char* path);

}  // namespace plat
