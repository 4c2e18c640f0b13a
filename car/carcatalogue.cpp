#include "car/carcatalogue.h"

#include "base/services.h"

#include <cstddef>

namespace {

enum CarGroup { CAR_GROUP_NONE, CAR_GROUP_ROAD, CAR_GROUP_RACE };

struct ModelRow {
    const char* name;
    const char* code;
    int position;
    int category;
    int flag;
    CarGroup group;
    int classWord;
    int setA;
    int outB;
};

constexpr ModelRow Rows[] = {
#define CAR_CLASS_WORD(word)
#define CAR_DASHBOARD(code)
#define CAR_MODEL(name, code, position, category, flag, group, classWord, setA, outB) \
    {name, code, position, category, flag, CAR_GROUP_##group, classWord, setA, outB},
#include "car_catalogue.inc"
#undef CAR_MODEL
#undef CAR_CLASS_WORD
#undef CAR_DASHBOARD
};

constexpr const char* ClassWords[] = {
#define CAR_CLASS_WORD(word) word,
#define CAR_DASHBOARD(code)
#define CAR_MODEL(name, code, position, category, flag, group, classWord, setA, outB)
#include "car_catalogue.inc"
#undef CAR_MODEL
#undef CAR_CLASS_WORD
#undef CAR_DASHBOARD
};
constexpr int CLASS_WORD_COUNT = static_cast<int>(sizeof ClassWords / sizeof ClassWords[0]);

static_assert(sizeof Rows / sizeof Rows[0] == CAR_MODEL_COUNT, "the catalogue holds 20 models");
static_assert(CLASS_WORD_COUNT == CAR_GROUP_WORD_COUNT - 3, "three class words");

constexpr int Length(const char* s) {
    int n = 0;
    while (s[n]) n++;
    return n;
}

constexpr char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

constexpr bool SameNoCase(const char* a, const char* b) {
    for (;; a++, b++) {
        if (Upper(*a) != Upper(*b)) return false;
        if (!*a) return true;
    }
}

constexpr bool IsUpperWord(const char* s) {
    for (; *s; s++)
        if (*s < 'A' || *s > 'Z') return false;
    return true;
}

// ---- checks of the content table ----

constexpr bool RowsAreWellFormed() {
    for (const ModelRow& r : Rows) {
        if (Length(r.name) < 1 || Length(r.name) > CAR_NAME_MAX) return false;
        if (Length(r.code) != CAR_CODE_LEN || !IsUpperWord(r.code)) return false;
        if (r.position < 0 || r.position >= CAR_MODEL_COUNT) return false;
        if (r.category < 1 || r.category > 5) return false;
        if (r.flag != 0 && r.flag != 1) return false;
        if (r.classWord < 0 || r.classWord > CLASS_WORD_COUNT) return false;
        if ((r.setA != 0 && r.setA != 1) || (r.outB != 0 && r.outB != 1)) return false;
    }
    return true;
}

constexpr bool NamesCodesAndPositionsDiffer() {
    for (int i = 0; i < CAR_MODEL_COUNT; i++)
        for (int j = i + 1; j < CAR_MODEL_COUNT; j++)
            if (SameNoCase(Rows[i].name, Rows[j].name) || SameNoCase(Rows[i].code, Rows[j].code) ||
                Rows[i].position == Rows[j].position)
                return false;
    return true;
}

constexpr bool ClassWordsAreUsable() {
    const char* fixed[] = {"ALL", "ROAD", "RACE"};
    for (int w = 0; w < CLASS_WORD_COUNT; w++) {
        const char* word = ClassWords[w];
        if (Length(word) < 3 || Length(word) > 7 || !IsUpperWord(word)) return false;
        for (const char* f : fixed)
            if (SameNoCase(word, f)) return false;
        for (int v = w + 1; v < CLASS_WORD_COUNT; v++)
            if (SameNoCase(word, ClassWords[v])) return false;
        for (const ModelRow& r : Rows)
            if (SameNoCase(word, r.code)) return false;
    }
    for (const char* f : fixed)
        for (const ModelRow& r : Rows)
            if (SameNoCase(f, r.code)) return false;
    return true;
}

static_assert(RowsAreWellFormed(), "a catalogue row is out of range");
static_assert(NamesCodesAndPositionsDiffer(), "catalogue names, codes and positions must differ");
static_assert(ClassWordsAreUsable(), "class words must be 3 to 7 letters and differ from codes");

// ---- derived tables ----

template <typename Pick>
constexpr uint32_t MaskOf(Pick pick) {
    uint32_t mask = 0;
    for (int i = 0; i < CAR_MODEL_COUNT; i++)
        if (pick(Rows[i])) mask |= 1u << i;
    return mask;
}

constexpr uint32_t ROAD_MASK = MaskOf([](const ModelRow& r) { return r.group == CAR_GROUP_ROAD; });
constexpr uint32_t RACE_MASK = MaskOf([](const ModelRow& r) { return r.group == CAR_GROUP_RACE; });
constexpr uint32_t ClassMask(int word) {
    return MaskOf([word](const ModelRow& r) { return r.classWord == word; });
}
constexpr uint32_t SET_A_MASK = MaskOf([](const ModelRow& r) { return r.setA == 1; });
constexpr uint32_t OUT_B_MASK = MaskOf([](const ModelRow& r) { return r.outB == 1; });

// The car-list masks and the restriction sets are numbers that hosts, lists
// and status files share, so the content has to give exactly these.
static_assert(ROAD_MASK == 0x77F && RACE_MASK == 0xFF800, "ROAD and RACE masks");
static_assert(ClassMask(1) == 0x1C && ClassMask(2) == 0x640 && ClassMask(3) == 0x38000, "class word masks");
static_assert(SET_A_MASK == 0x31E1, "restriction set A is models 0, 5, 6, 7, 8, 12 and 13");
static_assert(OUT_B_MASK == 0x7C000, "restriction B keeps out models 14 to 18");

constexpr CarCatalogueTables BuildTables() {
    CarCatalogueTables t{};
    for (int i = 0; i < CAR_MODEL_COUNT; i++) {
        t.name[i] = Rows[i].name;
        t.code[i] = Rows[i].code;
        t.order[Rows[i].position] = static_cast<uint8_t>(i);
        t.category[i] = static_cast<uint8_t>(Rows[i].category);
        t.flag[i] = static_cast<uint8_t>(Rows[i].flag);
    }
    return t;
}

bool EqualNoCase(const char* a, const char* b) { return a && SameNoCase(a, b); }

}  // namespace

constinit const CarCatalogueTables CarCatalogue = BuildTables();

constinit const CarGroupWord CarGroupWords[CAR_GROUP_WORD_COUNT] = {
    {"ALL", ALL_CARS_MASK},        {"ROAD", ROAD_MASK},           {"RACE", RACE_MASK},
    {ClassWords[0], ClassMask(1)}, {ClassWords[1], ClassMask(2)}, {ClassWords[2], ClassMask(3)},
};

int FindCarByName(const char* name) {
    for (int i = 0; i < CAR_MODEL_COUNT; i++)
        if (EqualNoCase(name, CarCatalogue.name[i])) return i;
    return -1;
}

int FindCarByCode(const char* code) {
    for (int i = 0; i < CAR_MODEL_COUNT; i++)
        if (EqualNoCase(code, CarCatalogue.code[i])) return i;
    return -1;
}

const char* GetCarCode(const char* name) {
    int i = FindCarByName(name);
    return i < 0 ? nullptr : CarCatalogue.code[i];
}

int GetCarCategory(const char* name) {
    int i = FindCarByName(name);
    return i < 0 ? 0 : CarCatalogue.category[i];
}

int GetCarFlag(const char* name) {
    int i = FindCarByName(name);
    return i < 0 ? 0 : CarCatalogue.flag[i];
}

const char* CarName(int index) {
    return index >= 0 && index < CAR_MODEL_COUNT ? CarCatalogue.name[index] : nullptr;
}

const char* CarCode(int index) {
    return index >= 0 && index < CAR_MODEL_COUNT ? CarCatalogue.code[index] : nullptr;
}

bool CarPassesRestrictionA(int index) {
    return index >= 0 && index < CAR_MODEL_COUNT && (SET_A_MASK >> index & 1u);
}

bool CarPassesRestrictionB(int index) {
    return index >= 0 && index < CAR_MODEL_COUNT && !(OUT_B_MASK >> index & 1u);
}

uint32_t FindCarGroupMask(const char* word) {
    for (const CarGroupWord& g : CarGroupWords)
        if (EqualNoCase(word, g.word)) return g.mask;
    return 0;
}

// ---- What the options file takes of the catalogue ----------------------------

namespace {
constexpr const char* DashboardCodes[] = {
#define CAR_CLASS_WORD(word)
#define CAR_MODEL(name, code, position, category, flag, group, classWord, setA, outB)
#define CAR_DASHBOARD(code) code,
#include "car_catalogue.inc"
#undef CAR_MODEL
#undef CAR_CLASS_WORD
#undef CAR_DASHBOARD
};
static_assert(sizeof DashboardCodes / sizeof DashboardCodes[0] == 4, "four models have a dashboard");

constexpr bool DashboardCodesAreCars() {
    for (const char* d : DashboardCodes) {
        bool found = false;
        for (const ModelRow& r : Rows) found = found || SameNoCase(d, r.code);
        if (!found) return false;
    }
    return true;
}
static_assert(DashboardCodesAreCars(), "dashboard codes must be catalogue codes");
}  // namespace

const char* FirstCarModelName() { return CarCatalogue.name[0]; }

const char* DashboardCarCode(int index) { return index >= 0 && index < 4 ? DashboardCodes[index] : ""; }
