#include "platform/gl_graphics.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/sdl_window.h"

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#endif
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

namespace plat {

namespace {

// Render and sampler state numbers of the engine's cache (the device's own).
enum : int {
    RS_ZENABLE = 7,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    RS_FOGCOLOR = 34,
    RS_FOGSTART = 36,
    RS_FOGEND = 37,
    SS_ADDRESSU = 1,
    SS_ADDRESSV = 2,
    SS_MAGFILTER = 5,
    SS_MINFILTER = 6,
    SS_MIPFILTER = 7,
    SS_MIPMAPLODBIAS = 8,
    SS_MAXANISOTROPY = 10,
};
constexpr int kStages = 8;
constexpr int kSamplerStates = 16;

float FloatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec2 aUv2;
uniform mat4 uWvp;
out vec4 vColour;
out vec2 vUv;
out vec2 vUv2;
out float vDepth;
void main() {
    vec4 p = uWvp * vec4(aPos, 1.0);
    vDepth = p.w;
    // Depth 0..1 as the projections give it; the first row of every target
    // is the top of the picture.
    gl_Position = vec4(p.x, -p.y, p.z * 2.0 - p.w, p.w);
    vColour = aColour;
    vUv = aUv;
    vUv2 = aUv2;
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vUv;
in vec2 vUv2;
in float vDepth;
uniform sampler2D uTex0;
uniform sampler2D uTex1;
uniform int uUseTex1;
uniform int uAlphaFunc;
uniform int uAlphaRef;
uniform int uFog;
uniform vec3 uFogColour;
uniform vec2 uFogRange;
out vec4 oColour;
bool Passes(int f, int a, int r) {
    if (f == 1) return false;
    if (f == 2) return a < r;
    if (f == 3) return a == r;
    if (f == 4) return a <= r;
    if (f == 5) return a > r;
    if (f == 6) return a != r;
    if (f == 7) return a >= r;
    return true;
}
void main() {
    vec4 c = vColour * texture(uTex0, vUv);
    if (uUseTex1 != 0) c.rgb *= texture(uTex1, vUv2).rgb;
    if (uAlphaFunc != 0 && !Passes(uAlphaFunc, int(c.a * 255.0 + 0.5), uAlphaRef)) discard;
    if (uFog != 0) {
        float span = max(uFogRange.y - uFogRange.x, 0.0001);
        float f = clamp((uFogRange.y - vDepth) / span, 0.0, 1.0);
        c.rgb = mix(uFogColour, c.rgb, f);
    }
    oColour = c;
}
)";

struct GlObject {
    bool used;
    GfxObjectKind kind;
    GLuint texture, framebuffer, depth, buffer;
    int width, height, levels;
    uint32_t format;
    bool compressed;      // held by the driver block-compressed
    int uploadedLevels;   // levels 0..n-1 given
    bool refused;         // the driver refused its contents: drawn plain
    GLsync fence;         // a query: the fence of its last issue
};

GLenum CompareOf(uint32_t d3d) {
    switch (d3d) {
        case 1: return GL_NEVER;
        case 2: return GL_LESS;
        case 3: return GL_EQUAL;
        case 4: return GL_LEQUAL;
        case 5: return GL_GREATER;
        case 6: return GL_NOTEQUAL;
        case 7: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

GLenum BlendOf(uint32_t d3d) {
    switch (d3d) {
        case 1: return GL_ZERO;
        case 2: return GL_ONE;
        case 3: return GL_SRC_COLOR;
        case 4: return GL_ONE_MINUS_SRC_COLOR;
        case 5: return GL_SRC_ALPHA;
        case 6: return GL_ONE_MINUS_SRC_ALPHA;
        case 7: return GL_DST_ALPHA;
        case 8: return GL_ONE_MINUS_DST_ALPHA;
        case 9: return GL_DST_COLOR;
        case 10: return GL_ONE_MINUS_DST_COLOR;
        case 11: return GL_SRC_ALPHA_SATURATE;
        default: return GL_ONE;
    }
}

GLenum AddressOf(uint32_t d3d) {
    switch (d3d) {
        case 2: return GL_MIRRORED_REPEAT;
        case 3: return GL_CLAMP_TO_EDGE;
        case 4: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

bool IsDxt(uint32_t f) { return f == GFX_FORMAT_DXT1 || f == GFX_FORMAT_DXT3 || f == GFX_FORMAT_DXT5; }

int Side(int side, int level) {
    int s = side >> level;
    return s < 1 ? 1 : s;
}

uint32_t PlainLevelBytes(uint32_t format, int w, int h) {
    if (IsDxt(format)) return uint32_t((w + 3) / 4) * uint32_t((h + 3) / 4) * (format == GFX_FORMAT_DXT1 ? 8 : 16);
    const bool two = format == GFX_FORMAT_R5G6B5 || format == GFX_FORMAT_X1R5G5B5 ||
                     format == GFX_FORMAT_A1R5G5B5 || format == GFX_FORMAT_A4R4G4B4;
    return uint32_t(w) * uint32_t(h) * (two ? 2 : 4);
}

// EGL's surfaceless display and a core 3.3 context on it.
struct EglContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

bool OpenEgl(EglContext* out, char* why, int whyBytes) {
    auto fail = [&](const char* text) {
        if (why) std::snprintf(why, whyBytes, "%s", text);
        if (out->display != EGL_NO_DISPLAY) eglTerminate(out->display);
        out->display = EGL_NO_DISPLAY;
        return false;
    };
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return fail("EGL has no platform displays");
    out->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (out->display == EGL_NO_DISPLAY) return fail("no surfaceless EGL display");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(out->display, &major, &minor)) {
        out->display = EGL_NO_DISPLAY;
        return fail("EGL could not be initialised");
    }
    if (!eglBindAPI(EGL_OPENGL_API)) return fail("EGL has no desktop OpenGL");
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    out->context = eglCreateContext(out->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (out->context == EGL_NO_CONTEXT) return fail("no OpenGL 3.3 context through EGL");
    if (!eglMakeCurrent(out->display, EGL_NO_SURFACE, EGL_NO_SURFACE, out->context)) {
        eglDestroyContext(out->display, out->context);
        out->context = EGL_NO_CONTEXT;
        return fail("the EGL context could not be made current");
    }
    return true;
}

void CloseEgl(EglContext* c) {
    if (c->display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (c->context != EGL_NO_CONTEXT) eglDestroyContext(c->display, c->context);
    // The display itself stays initialised for the process (EGL keeps one
    // per platform anyway), so that the driver is not unloaded and loaded
    // again with every device.
    *c = EglContext{};
}

// Sizes of the offscreen adapter's modes.
constexpr struct {
    uint16_t w, h;
} kOffscreenSizes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}};

}  // namespace

class GlGraphics final : public GraphicsBackend {
public:
    explicit GlGraphics(bool offscreen) : offscreen_(offscreen) {}
    ~GlGraphics() override { ReleaseDevice(); }

    int AdapterCount() override {
        if (!offscreen_ && DisplayOpen()) return DisplayCount();
        return 1;
    }

    bool GetAdapter(int index, GfxAdapterInfo* out) override {
        if (!out) return false;
        if (!offscreen_ && DisplayOpen()) return DisplayAdapterInfo(index, out);
        if (index != 0) return false;
        std::memset(out, 0, sizeof *out);
        std::snprintf(out->name, sizeof out->name, "Offscreen OpenGL");
        out->desktop = GfxMode{1280, 720, 60, 0, GFX_FORMAT_X8R8G8B8};
        int n = 0;
        for (const auto& s : kOffscreenSizes) out->modes[n++] = GfxMode{s.w, s.h, 60, 0, GFX_FORMAT_X8R8G8B8};
        out->modeCount = n;
        return true;
    }

    bool DepthFormatUsable(int, uint32_t depthFormat) override {
        return depthFormat == GFX_FORMAT_D16 || depthFormat == GFX_FORMAT_D24X8 || depthFormat == GFX_FORMAT_D32;
    }
    // The back buffer is a plain framebuffer object: no multisampling.
    bool MultiSampleUsable(int, int samples) override { return samples == 0; }

    bool CreateDevice(const GfxDeviceParams& params, GfxCaps* caps) override;
    bool ResetDevice(const GfxDeviceParams& params) override;
    void ReleaseDevice() override;
    GfxDeviceState TestDevice() override {
        if (!up_) return GFX_DEVICE_LOST;
        return lost_ ? GFX_DEVICE_NOT_RESET : GFX_DEVICE_OK;
    }
    bool ExtendedDevice() override { return false; }

    uint32_t CreateObject(GfxObjectKind kind, int width, int height, uint32_t format, int levels,
                          uint32_t bytes) override;
    void ReleaseObject(uint32_t id) override;
    bool UpdateObject(uint32_t id, int level, const void* data, uint32_t bytes) override;

    void SetRenderState(int state, uint32_t value) override {
        if (state < 0 || state >= 256) return;
        rs_[state] = value;
        statesDirty_ = true;
    }
    void SetSamplerState(int stage, int state, uint32_t value) override {
        if (stage < 0 || stage >= kStages || state < 0 || state >= kSamplerStates) return;
        ss_[stage][state] = value;
        samplerDirty_[stage] = true;
    }
    void SetTexture(int stage, uint32_t id) override {
        if (stage < 0 || stage >= kStages) return;
        textures_[stage] = id;
    }
    void SetTransform(const float m[16]) override { std::memcpy(wvp_, m, sizeof wvp_); }
    void SetRenderTarget(uint32_t id) override;
    void SetViewport(int x, int y, int width, int height) override {
        viewport_[0] = x;
        viewport_[1] = y;
        viewport_[2] = width;
        viewport_[3] = height;
        if (up_) glViewport(x, y, width, height);
    }
    void Clear(uint32_t colour, int flags) override;
    void BeginScene() override {}
    void EndScene() override {}
    void Draw(const GfxDrawCall& call) override;
    bool Present() override;
    bool ReadFrame(int* width, int* height, const uint32_t** pixels) override;
    void IssueQuery(uint32_t id) override;
    bool QueryDone(uint32_t id) override;

    const char* Renderer() const { return renderer_; }
    void SimulateLoss() { simulateLoss_ = true; }
    void RefuseUploads(int count) { refuseUploads_ = count; }
    GlCounters Counters() const { return counters_; }

private:
    bool MakeContext(const GfxDeviceParams& params);
    void DropContext();
    bool MakeBackBuffer(int width, int height, uint32_t depthFormat);
    void DropBackBuffer();
    void SetDefaultStates();
    void ApplyStates();
    void ApplySampler(int stage);
    void BindTextures(bool useSecond);
    bool UploadLevel(GlObject& o, int level, const void* data, uint32_t bytes);
    // Contents the driver cannot take: the texture draws plain white from
    // now on (the caller names it in the log).
    bool Refuse(GlObject& o) {
        if (!o.refused) ++counters_.refusedTextures;
        o.refused = true;
        o.uploadedLevels = 0;
        ClearErrors();
        return false;
    }
    // Errors of earlier calls, so that the next check sees only its own
    // (a lost context may repeat its error: a few at most).
    static void ClearErrors() {
        for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {}
    }
    GlObject* Get(uint32_t id) {
        if (id == 0 || id > objects_.size() || !objects_[id - 1].used) return nullptr;
        return &objects_[id - 1];
    }

    bool offscreen_;
    bool up_ = false;
    bool lost_ = false;
    bool simulateLoss_ = false;
    int refuseUploads_ = 0;
    bool s3tc_ = false;
    float maxAnisotropy_ = 1.0f;
    SDL_Window* window_ = nullptr;
    SDL_GLContext sdlContext_ = nullptr;
    EglContext egl_;
    char renderer_[128] = "";
    GfxDeviceParams params_{};

    GLuint program_ = 0;
    GLint uWvp_ = -1, uUseTex1_ = -1, uAlphaFunc_ = -1, uAlphaRef_ = -1, uFog_ = -1, uFogColour_ = -1,
          uFogRange_ = -1;
    GLuint vao_ = 0, streamVertices_ = 0, streamIndices_ = 0;
    GLuint samplers_[kStages] = {};
    GLuint white_ = 0;
    GLuint backFramebuffer_ = 0, backColour_ = 0, backDepth_ = 0;
    int backWidth_ = 0, backHeight_ = 0;
    uint32_t target_ = 0;

    std::vector<GlObject> objects_;
    uint32_t rs_[256] = {};
    uint32_t ss_[kStages][kSamplerStates] = {};
    bool samplerDirty_[kStages] = {};
    bool statesDirty_ = true;
    uint32_t textures_[kStages] = {};
    float wvp_[16] = {};
    int viewport_[4] = {};
    std::vector<uint32_t> frame_;
    std::vector<uint32_t> scratch_;
    GlCounters counters_{};
};

namespace {

// Mesa's driver for a window's context (".../dri/<name>_dri.so") is loaded
// with the context and unloaded with the X connection, while the memory
// and threads it keeps live on to the process's end: it stays loaded
// instead, so nothing of it outlives its code and the leak checks can tell
// its memory from ours.
int KeepDriverLoaded(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    const size_t n = name ? std::strlen(name) : 0;
    if (n > 7 && std::strcmp(name + n - 7, "_dri.so") == 0) dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

}  // namespace

bool GlGraphics::MakeContext(const GfxDeviceParams& params) {
    window_ = offscreen_ ? nullptr : static_cast<SDL_Window*>(params.window);
    if (window_) {
        sdlContext_ = SDL_GL_CreateContext(window_);
        if (!sdlContext_) {
            std::fprintf(stderr, "OpenGL context: %s\n", SDL_GetError());
            window_ = nullptr;
            return false;
        }
        SDL_GL_MakeCurrent(window_, sdlContext_);
        SDL_GL_SetSwapInterval(params.vsync ? 1 : 0);
        dl_iterate_phdr(KeepDriverLoaded, nullptr);
        return true;
    }
    char why[128];
    if (!OpenEgl(&egl_, why, sizeof why)) {
        std::fprintf(stderr, "OpenGL offscreen: %s\n", why);
        return false;
    }
    return true;
}

void GlGraphics::DropContext() {
    if (sdlContext_) {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(sdlContext_);
        sdlContext_ = nullptr;
    }
    CloseEgl(&egl_);
    window_ = nullptr;
}

bool GlGraphics::MakeBackBuffer(int width, int height, uint32_t depthFormat) {
    DropBackBuffer();
    if (width <= 0 || height <= 0) return false;
    glGenTextures(1, &backColour_);
    glBindTexture(GL_TEXTURE_2D, backColour_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenRenderbuffers(1, &backDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, backDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, depthFormat == GFX_FORMAT_D16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24,
                          width, height);
    glGenFramebuffers(1, &backFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backColour_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, backDepth_);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    backWidth_ = width;
    backHeight_ = height;
    target_ = 0;
    return ok;
}

void GlGraphics::DropBackBuffer() {
    if (backFramebuffer_) glDeleteFramebuffers(1, &backFramebuffer_);
    if (backColour_) glDeleteTextures(1, &backColour_);
    if (backDepth_) glDeleteRenderbuffers(1, &backDepth_);
    backFramebuffer_ = backColour_ = backDepth_ = 0;
    backWidth_ = backHeight_ = 0;
}

void GlGraphics::SetDefaultStates() {
    std::memset(rs_, 0, sizeof rs_);
    rs_[RS_ZENABLE] = 1;
    rs_[RS_ZWRITEENABLE] = 1;
    rs_[RS_ZFUNC] = 4;
    rs_[RS_ALPHAFUNC] = 8;
    rs_[RS_SRCBLEND] = 2;
    rs_[RS_DESTBLEND] = 1;
    // The content is not wound for culling: nothing is culled unless asked.
    rs_[RS_CULLMODE] = 1;
    for (int t = 0; t < kStages; ++t) {
        for (int s = 0; s < kSamplerStates; ++s) ss_[t][s] = 0;
        ss_[t][SS_ADDRESSU] = ss_[t][SS_ADDRESSV] = 1;
        ss_[t][SS_MAGFILTER] = 2;
        ss_[t][SS_MINFILTER] = 2;
        ss_[t][SS_MIPFILTER] = 1;
        ss_[t][SS_MAXANISOTROPY] = 1;
        samplerDirty_[t] = true;
        textures_[t] = 0;
    }
    statesDirty_ = true;
    for (int i = 0; i < 16; ++i) wvp_[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

bool GlGraphics::CreateDevice(const GfxDeviceParams& params, GfxCaps* caps) {
    if (up_) return false;
    if (!offscreen_ && params.window && !SetRealWindowMode(params.width, params.height, params.windowed, 0)) {
        // The window keeps its size; the back buffer is still the asked one.
    }
    if (!MakeContext(params)) return false;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::snprintf(renderer_, sizeof renderer_, "%s", renderer ? renderer : "OpenGL");
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    s3tc_ = false;
    bool anisotropic = false;
    for (GLint i = 0; i < extensions; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (!e) continue;
        if (std::strcmp(e, "GL_EXT_texture_compression_s3tc") == 0) s3tc_ = true;
        if (std::strcmp(e, "GL_EXT_texture_filter_anisotropic") == 0 ||
            std::strcmp(e, "GL_ARB_texture_filter_anisotropic") == 0)
            anisotropic = true;
    }
    maxAnisotropy_ = 1.0f;
    if (anisotropic) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &maxAnisotropy_);

    // The one program.
    auto compile = [](GLenum kind, const char* source) {
        GLuint s = glCreateShader(kind);
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[512];
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            std::fprintf(stderr, "shader: %s\n", log);
        }
        return s;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader), fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(program_);
        program_ = 0;
        DropContext();
        return false;
    }
    glUseProgram(program_);
    uWvp_ = glGetUniformLocation(program_, "uWvp");
    uUseTex1_ = glGetUniformLocation(program_, "uUseTex1");
    uAlphaFunc_ = glGetUniformLocation(program_, "uAlphaFunc");
    uAlphaRef_ = glGetUniformLocation(program_, "uAlphaRef");
    uFog_ = glGetUniformLocation(program_, "uFog");
    uFogColour_ = glGetUniformLocation(program_, "uFogColour");
    uFogRange_ = glGetUniformLocation(program_, "uFogRange");
    glUniform1i(glGetUniformLocation(program_, "uTex0"), 0);
    glUniform1i(glGetUniformLocation(program_, "uTex1"), 1);

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &streamVertices_);
    glGenBuffers(1, &streamIndices_);
    glGenSamplers(kStages, samplers_);
    for (int t = 0; t < kStages; ++t) glBindSampler(GLuint(t), samplers_[t]);
    const uint32_t whitePixel = 0xFFFFFFFFu;
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &whitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

    if (!MakeBackBuffer(params.width, params.height, params.depthFormat)) {
        ReleaseDevice();
        up_ = false;
        return false;
    }
    up_ = true;
    lost_ = false;
    simulateLoss_ = false;
    params_ = params;
    SetDefaultStates();
    SetViewport(0, 0, params.width, params.height);
    GLint maxSide = 4096;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (caps) {
        *caps = GfxCaps{};
        caps->maxTextureWidth = caps->maxTextureHeight = maxSide;
        caps->addressClamp = true;
        caps->srcBlendDestColour = true;
        caps->destBlendSrcColour = true;
        caps->maxAnisotropy = int(maxAnisotropy_);
        caps->simultaneousTextures = kStages;
    }
    return true;
}

bool GlGraphics::ResetDevice(const GfxDeviceParams& params) {
    if (!up_) return false;
    if (window_ && !SetRealWindowMode(params.width, params.height, params.windowed, 0)) return false;
    if (window_) SDL_GL_SetSwapInterval(params.vsync ? 1 : 0);
    if (params.width != backWidth_ || params.height != backHeight_ || params.depthFormat != params_.depthFormat)
        if (!MakeBackBuffer(params.width, params.height, params.depthFormat)) return false;
    params_ = params;
    lost_ = false;
    simulateLoss_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_);
    target_ = 0;
    SetDefaultStates();
    SetViewport(0, 0, params.width, params.height);
    return true;
}

void GlGraphics::ReleaseDevice() {
    if (!sdlContext_ && egl_.display == EGL_NO_DISPLAY) {
        up_ = false;
        return;
    }
    for (uint32_t id = 1; id <= objects_.size(); ++id) ReleaseObject(id);
    objects_.clear();
    DropBackBuffer();
    if (white_) glDeleteTextures(1, &white_);
    if (samplers_[0]) glDeleteSamplers(kStages, samplers_);
    if (streamVertices_) glDeleteBuffers(1, &streamVertices_);
    if (streamIndices_) glDeleteBuffers(1, &streamIndices_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
    white_ = streamVertices_ = streamIndices_ = vao_ = program_ = 0;
    std::memset(samplers_, 0, sizeof samplers_);
    DropContext();
    frame_.clear();
    frame_.shrink_to_fit();
    up_ = false;
    lost_ = false;
}

uint32_t GlGraphics::CreateObject(GfxObjectKind kind, int width, int height, uint32_t format, int levels,
                                  uint32_t bytes) {
    if (!up_) return 0;
    GlObject o{};
    o.used = true;
    o.kind = kind;
    o.width = width;
    o.height = height;
    o.levels = levels < 1 ? 1 : levels;
    o.format = format;
    switch (kind) {
        case GFX_TEXTURE:
        case GFX_RENDER_TARGET:
            if (width <= 0 || height <= 0) return 0;
            glGenTextures(1, &o.texture);
            glBindTexture(GL_TEXTURE_2D, o.texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            if (kind == GFX_RENDER_TARGET) {
                o.levels = 1;
                o.format = GFX_FORMAT_A8R8G8B8;
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
                glGenRenderbuffers(1, &o.depth);
                glBindRenderbuffer(GL_RENDERBUFFER, o.depth);
                glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
                glGenFramebuffers(1, &o.framebuffer);
                glBindFramebuffer(GL_FRAMEBUFFER, o.framebuffer);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, o.texture, 0);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, o.depth);
                const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
                // Back to the target that was current.
                GlObject* current = Get(target_);
                glBindFramebuffer(GL_FRAMEBUFFER, current ? current->framebuffer : backFramebuffer_);
                if (!complete) {
                    glDeleteFramebuffers(1, &o.framebuffer);
                    glDeleteRenderbuffers(1, &o.depth);
                    glDeleteTextures(1, &o.texture);
                    return 0;
                }
            }
            break;
        case GFX_VERTEX_BUFFER:
        case GFX_INDEX_BUFFER: {
            glGenBuffers(1, &o.buffer);
            const GLenum target = kind == GFX_VERTEX_BUFFER ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
            glBindBuffer(target, o.buffer);
            glBufferData(target, bytes, nullptr, GL_STATIC_DRAW);
            break;
        }
        case GFX_QUERY: break;
    }
    for (size_t i = 0; i < objects_.size(); ++i)
        if (!objects_[i].used) {
            objects_[i] = o;
            return uint32_t(i + 1);
        }
    objects_.push_back(o);
    return uint32_t(objects_.size());
}

void GlGraphics::ReleaseObject(uint32_t id) {
    GlObject* o = Get(id);
    if (!o) return;
    if (o->framebuffer) glDeleteFramebuffers(1, &o->framebuffer);
    if (o->depth) glDeleteRenderbuffers(1, &o->depth);
    if (o->texture) glDeleteTextures(1, &o->texture);
    if (o->buffer) glDeleteBuffers(1, &o->buffer);
    if (o->fence) glDeleteSync(o->fence);
    if (target_ == id) {
        target_ = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_);
    }
    for (uint32_t& t : textures_)
        if (t == id) t = 0;
    *o = GlObject{};
}

bool GlGraphics::UploadLevel(GlObject& o, int level, const void* data, uint32_t bytes) {
    const int w = Side(o.width, level), h = Side(o.height, level);
    if (bytes < PlainLevelBytes(o.format, w, h)) return Refuse(o);
    if (refuseUploads_ > 0) {
        --refuseUploads_;
        return Refuse(o);
    }
    ClearErrors();
    glBindTexture(GL_TEXTURE_2D, o.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool swizzleAlpha = false;
    switch (o.format) {
        case GFX_FORMAT_X8R8G8B8:
            swizzleAlpha = true;
            [[fallthrough]];
        case GFX_FORMAT_A8R8G8B8:
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, data);
            break;
        case GFX_FORMAT_R5G6B5:
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGB565, w, h, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, data);
            break;
        case GFX_FORMAT_X1R5G5B5:
            swizzleAlpha = true;
            [[fallthrough]];
        case GFX_FORMAT_A1R5G5B5:
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGB5_A1, w, h, 0, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, data);
            break;
        case GFX_FORMAT_A4R4G4B4:
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA4, w, h, 0, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, data);
            break;
        case GFX_FORMAT_DXT1:
        case GFX_FORMAT_DXT3:
        case GFX_FORMAT_DXT5:
            if (s3tc_) {
                const GLenum internal = o.format == GFX_FORMAT_DXT1   ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                                        : o.format == GFX_FORMAT_DXT3 ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                                                      : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
                glCompressedTexImage2D(GL_TEXTURE_2D, level, internal, w, h, 0,
                                       GLsizei(PlainLevelBytes(o.format, w, h)), data);
                o.compressed = true;
            } else {
                scratch_.resize(size_t(w) * size_t(h));
                DecodeDxtLevel(o.format, w, h, static_cast<const uint8_t*>(data), bytes, scratch_.data());
                glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, scratch_.data());
            }
            break;
        default: return Refuse(o);
    }
    if (glGetError() != GL_NO_ERROR) return Refuse(o);
    if (swizzleAlpha) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    ++counters_.uploads;
    if (level == o.uploadedLevels) ++o.uploadedLevels;
    // Levels the caller does not give are made from the first one, where the
    // driver can; a block-compressed chain stops at the last level given.
    if (level == 0 && o.levels > 1 && !o.compressed) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, o.levels - 1);
        glGenerateMipmap(GL_TEXTURE_2D);
    } else if (o.compressed) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, o.uploadedLevels - 1);
    }
    return true;
}

bool GlGraphics::UpdateObject(uint32_t id, int level, const void* data, uint32_t bytes) {
    GlObject* o = Get(id);
    if (!o || !data) return false;
    if (o->kind == GFX_TEXTURE) {
        if (level < 0 || level >= o->levels) return false;
        return o->refused ? false : UploadLevel(*o, level, data, bytes);
    } else if (o->kind == GFX_VERTEX_BUFFER || o->kind == GFX_INDEX_BUFFER) {
        ClearErrors();
        const GLenum target = o->kind == GFX_VERTEX_BUFFER ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
        glBindBuffer(target, o->buffer);
        GLint size = 0;
        glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
        if (GLint(bytes) > size)
            glBufferData(target, bytes, data, GL_STATIC_DRAW);
        else
            glBufferSubData(target, 0, bytes, data);
        return glGetError() == GL_NO_ERROR;
    }
    return false;
}

void GlGraphics::SetRenderTarget(uint32_t id) {
    GlObject* o = Get(id);
    if (!o || o->kind != GFX_RENDER_TARGET) id = 0;
    target_ = id;
    if (up_) glBindFramebuffer(GL_FRAMEBUFFER, o && id ? o->framebuffer : backFramebuffer_);
}

void GlGraphics::Clear(uint32_t colour, int flags) {
    if (!up_) return;
    GLbitfield bits = 0;
    if (flags & 1) {
        glClearColor(float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                     float(colour & 0xFF) / 255.0f, float(colour >> 24) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & 2) {
        glClearDepth(1.0);
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
        statesDirty_ = true;  // the depth mask is set again at the next draw
    }
    if (!bits) return;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
}

void GlGraphics::ApplyStates() {
    if (!statesDirty_) return;
    statesDirty_ = false;
    ++counters_.stateChanges;
    if (rs_[RS_ZENABLE])
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthMask(rs_[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glDepthFunc(CompareOf(rs_[RS_ZFUNC]));
    if (rs_[RS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        glBlendFunc(BlendOf(rs_[RS_SRCBLEND]), BlendOf(rs_[RS_DESTBLEND]));
    } else {
        glDisable(GL_BLEND);
    }
    switch (rs_[RS_CULLMODE]) {
        case 2:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        case 3:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
        default: glDisable(GL_CULL_FACE); break;
    }
    glUniform1i(uAlphaFunc_, rs_[RS_ALPHATESTENABLE] ? int(CompareOf(rs_[RS_ALPHAFUNC]) - GL_NEVER + 1) : 0);
    glUniform1i(uAlphaRef_, int(rs_[RS_ALPHAREF] & 0xFF));
    const uint32_t fog = rs_[RS_FOGCOLOR];
    glUniform1i(uFog_, rs_[RS_FOGENABLE] ? 1 : 0);
    glUniform3f(uFogColour_, float((fog >> 16) & 0xFF) / 255.0f, float((fog >> 8) & 0xFF) / 255.0f,
                float(fog & 0xFF) / 255.0f);
    glUniform2f(uFogRange_, FloatOf(rs_[RS_FOGSTART]), FloatOf(rs_[RS_FOGEND]));
}

void GlGraphics::ApplySampler(int stage) {
    if (!samplerDirty_[stage]) return;
    samplerDirty_[stage] = false;
    const GLuint s = samplers_[stage];
    const uint32_t* v = ss_[stage];
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(AddressOf(v[SS_ADDRESSU])));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(AddressOf(v[SS_ADDRESSV])));
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, v[SS_MAGFILTER] == 1 ? GL_NEAREST : GL_LINEAR);
    const bool linear = v[SS_MINFILTER] != 1;
    GLint min = linear ? GL_LINEAR : GL_NEAREST;
    if (v[SS_MIPFILTER] == 1) min = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (v[SS_MIPFILTER] == 2) min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, min);
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, FloatOf(v[SS_MIPMAPLODBIAS]));
    if (maxAnisotropy_ > 1.0f) {
        float a = v[SS_MINFILTER] == 3 ? float(v[SS_MAXANISOTROPY]) : 1.0f;
        if (a < 1.0f) a = 1.0f;
        if (a > maxAnisotropy_) a = maxAnisotropy_;
        glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY, a);
    }
}

void GlGraphics::BindTextures(bool useSecond) {
    for (int stage = 0; stage < (useSecond ? 2 : 1); ++stage) {
        GlObject* o = Get(textures_[stage]);
        GLuint name = white_;
        if (o && o->texture && !o->refused && (o->kind == GFX_RENDER_TARGET || o->uploadedLevels > 0))
            name = o->texture;
        glActiveTexture(GL_TEXTURE0 + GLenum(stage));
        glBindTexture(GL_TEXTURE_2D, name);
        ApplySampler(stage);
        ++counters_.textureBinds;
    }
    glActiveTexture(GL_TEXTURE0);
}

void GlGraphics::Draw(const GfxDrawCall& call) {
    if (!up_ || lost_ || call.primitiveCount <= 0) return;
    const int stride = GfxLayoutBytes(call.layout);
    if (stride == 0) return;
    glUseProgram(program_);
    glBindVertexArray(vao_);
    // Vertices.
    GlObject* vb = call.vertices ? nullptr : Get(call.vertexBuffer);
    if (call.vertices) {
        glBindBuffer(GL_ARRAY_BUFFER, streamVertices_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(call.vertexCount) * stride, call.vertices, GL_STREAM_DRAW);
    } else if (vb && vb->kind == GFX_VERTEX_BUFFER) {
        glBindBuffer(GL_ARRAY_BUFFER, vb->buffer);
    } else {
        return;
    }
    auto at = [](int offset) { return reinterpret_cast<const void*>(intptr_t(offset)); };
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    bool second = false;
    switch (call.layout) {
        case GFX_LAYOUT_INTERFACE:
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(0));
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(8));
            glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(16));
            break;
        case GFX_LAYOUT_WORLD:
        case GFX_LAYOUT_LIT:
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
            glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(12));
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(16));
            second = call.layout == GFX_LAYOUT_LIT;
            if (second) glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(24));
            break;
        case GFX_LAYOUT_MESH:
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
            glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(call.colourSet ? 28 : 24));
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(32));
            glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(40));
            second = true;
            break;
    }
    if (second)
        glEnableVertexAttribArray(3);
    else {
        glDisableVertexAttribArray(3);
        glVertexAttrib2f(3, 0.0f, 0.0f);
    }
    // A second texture is only multiplied in where one is bound.
    const bool useSecond = second && Get(textures_[1]) != nullptr;
    glUniformMatrix4fv(uWvp_, 1, GL_FALSE, wvp_);
    glUniform1i(uUseTex1_, useSecond ? 1 : 0);
    ApplyStates();
    BindTextures(useSecond);

    const GLenum mode = call.kind == GFX_POINTS ? GL_POINTS : GL_TRIANGLES;
    const int perPrimitive = call.kind == GFX_POINTS ? 1 : 3;
    if (call.indices) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIndices_);
        const GLsizeiptr count = GLsizeiptr(call.primitiveCount) * perPrimitive;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, count * 2, call.indices, GL_STREAM_DRAW);
        glDrawElements(mode, GLsizei(count), GL_UNSIGNED_SHORT, nullptr);
    } else if (GlObject* ib = Get(call.indexBuffer); ib && ib->kind == GFX_INDEX_BUFFER) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->buffer);
        if (call.ranges && call.rangeCount > 0) {
            for (int r = 0; r < call.rangeCount; ++r)
                glDrawElements(mode, GLsizei(call.ranges[r].indexCount), GL_UNSIGNED_SHORT,
                               at(int(call.ranges[r].firstIndex * 2)));
        } else {
            glDrawElements(mode, GLsizei(call.primitiveCount * perPrimitive), GL_UNSIGNED_SHORT, nullptr);
        }
    } else {
        glDrawArrays(mode, 0, call.kind == GFX_POINTS ? call.vertexCount : call.primitiveCount * 3);
    }
    ++counters_.draws;
}

bool GlGraphics::Present() {
    if (!up_) return false;
    if (simulateLoss_) {
        simulateLoss_ = false;
        lost_ = true;
    }
    if (lost_) return false;
    if (window_) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        // The back buffer's first row is the top: the window's is the bottom.
        glBlitFramebuffer(0, 0, backWidth_, backHeight_, 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                          w == backWidth_ && h == backHeight_ ? GL_NEAREST : GL_LINEAR);
        SDL_GL_SwapWindow(window_);
    } else {
        glFlush();
    }
    GlObject* current = Get(target_);
    glBindFramebuffer(GL_FRAMEBUFFER, current ? current->framebuffer : backFramebuffer_);
    const GLenum error = glGetError();
    if (error == GL_OUT_OF_MEMORY || error == GL_CONTEXT_LOST) {
        lost_ = true;
        return false;
    }
    return true;
}

// A query is a fence after the work issued so far; it is done once the
// driver has finished that work (a lost device has nothing left to do).
void GlGraphics::IssueQuery(uint32_t id) {
    GlObject* o = Get(id);
    if (!up_ || lost_ || !o || o->kind != GFX_QUERY) return;
    if (o->fence) glDeleteSync(o->fence);
    o->fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
}

bool GlGraphics::QueryDone(uint32_t id) {
    GlObject* o = Get(id);
    if (!up_ || lost_ || !o || !o->fence) return true;
    const GLenum r = glClientWaitSync(o->fence, 0, 0);
    if (r == GL_TIMEOUT_EXPIRED) return false;
    glDeleteSync(o->fence);
    o->fence = nullptr;
    return true;
}

bool GlGraphics::ReadFrame(int* width, int* height, const uint32_t** pixels) {
    if (!up_ || backWidth_ <= 0 || backHeight_ <= 0) return false;
    frame_.resize(size_t(backWidth_) * size_t(backHeight_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, backWidth_, backHeight_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, frame_.data());
    GlObject* current = Get(target_);
    glBindFramebuffer(GL_FRAMEBUFFER, current ? current->framebuffer : backFramebuffer_);
    for (uint32_t& p : frame_) p |= 0xFF000000u;
    *width = backWidth_;
    *height = backHeight_;
    *pixels = frame_.data();
    return true;
}

// ---- Outside the class ---------------------------------------------------------

GlGraphics* CreateGlGraphics(bool offscreen) { return new GlGraphics(offscreen); }
void DestroyGlGraphics(GlGraphics* backend) { delete backend; }
GraphicsBackend* AsBackend(GlGraphics* backend) { return backend; }
GlGraphics* AsGlGraphics(GraphicsBackend* backend) { return dynamic_cast<GlGraphics*>(backend); }
const char* GlRendererName(GlGraphics* backend) { return backend ? backend->Renderer() : ""; }
void GlSimulateDeviceLoss(GlGraphics* backend) {
    if (backend) backend->SimulateLoss();
}
void GlRefuseTextureUploads(GlGraphics* backend, int count) {
    if (backend) backend->RefuseUploads(count);
}
GlCounters GlGetCounters(GlGraphics* backend) { return backend ? backend->Counters() : GlCounters{}; }

bool OffscreenGlAvailable(char* why, int whyBytes) {
    EglContext c;
    if (!OpenEgl(&c, why, whyBytes)) return false;
    CloseEgl(&c);
    return true;
}

namespace {

uint32_t Expand565(uint16_t c) {
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

uint32_t Mix(uint32_t a, uint32_t b, int wa, int wb, int d) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * uint32_t(wa) + cb * uint32_t(wb)) / uint32_t(d)) << shift;
    }
    return out;
}

}  // namespace

bool DecodeDxtLevel(uint32_t format, int width, int height, const uint8_t* data, uint32_t bytes, uint32_t* out) {
    if (!IsDxt(format) || width <= 0 || height <= 0 || !data || !out) return false;
    if (bytes < PlainLevelBytes(format, width, height)) return false;
    const int blockBytes = format == GFX_FORMAT_DXT1 ? 8 : 16;
    const int across = (width + 3) / 4, down = (height + 3) / 4;
    for (int by = 0; by < down; ++by)
        for (int bx = 0; bx < across; ++bx) {
            const uint8_t* b = data + size_t(by * across + bx) * size_t(blockBytes);
            const uint8_t* colourBlock = format == GFX_FORMAT_DXT1 ? b : b + 8;
            const uint16_t c0 = uint16_t(colourBlock[0] | colourBlock[1] << 8);
            const uint16_t c1 = uint16_t(colourBlock[2] | colourBlock[3] << 8);
            uint32_t palette[4];
            uint32_t alphaOf[4] = {0xFF, 0xFF, 0xFF, 0xFF};
            palette[0] = Expand565(c0);
            palette[1] = Expand565(c1);
            if (c0 > c1 || format != GFX_FORMAT_DXT1) {
                palette[2] = Mix(palette[0], palette[1], 2, 1, 3);
                palette[3] = Mix(palette[0], palette[1], 1, 2, 3);
            } else {
                palette[2] = Mix(palette[0], palette[1], 1, 1, 2);
                palette[3] = 0;
                alphaOf[3] = 0;
            }
            uint8_t alpha[16];
            if (format == GFX_FORMAT_DXT3) {
                for (int i = 0; i < 16; ++i) {
                    const int nibble = (b[i / 2] >> ((i & 1) * 4)) & 0xF;
                    alpha[i] = uint8_t(nibble * 17);
                }
            } else if (format == GFX_FORMAT_DXT5) {
                uint8_t a[8];
                a[0] = b[0];
                a[1] = b[1];
                if (a[0] > a[1])
                    for (int i = 1; i < 7; ++i) a[i + 1] = uint8_t(((7 - i) * a[0] + i * a[1]) / 7);
                else {
                    for (int i = 1; i < 5; ++i) a[i + 1] = uint8_t(((5 - i) * a[0] + i * a[1]) / 5);
                    a[6] = 0;
                    a[7] = 255;
                }
                uint64_t bits = 0;
                for (int i = 0; i < 6; ++i) bits |= uint64_t(b[2 + i]) << (8 * i);
                for (int i = 0; i < 16; ++i) alpha[i] = a[(bits >> (3 * i)) & 7];
            }
            const uint32_t indices = uint32_t(colourBlock[4]) | uint32_t(colourBlock[5]) << 8 |
                                     uint32_t(colourBlock[6]) << 16 | uint32_t(colourBlock[7]) << 24;
            for (int i = 0; i < 16; ++i) {
                const int x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
                if (x >= width || y >= height) continue;
                const int k = (indices >> (2 * i)) & 3;
                uint32_t a = format == GFX_FORMAT_DXT1 ? alphaOf[k] : alpha[i];
                out[size_t(y) * size_t(width) + size_t(x)] = (a << 24) | palette[k];
            }
        }
    return true;
}

}  // namespace plat
