#pragma once
// Frame sync: a ring of four event queries keeps the processor from running
// too many frames ahead of the graphics card (one is issued after every
// present; before drawing the next frame the program waits, with short
// sleeps, for the one issued "Buffered Frames " frames earlier). Also the
// preparation of the frame's target for screens without a 3D scene, the
// active screen's full-screen background picture, and the frame-time graph
// of the last 60 frames.
#include <cstdint>

struct ScreenProcess;

// Per-frame flags, cleared by the main loop at the start of every frame.
extern bool FrameBegun;        // a screen has begun drawing
extern bool GpuWaitDone;       // the wait was done this frame
extern bool FrameQueryWanted;  // a query is issued at this frame's present (off in VR)

extern bool UseGaragePicture;  // the picture "garage" is the background
extern int32_t FrameGraphMode;  // 0 hides the graph

// Polls the query of (index - "Buffered Frames " + 3) mod 4, sleeping 1 ms
// between polls, at most 100 times; the time spent goes into the GPU wait
// byte of the frame's timing.
void WaitForFrameQuery();
// A screen begins drawing: the wait, once a frame, when a query is wanted.
void EndFrameSync();
// Before the screens run: by the top of the screen mode stack, modes 0, 1
// and 3 wait, make the device ready and clear the target (black, or the
// camera's ground colour for 3); other modes draw a 3D scene themselves.
void PrepareMenuFrame();
// The background picture over the whole interface, proportions kept.
void DrawMenuBackground();
// The frame-time graph: its label, its three mode buttons and, unless the
// mode is 0, the sleep, physics and GPU wait and present bars of the 60
// frames in the timing history.
void DrawFrameTimeGraph(ScreenProcess* owner);
void SetFrameGraphMode(ScreenProcess* owner, int a, intptr_t mode);
float FrameGraphScale(int n);
// The picture loaded as background (none: "").
const char* LoadedBackgroundName();
void ReleaseMenuBackground();
