// Default track content: the circuit "velkorring" (code VE) in two
// configurations (the Grand Prix lap and the same road driven the other
// way), written with the world's own writers into data\wld and data\knw.
//
// The road is a chain of lofts between cross-section panels laid along a
// centre line made of straights and arcs. Every panel holds the same nine
// points (left wall top and foot, left kerb edge, pit-lane edge, road edges,
// right kerb edge, right wall foot and top), so each loft joins point k of
// its start panel to point k of its end panel. Consecutive lofts share a
// panel: each takes its end panel in reverse order (direction 2), so the
// sides of a loft face the same way at both ends.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/datafile.h"
#include "base/fixmath.h"
#include "car/services.h"
#include "content/gen_scenery.h"
#include "content/generators.h"
#include "platform/files.h"
#include "race/aipit.h"
#include "screens/tracktable.h"
#include "world/material.h"
#include "world/panel.h"
#include "world/path.h"
#include "world/sceneryobjects.h"
#include "world/shapemesh.h"
#include "world/startgrid.h"
#include "world/world.h"
#include "world/worldobject.h"
#include "world/worldwriter.h"

namespace content {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFix = 65536.0;

int32_t Fix(double metres) { return static_cast<int32_t>(std::lrint(metres * kFix)); }

// ---- The centre line ------------------------------------------------------------

// A straight (radius 0) or an arc turning left (turn > 0) or right.
struct Piece {
    double length;  // straights: metres; arcs: computed from radius and angle
    double radius;
    double angleDegrees;  // signed: left positive
    double bankDegrees;   // banking at the arc's middle (outer side up)
};

// The lap, counter-clockwise from the main straight (heading east). The
// first straight and the one after the fifth corner are sized so that the
// loop closes (see CloseLoop).
std::vector<Piece> Layout() {
    return {
        {0, 0, 0, 0},                                       // main straight, part 1 (closing length)
        {0, 60, 90, 2},                                     // turn 1
        {150, 0, 0, 0},  {0, 100, -40, 0},                  // turn 2, a right kink
        {100, 0, 0, 0},  {0, 280, 130, 4},                  // turn 3, the fast sweeper, banked
        {950, 0, 0, 0},                                     // back straight
        {0, 22, 180, 0},                                    // turn 4, the hairpin
        {200, 0, 0, 0},  {0, 60, -90, 0},                   // turn 5
        {0, 0, 0, 0},                                       // west straight (closing length)
        {0, 40, -25, 0},                                    // chicane
        {0, 40, 25, 0},  {120, 0, 0, 0},   {0, 55, 90, 3},  // turn 6, onto the main straight
        {150, 0, 0, 0},                                     // main straight, part 2
    };
}
constexpr int kClosingA = 0;
constexpr int kClosingB = 10;

struct Pose {
    double x, y, heading;
};

Pose Advance(const Pose& p, const Piece& piece, double along) {
    if (piece.radius == 0.0)
        return {p.x + along * std::cos(p.heading), p.y + along * std::sin(p.heading), p.heading};
    const double sg = piece.angleDegrees > 0 ? 1.0 : -1.0;
    const double a = sg * along / piece.radius;
    const double cx = p.x - piece.radius * std::sin(p.heading) * sg;
    const double cy = p.y + piece.radius * std::cos(p.heading) * sg;
    const double h = p.heading + a;
    return {cx + piece.radius * std::sin(h) * sg, cy - piece.radius * std::cos(h) * sg, h};
}

Pose EndOf(const std::vector<Piece>& pieces) {
    Pose p{0, 0, 0};
    for (const Piece& piece : pieces) p = Advance(p, piece, piece.length);
    return p;
}

// Arc lengths, then the two closing straights from the linear closure
// condition (the end point moves linearly with each straight's length).
void CloseLoop(std::vector<Piece>* pieces) {
    for (Piece& p : *pieces)
        if (p.radius > 0) p.length = p.radius * std::fabs(p.angleDegrees) * kPi / 180.0;
    (*pieces)[kClosingA].length = (*pieces)[kClosingB].length = 0;
    const Pose e0 = EndOf(*pieces);
    (*pieces)[kClosingA].length = 1;
    const Pose ea = EndOf(*pieces);
    (*pieces)[kClosingA].length = 0;
    (*pieces)[kClosingB].length = 1;
    const Pose eb = EndOf(*pieces);
    const double ax = ea.x - e0.x, ay = ea.y - e0.y, bx = eb.x - e0.x, by = eb.y - e0.y;
    const double det = ax * by - ay * bx;
    (*pieces)[kClosingA].length = (-e0.x * by + e0.y * bx) / det;
    (*pieces)[kClosingB].length = (-ax * e0.y + ay * e0.x) / det;
}

struct Centre {
    std::vector<Piece> pieces;
    std::vector<double> starts;  // lap distance at each piece's start
    std::vector<Pose> poses;     // pose at each piece's start
    double length = 0;

    Centre() {
        pieces = Layout();
        CloseLoop(&pieces);
        Pose p{0, 0, 0};
        for (const Piece& piece : pieces) {
            starts.push_back(length);
            poses.push_back(p);
            p = Advance(p, piece, piece.length);
            length += piece.length;
        }
    }
    int PieceAt(double s) const {
        int i = 0;
        while (i + 1 < int(pieces.size()) && s >= starts[size_t(i) + 1]) i++;
        return i;
    }
    Pose At(double s) const {
        s = Wrap(s);
        const int i = PieceAt(s);
        return Advance(poses[size_t(i)], pieces[size_t(i)], s - starts[size_t(i)]);
    }
    double Wrap(double s) const {
        s = std::fmod(s, length);
        return s < 0 ? s + length : s;
    }
    // Ground height of the centre line: a long rise and fall with a shorter
    // wave over it: -17 m to +11 m, grades up to 4.4 %.
    double Height(double s) const {
        const double u = 2.0 * kPi * Wrap(s) / length;
        return 12.0 * std::sin(u) + 5.0 * std::sin(3.0 * u + 0.7) - 5.0 * std::sin(0.7);
    }
    // Banking (radians, positive: right side up) with a 40 m ramp at both
    // ends of a banked arc.
    double Bank(double s) const {
        s = Wrap(s);
        const int i = PieceAt(s);
        const Piece& p = pieces[size_t(i)];
        if (p.bankDegrees == 0.0) return 0.0;
        const double into = s - starts[size_t(i)], left = p.length - into;
        const double ramp = std::fmin(1.0, std::fmin(into, left) / 40.0);
        const double sg = p.angleDegrees > 0 ? 1.0 : -1.0;
        return sg * ramp * p.bankDegrees * kPi / 180.0;
    }
    double Radius(double s) const { return pieces[size_t(PieceAt(Wrap(s)))].radius; }
};

// ---- The cross-section ------------------------------------------------------------

constexpr double kHalfRoad = 6.0;
constexpr double kKerb = 1.2;
constexpr double kPitLane = 8.5;  // pit lane asphalt beside the road (from the left road edge)
constexpr double kLeftExtent = 19.0;
constexpr double kRightExtent = 25.0;
constexpr double kWall = 1.0;
constexpr double kFinish = 300.0;  // lap distance of the lap line
constexpr double kPitStart = -120.0, kPitEnd = 520.0, kPitRamp = 60.0;
constexpr double kCheckpointHalf = 2.0;  // a timing loft spans the line +- this
constexpr int kPoints = 9;

enum Material : uint16_t { M_ASPHALT, M_KERB, M_GRASS, M_GRAVEL, M_WALL, M_PIT, M_COUNT };

// Lap distance measured from the lap start within (-length/2, length/2].
double Signed(const Centre& c, double s) {
    s = c.Wrap(s);
    return s > c.length / 2 ? s - c.length : s;
}

double PitWidth(const Centre& c, double s) {
    const double d = Signed(c, s);
    if (d <= kPitStart || d >= kPitEnd) return 0.0;
    const double ramp = std::fmin(1.0, std::fmin(d - kPitStart, kPitEnd - d) / kPitRamp);
    return kPitLane * ramp;
}

bool InCorner(const Centre& c, double s) { return c.Radius(s) > 0.0; }

struct Section {
    double lateral[kPoints];
    double height[kPoints];
};

Section SectionAt(const Centre& c, double s) {
    Section q;
    const double pit = PitWidth(c, s);
    const double r = c.Radius(s);
    double left = kLeftExtent, right = kRightExtent;
    // The inside of a tight corner is kept short of its centre.
    if (r > 0) {
        const bool leftTurn = c.pieces[size_t(c.PieceAt(c.Wrap(s)))].angleDegrees > 0;
        if (leftTurn)
            left = std::fmin(left, r - 3.0);
        else
            right = std::fmin(right, r - 3.0);
    }
    left = std::fmax(left, kHalfRoad + pit + kKerb + 1.0);
    const double lat[kPoints] = {-left,      -left,     -(kHalfRoad + pit + kKerb), -(kHalfRoad + pit),
                                 -kHalfRoad, kHalfRoad, kHalfRoad + kKerb,          right,
                                 right};
    const double z = c.Height(s), bank = std::tan(c.Bank(s));
    for (int k = 0; k < kPoints; k++) {
        q.lateral[k] = lat[k];
        q.height[k] = z + lat[k] * bank;
    }
    q.height[0] += kWall;
    q.height[kPoints - 1] += kWall;
    return q;
}

// ---- The world ---------------------------------------------------------------------

void SetLightTable(TrackMaterial* m) {
    m->colourEntryCount = 1;
    m->lightColumns = 1;
    m->lightRows = 1;
    m->colourEntries = static_cast<Colour*>(std::calloc(1, sizeof(Colour)));
    m->columnBounds = static_cast<int32_t*>(std::calloc(1, sizeof(int32_t)));
    m->lightValues = static_cast<uint32_t*>(std::calloc(1, sizeof(uint32_t)));
    m->colourEntries[0] = Colour{255, 255, 255, 0};
    m->columnBounds[0] = 65536;
    m->lightValues[0] = 0;
}

void AddMaterials(World* w) {
    struct Def {
        const char* name;
        Colour colour;
        uint8_t kind;  // the surface type of the wheels
    } defs[M_COUNT] = {
        {"asphalt", {92, 92, 98, 0}, 0}, {"kerb", {200, 40, 40, 0}, 1},
        {"grass", {60, 130, 50, 0}, 4},  {"gravel", {190, 170, 120, 0}, 8},
        {"wall", {150, 150, 150, 0}, 9}, {"pitlane", {104, 104, 110, 0}, 0},
    };
    w->materials = static_cast<TrackMaterial*>(std::calloc(M_COUNT, sizeof(TrackMaterial)));
    w->materialCount = M_COUNT;
    for (int i = 0; i < M_COUNT; i++) {
        TrackMaterial& m = w->materials[i];
        std::snprintf(m.name, sizeof m.name, "%s", defs[i].name);
        m.colour = defs[i].colour;
        m.kind = defs[i].kind;
        m.plainColour = 0xFFFFFF;
        m.alphaMode = 1;
        m.surfaceValues[5] = m.surfaceValues[6] = 2.0f;
        SetLightTable(&m);
    }
}

void AddPresets(World* w) {
    struct Def {
        uint8_t timeOfDay, weather;
        Colour ambient, sun;
        float sunHeading, sunElevation, fog;
    } defs[] = {
        {3, 0, {110, 115, 125, 0}, {255, 245, 225, 0}, 0.6f, 1.05f, 2500.0f},
        {4, 1, {115, 115, 120, 0}, {220, 215, 205, 0}, 2.2f, 0.7f, 1800.0f},
        {5, 2, {120, 120, 125, 0}, {180, 180, 185, 0}, 0.0f, 1.5707964f, 1200.0f},
    };
    const int n = int(sizeof defs / sizeof defs[0]);
    w->presets = static_cast<EnvironmentPreset*>(std::calloc(size_t(n), sizeof(EnvironmentPreset)));
    w->presetCount = n;
    for (int i = 0; i < n; i++) {
        EnvironmentPreset& p = w->presets[i];
        p.timeOfDay = defs[i].timeOfDay;
        p.weather = defs[i].weather;
        p.ambientColour = defs[i].ambient;
        p.sunColour = defs[i].sun;
        p.sunIntensity = 1.0f;
        p.ambientIntensity = 0.6f;
        p.sunHeading = defs[i].sunHeading;
        p.sunElevation = defs[i].sunElevation;
        p.fogDistance = defs[i].fog;
        p.fogColour = Colour{190, 200, 215, 0};
    }
}

// Lap distances of the loft stations: about 5 m apart, closer in tight
// corners, with the edges of every timing loft among them.
std::vector<double> Stations(const Centre& c, const std::vector<double>& checkpoints) {
    std::vector<double> cuts;
    for (double s : checkpoints) {
        cuts.push_back(c.Wrap(s - kCheckpointHalf));
        cuts.push_back(c.Wrap(s + kCheckpointHalf));
    }
    std::vector<double> out;
    for (size_t i = 0; i < c.pieces.size(); i++) {
        const Piece& p = c.pieces[i];
        const double ds = p.radius > 0 ? std::fmin(5.0, 0.15 * p.radius) : 5.0;
        const int n = int(std::ceil(p.length / ds));
        for (int k = 0; k < n; k++) out.push_back(c.starts[i] + p.length * k / n);
    }
    // Stations too near a cut give way to it.
    std::vector<double> kept;
    for (double s : out) {
        bool near = false;
        for (double t : cuts) near = near || std::fabs(c.Wrap(s - t + c.length / 2) - c.length / 2) < 1.0;
        if (!near) kept.push_back(s);
    }
    for (double t : cuts) kept.push_back(t);
    std::sort(kept.begin(), kept.end());
    return kept;
}

PointListObject* MakePanel(const Centre& c, double s, const Section& q, const Section& prev,
                           const Section& next, double dsPrev, double dsNext) {
    const Pose p = c.At(s);
    auto* panel = static_cast<PointListObject*>(CreatePointListObject(Fix(p.x), Fix(p.y)));
    panel->heading = static_cast<float>(p.heading - kPi / 2);
    panel->pointCount = kPoints;
    panel->points = static_cast<PanelPoint*>(std::calloc(kPoints, sizeof(PanelPoint)));
    for (int k = 0; k < kPoints; k++) {
        PanelPoint& pt = panel->points[k];
        pt.lateral = Fix(q.lateral[k]);
        pt.height = Fix(q.height[k]);
        // The slope along the loft from the neighbouring sections.
        pt.slope = static_cast<float>((next.height[k] - prev.height[k]) / (dsPrev + dsNext));
    }
    panel->points[0].tag = POINT_TAG_LEAST;
    panel->points[kPoints - 1].tag = POINT_TAG_GREATEST;
    return panel;
}

struct Timing {
    double s;
    uint8_t number;
    uint32_t mask;
};

ShapeMeshObject* MakeLoft(uint16_t start, uint16_t end, uint16_t kerbMaterial, uint16_t runoffRight,
                          const Timing* timing) {
    auto* m = static_cast<ShapeMeshObject*>(CreateShapeMeshObject());
    m->groupFlags = SHAPE_SOLID;
    m->startProfileIndex = start;
    m->endProfileIndex = end;
    m->startDirection = 1;
    m->endDirection = 2;
    m->stepLength = 1.0f;
    m->segmentCount = kPoints;
    m->segments = static_cast<ShapeSegment*>(std::calloc(kPoints, sizeof(ShapeSegment)));
    for (int k = 0; k < kPoints; k++) {
        ShapeSegment& g = m->segments[k];
        g.kind = (k == 0 || k == kPoints - 1) ? SEGMENT_CORNER : SEGMENT_STRAIGHT;
        g.startPoint = uint8_t(k);
        g.endPoint = uint8_t(kPoints - 1 - k);
    }
    // Faces from the greater lateral to the smaller one face up; the walls
    // face the road.
    struct F {
        uint16_t material;
        uint8_t first, second;
    } faces[] = {
        {M_GRASS, 2, 1},      {kerbMaterial, 3, 2}, {M_PIT, 4, 3},  {M_ASPHALT, 5, 4},
        {kerbMaterial, 6, 5}, {runoffRight, 7, 6},  {M_WALL, 1, 0}, {M_WALL, 8, 7},
    };
    const int n = int(sizeof faces / sizeof faces[0]);
    m->faceCount = uint8_t(n);
    m->faces = static_cast<ShapeFace*>(std::calloc(size_t(n), sizeof(ShapeFace)));
    for (int i = 0; i < n; i++) {
        m->faces[i].material = faces[i].material;
        m->faces[i].firstSegment = faces[i].first;
        m->faces[i].secondSegment = faces[i].second;
        m->faces[i].flags = FACE_SOLID;
    }
    if (timing) {
        m->checkpointNumber = timing->number;
        m->checkpointMask = timing->mask;
    }
    return m;
}

// A straight grid of columns x rows laid backwards from (s, lateral) in the
// direction of travel (reverse: the other way).
CurveObject* MakeGrid(const Centre& c, double s, double lateral, bool reverse, int columns, int rows,
                      double rowSpacing, double stagger, uint32_t flags, uint32_t configMask) {
    const Pose p = c.At(s);
    const double travel = p.heading + (reverse ? kPi : 0.0);
    const double rx = std::sin(p.heading), ry = -std::cos(p.heading);  // right of the lap direction
    auto* g = static_cast<CurveObject*>(CreateCurveObject(Fix(p.x + lateral * rx), Fix(p.y + lateral * ry)));
    g->gridFlags = flags;
    g->columns = uint8_t(columns);
    g->rows = uint8_t(rows);
    g->firstNumber = 1;
    g->heading = static_cast<float>(travel - kPi / 2);  // forward (-sin h, cos h)
    g->columnSpacing = 5.0f;
    g->rowSpacing = static_cast<float>(rowSpacing);
    g->stagger = static_cast<float>(stagger);
    g->configMask = configMask;
    return g;
}

void LayPath(const Centre& c, TrackPath* path, bool reverse) {
    const int n = int(std::lrint(c.length / 2.0));  // a node every 2 m
    path->flags = PATH_CLOSED_LAP | PATH_ROUTE;
    path->mainCount = n;
    path->mainNodes = new PathNode[size_t(n)];
    for (int i = 0; i < n; i++) {
        const double s = c.length * i / n;
        const Pose p = c.At(s);
        PathNode& node = path->mainNodes[i];
        node.x = Fix(p.x);
        node.y = Fix(p.y);
        node.z = Fix(c.Height(s));
        node.direction = {float(std::cos(p.heading)), float(std::sin(p.heading)), 0.0f};
        // Beside the pit lane the path takes the lane in, so that cars in it
        // are still found on the path.
        node.leftLimit = float(-(kHalfRoad + PitWidth(c, s) + kKerb));
        node.rightLimit = float(kHalfRoad + kKerb);
        node.leftEdge = float(-kHalfRoad);
        node.rightEdge = float(kHalfRoad);
    }
    // The pit lane: the first side chain, along the lane's middle.
    const double pitMiddle = -(kHalfRoad + kPitLane / 2);
    const int m = int(std::lrint((kPitEnd - kPitStart - 2 * kPitRamp) / 2.0));
    path->side1Count = m;
    path->side1Nodes = new PathNode[size_t(m)];
    for (int i = 0; i < m; i++) {
        const double s = kPitStart + kPitRamp + 2.0 * i;
        const Pose p = c.At(s);
        PathNode& node = path->side1Nodes[i];
        node.x = Fix(p.x + pitMiddle * std::sin(p.heading));
        node.y = Fix(p.y - pitMiddle * std::cos(p.heading));
        node.z = Fix(c.Height(s) + pitMiddle * std::tan(c.Bank(s)));
        node.direction = {float(std::cos(p.heading)), float(std::sin(p.heading)), 0.0f};
        node.leftLimit = node.leftEdge = float(-kPitLane / 2);
        node.rightLimit = node.rightEdge = float(kPitLane / 2);
    }
    if (reverse) {
        TrackPath::ReverseNodes(path->mainNodes, path->mainCount);
        TrackPath::ReverseNodes(path->side1Nodes, path->side1Count);
    }
    // The computer drivers' side line follows the lane from its first node.
    if (m > 0) path->side1Nodes[0].flags = PATH_NODE_SIDE_LINE_START;
}

// The track cameras: twelve camera points beside the lap, each filming the
// stretch of road around it. The stretches are the area table: a strip of
// triangles along the centre line, wide enough for the run-off on both
// sides (narrower on the inside of a tight bend, so that the strip does not
// fold over itself), each triangle naming the camera of its stretch.
constexpr int kTrackCameras = 12;
constexpr double kCameraOffset = 30.0;  // m from the centre line, beyond the walls
constexpr double kCameraHeight = 7.0;   // m above the road
constexpr double kAreaLeft = 24.0, kAreaRight = 30.0;
constexpr double kAreaStraightStep = 30.0;  // m between the strip's stations on straights
constexpr double kAreaBendStep = 0.12;      // of a bend's radius
constexpr float kAreaHeight = -100.0f;      // below the whole track

bool AddTrackCameras(World* w, const Centre& c) {
    const double zone = c.length / kTrackCameras;
    int32_t cameraIndex[kTrackCameras];
    for (int k = 0; k < kTrackCameras; ++k) {
        const double s = kFinish + (k + 0.5) * zone;
        const Pose p = c.At(s);
        // Outside the bend (on the right of a straight).
        const int piece = c.PieceAt(c.Wrap(s));
        const double side = c.pieces[size_t(piece)].angleDegrees > 0 ? 1.0 : (c.pieces[size_t(piece)].angleDegrees < 0 ? -1.0 : 1.0);
        const double l = side * kCameraOffset;
        auto* cam = new TrackCameraObject(Fix(p.x + l * std::sin(p.heading)), Fix(p.y - l * std::cos(p.heading)));
        cam->height = static_cast<float>(c.Height(s) + kCameraHeight);
        cam->heading = static_cast<float>(p.heading);
        cameraIndex[k] = w->objectCount;
        if (!w->AppendObject(cam)) return false;
    }
    // The strip's stations.
    std::vector<double> stations;
    for (double s = 0.0; s < c.length;) {
        stations.push_back(s);
        const double r = c.Radius(s);
        const double step = r > 0.0 ? std::fmax(3.0, std::fmin(kAreaStraightStep, kAreaBendStep * r)) : kAreaStraightStep;
        // A station at every piece's start, so that no chord cuts a bend.
        const int piece = c.PieceAt(s);
        const double next = piece + 1 < int(c.pieces.size()) ? c.starts[size_t(piece) + 1] : c.length;
        s = s + step < next - 0.5 ? s + step : next;
    }
    const int n = int(stations.size());
    if (2 * n > WORLD_MAX_AREA_VERTICES || 2 * n > WORLD_MAX_AREA_TRIANGLES) return false;
    for (int i = 0; i < n; ++i) {
        const double s = stations[size_t(i)];
        const Pose p = c.At(s);
        const double r = c.Radius(s);
        const double turn = c.pieces[size_t(c.PieceAt(s))].angleDegrees;
        const double left = turn > 0 && r > 0 ? std::fmin(kAreaLeft, 0.8 * r) : kAreaLeft;
        const double right = turn < 0 && r > 0 ? std::fmin(kAreaRight, 0.8 * r) : kAreaRight;
        // Vertex 2i on the left, 2i + 1 on the right (lateral l: right of the heading).
        w->areaVertices[2 * i] = AreaVertex{Fix(p.x - left * std::sin(p.heading)), Fix(p.y + left * std::cos(p.heading))};
        w->areaVertices[2 * i + 1] =
            AreaVertex{Fix(p.x + right * std::sin(p.heading)), Fix(p.y - right * std::cos(p.heading))};
    }
    w->areaVertexCount = 2 * n;
    w->areaTriangleCount = 0;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const double mid = stations[size_t(i)] + c.Wrap(stations[size_t(j)] - stations[size_t(i)]) / 2.0;
        const int k = int(c.Wrap(mid - kFinish) / zone) % kTrackCameras;
        const uint16_t camera = static_cast<uint16_t>(cameraIndex[k]);
        const uint16_t l0 = uint16_t(2 * i), r0 = uint16_t(2 * i + 1), l1 = uint16_t(2 * j), r1 = uint16_t(2 * j + 1);
        // Counter-clockwise: right, ahead right, ahead left; right, ahead left, left.
        w->areaTriangles[w->areaTriangleCount++] = AreaTriangle{{r0, r1, l1}, camera, kAreaHeight};
        w->areaTriangles[w->areaTriangleCount++] = AreaTriangle{{r0, l1, l0}, camera, kAreaHeight};
    }
    return true;
}

bool BuildWorld(World* w) {
    const Centre c;
    std::snprintf(w->trackName, sizeof w->trackName, "%s", TrackTable[0].name);
    std::snprintf(w->shortName, sizeof w->shortName, "%s", TrackTable[0].code);
    AddMaterials(w);
    AddPresets(w);
    w->clockColour = Colour{200, 100, 0, 0};
    const Colour objectColours[WORLD_OBJECT_COLOURS] = {{160, 160, 160, 0}, {148, 148, 148, 0},
                                                        {137, 61, 40, 0},   {27, 69, 124, 0},
                                                        {50, 86, 57, 0},    {145, 121, 47, 0}};
    for (int i = 0; i < WORLD_OBJECT_COLOURS; i++) w->objectColours[i] = objectColours[i];

    // Two configurations: the lap, and the same road the other way round.
    w->configurationCount = 2;
    w->configurations = static_cast<WorldConfiguration*>(std::calloc(2, sizeof(WorldConfiguration)));
    for (int k = 0; k < 2; k++) {
        WorldConfiguration& cfg = w->configurations[k];
        std::snprintf(cfg.name, sizeof cfg.name, "%s", TrackTable[0].configurationNames[k]);
        cfg.lightBlockWidth = 24;
        cfg.lightBlockHeight = 6;
        cfg.path = new TrackPath();
        LayPath(c, cfg.path, k == 1);
    }

    // The lap line and two split points of each configuration; the other
    // way round they lie elsewhere, each on a loft of its own.
    const uint32_t first = 1u << 1, second = 1u << 2;
    const Timing timings[] = {
        {kFinish, 1, first | second},
        {kFinish + c.length / 3.0, 2, first},
        {kFinish + 2.0 * c.length / 3.0, 3, first},
        {kFinish - 0.30 * c.length, 2, second},
        {kFinish - 0.62 * c.length, 3, second},
    };
    std::vector<double> lines;
    for (const Timing& t : timings) lines.push_back(t.s);
    const std::vector<double> stations = Stations(c, lines);
    const int n = int(stations.size());

    // Panels first (objects 0..n-1), then the lofts between them.
    std::vector<Section> sections;
    for (double s : stations) sections.push_back(SectionAt(c, s));
    for (int i = 0; i < n; i++) {
        const int a = (i + n - 1) % n, b = (i + 1) % n;
        const double dsPrev = c.Wrap(stations[size_t(i)] - stations[size_t(a)]);
        const double dsNext = c.Wrap(stations[size_t(b)] - stations[size_t(i)]);
        if (!w->AppendObject(MakePanel(c, stations[size_t(i)], sections[size_t(i)], sections[size_t(a)],
                                       sections[size_t(b)], dsPrev, dsNext)))
            return false;
    }
    for (int i = 0; i < n; i++) {
        const double s0 = stations[size_t(i)];
        const double mid = s0 + c.Wrap(stations[size_t((i + 1) % n)] - s0) / 2.0;
        const Timing* timing = nullptr;
        for (const Timing& t : timings)
            if (std::fabs(c.Wrap(mid - t.s + c.length / 2) - c.length / 2) < kCheckpointHalf) timing = &t;
        // Kerbs in the corners; gravel beyond the hairpin and turn 1.
        const bool corner = InCorner(c, mid);
        const int piece = c.PieceAt(c.Wrap(mid));
        const bool gravel = piece == 1 || piece == 7;
        if (!w->AppendObject(MakeLoft(uint16_t(i), uint16_t((i + 1) % n), corner ? M_KERB : M_ASPHALT,
                                      gravel ? M_GRAVEL : M_GRASS, timing)))
            return false;
    }

    // Start grids for the largest field (two columns, 8 m between cars,
    // half a slot offset), pit positions 12 m apart in the lane, the lane's
    // speed limit.
    const double pitMiddle = -(kHalfRoad + kPitLane / 2);
    constexpr int kGridRows = (RACE_PLAYER_SLOTS + 1) / 2;
    w->AppendObject(MakeGrid(c, kFinish - 10.0, 0.0, false, 2, kGridRows, 16.0, 8.0, 0, first));
    // The club loop's grid runs towards turn 1 and is closer packed to end
    // before it; its pits start near the lane's exit to hold every car.
    w->AppendObject(MakeGrid(c, kFinish + 10.0, 0.0, true, 2, kGridRows, 12.0, 6.0, 0, second));
    w->AppendObject(
        MakeGrid(c, kFinish + 150.0, pitMiddle, false, 1, RACE_PLAYER_SLOTS, 12.0, 0.0, GRID_PIT, first));
    w->AppendObject(
        MakeGrid(c, kPitStart + kPitRamp + 5.0, pitMiddle, true, 1, RACE_PLAYER_SLOTS, 12.0, 0.0, GRID_PIT, second));
    const double zoneMiddle = (kPitStart + kPitEnd) / 2.0;
    const Pose zp = c.At(zoneMiddle);
    auto* zone = new SpeedZoneObject(Fix(zp.x + pitMiddle * std::sin(zp.heading)),
                                     Fix(zp.y - pitMiddle * std::cos(zp.heading)));
    zone->speedLimit = 60;
    zone->heading = static_cast<float>(zp.heading);
    zone->halfLength = static_cast<float>((kPitEnd - kPitStart) / 2.0 - kPitRamp / 2.0);
    zone->halfWidth = static_cast<float>(kPitLane / 2.0);
    w->AppendObject(zone);

    // Cones along the line between the road and the pit exit.
    std::vector<PlacedModel> cones;
    for (double s = kPitEnd - 50.0; s <= kPitEnd; s += 10.0) {
        const Pose p = c.At(s);
        const double l = -(kHalfRoad + 0.3);
        cones.push_back({20, p.x + l * std::sin(p.heading), p.y - l * std::cos(p.heading),
                         SectionAt(c, s).height[4], p.heading});
    }
    if (!PlaceModels(w, cones.data(), int(cones.size()))) return false;
    static const Centre* placeOn;
    placeOn = &c;
    if (!AddTrackScenery(
            w,
            [](double s, double l) {
                const Pose p = placeOn->At(s);
                return TrackPlace{p.x + l * std::sin(p.heading), p.y - l * std::cos(p.heading), p.heading};
            },
            kFinish, c.length, M_KERB))
        return false;

    return AddTrackCameras(w, c);
    return true;
}

// The track selection's outline and length of a configuration:
// data/smx/<code><n>.pth with the lap path's nodes (16.16 position, then
// direction, the on-path band and the road edges).
bool WritePathFile(World* w, int configuration) {
    const TrackPath* path = w->lapPath ? w->lapPath : w->routePath;
    if (!path || path->mainCount <= 0) return true;
    if (!plat::MakeDirectory("data/smx")) return false;
    char name[64];
    std::snprintf(name, sizeof name, "data\\smx\\%s%d.pth", w->shortName, configuration);
    DataFile f;
    if (!f.CreateWriteSafe(nullptr, name, "VKRPTH", 0)) return false;
    f.WriteInt(path->mainCount);
    f.WriteInt(path->finishNode >= 0 ? path->finishNode : 0);
    for (int32_t i = 0; i < path->mainCount; ++i) {
        const PathNode& n = path->mainNodes[i];
        f.WriteInt(n.x);
        f.WriteInt(n.y);
        f.WriteInt(n.z);
        f.WriteFloat(n.direction.x);
        f.WriteFloat(n.direction.y);
        f.WriteFloat(n.direction.z);
        f.WriteFloat(n.leftLimit);
        f.WriteFloat(n.rightLimit);
        f.WriteFloat(n.leftEdge);
        f.WriteFloat(n.rightEdge);
    }
    return f.Close();
}

}  // namespace

bool WriteTrackContent() {
    if (!plat::MakeDirectory("data/wld") || !plat::MakeDirectory("data/knw")) {
        std::fprintf(stderr, "vkr_content: cannot create the track folders\n");
        return false;
    }
    BuildSinCosTables();
    auto* w = new World();
    bool ok = BuildWorld(w);
    const char* error = "the world could not be built";
    if (ok) {
        char world[64], lights[64], vis[64];
        std::snprintf(world, sizeof world, "data\\wld\\%s.wld", w->trackName);
        std::snprintf(lights, sizeof lights, "data\\wld\\%s.lgh", w->shortName);
        std::snprintf(vis, sizeof vis, "data\\wld\\%s.vis", w->shortName);
        ok = WriteWorldFiles(w, WorldFileNames{world, lights, vis}, &error);
    }
    // The path side data of each configuration: the rubber points' defaults.
    for (int k = 1; ok && k <= w->configurationCount; k++) {
        w->configuration = k;
        w->SelectPaths();
        for (int32_t i = 0; w->lapPath && i < w->lapPath->mainCount; i++)
            w->lapPath->mainNodes[i].SetDefaultRubber();
        ok = w->SavePathSideData();
        error = "the path side data could not be written";
        if (ok) {
            ok = WritePathFile(w, k);
            error = "the path file could not be written";
        }
    }
    if (!ok) std::fprintf(stderr, "vkr_content: track %s: %s\n", TrackTable[0].name, error ? error : "");
    delete w;
    return ok;
}

}  // namespace content
