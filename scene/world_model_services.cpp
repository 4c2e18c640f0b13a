// The 3D object services that the track world's mesh objects use (declared
// in world/services.h). Until the 3D object module exists there are no
// parts, materials or tilde parts to change.
#include "world/services.h"

void ModelSetPartColours(Object3D*, Colour) {}
void ModelSetFirstMaterialMarks(Object3D*, bool) {}
bool ModelHasTildeParts(const Object3D*) { return false; }
void ModelLinkTildeParts(Object3D*, int) {}
