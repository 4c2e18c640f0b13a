// Pairing the two sides' half reports of a car contact.
#include "net/receivecontacts.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "platform/bytes.h"

namespace {

// A kept half this many steps older than a new report is stale.
constexpr int32_t kStaleSteps = 100;
// Two halves describe one contact when their steps, values and speeds are
// this close (steps, value units, m/s).
constexpr int32_t kMostStepApart = 25;
constexpr int kValuesApart = 50;
constexpr int kSpeedsApart = 5;
constexpr uint16_t kValueBits = 0x0FFF;
// Byte offsets: the first car's half, the second's, and in a half its
// speed byte and its two position words.
constexpr int kFirstHalf = 8, kSecondHalf = 24, kHalfBytes = 16;
constexpr int kSpeedByte = 7, kPositionWords = 12;

uint8_t Kept[CONTACT_HALVES_KEPT][CONTACT_REPORT_BYTES];
int KeptCount = 0;

int32_t StepOf(const uint8_t* r) { return int32_t(plat::LoadLe32(r + 4)); }
int ValueOf(const uint8_t* r) { return plat::LoadLe16(r + 2) & kValueBits; }
int Side(const uint8_t* r) { return r[1] & 3; }

bool SameContact(const uint8_t* a, const uint8_t* b) {
    const int64_t steps = int64_t(StepOf(a)) - int64_t(StepOf(b));
    return Side(a) != Side(b) && std::llabs(steps) <= kMostStepApart &&
           std::abs(ValueOf(a) - ValueOf(b)) < kValuesApart &&
           std::abs(a[kFirstHalf + kSpeedByte] - b[kFirstHalf + kSpeedByte]) < kSpeedsApart &&
           std::abs(a[kSecondHalf + kSpeedByte] - b[kSecondHalf + kSpeedByte]) < kSpeedsApart;
}

void MeanWord(uint8_t* out, const uint8_t* a, const uint8_t* b, int at) {
    const int mean = (int(int16_t(plat::LoadLe16(a + at))) + int(int16_t(plat::LoadLe16(b + at)))) / 2;
    plat::StoreLe16(out + at, uint16_t(int16_t(mean)));
}

// Each car's half comes from the side that drove it: bit 1 clear says the
// new report's side drove the first car.
void Merge(const uint8_t* fresh, const uint8_t* kept, uint8_t* out) {
    std::memset(out, 0, CONTACT_REPORT_BYTES);
    out[0] = fresh[0];
    out[1] = 0;
    plat::StoreLe16(out + 2, uint16_t((ValueOf(fresh) + ValueOf(kept)) / 2));
    plat::StoreLe32(out + 4, uint32_t(int32_t((int64_t(StepOf(fresh)) + StepOf(kept)) / 2)));
    const bool freshDroveFirst = (fresh[1] & 2) == 0;
    std::memcpy(out + kFirstHalf, (freshDroveFirst ? fresh : kept) + kFirstHalf, kHalfBytes);
    std::memcpy(out + kSecondHalf, (freshDroveFirst ? kept : fresh) + kSecondHalf, kHalfBytes);
    for (int half : {kFirstHalf, kSecondHalf})
        for (int word = 0; word < 2; ++word) MeanWord(out, fresh, kept, half + kPositionWords + 2 * word);
}

}  // namespace

int MergeContactReport(const uint8_t* report, uint8_t* merged) {
    if (!report) return 0;
    if (Side(report) == 0) {
        std::memcpy(merged, report, CONTACT_REPORT_BYTES);
        return 1;
    }
    for (int i = 0; i < KeptCount;) {
        const uint8_t* k = Kept[i];
        if (int64_t(StepOf(report)) - StepOf(k) > kStaleSteps) {
            DropContactHalf(i);
            continue;
        }
        if (k[kFirstHalf] != report[kFirstHalf] || k[kSecondHalf] != report[kSecondHalf]) {
            ++i;
            continue;
        }
        // The pair's kept half is used up whether or not the two agree;
        // the new half is not kept either.
        const bool same = SameContact(report, k);
        if (same) Merge(report, k, merged);
        DropContactHalf(i);
        return same ? 1 : 0;
    }
    KeepContactHalf(report);
    return 0;
}

void DropContactHalf(int index) {
    if (index < 0 || index >= KeptCount) return;
    std::memmove(Kept[index], Kept[index + 1], size_t(KeptCount - index - 1) * CONTACT_REPORT_BYTES);
    --KeptCount;
}

void KeepContactHalf(const uint8_t* report) {
    if (KeptCount >= CONTACT_HALVES_KEPT) DropContactHalf(0);
    std::memcpy(Kept[KeptCount++], report, CONTACT_REPORT_BYTES);
}

int ContactHalvesKept() { return KeptCount; }
void ClearContactHalves() { KeptCount = 0; }
