// The headless back-end of the scene's drawing resources.
#include "scene/render.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/datafile.h"
#include "base/services.h"
#include "car/services.h"
#include "engine/batch.h"
#include "engine/texture.h"
#include "platform/files.h"
#include "scene/cardraw.h"
#include "scene/clocks.h"
#include "scene/effects.h"
#include "shell/raster.h"

bool HelmetsShown = true;
int PendingSkinConversions = 0;
TextureHandle* CommonTextures[COMMON_TEXTURES] = {};
bool EnvironmentMapPass = false;
float SceneFieldOfView = 90.0f;
bool EnvironmentRefreshFlag = false;
void (*EnvironmentWorldDraw)() = nullptr;
Vec3f CockpitMirrorOffsets[2] = {};
bool ForceDisplayFlag = false;
ClockTextureState ClockTexture = {};
Colour DefaultClockColour = {255, 255, 255, 0};
RasterSurface CurrentRaster = {};
int32_t SineTable8[8];
int32_t CosineTable8[8];

namespace {

char g_skinsInUse[MAX_SKINS_IN_USE][SKIN_NAME_CHARS];
int g_skinsInUseCount = 0;
char g_background[64] = "";
int g_renderTargetRebuilds = 0;
bool g_environmentValid = false;
RasterSurface g_savedRaster = {};
bool g_rasterMade = false;

}  // namespace

// ---- Skins and pictures ---------------------------------------------------------

void MakeSkinName(char* out, const char* carCode, const char* skinName) {
    std::snprintf(out, SKIN_NAME_CHARS, "%s_%s", carCode, skinName);
}

bool SkinFileExists(const char* name) {
    if (!name || !name[0] || !IsSafeSkinName(name)) return false;
    char path[256];
    std::snprintf(path, sizeof path, "data\\skins\\%s.jpg", name);
    if (FileExists(path)) return true;
    std::snprintf(path, sizeof path, "data\\skins_dds\\%s.dds", name);
    return FileExists(path);
}

bool CarSkinFileExists(const char* carCode, const char* skinName) {
    char name[SKIN_NAME_CHARS];
    MakeSkinName(name, carCode, skinName);
    return SkinFileExists(name);
}

bool IsDefaultSkin(const char* name) {
    return name && std::strcmp(name, "DEFAULT") != 0 && SkinFileExists(name);
}

TextureHandle* GetSkinTexture(const char* name, int kind) {
    if (!name || !name[0] || !IsSafeSkinName(name)) return nullptr;
    char path[plat::MAX_PATH_LEN];
    // A skin in memory (a download) is made from the block the caller set.
    if (TextureFromMemory.pixels) return GetTextureHandle(name, 0, 0, nullptr);
    std::snprintf(path, sizeof path, "data/skins_dds/%s.dds", name);
    if (!FileExists(path)) std::snprintf(path, sizeof path, "data/skins/%s.jpg", name);
    if (!FileExists(path)) return nullptr;
    TextureHandle* handle = GetTextureHandle(path, 0, 0, nullptr);
    if (handle) NoteSkinInUse(name);
    return handle;
}

TextureHandle* GetHelmetTexture(const char* helmetType, const char* skinName) {
    if (!HelmetsShown) return nullptr;
    char name[SKIN_NAME_CHARS];
    MakeSkinName(name, helmetType, skinName);
    return GetSkinTexture(name, 0);
}

bool PictureFolderTraining = false;

TextureHandle* LoadPicture(const char* fileName) {
    if (!fileName || !fileName[0]) return nullptr;
    if (PictureFolderTraining) {
        char path[plat::MAX_PATH_LEN];
        std::snprintf(path, sizeof path, "data/training/%s.jpg", fileName);
        return GetTextureHandle(path, 0, 3, nullptr);
    }
    return GetTextureHandle(fileName, 0, 3, nullptr);
}

TextureHandle* LoadNamedAlphaPicture(const char* name) {
    if (!name || !name[0]) return nullptr;
    const MaterialAlphaSettings alpha{2, 2};
    return GetTextureHandle(name, 0, 3, &alpha);
}

TextureHandle* CreateTargetTextureHandle(const char* name, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    Texture* target = FindTexture(name);
    if (target)
        AddTextureReference(target);
    else
        target = CreateRenderTarget(name, width, height);
    if (!target) return nullptr;
    TextureHandle* handle = CreateTextureHandle(target, 0);
    // The handle holds the texture now.
    ReleaseTexture(target);
    return handle;
}

void ReleaseTextureHandle(TextureHandle** handle) {
    if (!handle) return;
    // A skin texture that goes with this release leaves the in-use list.
    char texture[TEXTURE_NAME_BYTES] = "";
    if (*handle && (*handle)->texture) std::snprintf(texture, sizeof texture, "%s", (*handle)->texture->name);
    TextureHandle::Release(*handle);
    *handle = nullptr;
    const bool skin = std::strncmp(texture, "data/skins/", 11) == 0 ||
                      std::strncmp(texture, "data/skins_dds/", 15) == 0;
    if (skin && !FindTexture(texture)) {
        char skinName[SKIN_NAME_CHARS];
        std::snprintf(skinName, sizeof skinName, "%s", std::strrchr(texture, '/') + 1);
        if (char* dot = std::strrchr(skinName, '.')) *dot = 0;
        ForgetSkinInUse(skinName);
    }
}

void DeleteTexture(TextureHandle** handle) { ReleaseTextureHandle(handle); }

void DrawPicture(const TextureHandle* handle, float x0, float y0, float x1, float y1) {
    if (!handle || !BeginInterfaceGroup(handle)) return;
    const int a = AddInterfaceVertex(x0, y0, 0.0f, 0.0f, 0xFFFFFFFFu);
    const int b = AddInterfaceVertex(x1, y0, 1.0f, 0.0f, 0xFFFFFFFFu);
    const int c = AddInterfaceVertex(x1, y1, 1.0f, 1.0f, 0xFFFFFFFFu);
    const int d = AddInterfaceVertex(x0, y1, 0.0f, 1.0f, 0xFFFFFFFFu);
    if (a >= 0 && b >= 0 && c >= 0 && d >= 0) AddInterfaceQuad(a, b, c, d);
    EndInterfaceGroup();
}

void ReportImageError(const char* request, const char* error) {
    char text[160];
    std::snprintf(text, sizeof text, "%s : %s", request, error);
    ShowMessage(nullptr, text);
}

bool NoteSkinInUse(const char* name) {
    for (int i = 0; i < g_skinsInUseCount; i++)
        if (std::strcmp(g_skinsInUse[i], name) == 0) return true;
    if (g_skinsInUseCount >= MAX_SKINS_IN_USE) {
        ShowMessage(nullptr, "Too many skins in use");
        return false;
    }
    std::snprintf(g_skinsInUse[g_skinsInUseCount++], SKIN_NAME_CHARS, "%s", name);
    return true;
}

void ForgetSkinInUse(const char* name) {
    for (int i = 0; i < g_skinsInUseCount; i++)
        if (std::strcmp(g_skinsInUse[i], name) == 0) {
            // Keep the order of the others.
            std::memmove(g_skinsInUse[i], g_skinsInUse[i + 1],
                         sizeof g_skinsInUse[0] * static_cast<size_t>(g_skinsInUseCount - i - 1));
            g_skinsInUseCount--;
            return;
        }
}

int ListSkinsInUse(char (*names)[SKIN_NAME_CHARS], int capacity) {
    int n = g_skinsInUseCount < capacity ? g_skinsInUseCount : capacity;
    for (int i = 0; i < n; i++) std::memcpy(names[i], g_skinsInUse[i], SKIN_NAME_CHARS);
    return n;
}

ConversionProgress TextureConversion = {};
ConversionProgress SkinConversion = {};

int FindTexturesToConvert() {
    TextureConversion = ConversionProgress{};
    return TextureConversion.count;
}

int ConvertTexture() { return 0; }

int BeginSkinConversion(int localSkins) {
    SkinConversion = ConversionProgress{};
    PendingSkinConversions = 0;
    return 0;
}

int ConvertNextSkin(int localSkins) { return 0; }

bool LoadCommonTextures() {
    for (TextureHandle*& t : CommonTextures) t = nullptr;
    // Entry 0 is the plain white texture of text rectangles.
    CommonTextures[0] = WhiteTextureHandle();
    BuildFontPages();
    return CommonTextures[0] != nullptr;
}

void PrepareCarTexture() {}

void SetBackgroundPicture(const char* name) {
    std::snprintf(g_background, sizeof g_background, "%s", name ? name : "");
}

const char* BackgroundPictureName() { return g_background; }

// ---- Render targets and the environment map ---------------------------------------

bool SetupMirrorTexture() {
    if (!MirrorRenderTarget) MirrorRenderTarget = CreateRenderTarget("MIRROR~T", 1024, 1024);
    return MirrorRenderTarget != nullptr;
}

bool SetupClocksTexture() {
    if (!DashboardRenderTarget) DashboardRenderTarget = CreateRenderTarget("CLOCKS~T", 512, 512);
    return DashboardRenderTarget != nullptr;
}

void ReleaseSceneRenderTargets() {
    // The engine clears its pointer when the texture goes.
    if (MirrorRenderTarget) ReleaseTexture(MirrorRenderTarget);
    if (DashboardRenderTarget) ReleaseTexture(DashboardRenderTarget);
    MirrorRenderTarget = nullptr;
    DashboardRenderTarget = nullptr;
}

void RefreshRenderTargets(int state) {
    if (state != 2) return;
    const bool mirror = MirrorRenderTarget != nullptr;
    const bool clocks = DashboardRenderTarget != nullptr;
    ReleaseSceneRenderTargets();
    ReleaseEnvironmentMap();
    if (mirror) SetupMirrorTexture();
    if (clocks) SetupClocksTexture();
    g_renderTargetRebuilds++;
}

void ResetMirrorTexture() {
    if (MirrorRenderTarget) ReleaseTexture(MirrorRenderTarget);
    MirrorRenderTarget = nullptr;
    SetupMirrorTexture();
    g_renderTargetRebuilds++;
}

int RenderTargetRebuilds() { return g_renderTargetRebuilds; }

void RenderEnvironmentMap() {
    const float fov = SceneFieldOfView;
    EnvironmentMapPass = true;
    SceneFieldOfView = ENVIRONMENT_FIELD_OF_VIEW;
    if (EnvironmentWorldDraw) EnvironmentWorldDraw();
    EnvironmentMapPass = false;
    SceneFieldOfView = fov;
    g_environmentValid = true;
    EnvironmentRefreshFlag = false;
}

void ResetEnvironmentMap() { g_environmentValid = false; }

void ReleaseEnvironmentMap() { g_environmentValid = false; }

bool EnvironmentMapValid() { return g_environmentValid; }

int EnvironmentReflectionsReady() { return 0; }

void SetupEnvironmentView(int face) {}

void CreateEnvironmentCube(PhysicsObject* car) {}

void CockpitMirrorOffset(int drawKind, int side, Vec3f* out) {
    if ((drawKind == 3 || drawKind == 5) && (side == 0 || side == 1))
        *out = CockpitMirrorOffsets[side];
    else
        *out = Vec3f{0.0f, 0.0f, 0.0f};
}

// ---- The clock texture ------------------------------------------------------------

void DrawClocksTexture(int32_t secondsOfDay, const Colour* worldColour, int style) {
    int32_t s = secondsOfDay % 86400;
    if (s < 0) s += 86400;
    const int hour = s / 3600, minute = s / 60 % 60, second = s % 60;
    SetRaceClockHourMinute(static_cast<uint16_t>(hour), static_cast<uint16_t>(minute));
    if (!worldColour) style = 0;
    ClockTexture.colour = worldColour ? *worldColour : DefaultClockColour;
    std::snprintf(ClockTexture.text, sizeof ClockTexture.text, "%.2d:%.2d:%.2d", hour, minute, second);
    const int raise = style == 1 ? 96 : style == 2 ? 112 : 0;
    ClockTexture.characterSet = raise ? 10 : 0;
    std::memset(ClockTexture.codes, 0, sizeof ClockTexture.codes);
    for (int i = 0; ClockTexture.text[i]; i++) {
        const char c = ClockTexture.text[i];
        ClockTexture.codes[i] = static_cast<uint8_t>(c >= '0' && c <= '9' ? c + raise : c);
    }
}

void FormatClock(char* out) {
    uint16_t hour = 0, minute = 0;
    GetRaceClockHourMinute(&hour, &minute);
    std::snprintf(out, 6, "%.2d:%.2d", hour % 100, minute % 100);
}

// ---- Raster surface -------------------------------------------------------------

bool BeginRaster(int n) {
    if (n < 1 || n > 2048 || g_rasterMade) return false;
    uint16_t* pixels = new (std::nothrow) uint16_t[static_cast<size_t>(n) * n]();
    if (!pixels) return false;
    g_savedRaster = CurrentRaster;
    CurrentRaster = RasterSurface{pixels, n, 2 * n, 0, n - 1, PackRgb565};
    g_rasterMade = true;
    return true;
}

void EndRaster() {
    if (!g_rasterMade) return;
    delete[] CurrentRaster.pixels;
    CurrentRaster = g_savedRaster;
    g_rasterMade = false;
}

// ---- The small track map ------------------------------------------------------------

TextureHandle* GetMapTexture(const char* trackCode, int configuration, int pass) { return nullptr; }

void ReleaseMapTextures() {}

// ---- Scene drawing --------------------------------------------------------------

void (*SceneWorldDraw)() = nullptr;

namespace {
int g_framesDrawn = 0;
}  // namespace

int DrawScene() {
    if (SceneWorldDraw) SceneWorldDraw();
    DrawSkidMarks();
    DrawSmoke();
    return ++g_framesDrawn;
}

SceneDrawCounts SceneDraws = {};

void ResetSceneDrawCounts() { SceneDraws = SceneDrawCounts{}; }

void DrawCarModel(const Object3D* model, int flag) { SceneDraws.carModels++; }
void DrawCarDiagram(PhysicsObject* car, int side, float x, float y, float width, float height) {
    SceneDraws.carDiagrams++;
}
void DrawMapCars(int viewedRow, int carUnderMouse) { SceneDraws.mapCars++; }
void DrawHeadViewPointer(int width, int height) { SceneDraws.headViewPointers++; }
void DrawPathNodes(const void* path, int a, int b) { SceneDraws.pathNodes++; }
void DrawTyreSection(const CarAxle* axle, const CarWheel* wheel, float a, float b, float xScale,
                     float centreX, float centreY, uint32_t colourOverride) {
    SceneDraws.tyreSections++;
}

// ---- The logo ------------------------------------------------------------------

TextureHandle* LogoPicture = nullptr;
bool LogoPictureReleased = false;

void ReleaseLogoPicture() {
    ReleaseTextureHandle(&LogoPicture);
    LogoPictureReleased = true;
}

bool DrawLogo(float x0, float y0, float x1, float y1, uint32_t colour) {
    SceneDraws.logos++;
    if (!LogoPicture) LogoPicture = LoadNamedAlphaPicture(LOGO_PICTURE_NAME);
    if (!LogoPicture || !BeginInterfaceGroup(LogoPicture)) return false;
    const int a = AddInterfaceVertex(x0, y0, 0.0f, 0.0f, colour);
    const int b = AddInterfaceVertex(x1, y0, 1.0f, 0.0f, colour);
    const int c = AddInterfaceVertex(x1, y1, 1.0f, 0.32f, colour);
    const int d = AddInterfaceVertex(x0, y1, 0.0f, 0.32f, colour);
    const bool drawn = a >= 0 && b >= 0 && c >= 0 && d >= 0 && AddInterfaceQuad(a, b, c, d);
    EndInterfaceGroup();
    return drawn;
}

// ---- Small helpers ----------------------------------------------------------------

bool Mask128::Equals(const Mask128* a, const Mask128* b) {
    return std::memcmp(a->bytes, b->bytes, sizeof a->bytes) == 0;
}

void InitSineTables() {
    for (int i = 0; i < 8; i++) {
        const double a = i * 3.14159265358979323846 / 4.0;
        SineTable8[i] = static_cast<int32_t>(std::lrint(std::sin(a) * 65536.0));
        CosineTable8[i] = static_cast<int32_t>(std::lrint(std::cos(a) * 65536.0));
    }
}
