#pragma once
// What the program shell uses of the subsystems above it. Declared here,
// defined by the subsystem that owns each service (the devices for the
// control mode, the clutch choice and the VR flags), so that the shell never
// includes a higher header.
#include <cstdint>

// ---- Devices ----------------------------------------------------------------

// The control mode: 0 keyboard and mouse, 1 wheel (from "Control Mode " and
// the controllers found).
int ControlMode();
// The controls' clutch choice ("Clutch :"): 0 axis, 1 button.
int ClutchChoice();
// Stops every sound (the close request of the screens).
void StopSound();
// Stops the 100 Hz sound stream (the window lost the focus).
void StopSoundStream();
// Makes the main loop start the controllers again at the end of the frame.
void RequestControllerRefresh();

// The VR flag: VR is switched on for this run (the first value of
// "G3D_OPTIONS " asks for it; switching VR off for the run clears it).
bool VrFlag();
// The VR 2D setting: 0 while the headset shows the 3D view, 1 while VR is
// shown in 2D.
int Vr2DSetting();
// True while the headset gives a pose this frame (read at most once a frame).
bool IsVrTracking();
// True while a VR view reset counts down.
bool VrViewResetCountdown();

// ---- Multiplayer ------------------------------------------------------------

// The connection records in use (chat lines name their sender by index)
// and the name of one of them ("" out of range).
int ConnectionRecordsInUse();
const char* ConnectionName(int index);

// ---- Graphics engine ----------------------------------------------------------

// The frame's scene on the device and its present (a failing present is
// recorded for the device recovery); false without a usable device.
bool DeviceUsable();
bool BeginScene();
void EndScene();
bool PresentFrame();

// ---- Graphics engine: the text system's textures and draw lists -------------

struct TextureHandle;

// A texture made from a width x width block of 32-bit ARGB pixels (the font
// pages), made with "Half Tex Res " off and the largest texture size at 512
// for the call, both restored after; none on failure.
TextureHandle* TextTextureFromMemory(const char* name, const uint32_t* pixels, int width);
// An empty size x size texture of white texels with a 4-bit alpha and mip
// levels (a glyph-cache page); none on failure.
TextureHandle* TextCacheTexture(const char* name, int size);
// Writes a 64 x 64 block of 32-bit pixels (alpha used) into a cell of a
// cache texture, four mip levels.
bool TextWriteCacheCell(TextureHandle* texture, const uint32_t* block, int column, int row);
// Releases the text system's request for the texture of that name; nothing
// when the handle no longer holds it (the engine cleared its textures).
void TextReleaseTexture(TextureHandle* texture, const char* name);
// The plain white texture of text rectangles.
TextureHandle* TextWhiteTexture();

// The 2D interface draw list.
bool TextBeginGroup(const TextureHandle* texture);
int TextAddVertex(float x, float y, float u, float v, uint32_t colour);
bool TextAddQuad(int a, int b, int c, int d);
int TextGroupTriangles();
void TextEndGroup();

// The world batch for 3D text: begins it with the texture, its blend mode at
// 3 and pixel shader row 19; TextEnd3D draws it, restores the blend mode to 2
// (unless kept), the shader override and the world matrix to the view's.
bool TextBegin3D(const TextureHandle* texture);
int TextAdd3DVertex(float x, float y, float z, float u, float v, uint32_t colour);
bool TextAdd3DQuad(int a, int b, int c, int d);
void TextEnd3D(const TextureHandle* texture, bool keepBlend);
