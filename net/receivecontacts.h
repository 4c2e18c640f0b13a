#pragma once
// Car contact reports (game message 90, 40 bytes): [1] bits 0..1 the side
// that reported (0 a complete report), [2..3] the contact's value in the
// low 12 bits, [4..7] the step, [8..23] and [24..39] one 16-byte half per
// car beginning with its player id. Each side only knows its own cars'
// motion well, so a contact between cars of two programs arrives as two
// half reports that every side pairs into one complete report.
#include <cstdint>

constexpr int CONTACT_REPORT_BYTES = 40;
constexpr int CONTACT_HALVES_KEPT = 32;

// A played report: a complete one is copied to merged at once; a half is
// paired with the kept half of the other side (the pair is written to
// merged) or kept for its partner. Result 1 when merged holds a complete
// report for the remote-control programs.
int MergeContactReport(const uint8_t* report, uint8_t* merged);
// The kept half at an index leaves the list.
void DropContactHalf(int index);
// A half is kept (the oldest leaves a full list).
void KeepContactHalf(const uint8_t* report);
int ContactHalvesKept();
void ClearContactHalves();
