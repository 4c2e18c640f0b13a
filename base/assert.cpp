#include "base/assert.h"

#include <cstdio>
#include <cstdlib>

#if defined(VKR_ASSERTS)
void VkrAssertFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: VKR_ASSERT failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}
#endif
