#pragma once
#include <cstdint>

#include "base/types.h"

// What the track world uses of the subsystems above it. Declared here,
// defined by the subsystem that owns each service (the device services for
// music and interface sounds), so that world never includes a higher header.

// Stops the music buffer when it plays; result whether it was playing.
// Used around environment changes and track loading.
bool PauseMusicBuffer();
// Plays it looping again ("Play:S" on failure).
bool ResumeMusicBuffer();
// Plays interface sound index (3 invalid key, 4 error); silent while sound
// is off or no device exists.
bool PlayUISound(int index);

// ---- Graphics engine: light-map textures ---------------------------------------

struct LightMapSet;
// A new set built from a width x height picture of 32-bit pixels in tiles
// of tileSize (at most maxTiles); none when it cannot be built.
LightMapSet* CreateLightMapSet(int32_t width, int32_t height, const uint32_t* pixels, int32_t tileSize,
                               int32_t maxTiles);
// Releases every texture of the set and frees it.
void DestroyLightMapSet(LightMapSet* set);

// ---- Multiplayer networking: track codes ------------------------------------------

// Writes the track prefix, the decimal configuration number and the variant
// letter (1 R, 2 X, 3 Y; none for 0) into out (size bytes, always
// terminated).
void FormatTrackCode(char* out, int32_t size, const char* prefix, int32_t configuration, int32_t variant);

// ---- AI drivers: the line nodes ------------------------------------------------------

// The computer driver's record per main path node of a line
// (race/aiknowledge.h); the path splines touch its offset across the path
// (metres), its point (16.16) and its direction (x, y).
struct LineNode;
LineNode* LineNodeAt(LineNode* nodes, int32_t index);
float LineNodeOffset(const LineNode* node);
void LineNodeSetOffset(LineNode* node, float offset);
Vec2f LineNodeDirection(const LineNode* node);
void LineNodeSetPoint(LineNode* node, const FixVec& point);

// ---- Used by the world record, its objects and materials ---------------------
#include <cstdint>

#include "base/types.h"

class WorldObject;
struct TextureHandle;
struct Mesh;
struct HumanPose;

// Race session: every car of the race forgets the object in its list of
// nearby objects (before the object is deleted).
void RaceForgetNearbyObject(WorldObject* object);

// Graphics engine.
// 1 for names whose last five letters are "ATEST", 2 for "ALPHA" or
// "ALP24", else 0; *position (when given) the index of those five letters,
// or -1.
int TextureNameAlphaKind(const char* name, int* position);
// The texture request of a material: the alpha name rule ("_ALP" names have
// alpha) applied to *alphaKind, then the request by name with the flag
// bytes and addressing flags; none when the texture cannot be had.
TextureHandle* RequestMaterialTexture(const char* name, uint8_t flags, uint8_t addressing,
                                      uint8_t* alphaKind);
void ReleaseTextureRequest(TextureHandle* texture);
// Deletes an engine mesh and clears the caller's reference.
void DeleteMesh(Mesh*& mesh);
// The sky's meshes: a mesh of one part for the texture (the dome) or for the
// plain material with vertex colours (the horizon), filled with the given
// vertices and triangles and given its buffers. None when it cannot be made.
Mesh* CreateSkyDomeMesh(const char* name, TextureHandle* texture, int vertexCount, const Vec3f* positions,
                        const float (*uv)[2], int triangleCount, const uint16_t (*triangles)[3]);
Mesh* CreateSkyHorizonMesh(const char* name, int vertexCount, const Vec3f* positions, const Colour* colours,
                           int triangleCount, const uint16_t (*triangles)[3]);
// The default sky texture request; none without one.
TextureHandle* DefaultSkyTexture();
// Draws the sky meshes around the camera: depth writes off and depth
// function always, the camera rotation with the camera position as view
// matrix, the dome, then blended the horizon; afterwards blending off, the
// view transforms reset, depth function less-or-equal and depth writes on.
void DrawSkyMeshes(Mesh* dome, Mesh* horizon);
// Clears the target (flags 1) and the depth buffer (flags 3) to the ARGB
// colour.
void ClearTarget(uint32_t colour, int flags);
// End-of-frame synchronisation; device readiness (1 when not ready).
void EndFrameSync();
int WaitDeviceAndApplyFilter();

// Scene: the human figure poses of the world and the image error report.
bool HumanModelLoaded();
HumanPose* CreateHumanPose();
void DestroyHumanPose(HumanPose* pose);
void ClearHumanPose(HumanPose* pose);
// Sets the pose up from the human model's default entry: pose 1 the last
// joint record flagged bit 0, pose 2 bit 8, pose 3 bit 9 (2 and 3 fall back
// to the first record flagged bit 0). Nothing while no human model is loaded.
void SetUpWorldPose(HumanPose* pose, int which);
// The current view's ambient colour (the current preset's).
Colour ViewAmbientColour();
// Reports a material texture that could not be had ("%s : %s" with the
// image error text).
void ReportMaterialImageError(const char* name);

// ---- Graphics engine: the world meshes and immediate batches of mesh objects
// and panels ------------------------------------------------------------------
struct MeshPart;
// Clears the build lists and returns the mesh's next build number (the
// element that will hold what is added until EngineMeshEndBuild).
int EngineMeshBeginBuild(Mesh* mesh);
// The part of the mesh that uses the material, or none.
MeshPart* EngineMeshFindPart(Mesh* mesh, const void* material);
// Appends a vertex (position in metres); its index, or -1 when refused.
int EngineMeshAddVertex(MeshPart* part, const Vec3f& position, const Vec3f& normal, uint32_t litColour,
                        uint32_t shadowedColour, float u, float v);
bool EngineMeshAddTriangle(MeshPart* part, int a, int b, int c);
void EngineMeshEndBuild(Mesh* mesh);
// Flags one element visible for this frame (with a per-element value).
void EngineMeshMarkVisible(Mesh* mesh, int element);
void EngineMeshSetElementValue(Mesh* mesh, int element, int32_t value);
// Draws one element's alpha parts (alphaFlag) and environment parts (envFlag).
void EngineMeshDrawElementBlended(Mesh* mesh, int element, bool alphaFlag, bool envFlag);
// The immediate world batch (one texture) and lit batch (a second texture
// pair); Begin gives 0 when the batch cannot start.
int EngineWorldBatchBegin(const TextureHandle* texture, int vertexRoom, int triangleRoom);
int EngineWorldBatchVertex(float x, float y, float z, float u, float v, uint32_t colour);
bool EngineWorldBatchTriangle(int a, int b, int c);
void EngineWorldBatchFlush();
int EngineLitBatchBegin(const TextureHandle* texture, int vertexRoom, int triangleRoom);
int EngineLitBatchVertex(float x, float y, float z, float u, float v, float u2, float v2, uint32_t colour);
bool EngineLitBatchTriangle(int a, int b, int c);
void EngineLitBatchFlush();
// The engine's drawing values: level-of-detail distance scale (1.0; 0.1
// while the mirror and map views draw), the colour set of pre-lit vertices
// (0 lit, 1 shadowed), the environment texture factor and the plain white
// texture.
float EngineLodDistanceScale();
int EnginePrelitColourSet();
float EngineEnvironmentFactor();
const TextureHandle* EnginePlainTexture();

// ---- Scene: the mesh producer of the lofted shape meshes ------------------------
class ShapeMeshObject;
class LitMeshObject;
struct LightList;
struct ShapeBuild;
// Begins the build of a shape mesh's level in a mode (0..2); startFlag is the
// group flags' start bit. None when no producer serves the mode.
ShapeBuild* ShapeProducerBegin(int mode, int level, const ShapeMeshObject* shape, bool startFlag);
// One section of the loft: every segment's point (16.16) and every face's
// normals at its two segments.
void ShapeProducerSection(ShapeBuild* build, int section, const FixVec* segmentPoints,
                          const Vec3f (*faceNormals)[2]);
// A copy of the decoration model placed by placement; nonzero ends the
// placement.
int ShapeProducerDecoration(ShapeBuild* build, int modelIndex, const FixTransform* placement,
                            const LightList* lights);
// Ends the build (endFlag: the group flags' end bit) and gives the level's
// geometry with its centre and radius, or none; *consumedLight is set when
// the producer used up the object's light data.
LitMeshObject* ShapeProducerEnd(ShapeBuild* build, bool endFlag, const FixVec* centre, int32_t radius,
                                bool* consumedLight);

// ---- Scene: the 3D objects of placed models --------------------------------------
struct Object3D;
// Sets the colour of every part of the object.
void ModelSetPartColours(Object3D* object, Colour colour);
// Sets (16 and 32) or clears the two flags of the object's first material.
void ModelSetFirstMaterialMarks(Object3D* object, bool on);
// Whether a part's name begins with C, a tilde and one more character; and
// the binding of such parts to a variant's materials.
bool ModelHasTildeParts(const Object3D* object);
void ModelLinkTildeParts(Object3D* object, int variant);

// ---- Wind, start lights and environment ------------------------------------------
// Race session: the one race object (none outside a session) and what the
// start lights and the wind read of it.
struct RaceSession;
RaceSession* CurrentRaceSession();
// The start countdown in seconds: the lights begin at countdown x 1000 - 3000 ms.
int RaceStartCountdownSeconds(const RaceSession* race);
// 0 no wind, 1 low, 2 strong.
int RaceWindSetting(const RaceSession* race);
// The race's laps (0 for a race without laps).
int RaceLapCount(const RaceSession* race);
// The session kind (2 = qualifying).
int RaceSessionKind(const RaceSession* race);
// Prepares every player's car for the start, in slot order.
void RacePrepareCarsForStart(RaceSession* race);

// Multiplayer: set while a multiplayer session runs (the host's packets then
// set the wind and the start delay).
bool InMultiplayer();

// Scene: the environment map is reset or released when the lighting changes.
void ResetEnvironmentMap();
void ReleaseEnvironmentMap();
// Graphics engine: the request of a preset's environment texture by name
// (none when it cannot be had), and a 16 x 16 texture of the given ARGB
// pixels under the name given.
TextureHandle* RequestEnvironmentTexture(const char* name);
TextureHandle* CreatePixelTexture16(const char* name, const uint32_t* pixels);

// ---- Race session: placing cars on start and pit positions -------------------
class PhysicsObject;
struct PathLocator;
// Set by the in-game view while it places the car of a player who joins a
// running session: every start slot then takes the layout's start position.
extern uint8_t PlacementOverride;
// The path locator of a car, or none; and the car's located flag.
PathLocator* CarPathLocator(PhysicsObject* car);
void CarSetLocated(PhysicsObject* car);
// A route without a closed lap: the race object's lap count byte becomes 1
// (nothing without a race object).
void RaceSetSingleLap();

// ---- Configurations and environment changes ------------------------------------
// Graphics engine: releases every compiled shader (the lighting changed).
void ReleaseEngineShaders();
// Front-end screens: the track table's index 0..7 of a track name, -1 when
// unknown; and the table's name of configuration (1-based) of entry track,
// none when the number is outside the entry's configurations.
int FindTrack(const char* name);
const char* TrackTableConfigurationName(int track, int32_t configuration);

// ---- World loading: the track table of the front-end screens -------------------
// The world file length (header included) that entry track must have; 0
// when any length is accepted.
uint32_t TrackTableWorldFileLength(int track);
// The entry whose two-letter code equals code, or -1; and preset (0..3)'s
// time of day and weather of the entry's per-preset lists (false outside
// them).
int TrackTableFindCode(const char* code);
bool TrackTablePresetDefaults(int track, int preset, uint8_t* timeOfDay, uint8_t* weather);

// ---- World mesh build: engine meshes and the scene's mesh batchers ----------------
// A world mesh "World%d" of partCount parts and elementCount builds, with
// its gathering kind and pass recorded; none when it cannot be made.
Mesh* EngineCreateWorldMesh(const char* name, int gatherKind, int pass, int partCount, int elementCount);
bool EngineMeshSetPart(Mesh* mesh, int part, const void* material, uint8_t materialKind,
                       const TextureHandle* texture);
void EngineMeshCreateBuffers(Mesh* mesh);
// The nine batcher slots (0..8): created or emptied, freed, and asked for.
bool WorldBatcherCreate(int slot);
void WorldBatcherFreeAll();
bool WorldBatcherExists(int slot);
// Adds an object's level with its materials, or a point list with its
// material; the batcher's error text, or none.
const char* WorldBatcherAddMesh(int slot, const void* object, int levelCount, const void* const* materials,
                                int materialCount, int level);
const char* WorldBatcherAddPointList(int slot, const void* pointList, const void* material);
// The next object in batch order (code 0 object, 1 stop, 3 end) and its
// level; PutBack hands the last one out again on the next take.
const void* WorldBatcherTake(int slot, int* code, int* level);
void WorldBatcherPutBack(int slot);

// ---- Pointer pick: the current camera ---------------------------------------------
// The direction of the ray from the camera through the mouse pointer (false
// when the pointer is not over the 3D view); where that ray meets the
// ground plane (false when it does not); the camera's position and forward
// vector (16.16) and its field of view (radians).
bool CameraPointerRay(Vec3f* direction);
bool CameraPointerGroundPoint(FixVec* point);
void CameraPose(FixVec* position, FixVec* forward, float* fieldOfView);

// ---- World drawing: the engine's mesh passes and render states, the scene's
// extras ---------------------------------------------------------------------------
class PhysicsObject;
// The view and projection transforms handed to the device.
void EngineUploadTransforms();
// The gathering kind the world recorded in a world mesh (-1 for none).
int EngineMeshGatherKind(const Mesh* mesh);
// The per-frame reset of a mesh's element visibility, and its draws of the
// visible elements: opaque parts, reflection, blended parts, point lists.
void EngineMeshResetDrawState(Mesh* mesh);
void EngineMeshDrawOpaque(Mesh* mesh);
void EngineMeshDrawReflection(Mesh* mesh);
void EngineMeshDrawBlendedParts(Mesh* mesh);
void EngineMeshDrawPointList(Mesh* mesh);
// Render states through the engine's state cache, and the sorted-pass flag
// (alpha kind 3 blended without alpha test while it is set).
void EngineSetDepthWrites(bool on);
void EngineSetAlphaTest(bool on);
void EngineSetAlphaBlending(bool on);
void EngineSetSortedPass(bool on);
// Scene: the debug drawings of a car knowledge record and of the lap path's
// nodes with the two values, then the tyre skid trails.
void SceneDrawWorldDebugAndTrails(const void* knowledge, int a, int b);
void SceneDrawSmoke();
// A car model (the scene's record) of the sorted list or the frame's extra.
void SceneDrawCarModel(void* carModel);
// The level of detail of a posed figure at scaled distance d (16.16), -1
// beyond its last; and the drawing of that level with the placement
// relative to the camera. Figures drawn are counted per frame.
int HumanPoseLevelFor(const HumanPose* pose, int32_t d);
void SceneDrawHumanFigure(const HumanPose* pose, int level, const FixTransform* placement);
int HumanFigureDrawCount();
void ResetHumanFigureDrawCount();

// ---- Race session: the step counter that cloths and wind-turned models
// follow (0 without a race object) -------------------------------------------------
uint32_t RaceStepCounter(const RaceSession* race);

// ---- Scene: the models of wind-turned objects and the human figures ----------
struct ObjectNode;
// A node tree of the object model table's 3D object (source kind 0) for a
// model object, none without one; freeing it; its local bounds; the
// rotation of its spinning part (the first child) by a 16-bit angle; and
// drawing it under a placement relative to the camera.
ObjectNode* SceneCreateModelTree(int32_t modelIndex);
void SceneFreeModelTree(ObjectNode* tree);
bool SceneModelBounds(int32_t modelIndex, FixVec* localCentre, int32_t* radius);
bool SceneSetRotor(ObjectNode* tree, uint16_t angle);
void SceneDrawModelTree(ObjectNode* tree, const FixTransform* placement);

// A pose variant of a figure's skeleton: flags bit 0 usable, bit 2 blends
// its two poses by the pose value; the group mask (bit n: usable for crowds
// of pose group n); the value range [minimum, maximum), none when equal.
struct FigureVariant {
    uint32_t flags;
    uint32_t groupMask;
    float minimum, maximum;
};
// The default driver model record (-1 none); the crowd model list (records
// whose flags byte and base scale are given); the variants of a record's
// skeleton; and a pose set up for a record from a variant (-1: the
// skeleton's default joints) with a blend value. False when it cannot be.
int HumanDefaultRecord();
int HumanCrowdModelCount();
int HumanCrowdModelRecord(int index, uint8_t* flags, float* baseScale);
int HumanVariantCount(int record);
bool HumanVariantOf(int record, int variant, FigureVariant* out);
bool HumanPoseFromVariant(HumanPose* pose, int record, int variant, float blend);
// Scene: the small track map, by the track's name and configuration or
// drawn from a route's path.
struct TrackPath;
void SceneDrawNamedTrackMap(const char* trackName, int32_t configuration);
void SceneDrawRouteMap(const TrackPath* path);

// ---- Scene: the 3D objects of the object model table ------------------------------
struct DataFile;
// Reads an object body from the stream into a new object; none (with the
// reason in *error when given) when it is refused.
Object3D* ModelObjectRead(DataFile* s, int32_t version, const char** error);
void ModelObjectFree(Object3D* object);
const char* ModelObjectName(const Object3D* object);
void ModelObjectSetName(Object3D* object, const char* name);
void ModelObjectClearMaterialFlag(Object3D* object);
// The flags the model object was read with.
uint32_t ModelObjectFlags(const Object3D* object);
// The centre and radius of the object's level 0 (16.16); false when empty.
bool ModelObjectBounds(Object3D* object, FixVec* centre, int32_t* radius);
// The level count; distances (when given, 8 entries) the switch distances in
// metres.
int ModelObjectLevels(const Object3D* object, float* distances);
// Every vertex of every level passed to fn with its position (metres).
void ModelObjectEachVertex(Object3D* object, void (*fn)(Vec3f* position, void* context), void* context);
// The collision hull of the object's lowest level: ": OK ..." or the
// refusal text (the body then has no points).
const char* ModelObjectBuildHull(const Object3D* object, PhysicsObject* body, float scale);
// One level's triangles placed by the placement (rotation scaled) with
// normals turned by rotation, as built geometry of one part; none when the
// level is empty.
LitMeshObject* ModelObjectBuildLevel(const Object3D* object, const FixTransform* placement,
                                     const FixMat* rotation, int level);

// ---- Layout packets and the route -------------------------------------------------
// Multiplayer networking: queues a layout packet into the packet flow.
void QueueLayoutPacket(const uint8_t* packet, int length);
// Race session: the layout has its own start position (qualifying and the
// wrong-way check are switched off); the results are cleared with the layout.
void RaceLayoutStartSet();
void RaceClearLayoutResults();
// The layout editor (editors/): its selection forgets the objects that no
// longer exist when the world removes all layout objects.
void LayoutEditorPruneSelection();
