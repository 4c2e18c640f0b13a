// Lathe shapes: reading, the revolved mesh builds and the six-segment hull.
#include "car/lathe.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/datafile.h"
#include "car/physics.h"
#include "car/vecops.h"
#include "platform/system.h"

const char* LatheShapeReadError = "";

namespace {

int32_t ToFix(float metres) { return static_cast<int32_t>(std::lrint(metres * 65536.0f)); }

// The segment count and producer byte of a level-of-detail record.
uint16_t LevelSegments(const void* levelRecord) {
    uint16_t n;
    std::memcpy(&n, static_cast<const uint8_t*>(levelRecord) + LATHE_LEVEL_SEGMENTS_OFFSET, 2);
    return n;
}

uint8_t LevelByte(const void* levelRecord) {
    return static_cast<const uint8_t*>(levelRecord)[LATHE_LEVEL_BYTE_OFFSET];
}

bool ReadEdge(DataFile* f, int32_t pointCount, LatheEdge* e) {
    e->material = static_cast<uint16_t>(f->ReadShort());
    e->flags = static_cast<uint8_t>(f->ReadByte());
    e->textureFlag = static_cast<uint8_t>(f->ReadByte());
    e->textureValue = static_cast<uint16_t>(f->ReadShort());
    int32_t a = f->ReadByte();
    int32_t b = f->ReadByte();
    if (a == b) {
        if (!f->Holds(2, 4)) {
            LatheShapeReadError = "Lathe shape edge cut short";
            return false;
        }
        a = f->ReadInt();
        b = f->ReadInt();
    }
    if (a < 0 || b < 0 || a >= pointCount || b >= pointCount || a > 255 || b > 255) {
        LatheShapeReadError = "Lathe shape edge names a point it does not have";
        return false;
    }
    e->a = static_cast<uint8_t>(a);
    e->b = static_cast<uint8_t>(b);
    return true;
}

}  // namespace

LatheShape::LatheShape() : PointList2D(), edgeCount(0), shapeByte(0), spare{0, 0}, edges(nullptr) { Clear(); }

LatheShape::~LatheShape() { delete[] edges; }

void LatheShape::Clear() {
    PointList2D::Clear();
    edgeCount = 0;
    shapeByte = LATHE_DEFAULT_SHAPE_BYTE;
    spare[0] = spare[1] = 0;
    edges = nullptr;
    std::memset(name, 0, sizeof name);
}

void LatheShape::Free() {
    delete[] edges;
    edges = nullptr;
    edgeCount = 0;
    PointList2D::Free();
}

bool LatheShape::Read(DataFile* file, int32_t version) {
    if (!file->Holds(LATHE_NAME_BYTES + 8, 1)) {
        LatheShapeReadError = "Lathe shape cut short";
        return false;
    }
    char readName[LATHE_NAME_BYTES];
    file->ReadBlock(readName, LATHE_NAME_BYTES);
    readName[LATHE_NAME_BYTES - 1] = 0;
    const uint8_t readShape = static_cast<uint8_t>(file->ReadByte());
    file->Skip(3);
    file->ReadInt();

    PointList2D profile;
    if (!profile.Read(file, version)) {
        LatheShapeReadError = "Lathe shape profile has a bad point count";
        return false;
    }
    if (!file->Holds(4, 1)) {
        LatheShapeReadError = "Lathe shape cut short";
        return false;
    }
    const int n = file->ReadByte();
    file->Skip(3);
    if (!file->Holds(n, sizeof(LatheEdge))) {
        LatheShapeReadError = "Lathe shape has a bad edge count";
        return false;
    }
    LatheEdge* read = nullptr;
    if (n > 0) {
        read = new (std::nothrow) LatheEdge[n];
        if (!read) {
            LatheShapeReadError = "Out of memory for lathe shape";
            return false;
        }
        for (int i = 0; i < n; ++i) {
            if (!ReadEdge(file, profile.count, &read[i])) {
                delete[] read;
                return false;
            }
        }
    }

    Free();
    count = profile.count;
    points = profile.points;
    profile.Clear();
    edges = read;
    edgeCount = static_cast<uint8_t>(n);
    shapeByte = readShape;
    std::memcpy(name, readName, sizeof name);
    return true;
}

void LatheShape::EdgeNormals(FixVec* out, const FixMat* m, float s, float c) const {
    for (int e = 0; e < edgeCount; ++e) {
        const Vec2f& pa = points[edges[e].a];
        const Vec2f& pb = points[edges[e].b];
        const float r = (pa.y - pb.y) * 65536.0f;
        const float z = (pb.x - pa.x) * 65536.0f;
        FixVec v{static_cast<int32_t>(-std::lrint(r * s)), static_cast<int32_t>(std::lrint(r * c)),
                 static_cast<int32_t>(std::lrint(z))};
        FixVec turned;
        FixMat::TransformVector(m, &v, &turned);
        FixVec::Normalise(&turned);
        out[2 * e] = turned;
        out[2 * e + 1] = turned;
    }
}

bool LatheShape::Revolve(const FixTransform* placement, MeshProducer* target, bool wantsNormals,
                         const float values[2], const void* levelRecord, int32_t colour, int mode) const {
    const int n = LevelSegments(levelRecord);
    if (count <= 0 || n <= 0) return false;
    for (int e = 0; e < edgeCount; ++e)
        if (edges[e].a >= count || edges[e].b >= count) return false;
    FixVec* ring = new (std::nothrow) FixVec[count];
    FixVec* normals = nullptr;
    if (wantsNormals && edgeCount) normals = new (std::nothrow) FixVec[2 * edgeCount];
    if (!ring || (wantsNormals && edgeCount && !normals)) {
        delete[] ring;
        delete[] normals;
        return false;
    }

    float largest = 0.0f;
    for (int i = 0; i < count; ++i) {
        const FixVec q{0, ToFix(points[i].x), ToFix(points[i].y)};
        FixTransform::Apply(placement, &q, &ring[i]);
        if (points[i].x > largest) largest = points[i].x;
    }
    if (normals) EdgeNormals(normals, &placement->m, 0.0f, 1.0f);

    bool started = MeshProducerBegin(target, values, edgeCount, edges, count, ring, normals, n,
                                     LevelByte(levelRecord), colour, largest / static_cast<float>(n), 1.0f,
                                     mode);
    if (started) {
        const float step = 6.2831855f / static_cast<float>(n);
        float angle = 0.0f;
        for (int k = 1; k <= n; ++k) {
            angle += step;
            const float s = std::sin(angle);
            const float c = std::cos(angle);
            if (normals) EdgeNormals(normals, &placement->m, s, c);
            if (k == n) {
                MeshProducerAddRing(target, nullptr, normals);
                break;
            }
            for (int i = 0; i < count; ++i) {
                const float x = points[i].x;
                const FixVec q{ToFix(-x * s), ToFix(x * c), ToFix(points[i].y)};
                FixTransform::Apply(placement, &q, &ring[i]);
            }
            MeshProducerAddRing(target, ring, normals);
        }
    }
    delete[] ring;
    delete[] normals;
    return started;
}

bool LatheShape::BuildMesh(const FixTransform* placement, MeshProducer* producer, const void* levelRecord,
                           const float* material, LevelMesh* end, int32_t colour, uint8_t flags) const {
    plat::ResetFloatingPoint();
    MeshProducer* target = nullptr;
    int wantsNormals = 0;
    float values[2] = {0.0f, 0.0f};
    if (!MeshProducerDefaultMaterial(producer, &target, &wantsNormals, values, material, (flags >> 3) & 1))
        return false;
    if (!Revolve(placement, target, wantsNormals != 0, values, levelRecord, colour, 0)) return false;
    return MeshProducerEmitDefault(producer, end, material, (flags >> 4) & 1);
}

bool LatheShape::BuildModelMesh(LevelMesh* output, const void* levelRecord, float scale) const {
    plat::ResetFloatingPoint();
    MeshProducer* target = nullptr;
    int wantsNormals = 0;
    float ignored[2] = {0.0f, 0.0f};
    if (!MeshProducerDefaultMaterial(nullptr, &target, &wantsNormals, ignored, nullptr, 0)) return false;
    FixTransform placement;
    FixMat::SetScale(&placement.m, ToFix(scale));
    placement.t = FixVec{0, 0, 0};
    const float values[2] = {0.0f, 0.0f};
    if (!Revolve(&placement, target, true, values, levelRecord, 0, 1)) return false;
    return MeshBuilderAddObject(output);
}

const char* LatheShape::BuildHull(PhysicsObject* body, float scale) const {
    // Use counts: 6 for a point revolved into six, 1 for a point on the axis.
    uint8_t use[LATHE_HULL_PROFILE_POINTS] = {};
    int triangles = 0;
    for (int e = 0; e < edgeCount; ++e) {
        const LatheEdge& edge = edges[e];
        if (!(edge.flags & LATHE_EDGE_SOLID)) continue;
        if (edge.a >= LATHE_HULL_PROFILE_POINTS || edge.b >= LATHE_HULL_PROFILE_POINTS)
            return kLatheProfileTooLong;
        if (edge.a >= count || edge.b >= count) return kLatheUnusableSurface;
        const bool axisA = points[edge.a].x == 0.0f;
        const bool axisB = points[edge.b].x == 0.0f;
        if (axisA && axisB) return kLatheUnusableSurface;
        use[edge.a] = axisA ? 1 : LATHE_HULL_SEGMENTS;
        use[edge.b] = axisB ? 1 : LATHE_HULL_SEGMENTS;
        triangles += (axisA || axisB) ? 6 : 12;
    }
    if (triangles > LATHE_HULL_MAX_TRIANGLES) return kLatheTooManyTriangles;
    if (triangles == 0) return kLatheNoTriangles;
    int pointTotal = 0;
    for (uint8_t u : use) pointTotal += u;
    if (pointTotal > LATHE_HULL_MAX_POINTS) return kLatheTooManyPoints;

    // ringIndex[k][i]: the hull point of profile point i in ring k.
    int32_t ringIndex[LATHE_HULL_SEGMENTS][LATHE_HULL_PROFILE_POINTS];
    Vec3f local[LATHE_HULL_MAX_POINTS];
    int made = 0;
    for (int i = 0; i < LATHE_HULL_PROFILE_POINTS && i < count; ++i) {
        if (!use[i]) continue;
        local[made] = Vec3f{0.0f, scale * points[i].x, scale * points[i].y};
        for (int k = 0; k < LATHE_HULL_SEGMENTS; ++k) ringIndex[k][i] = made;
        ++made;
    }
    const float step = 6.2831855f * 0.16666667f;
    float angle = 0.0f;
    for (int k = 1; k < LATHE_HULL_SEGMENTS; ++k) {
        angle += step;
        const float s = std::sin(angle);
        const float c = std::cos(angle);
        for (int i = 0; i < LATHE_HULL_PROFILE_POINTS && i < count; ++i) {
            if (use[i] != LATHE_HULL_SEGMENTS) continue;
            const float x = points[i].x;
            local[made] = Vec3f{-s * scale * x, c * scale * x, scale * points[i].y};
            ringIndex[k][i] = made;
            ++made;
        }
    }

    int32_t corners[LATHE_HULL_MAX_TRIANGLES][3];
    int faces = 0;
    for (int k = 1; k <= LATHE_HULL_SEGMENTS; ++k) {
        const int32_t* prev = ringIndex[k - 1];
        const int32_t* cur = ringIndex[k % LATHE_HULL_SEGMENTS];
        for (int e = 0; e < edgeCount; ++e) {
            const LatheEdge& edge = edges[e];
            if (!(edge.flags & LATHE_EDGE_SOLID)) continue;
            const int a = edge.a, b = edge.b;
            auto add = [&](int32_t p, int32_t q, int32_t r) {
                corners[faces][0] = p;
                corners[faces][1] = q;
                corners[faces][2] = r;
                ++faces;
            };
            if (points[a].x == 0.0f) {
                add(prev[a], prev[b], cur[b]);
            } else if (points[b].x == 0.0f) {
                add(prev[a], prev[b], cur[a]);
            } else {
                add(prev[a], prev[b], cur[a]);
                add(prev[b], cur[b], cur[a]);
            }
        }
    }

    // A face without area (an edge between two points at the same place)
    // has no normal: such a profile gets no hull rather than a broken one.
    for (int f = 0; f < faces; ++f) {
        Vec3f n = vecops::Cross(vecops::Sub(local[corners[f][1]], local[corners[f][0]]),
                                vecops::Sub(local[corners[f][2]], local[corners[f][0]]));
        if (!Vec3f::Normalise(&n)) return kLatheUnusableSurface;
    }

    if (!body->CreatePoints(local, made)) return kLatheOutOfMemory;
    if (!body->CreateFaces(corners, faces)) {
        body->CreatePoints(nullptr, 0);
        return kLatheOutOfMemory;
    }
    return kLatheHullOk;
}
