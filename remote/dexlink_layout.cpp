// Layout objects over Dexlink: the programs' DL_AXM requests (add, delete,
// clear, set the editor's selection, ground heights), DL_TTC (the layout
// editor's selection, here or on a guest), TINY_AXM (every layout object),
// the played layout packets reported to the programs that asked for them,
// and the selection watch of a program on this side.
#include <cstdio>
#include <cstring>

#include "base/colour.h"
#include "base/services.h"
#include "net/gamepackets.h"
#include "net/mprace.h"
#include "net/services.h"
#include "race/gameview.h"
#include "race/services.h"
#include "remote/dexlink.h"
#include "remote/dexlink_session.h"
#include "world/layout.h"

namespace Dexlink {

namespace {

constexpr uint8_t kLastPacket = 1;      // PMOFlags: the last packet of a list
constexpr uint8_t kZbyteMax = 240;      // highest Zbyte a program may give (60 m)
constexpr uint8_t kZbyteFound = 0x80;   // PMO_GET_Z: the ground was found below the object
constexpr int kQuarterMetreShift = 14;  // 16.16 metres to quarter metres
constexpr uint8_t kSelectionRequest = 99;  // control packet: the selection asked of a guest

const char* const kActionNames[dl::PMO_COUNT] = {
    "DL_AXM (PMO_LOADING_FILE)", "DL_AXM (PMO_ADD_OBJECTS)", "DL_AXM (PMO_DEL_OBJECTS)",
    "DL_AXM (PMO_CLEAR_ALL)",    "DL_AXM (PMO_TINY_AXM)",    "DL_AXM (PMO_TTC_SEL)",
    "DL_AXM (PMO_SELECTION)",    "DL_AXM (PMO_POSITION)",    "DL_AXM (PMO_GET_Z)",
};

int PacketSize(int count) { return 8 + 8 * count; }

void AxmHead(dl::LayoutObjects* p, int count, uint8_t reqI, uint8_t ucid, uint8_t action, uint8_t flags) {
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    p->size = uint8_t(PacketSize(count));
    p->type = dl::DLP_AXM;
    p->reqI = reqI;
    p->numO = uint8_t(count);
    p->ucid = ucid;
    p->pmoAction = action;
    p->pmoFlags = flags;
}

// The game packet {100, NumO, PMOFlags, PMOAction, objects} of a request.
void ToGamePacket(const dl::LayoutObjects& r, uint8_t action, uint8_t* out) {
    out[0] = LAYOUT_PACKET_TYPE;
    out[1] = r.numO;
    out[2] = r.pmoFlags;
    out[3] = action;
    std::memcpy(out + 4, r.info, 8 * size_t(r.numO));
}

void ChangeLayout(const char* prefix, const dl::LayoutObjects& r) {
    int index = 0;
    if (r.ucid) {
        index = session::IndexOfUcid(r.ucid);
        if (index <= 0) return Log(prefix, "- unknown UCID");
        if (!session::IsAdmin(index)) return Log(prefix, "- UCID is not an admin");
    }
    if (session::ReplayPlaying()) return;
    uint8_t packet[LAYOUT_PACKET_BYTES];
    ToGamePacket(r, r.pmoAction, packet);
    if (index == 0)
        QueueCountedPacket(packet);
    else
        RelayCountedPacket(index, packet);
}

void SetSelection(const char* prefix, const dl::LayoutObjects& r) {
    if (r.ucid == 0) {
        LayoutEditorSetSelection(r.numO, r.pmoFlags, reinterpret_cast<const uint8_t*>(r.info));
        return;
    }
    const int index = session::IndexOfUcid(r.ucid);
    if (index <= 0) return Log(prefix, "- unknown UCID");
    uint8_t packet[LAYOUT_PACKET_BYTES];
    ToGamePacket(r, dl::PMO_SELECTION, packet);
    session::ControlTo(index, packet, 4 + 8 * r.numO);
}

void AnswerGroundHeights(int slot, const dl::LayoutObjects& r) {
    dl::LayoutObjects reply = r;
    for (int i = 0; i < reply.numO; ++i) {
        dl::ObjectInfo& o = reply.info[i];
        if (o.zbyte > kZbyteMax) o.zbyte = kZbyteMax;
        o.flags = o.index = o.heading = 0;
        int32_t position[3];
        float heading;
        if (!LayoutRecordToPlacement(reinterpret_cast<const uint8_t*>(&o), position, &heading)) continue;
        const int32_t z = position[2] >> kQuarterMetreShift;
        o.zbyte = uint8_t(z < 0 ? 0 : z > kZbyteMax ? kZbyteMax : z);
        o.flags = kZbyteFound;
    }
    Answer(slot, &reply);
}

}  // namespace

void HandleAXM(int slot, const dl::LayoutObjects& r) {
    const int action = r.pmoAction;
    if (action < dl::PMO_ADD_OBJECTS || action > dl::PMO_GET_Z || action == dl::PMO_TINY_AXM ||
        action == dl::PMO_TTC_SEL || action == dl::PMO_POSITION)
        return Log("DL_AXM", "- PMOAction out of bounds");
    const char* prefix = kActionNames[action];
    if (r.ucid && !session::IsAuthority()) return Log(prefix, "- on guest UCID must be zero");
    if (action == dl::PMO_GET_Z) {
        if (IsDedicatedHost()) return Log(prefix, "- not for dedicated host");
        return AnswerGroundHeights(slot, r);
    }
    if (!session::IsAdmin(session::LocalIndex())) return Log(prefix, "- only for hosts and admins");
    if (action == dl::PMO_SELECTION) return SetSelection(prefix, r);
    ChangeLayout(prefix, r);
}

void HandleTTC(int slot, const dl::TargetToConnection& t) {
    if (t.reqI == 0) return Log("DL_TTC", "- ReqI must be set");
    if (t.ucid) {
        if (!session::IsAuthority()) return Log("DL_TTC", "- on guest UCID must be zero");
        const int index = session::IndexOfUcid(t.ucid);
        if (index <= 0) return Log("DL_TTC", "- unknown UCID");
        const uint8_t packet[8] = {kSelectionRequest, uint8_t(slot), t.reqI, t.subT, 0, t.b1, t.b2, t.b3};
        session::ControlTo(index, packet, sizeof packet);
        return;
    }
    switch (t.subT) {
        case dl::TTC_SEL: {
            dl::ObjectInfo objects[dl::AXM_OBJECTS];
            const int count = LayoutEditorSelection(reinterpret_cast<uint8_t*>(objects), dl::AXM_OBJECTS);
            if (count > 0)
                SendAXM(count, objects, t.reqI, 0, slot);
            else
                SendEmptyAXM(slot, t.reqI, dl::PMO_TTC_SEL, kLastPacket);
            return;
        }
        case dl::TTC_SEL_START:
            State.selectionWatch = {true, slot, t.reqI};
            return;
        case dl::TTC_SEL_STOP: State.selectionWatch.on = false; return;
        default: Msg("Unknown DL_TTC", InterfacePalette[PAL_ERROR]); return;
    }
}

void SendAXM(int count, const dl::ObjectInfo* objects, uint8_t reqI, uint8_t ucid, int slot) {
    if (count < 0 || count > dl::AXM_OBJECTS) return;
    dl::LayoutObjects p;
    AxmHead(&p, count, reqI, ucid, dl::PMO_TTC_SEL, kLastPacket);
    std::memcpy(p.info, objects, sizeof(dl::ObjectInfo) * size_t(count));
    SendToConnectionIndex(&p, slot & 7);
}

void SendEmptyAXM(int slot, uint8_t reqI, uint8_t action, uint8_t flags) {
    dl::LayoutObjects p;
    AxmHead(&p, 0, reqI, 0, action, flags);
    Answer(slot, &p);
}

void SendAllLayoutObjects(int slot, uint8_t reqI) {
    const int32_t total = CountLayoutRecords();
    if (total <= 0) return SendEmptyAXM(slot, reqI, dl::PMO_TINY_AXM, kLastPacket);
    static LayoutRecord all[LAYOUT_MAX_OBJECTS + LAYOUT_MAX_SPECIAL];
    const int32_t count = FillLayoutRecords(all, LAYOUT_MAX_OBJECTS + LAYOUT_MAX_SPECIAL, false);
    for (int32_t first = 0; first < count; first += dl::AXM_OBJECTS) {
        const int n = count - first < dl::AXM_OBJECTS ? int(count - first) : dl::AXM_OBJECTS;
        dl::LayoutObjects p;
        AxmHead(&p, n, reqI, 0, dl::PMO_TINY_AXM, first + n == count ? kLastPacket : 0);
        std::memcpy(p.info, all + first, sizeof(dl::ObjectInfo) * size_t(n));
        Answer(slot, &p);
    }
}

void ForwardLayoutPacket(const uint8_t* packet, int length, uint8_t senderUcid) {
    if (!State.open || length < 4) return;
    const int count = packet[1];
    if (count > dl::AXM_OBJECTS || length < 4 + 8 * count) return;
    dl::LayoutObjects p;
    AxmHead(&p, count, 0, senderUcid, packet[3], packet[2]);
    std::memcpy(p.info, packet + 4, 8 * size_t(count));
    const uint16_t want = packet[3] > 0 ? dl::DLF_AXM_EDIT : dl::DLF_AXM_LOAD;
    for (int i = 0; i < SLOTS; ++i) {
        const Conn& c = State.slots[i];
        if ((c.state == DLC_UDP_READY || c.state == DLC_TCP_READY) && (c.flags & want)) SendUdp(i, &p, false);
    }
}

void SelectionChanged(const uint8_t* records, int count) {
    const SelectionWatch& w = State.selectionWatch;
    if (!w.on || count < 0 || count > dl::AXM_OBJECTS) return;
    SendAXM(count, reinterpret_cast<const dl::ObjectInfo*>(records), w.reqI, 0, w.slot);
}

}  // namespace Dexlink

// ---- What the multiplayer session asks ----------------------------------------------

void DexlinkSendAXM(int count, const uint8_t* records, int reqI, int ucid, int slot) {
    if (count < 0 || count > dl::AXM_OBJECTS || reqI == 0) return;
    Dexlink::SendAXM(count, reinterpret_cast<const dl::ObjectInfo*>(records), uint8_t(reqI), uint8_t(ucid), slot);
}

bool DexlinkWatchesSelection() { return Dexlink::State.open && Dexlink::State.selectionWatch.on; }

void DexlinkSelectionChanged(const uint8_t* records, int count) { Dexlink::SelectionChanged(records, count); }
