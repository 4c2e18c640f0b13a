// The 3D object services that the track world's mesh objects use (declared
// in world/services.h), served by the 3D objects themselves.
#include "scene/object3d.h"
#include "world/services.h"

void ModelSetPartColours(Object3D* object, Colour colour) {
    if (!object) return;
    // A part's colour is a 0xAARRGGBB modulation, opaque here.
    Object3D::SetPartColours(
        object, 0xFF000000u | uint32_t(colour.r) << 16 | uint32_t(colour.g) << 8 | uint32_t(colour.b));
}

void ModelSetFirstMaterialMarks(Object3D* object, bool on) {
    if (object) Object3D::SetFirstMaterialMarks(object, on);
}

bool ModelHasTildeParts(const Object3D* object) { return object && Object3D::HasTildeParts(object); }

void ModelLinkTildeParts(Object3D* object, int variant) {
    if (object) Object3D::LinkTildeParts(object, variant);
}
