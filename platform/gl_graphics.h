#pragma once
// The OpenGL 3.3 core back-end of the graphics device seam.
//
// It draws into a window made by platform/sdl_window.h (the device's
// window parameter) or, without one, offscreen through EGL on Mesa's
// surfaceless platform, so that a machine without a display still renders
// and saves pictures of its frames.
//
// Every frame is drawn into an offscreen back buffer (a framebuffer object
// whose first row is the top of the picture, as the engine's viewports and
// render targets count); the present copies it into the window, flipped the
// way the window shows it. Render targets are framebuffer objects of the
// same orientation, so a render target samples the right way up. Clip space
// depth runs from 0 to 1 as the engine's projections give it.
//
// Textures of every format the engine knows are taken: 32-bit and 16-bit
// formats as they are, DXT1/3/5 through S3TC where the driver offers it and
// otherwise decoded into 32-bit pixels as they are loaded. A texture whose
// contents the driver refuses (UpdateObject gives false, and the engine
// names it in the log) draws plain white from then on. The states the
// engine's cache writes become GL state at the next draw; alpha test, fog
// and the second texture of the lit layout are done by the one shader
// program. The frame-pacing queries are fences: done once the driver has
// finished the work issued before them.
#include <cstdint>

#include "platform/gfx_device.h"

namespace plat {

class GlGraphics;

// A new back-end (owned by the caller). offscreen: the device always
// renders through EGL without a window, whatever window it is given.
GlGraphics* CreateGlGraphics(bool offscreen);
void DestroyGlGraphics(GlGraphics* backend);
GraphicsBackend* AsBackend(GlGraphics* backend);
// The OpenGL back-end behind a device seam, null for any other back-end.
GlGraphics* AsGlGraphics(GraphicsBackend* backend);

// Whether an offscreen OpenGL 3.3 context can be made on this machine
// (EGL surfaceless); the text says why not.
bool OffscreenGlAvailable(char* why, int whyBytes);

// What the device's driver says of itself, for the log ("" while none).
const char* GlRendererName(GlGraphics* backend);

// Test control: the next present fails and the device reports itself lost
// until it is reset, as a lost context would.
void GlSimulateDeviceLoss(GlGraphics* backend);
// Test control: the next count texture uploads are refused as a driver out
// of memory refuses them.
void GlRefuseTextureUploads(GlGraphics* backend, int count);

// The frame's GL work counted since the device came up (draws that reached
// the driver, program and texture binds, state changes).
struct GlCounters {
    int draws;
    int textureBinds;
    int stateChanges;
    int uploads;
    int refusedTextures;
};
GlCounters GlGetCounters(GlGraphics* backend);

// Decodes one DXT block-compressed level into 0xAARRGGBB pixels (width x
// height, top row first). format is GFX_FORMAT_DXT1, DXT3 or DXT5; false
// when the data is shorter than the level.
bool DecodeDxtLevel(uint32_t format, int width, int height, const uint8_t* data, uint32_t bytes,
                    uint32_t* out);

}  // namespace plat
