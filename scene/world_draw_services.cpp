// The scene services of the world drawing (declared in world/services.h):
// the debug drawings and skid trails of the blended pass, smoke, car models
// of the sorted list and the posed human figures of the world.
#include "scene/effects.h"
#include "scene/human.h"
#include "scene/render.h"
#include "world/services.h"
#include "world/world.h"

namespace {
int g_figuresDrawn = 0;
// The figures have one level of detail, drawn up to 150 m (scaled).
constexpr int32_t FIGURE_LEVEL_DISTANCE = 150 * 65536;
}  // namespace

void SceneDrawWorldDebugAndTrails(const void* knowledge, int a, int b) {
    (void)knowledge;  // the computer drivers' debug drawing has no picture headless
    if (CurrentWorld && CurrentWorld->lapPath) DrawPathNodes(CurrentWorld->lapPath, a, b);
    DrawSkidMarks();
}

void SceneDrawSmoke() { DrawSmoke(); }

void SceneDrawCarModel(void* carModel) { DrawCarModel(static_cast<const Object3D*>(carModel), 0); }

int HumanPoseLevelFor(const HumanPose* pose, int32_t d) {
    if (!pose || pose->record < 0) return -1;
    return d <= FIGURE_LEVEL_DISTANCE ? 0 : -1;
}

void SceneDrawHumanFigure(const HumanPose* pose, int level, const FixTransform*) {
    if (pose && level >= 0) g_figuresDrawn++;
}

int HumanFigureDrawCount() { return g_figuresDrawn; }
void ResetHumanFigureDrawCount() { g_figuresDrawn = 0; }

void SceneDrawNamedTrackMap(const char* trackName, int32_t configuration) {
    DrawTrackMap(trackName, configuration);
}
void SceneDrawRouteMap(const TrackPath* path) { DrawRouteMap(path); }
