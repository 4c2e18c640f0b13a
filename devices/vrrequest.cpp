// VR asked for at start-up by the command line.
#include "base/services.h"

int32_t VrStartRequest = 0;
