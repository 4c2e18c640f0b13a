#pragma once
// Layout objects for the world tests: a real layout object standing where a
// test wants one, with the fields that the set-up reads, and model table
// entries that the tests fill by hand.
#include <cstdlib>

#include "car/lathe.h"
#include "world/configsetup.h"
#include "world/layoutobject.h"
#include "world/world.h"

namespace layoutfix {

// The world's model table made with room for the catalogue (entries none).
inline void EnsureModelTable(World* w) {
    if (w->models) return;
    w->models =
        static_cast<ObjectModelEntry**>(std::calloc(OBJECT_MODEL_CATALOGUE, sizeof(ObjectModelEntry*)));
    w->modelCount = OBJECT_MODEL_CATALOGUE;
}

// Entry index of the world's table: present, without an object, keep flag
// as given.
inline ObjectModelEntry* ModelEntry(World* w, int index, bool keep) {
    EnsureModelTable(w);
    if (!w->models[index]) w->models[index] = NewObjectModelEntry();
    ObjectModelEntry* e = w->models[index];
    e->present = 1;
    e->scale = 1.0f;
    e->keep = keep ? 1 : 0;
    return e;
}

// Entry index as a closed can of radius r and height h (metres), a lathe
// shape, with the physics values given: the smallest model that has a hull.
inline ObjectModelEntry* CanModel(World* w, int index, float r, float h, uint8_t physicsKind,
                                  float stiffness = 6000.0f, float friction = 0.6f, float damping = 200.0f,
                                  float density = 10.0f) {
    ObjectModelEntry* e = ModelEntry(w, index, false);
    ObjectModelEntry::Free(e);
    auto* shape = new LatheShape();
    shape->count = 4;
    shape->points = new Vec2f[4]{{0, h}, {r, h}, {r, 0}, {0, 0}};
    shape->edgeCount = 3;
    shape->edges = new LatheEdge[3]{{0, LATHE_EDGE_SOLID, 0, 0, 0, 1},
                                    {0, LATHE_EDGE_SOLID, 0, 0, 1, 2},
                                    {0, LATHE_EDGE_SOLID, 0, 0, 2, 3}};
    e->sourceKind = MODEL_SOURCE_LATHE;
    e->object = shape;
    e->present = 1;
    e->physicsKind = physicsKind;
    e->stiffness = stiffness;
    e->friction = friction;
    e->damping = damping;
    e->density = density;
    return e;
}

// A layout object at (x, y) metres carrying the view's fields; a kept view
// gets its model (model 1 when the view names none) an entry with the keep
// flag. Appended to the current world.
inline LayoutObject* FromView(World* w, float px, float py, const LayoutObjectView& v,
                              uint8_t cellRadius = 0) {
    auto* o = new LayoutObject(int32_t(px * 65536.0f), int32_t(py * 65536.0f));
    o->objectFlags = uint16_t(v.objectFlags);
    o->number = uint8_t(v.number);
    o->modelIndex = v.modelIndex;
    o->height = v.height;
    o->heading = v.heading;
    o->cellRadius = cellRadius;
    if (v.keep) {
        if (o->modelIndex < 0) o->modelIndex = 1;
        ModelEntry(w, o->modelIndex, true);
    }
    w->AppendObject(o);
    return o;
}

}  // namespace layoutfix
