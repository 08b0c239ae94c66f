// The OpenGL driver: fixed-function GL 1.x on an SDL compatibility-profile context.
// Only the drivers library includes this header; game code sees render/engine.h.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "render/driver.h"
#include "render/engine.h"

namespace platform {
class GlContext;
class Window;
}  // namespace platform

class EngineOpenGL : public Driver {
 public:
  EngineOpenGL();
  ~EngineOpenGL() override;

  const wchar_t* LogTag() const override { return L"ENGINE_OPENGL"; }
  const wchar_t* Name() const override { return L"OpenGL"; }
  bool Start(Engine& engine, const EngineSettings& settings, DriverCaps* caps) override;
  bool CreateRenderResources() override;
  void Stop() override;
  bool IsReady() const override;
  void MakeCurrent() override;

  void BeginFrame() override;
  void SetFillMode(bool wireframe) override;
  void SetMultisample(bool on) override;
  void BeginScreen(int width, int height) override;
  void EndScreen() override;
  void Present() override;
  void ClearAndPresent() override;
  bool ReadFrame(std::vector<std::uint8_t>* rgba, int* width, int* height) override;

  void ProjectToScreen(Vector3* screen, const Vector3& world, Camera* camera) override;
  void UnprojectFromScreen(Vector3* world, const Vector3& screen, float depth, Camera* camera) override;
  bool SetRefZBuffer(const float* depthValues, Camera* camera) override;
  void SetWorldTransform(Frame* frame) override;
  void SetWorldMatrix(const float matrix[16]) override;
  void SetMaterial(Material* material) override;
  void SetTexture(Texture* texture) override;

  void DrawFilledRect(const ScreenRectObject& object) override;
  void DrawRectOutline(const ScreenRectObject& object) override;
  void DrawMarker(const MarkerObject& object) override;
  void DrawBox(const BoxObject& object) override;
  void DrawLine(const LineObject& object) override;
  void DrawCircle(const CircleObject& object) override;
  void DrawQuad(const QuadObject& object) override;
  void DrawShadow(RenderModelNode* node, Light* light) override;
  void DrawSystemTextW(const wchar_t* text, const Colour& colour, int x, int y) override;
  void DrawSystemText(const char* text, const Colour& colour, int x, int y) override;

  std::unique_ptr<Image> CreateImage(Engine& engine) override;
  std::unique_ptr<Sprite> CreateSprite(Engine& engine) override;
  std::unique_ptr<Font> CreateFont(Engine& engine) override;
  std::unique_ptr<Mesh> CreateMesh(Engine& engine) override;
  std::unique_ptr<VertexBuffer> CreateVertexBuffer(Engine& engine) override;
  std::unique_ptr<Texture> CreateTexture(Engine& engine) override;
  std::unique_ptr<Material> CreateMaterial(Engine& engine) override;
  std::unique_ptr<Light> CreateLight(Engine& engine) override;
  std::unique_ptr<LightSet> CreateLightSet(Engine& engine) override;
  std::unique_ptr<RenderStates> CreateRenderStates(Engine& engine) override;
  std::unique_ptr<Camera> CreateCamera(Engine& engine) override;

  // Where the frame is drawn: the whole off-screen target, or without one the frame's
  // place in the drawable (letterboxed in full screen), GL convention.
  void ApplyFrameViewport();
  // True when frames are drawn at the game's size off screen and scaled once per present.
  bool DrawsOffScreen() const;
  int fontListBase() const { return fontListBase_; }

 private:
  bool CreateContext(const EngineSettings& settings, DriverCaps* caps);
  void LoadExtensions(DriverCaps* caps);
  void WriteSystemReport(const CpuFeatures& cpu);
  bool CreateSystemFont();
  void ReleaseContext();
  void ClearFrame();
  void LoadBufferFunctions();
  void LoadSyncFunctions();
  void BoundFramesInFlight();
  void DeleteFences();
  void LoadFramebufferFunctions();
  bool CreateFrameTarget();
  void DeleteFrameTarget();
  void BindFrameTarget();
  // The target's single-sample picture (multisampled frames resolved into it first).
  void ResolveFrameTarget();
  void ScaleFrameToWindow();

  Engine* engine_ = nullptr;
  platform::Window* window_ = nullptr;
  std::unique_ptr<platform::GlContext> context_;
  int fontListBase_ = -1;
  int viewportX_ = 0, viewportY_ = 0, viewportWidth_ = 640, viewportHeight_ = 480;
  int drawableWidth_ = 640, drawableHeight_ = 480;
  // The frames presented but perhaps not yet rasterised.
  struct FrameFences;
  std::unique_ptr<FrameFences> fences_;
  // The off-screen frame at the game's size.
  struct FrameTarget;
  std::unique_ptr<FrameTarget> target_;
};

// Extension entry points (null when not found).
extern void (*glMultiTexCoord2fARBPtr)(unsigned, float, float);
extern void (*glActiveTextureARBPtr)(unsigned);
extern void (*glClientActiveTextureARBPtr)(unsigned);
extern void (*glPointParameterfARBPtr)(unsigned, float);
extern void (*glPointParameterfvARBPtr)(unsigned, const float*);
// Buffer objects (GL 1.5); null without them.
extern void (*glGenBuffersPtr)(int, unsigned*);
extern void (*glDeleteBuffersPtr)(int, const unsigned*);
extern void (*glBindBufferPtr)(unsigned, unsigned);
extern void (*glBufferDataPtr)(unsigned, std::ptrdiff_t, const void*, unsigned);

// The mirror diag(1, 1, -1, 1): the engine's left-handed world into GL's.
extern const float kMirrorMatrix[16];

// Uploads RGBA (or RGB) pixels into the bound texture with the engine's filter choice.
void UploadTexture(const std::uint8_t* pixels, int width, int height, bool rgba, int internalFormat,
                   int textureFilter, bool useMipmaps);
