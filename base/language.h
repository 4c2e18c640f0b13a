#pragma once
// Every text the user sees is read through the language table at the moment
// it is shown: Tx(TX_...) gives the current language's text of that row.
#include <cstdint>

enum LangId : uint16_t {
#define LANG_ROW(sym, id, maxlen, second, number, english) sym,
#include "base/language_table.inc"
#undef LANG_ROW
    LANG_COUNT
};

// Current text of a row (the English text until a language file replaces it).
const char* Tx(LangId id);
// The English text and the id of a row.
const char* TxEnglish(LangId id);
const char* TxId(LangId id);
