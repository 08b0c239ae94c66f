// The driver contract: everything the render engine does through a graphics API.
// The Engine front end (render/engine.h) owns the queues, caches, counters, frame
// timing, the pass sequence and the transparent sort, and calls these operations;
// a driver keeps no game state of its own beyond its API objects.
//
//   lifetime   Start (after the engine's shared start-up) .. Stop (after its caches
//              are emptied, with the context still current)
//   frame      BeginFrame (clear) .. the passes .. BeginScreen .. EndScreen .. Present
//   resources  Create* hands out the driver's class of each resource, bound to the
//              engine that asked; the owner destroys it, always before Stop
//
// Everything has a harmless default, so a driver that draws nothing overrides only
// what it wants to observe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math.h"
#include "core/system_info.h"
#include "render/types.h"

struct BoxObject;
class Camera;
struct CircleObject;
class Engine;
class Font;
class Frame;
class Image;
class Light;
class LightSet;
struct LineObject;
struct MarkerObject;
class Material;
class Mesh;
struct QuadObject;
class RenderModelNode;
class RenderStates;
struct ScreenRectObject;
class Sprite;
class Texture;
class VertexBuffer;
struct EngineSettings;

// What a started driver found; the engine answers the Is* queries from it.
struct DriverCaps {
  bool windowed = true;
  bool multisampleActive = false;
  bool multitextureSupported = false;
  int systemCharWidth = 8, systemCharHeight = 10;
  // Drawn model nodes redraw the background's nearer pixels over themselves.
  bool depthImageOverlay = false;
  CpuFeatures cpu{};
};

class Driver {
 public:
  virtual ~Driver() = default;

  // Identity: the log tag and name of "InitEngine(OpenGL)" / "StopEngine (OpenGL)";
  // null tag: the driver logs nothing.
  virtual const wchar_t* LogTag() const { return nullptr; }
  virtual const wchar_t* Name() const { return L""; }

  // Lifetime. Start opens the surface on the settings' window; false logs the reason.
  virtual bool Start(Engine& /*engine*/, const EngineSettings& /*settings*/, DriverCaps* /*caps*/) {
    return true;
  }
  // The system font and whatever else needs a live context; false ends the start-up.
  virtual bool CreateRenderResources() { return true; }
  virtual void Stop() {}
  virtual bool IsReady() const { return true; }
  // Makes the context current before the engine releases API objects.
  virtual void MakeCurrent() {}

  // Additional views (windowed mode only; the engine keeps the names).
  virtual bool CreateView(const std::string& /*name*/) { return true; }
  virtual void DestroyView(int /*index*/) {}
  virtual void SelectView(int /*index*/) {}

  // Frame.
  virtual void BeginFrame() {}  // context current, frame cleared to the clear colour
  virtual void SetFillMode(bool /*wireframe*/) {}
  virtual void SetMultisample(bool /*on*/) {}
  virtual void BeginScreen(int /*width*/, int /*height*/) {}  // pixels, (0, 0) top-left
  virtual void EndScreen() {}
  virtual void Present() {}
  virtual void ClearAndPresent() {}
  // The frame as drawn so far: RGBA rows, top row first, of the frame's place in the
  // window. False when it cannot be read back.
  virtual bool ReadFrame(std::vector<std::uint8_t>* /*rgba*/, int* /*width*/, int* /*height*/) {
    return false;
  }

  // Transforms and surface state.
  virtual void ProjectToScreen(Vector3* screen, const Vector3& world, Camera* /*camera*/) { *screen = world; }
  virtual void UnprojectFromScreen(Vector3* world, const Vector3& screen, float /*depth*/,
                                   Camera* /*camera*/) {
    *world = screen;
  }
  virtual bool SetRefZBuffer(const float* /*depthValues*/, Camera* /*camera*/) { return false; }
  virtual void SetTextureQuality(int /*level*/) {}
  virtual void SetWorldTransform(Frame* /*frame*/) {}
  virtual void SetWorldMatrix(const float /*matrix*/[16]) {}
  virtual void SetMaterial(Material* /*material*/) {}
  virtual void SetTexture(Texture* /*texture*/) {}

  // Primitives, drawn at once.
  virtual void DrawFilledRect(const ScreenRectObject&) {}
  virtual void DrawRectOutline(const ScreenRectObject&) {}
  virtual void DrawMarker(const MarkerObject&) {}
  virtual void DrawBox(const BoxObject&) {}
  virtual void DrawLine(const LineObject&) {}
  virtual void DrawCircle(const CircleObject&) {}
  virtual void DrawQuad(const QuadObject&) {}
  virtual void DrawShadow(RenderModelNode* /*node*/, Light* /*light*/) {}
  virtual void DrawSystemTextW(const wchar_t* /*text*/, const Colour&, int /*x*/, int /*y*/) {}
  virtual void DrawSystemText(const char* /*text*/, const Colour&, int /*x*/, int /*y*/) {}

  // Resources: the driver's class of each, bound to the engine. The defaults are the
  // shared classes, which keep their data and draw nothing.
  virtual std::unique_ptr<Image> CreateImage(Engine& engine);
  virtual std::unique_ptr<Sprite> CreateSprite(Engine& engine);
  virtual std::unique_ptr<Font> CreateFont(Engine& engine);
  virtual std::unique_ptr<Mesh> CreateMesh(Engine& engine);
  virtual std::unique_ptr<VertexBuffer> CreateVertexBuffer(Engine& engine);
  virtual std::unique_ptr<Texture> CreateTexture(Engine& engine);
  virtual std::unique_ptr<Material> CreateMaterial(Engine& engine);
  virtual std::unique_ptr<Light> CreateLight(Engine& engine);
  virtual std::unique_ptr<LightSet> CreateLightSet(Engine& engine);
  virtual std::unique_ptr<RenderStates> CreateRenderStates(Engine& engine);
  virtual std::unique_ptr<Camera> CreateCamera(Engine& engine);
};
