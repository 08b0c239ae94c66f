// The Direct3D 9 driver on the software device (render/d3d9/device). Only the drivers
// library includes this header; game code sees render/engine.h.
//
// Everything the engine draws goes through the device's fixed-function pipeline; the
// frame is presented into the window's software surface. The background's depth image
// is drawn once into a reference depth surface (SetRefZBuffer) and copied into the
// depth buffer at the start of every frame, so characters are hidden per pixel.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "render/d3d9/device/adapter.h"
#include "render/d3d9/device/device.h"
#include "render/d3d9/dx_resources.h"
#include "render/driver.h"
#include "render/engine.h"

namespace platform {
class SoftwareSurface;
class Window;
}  // namespace platform

namespace d3dx {
class SystemFont;
}

class EngineDirectX : public Driver {
 public:
  EngineDirectX();
  ~EngineDirectX() override;

  const wchar_t* LogTag() const override { return L"ENGINE_DIRECTX"; }
  const wchar_t* Name() const override { return L"DirectX"; }
  bool Start(Engine& engine, const EngineSettings& settings, DriverCaps* caps) override;
  bool CreateRenderResources() override;
  void Stop() override;
  bool IsReady() const override { return device_ != nullptr; }

  bool CreateView(const std::string& name) override;
  void DestroyView(int index) override;
  void SelectView(int index) override;

  void BeginFrame() override;
  void SetFillMode(bool wireframe) override;
  void SetMultisample(bool on) override;
  void EndScreen() override;
  void Present() override;
  void ClearAndPresent() override;
  bool ReadFrame(std::vector<std::uint8_t>* rgba, int* width, int* height) override;

  void ProjectToScreen(Vector3* screen, const Vector3& world, Camera* camera) override;
  void UnprojectFromScreen(Vector3* world, const Vector3& screen, float depth, Camera* camera) override;
  bool SetRefZBuffer(const float* depthValues, Camera* camera) override;
  void SetTextureQuality(int level) override;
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

  // For the resources and tests.
  d3d9::Device* device() const { return device_.get(); }
  // A draw outside the engine's frame (system text, a loading frame) opens a scene of
  // its own; true when it had to, so that the caller closes it again.
  bool EnsureScene();
  void CloseScene(bool opened);

  struct ModeEntry {
    d3d9::DisplayMode mode;
    bool listed = false;
  };
  const std::vector<ModeEntry>& modes() const { return modes_; }
  const d3d9::PresentParameters& presentParameters() const { return present_; }
  d3d9::DeviceKind deviceKind() const { return deviceKind_; }
  int adapter() const { return adapter_; }
  int samples() const { return samples_; }
  int quality() const { return quality_; }
  int maxSamples() const { return maxSamples_; }
  bool hasStencil() const { return hasStencil_; }
  const d3d9::Caps& caps() const { return caps_; }
  // The background's depth as SetRefZBuffer drew it; null before the first call.
  const d3d9::Surface* refDepthSurface() const { return refDepth_.get(); }

 private:
  struct View {
    std::unique_ptr<d3d9::Surface> backBuffer, depth;
  };
  bool Open(const EngineSettings& settings, DriverCaps* caps);
  void BuildModeList(int adapter);
  void EnumerateMultisample(d3d9::DisplayFormat format, bool windowed);
  void ChooseMultisample(int requested, d3d9::DisplayFormat format, bool windowed);
  bool CreateDevice(const EngineSettings& settings, DriverCaps* caps);
  void WriteDeviceReport();
  void ApplyRenderTarget();
  d3d9::Surface* CurrentTarget() const;
  d3d9::Surface* CurrentDepth() const;
  void DrawScreenVertices(d3d9::Primitive type, int count, const void* vertices, int stride,
                          std::uint32_t fvf);

  Engine* engine_ = nullptr;
  platform::Window* window_ = nullptr;
  std::unique_ptr<d3d9::Direct3D> direct3d_;
  std::unique_ptr<d3d9::Device> device_;
  std::unique_ptr<platform::SoftwareSurface> surface_;
  int adapter_ = 0;
  d3d9::DeviceKind deviceKind_ = d3d9::DeviceKind::Hardware;
  d3d9::Caps caps_;
  std::vector<ModeEntry> modes_;
  int currentMode_ = -1;
  int maxSamples_ = 1, maxQualityLevels_ = 1, samples_ = 1, quality_ = 1;
  d3d9::PresentParameters present_;
  bool hasStencil_ = false;
  bool windowed_ = true;
  std::unique_ptr<d3dx::SystemFont> systemFont_;
  std::unique_ptr<d3d9::Surface> refDepth_;
  std::vector<View> views_;
  int currentView_ = -1;
  bool sceneOpen_ = false;
  CpuFeatures cpu_{};
};
