#pragma once
// The options file: every user setting that outlives a session, kept as
// text in "cfg.txt" in the working folder (or the file the command line
// names instead).
//
// Each line is a key that ends with a space and the key's value:
//   Max FPS 100
//   Window 80 80 1104 848
//   Game Pass secret
// Integers are read as "%d", numbers as "%f", several values separated by
// white space; a text value runs to the end of its line. On reading, every
// value is brought into its key's range (clamped or masked), a value that
// cannot be parsed keeps the default, and text that holds no key is
// ignored. The writer writes every key of OptionKeyTable in table order.
//
// The file holds the host and admin passwords, so it is written owner-only
// and through a temporary that replaces the old file in one step.
#include <cstdint>

#include "base/textfile.h"
#include "base/types.h"

constexpr int OPTION_KEY_COUNT = 219;
constexpr int DASH_COLOUR_KEYS = 4;      // car models with a dashboard of their own
constexpr int OPTION_VERSION_BYTES = 8;  // the "Version " text line
constexpr int MUSIC_PATTERN_BYTES = 96;

// Every setting of the options file with its default. The settings are
// used by many subsystems; the owners read and change them here.
struct OptionValues {
    int32_t startWindowed = 0;
    int32_t welcomeU = 1;
    int32_t borderlessWindow = 0;
    int32_t window[4] = {0, 0, 0, 0};  // left, top, right, bottom; placed after reading
    int32_t adapterSelect = 0;
    int32_t zbdSelect = 2;
    Guid speakerGuid = {};  // the sound output device; null = the primary one
    Guid controlGuid = {};  // the controller device
    int32_t showFps = 1;
    int32_t skyRes = 2;
    int32_t mirrorInternal = 1;
    int32_t mirrorExternal = 1;
    int32_t clocksInternal = 1;
    int32_t clocksExternal = 0;
    int32_t controlMode[2] = {0, 1};
    int32_t steerKb = 0;
    int32_t nextShot = 1;
    int32_t shotType = 1;
    float thrBrkRate = 6.0f;
    float kbSteerRate = 0.4f;
    float kbReturnRate = 0.2f;
    float kbFastMul = 2.0f;
    float kbSlowMul = 0.5f;
    float kbLimitMul = 0.8f;
    int32_t updatePath = 2;
    int32_t replaySkins = 1;
    int32_t ffStepNum = 256;
    float ffStrength = 50.0f;
    uint8_t fuelStart = 50;
    uint8_t fuelPit = 30;
    uint8_t tyreLimit = 30;
    uint8_t strategy = 1;
    int32_t mpSpeedupOpt = 1;
    // The user's own "MP Speedup Opt " while a remote control program has
    // changed it (-1: not changed); the options file keeps the user's.
    int32_t mpSpeedupUserValue = -1;
    int32_t autoGetSkins = 1;
    int32_t helmetSkins = -1;  // -1: takes "Auto Get Skins " after reading
    int32_t instantLook = 0;
    int32_t lookFunction = 0;
    float steerLookAmount = 1.0f;
    float steerLookReduce = 0.0f;
    float viewFilterRate = 0.2f;
    float tiltDpg = 1.0f;
    float lspg = 0.0f;
    float fspg = 0.0f;
    float vspg = 0.0f;
    float cameraDelay = 1.0f;
    float mpDrawDist = 300.0f;
    float dynamicLod = 0.5f;
    float rubberLay = 0.6f;
    float rubberDark = 0.8f;
    int32_t dynamicReflections = 8;
    int32_t g3dOptions[7] = {0, 0, 0, 0, 2, 1, 1};
    int32_t g3dVrMonitorView = 1;
    int32_t g3dVrFlags = 6;
    float g3dVrMenuFov = 70.0f;
    float g3dVrMenuDist = 0.5f;
    float g3dVrVerticalFov = 115.0f;
    float g3dVrReplay3d = 50.0f;
    int32_t g3dVrPositionHeld = 0;  // a position is held in g3dVrPosition
    float g3dVrPosition[4] = {0, 0, 0, 0};
    float g3dHmdHudSep = 0.05f;
    float g3dHmdIpd = 50.0f;
    float g3dScreenHudSep = 0.0f;
    float g3dScreenWidth = 1440.0f;
    float g3dScreenIpd = 50.0f;
    int32_t testShadows = 0;
    int32_t verticalSync = 0;
    float mipBiasNorm[4] = {0, 0, 0, 0};
    float mipBiasRift[4] = {0, 0, 0, 0};
    float mainLod = 0.8f;
    float dustLod = 1.0f;
    int32_t screenInfo[4] = {0, 0, 0, 0};
    int32_t trackEdSpeed = 65536;  // 16.16
    int32_t modelEdSpeed = 65536;  // 16.16
    int32_t editorOptions = 0;
    int32_t screenFlags = 53763;
    int32_t audioOptions = 8;
    Colour sunColour = {255, 255, 255, 0};
    Colour skyHigh = {150, 160, 200, 0};
    Colour ground = {100, 100, 100, 0};
    Colour background = {30, 30, 30, 0};
    Colour backTexture = {100, 100, 100, 0};
    Colour dashColour[DASH_COLOUR_KEYS] = {
        {64, 96, 128, 0}, {48, 48, 255, 0}, {200, 32, 32, 0}, {96, 128, 96, 0}};
    Colour roadGearLed = {48, 48, 255, 0};
    Colour splitText = {200, 200, 200, 0};
    Colour clockText = {200, 200, 200, 0};
    Colour clockNeedle = {200, 32, 32, 0};
    float editorFov = 60.0f;
    float viewSmooth = 0.2f;
    float transition = 2.0f;
    float buttonLook = 45.0f;
    float fvLag = 0.1f;
    float fvHeight = 0.5f;
    float fvPitch = 12.0f;
    float fvDist = 6.0f;
    int32_t fvDir = 0;
    int32_t viewLock = 0;
    char selectedCar[32] = "";  // the first car model's name when left empty
    char mapName[32] = "";
    char plyName[24] = "";
    char setupName[16] = "";
    char coloursName[16] = "";
    int32_t masterPort = 29339;
    int32_t autoKick = 3;
    int32_t addressName = 1;
    char serverIp[16] = "127.0.0.1";
    char serverName[32] = "";
    char serverPort[8] = "63392";
    char gameName[32] = "";
    char gameIp[16] = "auto";
    char gamePort[8] = "63392";
    char gamePass[16] = "";
    char gameAdmin[16] = "";
    char language[32] = "";  // "" = English
    char findUser[24] = "";
    char uploadBandwidth[8] = "128";
    int32_t setupIndex = 0;
    int32_t coloursIndex = 0;
    int32_t lighting = 0;
    int32_t flip = 0;
    int32_t config = 1;
    int32_t raceStart = 1;
    float screenCx = 0.0f;
    float screenCy = 0.0f;
    float screenXmul = 1.0f;
    float screenYmul = 1.0f;
    float combinedNonLinear = 0.0f;
    float turnCompensation = 1.0f;
    float mouseNonLinear = 0.8f;
    float steerSmooth = 0.0f;
    float speedSteerReductionWm = 0.0f;
    float halfReduceSpeedWm = 50.0f;  // m/s
    float speedSteerReductionKb = 1.0f;
    float halfReduceSpeedKb = 50.0f;  // m/s
    int32_t showModes = 3;
    int32_t shiftF9[4] = {0, 0, 0, 0};
    int32_t disableAnimView = 1;
    int32_t driverPosView = 0;
    int32_t showNames = 0;
    int32_t showMouse = 0;
    int32_t internalShow = 0;
    int32_t showMap = 2;
    int32_t startLights = 2;
    int32_t skillLevel = 4;
    int32_t blobSize = 6;
    int32_t windowedLink = 1;
    int32_t noTrees = 1;
    int32_t noFlags = 1;
    int32_t noRubber = 1;
    int32_t allSprMpr = 0;
    char musicDir[80] = "data\\ogg";
    float music = 10.0f;
    float beeps = 10.0f;
    float carV = 15.0f;
    float echoB = 0.5f;
    float skidB = 0.5f;
    float windB = 0.5f;
    float soundDelay = 0.08f;
    float textSize = 0.05f;
    int32_t carHighlight = 0;         // a power of two once read
    float carHighlightAmount = 0.0f;  // 0..200
    int32_t musicChannel = 3;
    int32_t antialiasing = 4;
    int32_t mirrorAa = 1;
    int32_t filterAf = 4;
    int32_t localSkinsDds = 1;
    int32_t shadowMode = 2;
    int32_t maxFps = 100;
    int32_t gameLimitFps = 1;
    int32_t minSleep = 1;
    int32_t bufferedFrames = 1;
    int32_t shiftDebounce = 20;
    int32_t halfTexRes = 0;
    int32_t dedicatedHost = 0;
    int32_t aiUsePlySetup = 0;
    int32_t aiUsePlyColours = 0;
    int32_t sprAutoSave = 1;
    int32_t mprAutoSave = 1;
    int32_t mprMessageBlock = 0;
    int32_t options = 1;  // the key "Options "
    int32_t edCharSize = 0;
    int32_t maxConns = 4;
    int32_t modemType = 0;
    int32_t packsPerSec = 4;
    int32_t carsInRace = 4;
    int32_t carsPerGuest = 1;
    int32_t carsPerHost = 1;
    int32_t adminSlots = 0;
    int32_t mpRules = 1048575;
    int32_t mpFlags = 35;
    int32_t mpFilter = 276;
    int32_t rulesY = 0;
    int32_t rulesN = 0;
    int32_t flagsY = 0;
    int32_t flagsN = 0;
    int32_t connToMaster = 1;
    int32_t motraceMode = 0;
    int32_t motraceDelay = 1;
    char motraceIp[16] = "127.0.0.1";
    char motracePort[8] = "0";
    int32_t motraceId = 0;
    int32_t dialcastMode = 0;
    int32_t dialcastDelay = 1;
    char dialcastIp[16] = "127.0.0.1";
    char dialcastPort[8] = "0";
    int32_t dialcastId = 0;
    char fnJ[64] = "";
    char fnH[64] = "";
    char fnS[64] = "";
    char fnK[64] = "";
    int32_t fwJ = 0;
    int32_t fwH = 0;
    int32_t fwS = 0;
    int32_t fwK = 0;
    // Threads of the world physics step; 0: one per processor.
    int32_t physicsThreads = 0;
    // The master server: a host name or address, with ":port" to try that
    // one port instead of the master server's twelve (a private master, a
    // test's). Empty: none is known, and every connect says so.
    char masterServer[64] = "";
    // The skin server: "host[:port][/path]" that skins are asked of; empty:
    // no skin is downloaded.
    char skinServer[64] = "";
    // The main update server: "host[:port]/path/" that update files are
    // fetched from when no mirror serves them; empty: none.
    char updateServer[80] = "";
};

// The program-wide settings.
extern OptionValues Options;

// Values derived from the settings after reading.
extern float MainLodReciprocal;                     // 1 / "Main LOD "
extern float EditorProjectionFactor;                // 2 tan(pi "Editor FOV " / 360)
extern char MusicFilePattern[MUSIC_PATTERN_BYTES];  // "<Music Dir>\%s.ogg"

// Limits of the graphics device, lowered by LogDeviceCaps.
extern int32_t TextureSizeLimit;  // 4096 until a device tells less
extern int32_t FilterAfLimit;     // 16 until a device tells less

// How a key's value is read and written.
enum OptionKind : uint8_t {
    OPT_VERSION,      // text line; the program's version text is written
    OPT_INT,          // integer clamped to low..high
    OPT_BYTE,         // integer clamped to low..high, kept as a byte
    OPT_INTS,         // count integers, no range
    OPT_INTS_RANGE,   // count integers, each clamped to low..high
    OPT_MASK,         // integer, only the bits of mask kept
    OPT_FLOAT,        // number clamped to low..high
    OPT_FLOATS,       // count numbers, no range
    OPT_TEXT,         // text line of count bytes
    OPT_FILE_TEXT,    // text line of count bytes, file-name characters removed
    OPT_NAME,         // text line taken only when not empty and "Welcome U " is 0
    OPT_FILE_NAME,    // the same with file-name characters removed
    OPT_GUID,         // a guid text
    OPT_COLOUR,       // red, green, blue, each kept as a byte
    OPT_G3D,          // the seven values of "G3D_OPTIONS "
    OPT_VR_FLAGS,     // AND 15, then bit 2 always set
    OPT_VR_POSITION,  // a flag and, when it is not 0, four numbers
    OPT_HIGHLIGHT,    // "Car Highlight ": a power of two and an amount
    OPT_TELEMETRY,    // integer 0..2; a mode of 3 is written (and left) as 0
    OPT_MP_FILTER,    // AND mask; 276 when the key is missing
};

// One key of the options file.
struct OptionKey {
    const char* key;  // ends with a space
    OptionKind kind;
    uint8_t count;       // values, or bytes of a text line
    const char* format;  // one number's written form ("%.2f"); integers use "%d"
    void* target;
    double low, high;  // range of OPT_INT, OPT_BYTE, OPT_INTS_RANGE, OPT_FLOAT, OPT_TELEMETRY
    int32_t mask;      // OPT_MASK, OPT_MP_FILTER
};

// The keys in the order in which they are written.
extern const OptionKey OptionKeyTable[OPTION_KEY_COUNT];

// The options file's name: empty until ReadOptionsFile names it "cfg.txt"
// or a name is set (the command line's "settings"). A name that does not
// fit is refused (result false) and changes nothing.
bool SetOptionsFileName(const char* name);
const char* OptionsFileName();
// Set once ReadOptionsFile has run.
bool OptionsFileWasRead();

// Sets every option to its default and the session track to the first
// track, reads the options file when it exists, converts the settings of a
// file of an older version, then checks the results (window placement,
// frame limit, selected car, language, ...) and applies the sound levels.
// Result true when a file was read.
bool ReadOptionsFile();

// Writes every key in table order with its current value, owner-only,
// through a temporary that replaces the old file only once it is complete.
// Nothing is written while the file name is empty. Result false when the
// file could not be written (the old file is then unchanged); callers at
// shut-down do not report it.
bool WriteOptionsFile();

// Versions of the options file: "0.", a digit, a capital letter and an
// optional number, ordered by digit, letter, then number. Another form is
// older than every version. Result <0, 0 or >0 as a is older, equal or newer.
int CompareOptionsVersions(const char* a, const char* b);

// What the graphics device allows, as its capability query tells it.
struct GraphicsDeviceCaps {
    int32_t maxTextureWidth;
    int32_t maxTextureHeight;
    bool canClampTextures;       // texture addressing can clamp
    bool canBlendSrcDestColour;  // destination colour as the source factor
    bool canBlendDestSrcColour;  // source colour as the destination factor
    int32_t maxAnisotropy;
    int32_t simultaneousTextures;
};

// Called once the graphics device exists: logs its limits, lowers the
// texture size limit and "Filter AF " to what it allows. Result 1 when it
// can draw shadows and multiple textures, else 0.
int LogDeviceCaps(const GraphicsDeviceCaps& caps);
