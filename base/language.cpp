#include "base/language.h"

namespace {

struct Row {
    const char* id;
    const char* english;
};

const Row kRows[LANG_COUNT] = {
#define LANG_ROW(sym, id, maxlen, second, number, english) {id, english},
#include "base/language_table.inc"
#undef LANG_ROW
};

const char* g_current[LANG_COUNT] = {
#define LANG_ROW(sym, id, maxlen, second, number, english) english,
#include "base/language_table.inc"
#undef LANG_ROW
};

}  // namespace

const char* Tx(LangId id) { return id < LANG_COUNT ? g_current[id] : ""; }
const char* TxEnglish(LangId id) { return id < LANG_COUNT ? kRows[id].english : ""; }
const char* TxId(LangId id) { return id < LANG_COUNT ? kRows[id].id : ""; }
