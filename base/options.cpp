#include "base/options.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "base/colour.h"
#include "base/debuglog.h"
#include "base/language.h"
#include "base/safefile.h"
#include "base/services.h"
#include "base/text.h"
#include "base/version.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/locale.h"

OptionValues Options;

float MainLodReciprocal = 1.0f / 0.8f;
float EditorProjectionFactor = 0.0f;
char MusicFilePattern[MUSIC_PATTERN_BYTES] = "";
int32_t TextureSizeLimit = 4096;
int32_t FilterAfLimit = 16;

namespace {

constexpr double kIntMin = -2147483648.0;
constexpr double kIntMax = 2147483647.0;

// The dashboard colour keys, "<car code> Dash ", made from the car catalogue.
char g_dashKeys[DASH_COLOUR_KEYS][16];

char g_fileName[plat::MAX_PATH_LEN] = "";
bool g_wasRead = false;

// What one reading of the file saw.
char g_versionRead[OPTION_VERSION_BYTES];
bool g_mpFilterRead = false;

void BuildDashKeys() {
    for (int i = 0; i < DASH_COLOUR_KEYS; ++i)
        std::snprintf(g_dashKeys[i], sizeof g_dashKeys[i], "%.3s Dash ", DashboardCarCode(i));
}

}  // namespace

#define O_INT(k, f, lo, hi) \
    { k, OPT_INT, 1, nullptr, &Options.f, lo, hi, 0 }
#define O_BYTE(k, f, lo, hi) \
    { k, OPT_BYTE, 1, nullptr, &Options.f, lo, hi, 0 }
#define O_INTS(k, f) \
    { k, OPT_INTS, sizeof Options.f / sizeof Options.f[0], nullptr, Options.f, 0, 0, 0 }
#define O_MASK(k, f, m) \
    { k, OPT_MASK, 1, nullptr, &Options.f, 0, 0, m }
#define O_FLOAT(k, f, lo, hi, fmt) \
    { k, OPT_FLOAT, 1, fmt, &Options.f, lo, hi, 0 }
#define O_FLOATS(k, f, fmt) \
    { k, OPT_FLOATS, sizeof Options.f / sizeof Options.f[0], fmt, Options.f, 0, 0, 0 }
#define O_TEXT(k, f) \
    { k, OPT_TEXT, sizeof Options.f, nullptr, Options.f, 0, 0, 0 }
#define O_FILE_TEXT(k, f) \
    { k, OPT_FILE_TEXT, sizeof Options.f, nullptr, Options.f, 0, 0, 0 }
#define O_NAME(k, f) \
    { k, OPT_NAME, sizeof Options.f, nullptr, Options.f, 0, 0, 0 }
#define O_FILE_NAME(k, f) \
    { k, OPT_FILE_NAME, sizeof Options.f, nullptr, Options.f, 0, 0, 0 }
#define O_GUID(k, f) \
    { k, OPT_GUID, 1, nullptr, &Options.f, 0, 0, 0 }
#define O_COLOUR(k, f) \
    { k, OPT_COLOUR, 3, nullptr, &Options.f, 0, 0, 0 }
#define O_TELEMETRY(k, f) \
    { k, OPT_TELEMETRY, 1, nullptr, &Options.f, 0, 2, 0 }

const OptionKey OptionKeyTable[] = {
    {"Version ", OPT_VERSION, OPTION_VERSION_BYTES, nullptr, g_versionRead, 0, 0, 0},
    O_INT("Start Windowed ", startWindowed, 0, 1),
    O_INT("Welcome U ", welcomeU, 0, 1),
    O_INT("Borderless Window ", borderlessWindow, 0, 5),
    O_INTS("Window ", window),
    O_INT("Adapter Select ", adapterSelect, 0, 7),
    O_INT("ZBD Select ", zbdSelect, 0, 3),
    O_GUID("Speaker GUID ", speakerGuid),
    O_GUID("Control GUID ", controlGuid),
    O_INT("Show FPS ", showFps, 0, 2),
    O_INT("Sky Res ", skyRes, 0, 2),
    O_INT("Mirror Internal ", mirrorInternal, 0, 2),
    O_INT("Mirror External ", mirrorExternal, 0, 1),
    O_INT("Clocks Internal ", clocksInternal, 0, 3),
    O_INT("Clocks External ", clocksExternal, 0, 1),
    {"Control Mode ", OPT_INTS_RANGE, 2, nullptr, Options.controlMode, 0, 2, 0},
    O_INT("Steer KB ", steerKb, 0, 2),
    O_INT("Next Shot ", nextShot, 1, 99999999),
    O_INT("Shot Type ", shotType, 0, 2),
    O_FLOAT("Thr Brk Rate ", thrBrkRate, 2, 10, "%.2f"),
    O_FLOAT("KB Steer Rate ", kbSteerRate, 0, 1, "%.2f"),
    O_FLOAT("KB Return Rate ", kbReturnRate, 0, 1, "%.2f"),
    O_FLOAT("KB Fast Mul ", kbFastMul, 1, 3, "%.2f"),
    O_FLOAT("KB Slow Mul ", kbSlowMul, 0, 1, "%.2f"),
    O_FLOAT("KB Limit Mul ", kbLimitMul, 0.4, 1.2, "%.2f"),
    O_INT("Update Path ", updatePath, 0, 2),
    O_INT("Replay Skins ", replaySkins, 0, 2),
    O_INT("FF Step Num ", ffStepNum, 64, 256),
    O_FLOAT("FF Strength ", ffStrength, 0, 200, "%.2f"),
    O_BYTE("Fuel Start ", fuelStart, 1, 100),
    O_BYTE("Fuel Pit ", fuelPit, 0, 100),
    O_BYTE("Tyre Limit ", tyreLimit, 0, 100),
    O_BYTE("Strategy ", strategy, 0, 1),
    O_INT("MP Speedup Opt ", mpSpeedupOpt, 0, 1),
    O_INT("Auto Get Skins ", autoGetSkins, 0, 2),
    O_INT("Helmet Skins ", helmetSkins, 0, 2),
    O_INT("Instant Look ", instantLook, 0, 1),
    O_INT("Look Function ", lookFunction, 0, 4),
    O_FLOAT("Steer Look Amount ", steerLookAmount, 0, 2, "%.2f"),
    O_FLOAT("Steer Look Reduce ", steerLookReduce, 0, 1, "%.2f"),
    O_FLOAT("View Filter Rate ", viewFilterRate, 0.05, 0.5, "%.2f"),
    O_FLOAT("Tilt DPG ", tiltDpg, 0, 2, "%.2f"),
    O_FLOAT("LSPG ", lspg, 0, 0.1, "%.3f"),
    O_FLOAT("FSPG ", fspg, 0, 0.1, "%.3f"),
    O_FLOAT("VSPG ", vspg, 0, 0.1, "%.3f"),
    O_FLOAT("Camera Delay ", cameraDelay, 0.5, 1.5, "%.2f"),
    O_FLOAT("MP Draw Dist ", mpDrawDist, 100, 500, "%.2f"),
    O_FLOAT("Dynamic Lod ", dynamicLod, 0, 1, "%.2f"),
    O_FLOAT("Rubber Lay ", rubberLay, 0, 1, "%.2f"),
    O_FLOAT("Rubber Dark ", rubberDark, 0, 1, "%.2f"),
    O_INT("Dynamic Reflections ", dynamicReflections, 0, 12),
    {"G3D_OPTIONS ", OPT_G3D, 7, nullptr, Options.g3dOptions, 0, 0, 0},
    O_INT("G3D_VR_MONITOR_VIEW ", g3dVrMonitorView, 0, 2),
    {"G3D_VR_FLAGS ", OPT_VR_FLAGS, 1, nullptr, &Options.g3dVrFlags, 0, 0, 15},
    O_FLOAT("G3D_VR_MENU_FOV ", g3dVrMenuFov, 60, 90, "%.0f"),
    O_FLOAT("G3D_VR_MENU_DIST ", g3dVrMenuDist, 0.4, 4, "%.3f"),
    O_FLOAT("G3D_VR_VERTICAL_FOV ", g3dVrVerticalFov, 75, 120, "%.0f"),
    O_FLOAT("G3D_VR_REPLAY_3D ", g3dVrReplay3d, 0, 100, "%.0f"),
    {"G3D_VR_POSITION ", OPT_VR_POSITION, 4, "%.3f", Options.g3dVrPosition, 0, 0, 0},
    O_FLOAT("G3D_HMD_HUD_SEP ", g3dHmdHudSep, 0, 0.12, "%.3f"),
    O_FLOAT("G3D_HMD_IPD ", g3dHmdIpd, 50, 70, "%.1f"),
    O_FLOAT("G3D_SCREEN_HUD_SEP ", g3dScreenHudSep, 0, 0.1, "%.3f"),
    O_FLOAT("G3D_SCREEN_WIDTH ", g3dScreenWidth, 200, 8000, "%.0f"),
    O_FLOAT("G3D_SCREEN_IPD ", g3dScreenIpd, 30, 70, "%.1f"),
    O_INT("Test Shadows ", testShadows, 0, 1),
    O_INT("Vertical Sync ", verticalSync, 0, 1),
    O_FLOATS("MIP_BIAS_NORM ", mipBiasNorm, "%.1f"),
    O_FLOATS("MIP_BIAS_RIFT ", mipBiasRift, "%.1f"),
    O_FLOAT("Main LOD ", mainLod, 0.4, 1, "%.2f"),
    O_FLOAT("Dust LOD ", dustLod, 0.2, 1, "%.2f"),
    O_INTS("Screen Info ", screenInfo),
    O_INT("TrackEd Speed ", trackEdSpeed, kIntMin, kIntMax),
    O_INT("ModelEd Speed ", modelEdSpeed, kIntMin, kIntMax),
    O_MASK("Editor Options ", editorOptions, 33182),
    O_MASK("Screen Flags ", screenFlags, 1048575),
    O_MASK("Audio Options ", audioOptions, 15),
    O_COLOUR("Sun Colour ", sunColour),
    O_COLOUR("Sky High ", skyHigh),
    O_COLOUR("Ground ", ground),
    O_COLOUR("Background ", background),
    O_COLOUR("Back Texture ", backTexture),
    {g_dashKeys[0], OPT_COLOUR, 3, nullptr, &Options.dashColour[0], 0, 0, 0},
    {g_dashKeys[1], OPT_COLOUR, 3, nullptr, &Options.dashColour[1], 0, 0, 0},
    {g_dashKeys[2], OPT_COLOUR, 3, nullptr, &Options.dashColour[2], 0, 0, 0},
    {g_dashKeys[3], OPT_COLOUR, 3, nullptr, &Options.dashColour[3], 0, 0, 0},
    O_COLOUR("Road Gear LED ", roadGearLed),
    O_COLOUR("Split Text ", splitText),
    O_COLOUR("Clock Text ", clockText),
    O_COLOUR("Clock Needle ", clockNeedle),
    O_FLOAT("Editor FOV ", editorFov, 10, 120, "%.1f"),
    O_FLOAT("View Smooth ", viewSmooth, 0.1, 1, "%.1f"),
    O_FLOAT("Transition ", transition, 0, 4, "%.1f"),
    O_FLOAT("Button Look ", buttonLook, 30, 90, "%.0f"),
    O_FLOAT("FV Lag ", fvLag, 0.1, 0.5, "%.1f"),
    O_FLOAT("FV Height ", fvHeight, 0, 1, "%.1f"),
    O_FLOAT("FV Pitch ", fvPitch, 0, 45, "%.1f"),
    O_FLOAT("FV Dist ", fvDist, 1, 10, "%.1f"),
    O_INT("FV Dir ", fvDir, 0, 1),
    O_INT("View Lock ", viewLock, 0, 2),
    O_NAME("Selected Car ", selectedCar),
    O_NAME("Map Name ", mapName),
    O_FILE_TEXT("Ply Name ", plyName),
    O_FILE_NAME("Setup Name ", setupName),
    O_FILE_NAME("Colours Name ", coloursName),
    O_INT("Master Port ", masterPort, 1, 65535),
    O_INT("Auto Kick ", autoKick, 0, 3),
    O_INT("Address Name ", addressName, 0, 1),
    O_TEXT("Server IP ", serverIp),
    O_TEXT("Server Name ", serverName),
    O_TEXT("Server Port ", serverPort),
    O_TEXT("Game Name ", gameName),
    O_TEXT("Game IP ", gameIp),
    O_TEXT("Game Port ", gamePort),
    O_TEXT("Game Pass ", gamePass),
    O_TEXT("Game Admin ", gameAdmin),
    O_TEXT("Language ", language),
    O_TEXT("Find User ", findUser),
    O_TEXT("Upload Bandwidth ", uploadBandwidth),
    O_INT("Setup Index ", setupIndex, -1, 3),
    O_INT("Colours Index ", coloursIndex, -1, 14),
    O_INT("Lighting ", lighting, 0, 3),
    O_INT("Flip ", flip, 0, 3),
    O_INT("Config ", config, 1, 15),
    O_INT("Race Start ", raceStart, 0, 3),
    O_FLOAT("SCREEN_CX ", screenCx, -0.5, 0.5, "%.2f"),
    O_FLOAT("SCREEN_CY ", screenCy, -0.5, 0.5, "%.2f"),
    O_FLOAT("SCREEN_XMUL ", screenXmul, 0.5, 1, "%.2f"),
    O_FLOAT("SCREEN_YMUL ", screenYmul, 0.5, 1, "%.2f"),
    O_FLOAT("Combined Non Linear ", combinedNonLinear, 0, 1, "%.2f"),
    O_FLOAT("Turn Compensation ", turnCompensation, 0, 1, "%.2f"),
    O_FLOAT("Mouse Non Linear ", mouseNonLinear, 0, 1, "%.2f"),
    O_FLOAT("Steer Smooth ", steerSmooth, 0, 0.95, "%.2f"),
    O_FLOAT("Speed Steer Reduction WM ", speedSteerReductionWm, 0, 1, "%.2f"),
    O_FLOAT("Half Reduce Speed m/s WM ", halfReduceSpeedWm, 10, 200, "%.2f"),
    O_FLOAT("Speed Steer Reduction KB ", speedSteerReductionKb, 0, 1, "%.2f"),
    O_FLOAT("Half Reduce Speed m/s KB ", halfReduceSpeedKb, 10, 200, "%.2f"),
    O_INT("SHOW_MODES ", showModes, 1, 3),
    O_INTS("SHIFT_F9 ", shiftF9),
    O_INT("Disable Anim View ", disableAnimView, 0, 1),
    O_INT("Driver Pos View ", driverPosView, 0, 1),
    O_INT("Show Names ", showNames, 0, 2),
    O_INT("Show Mouse ", showMouse, 0, 1),
    O_INT("Internal Show ", internalShow, 0, 2),
    O_INT("Show Map ", showMap, 0, 2),
    O_INT("Start Lights ", startLights, 0, 2),
    O_INT("Skill Level ", skillLevel, 0, 4),
    O_INT("Blob Size ", blobSize, 4, 8),
    O_INT("Windowed Link ", windowedLink, 0, 1),
    O_INT("No Trees ", noTrees, 0, 2),
    O_INT("No Flags ", noFlags, 0, 2),
    O_INT("No Rubber ", noRubber, 0, 2),
    O_INT("ALL SPR MPR ", allSprMpr, 0, 2),
    O_TEXT("Music Dir ", musicDir),
    O_FLOAT("MUSIC ", music, 0, 20, "%.1f"),
    O_FLOAT("BEEPS ", beeps, 0, 20, "%.1f"),
    O_FLOAT("CAR_V ", carV, 0, 20, "%.1f"),
    O_FLOAT("ECHO_B ", echoB, 0, 1, "%.1f"),
    O_FLOAT("SKID_B ", skidB, 0, 1, "%.1f"),
    O_FLOAT("WIND_B ", windB, 0, 1, "%.1f"),
    O_FLOAT("Sound Delay ", soundDelay, 0.04, 0.12, "%.2f"),
    O_FLOAT("Text Size ", textSize, 0.04, 0.06, "%.3f"),
    {"Car Highlight ", OPT_HIGHLIGHT, 2, nullptr, &Options.carHighlight, 1, 4096, 0},
    O_INT("Music Channel ", musicChannel, kIntMin, kIntMax),
    O_INT("Antialiasing ", antialiasing, 0, 16),
    O_INT("Mirror AA ", mirrorAa, 0, 1),
    O_INT("Filter AF ", filterAf, 0, 16),
    O_INT("Local Skins DDS ", localSkinsDds, 0, 1),
    O_INT("Shadow Mode ", shadowMode, 0, 2),
    O_INT("Max FPS ", maxFps, 20, 500),
    O_INT("Game Limit FPS ", gameLimitFps, 0, 1),
    O_INT("Min Sleep ", minSleep, 0, 1),
    O_INT("Buffered Frames ", bufferedFrames, 0, 2),
    O_INT("Shift Debounce ", shiftDebounce, 10, 200),
    O_INT("Half Tex Res ", halfTexRes, 0, 1),
    O_INT("Dedicated Host ", dedicatedHost, 0, 1),
    O_INT("AI Use Ply Setup ", aiUsePlySetup, 0, 1),
    O_INT("AI Use Ply Colours ", aiUsePlyColours, 0, 1),
    O_INT("SPR Auto Save ", sprAutoSave, 0, 2),
    O_INT("MPR Auto Save ", mprAutoSave, 0, 2),
    O_INT("MPR Message Block ", mprMessageBlock, 0, 2),
    O_INT("Options ", options, 1, 9),
    O_INT("Ed Char Size ", edCharSize, 0, 4),
    O_INT("Max Conns ", maxConns, 2, 48),
    O_INT("Modem Type ", modemType, 0, 3),
    O_INT("Packs Per Sec ", packsPerSec, 3, 12),
    O_INT("Cars In Race ", carsInRace, 1, 48),
    O_INT("Cars Per Guest ", carsPerGuest, 0, 3),
    O_INT("Cars Per Host ", carsPerHost, 0, 3),
    O_INT("Admin Slots ", adminSlots, 0, 8),
    O_MASK("MP Rules ", mpRules, 1048575),
    O_MASK("MP Flags ", mpFlags, 995),
    {"MP Filter ", OPT_MP_FILTER, 1, nullptr, &Options.mpFilter, 0, 0, 316},
    O_MASK("Rules_Y ", rulesY, 1048575),
    O_MASK("Rules_N ", rulesN, 1048575),
    O_MASK("Flags_Y ", flagsY, 999),
    O_MASK("Flags_N ", flagsN, 999),
    O_INT("Conn To Master ", connToMaster, 0, 2),
    O_TELEMETRY("Motrace Mode ", motraceMode),
    O_INT("Motrace Delay ", motraceDelay, 1, 100),
    O_TEXT("Motrace IP ", motraceIp),
    O_TEXT("Motrace Port ", motracePort),
    O_INT("Motrace ID ", motraceId, 0, 65535),
    O_TELEMETRY("Dialcast Mode ", dialcastMode),
    O_INT("Dialcast Delay ", dialcastDelay, 1, 100),
    O_TEXT("Dialcast IP ", dialcastIp),
    O_TEXT("Dialcast Port ", dialcastPort),
    O_INT("Dialcast ID ", dialcastId, 0, 65535),
    O_TEXT("FN_J ", fnJ),
    O_TEXT("FN_H ", fnH),
    O_TEXT("FN_S ", fnS),
    O_TEXT("FN_K ", fnK),
    O_INT("FW_J ", fwJ, 100, 900),
    O_INT("FW_H ", fwH, 100, 900),
    O_INT("FW_S ", fwS, 100, 900),
    O_INT("FW_K ", fwK, 100, 900),
    O_INT("Physics Threads ", physicsThreads, 0, 64),
    O_TEXT("Master Server ", masterServer),
    O_TEXT("Skin Server ", skinServer),
    O_TEXT("Update Server ", updateServer),
};
static_assert(sizeof OptionKeyTable / sizeof OptionKeyTable[0] == OPTION_KEY_COUNT);

namespace {

int32_t ClampToInt(double v) { return static_cast<int32_t>(v); }

void ReadInt(FILE* f, int32_t* target, double low, double high) {
    ReadClampedInt(f, target, ClampToInt(low), ClampToInt(high));
}

void ReadAnyInt(FILE* f, int32_t* target) { ReadInt(f, target, kIntMin, kIntMax); }

// A "%f" number without a range: one that is not finite keeps the old value.
void ReadFiniteFloat(FILE* f, float* target) {
    float v;
    if (std::fscanf(f, "%f", &v) == 1 && std::isfinite(v)) *target = v;
}

// The name keys are read aside and taken only when they hold something and
// the welcome screen is no longer shown.
void ReadName(FILE* f, const OptionKey& k, bool fileChars) {
    char text[64];
    int size = k.count < sizeof text ? k.count : static_cast<int>(sizeof text);
    if (fileChars)
        ReadTextLineNoFileChars(f, text, size);
    else
        ReadTextLine(f, text, size);
    if (text[0] != 0 && Options.welcomeU == 0) SafeCopy(static_cast<char*>(k.target), text, k.count);
}

void ReadValue(FILE* f, const OptionKey& k) {
    switch (k.kind) {
        case OPT_VERSION:
        case OPT_TEXT: ReadTextLine(f, static_cast<char*>(k.target), k.count); break;
        case OPT_FILE_TEXT: ReadTextLineNoFileChars(f, static_cast<char*>(k.target), k.count); break;
        case OPT_NAME: ReadName(f, k, false); break;
        case OPT_FILE_NAME: ReadName(f, k, true); break;
        case OPT_INT:
        case OPT_TELEMETRY: ReadInt(f, static_cast<int32_t*>(k.target), k.low, k.high); break;
        case OPT_BYTE: {
            auto* b = static_cast<uint8_t*>(k.target);
            int32_t v = *b;
            ReadInt(f, &v, k.low, k.high);
            *b = static_cast<uint8_t>(v);
            break;
        }
        case OPT_INTS:
            for (int i = 0; i < k.count; ++i) ReadAnyInt(f, static_cast<int32_t*>(k.target) + i);
            break;
        case OPT_INTS_RANGE:
            for (int i = 0; i < k.count; ++i) ReadInt(f, static_cast<int32_t*>(k.target) + i, k.low, k.high);
            break;
        case OPT_MASK: ReadMaskedInt(f, static_cast<int32_t*>(k.target), k.mask); break;
        case OPT_MP_FILTER:
            ReadMaskedInt(f, static_cast<int32_t*>(k.target), k.mask);
            g_mpFilterRead = true;
            break;
        case OPT_FLOAT:
            ReadClampedFloat(f, static_cast<float*>(k.target), static_cast<float>(k.low),
                             static_cast<float>(k.high));
            break;
        case OPT_FLOATS:
            for (int i = 0; i < k.count; ++i) ReadFiniteFloat(f, static_cast<float*>(k.target) + i);
            break;
        case OPT_GUID: ReadUuid(f, static_cast<Guid*>(k.target)); break;
        case OPT_COLOUR: {
            auto* c = static_cast<Colour*>(k.target);
            int32_t rgb[3] = {c->r, c->g, c->b};
            for (int32_t& v : rgb) ReadAnyInt(f, &v);
            SetColour(*c, rgb[0], rgb[1], rgb[2]);
            break;
        }
        case OPT_G3D: {
            auto* v = static_cast<int32_t*>(k.target);
            for (int i = 0; i < k.count; ++i) ReadAnyInt(f, v + i);
            // The first four are choices; compared unsigned, so a negative
            // value is out of range too.
            static const uint32_t kLimit[4] = {1, 2, 1, 5};
            for (int i = 0; i < 4; ++i)
                if (static_cast<uint32_t>(v[i]) > kLimit[i]) v[i] = 0;
            break;
        }
        case OPT_VR_FLAGS: {
            auto* v = static_cast<int32_t*>(k.target);
            ReadMaskedInt(f, v, k.mask);
            *v |= 4;
            break;
        }
        case OPT_VR_POSITION: {
            int32_t flag = Options.g3dVrPositionHeld;
            ReadAnyInt(f, &flag);
            Options.g3dVrPositionHeld = flag != 0;
            if (flag != 0)
                for (int i = 0; i < k.count; ++i) ReadFiniteFloat(f, static_cast<float*>(k.target) + i);
            break;
        }
        case OPT_HIGHLIGHT: {
            ReadInt(f, &Options.carHighlight, k.low, k.high);
            int32_t p = 1;
            while (p < Options.carHighlight) p <<= 1;
            Options.carHighlight = p;
            int32_t amount = static_cast<int32_t>(std::lrint(Options.carHighlightAmount));
            ReadInt(f, &amount, 0, 200);
            Options.carHighlightAmount = static_cast<float>(amount);
            break;
        }
    }
}

// Writes a text value; characters below 32 are left out so that a value
// set during the run cannot break the line into further keys.
void WriteText(FILE* f, const char* text) {
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 32) std::fputc(*p, f);
    std::fputc('\n', f);
}

void WriteInts(FILE* f, const int32_t* v, int count) {
    for (int i = 0; i < count; ++i) std::fprintf(f, i ? " %d" : "%d", static_cast<int>(v[i]));
    std::fputc('\n', f);
}

void WriteFloats(FILE* f, const float* v, int count, const char* format) {
    for (int i = 0; i < count; ++i) {
        if (i) std::fputc(' ', f);
        std::fprintf(f, format, static_cast<double>(v[i]));
    }
    std::fputc('\n', f);
}

void WriteValue(FILE* f, const OptionKey& k) {
    switch (k.kind) {
        case OPT_VERSION: std::fprintf(f, "%s\n", ProgramVersionText); break;
        case OPT_TEXT:
        case OPT_FILE_TEXT:
        case OPT_NAME:
        case OPT_FILE_NAME: WriteText(f, static_cast<const char*>(k.target)); break;
        case OPT_TELEMETRY: {
            auto* v = static_cast<int32_t*>(k.target);
            if (*v == 3) *v = 0;
            WriteInts(f, v, 1);
            break;
        }
        case OPT_INT:
        case OPT_MASK:
        case OPT_MP_FILTER: WriteInts(f, static_cast<const int32_t*>(k.target), 1); break;
        case OPT_BYTE: std::fprintf(f, "%d\n", *static_cast<const uint8_t*>(k.target)); break;
        case OPT_INTS:
        case OPT_INTS_RANGE:
        case OPT_G3D: WriteInts(f, static_cast<const int32_t*>(k.target), k.count); break;
        case OPT_FLOAT:
        case OPT_FLOATS: WriteFloats(f, static_cast<const float*>(k.target), k.count, k.format); break;
        case OPT_GUID: WriteUuid(f, *static_cast<const Guid*>(k.target)); break;
        case OPT_COLOUR: {
            auto* c = static_cast<const Colour*>(k.target);
            std::fprintf(f, "%d %d %d\n", c->r, c->g, c->b);
            break;
        }
        case OPT_VR_FLAGS:
            std::fprintf(f, "%d\n", static_cast<int>(*static_cast<const int32_t*>(k.target) & 15));
            break;
        case OPT_VR_POSITION:
            if ((Options.g3dVrFlags & 1) && Options.g3dVrPositionHeld) {
                std::fputs("1 ", f);
                WriteFloats(f, static_cast<const float*>(k.target), k.count, k.format);
            } else {
                std::fputs("0\n", f);
            }
            break;
        case OPT_HIGHLIGHT:
            std::fprintf(f, "%d %ld\n", static_cast<int>(Options.carHighlight),
                         std::lrint(Options.carHighlightAmount));
            break;
    }
}

// ---- Versions ------------------------------------------------------------------

struct OptionsVersion {
    int digit;  // -1: not a version of the known form (the oldest)
    int letter;
    long number;
};

OptionsVersion ParseVersion(const char* text) {
    OptionsVersion v = {-1, 0, 0};
    if (!text || text[0] != '0' || text[1] != '.' || !std::isdigit(static_cast<unsigned char>(text[2])) ||
        text[3] < 'A' || text[3] > 'Z')
        return v;
    long n = 0;
    const char* p = text + 4;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (n < 100000000) n = n * 10 + (*p - '0');
    if (*p != 0) return v;
    return {text[2] - '0', text[3], n};
}

int Compare(const OptionsVersion& a, const OptionsVersion& b) {
    if (a.digit != b.digit) return a.digit < b.digit ? -1 : 1;
    if (a.letter != b.letter) return a.letter < b.letter ? -1 : 1;
    if (a.number != b.number) return a.number < b.number ? -1 : 1;
    return 0;
}

bool OlderThan(const OptionsVersion& v, const char* than) { return Compare(v, ParseVersion(than)) < 0; }

// Settings of a file written by another version of the program.
void Migrate() {
    if (std::strcmp(g_versionRead, ProgramVersionText) == 0) return;
    Options.windowedLink = 1;
    OptionsVersion v = ParseVersion(g_versionRead);
    if (v.digit > 6) return;
    if (OlderThan(v, "0.6E")) {
        // For users of these languages the configured language is dropped,
        // so that the default for the user's own language applies.
        static const int kPrimaries[] = {2, 4, 10, 17, 18, 24, 33};
        int primary = plat::UserDefaultLanguageId() & 0x3FF;
        for (int p : kPrimaries)
            if (primary == p) Options.language[0] = 0;
    }
    if (OlderThan(v, "0.6F4")) Options.internalShow = 0;
    if (OlderThan(v, "0.6M6")) g_mpFilterRead = false;
    if (OlderThan(v, "0.6R3")) Options.screenFlags |= 1;
}

// The stored window is kept only when it lies on the virtual screen.
void PlaceWindow() {
    plat::ScreenRect s = plat::VirtualScreenRect();
    int64_t sl = s.left, st = s.top, sr = int64_t(s.left) + s.width, sb = int64_t(s.top) + s.height;
    int64_t l = Options.window[0], t = Options.window[1], r = Options.window[2], b = Options.window[3];
    bool keep = r - l <= s.width && b - t <= s.height && l < sr - 40 && r > sl + 40 && t < sb - 40 &&
                b > st + 40 && r > l && b > t;
    if (keep) return;
    Options.window[0] = 80;
    Options.window[1] = 80;
    if (sr < 640 || sb < 480) {
        Options.window[2] = 400;
        Options.window[3] = 320;
    } else {
        Options.window[2] = static_cast<int32_t>(sr - 80 < 1104 ? sr - 80 : 1104);
        Options.window[3] = static_cast<int32_t>(sb - 80 < 848 ? sb - 80 : 848);
    }
}

// A port kept as text that is no port (1..65535) goes back to its default,
// so that a bad value read once is not written back for good.
template <size_t N>
void CheckPort(char (&port)[N], const char (&fallback)[N], const char* key) {
    if (ParsePortText(port) >= 1) return;
    LogF("%s: %s%.7s is no port, %s taken", g_fileName, key, port, fallback);
    SafeCopy(port, fallback, static_cast<int>(N));
}

void CheckResults() {
    if (FindMaxFpsIndex(Options.maxFps) < 0) Options.maxFps = 100;
    static const OptionValues kDefaults{};
    CheckPort(Options.gamePort, kDefaults.gamePort, "Game Port ");
    CheckPort(Options.serverPort, kDefaults.serverPort, "Server Port ");
    PlaceWindow();
    if (Options.selectedCar[0] == 0)
        SafeCopy(Options.selectedCar, FirstCarModelName(), sizeof Options.selectedCar);
    if (!g_mpFilterRead) Options.mpFilter = 276;
    if (Options.g3dOptions[1] == 2 && Options.g3dOptions[3] >= 4) Options.g3dOptions[3] = 0;
    SetActiveControlMode(Options.controlMode[0]);
    switch (Options.filterAf) {
        case 0:
        case 1:
        case 2:
        case 4:
        case 8:
        case 16: break;
        default: Options.filterAf = 0;
    }
    if (Options.helmetSkins == -1) Options.helmetSkins = Options.autoGetSkins;
    MainLodReciprocal = 1.0f / Options.mainLod;
    EditorProjectionFactor = static_cast<float>(2.0 * std::tan(std::numbers::pi * Options.editorFov / 360.0));
    if (CompareNoCase(Options.language, "English") == 0) Options.language[0] = 0;
    if (Options.language[0] == 0) SafeCopy(Options.language, DefaultLanguage(), sizeof Options.language);
    SetMusicVolume(Options.music);
    SetInterfaceVolume(Options.beeps);
    SetCarSoundVolume(Options.carV);
    std::snprintf(MusicFilePattern, sizeof MusicFilePattern, "%s\\%%s.ogg", Options.musicDir);
}

}  // namespace

int CompareOptionsVersions(const char* a, const char* b) { return Compare(ParseVersion(a), ParseVersion(b)); }

bool SetOptionsFileName(const char* name) {
    if (!name || std::strlen(name) >= sizeof g_fileName) return false;
    SafeCopy(g_fileName, name, sizeof g_fileName);
    return true;
}

const char* OptionsFileName() { return g_fileName; }

bool OptionsFileWasRead() { return g_wasRead; }

bool ReadOptionsFile() {
    Options = OptionValues{};
    ResetSessionTrack();
    g_versionRead[0] = 0;
    g_mpFilterRead = false;
    g_wasRead = true;
    BuildDashKeys();
    if (g_fileName[0] == 0) SafeCopy(g_fileName, "cfg.txt", sizeof g_fileName);

    FILE* f = plat::OpenFile(g_fileName, "r");
    if (f) {
        const char* keys[OPTION_KEY_COUNT];
        for (int i = 0; i < OPTION_KEY_COUNT; ++i) keys[i] = OptionKeyTable[i].key;
        char history[KEY_HISTORY_SIZE] = {};
        for (int c; (c = std::fgetc(f)) != EOF;) {
            PushKeyHistory(history, c);
            int k = MatchKeyword(history, keys, OPTION_KEY_COUNT);
            if (k < OPTION_KEY_COUNT) ReadValue(f, OptionKeyTable[k]);
        }
        std::fclose(f);
        Migrate();
    }
    CheckResults();
    return f != nullptr;
}

bool WriteOptionsFile() {
    if (g_fileName[0] == 0) return false;
    BuildDashKeys();
    SafeFile sf;
    // The file holds passwords: nobody else may read it, not even the
    // temporary while it is written.
    FILE* f = sf.OpenOwnerOnly(g_fileName, "w");
    if (!f) return false;
    // A value a remote control program set for the session is not the user's.
    const int32_t speedup = Options.mpSpeedupOpt;
    if (Options.mpSpeedupUserValue >= 0) Options.mpSpeedupOpt = Options.mpSpeedupUserValue;
    for (const OptionKey& k : OptionKeyTable) {
        std::fputs(k.key, f);
        WriteValue(f, k);
    }
    Options.mpSpeedupOpt = speedup;
    return sf.Commit();
}

int LogDeviceCaps(const GraphicsDeviceCaps& caps) {
    int32_t size = caps.maxTextureWidth < caps.maxTextureHeight ? caps.maxTextureWidth
                                                                : caps.maxTextureHeight;
    LogF("max texture size %d", static_cast<int>(size));
    if (size < TextureSizeLimit) TextureSizeLimit = size;
    bool shadows = caps.canClampTextures && caps.canBlendSrcDestColour && caps.canBlendDestSrcColour;
    LogF("%s do shadows", shadows ? "can" : "can't");
    bool multiTex = caps.simultaneousTextures >= 4;
    LogF("%s do multi tex", multiTex ? "can" : "can't");
    FilterAfLimit = caps.maxAnisotropy > 2 ? caps.maxAnisotropy : 2;
    if (Options.filterAf > FilterAfLimit) Options.filterAf = FilterAfLimit;
    return shadows && multiTex ? 1 : 0;
}
