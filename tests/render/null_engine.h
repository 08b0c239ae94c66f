// An engine with a driver that draws nothing: the shared engine code (queues, culling,
// sorting, caches) runs for real, every Draw* call is counted.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/engine.h"

// Lets the shared engine code run without a graphics API, by giving it a driver whose draw calls
// only raise counters. NullEngine wraps a NullDriver, whose Create functions hand out the
// textures, light set and render states defined here. What happens is kept in logs that tests
// read: draw counts and pass order in the driver, light switching in the light set. TestModelNode
// lets a test choose directly the bounds and flags that a model node reports.
class NullTexture : public Texture {
 public:
  using Texture::Texture;
  // Files named "*alpha*" load as textures with alpha; "missing*" fail.
  bool Load(const std::string& path) override {
    // The search covers the whole path, folders included, and minds the case. No file is opened,
    // so paths in tests need not exist.
    if (path.find("missing") != std::string::npos) return false;
    name_ = TextureBaseName(path);
    hasAlpha_ = path.find("alpha") != std::string::npos;
    width_ = height_ = 16;
    type_ = kTextureColour;
    return true;
  }
  bool LoadBumpMap(const std::string& path) override {
    bool ok = Load(path);
    // This must follow Load, which sets the colour type.
    type_ = kTextureBumpMap;
    return ok;
  }
};

// The shared vertex buffer keeps its data and draws nothing.
using NullVertexBuffer = VertexBuffer;

class NullLightSet : public LightSet {
 public:
  using LightSet::LightSet;
  // Entries stand in call order, such as "off2" or "on2:1" for slot 2 and light type 1. Nothing
  // here empties the list, so a test clears it between frames.
  std::vector<std::string> calls;

 protected:
  void DisableApiLight(int n) override { calls.push_back("off" + std::to_string(n)); }
  std::unique_ptr<Light> NewLight() override;
};

class RecordingLight : public Light {
 public:
  explicit RecordingLight(NullLightSet* set) : set_(set) {}
  void Apply(int n) override {
    set_->calls.push_back("on" + std::to_string(n) + ":" + std::to_string(type_));
  }

 private:
  // Not owned: the set must outlive the lights that log into it.
  NullLightSet* set_;
};

// Defined down here because make_unique needs the complete RecordingLight, which in turn uses the
// set's calls.
inline std::unique_ptr<Light> NullLightSet::NewLight() {
  return std::make_unique<RecordingLight>(this);
}

// Counts every Draw* call and records the pass order; the rest is the shared code.
class NullDriver : public Driver {
 public:
  // A kind has no entry until its first draw; reading it with [] adds one with the value 0.
  std::map<std::string, int> draws;
  std::vector<int> passes;  // BeginPass order

  class States : public RenderStates {
   public:
    explicit States(NullDriver* d) : driver_(d) {}
    void BeginPass(int pass) override {
      // The check runs before the base call, while currentPass_ still holds the previous pass.
      // Beginning the pass that is already current adds no entry.
      if (pass != currentPass_) driver_->passes.push_back(pass);
      RenderStates::BeginPass(pass);
    }

   private:
    NullDriver* driver_;
  };

  void DrawFilledRect(const ScreenRectObject&) override { ++draws["filled"]; }
  void DrawRectOutline(const ScreenRectObject&) override { ++draws["outline"]; }
  void DrawMarker(const MarkerObject&) override { ++draws["marker"]; }
  void DrawBox(const BoxObject&) override { ++draws["box"]; }
  void DrawLine(const LineObject&) override { ++draws["line"]; }
  void DrawCircle(const CircleObject&) override { ++draws["circle"]; }
  void DrawQuad(const QuadObject&) override { ++draws["quad"]; }
  void DrawShadow(RenderModelNode*, Light*) override { ++draws["shadow"]; }
  void DrawSystemTextW(const wchar_t*, const Colour&, int, int) override { ++draws["textw"]; }
  void DrawSystemText(const char*, const Colour&, int, int) override { ++draws["text"]; }

  // No mesh comes from this driver, so callers get null.
  std::unique_ptr<Mesh> CreateMesh(Engine&) override { return nullptr; }
  std::unique_ptr<Texture> CreateTexture(Engine& e) override { return std::make_unique<NullTexture>(&e); }
  std::unique_ptr<LightSet> CreateLightSet(Engine& e) override { return std::make_unique<NullLightSet>(&e); }
  std::unique_ptr<RenderStates> CreateRenderStates(Engine&) override {
    return std::make_unique<States>(this);
  }
};

// The engine on a NullDriver, with the driver's records at hand.
class NullEngine : public Engine {
 public:
  NullEngine() : NullEngine(std::make_unique<NullDriver>()) {}
  // This and passes refer to the driver's own members, so they show new records at once.
  std::map<std::string, int>& draws;
  std::vector<int>& passes;

 private:
  // Takes the driver as NullDriver so that the casts hold. The base class is built first and has
  // taken the pointer by then, so the records are reached through GetDriver() and not through the
  // moved-from parameter.
  explicit NullEngine(std::unique_ptr<NullDriver> driver)
      : Engine(std::move(driver)),
        draws(static_cast<NullDriver&>(GetDriver()).draws),
        passes(static_cast<NullDriver&>(GetDriver()).passes) {}
};

// A model node with a fixed world-space sphere and no meshes.
class TestModelNode : public RenderModelNode {
 public:
  TestModelNode(Vector3 centre, float radius) : sphere_{centre, radius} {}
  // The frame is separate from the sphere: moving it changes neither the bounds nor the view
  // depth.
  Frame* GetFrame() override { return &frame_; }
  Sphere GetBoundingSphere() const override { return sphere_; }
  const std::vector<Mesh*>& GetMeshes() const override { return meshes; }
  bool IsSky() const override { return sky; }
  const SkinPose* GetPose() const override { return nullptr; }
  const Colour* GetTint() const override { return nullptr; }
  Image* GetDepthImage() const override { return depthImage; }
  bool IsBlended() const override { return blendedNode; }
  bool IsAlphaSorted() const override { return sortedNode; }
  void UpdateViewDepth(Camera* camera) override {
    // Measured to the sphere's centre without taking off the radius: a centre 10 units from the
    // camera gives 10. Without a camera the depth is 0.
    viewDepth_ = camera ? Distance(sphere_.centre, camera->GetFrame()->GetPosition()) : 0;
  }

  bool sky = false;
  bool blendedNode = false;
  bool sortedNode = false;
  Image* depthImage = nullptr;
  // Raw pointers that the node never deletes; the test keeps the meshes alive.
  std::vector<Mesh*> meshes;

 private:
  Sphere sphere_;
  Frame frame_;
};
