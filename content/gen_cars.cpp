// Default cars content. Nothing of this kind is written yet.
#include "content/generators.h"

namespace content {

bool WriteCarContent() { return true; }

}  // namespace content
