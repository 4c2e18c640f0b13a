#pragma once
// What the engine's modules share among themselves (not for callers).
#include <cstdint>

#include "platform/gfx_device.h"

namespace engine_detail {

plat::GraphicsBackend* Backend();  // null while no device is up

// Device objects of each module, released with the device and made again
// when it comes back.
void ReleaseTextureObjects();
void RestoreTextureObjects();
void ReleaseMeshObjects();
void RestoreMeshObjects();
void ReleaseDynamicMeshObjects();
void RestoreDynamicMeshObjects();
void ReleaseShadowObjects();
// The objects a device reset does not keep (render targets; with the mesh
// functions, dynamic buffers), released before the reset and made again
// after it.
void ReleaseResetObjects();
void RestoreResetObjects();

// Back to the start state when the device goes or is reset.
void ResetTargetStack();
void ResetStateCacheForDevice();  // everything unknown, written at next use
void ReapplyStatesToDevice();     // cached states written back after a reset
void ResetBatches();
void BackBufferChanged(int width, int height);

bool SceneOpen();  // a scene is open on the current target

// Counts one state written to the device.
void CountStateChange();

}  // namespace engine_detail
