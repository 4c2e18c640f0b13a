// Impacts between bodies and the contact messages 90 and 91.
#include "car/impacts.h"

#include <cstring>

#include "car/physics.h"
#include "car/services.h"
#include "car/vecops.h"

using namespace vecops;

ImpactTable CurrentImpacts = {};
ImpactTable PreviousImpacts = {};
RecentContactList RecentContacts = {};
CarRecordWriters CarWriters = {nullptr, nullptr};

namespace {

void Order(PhysicsObject** a, PhysicsObject** b) {
    if ((*b)->serial < (*a)->serial) {
        PhysicsObject* t = *a;
        *a = *b;
        *b = t;
    }
}

bool InTable(const ImpactTable& table, const PhysicsObject* a, const PhysicsObject* b) {
    for (int i = 0; i < table.count; ++i)
        if (table.entries[i].first == a && table.entries[i].second == b) return true;
    return false;
}

// The player slot of a car, as the car's own look-up scans them: -1 for none.
int FindPlayerSlot(const PhysicsObject* car) {
    for (int slot = 0; slot < RACE_PLAYER_SLOTS; ++slot)
        if (RaceSlotCar(slot) == car) return slot;
    return -1;
}

void Put16(uint8_t* out, uint16_t v) {
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* out, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(u >> (8 * i));
}

void ContactRecord(PhysicsObject* car, uint8_t* out16, uint8_t first) {
    std::memset(out16, 0, 16);
    if (CarWriters.writeContactRecord)
        CarWriters.writeContactRecord(car, out16, first);
    else
        out16[0] = first;
}

void StateSummary(PhysicsObject* car, uint8_t* out8) {
    std::memset(out8, 0, 8);
    if (CarWriters.writeStateSummary) CarWriters.writeStateSummary(car, out8);
}

}  // namespace

void AddImpact(PhysicsObject* a, PhysicsObject* b, const Vec3f* n) {
    float closing = Dot(Sub(b->velocity, a->velocity), *n);
    int32_t s = RoundToInt32(10.0f * closing);
    if (s >= IMPACT_STRENGTH_MAX)
        s = IMPACT_STRENGTH_MAX;
    else if (s < IMPACT_STRENGTH_MIN)
        return;
    Order(&a, &b);
    for (int i = 0; i < CurrentImpacts.count; ++i) {
        Impact& e = CurrentImpacts.entries[i];
        if (e.first == a && e.second == b) {
            if (s > e.strength) e.strength = static_cast<uint16_t>(s);
            return;
        }
    }
    if (CurrentImpacts.count >= IMPACT_CAPACITY) return;
    CurrentImpacts.entries[CurrentImpacts.count++] = Impact{a, b, static_cast<uint16_t>(s)};
}

void RemoveRecentContact(int index) {
    if (index < 0 || index >= RecentContacts.count) return;
    for (int i = index + 1; i < RecentContacts.count; ++i)
        RecentContacts.entries[i - 1] = RecentContacts.entries[i];
    --RecentContacts.count;
}

void AddRecentContact(PhysicsObject* a, PhysicsObject* b) {
    if (RecentContacts.count >= RECENT_CONTACT_CAPACITY) RemoveRecentContact(0);
    RecentContacts.entries[RecentContacts.count++] = RecentContact{a, b, RaceStepCounter()};
}

bool RecentContactCheck(PhysicsObject* a, PhysicsObject* b) {
    int32_t now = RaceStepCounter();
    int i = 0;
    while (i < RecentContacts.count) {
        const RecentContact& e = RecentContacts.entries[i];
        if (static_cast<int64_t>(now) - e.step >= RECENT_CONTACT_STEPS) {
            RemoveRecentContact(i);
            continue;
        }
        if (e.first == a && e.second == b) {
            RemoveRecentContact(i);
            AddRecentContact(a, b);
            return false;
        }
        ++i;
    }
    AddRecentContact(a, b);
    return true;
}

void ClearImpactTables() {
    CurrentImpacts.count = 0;
    PreviousImpacts.count = 0;
    RecentContacts.count = 0;
}

void WriteCarContactMessage(uint8_t* out, PhysicsObject* first, uint8_t firstId, PhysicsObject* second,
                            uint8_t secondId, uint16_t strength, int32_t step) {
    std::memset(out, 0, CAR_CONTACT_MESSAGE_BYTES);
    out[0] = MSG_CAR_CONTACT;
    out[1] =
        static_cast<uint8_t>((first->IsLocallySimulated() ? 0 : 2) | (second->IsLocallySimulated() ? 0 : 1));
    Put16(out + 2, strength);
    Put32(out + 4, step);
    ContactRecord(first, out + 8, firstId);
    ContactRecord(second, out + 24, secondId);
}

void WriteObjectContactMessage(uint8_t* out, PhysicsObject* car, uint8_t playerId, PhysicsObject* object,
                               uint16_t strength, int32_t step) {
    std::memset(out, 0, OBJECT_CONTACT_MESSAGE_BYTES);
    out[0] = MSG_OBJECT_CONTACT;
    out[1] = playerId;
    Put16(out + 2, strength);
    Put32(out + 4, step);
    StateSummary(car, out + 8);
    LayoutObject* owner = object->owner;
    bool layoutFlag = owner && LayoutObjectHasLayoutFlag(owner);
    if (owner) {
        WorldObject* wo = LayoutObjectAsWorldObject(owner);
        FixVec pos = wo ? WorldObjectPosition(wo) : FixVec{0, 0, 0};
        Put16(out + 16, static_cast<uint16_t>(pos.x >> 12));
        Put16(out + 18, static_cast<uint16_t>(pos.y >> 12));
        if (layoutFlag) out[20] = LayoutObjectHeightByte(owner);
        int model = LayoutObjectModelIndex(owner);
        if (model >= 0 && model < 192) out[22] = static_cast<uint8_t>(model);
    }
    out[23] = static_cast<uint8_t>((layoutFlag ? 1 : 0) | (object->dynamic ? 2 : 0) |
                                   (object->awake ? 4 : 0) | (owner && !LayoutObjectIsMoved(owner) ? 8 : 0));
}

int ProcessImpacts() {
    if (CurrentImpacts.count == 0) {
        PreviousImpacts.count = 0;
        return 0;
    }
    int fresh = 0;
    int32_t step = RaceStepCounter();
    for (int i = 0; i < CurrentImpacts.count; ++i) {
        const Impact& imp = CurrentImpacts.entries[i];
        PhysicsObject* a = imp.first;
        PhysicsObject* b = imp.second;
        if (InTable(PreviousImpacts, a, b)) continue;
        if (!RecentContactCheck(a, b)) continue;
        ++fresh;
        bool carA = a->GetKind() == 1, carB = b->GetKind() == 1;
        if (carA && carB) {
            PhysicsObject* watched = LessonWatchedCar();
            if (watched && (watched == a || watched == b)) LessonOnCarCollision();
            int slotA = FindPlayerSlot(a), slotB = FindPlayerSlot(b);
            if (slotA < 0 || slotB < 0) continue;
            uint8_t idA = RaceSlotPlayerId(slotA), idB = RaceSlotPlayerId(slotB);
            uint8_t message[CAR_CONTACT_MESSAGE_BYTES];
            if (idA < idB)
                WriteCarContactMessage(message, a, idA, b, idB, imp.strength, step);
            else
                WriteCarContactMessage(message, b, idB, a, idA, imp.strength, step);
            QueueGamePacket(message, CAR_CONTACT_MESSAGE_BYTES);
        } else if (carA || carB) {
            PhysicsObject* car = carA ? a : b;
            PhysicsObject* object = carA ? b : a;
            int slot = FindPlayerSlot(car);
            if (slot < 0 || !object->owner) continue;
            if (RaceHotLapTiming() && LayoutObjectHasLayoutFlag(object->owner)) RaceInvalidateHotLap(2);
            uint8_t message[OBJECT_CONTACT_MESSAGE_BYTES];
            WriteObjectContactMessage(message, car, RaceSlotPlayerId(slot), object, imp.strength, step);
            QueueGamePacket(message, OBJECT_CONTACT_MESSAGE_BYTES);
        }
    }
    PreviousImpacts = CurrentImpacts;
    CurrentImpacts.count = 0;
    return fresh;
}
