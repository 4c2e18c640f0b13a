// The 3D object services of the track world's object model table (declared
// in world/services.h), served by the 3D objects themselves.
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/text.h"
#include "scene/nodes.h"
#include "scene/object3d.h"
#include "world/layoutobject.h"
#include "world/meshobject.h"
#include "world/services.h"
#include "world/world.h"

Object3D* ModelObjectRead(DataFile* s, int32_t version, const char** error) {
    auto* object = static_cast<Object3D*>(std::calloc(1, sizeof(Object3D)));
    if (!object) {
        if (error) *error = "Out of memory";
        return nullptr;
    }
    Object3D::Init(object);
    if (!Object3D::Read(object, s, version, 0)) {
        if (error) *error = Object3DReadError;
        std::free(object);
        return nullptr;
    }
    return object;
}

void ModelObjectFree(Object3D* object) {
    if (!object) return;
    Object3D::Free(object);
    std::free(object);
}

const char* ModelObjectName(const Object3D* object) { return object ? object->name : ""; }

void ModelObjectSetName(Object3D* object, const char* name) {
    if (!object) return;
    std::memset(object->name, 0, sizeof object->name);
    std::strncpy(object->name, name, sizeof object->name - 1);
}

void ModelObjectClearMaterialFlag(Object3D* object) {
    if (object) Object3D::ClearMaterialFlag(object);
}

uint32_t ModelObjectFlags(const Object3D* object) { return object ? object->readFlags : 0; }

bool ModelObjectBounds(Object3D* object, FixVec* centre, int32_t* radius) {
    return object && Object3D::ComputeBounds(object, centre, radius);
}

int ModelObjectLevels(const Object3D* object, float* distances) {
    if (!object) return 0;
    if (distances)
        for (int i = 0; i < object->levelCount && i < OBJECT3D_MAX_LEVELS; i++)
            distances[i] = object->levels[i].switchDistance;
    return object->levelCount;
}

namespace {
void EachVertex(Object3D* o, void (*fn)(Vec3f*, void*), void* context, int depth) {
    for (int l = 0; l < o->levelCount; l++)
        for (int v = 0; v < o->levels[l].vertexCount; v++) fn(&o->levels[l].vertices[v].position, context);
    if (depth < OBJECT3D_MAX_DEPTH)
        for (int c = 0; c < o->childCount; c++) EachVertex(&o->children[c], fn, context, depth + 1);
}
}  // namespace

void ModelObjectEachVertex(Object3D* object, void (*fn)(Vec3f*, void*), void* context) {
    if (object && fn) EachVertex(object, fn, context, 0);
}

const char* ModelObjectBuildHull(const Object3D* object, PhysicsObject* body, float scale) {
    // The layout object sets the body's motion kind and mass itself.
    return BuildCollisionMesh(object, body, scale, 0, false);
}

LitMeshObject* ModelObjectBuildLevel(const Object3D* object, const FixTransform* placement,
                                     const FixMat* rotation, int level) {
    if (!object) return nullptr;
    LevelMesh mesh;
    LevelMesh::Init(&mesh);
    LitMeshObject* g = nullptr;
    if (BuildObjectLevelMesh(object, &mesh, placement, rotation, level, 0) && mesh.triangleCount > 0) {
        g = new (std::nothrow) LitMeshObject();
        if (g) {
            g->vertices =
                static_cast<LitMeshVertex*>(std::calloc(size_t(mesh.vertexCount), sizeof(LitMeshVertex)));
            g->triangles = static_cast<LitMeshTriangle*>(
                std::calloc(size_t(mesh.triangleCount), sizeof(LitMeshTriangle)));
            g->parts = static_cast<LitMeshPart*>(std::calloc(1, sizeof(LitMeshPart)));
            if (!g->vertices || !g->triangles || !g->parts) {
                g->Free();
                delete g;
                g = nullptr;
            }
        }
        if (g) {
            for (int32_t i = 0; i < mesh.vertexCount; i++) {
                const LevelMeshVertex& s = mesh.vertices[i];
                LitMeshVertex& d = g->vertices[i];
                d.position[0] = s.position.x;
                d.position[1] = s.position.y;
                d.position[2] = s.position.z;
                d.normal[0] = s.normal.x;
                d.normal[1] = s.normal.y;
                d.normal[2] = s.normal.z;
                d.litColour = d.shadowedColour = 0xFFFFFFFFu;
                d.u = s.u;
                d.v = s.v;
            }
            for (int32_t t = 0; t < mesh.triangleCount; t++)
                for (int k = 0; k < 3; k++) g->triangles[t].vertex[k] = mesh.triangles[t].corner[k];
            g->vertexCount = mesh.vertexCount;
            g->triangleCount = mesh.triangleCount;
            g->partCount = 1;
            g->parts[0] = LitMeshPart{0, nullptr, mesh.vertexCount, mesh.triangleCount};
        }
    }
    LevelMesh::Free(&mesh);
    return g;
}

// ---- The model trees of wind-turned model objects ------------------------------------

namespace {
const Object3D* ModelObject3D(int32_t modelIndex) {
    const World* w = CurrentWorld;
    if (!w || !w->models || modelIndex < 0 || modelIndex >= w->modelCount || !w->models[modelIndex])
        return nullptr;
    const ObjectModelEntry* e = w->models[modelIndex];
    return e->present ? e->GetObject3D() : nullptr;
}
}  // namespace

// The model at the root; each sub-object a child at its position, the
// first of them the spinning part.
ObjectNode* SceneCreateModelTree(int32_t modelIndex) {
    const Object3D* o = ModelObject3D(modelIndex);
    if (!o) return nullptr;
    ObjectNode* root = ObjectNode::Create(o);
    if (!root) return nullptr;
    for (int i = 0; i < o->childCount; i++) {
        ObjectNode* child = ObjectNode::Create(&o->children[i]);
        if (!child) break;
        child->transform.t = o->children[i].position;
        ObjectNode::AddChild(root, child);
    }
    return root;
}

void SceneFreeModelTree(ObjectNode* tree) {
    if (!tree) return;
    ObjectNode::DestroyChildren(tree);
    delete tree;
}

bool SceneModelBounds(int32_t modelIndex, FixVec* localCentre, int32_t* radius) {
    const Object3D* o = ModelObject3D(modelIndex);
    return o && Object3D::ComputeBounds(const_cast<Object3D*>(o), localCentre, radius);
}

// The rotor spins about its forward (y) axis.
bool SceneSetRotor(ObjectNode* tree, uint16_t angle) {
    if (!tree || !tree->firstChild) return false;
    FixMat::RotationY(&tree->firstChild->transform.m, angle);
    return true;
}

void SceneDrawModelTree(ObjectNode* tree, const FixTransform* placement) {
    if (tree) ObjectNode::Draw(tree, placement);
}
