#include "platform/dynlib.h"

#include <dlfcn.h>

#include <cstdio>

#include "platform/files.h"

namespace plat {

const char* DynLibSuffix() { return ".so"; }

bool LoadDynLib(DynLib* lib, const char* path, char* err, size_t size) {
    lib->handle = nullptr;
    if (err && size) err[0] = 0;
    char resolved[MAX_PATH_LEN];
    if (!ResolvePath(path, resolved, sizeof resolved)) {
        if (err && size) std::snprintf(err, size, "%s: no such file", path);
        return false;
    }
    // dlopen searches the library path for a bare name; a name with a folder
    // part is taken as it is.
    char withFolder[MAX_PATH_LEN + 2];
    bool hasSlash = false;
    for (const char* p = resolved; *p; ++p) hasSlash |= (*p == '/');
    std::snprintf(withFolder, sizeof withFolder, "%s%s", hasSlash ? "" : "./", resolved);
    void* h = dlopen(withFolder, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = dlerror();
        if (err && size) std::snprintf(err, size, "%s", why ? why : "cannot load");
        return false;
    }
    lib->handle = h;
    return true;
}

void* DynLibSymbol(const DynLib* lib, const char* name) {
    if (!lib || !lib->handle) return nullptr;
    return dlsym(lib->handle, name);
}

void FreeDynLib(DynLib* lib) {
    if (lib && lib->handle) {
        dlclose(lib->handle);
        lib->handle = nullptr;
    }
}

}  // namespace plat
