/*
 * Draws the engine's frames with fixed-function OpenGL. Start opens the context, looks up the
 * optional entry points and builds an off-screen frame at the game's size; CreateRenderResources
 * adds the system font. A frame then runs from BeginFrame through the drawing calls to Present,
 * which scales the picture into the window, swaps, and limits how many frames are queued. Without
 * an off-screen frame the same calls draw straight into the window's letterboxed viewport.
 * World-space drawing negates z on its way to GL, and ReleaseContext deletes the GL objects before
 * the context that owns them.
 */
#include "render/opengl/engine_opengl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <type_traits>

#include "core/log.h"
#include "core/system_info.h"
#include "core/text.h"
#include "platform/gl_context.h"
#include "platform/window.h"
#include "render/opengl/gl_resources.h"
#include "render/opengl/mesh_opengl.h"

#include "system_font_table.inc"

void (*glMultiTexCoord2fARBPtr)(unsigned, float, float) = nullptr;
void (*glActiveTextureARBPtr)(unsigned) = nullptr;
void (*glClientActiveTextureARBPtr)(unsigned) = nullptr;
void (*glPointParameterfARBPtr)(unsigned, float) = nullptr;
void (*glPointParameterfvARBPtr)(unsigned, const float*) = nullptr;
// LoadBufferFunctions sets these four together or leaves them all null, so testing one of them is
// enough.
void (*glGenBuffersPtr)(int, unsigned*) = nullptr;
void (*glDeleteBuffersPtr)(int, const unsigned*) = nullptr;
void (*glBindBufferPtr)(unsigned, unsigned) = nullptr;
void (*glBufferDataPtr)(unsigned, std::ptrdiff_t, const void*, unsigned) = nullptr;

// Negates z. It is multiplied onto the current matrix before a world matrix, so a vertex is placed
// in the world first and mirrored afterwards.
const float kMirrorMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};

namespace {

constexpr int kSystemFontLists = 256;
constexpr int kSystemCharWidth = 8;
constexpr int kSystemCharHeight = 10;
constexpr std::size_t kNarrowTextCapacity = 1024;
constexpr float kMarkerShade = 0.3f;
constexpr float kShadowAlpha = 0.5f;

// Clamps before scaling, because converting an out-of-range float to a byte is undefined. The
// fraction is cut off, so 0.5 becomes 127.
std::uint8_t Byte(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}

// Matches whole names only. A plain substring search would find GL_ARB_sync inside a longer name
// that starts the same way, so both neighbours of a hit must be a separator or an end of the list.
// A null list contains nothing.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  std::size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    bool startOk = p == list || p[-1] == ' ' || p[-1] == '\n';
    bool endOk = p[n] == '\0' || p[n] == ' ' || p[n] == '\n';
    if (startOk && endOk) return true;
  }
  return false;
}

// The memory layout GL_C4UB_V3F prescribes: four colour bytes, then three floats, 16 bytes without
// padding. Reordering the fields would break DrawBox and DrawLine.
struct C4ubV3f {
  std::uint8_t rgba[4];
  float x, y, z;
};

// The layout of GL_C4F_N3F_V3F: colour, normal and position as ten consecutive floats, 40 bytes
// per vertex.
struct C4fN3fV3f {
  float r, g, b, a;
  float nx, ny, nz;
  float x, y, z;
};

}  // namespace

// Sync objects of the frames in flight, oldest first; without sync objects every
// present finishes its frame.
struct EngineOpenGL::FrameFences {
  static constexpr int kFramesInFlight = 2;
  PFNGLFENCESYNCPROC fenceSync = nullptr;
  PFNGLCLIENTWAITSYNCPROC clientWaitSync = nullptr;
  PFNGLDELETESYNCPROC deleteSync = nullptr;
  GLsync fences[kFramesInFlight] = {};
  int count = 0;
};

// The frame at the game's size, whatever the window's: rasterising a full-screen window
// pixel by pixel would cost its area, scaling the finished frame costs one copy.
struct EngineOpenGL::FrameTarget {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbufferStorageMultisample = nullptr;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
  GLuint fbo = 0, colour = 0, depth = 0;     // drawn into; multisampled as the window is
  GLuint resolveFbo = 0, resolveColour = 0;  // its single-sample picture, when multisampled
  int width = 0, height = 0, samples = 0;
  bool ready = false;
  // Testing one pointer covers all ten, since LoadFramebufferFunctions stores either the complete
  // set or none.
  bool Loaded() const { return blitFramebuffer != nullptr; }
};

EngineOpenGL::EngineOpenGL()
    : fences_(std::make_unique<FrameFences>()), target_(std::make_unique<FrameTarget>()) {}

EngineOpenGL::~EngineOpenGL() {
  ReleaseContext();
}

bool EngineOpenGL::IsReady() const {
  return context_ != nullptr;
}

void EngineOpenGL::MakeCurrent() {
  if (context_) context_->MakeCurrent();
}

bool EngineOpenGL::Start(Engine& engine, const EngineSettings& settings, DriverCaps* caps) {
  engine_ = &engine;
  window_ = settings.window;
  caps->depthImageOverlay = true;
  caps->cpu = DetectCpuFeatures();
  if (!CreateContext(settings, caps)) return false;
  WriteSystemReport(caps->cpu);
  caps->systemCharWidth = kSystemCharWidth;
  caps->systemCharHeight = kSystemCharHeight;
  return true;
}

// Each step needs the one before: the window is prepared, the context is created on it and made
// current, and only then can extensions be queried and entry points looked up. A failure up to
// that point returns false; a missing off-screen frame only logs a warning.
bool EngineOpenGL::CreateContext(const EngineSettings& settings, DriverCaps* caps) {
  if (!window_) {
    WriteLog(L"ENGINE_OPENGL", L"Can't Find A Suitable PixelFormat.");
    return false;
  }
  platform::GlRequest request;
  request.samples = static_cast<int>(settings.multisample);
  // Any depth other than 16 is requested as 32.
  request.colorBits = settings.colorBits == 16 ? 16 : 32;
  if (!platform::GlContext::PrepareWindow(*window_, request)) {
    WriteLog(L"ENGINE_OPENGL", L"Can't Find A Suitable PixelFormat.");
    return false;
  }
  context_ = platform::GlContext::Create(*window_);
  if (!context_) {
    WriteLog(L"ENGINE_OPENGL", L"Unable to Create A GL Rendering Context.");
    WriteLog(L"ENGINE_OPENGL", L"%hs", platform::GlContext::LastError().c_str());
    return false;
  }
  if (!context_->MakeCurrent()) {
    WriteLog(L"ENGINE_OPENGL", L"Unable to Activate The GL Rendering Context.");
    context_.reset();
    return false;
  }
  // Reports what the context really has, which may differ from the sample count requested above.
  caps->multisampleActive = context_->samples() > 0;
  LoadExtensions(caps);
  LoadSyncFunctions();
  LoadFramebufferFunctions();
  target_->width = static_cast<int>(settings.width);
  target_->height = static_cast<int>(settings.height);
  if (!CreateFrameTarget()) {
    WriteLog(L"ENGINE_OPENGL", L"WARNING No off-screen frame: drawing at the window's size.");
  }
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  // Must follow CreateFrameTarget, because the viewport depends on whether the off-screen frame
  // exists.
  ApplyFrameViewport();
  return true;
}

void EngineOpenGL::LoadFramebufferFunctions() {
  FrameTarget& t = *target_;
  const int width = t.width, height = t.height;
  // Forgets the pointers and object names of an earlier context but carries the frame size over.
  t = FrameTarget{};
  t.width = width;
  t.height = height;
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // A context older than 3.0 does not know the GL_MAJOR_VERSION query and leaves major at 0, so
  // the extension list decides there.
  if (major < 3 && !HasExtension(extensions, "GL_ARB_framebuffer_object")) return;
  auto get = [&](auto* entry, const char* name) {
    *entry = reinterpret_cast<std::remove_pointer_t<decltype(entry)>>(context_->GetProcAddress(name));
    return *entry != nullptr;
  };
  FrameTarget f;
  f.width = width;
  f.height = height;
  bool all = get(&f.genFramebuffers, "glGenFramebuffers") && get(&f.deleteFramebuffers, "glDeleteFramebuffers") &&
             get(&f.bindFramebuffer, "glBindFramebuffer") &&
             get(&f.framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
             get(&f.checkFramebufferStatus, "glCheckFramebufferStatus") &&
             get(&f.genRenderbuffers, "glGenRenderbuffers") &&
             get(&f.deleteRenderbuffers, "glDeleteRenderbuffers") &&
             get(&f.bindRenderbuffer, "glBindRenderbuffer") &&
             get(&f.renderbufferStorageMultisample, "glRenderbufferStorageMultisample") &&
             get(&f.blitFramebuffer, "glBlitFramebuffer");
  // Gathered in a local copy first, so one missing function leaves the target unloaded instead of
  // half filled.
  if (all) t = f;
}

bool EngineOpenGL::CreateFrameTarget() {
  FrameTarget& t = *target_;
  if (!t.Loaded() || t.width <= 0 || t.height <= 0) return false;
  // Builds one framebuffer with a colour buffer and, if depth is given, a combined depth and
  // stencil buffer. A sample count of 0 makes ordinary single-sample storage through the same
  // call. The new framebuffer is left bound.
  auto build = [&](GLuint* fbo, GLuint* colour, GLuint* depth, int samples) {
    t.genFramebuffers(1, fbo);
    t.bindFramebuffer(GL_FRAMEBUFFER, *fbo);
    t.genRenderbuffers(1, colour);
    t.bindRenderbuffer(GL_RENDERBUFFER, *colour);
    t.renderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, t.width, t.height);
    t.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, *colour);
    if (depth) {
      t.genRenderbuffers(1, depth);
      t.bindRenderbuffer(GL_RENDERBUFFER, *depth);
      t.renderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, t.width, t.height);
      t.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, *depth);
    }
    t.bindRenderbuffer(GL_RENDERBUFFER, 0);
    return t.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  };
  t.samples = context_->samples();
  bool ok = build(&t.fbo, &t.colour, &t.depth, t.samples);
  // Drawing needs the multisampled buffers, but reading and scaling need a single-sample picture,
  // hence a second framebuffer. It has no depth buffer because only colour is copied into it.
  if (ok && t.samples > 0) ok = build(&t.resolveFbo, &t.resolveColour, nullptr, 0);
  if (!ok && t.samples > 0) {
    // Fewer samples than the window's are not worth a target of their own: draw without.
    DeleteFrameTarget();
    // ResolveFrameTarget and ReadFrame use this count to choose the framebuffer to read, so it
    // must match what the retry builds.
    t.samples = 0;
    ok = build(&t.fbo, &t.colour, &t.depth, 0);
  }
  if (!ok) {
    DeleteFrameTarget();
    // Returns drawing to the window, which is what the rest of the driver uses while ready is
    // false.
    t.bindFramebuffer(GL_FRAMEBUFFER, 0);
    return false;
  }
  t.ready = true;
  return true;
}

// Needs the context current. Names are zeroed after deletion, so a second call does nothing, while
// the entry points and the size stay for another CreateFrameTarget.
void EngineOpenGL::DeleteFrameTarget() {
  FrameTarget& t = *target_;
  if (!t.Loaded()) return;
  for (GLuint* fbo : {&t.fbo, &t.resolveFbo}) {
    if (*fbo) t.deleteFramebuffers(1, fbo);
    *fbo = 0;
  }
  for (GLuint* rb : {&t.colour, &t.depth, &t.resolveColour}) {
    if (*rb) t.deleteRenderbuffers(1, rb);
    *rb = 0;
  }
  t.ready = false;
}

bool EngineOpenGL::DrawsOffScreen() const {
  return target_->ready;
}

void EngineOpenGL::BindFrameTarget() {
  if (target_->ready) target_->bindFramebuffer(GL_FRAMEBUFFER, target_->fbo);
}

// Averages the multisampled picture into the single-sample one; without samples there is nothing
// to do. The scissor test would clip the blit, so it is turned off and put back. The drawing
// framebuffer is bound again at the end, so callers can go on drawing.
void EngineOpenGL::ResolveFrameTarget() {
  FrameTarget& t = *target_;
  if (!t.ready || t.samples == 0) return;
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  t.bindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
  t.bindFramebuffer(GL_DRAW_FRAMEBUFFER, t.resolveFbo);
  t.blitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  t.bindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

// Nearest texel, as the software driver's window shows its frame: the painted pixels
// stay crisp and the copy costs the least.
void EngineOpenGL::ScaleFrameToWindow() {
  FrameTarget& t = *target_;
  // Comes first because a multisampled framebuffer cannot be the source of a blit that changes the
  // size.
  ResolveFrameTarget();
  context_->DrawableSize(&drawableWidth_, &drawableHeight_);
  const platform::Viewport v = window_->FrameViewport();
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  t.bindFramebuffer(GL_READ_FRAMEBUFFER, t.samples > 0 ? t.resolveFbo : t.fbo);
  t.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // For a drawable 1000 rows high with the frame 100 rows from the top and 700 high, y is 1000 -
  // 100 - 700 = 200.
  const int y = drawableHeight_ - v.y - v.height;  // GL counts rows from the bottom
  // Only the bars: the frame covers the rest.
  const int bars[4][4] = {{0, 0, v.x, drawableHeight_},
                          {v.x + v.width, 0, drawableWidth_ - v.x - v.width, drawableHeight_},
                          {v.x, 0, v.width, y},
                          {v.x, y + v.height, v.width, drawableHeight_ - y - v.height}};
  glClearColor(0, 0, 0, 1);
  glEnable(GL_SCISSOR_TEST);
  for (const auto& bar : bars) {
    // With a 1440 x 1080 frame at x 240 in a 1920 x 1080 window, the left and right bars are 240
    // wide; the other two have height 0 and are skipped.
    if (bar[2] <= 0 || bar[3] <= 0) continue;
    glScissor(bar[0], bar[1], bar[2], bar[3]);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The scissor box still covers the last bar and would cut the frame's own copy.
  glDisable(GL_SCISSOR_TEST);
  t.blitFramebuffer(0, 0, t.width, t.height, v.x, y, v.x + v.width, y + v.height, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  t.bindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

void EngineOpenGL::LoadExtensions(DriverCaps* caps) {
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  std::string list = extensions ? extensions : "";
  std::replace(list.begin(), list.end(), ' ', '\n');
  // Both extensions must be advertised before multitexturing is reported as supported.
  if (HasExtension(list.c_str(), "GL_ARB_multitexture") &&
      HasExtension(list.c_str(), "GL_EXT_texture_env_combine")) {
    glMultiTexCoord2fARBPtr =
        reinterpret_cast<void (*)(unsigned, float, float)>(context_->GetProcAddress("glMultiTexCoord2fARB"));
    glActiveTextureARBPtr =
        reinterpret_cast<void (*)(unsigned)>(context_->GetProcAddress("glActiveTextureARB"));
    glClientActiveTextureARBPtr =
        reinterpret_cast<void (*)(unsigned)>(context_->GetProcAddress("glClientActiveTextureARB"));
    WriteLog(L"ENGINE_OPENGL", L"The GL_ARB_multitexture extension will be used.");
    caps->multitextureSupported = true;
  } else {
    caps->multitextureSupported = false;
    WriteLog(L"ENGINE_OPENGL", L"Your version of OpenGL does not support multitexturing.");
  }
  glPointParameterfARBPtr =
      reinterpret_cast<void (*)(unsigned, float)>(context_->GetProcAddress("glPointParameterfARB"));
  glPointParameterfvARBPtr =
      reinterpret_cast<void (*)(unsigned, const float*)>(context_->GetProcAddress("glPointParameterfvARB"));
  // Missing point parameters are only logged; start-up continues.
  if (!glPointParameterfARBPtr || !glPointParameterfvARBPtr) {
    WriteLog(L"ENGINE_OPENGL", L"One or more GL_ARB_point_parameters functions were not found.");
  }
  LoadBufferFunctions();
}

void EngineOpenGL::LoadBufferFunctions() {
  // Cleared first, so an early return does not leave pointers that belong to an earlier context.
  glGenBuffersPtr = nullptr;
  glDeleteBuffersPtr = nullptr;
  glBindBufferPtr = nullptr;
  glBufferDataPtr = nullptr;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  int major = 0, minor = 0;
  if (version) std::sscanf(version, "%d.%d", &major, &minor);
  // Version 2.1 becomes 21 and passes; 1.4 becomes 14 and needs the extension. An unreadable
  // version counts as 0.
  if (major * 10 + minor < 15 && !HasExtension(extensions, "GL_ARB_vertex_buffer_object")) return;
  auto gen = reinterpret_cast<void (*)(int, unsigned*)>(context_->GetProcAddress("glGenBuffers"));
  auto remove = reinterpret_cast<void (*)(int, const unsigned*)>(context_->GetProcAddress("glDeleteBuffers"));
  auto bind = reinterpret_cast<void (*)(unsigned, unsigned)>(context_->GetProcAddress("glBindBuffer"));
  auto data = reinterpret_cast<void (*)(unsigned, std::ptrdiff_t, const void*, unsigned)>(
      context_->GetProcAddress("glBufferData"));
  if (!gen || !remove || !bind || !data) return;
  glGenBuffersPtr = gen;
  glDeleteBuffersPtr = remove;
  glBindBufferPtr = bind;
  glBufferDataPtr = data;
}

void EngineOpenGL::LoadSyncFunctions() {
  *fences_ = FrameFences{};
  GLint major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (major < 3 && !HasExtension(extensions, "GL_ARB_sync")) return;
  auto fence = reinterpret_cast<PFNGLFENCESYNCPROC>(context_->GetProcAddress("glFenceSync"));
  auto wait = reinterpret_cast<PFNGLCLIENTWAITSYNCPROC>(context_->GetProcAddress("glClientWaitSync"));
  auto remove = reinterpret_cast<PFNGLDELETESYNCPROC>(context_->GetProcAddress("glDeleteSync"));
  // The three functions are kept only as a set. BoundFramesInFlight tests fenceSync alone and then
  // relies on the other two.
  if (!fence || !wait || !remove) return;
  fences_->fenceSync = fence;
  fences_->clientWaitSync = wait;
  fences_->deleteSync = remove;
}

void EngineOpenGL::WriteSystemReport(const CpuFeatures& cpu) {
  LogSystemInfo(cpu);
  auto text = [](GLenum name) {
    const char* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "");
  };
  WriteLogTextA("SYSTEM", "OpenGL Info:");
  WriteLogTextA("SYSTEM", "  Vendor: " + text(GL_VENDOR));
  WriteLogTextA("SYSTEM", "  Renderer: " + text(GL_RENDERER));
  WriteLogTextA("SYSTEM", "  Version: " + text(GL_VERSION));
}

// Compiles one display list per byte value at consecutive numbers, so DrawSystemText can turn a
// string into list calls by adding the base. glGenLists reports failure as 0.
bool EngineOpenGL::CreateSystemFont() {
  GLuint base = glGenLists(kSystemFontLists);
  if (base == 0) return false;
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  // Each glyph row is a single byte. With the default alignment of 4, GL would expect every row to
  // start on a four-byte boundary and read past the array.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int code = 0; code < kSystemFontLists; ++code) {
    GLubyte rows[kSystemCharHeight];
    // glBitmap wants the bottom row first.
    for (int y = 0; y < kSystemCharHeight; ++y) rows[y] = kSystemFontCells[code][kSystemCharHeight - 1 - y];
    glNewList(base + static_cast<GLuint>(code), GL_COMPILE);
    // The move of one character width after the bitmap places the next glyph to its right, so a
    // string needs only one starting position.
    glBitmap(kSystemCharWidth, kSystemCharHeight, 0, 0, static_cast<GLfloat>(kSystemCharWidth), 0, rows);
    glEndList();
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  fontListBase_ = static_cast<int>(base);
  return true;
}

bool EngineOpenGL::CreateRenderResources() {
  if (!CreateSystemFont()) {
    ShowError(L"Error generating system font.");
    return false;
  }
  return true;
}

// Fences, framebuffers and font lists go first, with the context current, because they can only be
// deleted through it. Stop and the destructor both end up here; the reset names and the null
// context make the second call harmless.
void EngineOpenGL::ReleaseContext() {
  DeleteFences();
  if (context_) {
    context_->MakeCurrent();
    DeleteFrameTarget();
  }
  if (fontListBase_ != -1 && context_) {
    context_->MakeCurrent();
    glDeleteLists(static_cast<GLuint>(fontListBase_), kSystemFontLists);
  }
  fontListBase_ = -1;
  context_.reset();
}

void EngineOpenGL::Stop() {
  ReleaseContext();
}

// Sets the rectangle that ClearFrame and ReadFrame work on. The off-screen frame fills its own
// target from the corner (0, 0); otherwise the window's letterboxed rectangle is used, converted
// to GL's bottom-up rows.
void EngineOpenGL::ApplyFrameViewport() {
  if (target_->ready) {
    viewportX_ = viewportY_ = 0;
    viewportWidth_ = target_->width;
    viewportHeight_ = target_->height;
    glViewport(0, 0, viewportWidth_, viewportHeight_);
    return;
  }
  if (!window_) return;
  platform::Viewport v = window_->FrameViewport();
  if (context_) context_->DrawableSize(&drawableWidth_, &drawableHeight_);
  viewportX_ = v.x;
  viewportWidth_ = v.width;
  viewportHeight_ = v.height;
  viewportY_ = drawableHeight_ - v.y - v.height;  // GL counts rows from the bottom
  glViewport(viewportX_, viewportY_, viewportWidth_, viewportHeight_);
}

void EngineOpenGL::ClearFrame() {
  ApplyFrameViewport();
  glClearStencil(0);
  glClearDepth(1.0);
  // glClear ignores the viewport but obeys the scissor box. The whole window is therefore cleared
  // to black for the bars, then the frame's rectangle alone to the scene colour. The off-screen
  // target has no bars, so it skips this.
  bool letterboxed =
      !target_->ready && (viewportWidth_ != drawableWidth_ || viewportHeight_ != drawableHeight_);
  if (letterboxed) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewportX_, viewportY_, viewportWidth_, viewportHeight_);
  }
  const Colour clear = engine_->GetClearColor();
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (letterboxed) glDisable(GL_SCISSOR_TEST);
}

// The target must be bound before clearing, or the clear would hit whichever framebuffer was bound
// last.
void EngineOpenGL::BeginFrame() {
  context_->MakeCurrent();
  BindFrameTarget();
  ClearFrame();
}

// Sets up pixel coordinates with (0, 0) at the top left and y growing downwards. Both matrices are
// pushed, so each call needs a matching EndScreen.
void EngineOpenGL::BeginScreen(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, width, height, 0, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

// Leaves the projection matrix selected; a caller that goes on with modelview changes must select
// that mode itself.
void EngineOpenGL::EndScreen() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
}

void EngineOpenGL::SetMultisample(bool on) {
  on ? glEnable(GL_MULTISAMPLE) : glDisable(GL_MULTISAMPLE);
}
void EngineOpenGL::SetFillMode(bool wireframe) {
  glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
}

// Copies the current frame as top-down RGBA rows. It returns false, with the outputs untouched,
// when there is no context or the viewport is empty.
bool EngineOpenGL::ReadFrame(std::vector<std::uint8_t>* rgba, int* width, int* height) {
  if (!context_) return false;
  int w = viewportWidth_, h = viewportHeight_;
  if (w <= 0 || h <= 0) return false;
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  GLint pack = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
  // Rows must be packed tightly for the copy below. An alignment of 8 left by other code would pad
  // a row of 3 pixels from 12 to 16 bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (target_->ready) {
    ResolveFrameTarget();
    // glReadPixels cannot read a multisampled framebuffer, so the resolved picture is read in that
    // case.
    target_->bindFramebuffer(GL_READ_FRAMEBUFFER, target_->samples > 0 ? target_->resolveFbo : target_->fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
  } else {
    // A swap leaves the back buffer's contents undefined, so without an off-screen frame the read
    // has to come before Present.
    glReadBuffer(GL_BACK);
  }
  glReadPixels(viewportX_, viewportY_, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  if (target_->ready) target_->bindFramebuffer(GL_FRAMEBUFFER, target_->fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, pack);
  rgba->resize(raw.size());
  std::size_t row = static_cast<std::size_t>(w) * 4;
  // GL delivers the bottom row first. With 480 rows, output row 0 comes from raw row 479.
  for (int y = 0; y < h; ++y) {
    std::memcpy(rgba->data() + static_cast<std::size_t>(y) * row,
                raw.data() + static_cast<std::size_t>(h - 1 - y) * row, row);
  }
  // Drawing leaves arbitrary alpha in the frame; a captured picture has to be opaque.
  for (std::size_t i = 3; i < rgba->size(); i += 4) (*rgba)[i] = 255;
  *width = w;
  *height = h;
  return true;
}

// The frame must reach the back buffer before the swap, and the fence is placed after it so that
// it covers the commands of this frame.
void EngineOpenGL::Present() {
  if (!context_) return;
  if (target_->ready) ScaleFrameToWindow();
  context_->Swap();
  BoundFramesInFlight();
}

// A swap that does not wait for the display (no vsync, an offscreen surface) lets the
// rasteriser fall behind without limit, each queued frame holding its commands and
// copies of its data: the loop waits for the frame before the last instead.
void EngineOpenGL::BoundFramesInFlight() {
  FrameFences& f = *fences_;
  if (!f.fenceSync) {
    // Without fences, waiting for all submitted work is the only way left to bound the queue.
    glFinish();
    return;
  }
  if (f.count == FrameFences::kFramesInFlight) {
    // Generous steps: a wait fails only when the context is lost.
    constexpr GLuint64 kStepNs = 1'000'000'000;
    // The flush bit makes sure the commands leading to the fence are submitted; otherwise the wait
    // might not end. A timeout repeats the wait, any other result leaves the loop.
    while (f.clientWaitSync(f.fences[0], GL_SYNC_FLUSH_COMMANDS_BIT, kStepNs) == GL_TIMEOUT_EXPIRED) {
    }
    f.deleteSync(f.fences[0]);
    // With two fences stored, the second moves to slot 0 and count drops to 1, so the new fence
    // goes into slot 1 and the order stays oldest first.
    std::copy(f.fences + 1, f.fences + f.count, f.fences);
    --f.count;
  }
  // A failed fence comes back null and is not stored, so the first count entries are valid
  // handles.
  if (GLsync fence = f.fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)) f.fences[f.count++] = fence;
}

void EngineOpenGL::DeleteFences() {
  FrameFences& f = *fences_;
  if (context_ && f.deleteSync) {
    context_->MakeCurrent();
    for (int i = 0; i < f.count; ++i) f.deleteSync(f.fences[i]);
  }
  // Reset even without a context, so old handles are not passed to a later one.
  f.count = 0;
}

void EngineOpenGL::ClearAndPresent() {
  if (!context_) return;
  context_->MakeCurrent();
  BindFrameTarget();
  ClearFrame();
  Present();
}

// ---------------------------------------------------------------------------- projection

namespace {
// This driver's cameras compute their matrices directly in double precision; the stored matrices
// of other camera types are widened element by element. The camera must not be null here, which
// both callers check.
void CameraMatrices(Camera* camera, std::array<double, 16>* view, std::array<double, 16>* projection) {
  if (auto* gl = dynamic_cast<CameraOpenGL*>(camera)) {
    gl->ComputeMatrices(view, projection);
    return;
  }
  for (int i = 0; i < 16; ++i) {
    (*view)[static_cast<std::size_t>(i)] = camera->GetViewMatrix()[static_cast<std::size_t>(i)];
    (*projection)[static_cast<std::size_t>(i)] = camera->GetProjectionMatrix()[static_cast<std::size_t>(i)];
  }
}
}  // namespace

void EngineOpenGL::ProjectToScreen(Vector3* screen, const Vector3& world, Camera* camera) {
  *screen = {};
  if (!camera) return;
  std::array<double, 16> view, projection;
  CameraMatrices(camera, &view, &projection);
  // The frame's own viewport: results are in the 640 x 480 frame.
  const GLint viewport[4] = {0, 0, static_cast<GLint>(engine_->GetWidth()),
                             static_cast<GLint>(engine_->GetHeight())};
  double x = 0, y = 0, z = 0;
  // z is negated to match the mirrored world the scene is drawn in. GLU measures y from the
  // bottom, so it is turned over: in a frame 480 high, a result of 100 becomes 380.
  gluProject(world.x, world.y, -world.z, view.data(), projection.data(), viewport, &x, &y, &z);
  *screen = {static_cast<float>(x), static_cast<float>(static_cast<double>(engine_->GetHeight()) - y),
             static_cast<float>(z)};
}

// The reverse of ProjectToScreen: y is turned over before the call and z negated after it. The
// depth argument is a window depth, 0 at the near plane and 1 at the far plane; screen.z is not
// read. Without a camera the result is the zero vector.
void EngineOpenGL::UnprojectFromScreen(Vector3* world, const Vector3& screen, float depth, Camera* camera) {
  *world = {};
  if (!camera) return;
  std::array<double, 16> view, projection;
  CameraMatrices(camera, &view, &projection);
  const GLint viewport[4] = {0, 0, static_cast<GLint>(engine_->GetWidth()),
                             static_cast<GLint>(engine_->GetHeight())};
  double x = 0, y = 0, z = 0;
  gluUnProject(screen.x, static_cast<double>(engine_->GetHeight()) - screen.y, depth, view.data(),
               projection.data(), viewport, &x, &y, &z);
  *world = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(-z)};
}

bool EngineOpenGL::SetRefZBuffer(const float*, Camera*) {
  return false;
}

// Multiplies onto the current matrix and does not save it, so the caller has to push and pop
// around the draw. A null frame leaves the matrix unchanged.
void EngineOpenGL::SetWorldTransform(Frame* frame) {
  if (!frame) return;
  glMultMatrixf(kMirrorMatrix);
  // Row vectors in row-major order are exactly GL's column-major column-vector form:
  // the same translation and rotation as translate-then-rotate by axis and angle.
  std::array<float, 16> m = frame->GetWorldMatrix().To4x4();
  glMultMatrixf(m.data());
}

void EngineOpenGL::SetWorldMatrix(const float matrix[16]) {
  glMultMatrixf(kMirrorMatrix);
  glMultMatrixf(matrix);
}

// ---------------------------------------------------------------------------- primitives

void EngineOpenGL::DrawFilledRect(const ScreenRectObject& o) {
  glColor4f(o.colour.r, o.colour.g, o.colour.b, o.colour.a);
  glBegin(GL_QUADS);
  glVertex2f(o.topLeft.x, o.topLeft.y);
  glVertex2f(o.bottomRight.x, o.topLeft.y);
  glVertex2f(o.bottomRight.x, o.bottomRight.y);
  glVertex2f(o.topLeft.x, o.bottomRight.y);
  glEnd();
}

void EngineOpenGL::DrawRectOutline(const ScreenRectObject& o) {
  glColor4f(o.colour.r, o.colour.g, o.colour.b, o.colour.a);
  glBegin(GL_LINE_LOOP);
  glVertex2f(o.topLeft.x, o.topLeft.y);
  glVertex2f(o.bottomRight.x, o.topLeft.y);
  glVertex2f(o.bottomRight.x, o.bottomRight.y);
  glVertex2f(o.topLeft.x, o.bottomRight.y);
  glEnd();
}

// Draws a four-sided solid standing on the frame's origin: a tip towards +z, two rear corners and
// a top corner at size.y. The corners are transformed here, not by GL, so the current modelview
// must hold the view alone.
void EngineOpenGL::DrawMarker(const MarkerObject& o) {
  if (!o.frame) return;
  Matrix world = o.frame->GetWorldMatrix();
  const Vector3 local[4] = {{0, 0, 0.5f * o.size.z},
                            {-0.5f * o.size.x, 0, -0.5f * o.size.z},
                            {0.5f * o.size.x, 0, -0.5f * o.size.z},
                            {0, o.size.y, -0.5f * o.size.z}};
  Vector3 p[4];
  for (int i = 0; i < 4; ++i) {
    p[i] = world.TransformPoint(local[i]);
    // Mirrored by hand, because SetWorldTransform is not used for this shape.
    p[i].z = -p[i].z;
  }
  const int faces[4][3] = {{0, 1, 2}, {0, 3, 1}, {3, 0, 2}, {1, 3, 2}};
  // Four faces of three vertices each. Corners are repeated and not shared, since every face needs
  // its own normal.
  C4fN3fV3f v[12];
  Colour dark{o.colour.r * kMarkerShade, o.colour.g * kMarkerShade, o.colour.b * kMarkerShade, o.colour.a};
  for (int f = 0; f < 4; ++f) {
    const Vector3& a = p[faces[f][0]];
    const Vector3& b = p[faces[f][1]];
    const Vector3& c = p[faces[f][2]];
    // Taken from the already mirrored corners, so the normal is in the same space as the positions
    // sent to GL.
    Vector3 n = Cross(b - a, c - a).Normalized();
    for (int k = 0; k < 3; ++k) {
      // Only the first corner of each face has the full colour; the other two are darkened to 0.3
      // of it, which gives a gradient that shows the marker's direction.
      const Colour& col = k == 0 ? o.colour : dark;
      const Vector3& q = p[faces[f][k]];
      v[f * 3 + k] = {col.r, col.g, col.b, col.a, n.x, n.y, n.z, q.x, q.y, q.z};
    }
  }
  glInterleavedArrays(GL_C4F_N3F_V3F, 0, v);
  glDrawArrays(GL_TRIANGLES, 0, 12);
  // glInterleavedArrays switches these arrays on and leaves them on. Later draws that do not set
  // them would read from v, which is gone once this method returns.
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void EngineOpenGL::DrawBox(const BoxObject& o) {
  // Expects corners 0 to 3 as one closed loop, 4 to 7 as the opposite loop, and corner i + 4
  // facing corner i. The last four edges join the two loops.
  static constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                        {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  C4ubV3f v[24];
  std::uint8_t c[4] = {Byte(o.colour.r), Byte(o.colour.g), Byte(o.colour.b), Byte(o.colour.a)};
  for (int e = 0; e < 12; ++e) {
    for (int k = 0; k < 2; ++k) {
      const Vector3& p = o.corners[static_cast<std::size_t>(kEdges[e][k])];
      C4ubV3f& out = v[e * 2 + k];
      std::memcpy(out.rgba, c, 4);
      out.x = p.x;
      out.y = p.y;
      out.z = -p.z;
    }
  }
  glInterleavedArrays(GL_C4UB_V3F, 0, v);
  glDrawArrays(GL_LINES, 0, 24);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void EngineOpenGL::DrawLine(const LineObject& o) {
  C4ubV3f v[2] = {
      {{Byte(o.colour0.r), Byte(o.colour0.g), Byte(o.colour0.b), Byte(o.colour0.a)}, o.p0.x, o.p0.y, -o.p0.z},
      {{Byte(o.colour1.r), Byte(o.colour1.g), Byte(o.colour1.b), Byte(o.colour1.a)},
       o.p1.x,
       o.p1.y,
       -o.p1.z}};
  glInterleavedArrays(GL_C4UB_V3F, 0, v);
  glDrawArrays(GL_LINES, 0, 2);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void EngineOpenGL::DrawCircle(const CircleObject& o) {
  Matrix rotation;
  if (Camera* camera = engine_->GetCamera()) rotation = camera->GetFrame()->GetWorldMatrix();
  // Only the camera's orientation is wanted: the points are offsets from the centre, so turning
  // them with the camera makes the circle face the viewer, and the centre is then added in world
  // space.
  rotation.SetTranslation({0, 0, 0});
  glColor3ub(Byte(o.colour.r), Byte(o.colour.g), Byte(o.colour.b));
  glBegin(GL_LINE_LOOP);
  for (const Vector3& p : o.points) {
    Vector3 q = rotation.TransformVector(p) + o.centre;
    glVertex3f(q.x, q.y, -q.z);
  }
  glEnd();
}

void EngineOpenGL::DrawQuad(const QuadObject& o) {
  // With lighting on, GL would take the colour from the material and ignore glColor. The earlier
  // state is put back afterwards.
  GLboolean lit = glIsEnabled(GL_LIGHTING);
  if (lit) glDisable(GL_LIGHTING);
  glColor4f(o.colour.r, o.colour.g, o.colour.b, o.colour.a);
  glBegin(GL_QUADS);
  for (const Vector3& c : o.corners) glVertex3f(c.x, c.y, -c.z);
  glEnd();
  if (lit) glEnable(GL_LIGHTING);
}

// Flattens the node's meshes onto the horizontal plane through its origin and draws them in
// translucent black. The flattening is a matrix joined to the node's world matrix, so the meshes
// need no changes. Nothing is drawn without a node, a light or a frame.
void EngineOpenGL::DrawShadow(RenderModelNode* node, Light* light) {
  if (!node || !light || !node->GetFrame()) return;
  Matrix nodeWorld = node->GetFrame()->GetWorldMatrix();
  Vector3 nodePos = nodeWorld.GetTranslation();
  Matrix lightWorld = light->GetFrame()->GetWorldMatrix();
  float L[4];
  if (light->GetType() == kLightDirectional) {
    Vector3 d = lightWorld.GetRow(2).Normalized();
    L[0] = d.x;
    L[1] = d.y;
    L[2] = d.z;
    // A fourth component of 0 marks a direction, so the projection rays are parallel.
    L[3] = 0;
  } else {
    Vector3 d = nodePos - lightWorld.GetTranslation();
    L[0] = d.x;
    L[1] = d.y;
    L[2] = d.z;
    L[3] = 1;
  }
  // The horizontal plane through the node: normal (0, -1, 0).
  const float P[4] = {0, -1, 0, nodePos.y};
  float dot = P[0] * L[0] + P[1] * L[1] + P[2] * L[2] + P[3] * L[3];
  float shadow[16];
  for (int i = 0; i < 4; ++i) {
    // Row vectors multiply from the left. For light (0, -1, 0) and a node at y 2, dot is 1, the y
    // row becomes zero and the last row adds 2 to y, so (x, y, z) lands at (x, 2, z).
    for (int j = 0; j < 4; ++j) shadow[i * 4 + j] = (i == j ? dot : 0.0f) - P[i] * L[j];
  }
  std::array<float, 16> w = nodeWorld.To4x4();
  float m[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      // World matrix times shadow matrix: with row vectors a vertex is placed in the world first
      // and flattened second.
      for (int k = 0; k < 4; ++k) s += w[static_cast<std::size_t>(i * 4 + k)] * shadow[k * 4 + j];
      m[i * 4 + j] = s;
    }
  }
  glPushMatrix();
  SetWorldMatrix(m);
  SetMaterial(nullptr);
  SetTexture(nullptr);
  // Has to follow SetMaterial, which sets the current colour itself. The alpha of 0.5 shows only
  // if the caller has blending enabled.
  glColor4f(0, 0, 0, kShadowAlpha);
  for (Mesh* mesh : node->GetMeshes()) {
    if (mesh) mesh->DrawPositionsOnly();
  }
  glPopMatrix();
}

void EngineOpenGL::DrawSystemTextW(const wchar_t* text, const Colour& colour, int x, int y) {
  std::string narrow = Narrow(text ? text : L"", kNarrowTextCapacity);
  DrawSystemText(narrow.c_str(), colour, x, y);
}

// Draws text at pixel (x, y), measured from the top left of the engine's frame, using the lists
// from CreateSystemFont. Matrices, matrix mode, enables and list base are restored; the current
// colour is not.
void EngineOpenGL::DrawSystemText(const char* text, const Colour& colour, int x, int y) {
  if (!text || fontListBase_ == -1 || !context_) return;
  GLint mode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // A unit square is used as the screen, so the position below is a fraction of the frame's size
  // and does not depend on the real viewport.
  glOrtho(0, 1, 0, 1, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glPushAttrib(GL_LIST_BIT | GL_ENABLE_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glListBase(static_cast<GLuint>(fontListBase_));
  // Must come before glRasterPos, which latches the colour that the bitmaps will use.
  glColor3f(colour.r, colour.g, colour.b);
  float w = static_cast<float>(engine_->GetWidth()), h = static_cast<float>(engine_->GetHeight());
  // The raster position is a glyph's bottom left, so the character height is taken off: for y 0 in
  // a frame 480 high it is 470 / 480. A position outside the view makes GL drop the whole string.
  glRasterPos2f(static_cast<float>(x) / w,
                (h - static_cast<float>(kSystemCharHeight) - static_cast<float>(y)) / h);
  // Unsigned bytes let character codes 128 to 255 reach the upper half of the lists.
  glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
  glPopAttrib();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(static_cast<GLenum>(mode));
}

void EngineOpenGL::SetMaterial(Material* material) {
  // Stands in for a null material, so a surface without one does not inherit the colours of the
  // previous draw.
  static const MaterialOpenGL kDefault;
  const Material& m = material ? *material : static_cast<const Material&>(kDefault);
  Colour d = m.GetDiffuse(), a = m.GetAmbient(), s = m.GetSpecular();
  const float diffuse[4] = {d.r, d.g, d.b, d.a};
  const float ambient[4] = {a.r, a.g, a.b, a.a};
  const float specular[4] = {s.r, s.g, s.b, s.a};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  // GL accepts a shininess from 0 to 128; a value outside that range is rejected and the previous
  // one stays in force.
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m.GetPower());
  // Unlit drawing ignores the material, so the diffuse colour is also set as the current colour.
  glColor4f(d.r, d.g, d.b, d.a);
}

void EngineOpenGL::SetTexture(Texture* texture) {
  // The cast is unchecked and relies on the texture having come from this driver's CreateTexture.
  auto* gl = static_cast<TextureOpenGL*>(texture);
  // No texture, or one without a GL name yet, turns texturing off so that the last bound picture
  // does not appear on the surface.
  if (!gl || gl->GetTextureId() == -1) {
    glDisable(GL_TEXTURE_2D);
    return;
  }
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(gl->GetTextureId()));
  glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
  glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
  if (gl->HasAlpha()) {
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_PRIMARY_COLOR);
  }
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// ---------------------------------------------------------------------------- factories

std::unique_ptr<Image> EngineOpenGL::CreateImage(Engine& engine) {
  return std::make_unique<ImageOpenGL>(&engine);
}
std::unique_ptr<Sprite> EngineOpenGL::CreateSprite(Engine& engine) {
  return std::make_unique<SpriteOpenGL>(&engine);
}
std::unique_ptr<Font> EngineOpenGL::CreateFont(Engine& engine) {
  return std::make_unique<FontOpenGL>(&engine);
}
std::unique_ptr<Mesh> EngineOpenGL::CreateMesh(Engine& engine) {
  return std::make_unique<MeshOpenGL>(&engine);
}
std::unique_ptr<VertexBuffer> EngineOpenGL::CreateVertexBuffer(Engine& engine) {
  return std::make_unique<VertexBufferOpenGL>(&engine);
}
std::unique_ptr<Texture> EngineOpenGL::CreateTexture(Engine& engine) {
  return std::make_unique<TextureOpenGL>(&engine);
}
std::unique_ptr<Material> EngineOpenGL::CreateMaterial(Engine& engine) {
  return std::make_unique<MaterialOpenGL>(&engine);
}
std::unique_ptr<Light> EngineOpenGL::CreateLight(Engine& engine) {
  return std::make_unique<LightOpenGL>(&engine);
}
std::unique_ptr<LightSet> EngineOpenGL::CreateLightSet(Engine& engine) {
  return std::make_unique<LightSetOpenGL>(&engine);
}
std::unique_ptr<RenderStates> EngineOpenGL::CreateRenderStates(Engine& engine) {
  return std::make_unique<RenderStatesOpenGL>(&engine);
}
std::unique_ptr<Camera> EngineOpenGL::CreateCamera(Engine&) {
  return std::make_unique<CameraOpenGL>();
}
