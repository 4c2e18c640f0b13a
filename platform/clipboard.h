#pragma once
// The clipboard for plain text. There is no desktop on the machines this
// runs on, so the clipboard is kept inside the process: what is put there
// can be read back by the program itself (paste into a text entry).
#include <cstddef>

namespace plat {

// Empties the clipboard. Result false when the clipboard cannot be reached.
bool ClipboardEmpty();
// Puts a copy of text (with its terminator) on the clipboard as plain text.
bool ClipboardSetText(const char* text);
// Copies the clipboard's plain text into out (size bytes, always
// terminated, cut to fit). Result false when the clipboard holds no text.
bool ClipboardGetText(char* out, size_t size);

}  // namespace plat
