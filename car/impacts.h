#pragma once
// Impacts between bodies and the contact messages they produce: a table of
// the impacts of the current step (with the previous step's copy), a memory
// of the recently reported pairs, and the messages 90 (car with car, 40
// bytes) and 91 (car with a layout object, 24 bytes).
#include <cstdint>

#include "base/types.h"

class PhysicsObject;

constexpr int IMPACT_CAPACITY = 64;
constexpr int RECENT_CONTACT_CAPACITY = 64;
constexpr int RECENT_CONTACT_STEPS = 150;  // 1.5 s
constexpr int IMPACT_STRENGTH_MIN = 3;
constexpr int IMPACT_STRENGTH_MAX = 4095;

constexpr uint8_t MSG_CAR_CONTACT = 90;     // 'Z'
constexpr uint8_t MSG_OBJECT_CONTACT = 91;  // '['
constexpr int CAR_CONTACT_MESSAGE_BYTES = 40;
constexpr int OBJECT_CONTACT_MESSAGE_BYTES = 24;

// One pair of bodies, stored with the lower serial first.
struct Impact {
    PhysicsObject* first;
    PhysicsObject* second;
    uint16_t strength;
};

struct ImpactTable {
    int32_t count;
    Impact entries[IMPACT_CAPACITY];
};

struct RecentContact {
    PhysicsObject* first;
    PhysicsObject* second;
    int32_t step;
};

struct RecentContactList {
    int32_t count;
    RecentContact entries[RECENT_CONTACT_CAPACITY];  // oldest first
};

extern ImpactTable CurrentImpacts;
extern ImpactTable PreviousImpacts;
extern RecentContactList RecentContacts;

// Records one impact of body a on body b along the contact normal n.
void AddImpact(PhysicsObject* a, PhysicsObject* b, const Vec3f* n);
// Turns the new impacts of the step into contact messages. Returns the
// number of impacts that were new (neither continuing nor recently reported).
int ProcessImpacts();
// True when the pair (in this order) has not been reported within the last
// 150 steps; the pair is (re)entered with the current step either way.
bool RecentContactCheck(PhysicsObject* a, PhysicsObject* b);
void RemoveRecentContact(int index);
void AddRecentContact(PhysicsObject* a, PhysicsObject* b);
// Empties the current, previous and recent tables.
void ClearImpactTables();

// The car record's compact records for the messages: the 16-byte contact
// record (its first byte the caller's, the player id) and the 8-byte state
// summary. The car code installs its writers; until then the records carry
// only the given first byte and zeros.
struct CarRecordWriters {
    void (*writeContactRecord)(PhysicsObject* car, uint8_t* out16, uint8_t first);
    void (*writeStateSummary)(PhysicsObject* car, uint8_t* out8);
};
extern CarRecordWriters CarWriters;

// Builds message 90: first and second car in that order, with their player
// ids, the strength and the race step.
void WriteCarContactMessage(uint8_t* out40, PhysicsObject* first, uint8_t firstId, PhysicsObject* second,
                            uint8_t secondId, uint16_t strength, int32_t step);
// Builds message 91 for a car and the body of a layout object.
void WriteObjectContactMessage(uint8_t* out24, PhysicsObject* car, uint8_t playerId, PhysicsObject* object,
                               uint16_t strength, int32_t step);
