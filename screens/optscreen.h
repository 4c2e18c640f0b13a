#pragma once
// The Screen tab's reading of the adapter's display modes.
#include "platform/gfx_device.h"

// The depth and name of a mode's pixel format ("A888", "X888", "565",
// "X555", or 0 and "unknown"); false when the depth filter ("SHOW_MODES ":
// 1 16-bit, 2 32-bit, 3 all) hides it. Modes of another format are always
// shown.
bool ModeDepthAndName(const plat::GfxMode& mode, int* depth, const char** name, int filter);
// The label of mode index of the list ("unknown" outside it, result false):
// size and depth, with the refresh rate when asked and it is known, or with
// the format's name. Result the mode's shown flag.
bool FormatModeLabel(const plat::GfxAdapterInfo& adapter, int count, char* out, int size, int index, bool refresh,
                     bool withFormat);
