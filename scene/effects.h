#pragma once
// Effects kept by the scene: the ring of skid-mark segments, the smoke and
// dust puffs, the number-plate texture slots and each car's list of world
// objects its shadow may fall on.
#include <cstdint>

#include "base/types.h"

class PhysicsObject;
class WorldObject;

// ---- Skid marks -------------------------------------------------------------

constexpr int SKID_MARK_ENTRIES = 8192;

// One segment of a strip: the two edge points of the tyre's trace, joined to
// the entry before it in the same strip.
struct SkidMark {
    FixVec a, b;
    float intensity;
    int32_t previous;         // entry of the strip before this one, -1 at a strip's start
    uint32_t previousSerial;  // serial that entry had when joined
    uint32_t serial;          // 0 for an entry never written
    const void* owner;
    uint16_t pathNode;
    uint8_t active;  // the strip still grows from this entry
    uint8_t spare;
};

// Appends a segment to the ring (the oldest entry is replaced once the ring
// is full) and joins it to the strip whose last entry is strip. A strip
// index that is out of range, no longer active, or now holds another
// owner's entry (the ring went round) starts a new strip instead. Result the
// new entry's index, which the car keeps as the wheel's strip index.
int AddSkidMark(const FixVec* a, const FixVec* b, float intensity, int32_t strip, uint16_t pathNode,
                const void* owner);
// The car ends the strip whose last entry is index (out of range: nothing).
void EndSkidMarkStrip(int32_t index);
void ClearSkidMarks();
const SkidMark* GetSkidMark(int32_t index);  // none out of range
// True when entry index is joined to a live entry before it.
bool SkidMarkJoined(int32_t index);
// The skid trail drawing: the number of joined segments it would draw.
int DrawSkidMarks();

// ---- Smoke ------------------------------------------------------------------

constexpr int SMOKE_PUFFS = 1024;
constexpr int32_t SMOKE_DEFAULT_SIZE = 0x199A;  // 0.1 m

struct SmokePuff {
    FixVec position;
    int32_t velocity[3];  // 16.16 m/s
    int32_t size;         // 16.16 m
    int32_t growth;       // 16.16 m per step
    Colour colour;        // flags byte: the alpha
    int32_t life;         // steps
    int32_t age;          // steps lived
    uint32_t serial;      // order of addition
    uint8_t live;
};

// Adds a puff; when all are in use the oldest is replaced. A life below 1
// adds nothing.
void AddSmokePuff(const FixVec* position, const int32_t* velocity, int32_t size, int32_t growth,
                  const Colour* colour, int32_t life);
// One 10 ms step: every puff moves by its velocity, grows, ages and goes at
// the end of its life.
void UpdateSmoke();
void ClearSmoke();
int SmokePuffCount();
const SmokePuff* GetSmokePuff(int index);  // the slot, live or not; none out of range
// The smoke drawing: the number of puffs it would draw.
int DrawSmoke();

// ---- Number plates --------------------------------------------------------------

constexpr int NUMBER_PLATE_SLOTS = 40;
constexpr int NUMBER_PLATE_CHARS = 8;

struct NumberPlateSlot {
    char text[NUMBER_PLATE_CHARS + 1];
    int32_t references;
};

// The slot showing this plate (its first 8 characters): one more reference
// to a slot that shows it already, else a free slot. Result the slot, or -1
// with "Could not get number plate" when all 40 are taken.
int GetNumberPlateSlot(const char* plate);
// One reference less (never below zero); a slot out of range is ignored.
void ReleaseNumberPlateSlot(int slot);
const NumberPlateSlot* GetNumberPlate(int slot);  // none out of range
void ClearNumberPlateSlots();

// ---- Shadow lists -------------------------------------------------------------

constexpr int SHADOW_OBJECTS_PER_CAR = 32;
constexpr int SHADOW_LIST_CARS = 64;
// An object receives the car's shadow when its top is no higher than this
// above the car's reference point (16.16).
constexpr int32_t SHADOW_HEIGHT_MARGIN = 65536 / 2;

struct CarShadowList {
    PhysicsObject* car;
    int32_t count;
    WorldObject* objects[SHADOW_OBJECTS_PER_CAR];
};

// The car's list, or none when the car has none.
const CarShadowList* GetCarShadowList(const PhysicsObject* car);
// Gives the car's list up (when the car goes).
void ReleaseCarShadowList(const PhysicsObject* car);
