// Part instances of the car's models.
#include <cstring>
#include <new>

#include "car/services.h"
#include "scene/nodes.h"
#include "scene/object3d.h"

PartInstance::PartInstance() : model(nullptr), subObjectCount(0), subObjects(), node(nullptr) {}

PartInstance::~PartInstance() { Release(); }

void PartInstance::Release() {
    for (int i = 0; i < subObjectCount; i++) delete[] subObjects[i].vertices;
    std::memset(subObjects, 0, sizeof subObjects);
    subObjectCount = 0;
    if (node) ObjectNodeDelete(node);
    node = nullptr;
    model = nullptr;
}

bool PartInstance::Init(const Object3D* partModel) {
    Release();
    if (!partModel) return true;
    node = ObjectNode::Create(partModel);
    if (!node) return false;
    model = partModel;
    const int n = partModel->childCount < MAX_SUB_OBJECTS ? partModel->childCount : MAX_SUB_OBJECTS;
    for (int i = 0; i < n; i++) {
        const Object3D& child = partModel->children[i];
        PartSubObject& s = subObjects[i];
        s.kind = child.kind;
        s.position = child.position;
        if (child.levelCount > 0 && child.levels[0].vertexCount > 0) {
            const ObjectLevel& lv = child.levels[0];
            s.vertices = new (std::nothrow) Vec3f[lv.vertexCount];
            if (!s.vertices) {
                subObjectCount = i;
                Release();
                return false;
            }
            for (int v = 0; v < lv.vertexCount; v++) s.vertices[v] = lv.vertices[v].position;
            s.vertexCount = lv.vertexCount;
        }
        subObjectCount = i + 1;
        FixTransform place;
        FixMat::SetScale(&place.m, 65536);
        place.t = child.position;
        if (!SubmitObjectInstance(node, &child, &place, 0)) {
            Release();
            return false;
        }
    }
    return true;
}
