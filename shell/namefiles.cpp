#include "shell/namefiles.h"

#include <cstdio>
#include <cstring>

#include "base/datafile.h"
#include "base/text.h"

AIDriverName AIDriverNames[AI_DRIVER_NAMES];
char FunctionKeyTexts[FUNCTION_KEY_TEXTS][FUNCTION_KEY_TEXT_BYTES];

namespace {

constexpr const char* kMagic = "QXAINM";
constexpr int kNamesVersion = 247;
constexpr int kNamesOldest = 246;
constexpr int kKeysVersion = 250;
constexpr int kKeysOldest = 248;

struct DefaultKey {
    int slot;
    const char* text;
};
constexpr DefaultKey kDefaultKeys[] = {
    {0, ":)"}, {1, ":-)"}, {2, "good pass"}, {3, "good race"}, {4, "/refresh"}, {7, "/vr reset"},
    {8, ":("}, {10, "hi"}, {11, "bye"},      {14, "/w pb"},    {15, "/w wr"},   {23, "/exit"},
};

}  // namespace

void SetDefaultDriverName(AIDriverName* record, int index) {
    std::memset(record, 0, sizeof *record);
    const int n = (index & 0xFF) + 1;  // records are numbered 1..32
    std::snprintf(record->name, sizeof record->name, "AI %d", n);
    std::snprintf(record->plate, sizeof record->plate, "AI %d", n);
}

void SetDefaultDriverNames() {
    for (int i = 0; i < AI_DRIVER_NAMES; ++i) SetDefaultDriverName(&AIDriverNames[i], i);
}

void ReadDriverNames() {
    DataFile file;
    int32_t version = 0;
    if (!file.OpenRead(nullptr, DRIVER_NAMES_FILE, kMagic, &version, kNamesVersion, false) ||
        version < kNamesOldest) {
        file.Close();
        SetDefaultDriverNames();
        return;
    }
    int count = file.ReadByte();
    if (count < 0) count = 0;
    if (count < AI_DRIVER_NAMES) SetDefaultDriverNames();
    if (count > AI_DRIVER_NAMES) count = AI_DRIVER_NAMES;
    file.Skip(3);
    for (int i = 0; i < count; ++i) {
        AIDriverName read;
        // A record cut short by the end of the file keeps its default.
        if (!file.ReadBlock(&read, 32) || !file.ReadBlock(&read.flag, 4)) {
            SetDefaultDriverName(&AIDriverNames[i], i);
            continue;
        }
        read.flag = read.flag ? 1 : 0;
        if (!read.name[0] || read.name[23] != 0)
            SetDefaultDriverName(&AIDriverNames[i], i);
        else
            AIDriverNames[i] = read;
    }
    file.Close();
}

bool WriteDriverNames() {
    DataFile file;
    if (!file.CreateWriteSafe(nullptr, DRIVER_NAMES_FILE, kMagic, kNamesVersion)) return false;
    file.WriteByte(AI_DRIVER_NAMES);
    file.WriteBlock("\0\0\0", 3);
    for (const AIDriverName& record : AIDriverNames) {
        file.WriteBlock(record.name, 32);
        file.WriteByte(record.flag ? 1 : 0);
        file.WriteBlock(record.extra, 3);
    }
    return file.Close();
}

int FindDriverName(const char* name) {
    for (int i = 0; i < AI_DRIVER_NAMES; ++i) {
        char stored[24];
        SafeCopy(stored, AIDriverNames[i].name, sizeof stored);
        if (name && CompareNoCase(stored, name) == 0) return i;
    }
    return 0;
}

const char* DefaultFunctionKeyText(int slot) {
    for (const DefaultKey& key : kDefaultKeys)
        if (key.slot == slot) return key.text;
    return "";
}

void SetDefaultFunctionKeyTexts() {
    for (int i = 0; i < FUNCTION_KEY_TEXTS; ++i)
        SafeCopy(FunctionKeyTexts[i], DefaultFunctionKeyText(i), FUNCTION_KEY_TEXT_BYTES);
}

void ReadFunctionKeyTexts() {
    DataFile file;
    int32_t version = 0;
    if (file.OpenRead(nullptr, FUNCTION_KEYS_FILE, kMagic, &version, kKeysVersion, false) &&
        version >= kKeysOldest) {
        const int count = version == 250 ? 32 : version == 249 ? 20 : 16;
        for (int i = 0; i < count; ++i) {
            char text[FUNCTION_KEY_TEXT_BYTES];
            if (!file.ReadBlock(text, FUNCTION_KEY_TEXT_BYTES)) break;
            text[FUNCTION_KEY_TEXT_BYTES - 1] = 0;  // a field without its end stops at 63
            std::memcpy(FunctionKeyTexts[i], text, FUNCTION_KEY_TEXT_BYTES);
        }
    }
    file.Close();
    for (int i = 0; i < FUNCTION_KEY_TEXTS; ++i)
        if (!FunctionKeyTexts[i][0])
            SafeCopy(FunctionKeyTexts[i], DefaultFunctionKeyText(i), FUNCTION_KEY_TEXT_BYTES);
}

bool WriteFunctionKeyTexts() {
    DataFile file;
    if (!file.CreateWriteSafe(nullptr, FUNCTION_KEYS_FILE, kMagic, kKeysVersion)) return false;
    for (const char* text : FunctionKeyTexts) file.WriteString(text, FUNCTION_KEY_TEXT_BYTES);
    return file.Close();
}
