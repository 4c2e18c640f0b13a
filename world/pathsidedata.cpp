// The path side data file of the current closed-lap path: the lateral
// offset and weight of the three rubber points of every main node, kept in
// the knowledge folder under the track code.
#include <cmath>
#include <cstdio>

#include "base/datafile.h"
#include "base/language.h"
#include "base/services.h"
#include "world/path.h"
#include "world/services.h"
#include "world/world.h"

namespace {

constexpr const char* kMagic = "QXTRST";
constexpr int32_t kVersion = 246;
constexpr int32_t kBytesPerNode = PATH_RUBBER_POINTS * 8;

// The lap path when a configuration is selected; else none.
TrackPath* SideDataPath(const World* world) {
    if (world->configuration <= 0 || !world->lapPath) return nullptr;
    return world->lapPath;
}

void SideDataName(const World* world, char* out, int size) {
    char code[24];
    FormatTrackCode(code, int32_t(sizeof code), world->shortName, world->configuration,
                    int32_t(world->variant & 3));
    std::snprintf(out, size_t(size), "data\\knw\\%s.trs", code);
}

void SetDefaults(TrackPath* path) {
    for (int32_t i = 0; i < path->mainCount; ++i) path->mainNodes[i].SetDefaultRubber();
}

}  // namespace

void World::LoadPathSideData() {
    TrackPath* path = SideDataPath(this);
    if (!path) return;
    char name[64];
    SideDataName(this, name, int(sizeof name));
    DataFile file;
    int32_t version = 0;
    if (!file.OpenRead(nullptr, name, kMagic, &version, kVersion, false)) {
        SetDefaults(path);
        return;
    }
    const int32_t count = file.ReadInt();
    if (count != path->mainCount) {
        ShowMessage(nullptr, "Path info changed");
        SetDefaults(path);
    } else if (!file.Holds(count, kBytesPerNode)) {
        ShowMessage2(nullptr, Tx(TX_3g_filecorr), name);
        SetDefaults(path);
    } else {
        for (int32_t i = 0; i < count; ++i)
            for (RubberPoint& r : path->mainNodes[i].rubber) {
                r.lateral = file.ReadFloat();
                r.weight = file.ReadFloat();
            }
    }
    file.Close();
}

bool World::SavePathSideData() {
    const TrackPath* path = SideDataPath(this);
    if (!path) return false;
    char name[64];
    SideDataName(this, name, int(sizeof name));
    DataFile file;
    if (!file.CreateWriteSafe(nullptr, name, kMagic, kVersion)) {
        MsgWarnBeep(name);
        return false;
    }
    file.WriteInt(path->mainCount);
    for (int32_t i = 0; i < path->mainCount; ++i)
        for (const RubberPoint& r : path->mainNodes[i].rubber) {
            file.WriteFloat(r.lateral);
            file.WriteFloat(r.weight);
        }
    if (!file.Close()) {
        MsgWarnBeep(name);
        return false;
    }
    return true;
}

namespace {
// Each pass over a node takes this share of the way to full weight, and
// moves its nearest rubber point this share of the way to the line driven:
// a line driven by a few hundred cars is darkened, one car leaves a trace.
constexpr float kLearnWeight = 1.0f / 512.0f;
constexpr float kLearnMove = 1.0f / 64.0f;
}  // namespace

void PathNode::LearnDrivenLine(float lateral) {
    if (!(lateral == lateral)) return;  // not a number: nothing is learnt
    int nearest = 0;
    for (int k = 1; k < PATH_RUBBER_POINTS; ++k)
        if (std::fabs(rubber[k].lateral - lateral) < std::fabs(rubber[nearest].lateral - lateral)) nearest = k;
    RubberPoint& r = rubber[nearest];
    r.weight += (1.0f - r.weight) * kLearnWeight;
    float moved = r.lateral + (lateral - r.lateral) * kLearnMove;
    if (nearest > 0 && moved < rubber[nearest - 1].lateral) moved = rubber[nearest - 1].lateral;
    if (nearest < PATH_RUBBER_POINTS - 1 && moved > rubber[nearest + 1].lateral)
        moved = rubber[nearest + 1].lateral;
    r.lateral = moved;
}
