// Model variants of mesh objects applied to a real 3D object: colours of
// the world's table, the first material's marks and tilde parts.
#include <gtest/gtest.h>

#include <cstdio>

#include "scene/object3d.h"
#include "world/meshobject.h"
#include "world/world.h"

namespace {

// A mesh object that builds nothing: only its model fields matter here.
class VariantObject : public MeshObject {
public:
    bool Read(DataFile*, int32_t) override { return true; }
    void GetPosition(FixVec* p, float* h) override { GetPositionOnly(p, h); }
    void SetPosition(const FixVec* p, float) override { SetPositionOnly(p); }
    int GetType() override { return WOT_LAYOUT; }
    void ComputeBounds() override {}
    int GetSourceKind() override { return 1; }
    void BuildLod(int, int) override {}
};

// Two materials "PAINT_A", "PAINT_B" and two parts, the first a tilde part
// (arrays made as Object3D::Free frees them).
void MakeObject(Object3D* o) {
    Object3D::Init(o);
    o->materialCount = 2;
    o->materials = new ObjectMaterial[2]();
    std::snprintf(o->materials[0].name, OBJECT3D_NAME_BYTES, "PAINT_A");
    std::snprintf(o->materials[1].name, OBJECT3D_NAME_BYTES, "PAINT_B");
    o->partCount = 2;
    o->parts = new ObjectPart[2]();
    std::snprintf(o->parts[0].name, OBJECT3D_NAME_BYTES, "C~PAINT");
    std::snprintf(o->parts[1].name, OBJECT3D_NAME_BYTES, "BODY");
    o->parts[1].material = 1;
}

TEST(MeshObjectModelVariant, AppliedToThe3DObject) {
    World* w = new World();
    CurrentWorld = w;
    w->objectColours[0] = Colour{10, 20, 30, 0};
    Object3D o;
    MakeObject(&o);
    VariantObject m;

    // Model 52, variant 7: the world's colour 0, the first material marked.
    m.modelIndex = 52;
    m.modelVariant = 7;
    bool special = false, adjustable = true;
    m.ApplyModelVariant(&o, &special, &adjustable);
    EXPECT_TRUE(special);
    EXPECT_FALSE(adjustable);
    EXPECT_EQ(o.parts[0].colour, 0xFF0A141Eu);
    EXPECT_EQ(o.parts[1].colour, 0xFF0A141Eu);
    EXPECT_EQ(o.materials[0].marks[0], 16);
    EXPECT_EQ(o.materials[0].marks[1], 32);
    m.EndModelVariant(&o, special, adjustable);
    EXPECT_EQ(o.materials[0].marks[0] | o.materials[0].marks[1], 0);

    // A model from 192 binds its tilde parts to variant AND 63.
    m.modelIndex = 200;
    m.modelVariant = 65;
    m.ApplyModelVariant(&o, &special, &adjustable);
    EXPECT_FALSE(special);
    EXPECT_EQ(o.parts[0].material, 1);
    EXPECT_EQ(o.parts[1].material, 1);

    Object3D::Free(&o);
    m.FreeData();
    delete w;
    CurrentWorld = nullptr;
}

}  // namespace
