#pragma once
// What is drawn of a car: its body model in the skin of its colour set (the
// model's default skin while the chosen one is missing), the wheels turned
// and steered at their hubs, the driver in the seat, the eight light groups
// with the brake lights lit while the car brakes, and the three rear-view
// mirrors measured from the model. The record hangs off the car
// (Car::drawing); it is made when the car loads its model and goes with it.
//
// Skins: the texture "<car code>_<skin>" is looked for in data\skins_dds
// (".dds") and data\skins (".jpg"); the first colour set names the default
// skin, which the content generator writes for every car. A skin name from
// a peer or a file that holds a path separator, ".." or ":" is refused
// (the default skin is drawn).
//
// The engine meshes are built once graphics are up (PrepareCarDrawing);
// headless without a device only the records and counts are kept.
#include <cstdint>

#include "base/colour.h"
#include "base/types.h"
#include "car/services.h"  // CarNameLabel

class Car;
struct Mesh;
struct Object3D;
struct TextureHandle;

constexpr int CAR_LIGHT_GROUP_COUNT = 8;
enum CarLightGroupIndex : int {
    LIGHT_BRAKE = 0,
    LIGHT_HEAD = 1,
    LIGHT_TAIL = 2,
    LIGHT_INDICATOR_1 = 3,
    LIGHT_INDICATOR_2 = 4,
    LIGHT_REAR_FOG = 5,
    LIGHT_FRONT_FOG = 6,
    LIGHT_REVERSE = 7,
};
// The light part names a model's materials carry, in priority order per group.
constexpr int CAR_LIGHT_NAME_COUNT = 14;
extern const char* const CarLightPartNames[CAR_LIGHT_NAME_COUNT];

struct CarLightGroup {
    int32_t side;  // 0, or 1 and 2 for the indicators of each side
    bool textureFound;
    Colour colour;
    int32_t matched[4];  // the model's materials per name slot, -1 none
    int32_t best;        // the name slot of the best match, -1 none
    TextureHandle* texture;
    int32_t triangleCount;  // the group's triangles in level 0
    Mesh* mesh;
};

// The three rear-view mirrors: centre (planar), side 1 and side 2 (convex).
constexpr int CAR_MIRRORS = 3;
constexpr float SIDE_MIRROR_RADIUS = 2.0f;  // m: the convex side mirrors' curvature
struct CarMirror {
    bool present;
    float referenceY;  // m, the mirror's rearmost extent (car frame)
    Vec3f min, max;    // bounds, car frame
    Vec3f point;       // P: the mirror's centre (60 % up on the centre mirror)
    Vec3f normal;      // N: unit, towards the driver
    Vec3f corners[4];
    Vec3f cornerNormals[4];
    Vec3f view;        // the direction the driver sees in it
    FixVec centre;     // 16.16, the bounding sphere's centre
    int32_t radius;    // 16.16, half the diagonal
};

// Shadow kinds: a body shadow for a car drawn in detail, a plain one for a
// car in the distance.
constexpr int CAR_SHADOW_BODY = 1, CAR_SHADOW_PLAIN = 2;

struct CarDrawing {
    // Skin.
    char skinName[16];  // the colour set's name: the chosen skin
    bool usesDefaultSkin;
    bool skinPending;         // the chosen skin may still come (a download)
    bool modelReloadPending;  // the model waits for the paced loading
    TextureHandle* skin;
    // Parts built for the engine.
    bool built;
    Mesh* body;
    Mesh* wheels[2];  // per axle: rear, front
    Mesh* driver;
    Mesh* cockpit;  // the cockpit materials' parts, none when the model has none
    int32_t bodyTriangles;  // body and cockpit
    CarLightGroup lights[CAR_LIGHT_GROUP_COUNT];
    CarMirror mirrors[CAR_MIRRORS];
    // This frame.
    int32_t drawKind;   // 4 other cars, 3 the driver's view, the custom view's driver visibility
    Vec3f eyePoint;     // car frame
    int32_t detailLevel;  // 0 not drawn .. 3 near
    uint8_t visibility;   // bit 0 mirror pass, bit 1 main pass
    uint8_t visibleLastFrame;
    int32_t shadowKind;  // CAR_SHADOW_..., 0 none
    int32_t shadowIndex;
    bool detailedShadow;
    int32_t reflectionFaces;  // environment cube faces rendered
    uint32_t passFlags;  // CAR_PASS_..., set by the scene pass for the viewed car
    CarNameLabel nameLabel;  // the name over the car this frame (the HUD's)
    // Counts for the benchmarks and the tests.
    int32_t modelsDrawn;
    int32_t lightsDrawn;
    int32_t forcesDrawn;  // wheel force arrows drawn (the force display)
};

// Pass flags of the viewed car, set by the scene pass: with the eye inside
// the body the shell (the parts hidden from the inside, which only its
// mirrors see) is not drawn; the cockpit parts are hidden in the mirrors
// of the driver's view and when the custom view does not draw them.
constexpr uint32_t CAR_PASS_HIDE_SHELL = 1, CAR_PASS_HIDE_COCKPIT = 2;

// The car's record, made when asked for.
CarDrawing* CarDrawingOf(Car* car, bool create);

// The chosen skin ("<code>_<colour set name>") cannot be drawn: no name,
// an unsafe one or no such skin file (the default skin's name always can).
bool CarUsesDefaultSkin(const Car* car);
// A skin name as it may come from a peer or a file: no path separator, no
// ".." and no ":".
bool IsSafeSkinName(const char* name);
// A downloaded skin has arrived: a car that waits for it looks again.
void MarkCarSkinArrived(Car* car);
// The material textures and colours from the colour set (skinned materials
// take "<code>_<skin>"); light groups and mirrors from the model.
void ApplyCarColours(Car* car, bool defaultSkin);
void BuildCarLightGroups(Car* car);
void SetupCarMirrors(Car* car);

// Once graphics are up: the engine meshes of the body, the wheels, the
// driver and the light groups, and the skin texture.
void PrepareCarDrawing(Car* car);
// Once per frame before the car is drawn: its draw kind, eye point and
// level of detail (distance in metres, scaled).
void PrepareCarForDrawing(Car* car, int drawKind, const Vec3f& eyePoint, float scaledDistance);
// The car's shadow caster record; marks the world meshes below it.
void SetupCarShadow(Car* car, int casterIndex, int kind, bool detailed);
// Draws the model relative to the camera: body, wheels, driver (unless the
// draw kind hides it) and the lit light groups.
void DrawCarModelParts(Car* car);
// The car's name label as 3D text facing the camera (nothing without one).
void DrawCarNameLabel(Car* car);
// The car's eight light groups that are lit now (bit per group).
uint32_t CarLitLightGroups(const Car* car);
