#pragma once
// Shared libraries loaded at run time (plug-ins).
#include <cstddef>

namespace plat {

struct DynLib {
    void* handle;  // null while nothing is loaded
};

// The file name ending of a shared library on this system (".so").
const char* DynLibSuffix();

// Loads the library at path (resolved like every other path). On failure
// the stream stays unloaded and err (size bytes) holds the loader's reason.
bool LoadDynLib(DynLib* lib, const char* path, char* err, size_t size);
// The address of an exported symbol, or null when the library has none of
// that name (or nothing is loaded).
void* DynLibSymbol(const DynLib* lib, const char* name);
// Unloads the library; nothing when none is loaded.
void FreeDynLib(DynLib* lib);

}  // namespace plat
