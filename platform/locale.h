#pragma once
// The user's language, told as a Windows language identifier: the primary
// language in the low 10 bits and the sublanguage in the bits above
// (0x0409 English (United States), 0x0416 Portuguese (Brazil), 0x0C0A
// Spanish (Spain)). 0 means no language is known.
#include <cstdint>

namespace plat {

// From the locale environment: the first of LC_ALL, LC_MESSAGES and LANG
// that is set and not empty.
uint16_t UserDefaultLanguageId();

// From one locale name "language[_TERRITORY][.codeset][@modifier]"
// ("pt_BR.UTF-8", "sr_RS@latin"). "C", "POSIX", an empty name and unknown
// languages give 0; a known language with an unknown territory keeps the
// sublanguage 0 (neutral).
uint16_t LanguageIdFromLocale(const char* locale);

}  // namespace plat
