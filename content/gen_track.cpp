// Default track content. Nothing of this kind is written yet.
#include "content/generators.h"

namespace content {

bool WriteTrackContent() { return true; }

}  // namespace content
