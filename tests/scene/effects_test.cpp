#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "car/physics.h"
#include "car/services.h"
#include "scene/effects.h"
#include "shell/messages.h"
#include "world/worldobject.h"

namespace {

FixVec At(int i) { return FixVec{i * 65536, 0, 0}; }

}  // namespace

TEST(SkidMarks, EachEntryKeepsItsTwoEdgePoints) {
    ClearSkidMarks();
    int owner = 0;
    const FixVec a = At(0), b = At(1);
    const FixVec left{3 * 65536, -2 * 65536, 1024}, right{5 * 65536, 7 * 65536, 2048};
    int first = AddSkidMark(&a, &b, 1.0f, -1, 7, &owner);
    int second = AddSkidMark(&left, &right, 0.25f, first, 7, &owner);
    const SkidMark* m = GetSkidMark(second);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->a.x, left.x);
    EXPECT_EQ(m->a.y, left.y);
    EXPECT_EQ(m->a.z, left.z);
    EXPECT_EQ(m->b.x, right.x);
    EXPECT_EQ(m->b.y, right.y);
    EXPECT_EQ(m->b.z, right.z);
    EXPECT_EQ(m->intensity, 0.25f);
    EXPECT_EQ(GetSkidMark(first)->b.x, b.x);
    ClearSkidMarks();
}

TEST(SkidMarks, StripsJoinAndTheRingWraps) {
    ClearSkidMarks();
    int ownerA = 0, ownerB = 0;
    FixVec a = At(0), b = At(1);
    int first = AddSkidMark(&a, &b, 1.0f, -1, 7, &ownerA);
    int second = AddSkidMark(&a, &b, 0.5f, first, 7, &ownerA);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(SkidMarkJoined(first));
    EXPECT_TRUE(SkidMarkJoined(second));
    EXPECT_EQ(GetSkidMark(second)->pathNode, 7);

    // Another car's strip index is not ours to continue; an ended strip is
    // not continued either.
    int foreign = AddSkidMark(&a, &b, 1.0f, second, 0, &ownerB);
    EXPECT_FALSE(SkidMarkJoined(foreign));
    EndSkidMarkStrip(second);
    int restarted = AddSkidMark(&a, &b, 1.0f, second, 0, &ownerA);
    EXPECT_FALSE(SkidMarkJoined(restarted));
    EXPECT_EQ(DrawSkidMarks(), 1);

    // Round the ring: the index wraps to 0 and old entries are replaced.
    int last = restarted;
    for (int i = 0; i < SKID_MARK_ENTRIES; i++) last = AddSkidMark(&a, &b, 1.0f, last, 0, &ownerA);
    EXPECT_EQ(last, (restarted + SKID_MARK_ENTRIES) % SKID_MARK_ENTRIES);
    EXPECT_EQ(last, restarted) << "one full turn lands on the same index";
    EXPECT_TRUE(SkidMarkJoined(last));
    // The entry after the newest is the oldest: its predecessor (the newest)
    // was written later, so the link is broken rather than drawn across.
    EXPECT_FALSE(SkidMarkJoined((last + 1) % SKID_MARK_ENTRIES));
    EXPECT_EQ(DrawSkidMarks(), SKID_MARK_ENTRIES - 1);

    EXPECT_EQ(GetSkidMark(-1), nullptr);
    EXPECT_EQ(GetSkidMark(SKID_MARK_ENTRIES), nullptr);
    int outOfRange = AddSkidMark(&a, &b, 1.0f, SKID_MARK_ENTRIES + 5, 0, &ownerA);
    EXPECT_FALSE(SkidMarkJoined(outOfRange));
    ClearSkidMarks();
    EXPECT_EQ(DrawSkidMarks(), 0);
}

TEST(Smoke, PuffsMoveGrowExpireAndTheOldestIsReplaced) {
    ClearSmoke();
    const Colour grey{128, 128, 128, 200};
    FixVec p = At(0);
    const int32_t up[3] = {0, 0, 65536};  // 1 m/s
    AddSmokePuff(&p, up, SMOKE_DEFAULT_SIZE, 100, &grey, 3);
    AddSmokePuff(&p, up, SMOKE_DEFAULT_SIZE, 0, &grey, 0);  // no life: not added
    EXPECT_EQ(SmokePuffCount(), 1);
    UpdateSmoke();
    EXPECT_EQ(GetSmokePuff(0)->position.z, 655);
    EXPECT_EQ(GetSmokePuff(0)->size, SMOKE_DEFAULT_SIZE + 100);
    UpdateSmoke();
    UpdateSmoke();
    EXPECT_EQ(SmokePuffCount(), 0) << "gone after its three steps";

    for (int i = 0; i < SMOKE_PUFFS; i++) {
        FixVec q = At(i);
        AddSmokePuff(&q, up, SMOKE_DEFAULT_SIZE, 0, &grey, 1000);
    }
    EXPECT_EQ(SmokePuffCount(), SMOKE_PUFFS);
    FixVec newest = At(-5);
    AddSmokePuff(&newest, up, SMOKE_DEFAULT_SIZE, 0, &grey, 1000);
    EXPECT_EQ(SmokePuffCount(), SMOKE_PUFFS);
    bool oldestGone = true, newestThere = false;
    for (int i = 0; i < SMOKE_PUFFS; i++) {
        if (GetSmokePuff(i)->position.x == 0) oldestGone = false;
        if (GetSmokePuff(i)->position.x == -5 * 65536) newestThere = true;
    }
    EXPECT_TRUE(oldestGone);
    EXPECT_TRUE(newestThere);
    ClearSmoke();
    EXPECT_EQ(DrawSmoke(), 0);
}

TEST(NumberPlates, SlotsAreSharedCountedAndNeverBelowZero) {
    ClearNumberPlateSlots();
    int a = GetNumberPlateSlot("AB 123 C");
    int again = GetNumberPlateSlot("AB 123 CXYZ");  // only the first 8 characters count
    EXPECT_EQ(a, again);
    EXPECT_EQ(GetNumberPlate(a)->references, 2);
    EXPECT_STREQ(GetNumberPlate(a)->text, "AB 123 C");

    char plate[9];
    for (int i = 1; i < NUMBER_PLATE_SLOTS; i++) {
        std::snprintf(plate, sizeof plate, "P%d", i);
        ASSERT_GE(GetNumberPlateSlot(plate), 0);
    }
    ClearShownMessages();
    EXPECT_EQ(GetNumberPlateSlot("ONE MORE"), -1);
    EXPECT_STREQ(LastShownMessage(), "Could not get number plate");

    ReleaseNumberPlateSlot(a);
    ReleaseNumberPlateSlot(a);
    ReleaseNumberPlateSlot(a);  // one release too many
    EXPECT_EQ(GetNumberPlate(a)->references, 0);
    ReleaseNumberPlateSlot(-1);
    ReleaseNumberPlateSlot(NUMBER_PLATE_SLOTS);
    EXPECT_EQ(GetNumberPlateSlot("ONE MORE"), a) << "the freed slot is taken again";
    EXPECT_EQ(GetNumberPlate(a)->references, 1);
    ClearNumberPlateSlots();
}

TEST(ShadowLists, HoldLowObjectsUpToTheirCapacity) {
    PhysicsObject car;
    car.referencePosition = FixVec{0, 0, 0};
    // Camera points: their tops lie at 0 and they take shadows.
    WorldObject* objects[SHADOW_OBJECTS_PER_CAR + 2];
    static std::vector<std::unique_ptr<TrackCameraObject>> storage;
    storage.clear();
    for (int i = 0; i < SHADOW_OBJECTS_PER_CAR + 2; i++) {
        storage.push_back(std::make_unique<TrackCameraObject>(0, 0));
        objects[i] = storage.back().get();
    }

    CarAddShadowObject(&car, objects[0]);
    EXPECT_EQ(GetCarShadowList(&car), nullptr) << "no list before the first clear";
    CarClearShadowLists(&car);
    CarAddShadowObject(&car, objects[0]);
    CarAddShadowObject(&car, objects[0]);
    ASSERT_NE(GetCarShadowList(&car), nullptr);
    EXPECT_EQ(GetCarShadowList(&car)->count, 1) << "an object once";
    for (int i = 1; i < SHADOW_OBJECTS_PER_CAR + 2; i++) CarAddShadowObject(&car, objects[i]);
    EXPECT_EQ(GetCarShadowList(&car)->count, SHADOW_OBJECTS_PER_CAR);

    // A car well below the objects' tops casts on none of them.
    PhysicsObject low;
    low.referencePosition = FixVec{0, 0, -2 * 65536};
    CarClearShadowLists(&low);
    CarAddShadowObject(&low, objects[0]);
    EXPECT_EQ(GetCarShadowList(&low)->count, 0);

    CarClearShadowLists(&car);
    EXPECT_EQ(GetCarShadowList(&car)->count, 0);
    ReleaseCarShadowList(&car);
    ReleaseCarShadowList(&low);
    EXPECT_EQ(GetCarShadowList(&car), nullptr);
}
