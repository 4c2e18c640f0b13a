#pragma once
// The names of the 32 computer drivers (with their number plates) and the
// 32 function-key texts, with their files data\misc\drv.nam and
// data\misc\fkeys.msg.
#include <cstdint>

constexpr int AI_DRIVER_NAMES = 32;
struct AIDriverName {
    char name[24];  // at most 23 characters
    char plate[8];
    uint8_t flag;      // 0 or 1
    uint8_t extra[3];  // kept and written back as they are
};
static_assert(sizeof(AIDriverName) == 36);
extern AIDriverName AIDriverNames[AI_DRIVER_NAMES];

// Slots 0..7 F1..F8, 8..19 Ctrl+F1..F12, 20..31 Alt+F1..F12.
constexpr int FUNCTION_KEY_TEXTS = 32;
constexpr int FUNCTION_KEY_TEXT_BYTES = 64;
extern char FunctionKeyTexts[FUNCTION_KEY_TEXTS][FUNCTION_KEY_TEXT_BYTES];

constexpr const char* DRIVER_NAMES_FILE = "data\\misc\\drv.nam";
constexpr const char* FUNCTION_KEYS_FILE = "data\\misc\\fkeys.msg";

// Every record's default without a readable file of version 246 or later.
void ReadDriverNames();
bool WriteDriverNames();
void SetDefaultDriverName(AIDriverName* record, int index);  // "AI <index + 1>"
void SetDefaultDriverNames();
// The first record whose name equals name ignoring case; 0 when none does.
int FindDriverName(const char* name);

// Reads the texts of a file of version 248..250; empty slots then take
// their default.
void ReadFunctionKeyTexts();
bool WriteFunctionKeyTexts();
void SetDefaultFunctionKeyTexts();
const char* DefaultFunctionKeyText(int slot);  // "" for slots without one
