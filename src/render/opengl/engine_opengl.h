// The OpenGL driver: fixed-function GL 1.x on an SDL compatibility-profile context.
// Only driver code includes this header; game code sees render/engine.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "render/engine.h"

namespace platform {
class GlContext;
}

class EngineOpenGL : public Engine {
 public:
  EngineOpenGL();
  ~EngineOpenGL() override;

  bool IsReady() const override;
  bool InitEngine(const EngineSettings& settings) override;
  void StopEngine() override;
  bool AddView(const std::string& name) override;
  void SelectView(const std::string& name) override;
  void RemoveView(const std::string& name) override;
  void SetScreenSize(int width, int height) override;
  void GetScreenSize(int* width, int* height) const override;
  void RenderScene() override;
  void Present() override;
  void ClearAndPresent() override;
  void ProjectToScreen(Vector3* screen, const Vector3& world, Camera* camera) override;
  void UnprojectFromScreen(Vector3* world, const Vector3& screen, float depth, Camera* camera) override;
  bool SetRefZBuffer(const float* depthValues, Camera* camera) override;
  void SetWorldTransform(Frame* frame) override;
  void SetWorldMatrix(const float matrix[16]) override;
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
  bool CreateRenderResources() override;
  void SetMaterial(Material* material) override;
  void SetTexture(Texture* texture) override;
  bool ReadFrame(std::vector<std::uint8_t>* rgba, int* width, int* height) override;

  std::unique_ptr<Image> NewImage() override;
  std::unique_ptr<Sprite> NewSprite() override;
  std::unique_ptr<Font> NewFont() override;
  std::unique_ptr<Mesh> NewMesh() override;
  std::unique_ptr<VertexBuffer> NewVertexBuffer() override;
  std::unique_ptr<Texture> NewTexture() override;
  std::unique_ptr<Material> NewMaterial() override;
  std::unique_ptr<Light> NewLight() override;
  std::unique_ptr<LightSet> NewLightSet() override;
  std::unique_ptr<RenderStates> NewRenderStates() override;
  std::unique_ptr<Camera> NewCamera() override;

  // The frame's place in the drawable (letterboxed in full screen), GL convention.
  void ApplyFrameViewport();
  int fontListBase() const { return fontListBase_; }

 protected:
  void SetMultisample(bool on) override;
  void SetFillMode(bool wireframe) override;

 private:
  bool CreateContext(const EngineSettings& settings);
  void LoadExtensions();
  void WriteSystemReport();
  bool CreateSystemFont();
  void ReleaseContext();
  void ClearFrame();
  void CaptureIfAsked();

  std::unique_ptr<platform::GlContext> context_;
  int fontListBase_ = -1;
  std::vector<std::string> viewNames_;
  int viewportX_ = 0, viewportY_ = 0, viewportWidth_ = 640, viewportHeight_ = 480;
  int drawableWidth_ = 640, drawableHeight_ = 480;
  long presentCount_ = 0;
  long captureFrame_ = 0;  // 0: none asked; -1: every frame
  std::string capturePath_;
};

// Extension entry points (null when not found).
extern void (*glMultiTexCoord2fARBPtr)(unsigned, float, float);
extern void (*glActiveTextureARBPtr)(unsigned);
extern void (*glClientActiveTextureARBPtr)(unsigned);
extern void (*glPointParameterfARBPtr)(unsigned, float);
extern void (*glPointParameterfvARBPtr)(unsigned, const float*);

// The mirror diag(1, 1, -1, 1): the engine's left-handed world into GL's.
extern const float kMirrorMatrix[16];

// Uploads RGBA (or RGB) pixels into the bound texture with the engine's filter choice.
void UploadTexture(const std::uint8_t* pixels, int width, int height, bool rgba, int internalFormat,
                   int textureFilter, bool useMipmaps);
