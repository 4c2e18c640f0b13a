// The human model, posed figures, figure bodies, movements and the helmet.
#include "scene/human.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/datafile.h"
#include "base/services.h"

HumanModel TheHumanModel;
Object3D HelmetModel;

namespace {

bool FiniteVec(const Vec3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vec3f ReadVec(DataFile* f) {
    Vec3f v;
    v.x = f->ReadFloat();
    v.y = f->ReadFloat();
    v.z = f->ReadFloat();
    return v;
}

void WriteVec(DataFile* f, const Vec3f& v) {
    f->WriteFloat(v.x);
    f->WriteFloat(v.y);
    f->WriteFloat(v.z);
}

// The body instances and their rest positions of a skeleton whose joints
// are read.
void LayOutBodies(HumanSkeleton* s) {
    int n = 0;
    int firstInstance[HUMAN_MAX_JOINTS], mirrorInstance[HUMAN_MAX_JOINTS];
    for (int j = 0; j < s->header.jointCount; j++) {
        const int p = s->joints[j].parent;
        s->bodyJoint[n] = static_cast<int8_t>(j);
        s->bodySide[n] = 0;
        s->bodyParent[n] = static_cast<int8_t>(p < 0 ? -1 : firstInstance[p]);
        firstInstance[j] = mirrorInstance[j] = n;
        n++;
    }
    for (int j = 0; j < s->header.jointCount; j++) {
        if (!(s->joints[j].flags & HUMAN_JOINT_MIRRORED)) continue;
        const int p = s->joints[j].parent;
        s->bodyJoint[n] = static_cast<int8_t>(j);
        s->bodySide[n] = 1;
        s->bodyParent[n] = static_cast<int8_t>(p < 0 ? -1 : mirrorInstance[p]);
        mirrorInstance[j] = n;
        n++;
    }
    s->bodyCount = n;
    // Parents come before their children in both halves, and a mirrored
    // copy's parent instance is laid out before it.
    for (int i = 0; i < n; i++) {
        Vec3f off = s->joints[s->bodyJoint[i]].offset;
        if (s->bodySide[i]) off.y = -off.y;
        const int p = s->bodyParent[i];
        Vec3f base = p < 0 ? Vec3f{0, 0, 0} : s->restPosition[p];
        s->restPosition[i] = Vec3f{base.x + off.x, base.y + off.y, base.z + off.z};
    }
}

const char* ReadModel(HumanModel* m, DataFile* f) {
    if (!f->Holds(1, 4)) return "Human model cut short";
    m->skeletonCount = f->ReadInt();
    if (m->skeletonCount < 1 || m->skeletonCount > HUMAN_MAX_SKELETONS) return "Wrong number of skeletons";
    for (int k = 0; k < m->skeletonCount; k++) {
        HumanSkeleton& s = m->skeletons[k];
        if (!f->Holds(1, sizeof(HumanSkeletonHeader))) return "Human model cut short";
        s.header.jointCount = f->ReadInt();
        s.header.poseCount = f->ReadInt();
        s.header.height = f->ReadFloat();
        s.header.flags = static_cast<uint32_t>(f->ReadInt());
        s.header.spare[0] = f->ReadInt();
        s.header.spare[1] = f->ReadInt();
        if (s.header.jointCount < 1 || s.header.jointCount > HUMAN_MAX_JOINTS)
            return "Wrong number of joints";
        if (s.header.poseCount < 0 || s.header.poseCount > HUMAN_MAX_POSES) return "Wrong number of poses";
        if (!f->Holds(s.header.jointCount, sizeof(HumanJoint)) ||
            !f->Holds(static_cast<int64_t>(s.header.jointCount) * sizeof(HumanJoint) +
                          static_cast<int64_t>(s.header.poseCount) * sizeof(HumanPoseRecord),
                      1))
            return "Human model cut short";
        for (int j = 0; j < s.header.jointCount; j++) {
            HumanJoint& jt = s.joints[j];
            f->ReadBlock(jt.name, sizeof jt.name);
            jt.name[sizeof jt.name - 1] = 0;
            jt.parent = f->ReadInt();
            jt.flags = static_cast<uint32_t>(f->ReadInt());
            jt.offset = ReadVec(f);
            jt.halfSize = ReadVec(f);
            jt.mass = f->ReadFloat();
            if (jt.parent < -1 || jt.parent >= j) return "Bad joint parent";
            if (!FiniteVec(jt.offset) || !FiniteVec(jt.halfSize) || !(jt.halfSize.x > 0) ||
                !(jt.halfSize.y > 0) || !(jt.halfSize.z > 0) || !(jt.mass > 0) || !std::isfinite(jt.mass))
                return "Bad joint";
        }
        for (int p = 0; p < s.header.poseCount; p++) {
            HumanPoseRecord& pr = s.poses[p];
            f->ReadBlock(pr.name, sizeof pr.name);
            pr.name[sizeof pr.name - 1] = 0;
            f->ReadBlock(pr.movement, sizeof pr.movement);
            pr.movement[sizeof pr.movement - 1] = 0;
            pr.flags = static_cast<uint32_t>(f->ReadInt());
            pr.weight = f->ReadFloat();
        }
        LayOutBodies(&s);
    }
    if (!f->Holds(1, 4)) return "Human model cut short";
    m->recordCount = f->ReadInt();
    if (m->recordCount < 1 || m->recordCount > HUMAN_MAX_MODELS) return "Wrong number of models";
    if (!f->Holds(m->recordCount, sizeof(HumanModelRecord))) return "Human model cut short";
    for (int r = 0; r < m->recordCount; r++) {
        HumanModelRecord& rec = m->records[r];
        rec.flags = static_cast<uint8_t>(f->ReadByte());
        rec.kind = static_cast<uint8_t>(f->ReadByte());
        rec.skeleton = static_cast<uint8_t>(f->ReadByte());
        rec.spare = static_cast<uint8_t>(f->ReadByte());
        f->ReadBlock(rec.name, sizeof rec.name);
        rec.name[sizeof rec.name - 1] = 0;
        rec.scale = f->ReadFloat();
        rec.colour = static_cast<uint32_t>(f->ReadInt());
        if (rec.skeleton >= m->skeletonCount) return "Bad model skeleton";
        if (rec.kind > HUMAN_KIND_FEMALE) return "Bad model kind";
        if (!std::isfinite(rec.scale) || !(rec.scale > 0)) return "Bad model scale";
    }
    if (f->BytesLeft() != 0) return "Human model has trailing bytes";
    return nullptr;
}

}  // namespace

// ---- Human model ----------------------------------------------------------------

int HumanModel::Load(HumanModel* model, const char* path) {
    const char* name = path ? path : HUMAN_MODEL_FILE;
    DataFile f;
    int32_t version = 0;
    if (!f.OpenRead(nullptr, name, HUMAN_MODEL_MAGIC, &version, HUMAN_MODEL_VERSION, false)) {
        MsgErrorWithText(name);
        return 0;
    }
    HumanModel* read = new (std::nothrow) HumanModel();
    if (!read) {
        f.Close();
        return 0;
    }
    const char* error = ReadModel(read, &f);
    f.Close();
    if (error) {
        ShowMessage2(nullptr, error, name);
        delete read;
        return 0;
    }
    read->loaded = true;
    *model = *read;
    delete read;
    return 1;
}

void HumanModel::Free(HumanModel* model) { std::memset(static_cast<void*>(model), 0, sizeof(*model)); }

bool HumanModel::Save(const HumanModel* model, const char* path) {
    if (!model->loaded) return false;
    DataFile f;
    if (!f.CreateWriteSafe(nullptr, path, HUMAN_MODEL_MAGIC, HUMAN_MODEL_VERSION)) return false;
    f.WriteInt(model->skeletonCount);
    for (int k = 0; k < model->skeletonCount; k++) {
        const HumanSkeleton& s = model->skeletons[k];
        f.WriteInt(s.header.jointCount);
        f.WriteInt(s.header.poseCount);
        f.WriteFloat(s.header.height);
        f.WriteInt(static_cast<int32_t>(s.header.flags));
        f.WriteInt(s.header.spare[0]);
        f.WriteInt(s.header.spare[1]);
        for (int j = 0; j < s.header.jointCount; j++) {
            const HumanJoint& jt = s.joints[j];
            f.WriteString(jt.name, sizeof jt.name);
            f.WriteInt(jt.parent);
            f.WriteInt(static_cast<int32_t>(jt.flags));
            WriteVec(&f, jt.offset);
            WriteVec(&f, jt.halfSize);
            f.WriteFloat(jt.mass);
        }
        for (int p = 0; p < s.header.poseCount; p++) {
            const HumanPoseRecord& pr = s.poses[p];
            f.WriteString(pr.name, sizeof pr.name);
            f.WriteString(pr.movement, sizeof pr.movement);
            f.WriteInt(static_cast<int32_t>(pr.flags));
            f.WriteFloat(pr.weight);
        }
    }
    f.WriteInt(model->recordCount);
    for (int r = 0; r < model->recordCount; r++) {
        const HumanModelRecord& rec = model->records[r];
        f.WriteByte(rec.flags);
        f.WriteByte(rec.kind);
        f.WriteByte(rec.skeleton);
        f.WriteByte(rec.spare);
        f.WriteString(rec.name, sizeof rec.name);
        f.WriteFloat(rec.scale);
        f.WriteInt(static_cast<int32_t>(rec.colour));
    }
    return f.Close();
}

int HumanModel::GetRecordKind(const HumanModel* model, int index) {
    if (!model || !model->loaded || index < 0 || index >= model->recordCount) return HUMAN_KIND_UNKNOWN;
    return model->records[index].kind;
}

int HumanModel::FindByKind(const HumanModel* model, int kind) {
    if (!model || !model->loaded) return 0;
    for (int i = 0; i < model->recordCount; i++)
        if (model->records[i].kind == kind) return i;
    return 0;
}

const HumanModelRecord* HumanModel::FindDefaultRecord(const HumanModel* model, int* index) {
    if (index) *index = -1;
    if (!model || !model->loaded) return nullptr;
    for (int i = 0; i < model->recordCount; i++)
        if (model->records[i].flags & HUMAN_MODEL_DEFAULT) {
            if (index) *index = i;
            return &model->records[i];
        }
    return nullptr;
}

const HumanSkeleton* HumanModel::SkeletonOf(const HumanModel* model, int record) {
    if (!model || !model->loaded || record < 0 || record >= model->recordCount) return nullptr;
    return &model->skeletons[model->records[record].skeleton];
}

// ---- Figure bodies --------------------------------------------------------------

bool HumanSkeleton::BuildInstance(const HumanSkeleton* skeleton, MovableBodyArray* out,
                                  const FixVec* origin) {
    int segments = 0;
    for (int i = 0; i < skeleton->bodyCount; i++) segments += skeleton->bodyParent[i] >= 0;
    if (!out->Create(skeleton->bodyCount, segments)) return false;
    for (int i = 0; i < skeleton->bodyCount; i++) {
        const HumanJoint& jt = skeleton->joints[skeleton->bodyJoint[i]];
        MovableBody& b = out->bodies[i];
        b.Init(1, 1, nullptr);
        const Vec3f h = jt.halfSize;
        b.halfSize[0] = h.x;
        b.halfSize[1] = h.y;
        b.halfSize[2] = h.z;
        Vec3f corners[8];
        for (int c = 0; c < 8; c++)
            corners[c] = Vec3f{(c & 1) ? h.x : -h.x, (c & 2) ? h.y : -h.y, (c & 4) ? h.z : -h.z};
        if (!b.CreatePoints(corners, 8)) {
            out->Free();
            return false;
        }
        b.UpdateBounds();
        b.mass = jt.mass;
        b.stiffness = 1000.0f * jt.mass;
        b.damping = 50.0f * jt.mass;
        // A solid box about its centre.
        const float k = jt.mass / 3.0f;
        b.inertia = Mat3f{};
        b.inertia.m[0][0] = k * (h.y * h.y + h.z * h.z);
        b.inertia.m[1][1] = k * (h.x * h.x + h.z * h.z);
        b.inertia.m[2][2] = k * (h.x * h.x + h.y * h.y);
        b.inverseInertia = Mat3f{};
        for (int a = 0; a < 3; a++) b.inverseInertia.m[a][a] = 1.0f / b.inertia.m[a][a];
        b.radius = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
        b.orientation = Mat3f{};
        b.orientation.m[0][0] = b.orientation.m[1][1] = b.orientation.m[2][2] = 1.0f;
        b.predictedOrientation = b.orientation;
        const Vec3f& r = skeleton->restPosition[i];
        b.referencePosition = FixVec{origin->x + static_cast<int32_t>(std::lrint(r.x * 65536.0)),
                                     origin->y + static_cast<int32_t>(std::lrint(r.y * 65536.0)),
                                     origin->z + static_cast<int32_t>(std::lrint(r.z * 65536.0))};
        b.predictedPosition = b.referencePosition;
        b.jointValue = static_cast<float>(skeleton->bodyJoint[i]);
    }
    return true;
}

// ---- Poses ----------------------------------------------------------------------

HumanPose::HumanPose() : record(-1), bodyCount(0), joints(nullptr) {}

HumanPose::~HumanPose() { delete[] joints; }

void HumanPose::Clear() {
    delete[] joints;
    joints = nullptr;
    bodyCount = 0;
    record = -1;
}

bool HumanPose::CopyJoints(HumanPose* pose, const BodyState* jointRecord, int entry,
                           const HumanModel* model) {
    pose->Clear();
    const HumanSkeleton* s = HumanModel::SkeletonOf(model, entry);
    if (!s || s->bodyCount < 1) return false;
    BodyState* states = new (std::nothrow) BodyState[s->bodyCount];
    if (!states) return false;
    for (int i = 0; i < s->bodyCount; i++) {
        if (jointRecord) {
            states[i] = jointRecord[i];
            continue;
        }
        FixMat::SetScale(&states[i].orientation, 65536);
        const Vec3f& r = s->restPosition[i];
        states[i].position = FixVec{static_cast<int32_t>(std::lrint(r.x * 65536.0)),
                                    static_cast<int32_t>(std::lrint(r.y * 65536.0)),
                                    static_cast<int32_t>(std::lrint(r.z * 65536.0))};
    }
    pose->joints = states;
    pose->bodyCount = s->bodyCount;
    pose->record = entry;
    return true;
}

// ---- Movements ------------------------------------------------------------------

HumanAnimation* LoadAnimFile(const char* name) {
    DataFile f;
    int32_t version = 0;
    if (!f.OpenRead(nullptr, name, ANIMATION_MAGIC, &version, ANIMATION_VERSION, false)) return nullptr;
    HumanAnimation* a = nullptr;
    bool ok = version >= ANIMATION_OLDEST_VERSION && f.Holds(2, 4);
    int32_t bodies = 0, keys = 0;
    if (ok) {
        bodies = f.ReadInt();
        keys = f.ReadInt();
        ok = bodies >= 1 && bodies <= HUMAN_MAX_BODIES && keys >= 1 && keys <= ANIMATION_MAX_KEYS &&
             f.BytesLeft() == static_cast<int64_t>(keys) * (4 + 48 * static_cast<int64_t>(bodies));
    }
    if (ok) {
        a = new (std::nothrow) HumanAnimation();
        if (a) {
            a->times = new (std::nothrow) float[keys];
            a->states = new (std::nothrow) BodyState[static_cast<size_t>(keys) * bodies];
        }
        ok = a && a->times && a->states;
    }
    if (ok) {
        a->bodyCount = bodies;
        a->keyCount = keys;
        for (int k = 0; k < keys && ok; k++) {
            a->times[k] = f.ReadFloat();
            if (!std::isfinite(a->times[k]) || (k > 0 && a->times[k] < a->times[k - 1])) ok = false;
            for (int b = 0; b < bodies; b++) {
                BodyState& s = a->states[k * bodies + b];
                FixMat::Read(&s.orientation, &f);
                FixVec::Read(&s.position, &f);
            }
        }
    }
    f.Close();
    if (!ok) {
        FreeAnimation(a);
        return nullptr;
    }
    return a;
}

void FreeAnimation(HumanAnimation* animation) {
    if (!animation) return;
    delete[] animation->times;
    delete[] animation->states;
    delete animation;
}

bool SampleAnimation(const HumanAnimation* animation, float time, MovableBodyArray* figure) {
    if (!animation || figure->bodyCount != animation->bodyCount) return false;
    const int n = animation->keyCount;
    const int b = animation->bodyCount;
    if (n == 1 || !(time > animation->times[0])) {
        figure->ReadStates(&animation->states[0]);
        return true;
    }
    if (time >= animation->times[n - 1]) {
        figure->ReadStates(&animation->states[static_cast<size_t>(n - 1) * b]);
        return true;
    }
    int k = 0;
    while (k + 1 < n && animation->times[k + 1] <= time) k++;
    const float span = animation->times[k + 1] - animation->times[k];
    const float t = span > 0.0f ? (time - animation->times[k]) / span : 0.0f;
    InterpolateBodyStates(figure, &animation->states[static_cast<size_t>(k) * b],
                          &animation->states[static_cast<size_t>(k + 1) * b], t);
    return true;
}

bool SaveAnimFile(const HumanAnimation* animation, const char* name) {
    DataFile f;
    if (!f.CreateWriteSafe(nullptr, name, ANIMATION_MAGIC, ANIMATION_VERSION)) return false;
    f.WriteInt(animation->bodyCount);
    f.WriteInt(animation->keyCount);
    for (int k = 0; k < animation->keyCount; k++) {
        f.WriteFloat(animation->times[k]);
        for (int b = 0; b < animation->bodyCount; b++) {
            const BodyState& s = animation->states[k * animation->bodyCount + b];
            for (int r = 0; r < 3; r++)
                for (int c = 0; c < 3; c++) f.WriteInt(s.orientation.m[r][c]);
            FixVec::Write(&s.position, &f);
        }
    }
    return f.Close();
}

// ---- Helmet ---------------------------------------------------------------------

int LoadHelmetModel() { return LoadObjectFile(&HelmetModel, 0, "data\\hmn", 1, "helmet.qxe"); }

void FreeHelmetModel() { Object3D::Free(&HelmetModel); }
