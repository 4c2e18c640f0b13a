// The pictures the front-end screens show outside a race: a car turning
// on its turntable drawn into a render target (the game setup screen's and
// the garage's), and the small map of the track drawn from the world's
// path into the frame's 2D draw list (the setup screen's and the HUD's).
#include <cmath>

#include "base/options.h"
#include "base/services.h"
#include "base/text.h"
#include "base/view.h"
#include "car/car.h"
#include "engine/batch.h"
#include "engine/device.h"
#include "engine/texture.h"
#include "engine/states.h"
#include "engine/transform.h"
#include "race/camera.h"
#include "race/services.h"
#include "scene/cardraw.h"
#include "scene/render.h"
#include "shell/mainloop.h"
#include "world/path.h"
#include "world/world.h"

uint32_t TrackMapColour = 0xFFFFFFFFu;

namespace {

constexpr float kPerFix = 1.0f / 65536.0f;
constexpr float kFix = 65536.0f;
// The turntable's projection: the view width at unit distance (about 53
// degrees across) and the near plane.
constexpr float kPreviewViewWidth = 1.0f;
constexpr float kPreviewNear = 0.2f;
// The eye is raised this far above half the car's height.
constexpr float kPreviewEyeRise = 0.5f;
// The turntable's backdrop: a dark blue-grey.
constexpr uint32_t kPreviewClear = 0xFF262A33u;
// The map's line, interface units of height, and the most segments it is
// drawn with (longer paths are drawn through every n-th node).
constexpr float kMapLineWidth = 0.008f;
constexpr int kMapSegments = 600;

int32_t ToFix(float metres) { return static_cast<int32_t>(std::lround(metres * kFix)); }

// The car's height span from its contact points (the hull), metres.
void HeightSpan(const Car* car, float* low, float* high) {
    *low = 0.0f;
    *high = car->boundMaxZ;
    for (int i = 0; i < car->pointCount; ++i) *low = std::fmin(*low, car->points[i].local.z);
    if (!(*high > *low)) *high = *low + 1.0f;
}

// ---- The map ----------------------------------------------------------------------------

struct MapTransform {
    bool valid;
    float centreX, centreY;  // metres: the world point at the map's middle
    float unitsPerMetre;     // interface units of height
    float middleX, middleY;  // interface units
};
MapTransform g_map = {};

const TrackPath* CurrentMapPath() {
    const World* w = CurrentWorld;
    if (!w || w->IsLoading() || !w->currentPath || w->currentPath->mainCount < 2 || !w->currentPath->mainNodes)
        return nullptr;
    return w->currentPath;
}

// The path as a closed line of quads in the map's transform.
void DrawPathLine(const TrackPath* path, uint32_t colour) {
    if (!path || !g_map.valid || path->mainCount < 2) return;
    const TextureHandle* white = WhiteTextureHandle();
    if (!white || !BeginInterfaceGroup(white)) return;
    const int n = path->mainCount;
    const int step = (n + kMapSegments - 1) / kMapSegments;
    const float aspect = InterfaceAspect > 0.0f ? InterfaceAspect : 1.0f;
    auto at = [&](int i, float* x, float* y) {
        const PathNode& p = path->mainNodes[i % n];
        *x = g_map.middleX + (p.x * kPerFix - g_map.centreX) * g_map.unitsPerMetre / aspect;
        *y = g_map.middleY - (p.y * kPerFix - g_map.centreY) * g_map.unitsPerMetre;
    };
    const float half = 0.5f * kMapLineWidth;
    for (int i = 0; i < n; i += step) {
        float x0, y0, x1, y1;
        at(i, &x0, &y0);
        at(i + step < n ? i + step : 0, &x1, &y1);
        // The segment widened across itself, measured in pixels' proportions.
        float dx = (x1 - x0) * aspect, dy = y1 - y0;
        const float len = std::sqrt(dx * dx + dy * dy);
        if (!(len > 0.0f)) continue;
        dx /= len;
        dy /= len;
        const float nx = -dy * half / aspect, ny = dx * half;
        // Half a width further at each end, so that the corners close.
        const float ex = dx * half / aspect, ey = dy * half;
        const int a = AddInterfaceVertex(x0 + nx - ex, y0 + ny - ey, 0.0f, 0.0f, colour);
        const int b = AddInterfaceVertex(x1 + nx + ex, y1 + ny + ey, 1.0f, 0.0f, colour);
        const int c = AddInterfaceVertex(x1 - nx + ex, y1 - ny + ey, 1.0f, 1.0f, colour);
        const int d = AddInterfaceVertex(x0 - nx - ex, y0 - ny - ey, 0.0f, 1.0f, colour);
        if (a < 0 || b < 0 || c < 0 || d < 0 || !AddInterfaceQuad(a, b, c, d)) break;
    }
    EndInterfaceGroup();
}

}  // namespace

// ---- The car on the turntable ----------------------------------------------------------

void DrawGarageCar(PhysicsObject* object, float heading, float pitch, float distance, float lightTurn,
                   TextureHandle* target, int width, int height) {
    SceneDraws.garageCars++;
    Car* car = static_cast<Car*>(object);
    if (!car || !car->model || !target || !target->texture || width <= 0 || height <= 0) return;
    if (!GraphicsEnabled || !VKRE::DeviceUp() || !DeviceUsable()) return;
    PrepareCarDrawing(car);
    CarDrawing* d = CarDrawingOf(car, true);
    if (!d || !d->body) return;
    float low = 0.0f, high = 0.0f;
    HeightSpan(car, &low, &high);
    const float middle = 0.5f * (low + high);
    // The eye on a circle round the car: straight ahead of it turned by the
    // heading about the vertical and raised by the pitch, distance away,
    // half the car's height and a little more above its origin; looking at
    // the car's middle.
    const float ch = std::cos(heading), sh = std::sin(heading), cp = std::cos(pitch), sp = std::sin(pitch);
    const Vec3f local{-sh * cp, ch * cp, sp};
    Vec3f dir;
    Mat3f::Transform(&car->orientation, &local, &dir);
    const float rise = 0.5f * (high - low) + kPreviewEyeRise;
    const Vec3f eye{dir.x * distance, dir.y * distance, dir.z * distance + rise};
    Vec3f back{eye.x, eye.y, eye.z - middle};
    Vec3f::Normalise(&back);

    const Camera savedCamera = TheCamera;
    Camera* savedCurrent = CurrentCamera;
    const ViewState savedView = CurrentView;
    Camera* c = &TheCamera;
    CurrentCamera = c;
    c->position = FixVec{car->referencePosition.x + ToFix(eye.x), car->referencePosition.y + ToFix(eye.y),
                         car->referencePosition.z + ToFix(eye.z)};
    c->roll = 0;
    Camera::SetBackDirection(c, FixVec{ToFix(back.x), ToFix(back.y), ToFix(back.z)});
    Camera::BuildViewMatrix(c, false);
    // The light over the turntable turns with it, lightTurn round from the
    // eye, at the height of the world's sun.
    const float lh = heading + lightTurn;
    const float elevation = float(World::GetSunElevation()) * (6.2831853f / 65536.0f);
    const float ce = std::cos(elevation), se = std::sin(elevation);
    const Vec3f sunLocal{-std::sin(lh) * ce, std::cos(lh) * ce, se};
    Vec3f sun;
    Mat3f::Transform(&car->orientation, &sunLocal, &sun);
    c->sunDirection = FixVec{ToFix(sun.x), ToFix(sun.y), ToFix(sun.z)};
    Camera::ComputeLightColours(c);

    if (PushRenderTarget(target->texture)) {
        ClearTarget(kPreviewClear, 3);
        BeginScene();
        Camera::SetupProjection(c, 0, 0, width, height, 0.0f, 0.0f, kPreviewViewWidth, kPreviewNear, true);
        SetFogEnabled(false);
        UploadTransforms();
        PrepareCarForDrawing(car, 4, Vec3f{0.0f, 0.0f, 0.0f}, 0.0f);
        const uint32_t savedFlags = d->passFlags;
        d->passFlags = 0;
        DrawCarModelParts(car);
        d->passFlags = savedFlags;
        PopRenderTarget();
    }
    // The view and the light as they were.
    TheCamera = savedCamera;
    CurrentCamera = savedCurrent;
    CurrentView = savedView;
    Camera::ComputeLightColours(&TheCamera);
    EngineSetCameraMatrix(CurrentView.engineCameraMatrix);
    ResetViewport();
}

// ---- The small map ---------------------------------------------------------------------

int SetMapTransform(const FixVec* centre, int side, float edgeX, float topY, float scale, int mapSize) {
    (void)mapSize;
    g_map.valid = false;
    const TrackPath* path = CurrentMapPath();
    if (!path || !(scale > 0.0f)) return 0;
    float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
    for (int i = 0; i < path->mainCount; ++i) {
        const float x = path->mainNodes[i].x * kPerFix, y = path->mainNodes[i].y * kPerFix;
        x0 = std::fmin(x0, x);
        x1 = std::fmax(x1, x);
        y0 = std::fmin(y0, y);
        y1 = std::fmax(y1, y);
    }
    const float span = std::fmax(x1 - x0, y1 - y0);
    if (!(span > 1.0f)) return 0;
    const float aspect = InterfaceAspect > 0.0f ? InterfaceAspect : 1.0f;
    // A square of 2 x scale units of height, its top at topY and one side
    // at edgeX: the left side for side 0, the right one for side 1.
    const float size = 2.0f * scale, across = size / aspect;
    g_map.unitsPerMetre = size * 0.94f / span;
    g_map.middleX = side == 1 ? edgeX - 0.5f * across : edgeX + 0.5f * across;
    g_map.middleY = topY + scale;
    g_map.centreX = centre ? centre->x * kPerFix : 0.5f * (x0 + x1);
    g_map.centreY = centre ? centre->y * kPerFix : 0.5f * (y0 + y1);
    g_map.valid = true;
    return 1;
}

void DrawTrackMap(const char* trackName, int configuration) {
    SceneDraws.trackMaps++;
    // Only the loaded world's path can be drawn: another track, or another
    // configuration of it, shows nothing. A transform serves one map.
    const World* w = CurrentWorld;
    if (w && trackName && CompareNoCase(trackName, w->trackName) == 0 && configuration == w->configuration)
        DrawPathLine(CurrentMapPath(), TrackMapColour);
    g_map.valid = false;
}

void DrawRouteMap(const void* route) {
    SceneDraws.routeMaps++;
    DrawPathLine(static_cast<const TrackPath*>(route), TrackMapColour);
    g_map.valid = false;
}
