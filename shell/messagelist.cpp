#include "shell/messagelist.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/debuglog.h"
#include "base/language.h"
#include "base/services.h"
#include "base/text.h"
#include "shell/services.h"
#include "world/services.h"

MessageLine MessageLines[MESSAGE_LINES];
MessageLine MessageHistory[MESSAGE_LINES];
int32_t MessageCount = 0;
uint32_t MessageSequence = 0;
int32_t MessageHistoryShown = 0;
int32_t MessageFilter = 0;
bool MessageLogging = false;

namespace {

constexpr Colour kErrorColour = {250, 140, 120, 0};
constexpr Colour kInfoColour = {200, 200, 200, 0};
constexpr Colour kYellow = {255, 255, 0, 0};

MessageLine* TakeFreeLine() {
    for (MessageLine& line : MessageLines)
        if (!line.text[0]) return &line;
    RemoveMessageLine(0);
    return &MessageLines[MESSAGE_LINES - 1];
}

void Finish(MessageLine* line, const Colour& colour) {
    line->sequence = static_cast<uint8_t>(MessageSequence++);
    line->colour = colour;
    line->timeStamp = 0;
    ++MessageCount;
    if (MessageLogging) Log(line->text);
}

// The sender's prefix: "^7", the name with colour code 9 made 7, " ^7: ^8".
int BuildPrefix(const char* name, char* out, int size) {
    int n = std::snprintf(out, size, "^7");
    for (const char* p = name; *p && n < size - 1; ++p) {
        out[n++] = *p;
        if (*p == '^' && p[1] == '9' && n < size - 1) {
            out[n++] = '7';
            ++p;
        }
    }
    out[n] = 0;
    std::snprintf(out + n, size - n, " ^7: ^8");
    return static_cast<int>(std::strlen(out));
}

void Formatted(const char* format, const char* a, const char* b, const Colour& colour) {
    char line[MESSAGE_TEXT_BYTES];
    std::snprintf(line, sizeof line, format, a ? a : "", b ? b : "");
    AddMessage(line, colour, SOURCE_SYSTEM);
}

// Lines that hold text, in time order: the history (oldest first), then
// the shown list.
constexpr int kRecallCount = 2 * MESSAGE_LINES;
MessageLine* RecallLine(int i) {
    return i < MESSAGE_LINES ? &MessageHistory[i] : &MessageLines[i - MESSAGE_LINES];
}
int FindSequence(int sequence) {
    for (int i = 0; i < kRecallCount; ++i)
        if (RecallLine(i)->text[0] && RecallLine(i)->sequence == sequence) return i;
    return -1;
}
int Give(const MessageLine* line, char* text, int max, uint8_t* codePage) {
    SafeCopy(text, line->text + line->textStart, max);
    if (codePage) *codePage = line->codePage;
    return line->sequence;
}

}  // namespace

void AddChatLine(const char* text, const Colour& colour, int source, const char* name) {
    if (!text || !text[0] || MessageFilter >= 1) return;
    if (text[0] == '/') {
        // Only "/me " is shown; other commands never appear as chat.
        if (!((text[1] | 0x20) == 'm' && (text[2] | 0x20) == 'e' && text[3] == ' ')) return;
        MessageLine* line = TakeFreeLine();
        std::snprintf(line->text, MESSAGE_TEXT_BYTES, "%s ^8%s", name ? name : "", text + 4);
        line->flags = 0;
        line->textStart = 0;
        line->codePage = 0;
        Finish(line, kYellow);
        if (DexlinkIsOpen()) DexlinkSendMessage(line->text, source, 0, 1, 0);
        return;
    }
    char prefix[MESSAGE_TEXT_BYTES];
    int prefixLength = BuildPrefix(name ? name : "", prefix, sizeof prefix);
    MessageLine* line = TakeFreeLine();
    std::snprintf(line->text, MESSAGE_TEXT_BYTES, "%s%s", prefix, text);
    line->flags = 0;  // no remote-control program is connected to claim a prefix
    line->textStart = static_cast<uint8_t>(prefixLength < MESSAGE_TEXT_BYTES ? prefixLength : 0);
    line->codePage = 0;
    Finish(line, colour);
    // The remote control programs get every line; one that begins with a
    // program's prefix character is marked for it.
    if (DexlinkIsOpen())
        DexlinkSendMessage(line->text, source, 0, DexlinkIsPrefixChar(text[0]) ? 2 : 1, line->textStart);
}

void AddMessage(const char* text, const Colour& colour, int source) {
    if (!text || !text[0] || MessageFilter == 2) return;
    if (source >= 0) {
        if (source >= ConnectionRecordsInUse()) return;
        AddChatLine(text, colour, source, ConnectionName(source));
        return;
    }
    MessageLine* line = TakeFreeLine();
    SafeCopy(line->text, text, MESSAGE_TEXT_BYTES);
    line->textStart = 0;
    int page = LanguageCodePageIndex();
    line->codePage = static_cast<uint8_t>(source == SOURCE_SYSTEM && page > 0 ? page : 0);
    line->flags = source == SOURCE_HIDDEN ? MESSAGE_HIDDEN : 0;
    Finish(line, colour);
    if (source != SOURCE_HIDDEN && DexlinkIsOpen()) DexlinkSendMessage(line->text, -1, 0, 0, 0);
}

void RemoveMessageLine(int index) {
    if (index < 0 || index >= MESSAGE_LINES) return;
    std::memmove(&MessageHistory[0], &MessageHistory[1], sizeof(MessageLine) * (MESSAGE_LINES - 1));
    MessageHistory[MESSAGE_LINES - 1] = MessageLines[index];
    std::memmove(&MessageLines[index], &MessageLines[index + 1],
                 sizeof(MessageLine) * (MESSAGE_LINES - 1 - index));
    MessageLines[MESSAGE_LINES - 1].text[0] = 0;
    if (MessageCount > 0) --MessageCount;
}

void ClearMessageLines() {
    while (MessageLines[0].text[0]) RemoveMessageLine(0);
}

void ResetMessageLists() {
    std::memset(MessageLines, 0, sizeof MessageLines);
    std::memset(MessageHistory, 0, sizeof MessageHistory);
    MessageCount = 0;
    MessageSequence = 0;
    MessageHistoryShown = 0;
    MessageFilter = 0;
}

int GetOlderMessage(char* text, int sequence, int max, uint8_t* codePage) {
    if (sequence == -1) {
        for (int i = kRecallCount - 1; i >= 0; --i)
            if (RecallLine(i)->text[0]) return Give(RecallLine(i), text, max, codePage);
        return -1;
    }
    int at = FindSequence(sequence);
    for (int i = at - 1; at > 0 && i >= 0; --i)
        if (RecallLine(i)->text[0]) return Give(RecallLine(i), text, max, codePage);
    return sequence;
}

int GetNewerMessage(char* text, int sequence, int max, uint8_t* codePage) {
    if (sequence == -1) return -1;
    int at = FindSequence(sequence);
    for (int i = at + 1; at >= 0 && i < kRecallCount; ++i)
        if (RecallLine(i)->text[0]) return Give(RecallLine(i), text, max, codePage);
    if (max > 0) text[0] = 0;
    if (codePage) *codePage = 0;  // the typing code page of the text entry, 0 until it exists
    return -1;
}

void MsgSource2(const char* text, const Colour& colour) { AddMessage(text, colour, SOURCE_HIDDEN); }
void MsgSource3(const char* text, const Colour& colour) { AddMessage(text, colour, SOURCE_NETWORK); }
void MsgFailed(const char* text) { Formatted("%s failed%s", text, "", kErrorColour); }

void MsgWithColonTag(const char* tag, const char* text, const Colour& colour) {
    size_t n = tag ? std::strlen(tag) : 0;
    Formatted(n && tag[n - 1] == ':' ? "%s %s" : "%s : %s", tag, text, colour);
}

void MsgErrorDetail(const char* text, const char* detail, const Colour& colour) {
    Formatted("%s ^L%s", text, detail, colour);
}

void MsgFloat(const char* format, float value, const Colour& colour) {
    char line[MESSAGE_TEXT_BYTES];
    std::snprintf(line, sizeof line, format ? format : "", value);
    AddMessage(line, colour, SOURCE_SYSTEM);
}

void MsgPrintf(const char* format, ...) {
    char line[MESSAGE_TEXT_BYTES];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    AddMessage(line, kInfoColour, SOURCE_SYSTEM);
}

void MsgLines(const char* text) {
    if (!text) return;
    const char* p = text;
    while (*p) {
        size_t n = std::strcspn(p, "\r\n");
        if (n) {
            char line[MESSAGE_TEXT_BYTES];
            size_t cut = n < sizeof line - 1 ? n : sizeof line - 1;
            std::memcpy(line, p, cut);
            line[cut] = 0;
            AddMessage(line, kInfoColour, SOURCE_SYSTEM);
        }
        p += n;
        while (*p == '\r' || *p == '\n') ++p;
    }
}

void MsgBeep(const char* text) {
    AddMessage(text, kInfoColour, SOURCE_SYSTEM);
    PlayUISound(2);
}

void MsgErrorWithText2(const char* detail) {
    Formatted("%s : ^L%s", NumberedMessage(54), detail, kErrorColour);
}

void NetDebugMsg(const char* text, const Colour& colour) {
    if (NetDebugMessages) AddMessage(text, colour, SOURCE_NETWORK);
}

void NetDebugMsgF(const char* format, int value, const Colour& colour) {
    if (!NetDebugMessages) return;
    char line[MESSAGE_TEXT_BYTES];
    std::snprintf(line, sizeof line, format ? format : "", value);
    AddMessage(line, colour, SOURCE_NETWORK);
}

void NetDebugMsgF2(const char* a, const char* b, const Colour& colour) {
    if (!NetDebugMessages) return;
    char line[MESSAGE_TEXT_BYTES];
    std::snprintf(line, sizeof line, "%s %s", a ? a : "", b ? b : "");
    AddMessage(line, colour, SOURCE_NETWORK);
}

void MsgIncompleteGuest(int index, const char* name, const char* text) {
    if (!NetDebugMessages) return;
    char line[MESSAGE_TEXT_BYTES];
    std::snprintf(line, sizeof line, "Incomplete guest (%d, %s) : %s", index, name ? name : "",
                  text ? text : "");
    AddMessage(line, kErrorColour, SOURCE_NETWORK);
}

void ShowChatPacket(const uint8_t* packet, int size, int source) {
    if (!packet || size <= 4 || std::memchr(packet + 4, 0, static_cast<size_t>(size - 4)) == nullptr) return;
    AddMessage(reinterpret_cast<const char*>(packet + 4), Colour{0, 255, 0, 0}, source);
}

void MsgLastError(const char* tag) {
    const int error = errno;
    MsgWithColonTag(tag, std::strerror(error), kErrorColour);
}
