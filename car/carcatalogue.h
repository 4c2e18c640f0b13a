#pragma once
// The catalogue of the 20 car models the program knows: full display names,
// three-letter codes, the order of the models in displayed lists, a gearbox
// category and a flag per model, the track restriction sets, and the group
// words of car lists with their masks. The content itself is one table
// (content/car_catalogue.inc); everything here is computed from it.
//
// A car's catalogue index (0..19) is its number everywhere: bit n of an
// allowed-car mask is car n.
#include <cstdint>

constexpr int CAR_MODEL_COUNT = 20;
constexpr uint32_t ALL_CARS_MASK = (1u << CAR_MODEL_COUNT) - 1;

// Longest full name (the names travel in 32-byte fields) and the code length.
constexpr int CAR_NAME_MAX = 31;
constexpr int CAR_CODE_LEN = 3;

// The five parallel tables, in catalogue order except order[], which runs in
// display order: order[p] is the index of the model shown at list position p.
struct CarCatalogueTables {
    const char* name[CAR_MODEL_COUNT];
    const char* code[CAR_MODEL_COUNT];
    uint8_t order[CAR_MODEL_COUNT];
    uint8_t category[CAR_MODEL_COUNT];  // gearbox: 1 H-pattern, 2 motorbike, 3 sequential,
                                        // 4 sequential with ignition cut, 5 paddle shift
    uint8_t flag[CAR_MODEL_COUNT];      // 0 or 1
};
extern const CarCatalogueTables CarCatalogue;

// Lookups walk the catalogue from index 0 and give the first model whose full
// name (or code) equals the text, ignoring the case of ASCII letters. A null
// text matches nothing.
int FindCarByName(const char* name);       // index 0..19, -1 when none
int FindCarByCode(const char* code);       // index 0..19, -1 when none
const char* GetCarCode(const char* name);  // the model's code, null when none
int GetCarCategory(const char* name);      // the model's category byte, 0 when none
int GetCarFlag(const char* name);          // the model's flag byte, 0 when none

// The full name and the code of a catalogue index; null outside 0..19.
const char* CarName(int index);
const char* CarCode(int index);

// Track restrictions. A: the seven small cars that tracks taking only those
// admit. B: every car except the five large race cars (models 14 to 18) that
// tight tracks keep out. An index outside 0..19 names no car and passes
// neither.
bool CarPassesRestrictionA(int index);
bool CarPassesRestrictionB(int index);

// The group words of car lists: "ALL", "ROAD", "RACE", then the three class
// words of the content, each with the mask of the cars it names.
constexpr int CAR_GROUP_WORD_COUNT = 6;
struct CarGroupWord {
    const char* word;
    uint32_t mask;
};
extern const CarGroupWord CarGroupWords[CAR_GROUP_WORD_COUNT];
// The mask of a group word, ignoring the case of ASCII letters; 0 when the
// text is not a group word (every group names at least one car).
uint32_t FindCarGroupMask(const char* word);
