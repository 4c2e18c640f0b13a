// Default text content. Nothing of this kind is written yet.
#include "content/generators.h"

namespace content {

bool WriteTextContent() { return true; }

}  // namespace content
