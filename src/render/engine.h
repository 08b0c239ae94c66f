// The single render engine. Game code includes this header only: it loads resources
// through the engine, submits render objects for the current frame, adds 2D and debug
// primitives, and once per frame asks the engine to render what it was given. The
// driver classes (OpenGL, Direct3D 9) implement the virtual operations; queues,
// sorting, counters, caches and frame timing are shared here.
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

enum DriverType { kDriverDirectX = 0, kDriverOpenGL = 1 };

struct EngineSettings {
  void* instance = nullptr;            // unused on this platform
  platform::Window* window = nullptr;  // created with openGl set for the OpenGL driver
  bool fullscreen = false;
  std::uint32_t width = 640;
  std::uint32_t height = 480;
  std::uint32_t colorBits = 32;
  std::uint32_t multisample = 0;  // 0, 2, 4, 8, 16
  std::wstring windowClass = L"WindowClassName";
  std::wstring windowTitle = L"Quenmoor";
  std::uint32_t modelQuality = 1;
};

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
  Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- driver interface, in slot order ----
  virtual bool IsReady() const = 0;
  virtual bool InitEngine(const EngineSettings& settings);
  virtual void StopEngine();
  virtual bool AddView(const std::string& name);
  virtual void SelectView(const std::string& name);
  virtual void RemoveView(const std::string& name);
  virtual void SetScreenSize(int width, int height);
  virtual void GetScreenSize(int* width, int* height) const;
  virtual bool BeginScene(Camera* camera);
  virtual void RenderScene();
  virtual void Present() {}
  virtual void ClearAndPresent() {}
  // World point to (x, y from the top-left corner, depth 0..1).
  virtual void ProjectToScreen(Vector3* screen, const Vector3& world, Camera* camera) = 0;
  virtual void UnprojectFromScreen(Vector3* world, const Vector3& screen, float depth, Camera* camera) = 0;
  virtual bool SetRefZBuffer(const float* depthValues, Camera* camera) = 0;
  virtual void SetRefZBufferEnabled(bool flag) { refZBufferEnabled_ = flag; }
  // 0 low, 1 medium, 2 high.
  virtual void SetTextureQuality(int level) { textureFilter_ = level; }
  // Null does nothing on OpenGL and sets identity on Direct3D.
  virtual void SetWorldTransform(Frame* frame) = 0;
  // A row-major 4 x 4 (row vectors), multiplied after the mirror on OpenGL.
  virtual void SetWorldMatrix(const float matrix[16]) = 0;
  virtual ~Engine();
  virtual void DrawFilledRect(const ScreenRectObject& object) = 0;
  virtual void DrawRectOutline(const ScreenRectObject& object) = 0;
  virtual void DrawMarker(const MarkerObject& object) = 0;
  virtual void DrawBox(const BoxObject& object) = 0;
  virtual void DrawLine(const LineObject& object) = 0;
  virtual void DrawCircle(const CircleObject& object) = 0;
  virtual void DrawQuad(const QuadObject& object) = 0;
  virtual void DrawShadow(RenderModelNode* node, Light* light) = 0;
  // Drawn at once with the system font (8 x 10 cells on OpenGL), not queued.
  virtual void DrawSystemTextW(const wchar_t* text, const Colour& colour, int x, int y) = 0;
  virtual void DrawSystemText(const char* text, const Colour& colour, int x, int y) = 0;
  virtual bool CreateRenderResources();
  virtual void SetMaterial(Material* material) = 0;
  virtual void SetTexture(Texture* texture) = 0;

  // The frame as drawn so far (before Present): RGBA rows, top row first, of the
  // frame's place in the window (640 x 480 in a window, scaled up in full screen).
  // False when the driver cannot read it back.
  virtual bool ReadFrame(std::vector<std::uint8_t>* /*rgba*/, int* /*width*/, int* /*height*/) {
    return false;
  }

  // ---- frame timing ----
  void UpdateFrameTime();
  float GetFrameDelta() const { return frameDelta_; }
  float GetFramesPerSecond() const { return framesPerSecond_; }

  void GetStats(RenderStats* out) const { *out = stats_; }
  const RenderStats& stats() const { return stats_; }
  void GetSystemCharSize(int* width, int* height) const {
    *width = systemCharWidth_;
    *height = systemCharHeight_;
  }
  void PrintW(int x, int y, const Colour& colour, const wchar_t* format, ...);
  void Print(int x, int y, const Colour& colour, const char* format, ...);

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

  Texture* LoadTexture(const std::string& name);
  Texture* LoadBumpMap(const std::string& name);
  void ReleaseTexture(Texture* texture);
  Clump* LoadModel(const std::string& name);
  Animation* LoadAnimation(const std::string& name);
  void ReleaseAnimation(Animation* animation);
  void ReleaseClump(Clump* clump);
  void UpdateModels();
  void UpdateModels(float value);
  TextureDictionary* GetTextureDictionary() { return textureDictionary_.get(); }
  ModelStore* GetModelDictionary() { return modelDictionary_.get(); }

  VideoPlayer* GetVideo();

  // ---- state ----
  LightSet* GetLights() { return lights_.get(); }
  RenderStates* GetRenderStates() { return renderStates_.get(); }
  platform::Window* GetWindow() const { return window_; }
  const Frustum& GetFrustum() const { return frustum_; }
  Camera* GetCamera() const { return camera_; }
  int GetDriverType() const { return driverType_; }
  void SetDriverType(int type) { driverType_ = type; }
  Colour GetClearColor() const { return clearColor_; }
  void SetClearColor(const Colour& c) { clearColor_ = c; }
  bool GetWireframe() const { return wireframe_; }
  void SetWireframe(bool v) { wireframe_ = v; }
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
  bool GetRefZBufferEnabled() const { return refZBufferEnabled_; }
  int GetTextureFilter() const { return textureFilter_; }
  bool GetUseMipmaps() const { return useMipmaps_; }
  void SetUseMipmaps(bool v) { useMipmaps_ = v; }
  bool IsWindowed() const { return windowed_; }
  bool IsMultitextureSupported() const { return multitextureSupported_; }
  bool IsMultisampleActive() const { return multisampleActive_; }
  bool InScene() const { return inScene_ != 0; }
  int GetCurrentView() const { return currentView_; }
  std::uint32_t GetWidth() const { return width_; }
  std::uint32_t GetHeight() const { return height_; }

  // ---- per-frame submission ----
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

  void ApplyMaterial(Material* material);
  void SetTextureOnly(Texture* texture);
  void DrawModelNode(RenderModelNode* node);

  // ---- the driver's resource classes (behind the CreateDriver* factories) ----
  virtual std::unique_ptr<Image> NewImage() = 0;
  virtual std::unique_ptr<Sprite> NewSprite() = 0;
  virtual std::unique_ptr<Font> NewFont() = 0;
  virtual std::unique_ptr<Mesh> NewMesh() = 0;
  virtual std::unique_ptr<VertexBuffer> NewVertexBuffer() = 0;
  virtual std::unique_ptr<Texture> NewTexture() = 0;
  virtual std::unique_ptr<Material> NewMaterial() = 0;
  virtual std::unique_ptr<Light> NewLight() = 0;
  virtual std::unique_ptr<LightSet> NewLightSet() = 0;
  virtual std::unique_ptr<RenderStates> NewRenderStates() = 0;
  virtual std::unique_ptr<Camera> NewCamera() = 0;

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
  std::size_t imageCount() const { return images_.size(); }
  std::size_t spriteCount() const { return sprites_.size(); }
  std::size_t fontCount() const { return fonts_.size(); }

  // Far first; on equal depth the larger order first.
  static void SortTransparent(std::vector<RenderObject*>& list);

 protected:
  // Steps 1-11 of the pass sequence (everything before the screen pass).
  void RenderPasses();
  void RenderScreenPass();
  // Drawn-counter index for the list; returns the number drawn.
  void Draw3DList(const std::vector<RenderObject*>& list, int drawnCounter);
  virtual void SetMultisample(bool /*on*/) {}
  virtual void SetFillMode(bool /*wireframe*/) {}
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
  Frustum frustum_;
  std::unique_ptr<ModelStore> modelDictionary_;
  std::unique_ptr<TextureDictionary> textureDictionary_;
  std::unique_ptr<RenderStates> renderStates_;
  std::unique_ptr<LightSet> lights_;
  std::unique_ptr<VideoPlayer> video_;
  platform::Window* window_ = nullptr;
  std::uint32_t width_ = 640, height_ = 480, colorBits_ = 32;
  std::wstring windowClass_, windowTitle_;
  int driverType_ = kDriverOpenGL;
  int systemCharWidth_ = 8, systemCharHeight_ = 10;
  Colour clearColor_{0, 0, 0, 0};
  bool windowed_ = true;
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
  bool multitextureSupported_ = false;
  bool multisampleActive_ = false;
  bool useLod_ = true;
  int modelQuality_ = 1;
  int effects_ = 1;
  float bumpDistanceFactor_ = 6.0f;
  int shadowFlags_ = 1;
  bool zBufferImageEnabled_ = true;
  bool skinningEnabled_ = true;
  bool imagesEnabled_ = true;
  CpuFeatures cpu_{};
};

// The global accessor and the create / release pair. CreateEngine(0) asks for the
// Direct3D 9 driver, CreateEngine(1) for OpenGL; a second call keeps the first engine.
Engine* GetEngine();
bool CreateEngine(int driver);
void DestroyEngine();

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
