// A program that defines a service a second time (the interface sounds are
// already defined by the sound output). Linking it must fail: with archives
// the linker would silently keep whichever definition it met first.
#include "car/services.h"

bool PlayUISound(int) { return false; }

int main() { return PlayUISound(0) ? 0 : 1; }
