#pragma once
// Translated texts that are printf patterns. Language files are passed
// between users, so a translated pattern is outside input: it may stand in
// for the English pattern only when it formats the same arguments safely.
#include <cstddef>

#include "base/language.h"

// True when the translated pattern has the same conversions as the English
// one in the same order (the same conversion letter and size modifier; the
// flags, widths and precisions may differ), each conversion complete, no
// width or precision of more than two digits, no '*' and no %n. "%%" is
// text. A null pattern fails.
bool PatternMatches(const char* english, const char* translated);

// The current language's text of a pattern row when it passes
// PatternMatches against the English text; else the English text. Every
// translated text used as a format goes through this.
const char* TxFormat(LangId id);
