// An engine that draws nothing, for model tests without a display: its meshes and skins
// are the real OpenGL driver classes (they copy and skin on the CPU; only Draw needs a
// context), its materials the shared base class, and it has no textures.
#pragma once

#include <memory>

#include "core/module.h"
#include "render/engine.h"
#include "render/opengl/mesh_opengl.h"
#include "render/skin.h"

class HeadlessEngine : public Engine {
 public:
  bool IsReady() const override { return true; }
  void ProjectToScreen(Vector3* screen, const Vector3& world, Camera*) override { *screen = world; }
  void UnprojectFromScreen(Vector3* world, const Vector3& screen, float, Camera*) override {
    *world = screen;
  }
  bool SetRefZBuffer(const float*, Camera*) override { return false; }
  void SetWorldTransform(Frame*) override {}
  void SetWorldMatrix(const float[16]) override {}
  void DrawFilledRect(const ScreenRectObject&) override {}
  void DrawRectOutline(const ScreenRectObject&) override {}
  void DrawMarker(const MarkerObject&) override {}
  void DrawBox(const BoxObject&) override {}
  void DrawLine(const LineObject&) override {}
  void DrawCircle(const CircleObject&) override {}
  void DrawQuad(const QuadObject&) override {}
  void DrawShadow(RenderModelNode*, Light*) override {}
  void DrawSystemTextW(const wchar_t*, const Colour&, int, int) override {}
  void DrawSystemText(const char*, const Colour&, int, int) override {}
  void SetMaterial(Material*) override {}
  void SetTexture(Texture*) override {}
  std::unique_ptr<Image> NewImage() override { return nullptr; }
  std::unique_ptr<Sprite> NewSprite() override { return nullptr; }
  std::unique_ptr<Font> NewFont() override { return nullptr; }
  std::unique_ptr<Mesh> NewMesh() override { return std::make_unique<MeshOpenGL>(); }
  std::unique_ptr<VertexBuffer> NewVertexBuffer() override { return nullptr; }
  std::unique_ptr<Texture> NewTexture() override { return nullptr; }
  std::unique_ptr<Material> NewMaterial() override { return std::make_unique<Material>(); }
  std::unique_ptr<Light> NewLight() override { return nullptr; }
  std::unique_ptr<LightSet> NewLightSet() override { return nullptr; }
  std::unique_ptr<RenderStates> NewRenderStates() override { return nullptr; }
  std::unique_ptr<Camera> NewCamera() override { return std::make_unique<Camera>(); }
};

inline Engine* StartHeadlessEngine() {
  ReleaseModule<Engine>();
  Engine* engine = CreateModule<Engine, HeadlessEngine>(nullptr, nullptr);
  engine->InitEngine(EngineSettings{});
  return engine;
}
