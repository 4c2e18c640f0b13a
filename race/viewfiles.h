#pragma once
// What the user set up for looking at the race, in three small files:
//   data\views\<car>.cvw          the custom view of a car model ("VKRCVW"):
//                                 where the eye sits in the driver and the
//                                 custom views, what is drawn, three fields
//                                 of view;
//   data\views\<track><n>.tvw     the ten stored views of a track
//                                 configuration ("VKRTVW"), which the layout
//                                 editor stores and recalls;
//   data\misc\views.bin           the user view settings ("VKRVSF"), one
//                                 record per display layout.
// Each has one in-memory record that the program reads directly. The files
// are settings: the readers clamp each value to its range; a missing file,
// one that fails the header check or is newer than the reader, and a file
// that breaks off or holds a number that is not finite leave the record as
// its reset left it (nothing half read) without a message. Every file is
// written through a temporary that replaces the old one in one step. The
// byte layouts are in docs/formats.md.
#include <cstdint>

struct DataFile;

// ---- Custom view ---------------------------------------------------------------------

// Where the eye sits: ten floats, the last three kept but unused.
struct ViewOffsets {
    float lateral;   // m, to the right (negated for a car driven from the other side)
    float forward;   // m
    float vertical;  // m
    float pitch;     // rad
    float rotation;  // rad, the view's yaw
    float mirrorLateral;
    float mirrorVertical;
    float spare[3];
};
static_assert(sizeof(ViewOffsets) == 40);

constexpr int CUSTOM_VIEW_FOVS = 3;  // one per display layout
constexpr int CUSTOM_VIEW_MIRRORS = 3;      // left, centre, right
constexpr int CUSTOM_VIEW_MIRROR_SETS = 2;  // 0 the driver view's, 1 the custom view's
constexpr int MIRROR_ANGLE_X_LIMIT = 300, MIRROR_ANGLE_Y_LIMIT = 200;

struct CustomView {
    char carCode[4];  // the bound car model, "" none
    int32_t changed;
    int32_t drawMode;           // 0..2: 0 no driver and cockpit, 1 drawn, 2 only while the eye is outside
    int32_t clocksMode;         // 0..3
    int32_t driverAndWheel;     // 0..2
    int32_t mirrorMode;         // 0..2
    int32_t accelerationShift;  // 0..1
    int32_t lookFunction;       // 0..4
    float fieldOfView[CUSTOM_VIEW_FOVS];  // degrees
    ViewOffsets custom;                   // view mode 4
    ViewOffsets driver;                   // view mode 3
    // The angles of the car's three mirrors (left, centre, right) as the
    // driver sets them, in 0.1 degree units: X (-300..300) then Y
    // (-200..200), one set for the driver view and one for the custom view.
    int16_t mirrorAngles[CUSTOM_VIEW_MIRROR_SETS][CUSTOM_VIEW_MIRRORS][2];

    // The defaults (the bound car code is kept).
    static void Reset(CustomView* view);
    static void ClearCustomOffsets(CustomView* view);
    static void ClearDriverOffsets(CustomView* view);
    static bool HasCar(const CustomView* view);
    // Saves the bound car's file when it changed and loads the new car's
    // (a code of fewer than three letters and digits binds nothing).
    static void BindToCar(CustomView* view, const char* carCode);
    // The body of a custom view file of that version into view (after its
    // reset); false, with view as the reset left it, when the stream breaks
    // off or holds a number that is not finite.
    static bool Read(CustomView* view, DataFile* s, int32_t version);
    static void Write(const CustomView* view, DataFile* s);
};
extern CustomView TheCustomView;

constexpr const char* CUSTOM_VIEW_MAGIC = "VKRCVW";
constexpr int32_t CUSTOM_VIEW_VERSION = 10;
constexpr int32_t CUSTOM_VIEW_OLDEST_VERSION = 7;
// The layout level written into the file: with 3 the last three floats of
// each block count, with 2 or more the driver view block does.
constexpr int CUSTOM_VIEW_LAYOUT_LEVEL = 3;

// Reset, then data\views\<car code>.cvw; true when the file was read.
bool LoadCustomView();
// When the record changed: clears the flag and writes the bound car's file;
// true when it was written.
bool SaveCustomView();
// A value of the custom view changed (the view options, keys and commands).
void FlagCustomViewChanged();
// A car code fit for a file name: one to three letters or digits.
bool IsViewFileCode(const char* code);

// ---- Stored views of the layout editor -------------------------------------------------

constexpr int TV_CAMERA_SLOTS = 10;
constexpr uint8_t TV_CAMERA_FREE = 1;       // an absolute position
constexpr uint8_t TV_CAMERA_FOLLOWING = 2;  // a position relative to the followed car

struct TvCamera {
    uint8_t used;
    uint8_t kind;
    int32_t x, y, z;  // 16.16 m
    uint16_t heading, pitch;
    float speed;        // the editor's free-camera speed when stored
    float fieldOfView;  // degrees, "Editor FOV " when stored

    static void Clear(int slot);  // zeroes one slot and marks the stored views changed
};
extern TvCamera TvCameras[TV_CAMERA_SLOTS];
extern int32_t TvCamerasChanged;

constexpr const char* TV_CAMERA_MAGIC = "VKRTVW";
constexpr int32_t TV_CAMERA_VERSION = 0;
constexpr int TV_CAMERA_RECORD_BYTES = 28;

// The file name of the stored views of a track and configuration; false
// when the track name is not fit for a file name.
bool TvCameraFileName(char* out, int size, const char* trackName, int configuration);
// The stored views of the loaded world's track and configuration.
void LoadTvCameras();
// Writes them when they changed, then clears every slot.
void SaveTvCameras();
void ClearTvCameras();
// The body of a stored views file into the slots (cleared first); false,
// the slots empty, when it breaks off or holds a number that is not finite.
bool ReadTvCameras(DataFile* s);
void WriteTvCameras(DataFile* s);

// ---- User view settings ------------------------------------------------------------

constexpr int USER_VIEW_RECORDS = 3;  // one per display layout

struct UserViewRecord {
    uint8_t equalWidths;  // centre and side screens count as 1024 wide each
    uint8_t monitorView;  // the screen area shown on the monitor
    int32_t selection[2];  // 0..5
    float fieldOfView;     // degrees
    float value;           // 0..20
    int32_t centreWidth;   // pixels, 1024..4096
    int32_t sideWidth;     // pixels, 1024..4096
    float value30;         // default 30
    float offset;          // -0.75..0.75

    // One 48-byte record with its clamps; false when the stream breaks off
    // or a number is not finite (the record then unchanged).
    static bool Read(UserViewRecord* record, DataFile* s);
    static void Write(const UserViewRecord* record, DataFile* s);
};

struct UserViewSettings {
    UserViewRecord records[USER_VIEW_RECORDS];
    // driverLeft: the player drives from the left (record 1's selections).
    static void SetDefaults(UserViewSettings* settings, bool driverLeft);
    // The body of a views.bin of that version over the defaults; false,
    // with the settings unchanged, when it is refused.
    static bool Read(UserViewSettings* settings, DataFile* s, int32_t version);
};
extern UserViewSettings UserViews;

constexpr const char* USER_VIEWS_MAGIC = "VKRVSF";
constexpr int32_t USER_VIEWS_VERSION = 2;
constexpr const char* USER_VIEWS_FILE = "data\\misc\\views.bin";

void LoadUserViews(bool driverLeft);
bool SaveUserViews();
