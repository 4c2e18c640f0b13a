// The two sides' half reports of one car contact become one report.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/receivecontacts.h"
#include "platform/bytes.h"

namespace {

struct Half {
    int side;  // bits 0..1 of byte 1
    int value, step;
    uint8_t firstId = 3, secondId = 7;
    uint8_t firstSpeed = 40, secondSpeed = 22;
    int16_t firstX = 100, firstY = -60, secondX = -2, secondY = 30;
    uint8_t mark = 0;  // fills the halves' other bytes, to tell whose half is taken
};

std::vector<uint8_t> Report(const Half& h) {
    std::vector<uint8_t> r(CONTACT_REPORT_BYTES, 0);
    r[0] = 90;
    r[1] = uint8_t(h.side);
    plat::StoreLe16(r.data() + 2, uint16_t(0xA000 | h.value));  // the top bits are not the value's
    plat::StoreLe32(r.data() + 4, uint32_t(h.step));
    for (int at : {8, 24})
        for (int k = 1; k < 16; ++k) r[size_t(at + k)] = uint8_t(h.mark + at + k);
    r[8] = h.firstId;
    r[24] = h.secondId;
    r[15] = h.firstSpeed;
    r[31] = h.secondSpeed;
    plat::StoreLe16(r.data() + 20, uint16_t(h.firstX));
    plat::StoreLe16(r.data() + 22, uint16_t(h.firstY));
    plat::StoreLe16(r.data() + 36, uint16_t(h.secondX));
    plat::StoreLe16(r.data() + 38, uint16_t(h.secondY));
    return r;
}

int Merge(const Half& h, std::vector<uint8_t>* out = nullptr) {
    const std::vector<uint8_t> r = Report(h);
    std::vector<uint8_t> merged(CONTACT_REPORT_BYTES, 0xEE);
    const int complete = MergeContactReport(r.data(), merged.data());
    if (out) *out = merged;
    return complete;
}

class ContactReports : public ::testing::Test {
protected:
    void SetUp() override { ClearContactHalves(); }
    void TearDown() override { ClearContactHalves(); }
};

TEST_F(ContactReports, ACompleteReportPassesAtOnceAndIsNotKept) {
    std::vector<uint8_t> out;
    Half h{0, 300, 5000};
    EXPECT_EQ(Merge(h, &out), 1);
    EXPECT_EQ(out, Report(h));
    EXPECT_EQ(ContactHalvesKept(), 0);
}

// The host drove the first car (it reports the second as remote: side 1),
// the guest the second (side 2, bit 1 set: its first car is remote). Each
// car's half comes from the side that drove it; value, step and positions
// are the means.
TEST_F(ContactReports, TwoSidesHalvesBecomeOneReportWithEachCarFromItsDriver) {
    Half host{1, 300, 5000};
    host.mark = 0x10;
    Half guest{2, 340, 5011};
    guest.mark = 0x40;
    guest.firstSpeed = 44;
    guest.secondSpeed = 18;
    guest.firstX = 110, guest.firstY = -71, guest.secondX = -7, guest.secondY = 33;
    EXPECT_EQ(Merge(host), 0);
    EXPECT_EQ(ContactHalvesKept(), 1);
    std::vector<uint8_t> out;
    ASSERT_EQ(Merge(guest, &out), 1);
    EXPECT_EQ(ContactHalvesKept(), 0) << "the pair is used up";
    EXPECT_EQ(out[0], 90);
    EXPECT_EQ(out[1], 0) << "complete";
    EXPECT_EQ(plat::LoadLe16(out.data() + 2), 320);
    EXPECT_EQ(plat::LoadLe32(out.data() + 4), 5005u);
    const std::vector<uint8_t> h = Report(host), g = Report(guest);
    // The first car's half from the host (its driver), the second's from the guest.
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 8, out.begin() + 20), std::vector<uint8_t>(h.begin() + 8, h.begin() + 20));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 24, out.begin() + 36), std::vector<uint8_t>(g.begin() + 24, g.begin() + 36));
    EXPECT_EQ(int16_t(plat::LoadLe16(out.data() + 20)), 105);
    EXPECT_EQ(int16_t(plat::LoadLe16(out.data() + 22)), -65);
    EXPECT_EQ(int16_t(plat::LoadLe16(out.data() + 36)), -4);
    EXPECT_EQ(int16_t(plat::LoadLe16(out.data() + 38)), 31);

    // The other order: the guest's half kept first gives the same cars' halves.
    ClearContactHalves();
    EXPECT_EQ(Merge(guest), 0);
    ASSERT_EQ(Merge(host, &out), 1);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 9, out.begin() + 20), std::vector<uint8_t>(h.begin() + 9, h.begin() + 20));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 25, out.begin() + 36), std::vector<uint8_t>(g.begin() + 25, g.begin() + 36));
}

// A kept half of the same two cars that does not describe the same
// contact is used up all the same, and the new half is not kept.
TEST_F(ContactReports, HalvesThatDisagreeUseEachOtherUp) {
    struct Case {
        const char* what;
        Half second;
        int complete;
    };
    Half near{2, 349, 5025};
    near.firstSpeed = 44, near.secondSpeed = 26;
    Half sameSide{1, 300, 5000};
    Half apart{2, 300, 5026};
    Half values{2, 350, 5000};
    Half speed{2, 300, 5000};
    speed.firstSpeed = 45;
    Half otherSpeed{2, 300, 5000};
    otherSpeed.secondSpeed = 17;
    const Case cases[] = {
        {"just within every limit", near, 1},
        {"the same side twice", sameSide, 0},
        {"26 steps apart", apart, 0},
        {"values 50 apart", values, 0},
        {"the first car's speed 5 apart", speed, 0},
        {"the second car's speed 5 apart", otherSpeed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearContactHalves();
        EXPECT_EQ(Merge(Half{1, 300, 5000}), 0);
        EXPECT_EQ(Merge(c.second), c.complete);
        EXPECT_EQ(ContactHalvesKept(), 0);
    }
}

TEST_F(ContactReports, StaleHalvesGoAsTheyAreMetAndTheListKeepsTheNewest) {
    Half old{1, 300, 1000};
    old.firstId = 1, old.secondId = 2;
    Half recent{1, 300, 1100};  // 100 steps after the oldest: it stays
    recent.firstId = 4, recent.secondId = 5;
    EXPECT_EQ(Merge(old), 0);
    EXPECT_EQ(Merge(recent), 0);
    EXPECT_EQ(ContactHalvesKept(), 2);
    Half fresh{1, 300, 1101};
    EXPECT_EQ(Merge(fresh), 0);  // 101 steps after the oldest: it goes
    EXPECT_EQ(ContactHalvesKept(), 2);
    Half partner = old;  // its partner finds nothing left
    partner.side = 2;
    partner.step = 1101;
    EXPECT_EQ(Merge(partner), 0);
    EXPECT_EQ(ContactHalvesKept(), 3);

    // At most 32 are kept: the oldest leaves for a new one.
    ClearContactHalves();
    for (int i = 0; i < CONTACT_HALVES_KEPT + 1; ++i) {
        Half h{1, 300, 2000};
        h.firstId = uint8_t(i + 1);
        h.secondId = 100;
        EXPECT_EQ(Merge(h), 0);
    }
    EXPECT_EQ(ContactHalvesKept(), CONTACT_HALVES_KEPT);
    Half first{2, 300, 2000};
    first.firstId = 1, first.secondId = 100;
    EXPECT_EQ(Merge(first), 0) << "the first half left the full list";
    // That half is kept in turn and the second one leaves; the third pairs.
    Half third{2, 300, 2000};
    third.firstId = 3, third.secondId = 100;
    EXPECT_EQ(Merge(third), 1);
}

}  // namespace
