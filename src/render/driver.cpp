/*
 * Default resource factories for drivers that don't override them. They are defined here because
 * make_unique needs the complete classes, which driver.h only forward-declares. The returned
 * unique_ptr hands ownership to the caller, while the engine is passed on only as a plain pointer
 * and stays owned elsewhere.
 */
#include "render/driver.h"

#include "render/camera.h"
#include "render/font.h"
#include "render/image.h"
#include "render/light.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/render_states.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "render/vertex_buffer.h"

std::unique_ptr<Image> Driver::CreateImage(Engine& engine) {
  return std::make_unique<Image>(&engine);
}
std::unique_ptr<Sprite> Driver::CreateSprite(Engine& engine) {
  return std::make_unique<Sprite>(&engine);
}
std::unique_ptr<Font> Driver::CreateFont(Engine& engine) {
  return std::make_unique<Font>(&engine);
}
std::unique_ptr<Mesh> Driver::CreateMesh(Engine& engine) {
  return std::make_unique<Mesh>(&engine);
}
std::unique_ptr<VertexBuffer> Driver::CreateVertexBuffer(Engine& engine) {
  return std::make_unique<VertexBuffer>(&engine);
}
// A texture is a file the API reads: without a driver there is none.
std::unique_ptr<Texture> Driver::CreateTexture(Engine&) {
  // Callers have to handle null here, unlike with the other factories, which return an object.
  return nullptr;
}
std::unique_ptr<Material> Driver::CreateMaterial(Engine& engine) {
  return std::make_unique<Material>(&engine);
}
std::unique_ptr<Light> Driver::CreateLight(Engine& engine) {
  return std::make_unique<Light>(&engine);
}
std::unique_ptr<LightSet> Driver::CreateLightSet(Engine& engine) {
  return std::make_unique<LightSet>(&engine);
}
std::unique_ptr<RenderStates> Driver::CreateRenderStates(Engine& engine) {
  return std::make_unique<RenderStates>(&engine);
}
// The shared camera is built without the engine, so the argument goes unused.
std::unique_ptr<Camera> Driver::CreateCamera(Engine&) {
  return std::make_unique<Camera>();
}
