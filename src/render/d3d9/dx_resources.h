// The Direct3D classes of the engine's resources, drawn through the software device.
// Driver code only.
#pragma once

#include <memory>
#include <vector>

#include "render/camera.h"
#include "render/d3d9/device/device.h"
#include "render/font.h"
#include "render/image.h"
#include "render/light.h"
#include "render/material.h"
#include "render/render_states.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "render/vertex_buffer.h"

class EngineDirectX;

// The driver of the engine a resource was made by (null for a null engine).
EngineDirectX* DirectXOf(Engine* engine);
d3d9::Device* DeviceOf(Engine* engine);

class TextureDirectX : public Texture {
 public:
  using Texture::Texture;
  bool Load(const std::string& path) override;
  bool LoadBumpMap(const std::string& path) override;
  bool LoadRgba(const std::string& name, const std::uint8_t* rgba, int width, int height) override;
  const d3d9::Texture* texture() const { return texture_.get(); }
  const d3d9::Texture* inverse() const { return inverse_.get(); }

 private:
  // Empties the texture, then reads the picture into it; false (logged) when it cannot.
  bool ReadTexture(const std::string& path);
  std::unique_ptr<d3d9::Texture> texture_, inverse_;
};

class ImageDirectX : public Image {
 public:
  using Image::Image;
  void DrawFullScreen() override;
  const d3d9::Texture* texture() const { return texture_.get(); }

 protected:
  bool CreateTexture(bool background) override;

 private:
  std::unique_ptr<d3d9::Texture> texture_;
};

class SpriteDirectX : public Sprite {
 public:
  using Sprite::Sprite;
  bool Load(const std::string& name) override;
  void Draw(const Point2& position, const Colour& colour) override;
};

class FontDirectX : public Font {
 public:
  using Font::Font;

 protected:
  void DrawBatch() override;

 private:
  struct BatchVertex {  // XYZRHW | DIFFUSE | TEX1, 28 bytes
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
  };
  std::vector<BatchVertex> vertices_;
};

class VertexBufferDirectX : public VertexBuffer {
 public:
  using VertexBuffer::VertexBuffer;
  void Draw() override;

 private:
  bool Refill();
  std::unique_ptr<d3d9::VertexBuffer> buffer_;
  std::unique_ptr<d3d9::IndexBuffer> indexBuffer_;
  int drawIndices_ = 0;
};

class MaterialDirectX : public Material {
 public:
  using Material::Material;
  // The record the device takes.
  d3d9::Material DeviceMaterial() const;
};

class LightDirectX : public Light {
 public:
  using Light::Light;
  void Apply(int n) override;
  // The record loaded into the device, rebuilt at each load.
  d3d9::Light DeviceLight() const;
};

class LightSetDirectX : public LightSet {
 public:
  explicit LightSetDirectX(Engine* engine);
  void ApplyAmbient() override;
  void ApplyBlackAmbient() override;

 protected:
  void EnableApiLighting(bool flag) override;
  void DisableApiLight(int n) override;
  std::unique_ptr<Light> NewLight() override;
};

class RenderStatesDirectX : public RenderStates {
 public:
  using RenderStates::RenderStates;
  void Reset() override;
  void BeginPass(int pass) override;
  void EndPass(int pass) override;
};

class CameraDirectX : public Camera {
 public:
  explicit CameraDirectX(Engine* engine) : engine_(engine) {}
  void Apply() override;
  // View and projection as the device takes them, without touching the device.
  void ComputeMatrices(d3d9::Matrix* view, d3d9::Matrix* projection) const;

 private:
  Engine* engine_;
};

// Row-major row-vector form of the engine's rigid transforms.
d3d9::Matrix ToDeviceMatrix(const Matrix& m);
