// The single render engine. Game code includes this header only: it loads resources
// through the engine, submits render objects for the current frame, adds 2D and debug
// primitives, and once per frame asks the engine to render what it was given.
//
// The engine is one concrete front end: queues, the pass sequence, the transparent
// sort, counters, caches, frame timing and frame capture live here, for every driver.
// What touches a graphics API goes through its Driver (render/driver.h), which the
// drivers library picks in CreateEngine.
//
// Frame: UpdateFrameTime; BeginScene(camera); Submit / Add*; RenderScene; Present.
// Outside BeginScene..RenderScene the queues hold stale pointers and are not used.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/math.h"
#include "core/system_info.h"
#include "render/camera.h"
#include "render/driver.h"
#include "render/driver_type.h"
#include "render/font.h"
#include "render/image.h"
#include "render/light.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/model_node.h"
#include "render/model_store.h"
#include "render/primitives.h"
#include "render/render_object.h"
#include "render/render_states.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "render/types.h"
#include "render/vertex_buffer.h"
#include "render/video_player.h"

class Animation;
class Clock;
class Clump;
namespace platform {
class Window;
}

struct EngineSettings {
  void* instance = nullptr;            // unused on this platform
  platform::Window* window = nullptr;  // the driver opens its surface on it
  bool fullscreen = false;
  std::uint32_t width = 640;
  std::uint32_t height = 480;
  std::uint32_t colorBits = 32;
  std::uint32_t multisample = 0;  // 0, 2, 4, 8, 16
  std::wstring windowClass = L"WindowClassName";
  std::wstring windowTitle = L"Quenmoor";
  std::uint32_t modelQuality = 1;
};

// Bit sets of the effects and shadow switches.
enum EffectFlags { kEffectBumpMapping = 1 };
enum ShadowFlags { kShadowPlanar = 1 };

// The thirteen frame counters, zeroed by BeginScene.
enum StatIndex {
  kStatSubmitted = 0,
  kStatAlphaQueued = 1,
  kStatOpaqueQueued = 2,
  kStatSkyQueued = 3,
  kStatGlowQueued = 4,
  kStatScreenQueued = 5,
  kStatVertexBufferQueued = 6,
  kStatAlphaDrawn = 7,
  kStatOpaqueDrawn = 8,
  kStatSkyDrawn = 9,
  kStatGlowDrawn = 10,
  kStatScreenDrawn = 11,
  kStatVertexBufferDrawn = 12,
  kStatCount = 13,
};
using RenderStats = std::array<std::uint32_t, kStatCount>;

// Six planes with normals pointing inwards: a point p is inside when n . p + d >= 0.
struct Frustum {
  std::array<std::array<float, 4>, 6> planes{};
  void Build(Camera& camera);
  bool SphereVisible(const Sphere& sphere) const;  // at least partly inside
};

class Engine {
 public:
  explicit Engine(std::unique_ptr<Driver> driver);
  virtual ~Engine();  // test engines derive to reach their driver
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Driver& GetDriver() { return *driver_; }

  // ---- start and stop ----
  // Shared start-up, then the driver's surface, then CreateRenderResources.
  bool InitEngine(const EngineSettings& settings);
  // The light set, the render states and the driver's own (system font).
  bool CreateRenderResources();
  void StopEngine();
  bool IsReady() const { return driver_->IsReady(); }

  // ---- views (windowed mode only) and screen ----
  bool AddView(const std::string& name);
  void SelectView(const std::string& name);
  void RemoveView(const std::string& name);
  int GetCurrentView() const { return currentView_; }
  // The frame every module sees (640 x 480), wherever it lands in the window.
  void SetScreenSize(int width, int height);
  void GetScreenSize(int* width, int* height) const;
  std::uint32_t GetWidth() const { return width_; }
  std::uint32_t GetHeight() const { return height_; }
  platform::Window* GetWindow() const { return window_; }

  // ---- frame ----
  void UpdateFrameTime();
  float GetFrameDelta() const { return frameDelta_; }
  float GetFramesPerSecond() const { return framesPerSecond_; }
  bool BeginScene(Camera* camera);
  void Submit(RenderObject* object);
  void AddScreenText(Font* font, std::span<const PlacedGlyph> glyphs);
  void AddFilledRect(const Point2& topLeft, const Point2& bottomRight, const Colour& colour);
  void AddScreenSprite(Sprite* sprite, const Vector3& position, const Colour& colour);
  void AddRectOutline(const Point2& topLeft, const Point2& bottomRight, const Colour& colour);
  void AddBox(const Vector3& min, const Vector3& max, const Colour& colour);
  void AddBoxCorners(const Vector3 corners[8], const Colour& colour);
  void AddMarker(Frame* frame, const Vector3& size, const Colour& colour);
  void AddCircle(const Vector3& centre, float radius, const Colour& colour);
  void AddQuad(const Vector3& c0, const Vector3& c1, const Vector3& c2, const Vector3& c3,
               const Colour& colour);
  void AddLine(const Vector3& p0, const Vector3& p1, const Colour& colour0, const Colour& colour1);
  // Every pass, then the camera is cleared.
  void RenderScene();
  // Counts the frame and saves it when QM_CAPTURE_FRAME / QM_CAPTURE_PATH asked for it.
  void Present();
  void ClearAndPresent() { driver_->ClearAndPresent(); }
  bool ReadFrame(std::vector<std::uint8_t>* rgba, int* width, int* height) {
    return driver_->ReadFrame(rgba, width, height);
  }
  bool InScene() const { return inScene_ != 0; }
  Camera* GetCamera() const { return camera_; }
  const Frustum& GetFrustum() const { return frustum_; }
  void GetStats(RenderStats* out) const { *out = stats_; }
  const RenderStats& stats() const { return stats_; }

  // ---- drawing, for the passes and the resources ----
  // World point to (x, y from the top-left corner, depth 0..1).
  void ProjectToScreen(Vector3* screen, const Vector3& world, Camera* camera) {
    driver_->ProjectToScreen(screen, world, camera);
  }
  void UnprojectFromScreen(Vector3* world, const Vector3& screen, float depth, Camera* camera) {
    driver_->UnprojectFromScreen(world, screen, depth, camera);
  }
  bool SetRefZBuffer(const float* depthValues, Camera* camera) {
    return driver_->SetRefZBuffer(depthValues, camera);
  }
  void SetRefZBufferEnabled(bool flag) { refZBufferEnabled_ = flag; }
  bool GetRefZBufferEnabled() const { return refZBufferEnabled_; }
  // Null does nothing on OpenGL and sets identity on Direct3D.
  void SetWorldTransform(Frame* frame) { driver_->SetWorldTransform(frame); }
  // A row-major 4 x 4 (row vectors), multiplied after the mirror on OpenGL.
  void SetWorldMatrix(const float matrix[16]) { driver_->SetWorldMatrix(matrix); }
  void SetMaterial(Material* material) { driver_->SetMaterial(material); }
  void SetTexture(Texture* texture) { driver_->SetTexture(texture); }
  void ApplyMaterial(Material* material);
  void SetTextureOnly(Texture* texture);
  void DrawModelNode(RenderModelNode* node);
  void DrawFilledRect(const ScreenRectObject& object) { driver_->DrawFilledRect(object); }
  void DrawRectOutline(const ScreenRectObject& object) { driver_->DrawRectOutline(object); }
  void DrawMarker(const MarkerObject& object) { driver_->DrawMarker(object); }
  void DrawBox(const BoxObject& object) { driver_->DrawBox(object); }
  void DrawLine(const LineObject& object) { driver_->DrawLine(object); }
  void DrawCircle(const CircleObject& object) { driver_->DrawCircle(object); }
  void DrawQuad(const QuadObject& object) { driver_->DrawQuad(object); }
  void DrawShadow(RenderModelNode* node, Light* light) { driver_->DrawShadow(node, light); }
  // Drawn at once with the system font (8 x 10 cells on OpenGL), not queued.
  void DrawSystemTextW(const wchar_t* text, const Colour& colour, int x, int y) {
    driver_->DrawSystemTextW(text, colour, x, y);
  }
  void DrawSystemText(const char* text, const Colour& colour, int x, int y) {
    driver_->DrawSystemText(text, colour, x, y);
  }
  void PrintW(int x, int y, const Colour& colour, const wchar_t* format, ...);
  void Print(int x, int y, const Colour& colour, const char* format, ...);
  void GetSystemCharSize(int* width, int* height) const {
    *width = caps_.systemCharWidth;
    *height = caps_.systemCharHeight;
  }

  // ---- resource caches (names compared without regard to case) ----
  Image* LoadImage(const std::string& name, int flags = 0);
  Sprite* LoadSprite(const std::string& name);
  Font* LoadFont(const std::string& name);
  // New driver objects kept in the engine's lists (destroyed by StopEngine at the latest).
  Mesh* CreateMesh();
  VertexBuffer* CreateVertexBuffer();
  void ReleaseImage(Image* image);
  void ReleaseSprite(Sprite* sprite);
  void ReleaseFont(Font* font);
  void ReleaseMesh(Mesh* mesh);                    // counted
  void ReleaseVertexBuffer(VertexBuffer* buffer);  // always destroys
  std::size_t imageCount() const { return images_.size(); }
  std::size_t spriteCount() const { return sprites_.size(); }
  std::size_t fontCount() const { return fonts_.size(); }

  Texture* LoadTexture(const std::string& name);
  Texture* LoadBumpMap(const std::string& name);
  void ReleaseTexture(Texture* texture);
  TextureDictionary* GetTextureDictionary() { return textureDictionary_.get(); }

  Clump* LoadModel(const std::string& name);
  Animation* LoadAnimation(const std::string& name);
  void ReleaseAnimation(Animation* animation);
  void ReleaseClump(Clump* clump);
  void UpdateModels();
  void UpdateModels(float value);
  ModelStore* GetModelDictionary() { return modelDictionary_.get(); }

  VideoPlayer* GetVideo();

  // ---- the driver's resource classes, bound to this engine ----
  std::unique_ptr<Image> NewImage() { return driver_->CreateImage(*this); }
  std::unique_ptr<Sprite> NewSprite() { return driver_->CreateSprite(*this); }
  std::unique_ptr<Font> NewFont() { return driver_->CreateFont(*this); }
  std::unique_ptr<Mesh> NewMesh() { return driver_->CreateMesh(*this); }
  std::unique_ptr<VertexBuffer> NewVertexBuffer() { return driver_->CreateVertexBuffer(*this); }
  std::unique_ptr<Texture> NewTexture() { return driver_->CreateTexture(*this); }
  std::unique_ptr<Material> NewMaterial() { return driver_->CreateMaterial(*this); }
  std::unique_ptr<Light> NewLight() { return driver_->CreateLight(*this); }
  std::unique_ptr<LightSet> NewLightSet() { return driver_->CreateLightSet(*this); }
  std::unique_ptr<RenderStates> NewRenderStates() { return driver_->CreateRenderStates(*this); }
  std::unique_ptr<Camera> NewCamera() { return driver_->CreateCamera(*this); }

  // ---- settings ----
  LightSet* GetLights() { return lights_.get(); }
  RenderStates* GetRenderStates() { return renderStates_.get(); }
  DriverType GetDriverType() const { return driverType_; }
  void SetDriverType(DriverType type) { driverType_ = type; }
  Colour GetClearColor() const { return clearColor_; }
  void SetClearColor(const Colour& c) { clearColor_ = c; }
  bool GetWireframe() const { return wireframe_; }
  void SetWireframe(bool v) { wireframe_ = v; }
  // 0 low, 1 medium, 2 high.
  void SetTextureQuality(int level);
  int GetTextureFilter() const { return textureFilter_; }
  bool GetUseMipmaps() const { return useMipmaps_; }
  void SetUseMipmaps(bool v) { useMipmaps_ = v; }
  bool GetUseLod() const { return useLod_; }
  void SetUseLod(bool v) { useLod_ = v; }
  int GetModelQuality() const { return modelQuality_; }
  void SetModelQuality(int v) { modelQuality_ = v; }
  int GetEffects() const { return effects_; }
  void SetEffects(int v) { effects_ = v; }
  int GetShadowFlags() const { return shadowFlags_; }
  void SetShadowFlags(int v) { shadowFlags_ = v; }
  bool GetZBufferImageEnabled() const { return zBufferImageEnabled_; }
  void SetZBufferImageEnabled(bool v) { zBufferImageEnabled_ = v; }
  bool GetSkinningEnabled() const { return skinningEnabled_; }
  void SetSkinningEnabled(bool v) { skinningEnabled_ = v; }
  bool GetImagesEnabled() const { return imagesEnabled_; }
  void SetImagesEnabled(bool v) { imagesEnabled_ = v; }
  bool IsWindowed() const { return caps_.windowed; }
  bool IsMultitextureSupported() const { return caps_.multitextureSupported; }
  bool IsMultisampleActive() const { return caps_.multisampleActive; }
  const CpuFeatures& GetCpuFeatures() const { return caps_.cpu; }

  // Queues, for the drivers and tests (valid between BeginScene and RenderScene).
  const std::vector<RenderObject*>& opaqueList() const { return opaqueList_; }
  const std::vector<RenderObject*>& blendedList() const { return blendedList_; }
  const std::vector<RenderObject*>& sortedAlphaList() const { return sortedAlphaList_; }
  const std::vector<RenderObject*>& vertexBufferList() const { return vertexBufferList_; }
  const std::vector<RenderObject*>& screenList() const { return screenList_; }
  const std::vector<RenderObject*>& skyList() const { return skyList_; }
  const std::vector<RenderObject*>& glowList() const { return glowList_; }
  const std::vector<RenderObject*>& shadowCasterList() const { return shadowCasterList_; }
  const std::vector<RenderObject*>& imageList() const { return imageList_; }

  // Far first; on equal depth the larger order first.
  static void SortTransparent(std::vector<RenderObject*>& list);

 private:
  // Everything of the pass sequence before the screen pass.
  void RenderPasses();
  void RenderScreenPass();
  // Draws the list, adding to the drawn counter.
  void Draw3DList(const std::vector<RenderObject*>& list, int drawnCounter);
  void CaptureIfAsked();
  // The caches, queues and dictionaries, emptied while the driver's context is current.
  void ReleaseResources();

  std::unique_ptr<Driver> driver_;
  DriverCaps caps_;
  std::unique_ptr<Clock> clock_;
  double lastTime_ = 0;
  double lastFpsTime_ = 0;
  int frameCounter_ = 0;
  bool timeStarted_ = false;
  float frameDelta_ = 0;
  float framesPerSecond_ = 0;
  int inScene_ = 0;
  Camera* camera_ = nullptr;
  int currentView_ = -1;
  std::vector<std::string> viewNames_;
  Frustum frustum_;
  std::unique_ptr<ModelStore> modelDictionary_;
  std::unique_ptr<TextureDictionary> textureDictionary_;
  std::unique_ptr<RenderStates> renderStates_;
  std::unique_ptr<LightSet> lights_;
  std::unique_ptr<VideoPlayer> video_;
  platform::Window* window_ = nullptr;
  std::uint32_t width_ = 640, height_ = 480, colorBits_ = 32;
  std::wstring windowClass_, windowTitle_;
  DriverType driverType_ = DriverType::OpenGL;
  Colour clearColor_{0, 0, 0, 0};
  RenderStats stats_{};
  bool refZBufferEnabled_ = false;
  bool wireframe_ = false;
  std::vector<std::unique_ptr<Image>> images_;
  std::vector<std::unique_ptr<Sprite>> sprites_;
  std::vector<std::unique_ptr<Font>> fonts_;
  std::vector<std::unique_ptr<VertexBuffer>> vertexBuffers_;
  std::vector<std::unique_ptr<Mesh>> meshes_;
  std::vector<RenderObject*> opaqueList_, blendedList_, sortedAlphaList_, vertexBufferList_, screenList_,
      glowList_, skyList_, shadowCasterList_, imageList_;
  std::vector<std::unique_ptr<RenderObject>> frameObjects_;
  Light* bumpLight_ = nullptr;
  Light* shadowLight_ = nullptr;
  int textureFilter_ = 1;
  bool useMipmaps_ = true;
  bool useLod_ = true;
  int modelQuality_ = 1;
  int effects_ = kEffectBumpMapping;
  float bumpDistanceFactor_ = 6.0f;
  int shadowFlags_ = kShadowPlanar;
  bool zBufferImageEnabled_ = true;
  bool skinningEnabled_ = true;
  bool imagesEnabled_ = true;
  long presentCount_ = 0;
  long captureFrame_ = 0;  // 0: none asked; -1: every frame
  std::string capturePath_;
};

// The global accessor; the create / release pair is the drivers library's
// (drivers/drivers.h).
Engine* GetEngine();

// Driver factories: the class of the running engine's driver, null without engine.
std::unique_ptr<Image> CreateDriverImage();
std::unique_ptr<Sprite> CreateDriverSprite();
std::unique_ptr<Font> CreateDriverFont();
std::unique_ptr<Mesh> CreateDriverMesh();
std::unique_ptr<VertexBuffer> CreateDriverVertexBuffer();
std::unique_ptr<Texture> CreateDriverTexture();
std::unique_ptr<Material> CreateDriverMaterial();
std::unique_ptr<Light> CreateDriverLight();
std::unique_ptr<LightSet> CreateDriverLightSet();
std::unique_ptr<RenderStates> CreateDriverRenderStates();
std::unique_ptr<Camera> CreateDriverCamera();
