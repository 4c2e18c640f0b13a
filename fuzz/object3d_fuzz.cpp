// 3D object files.
#include "fuzz_common.h"
#include "scene/object3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteInput("fuzz.obj", data, size);
    Object3D object;
    Object3D::Init(&object);
    LoadObjectFile(&object, 0, ".", 0, "fuzz.obj");
    Object3D::Free(&object);
    return 0;
}
