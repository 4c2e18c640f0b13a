// External buttons: clickable buttons, labels and text-entry buttons that
// programs place on the user's screen. A program beside this simulator
// (DLF_LOCAL) places local buttons (entries 256..511); one connected to a
// multiplayer host places host buttons (0..255) on the screens of the host
// and its guests, carried as the control packets 42, 45, 46 and 47.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/colour.h"
#include "base/language.h"
#include "base/services.h"
#include "car/services.h"
#include "remote/dexlink.h"
#include "remote/dexlink_session.h"
#include "shell/buttons.h"
#include "shell/textdialog.h"
#include "shell/uicolours.h"

namespace Dexlink {

namespace {

constexpr int kButtons = 512;
constexpr int kLocalFirst = 256;
// Control packets that carry buttons over a multiplayer session.
constexpr uint8_t CP_BUTTON_FUNCTION = 42, CP_BUTTON = 45, CP_BUTTON_CLICK = 46, CP_BUTTON_TEXT = 47;
// Summary bits.
constexpr uint32_t SUM_ANY = 0x01, SUM_CLICK = 0x02, SUM_CENTRAL = 0x04, SUM_ALWAYS = 0x08, SUM_CORNER = 0x10;
// The kinds of the frame's button list that external buttons draw as.
constexpr int kKindPlain = 17, kKindLow = 16, kKindHigh = 18;
constexpr float kUnit = 0.01f;  // one of the 0..200 units across the screen, in interface units

struct Entry {
    uint8_t head[dl::BUTTON_HEAD];  // Size, Type, ReqI, UCID, ClickID, Inst, BStyle, TypeIn, L, T, W, H
    std::string text;               // empty: none
    bool hasText;
};
Entry g_buttons[kButtons];
uint32_t g_summary = 0;

enum : int { H_SIZE = 0, H_REQI = 2, H_UCID = 3, H_CLICKID = 4, H_INST = 5, H_STYLE = 6, H_TYPEIN = 7, H_L = 8,
             H_T = 9, H_W = 10, H_H = 11 };

// The caption colours of BStyle & 7: set 0 the information colour of the
// messages, 1..7 the interface colours of "interface_cfg.txt", so that a
// change there shows in the next frame.
const Colour* CaptionColour(uint8_t set) {
    const InterfaceColoursRecord& c = InterfaceColours;
    switch (set & dl::DLB_COLOUR) {
        case 1: return &c.titleGrey;
        case 2: return &c.textUnselected;
        case 3: return &c.textSelected;
        case 4: return &c.buttonGreen;
        case 5: return &c.buttonRed;
        case 6: return &c.textString;
        case 7: return &c.textUnavailable;
        default: return &InterfacePalette[PAL_INFO];
    }
}

bool InUse(const Entry& e) { return e.head[H_SIZE] != 0; }

uint32_t AreaBits(const Entry& e) {
    const uint8_t* h = e.head;
    uint32_t bits = SUM_ANY;
    if (h[H_STYLE] & dl::DLB_CLICK) bits |= SUM_CLICK;
    if (h[H_L] < 111 && h[H_T] < 171 && h[H_T] + h[H_H] > 30) bits |= SUM_CENTRAL;
    if (h[H_INST] & dl::INST_ALWAYS_ON) bits |= SUM_ALWAYS;
    if (h[H_L] < 36 && h[H_T] < 22) bits |= SUM_CORNER;
    return bits;
}

void Recompute() {
    g_summary = 0;
    for (const Entry& e : g_buttons)
        if (InUse(e)) g_summary |= AreaBits(e);
}

void Clear(Entry& e) {
    std::memset(e.head, 0, sizeof e.head);
    e.text.clear();
    e.text.shrink_to_fit();
    e.hasText = false;
}

// A packet sent over the session starts with its type, then its size.
void Swap(uint8_t* p) {
    const uint8_t t = p[0];
    p[0] = p[1];
    p[1] = t;
}

// The host's own programs: a button packet goes to the UCID's connection,
// to every connection and this side for 255; UCID 0 is this side's own.
void Carry(uint8_t* packet, int size, uint8_t ucid, void (*handle)(const uint8_t*, int)) {
    if (ucid == 0) {
        handle(packet, size);
        return;
    }
    if (!session::IsHost() && ucid != 255) return;
    uint8_t wire[dl::PACKET_MAX];
    std::memcpy(wire, packet, size_t(size));
    Swap(wire);
    if (ucid == 255) {
        if (session::IsHost()) session::ControlToAll(wire, size);
        handle(packet, size);
        return;
    }
    const int index = session::IndexOfUcid(ucid);
    if (index > 0) session::ControlTo(index, wire, size);
}

void DeleteRange(const uint8_t* p, int) {
    const dl::ButtonFunctionPacket& b = *reinterpret_cast<const dl::ButtonFunctionPacket*>(p);
    const int base = (b.inst & dl::INST_LOCAL) ? kLocalFirst : 0;
    if (b.subT == dl::BFN_CLEAR) {
        DeleteOwnerButtons(b.inst & dl::INST_OWNER);
        return;
    }
    const int last = b.clickMax > b.clickId ? b.clickMax : b.clickId;
    for (int id = b.clickId; id <= last && id < dl::BUTTON_CLICK_IDS; ++id) Clear(g_buttons[base + id]);
    Recompute();
}

void AddButtonPacket(const uint8_t* p, int size) { AddButton(p, size); }

// A click or typed text back to the program that owns the button: a local
// one straight to its slot, a host button to the host, which tells the
// program with the clicking connection's UCID.
void ToOwner(uint8_t* packet, uint8_t inst) {
    if (inst & dl::INST_LOCAL) {
        SendToConnectionIndex(packet, inst & 7);
        return;
    }
    if (session::IsAuthority()) {
        packet[3] = session::UcidOf(session::LocalIndex());
        SendToConnectionIndex(packet, inst & 7);
        return;
    }
    Swap(packet);
    SendControlToHost(packet, packet[1]);
}

// A button's text: "zero, caption, zero, text" holds a caption.
void SplitText(const Entry& e, std::string* caption, std::string* text) {
    caption->clear();
    text->clear();
    if (!e.hasText || e.text.empty()) return;
    const char* t = e.text.c_str();
    if (t[0]) {
        *text = t;
        return;
    }
    *caption = t + 1;
    const size_t after = 2 + caption->size();
    if (after < e.text.size()) *text = t + after;
}

void ButtonTextEntered(ScreenProcess* screen, const char* text, int index) { OnButtonText(screen, text, index); }

}  // namespace

uint32_t ButtonSummary() { return g_summary; }

void AddButton(const uint8_t* p, int size) {
    if (size < dl::BUTTON_HEAD) return;
    const int index = p[H_CLICKID] + ((p[H_INST] & dl::INST_LOCAL) ? kLocalFirst : 0);
    if (p[H_CLICKID] >= dl::BUTTON_CLICK_IDS) return;
    Entry& e = g_buttons[index];
    const bool sized = p[H_W] != 0 && p[H_H] != 0;
    if (sized) {
        Clear(e);
    } else if (!InUse(e)) {
        Log("DL_BTN", "- invalid dimensions");
        return;
    } else {
        e.text.clear();
        e.hasText = false;
    }
    const int textBytes = size - dl::BUTTON_HEAD;
    if (textBytes > 0) {
        e.text.assign(reinterpret_cast<const char*>(p + dl::BUTTON_HEAD), size_t(textBytes));
        if (e.text.back() != 0) e.text.push_back(0);  // a text must end
        e.hasText = true;
    }
    if (!sized) return;
    std::memcpy(e.head, p, dl::BUTTON_HEAD);
    e.head[H_SIZE] = uint8_t(size);
    g_summary |= AreaBits(e);
}

void HandleButton(int slot, const dl::Button& packet, int size) {
    dl::Button b = packet;
    if (!b.reqI) {
        char line[64];
        std::snprintf(line, sizeof line, "%s with no ReqI - %s", "DL_BTN", State.slots[slot].name);
        Log("Dexlink :", line);
        return;
    }
    if (b.clickId >= dl::BUTTON_CLICK_IDS) return Log("DL_BTN", "- invalid ClickID");
    if (b.typeIn && (b.inst & dl::INST_ALWAYS_ON)) return Log("DL_BTN", "- TypeIn buttons can't be always on");
    b.inst = uint8_t((b.inst & 0xF0) | slot);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&b);
    if (State.slots[slot].flags & dl::DLF_LOCAL) {
        b.inst |= dl::INST_LOCAL;
        AddButton(bytes, size);
        return;
    }
    Carry(bytes, size, b.ucid, AddButtonPacket);
}

void HandleButtonFunction(int slot, const dl::ButtonFunctionPacket& packet) {
    dl::ButtonFunctionPacket b = packet;
    if (b.clickId >= dl::BUTTON_CLICK_IDS) return Log("DL_BFN", "- invalid ClickID");
    b.inst = uint8_t(slot);
    if (b.subT != dl::BFN_DEL_BTN && b.subT != dl::BFN_CLEAR) return;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&b);
    if (State.slots[slot].flags & dl::DLF_LOCAL) {
        b.inst |= dl::INST_LOCAL;
        if (b.subT == dl::BFN_CLEAR)
            DeleteOwnerButtons(slot + 8);
        else
            DeleteRange(bytes, sizeof b);
        return;
    }
    Carry(bytes, sizeof b, b.ucid, DeleteRange);
}

void DeleteOwnerButtons(int owner) {
    for (Entry& e : g_buttons)
        if (InUse(e) && (e.head[H_INST] & dl::INST_OWNER) == owner) Clear(e);
    Recompute();
    // A host program's buttons are on the guests' screens too.
    if (owner < 8 && session::IsHost()) {
        uint8_t wire[8] = {CP_BUTTON_FUNCTION, 8, 0, dl::BFN_CLEAR, 0, 0, 0, uint8_t(owner)};
        session::ControlToAll(wire, sizeof wire);
    }
}

void DeleteHostButtons() {
    for (int i = 0; i < kLocalFirst; ++i) Clear(g_buttons[i]);
    Recompute();
}

void DeleteLocalButtons() {
    for (int i = kLocalFirst; i < kButtons; ++i) Clear(g_buttons[i]);
    Recompute();
}

void ClearHostButtons() {
    bool any = false;
    for (int i = 0; i < kLocalFirst; ++i) any = any || InUse(g_buttons[i]);
    if (any) DeleteHostButtons();
    const uint8_t subT = any ? dl::BFN_USER_CLEAR : dl::BFN_REQUEST;
    if (session::IsAuthority()) {
        const dl::ButtonFunctionPacket b{8, dl::DLP_BFN, 0, subT, session::UcidOf(session::LocalIndex()), 0, 0, 0};
        SendToHostPrograms(&b);
    } else {
        const uint8_t wire[8] = {CP_BUTTON_FUNCTION, 8, 0, subT, 0, 0, 0, 0};
        SendControlToHost(wire, sizeof wire);
    }
}

void ClearLocalButtons() {
    bool any = false;
    for (int i = kLocalFirst; i < kButtons; ++i) any = any || InUse(g_buttons[i]);
    if (any) DeleteLocalButtons();
    const dl::ButtonFunctionPacket b{8, dl::DLP_BFN, 0, uint8_t(any ? dl::BFN_USER_CLEAR : dl::BFN_REQUEST), 0, 0, 0, 0};
    SendToLocalPrograms(&b);
}

void PutButtons(ScreenProcess* screen, bool all) {
    for (int i = 0; i < kButtons && FrameButtonCount() < MAX_FRAME_BUTTONS; ++i) {
        const Entry& e = g_buttons[i];
        if (!InUse(e)) continue;
        const uint8_t* h = e.head;
        if (!all && !(h[H_INST] & dl::INST_ALWAYS_ON)) continue;
        const float left = h[H_L] * kUnit - 1.0f, top = h[H_T] * kUnit - 1.0f;
        const float right = left + h[H_W] * kUnit, bottom = top + h[H_H] * kUnit;
        // The text drawn is the part after a caption.
        const char* text = nullptr;
        if (e.hasText && !e.text.empty()) {
            const char* t = e.text.c_str();
            const size_t after = t[0] ? 0 : 2 + std::strlen(t + 1);
            if (after < e.text.size() && t[after]) text = t + after;
        }
        const uint8_t style = h[H_STYLE];
        const intptr_t place = (style & dl::DLB_PLACE2) ? 2 : (style & dl::DLB_PLACE1) ? 1 : 0;
        const int kind = (style & dl::DLB_KIND18) ? kKindHigh : (style & dl::DLB_KIND16) ? kKindLow : kKindPlain;
        const bool click = (style & dl::DLB_CLICK) != 0;
        AddValueButton(click ? screen : nullptr, left, top, right, bottom, i, text, place, 0, kind,
                       CaptionColour(style), click ? OnButtonClick : nullptr);
    }
}

void OnButtonClick(ScreenProcess* screen, int clickFlags, intptr_t index) {
    if (index < 0 || index >= kButtons || !InUse(g_buttons[index])) {
        Log("Dexlink :", "button click on invalid button");
        return;
    }
    const uint8_t* h = g_buttons[index].head;
    if (h[H_TYPEIN] == 0) {
        uint8_t packet[8] = {8, dl::DLP_BTC, h[H_REQI], 0, h[H_CLICKID], h[H_INST], uint8_t(clickFlags), 0};
        ToOwner(packet, h[H_INST]);
        return;
    }
    // A text-entry button opens the text dialog over the screen; the typed
    // text goes to the button's program.
    if (!screen || screen->child) return;
    const int limit = h[H_TYPEIN] & 127;
    std::string caption, text;
    SplitText(g_buttons[index], &caption, &text);
    const std::string prompt = !caption.empty() ? caption : !text.empty() ? text : Tx(TX_3a_entermsg);
    const std::string initial = (h[H_TYPEIN] & 0x80) && int(text.size()) <= limit ? text : "";
    constexpr int kLongestEntry = 95;
    AskText(screen, ButtonTextEntered, prompt.c_str(), (limit < kLongestEntry ? limit : kLongestEntry) + 1,
            int(index), initial.c_str(), 0, TEXT_DIALOG_PLAIN, nullptr);
}

void OnButtonText(ScreenProcess*, const char* text, intptr_t index) {
    if (index < 0 || index >= kButtons || !InUse(g_buttons[index])) return;
    const uint8_t* h = g_buttons[index].head;
    const int limit = h[H_TYPEIN] & 127;
    if (!limit || !text || int(std::strlen(text)) > limit) {
        Log("Dexlink :", "invalid text entry");
        return;
    }
    dl::ButtonText t{};
    t.size = sizeof t;
    t.type = dl::DLP_BTT;
    t.reqI = h[H_REQI];
    t.clickId = h[H_CLICKID];
    t.inst = h[H_INST];
    t.typeIn = h[H_TYPEIN];
    std::memcpy(t.text, text, std::strlen(text));
    ToOwner(reinterpret_cast<uint8_t*>(&t), h[H_INST]);
}

void OnButtonControlPacket(const uint8_t* record, int length) {
    if (length < 4 || length > dl::PACKET_MAX || record[0] != length) return;
    uint8_t p[dl::PACKET_MAX];
    std::memcpy(p, record, size_t(length));
    const bool authority = session::IsAuthority();
    switch (p[1]) {
        case dl::DLP_BTN:
            // The host's programs' buttons on this guest's screen.
            if (!authority) AddButton(p, length);
            return;
        case dl::DLP_BFN:
            if (length != int(sizeof(dl::ButtonFunctionPacket))) return;
            if (authority) {
                // A guest cleared the host's buttons or asks for them: the
                // host's programs hear it with the guest's UCID.
                if (p[3] == dl::BFN_USER_CLEAR || p[3] == dl::BFN_REQUEST) SendToHostPrograms(p);
            } else if (p[3] == dl::BFN_DEL_BTN || p[3] == dl::BFN_CLEAR) {
                DeleteRange(p, length);
            }
            return;
        case dl::DLP_BTC:
        case dl::DLP_BTT:
            // A guest's click or text goes to the program that owns the button.
            if (authority && !(p[5] & dl::INST_LOCAL)) SendToConnectionIndex(p, p[5] & 7);
            return;
        default: return;
    }
}

}  // namespace Dexlink
