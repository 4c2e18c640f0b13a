#pragma once
// The scene drawing of the game view: every frame the camera of the view
// mode, the mirror pass into the mirror texture and the scene of the screen
// areas. Both passes run the same steps: flag the cars visible in the pass,
// prepare them once a frame, draw the world with its shadows, then the sky,
// the cars and the world meshes, and reset the per-frame mesh state.
//
// The mirror pass renders each cockpit mirror (the centre one planar, the
// side ones convex) from the eye reflected in it into a fixed rectangle of
// the 1024 x 1024 mirror texture; the pass culls once from one combined eye
// whose frustum holds all the mirrors'. A car without cockpit mirrors gets
// a rear-view strip instead.
#include <cstdint>

#include "base/sorttree.h"
#include "base/types.h"

class Car;

// ---- The draw order --------------------------------------------------------------------

// The cars in distance order from the frame's reference point, nearest first.
constexpr int DRAW_ORDER_CARS = 40;
struct DrawOrderEntry {
    Car* car;
};
extern SortTree DrawOrderTree;
// Every car of the race into the tree by its squared distance (m^2) from
// the point; each car's visibility of this frame cleared (last frame's
// kept). Outside the outside views "Dynamic Lod " lowers the car detail
// factor with the number of cars seen in the last frame.
void SortCarsByDistance(const FixVec& point);
extern float CarDetailFactor;

// ---- Passes -----------------------------------------------------------------------------

constexpr int PASS_MAIN = 0, PASS_MIRROR = 1;
// The stages of DrawScreenViews and DrawViewportScene.
constexpr int STAGE_FULL = 0, STAGE_INTERFACE_3D = 1, STAGE_FLAG_CARS = 2, STAGE_MEASURE_MIRRORS = 3;

struct SceneFrameState {
    int32_t pass;          // PASS_...
    bool carsPrepared;     // PrepareCars ran this frame
    float distanceFactor;  // 1 / "Main LOD "
    float detailFactor;    // 1.0 except while a narrow screen area draws
    FixVec mirrorEye;      // the eye of the last pass
    int32_t pathDrawList;  // 0 low, 1 high, 2 none
    bool rearViewRequested;
    int32_t shadowErrorShown;
    // Counts of the last frame, for the benchmarks and the tests.
    int32_t worldPasses, scenePasses, carsDrawn;
};
extern SceneFrameState SceneFrame;

void FlagVisibleCars(int pass);
void PrepareCars(float eyeHeight);
void DrawWorldPass(int pass, float cullingAngle);
void DrawScenePass(int eye);
// The draw flags of the viewed car in a pass (CAR_PASS_..., scene/cardraw.h).
uint32_t ViewedCarPassFlags(int pass, int32_t drawKind);
void EndScenePass();
void UpdateCarReflections();
void AdjustDetailForScreenArea();
// stage: STAGE_...
void DrawScreenViews(int stage);
// The 3D view of the frame from the camera as it stands (the cars in their
// draw order, the mirror texture already drawn): what the game view's
// frame draws once its view mode has placed the camera.
void DrawGameScene();
// One viewport: x0, y0, x1, y1 pixels; the view width at unit distance,
// its horizontal offset and the near plane.
void DrawViewportScene(int stage, int x0, int y0, int x1, int y1, float offsetX, float viewWidth, float nearZ);

// ---- Shadows --------------------------------------------------------------------------

constexpr int SHADOW_CASTERS = 32;
constexpr int DETAILED_SHADOWS = 4;
struct ShadowCaster {
    Car* car;
    int32_t kind;
    bool detailed;
};
extern ShadowCaster ShadowCasters[SHADOW_CASTERS];
extern int32_t ShadowCasterCount;
// The pass's casters: the cars of the first shadow kind in draw order, then
// those of the second, 32 at most; the first four detailed when "Shadow
// Mode " is 2 outside the mirror pass. Result the count.
int RenderCarShadows();

// ---- Mirrors ------------------------------------------------------------------------------

// Six slots: mirror 0, 1, 2 for eye 0 and 1 (slot = mirror x 2 + eye).
constexpr int MIRROR_SLOTS = 6;
struct MirrorSlot {
    uint16_t size;  // on screen (pixels), 0 not drawn this frame
    float u, v;     // the picture's centre in the mirror texture (1/1024)
    float scale;
};
extern MirrorSlot MirrorSlots[MIRROR_SLOTS];

// The fixed rectangle of a slot in the mirror texture (x0, y0, x1, y1).
struct SlotRectangle {
    int x0, y0, x1, y1;
};
SlotRectangle MirrorSlotRectangle(int slot, bool vr);

// The mirror camera of a mirror of the viewed car, in the car's frame: the
// eye point E (the driver's eye with the eye separation) and the centre
// mirror's placement offset O. 1 when all four corners reflect backwards,
// with the frustum's tangents and the near distance; the camera position
// goes to *position when given, else the camera is placed there.
struct MirrorFrustum {
    float nearZ, left, right, bottom, top;
};
int SetupMirrorCamera(const Car* car, int mirror, const Vec3f& eye, const Vec3f& offset, MirrorFrustum* out,
                      Vec3f* position);
// The height of the mirrors' culling viewport, 1024 wide: the union's
// aspect, at least 64 and at most 16384 pixels.
int MirrorCullHeight(const MirrorFrustum& all);
// Moves positions[0] so that the union frustum (looking backwards, -y) from
// it holds every other position's.
void FitCombinedMirrorEye(Vec3f* positions, int count, float left, float right, float bottom, float top);
// The camera at a point of the car's frame; looking backwards.
void PlaceDefaultMirrorEye(const Car* car, const Vec3f& point);
void SetRearViewMatrix(const Car* car);

// The mirror pass (the frame calls it with a mirror mode and a mirror target):
// bit 0 of the mode the cockpit mirrors, else the rear-view strip. 1.
int DrawMirrorPass(int mirrorMode, float eyeHeight);
void DrawCockpitMirrors();
void DrawRearViewStrip();

// ---- The frame ---------------------------------------------------------------------------

// The camera and the 3D scene of one game view frame.
struct TextureHandle;
struct SceneFrameResult {
    int32_t mirrorMode;
    bool mirrorDrawn;
    bool drew3D;
    // The dashboard drawn this frame, when the game view shows it as an
    // overlay (the digital and LED dashboards), else none.
    TextureHandle* dashboard;
};
extern SceneFrameResult LastSceneFrame;
