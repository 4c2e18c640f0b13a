// The car's 3D objects as the car record asks for them.
#include <cstdio>
#include <new>

#include "base/colour.h"
#include "base/services.h"
#include "car/physics.h"
#include "car/services.h"
#include "scene/object3d.h"

Object3D* CarObjectNew() {
    Object3D* object = new (std::nothrow) Object3D;
    if (object) Object3D::Init(object);
    return object;
}

Object3D* CarModelLoad(const char* name) {
    Object3D* object = CarObjectNew();
    if (!object) return nullptr;
    char file[40];
    std::snprintf(file, sizeof file, "%s.qxe", name);
    if (!LoadObjectFile(object, 0, "data\\veh", 1, file)) {
        delete object;
        return nullptr;
    }
    return object;
}

bool CarObjectRead(Object3D* object, DataFile* file, int32_t version) {
    return object && Object3D::Read(object, file, version, 0);
}

bool CarObjectWrite(const Object3D* object, DataFile* file) {
    if (object) return Object3D::Write(object, file);
    Object3D empty;
    Object3D::Init(&empty);
    return Object3D::Write(&empty, file);
}

void CarObjectFree(Object3D* object) {
    if (!object) return;
    Object3D::Free(object);
    delete object;
}

bool CarModelBuildHull(const Object3D* model, PhysicsObject* car) {
    if (!model) return false;
    const char* result = BuildCollisionMesh(model, car, 1.0f, 0, false);
    if (car->pointCount > 0) return true;
    MsgF2(model->name, result, InterfacePalette[11]);
    return false;
}
