// An engine with a driver that draws nothing: the shared engine code (queues, culling,
// sorting, caches) runs for real, every Draw* call is counted.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/engine.h"

class NullTexture : public Texture {
 public:
  // Files named "*alpha*" load as textures with alpha; "missing*" fail.
  bool Load(const std::string& path) override {
    if (path.find("missing") != std::string::npos) return false;
    name_ = TextureBaseName(path);
    hasAlpha_ = path.find("alpha") != std::string::npos;
    width_ = height_ = 16;
    type_ = kTextureColour;
    return true;
  }
  bool LoadBumpMap(const std::string& path) override {
    bool ok = Load(path);
    type_ = kTextureBumpMap;
    return ok;
  }
};

class NullSprite : public Sprite {
 public:
  void Draw(const Point2&, const Colour&) override {}
};

class NullVertexBuffer : public VertexBuffer {
 public:
  void Draw() override {}
};

class NullLightSet : public LightSet {
 public:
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
  NullLightSet* set_;
};

inline std::unique_ptr<Light> NullLightSet::NewLight() {
  return std::make_unique<RecordingLight>(this);
}

class NullEngine : public Engine {
 public:
  std::map<std::string, int> draws;
  std::vector<int> passes;  // BeginPass order

  class States : public RenderStates {
   public:
    explicit States(NullEngine* e) : engine_(e) {}
    void BeginPass(int pass) override {
      if (pass != currentPass_) engine_->passes.push_back(pass);
      RenderStates::BeginPass(pass);
    }

   private:
    NullEngine* engine_;
  };

  NullEngine() { driverType_ = -1; }
  bool IsReady() const override { return true; }
  bool InitEngine(const EngineSettings& s) override {
    if (!Engine::InitEngine(s)) return false;
    return CreateRenderResources();
  }
  bool CreateRenderResources() override {
    Engine::CreateRenderResources();
    renderStates_ = std::make_unique<States>(this);
    return true;
  }
  void RenderScene() override {
    Engine::RenderScene();
    RenderPasses();
    RenderScreenPass();
    camera_ = nullptr;
  }
  void ProjectToScreen(Vector3* s, const Vector3& w, Camera*) override { *s = w; }
  void UnprojectFromScreen(Vector3* w, const Vector3& s, float, Camera*) override { *w = s; }
  bool SetRefZBuffer(const float*, Camera*) override { return false; }
  void SetWorldTransform(Frame*) override {}
  void SetWorldMatrix(const float*) override {}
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
  void SetMaterial(Material*) override {}
  void SetTexture(Texture*) override {}

  std::unique_ptr<Image> NewImage() override { return std::make_unique<Image>(); }
  std::unique_ptr<Sprite> NewSprite() override { return std::make_unique<NullSprite>(); }
  std::unique_ptr<Font> NewFont() override { return std::make_unique<Font>(); }
  std::unique_ptr<Mesh> NewMesh() override { return nullptr; }
  std::unique_ptr<VertexBuffer> NewVertexBuffer() override { return std::make_unique<NullVertexBuffer>(); }
  std::unique_ptr<Texture> NewTexture() override { return std::make_unique<NullTexture>(); }
  std::unique_ptr<Material> NewMaterial() override { return std::make_unique<Material>(); }
  std::unique_ptr<Light> NewLight() override { return std::make_unique<Light>(); }
  std::unique_ptr<LightSet> NewLightSet() override { return std::make_unique<NullLightSet>(); }
  std::unique_ptr<RenderStates> NewRenderStates() override { return std::make_unique<States>(this); }
  std::unique_ptr<Camera> NewCamera() override { return std::make_unique<Camera>(); }
};

// A model node with a fixed world-space sphere and no meshes.
class TestModelNode : public RenderModelNode {
 public:
  TestModelNode(Vector3 centre, float radius) : sphere_{centre, radius} {}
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
    viewDepth_ = camera ? Distance(sphere_.centre, camera->GetFrame()->GetPosition()) : 0;
  }

  bool sky = false;
  bool blendedNode = false;
  bool sortedNode = false;
  Image* depthImage = nullptr;
  std::vector<Mesh*> meshes;

 private:
  Sphere sphere_;
  Frame frame_;
};
