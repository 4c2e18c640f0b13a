// The engine services of the main loop's frame (declared in
// shell/services.h): the cleared target the screens draw on and the frame's
// 2D interface list drawn last.
#include "engine/batch.h"
#include "engine/device.h"
#include "engine/states.h"
#include "shell/services.h"

void ClearFrameTarget() { ClearTarget(0xFF000000u, 3); }

void DrawFrameInterface() {
    // Over everything drawn before it, and leaving the depth as it was.
    SetRenderState(RS_ZWRITEENABLE, 0);
    SetRenderState(RS_ZFUNC, 8);
    DrawInterfaceList();
    SetRenderState(RS_ZFUNC, 4);
    SetRenderState(RS_ZWRITEENABLE, 1);
    ClearInterfaceList();
}

void ClearFrameInterface() { ClearInterfaceList(); }
