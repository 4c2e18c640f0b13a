// Wind-turned models, standing human figures and crowds: their behaviour
// while a session runs (figures are made at its start from the human model
// and freed at its end) and their drawing.
#include <cmath>
#include <cstdlib>
#include <new>

#include "base/fixmath.h"
#include "base/floatmath.h"
#include "base/services.h"
#include "base/view.h"
#include "world/sceneryobjects.h"
#include "world/services.h"
#include "world/windmesh.h"
#include "world/world.h"

namespace {

constexpr int ROTOR_MAX_TICKS = 4;
// Rotor turn per race step and m/s of wind: 0.01 s x 6956.81 angle units
// per second per m/s (about one turn a second in 9.4 m/s of wind).
constexpr float ROTOR_RATE = 0.01f * 6956.81f;
constexpr float RADIANS_TO_ANGLE = 10430.0f;  // 16-bit angle units per radian
constexpr int32_t FIGURE_VIEW_RADIUS = 2 * 65536;

uint8_t RaceStepByte() { return static_cast<uint8_t>(RaceStepCounter(CurrentRaceSession()) & 0xFF); }

// heading x 10430 cut toward zero, as a 16-bit angle.
uint32_t HeadingAngle(float heading) {
    const float a = heading * RADIANS_TO_ANGLE;
    if (!(std::fabs(a) < 2.0e9f)) return 0;
    return static_cast<uint32_t>(static_cast<int32_t>(a)) & 0xFFFFu;
}

FixVec RelativeToCamera(const FixVec& p) {
    const Camera* cam = CurrentCamera;
    if (!cam) return p;
    return FixVec{WrapSub(p.x, cam->position.x), WrapSub(p.y, cam->position.y),
                  WrapSub(p.z, cam->position.z)};
}

int32_t ScaledDistance(const FixVec& rel) {
    const double len = std::sqrt(double(rel.x) * rel.x + double(rel.y) * rel.y + double(rel.z) * rel.z);
    return RoundToInt32(static_cast<float>(len * EngineLodDistanceScale()));
}

// Draws a usable variant of the record (bit 0 of its flags, and when a group
// is given its group bit and the pose value within its range); -1 when none
// turned up in the allowed draws.
int DrawVariant(int record, int group, float value) {
    const int count = HumanVariantCount(record);
    if (count <= 0) return -1;
    for (int tries = 0; tries < FIGURE_VARIANT_TRIES; tries++) {
        const int v = NextSharedRandom() % count;
        FigureVariant info{};
        if (!HumanVariantOf(record, v, &info)) continue;
        if (group < 0) {
            if (info.flags & 1) return v;
            continue;
        }
        if (!(info.groupMask & (1u << (group & 31)))) continue;
        if (info.minimum == info.maximum || (value >= info.minimum && value < info.maximum)) return v;
    }
    return -1;
}

}  // namespace

// ---- Wind-turned models -------------------------------------------------------

uint16_t ModelObject::TurnRotor(uint16_t angle, uint8_t lastByte, uint8_t nowByte, float windStrength) {
    int ticks = static_cast<uint8_t>(nowByte - lastByte);
    if (ticks > ROTOR_MAX_TICKS) ticks = ROTOR_MAX_TICKS;
    const int32_t turn = RoundToInt32(ROTOR_RATE * windStrength * static_cast<float>(ticks));
    return static_cast<uint16_t>((angle - turn) & 0xFFFF);
}

void ModelObject::Draw(int32_t, int32_t, int32_t) {
    if (!nodeTree) nodeTree = SceneCreateModelTree(modelIndex);
    if (!nodeTree) return;
    const uint8_t now = RaceStepByte();
    const float strength = CurrentWorld ? CurrentWorld->wind[5] : 0.0f;
    rotorAngle = TurnRotor(rotorAngle, lastStepByte, now, strength);
    lastStepByte = now;
    SceneSetRotor(nodeTree, rotorAngle);
    if (CurrentWorld) CurrentWorld->AddToFrameDrawList(this);
}

void ModelObject::DrawPass2() {
    if (!nodeTree) return;
    FixTransform at{};
    const float heading = CurrentWorld ? CurrentWorld->wind[1] : 0.0f;
    FixMat::RotationZ(&at.m, static_cast<uint32_t>(RoundToInt32(heading * RADIANS_TO_ANGLE)) & 0xFFFFu);
    at.t = RelativeToCamera(position);
    SceneDrawModelTree(nodeTree, &at);
}

// ---- Standing figures ------------------------------------------------------------

void HumanFigureObject::FreeData() { FreeFigure(); }

void HumanFigureObject::CreateFigure() {
    FreeFigure();
    const int record = HumanDefaultRecord();
    if (record < 0) return;
    figure = CreateHumanPose();
    if (!figure) return;
    FixMat::RotationZ(&placement.m, HeadingAngle(heading));
    placement.t = FixVec{x, y, RoundToInt32(height * 65536.0f)};
    const int variant = HumanVariantCount(record) > 0 ? DrawVariant(record, -1, 0.0f) : -1;
    if (!HumanPoseFromVariant(figure, record, variant, 0.0f)) FreeFigure();
}

void HumanFigureObject::FreeFigure() {
    if (figure) DestroyHumanPose(figure);
    figure = nullptr;
}

void HumanFigureObject::Draw(int32_t cx, int32_t cy, int32_t cz) {
    if (!figure) return;
    const int level = HumanPoseLevelFor(figure, ScaledDistance(FixVec{cx, cy, cz}));
    if (level < 0) return;
    chosenLevel = static_cast<uint8_t>(level);
    if (CurrentWorld) CurrentWorld->AddToFrameDrawList(this);
}

void HumanFigureObject::DrawPass2() {
    if (!figure) return;
    FixTransform at = placement;
    at.t = RelativeToCamera(placement.t);
    SceneDrawHumanFigure(figure, chosenLevel, &at);
}

// ---- Crowds ------------------------------------------------------------------------

void CrowdObject::FreeData() { FreeFigures(); }

void CrowdObject::FreeFigures() {
    for (int32_t i = 0; figures && i < figureCount; i++)
        if (figures[i].pose) DestroyHumanPose(figures[i].pose);
    delete[] figures;
    figures = nullptr;
    figureCount = 0;
}

void CrowdObject::Populate(float fill) {
    FreeFigures();
    const float slotsF = length / CROWD_SLOT_LENGTH;
    if (!(slotsF >= 1.0f)) return;
    const int32_t slots = slotsF >= float(CROWD_MAX_SLOTS) ? CROWD_MAX_SLOTS : static_cast<int32_t>(slotsF);
    const float f = fill < 0.0f ? 0.0f : fill > 1.0f ? 1.0f : fill;
    const int percent = RoundToInt32(f * 100.0f);
    const int models = HumanCrowdModelCount();
    bool anyCrowdModel = false;
    for (int i = 0; i < models; i++) {
        uint8_t flags = 0;
        if (HumanCrowdModelRecord(i, &flags, nullptr) >= 0 && (flags & 2)) anyCrowdModel = true;
    }
    if (!anyCrowdModel) return;

    // Counting pass on a copy of the generator; the decisions are kept so
    // that the placing pass fills exactly the counted slots (its further
    // draws for models, scales and variants would otherwise shift them).
    static bool used[CROWD_MAX_SLOTS];
    const uint16_t saved = SharedRandom;
    int32_t count = 0;
    for (int32_t i = 0; i < slots; i++) {
        used[i] = int(NextSharedRandom() % 100) < percent;
        if (used[i]) count++;
    }
    SharedRandom = saved;
    if (count == 0) return;

    figures = new (std::nothrow) CrowdFigure[count]();
    if (!figures) return;
    const float step = length / float(slots);
    FixMat R;
    FixMat::RotationZ(&R, HeadingAngle(heading));
    int32_t made = 0;
    for (int32_t i = 0; i < slots && made < count; i++) {
        NextSharedRandom();
        if (!used[i]) continue;
        const float p = float(i) * step - length / 2.0f + step / 2.0f;
        const float t = float(i) / float(slots) + 0.5f / float(slots);
        const float h = startHeight + (endHeight - startHeight) * t;
        float v = startPose + (endPose - startPose) * t;
        // A crowd model: drawn, or the first one when the draws found none.
        int record = -1;
        float baseScale = 1.0f;
        for (int tries = 0; tries < CROWD_MODEL_TRIES && record < 0; tries++) {
            uint8_t flags = 0;
            float s = 1.0f;
            const int r = HumanCrowdModelRecord(NextSharedRandom() % models, &flags, &s);
            if (r >= 0 && (flags & 2)) {
                record = r;
                baseScale = s;
            }
        }
        for (int k = 0; k < models && record < 0; k++) {
            uint8_t flags = 0;
            float s = 1.0f;
            const int r = HumanCrowdModelRecord(k, &flags, &s);
            if (r >= 0 && (flags & 2)) {
                record = r;
                baseScale = s;
            }
        }
        const float scale = float(int(NextSharedRandom() % 201) - 100) * 0.1f * 0.01f + baseScale;
        if (scale > 0.0f) v /= scale;
        const int variant = HumanVariantCount(record) > 0 ? DrawVariant(record, poseGroup, v) : -1;
        CrowdFigure& fig = figures[made++];
        FixVec local{RoundToInt32(p * 65536.0f), 0, RoundToInt32(h * 65536.0f)};
        FixVec world;
        FixMat::TransformVector(&R, &local, &world);
        fig.placement.t = FixVec{WrapAdd(world.x, x), WrapAdd(world.y, y), world.z};
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) fig.placement.m.m[r][c] = RoundToInt32(R.m[r][c] * scale);
        float blend = 0.0f;
        FigureVariant info{};
        if (variant >= 0 && HumanVariantOf(record, variant, &info) && (info.flags & 4) &&
            info.maximum > info.minimum)
            blend = (v - info.minimum) / (info.maximum - info.minimum);
        fig.pose = CreateHumanPose();
        if (fig.pose && !HumanPoseFromVariant(fig.pose, record, variant, blend)) {
            DestroyHumanPose(fig.pose);
            fig.pose = nullptr;
        }
    }
    figureCount = made;
}

void CrowdObject::Draw(int32_t, int32_t, int32_t) {
    if (figureCount > 0 && CurrentWorld) CurrentWorld->AddToFrameDrawList(this);
}

void CrowdObject::DrawPass2() {
    for (int32_t i = 0; i < figureCount; i++) {
        const CrowdFigure& fig = figures[i];
        if (!fig.pose) continue;
        const FixVec rel = RelativeToCamera(fig.placement.t);
        FixVec view;
        FixMat::TransformVector(&CurrentViewFrustum.rotation, &rel, &view);
        if (SphereInViewFrustum(&view, FIGURE_VIEW_RADIUS) == SPHERE_OUTSIDE) continue;
        const int level = HumanPoseLevelFor(fig.pose, ScaledDistance(rel));
        if (level < 0) continue;
        FixTransform at = fig.placement;
        at.t = rel;
        SceneDrawHumanFigure(fig.pose, level, &at);
    }
}

// ---- Session start and end ---------------------------------------------------------

void WorldObjectCreateFigures(WorldObject* object, float crowdFill) {
    if (!object) return;
    if (object->GetType() == WOT_HUMAN_FIGURE) static_cast<HumanFigureObject*>(object)->CreateFigure();
    if (object->GetType() == WOT_CROWD) static_cast<CrowdObject*>(object)->Populate(crowdFill);
}

void WorldObjectRemoveFigures(WorldObject* object) {
    if (!object) return;
    if (object->GetType() == WOT_HUMAN_FIGURE) static_cast<HumanFigureObject*>(object)->FreeFigure();
    if (object->GetType() == WOT_CROWD) static_cast<CrowdObject*>(object)->FreeFigures();
}
