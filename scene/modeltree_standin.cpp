// Stand-in for the model trees of wind-turned model objects until the object
// model table module (the layout objects' models) replaces it: the table
// gives no 3D object, so a model object has no tree and no bounds.
#include "world/services.h"

ObjectNode* SceneCreateModelTree(int32_t) { return nullptr; }
void SceneFreeModelTree(ObjectNode*) {}
bool SceneModelBounds(int32_t, FixVec*, int32_t*) { return false; }
bool SceneSetRotor(ObjectNode*, uint16_t) { return false; }
void SceneDrawModelTree(ObjectNode*, const FixTransform*) {}
