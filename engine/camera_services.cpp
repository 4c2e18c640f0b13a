// The camera's projections and light constants programmed into the engine.
#include <cstring>

#include "engine/device.h"
#include "engine/transform.h"
#include "race/services.h"

void EngineSetViewport(int x, int y, int width, int height) { SetViewport(x, y, width, height); }

void EngineSetProjection(float viewWidth, float nearZ, float farZ, float centreX, float centreY) {
    SetProjection(viewWidth, nearZ, farZ, centreX, centreY);
}

void EngineSetCameraMatrix(const float matrix[16]) {
    SetWorldMatrix(matrix);
    ResetViewTransforms();
}

void EngineSetLightConstants(const float colour[4], const float sunDirection[3]) {
    std::memcpy(RendererLightConstants.lightColour, colour, sizeof RendererLightConstants.lightColour);
    std::memcpy(RendererLightConstants.sunDirection, sunDirection, sizeof RendererLightConstants.sunDirection);
}
