#pragma once
// A limit on the size of files this process writes, for proving that a save
// which runs out of room leaves the old file alone. While a limit is set, a
// write past it fails with an error instead of stopping the process.
#include <cstdint>

namespace plat {

// Result false when the limit cannot be set.
bool SetFileSizeLimit(uint64_t bytes);
// Back to the limit (and signal handling) the process had before.
void ClearFileSizeLimit();

}  // namespace plat
