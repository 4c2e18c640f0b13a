// Skid marks, smoke, number-plate slots and shadow lists.
#include "scene/effects.h"

#include <cstring>

#include "base/services.h"
#include "car/physics.h"
#include "car/services.h"

namespace {

SkidMark g_skid[SKID_MARK_ENTRIES];
int32_t g_skidNext = 0;
uint32_t g_skidSerial = 0;

SmokePuff g_smoke[SMOKE_PUFFS];
uint32_t g_smokeSerial = 0;

NumberPlateSlot g_plates[NUMBER_PLATE_SLOTS];

CarShadowList g_shadow[SHADOW_LIST_CARS];

CarShadowList* FindShadowList(const PhysicsObject* car) {
    for (CarShadowList& l : g_shadow)
        if (l.car == car) return &l;
    return nullptr;
}

}  // namespace

// ---- Skid marks -------------------------------------------------------------

int AddSkidMark(const FixVec* a, const FixVec* b, float intensity, int32_t strip, uint16_t pathNode,
                const void* owner) {
    int32_t index = g_skidNext;
    g_skidNext = (g_skidNext + 1) % SKID_MARK_ENTRIES;
    int32_t previous = -1;
    uint32_t previousSerial = 0;
    if (strip >= 0 && strip < SKID_MARK_ENTRIES && strip != index) {
        const SkidMark& p = g_skid[strip];
        if (p.serial != 0 && p.active && p.owner == owner) {
            previous = strip;
            previousSerial = p.serial;
        }
    }
    SkidMark& m = g_skid[index];
    m.a = *a;
    m.b = *b;
    m.intensity = intensity;
    m.previous = previous;
    m.previousSerial = previousSerial;
    if (++g_skidSerial == 0) g_skidSerial = 1;
    m.serial = g_skidSerial;
    m.owner = owner;
    m.pathNode = pathNode;
    m.active = 1;
    // The entry it continues no longer grows.
    if (previous >= 0) g_skid[previous].active = 0;
    return index;
}

void EndSkidMarkStrip(int32_t index) {
    if (index >= 0 && index < SKID_MARK_ENTRIES) g_skid[index].active = 0;
}

void ClearSkidMarks() {
    std::memset(g_skid, 0, sizeof g_skid);
    g_skidNext = 0;
    g_skidSerial = 0;
}

const SkidMark* GetSkidMark(int32_t index) {
    return index >= 0 && index < SKID_MARK_ENTRIES ? &g_skid[index] : nullptr;
}

bool SkidMarkJoined(int32_t index) {
    const SkidMark* m = GetSkidMark(index);
    if (!m || m->serial == 0 || m->previous < 0) return false;
    return g_skid[m->previous].serial == m->previousSerial;
}

int DrawSkidMarks() {
    int drawn = 0;
    for (int i = 0; i < SKID_MARK_ENTRIES; i++)
        if (SkidMarkJoined(i)) drawn++;
    return drawn;
}

// ---- Smoke ------------------------------------------------------------------

void AddSmokePuff(const FixVec* position, const int32_t* velocity, int32_t size, int32_t growth,
                  const Colour* colour, int32_t life) {
    if (life < 1) return;
    SmokePuff* slot = nullptr;
    for (SmokePuff& p : g_smoke)
        if (!p.live) {
            slot = &p;
            break;
        }
    if (!slot) {
        slot = &g_smoke[0];
        for (SmokePuff& p : g_smoke)
            if (p.serial < slot->serial) slot = &p;
    }
    slot->position = *position;
    for (int k = 0; k < 3; k++) slot->velocity[k] = velocity[k];
    slot->size = size;
    slot->growth = growth;
    slot->colour = *colour;
    slot->life = life;
    slot->age = 0;
    slot->serial = ++g_smokeSerial;
    slot->live = 1;
}

void UpdateSmoke() {
    for (SmokePuff& p : g_smoke) {
        if (!p.live) continue;
        // 16.16 metres per second over one hundredth of a second.
        p.position.x += p.velocity[0] / 100;
        p.position.y += p.velocity[1] / 100;
        p.position.z += p.velocity[2] / 100;
        p.size += p.growth;
        if (++p.age >= p.life || p.size <= 0) p.live = 0;
    }
}

void ClearSmoke() {
    std::memset(g_smoke, 0, sizeof g_smoke);
    g_smokeSerial = 0;
}

int SmokePuffCount() {
    int n = 0;
    for (const SmokePuff& p : g_smoke) n += p.live;
    return n;
}

const SmokePuff* GetSmokePuff(int index) {
    return index >= 0 && index < SMOKE_PUFFS ? &g_smoke[index] : nullptr;
}

int DrawSmoke() { return SmokePuffCount(); }

// ---- Number plates --------------------------------------------------------------

int GetNumberPlateSlot(const char* plate) {
    char text[NUMBER_PLATE_CHARS + 1] = {};
    std::strncpy(text, plate, NUMBER_PLATE_CHARS);
    int free = -1;
    for (int i = 0; i < NUMBER_PLATE_SLOTS; i++) {
        if (g_plates[i].references > 0) {
            if (std::strcmp(g_plates[i].text, text) == 0) {
                g_plates[i].references++;
                return i;
            }
        } else if (free < 0) {
            free = i;
        }
    }
    if (free < 0) {
        ShowMessage(nullptr, "Could not get number plate");
        return -1;
    }
    std::memcpy(g_plates[free].text, text, sizeof text);
    g_plates[free].references = 1;
    return free;
}

void ReleaseNumberPlateSlot(int slot) {
    if (slot < 0 || slot >= NUMBER_PLATE_SLOTS) return;
    if (g_plates[slot].references > 0) g_plates[slot].references--;
}

const NumberPlateSlot* GetNumberPlate(int slot) {
    return slot >= 0 && slot < NUMBER_PLATE_SLOTS ? &g_plates[slot] : nullptr;
}

void ClearNumberPlateSlots() { std::memset(g_plates, 0, sizeof g_plates); }

// ---- Shadow lists -------------------------------------------------------------

void CarClearShadowLists(PhysicsObject* car) {
    if (!car) return;
    CarShadowList* l = FindShadowList(car);
    if (!l) l = FindShadowList(nullptr);
    if (!l) return;  // every list taken: this car casts on nothing
    l->car = car;
    l->count = 0;
}

void CarAddShadowObject(PhysicsObject* car, WorldObject* object) {
    if (!car || !object) return;
    CarShadowList* l = FindShadowList(car);
    if (!l || l->count >= SHADOW_OBJECTS_PER_CAR) return;
    if (!WorldObjectReceivesShadow(object)) return;
    if (WorldObjectTopHeight(object) > car->referencePosition.z + SHADOW_HEIGHT_MARGIN) return;
    for (int i = 0; i < l->count; i++)
        if (l->objects[i] == object) return;
    l->objects[l->count++] = object;
}

const CarShadowList* GetCarShadowList(const PhysicsObject* car) {
    return car ? FindShadowList(car) : nullptr;
}

void ReleaseCarShadowList(const PhysicsObject* car) {
    if (!car) return;
    CarShadowList* l = FindShadowList(car);
    if (l) std::memset(l, 0, sizeof *l);
}
