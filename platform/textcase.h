#pragma once
// Comparisons that ignore the case of ASCII letters only (A-Z and a-z);
// every other byte compares as itself. Option words, word values, file
// types, language names, file-list names and file names on disk are
// compared this way.
#include <cstddef>

namespace plat {

// The lower case of an ASCII letter; any other value unchanged.
inline int AsciiLower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Compares at most n bytes of a and b as lower case: negative, 0 or
// positive as a sorts before, with or after b (so "_" sorts before the
// letters). A null text counts as empty.
int CompareAsciiNoCase(const char* a, const char* b, size_t n = static_cast<size_t>(-1));
// True when a and b are equal ignoring the case of ASCII letters.
bool EqualAsciiNoCase(const char* a, const char* b);

}  // namespace plat
