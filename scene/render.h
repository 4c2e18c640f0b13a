#pragma once
// The scene's drawing resources as the rest of the program calls them: skin
// and picture textures, render targets, the environment map, the clock
// texture, the small raster surface of the number plates, the small track
// map, and the frame-wide flags of the scene drawing.
//
// Textures and pictures go through the graphics engine's texture cache and
// 2D draw list. What needs the drawn 3D frame for reflections and texture
// conversion is not offered yet: the environment reflections are never
// ready and nothing waits for conversion; the states that callers read
// back (flags, names, counts, the clock text) are all kept.
#include <cstdint>

#include "base/colour.h"
#include "base/types.h"

struct TextureHandle;
class PhysicsObject;

// ---- Skins and pictures ---------------------------------------------------------

constexpr int SKIN_NAME_CHARS = 32;
constexpr int MAX_SKINS_IN_USE = 84;

// "%s_%s" of a car code and a skin name, cut to SKIN_NAME_CHARS - 1.
void MakeSkinName(char* out, const char* carCode, const char* skinName);
// Whether a skin file of that name is in data\skins (".jpg") or
// data\skins_dds (".dds").
bool SkinFileExists(const char* name);
bool CarSkinFileExists(const char* carCode, const char* skinName);
// True when the name is not "DEFAULT" and its skin file exists.
bool IsDefaultSkin(const char* name);

// The texture of a skin: made from the block in TextureFromMemory when the
// caller set one (a downloaded skin), else from data\skins_dds (".dds") or
// data\skins (".jpg"); none when there is no such file or the engine
// refuses it. A skin that gives a texture is noted as in use.
TextureHandle* GetSkinTexture(const char* name, int kind);
// The helmet skin "%s_%s" of helmet type and skin name; none when helmets
// are off.
TextureHandle* GetHelmetTexture(const char* helmetType, const char* skinName);
extern bool HelmetsShown;
// A picture by file or texture name, clamped at its edges (the alpha
// picture blended); none when missing.
// With PictureFolderTraining set, LoadPicture loads data\training\<name>.jpg.
extern bool PictureFolderTraining;
TextureHandle* LoadPicture(const char* fileName);
TextureHandle* LoadNamedAlphaPicture(const char* name);
// A handle on the render target of that name, made at that size when it
// does not exist yet; none when it cannot be made.
TextureHandle* CreateTargetTextureHandle(const char* name, int width, int height);
// Release a request and clear the caller's pointer (a skin whose texture
// goes with it leaves the in-use list).
void ReleaseTextureHandle(TextureHandle** handle);
void DeleteTexture(TextureHandle** handle);
// The texture as one quad of the frame's 2D draw list (interface units).
void DrawPicture(const TextureHandle* handle, float x0, float y0, float x1, float y1);
// "%s : %s" of the request's name and the image error text.
void ReportImageError(const char* request, const char* error);

// Names of the skin textures in memory, at most MAX_SKINS_IN_USE ("Too many
// skins in use" beyond); ListSkinsInUse copies them out, result the count.
bool NoteSkinInUse(const char* name);
void ForgetSkinInUse(const char* name);
int ListSkinsInUse(char (*names)[SKIN_NAME_CHARS], int capacity);

// Texture and skin conversion (nothing waits for conversion yet). The
// progress of each is kept for the screen that shows it: the number waiting,
// the index of the one being converted and, for skins, its name.
struct ConversionProgress {
    int count;
    int index;
    char name[SKIN_NAME_CHARS];
};
extern ConversionProgress TextureConversion;
extern ConversionProgress SkinConversion;
int FindTexturesToConvert();
int ConvertTexture();
int BeginSkinConversion(int localSkins);
int ConvertNextSkin(int localSkins);
extern int PendingSkinConversions;

// The shared texture handles: entry 0 the plain white texture; trunks and
// branches use entry 5 once the world's textures are named.
constexpr int COMMON_TEXTURES = 16;
extern TextureHandle* CommonTextures[COMMON_TEXTURES];
bool LoadCommonTextures();
void PrepareCarTexture();

// The background picture of the menus (none: no picture).
void SetBackgroundPicture(const char* name);
const char* BackgroundPictureName();

// ---- Render targets and the environment map ---------------------------------------

// The mirror ("MIRROR~T", 1024 x 1024) and clock ("CLOCKS~T", 512 x 512)
// render targets of the engine, made on request; false when they cannot be.
bool SetupMirrorTexture();
bool SetupClocksTexture();
void ReleaseSceneRenderTargets();
// Per-frame upkeep; state 2 (after a display change) releases the targets
// and the environment map and makes again the targets that existed.
void RefreshRenderTargets(int state);
// Releases and makes again the mirror target (after a graphics option change).
void ResetMirrorTexture();
int RenderTargetRebuilds();

constexpr float ENVIRONMENT_FIELD_OF_VIEW = 126.87f;  // degrees
extern bool EnvironmentMapPass;                       // set while the environment map is drawn
extern float SceneFieldOfView;                        // degrees, of the view being drawn
extern bool EnvironmentRefreshFlag;                   // the map is refreshed at the next main-loop step
// The world drawing the environment map runs (objects, world, mesh state
// reset); none without a world.
extern void (*EnvironmentWorldDraw)();
void RenderEnvironmentMap();
void ResetEnvironmentMap();
void ReleaseEnvironmentMap();
bool EnvironmentMapValid();
int EnvironmentReflectionsReady();
void SetupEnvironmentView(int face);
void CreateEnvironmentCube(PhysicsObject* car);

// The centre mirror's offset for the driver (kind 3) and custom (kind 5)
// views, side 0 or 1; zero for other kinds. The car drawing sets the two.
extern Vec3f CockpitMirrorOffsets[2];
void CockpitMirrorOffset(int drawKind, int side, Vec3f* out);

extern bool ForceDisplayFlag;

// ---- The clock texture ------------------------------------------------------------

// What the last DrawClocksTexture drew: the text, its character codes, the
// character set and the colour.
struct ClockTextureState {
    char text[16];
    uint8_t codes[16];
    int characterSet;
    Colour colour;
};
extern ClockTextureState ClockTexture;
// The colour and style the clock is drawn in without a world.
extern Colour DefaultClockColour;
// Draws "%.2d:%.2d:%.2d" of the race clock's time of day (seconds) into the
// clock texture: with style 1 or 2 in character set 10 with the digits'
// codes raised by 96 or 112, with any other style in character set 0. With
// no world colour the program-wide colour and style 0.
void DrawClocksTexture(int32_t secondsOfDay, const Colour* worldColour, int style);
// "%.2d:%.2d" of the kept race clock hour and minute (out: 6 bytes).
void FormatClock(char* out);

// ---- Raster surface -------------------------------------------------------------

struct RasterSurface {
    uint16_t* pixels;
    int size;   // n x n
    int pitch;  // bytes per row, 2n
    int clipTop, clipBottom;
    PixelPackFunction packer;
};
extern RasterSurface CurrentRaster;
// Saves the current surface and makes an n x n 16-bit one (rows 0..n-1,
// 5-6-5 packer). False (nothing changed) for n outside 1..2048, when one is
// already made, or when memory ran out.
bool BeginRaster(int n);
// Frees the pixels and restores the saved surface.
void EndRaster();

// ---- The small track map ------------------------------------------------------------

// Prepares the map's area (scene/previews.cpp): a square 2 x scale
// interface units high with its top at topY, its left side at edgeX (side
// 0) or its right side there (side 1), framing the current path of the
// world, or centred on centre when one is given. Nonzero when the map can
// be drawn (a world that is not loading, with a path).
int SetMapTransform(const FixVec* centre, int side, float edgeX, float topY, float scale, int mapSize);
// The colour (ARGB) the map's line is drawn in.
extern uint32_t TrackMapColour;
TextureHandle* GetMapTexture(const char* trackCode, int configuration, int pass);
void ReleaseMapTextures();

// ---- Scene drawing --------------------------------------------------------------

// The world's part of the frame (sky, world objects, world), set by the
// track world; none without a world.
extern void (*SceneWorldDraw)();
// The frame's 3D scene: the world's part, then the effects. Result the
// number of frames drawn so far.
int DrawScene();
// What the drawings below were asked for since the last reset (headless
// they draw nothing, so the callers' requests are what there is to see).
struct SceneDrawCounts {
    int carModels, carDiagrams, garageCars, mapCars, logos, headViewPointers;
    int trackMaps, routeMaps, pathNodes, tyreSections;
};
extern SceneDrawCounts SceneDraws;
void ResetSceneDrawCounts();

// A car model, a car's top-view diagram, the garage car, the cars on the
// small map and the headset pointer (counted; headless nothing is drawn).
// The garage car (scene/previews.cpp) is drawn into the target from an eye
// distance metres away, turned by heading about the car's vertical and
// raised by pitch (radians), with the light turning with it, lightTurn
// (radians) round from the eye, at the world's sun elevation.
void DrawCarModel(const struct Object3D* model, int flag);
void DrawCarDiagram(PhysicsObject* car, int side, float x, float y, float width, float height);
void DrawGarageCar(PhysicsObject* car, float heading, float pitch, float distance, float lightTurn,
                   TextureHandle* target, int width, int height);
void DrawMapCars(int viewedRow, int carUnderMouse);
void DrawHeadViewPointer(int width, int height);

// The product logo picture of the entry screen, an alpha picture loaded on
// first use. The entry screen releases it while a session runs and sets the
// released mark; the next DrawLogo loads it again.
constexpr const char* LOGO_PICTURE_NAME = "VKRLOGO_ALP";
extern TextureHandle* LogoPicture;  // none while not loaded or missing
extern bool LogoPictureReleased;
void ReleaseLogoPicture();
// Draws the logo picture as one quad of the 2D draw list over the rectangle
// (interface units), texture u 0..1 and v 0..0.32, in the colour (ARGB).
// Result false (nothing drawn) when the picture is missing.
bool DrawLogo(float x0, float y0, float x1, float y1, uint32_t colour);
// The small track map of the loaded world's current path, and of a layout
// route, in the transform SetMapTransform set, in TrackMapColour; the path
// nodes a..b of a path for debugging; a tyre's cross-section coloured by
// temperature (counted; headless nothing is drawn).
void DrawTrackMap(const char* trackName, int configuration);
void DrawRouteMap(const void* route);
void DrawPathNodes(const void* path, int a, int b);
struct CarAxle;
struct CarWheel;
void DrawTyreSection(const CarAxle* axle, const CarWheel* wheel, float a, float b, float xScale,
                     float centreX, float centreY, uint32_t colourOverride);

// ---- Small helpers ----------------------------------------------------------------

struct Mask128 {
    uint8_t bytes[16];
    static bool Equals(const Mask128* a, const Mask128* b);
};

// Two 8-entry tables of sin and cos of i x 45 degrees, 16.16.
extern int32_t SineTable8[8];
extern int32_t CosineTable8[8];
void InitSineTables();
