// The OpenGL classes of the engine's resources. Driver code only.
#pragma once

#include <vector>

#include "render/camera.h"
#include "render/font.h"
#include "render/image.h"
#include "render/light.h"
#include "render/material.h"
#include "render/render_states.h"
#include "render/sprite.h"
#include "render/texture.h"
#include "render/vertex_buffer.h"

// TextureOpenGL::Upload takes this type by reference, and a declaration is enough for that; the
// full class follows further down.
class ImageOpenGL;

class TextureOpenGL : public Texture {
 public:
  using Texture::Texture;
  ~TextureOpenGL() override;
  bool Load(const std::string& path) override;
  bool LoadBumpMap(const std::string& path) override;
  bool LoadRgba(const std::string& name, const std::uint8_t* rgba, int width, int height) override;
  int GetTextureId() const { return textureId_; }
  int GetSecondTextureId() const { return secondTextureId_; }

 private:
  void DeleteTextures();
  // The colour texture of a loaded picture.
  void Upload(ImageOpenGL& image, const std::string& path);
  // Both ids start at -1, so the getters can show that nothing has been loaded yet. 0 would not do
  // as that mark, because GL treats it as the name of the default texture.
  int textureId_ = -1;
  int secondTextureId_ = -1;
};

class ImageOpenGL : public Image {
 public:
  using Image::Image;
  ~ImageOpenGL() override;
  void DrawFullScreen() override;
  void DrawDepthRect(const Point2& min, const Point2& max, float depth) override;
  int GetTextureId() const { return textureId_; }
  int textureWidth() const { return textureWidth_; }
  int textureHeight() const { return textureHeight_; }

  // Both sides are powers of two, which OpenGL before 2.0 demands of ordinary textures; a new size
  // should keep to that wherever such drivers count.
  static constexpr int kBackgroundWidth = 1024;
  static constexpr int kBackgroundHeight = 512;

 protected:
  bool CreateTexture(bool background) override;

 private:
  void DeleteTexture();
  // A GL name is a plain number to C++, so letting this member go out of scope frees no texture
  // memory. The release has to be an explicit GL call, made while the context is current.
  int textureId_ = -1;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  std::vector<std::uint8_t> rectTexels_;  // the depth-tested redraw's rectangle
};

class SpriteOpenGL : public Sprite {
 public:
  using Sprite::Sprite;
  bool Load(const std::string& name) override;
  void Draw(const Point2& position, const Colour& colour) override;
};

class FontOpenGL : public Font {
 public:
  using Font::Font;

 protected:
  void DrawBatch() override;
};

class VertexBufferOpenGL : public VertexBuffer {
 public:
  using VertexBuffer::VertexBuffer;
  ~VertexBufferOpenGL() override;
  void Draw() override;

 private:
  // The order of the fields is fixed by the GL format: colour at byte 0, normal at byte 16,
  // position at byte 28, so 10 floats of 4 bytes make 40. Moving or adding a field would make GL
  // read the wrong values.
  struct DrawVertex {  // GL_C4F_N3F_V3F, 40 bytes
    float r, g, b, a;
    float nx, ny, nz;
    float x, y, z;
  };
  std::vector<DrawVertex> drawVertices_;
  // 32-bit indices have to be drawn as GL_UNSIGNED_INT; the element type and the draw call must
  // change together.
  std::vector<std::uint32_t> drawIndices_;
  // Buffer objects holding them once uploaded (0: drawn from the arrays above).
  unsigned vertexBuffer_ = 0, indexBuffer_ = 0;
};

// Adds no state and overrides nothing, so a material behaves here just as the base class defines
// it.
class MaterialOpenGL : public Material {
 public:
  using Material::Material;
};

class LightOpenGL : public Light {
 public:
  using Light::Light;
  void Apply(int n) override;
};

class LightSetOpenGL : public LightSet {
 public:
  explicit LightSetOpenGL(Engine* engine);
  void ApplyAmbient() override;
  void ApplyBlackAmbient() override;

 protected:
  void EnableApiLighting(bool flag) override;
  void DisableApiLight(int n) override;
  // The caller owns the light it gets, as the unique_ptr hands it over.
  std::unique_ptr<Light> NewLight() override;
};

class RenderStatesOpenGL : public RenderStates {
 public:
  using RenderStates::RenderStates;
  void Reset() override;
  void BeginPass(int pass) override;
  void EndPass(int pass) override;
};

class CameraOpenGL : public Camera {
 public:
  void Apply() override;
  // Column-major GL forms of the stored matrices (for gluProject).
  bool applied() const { return applied_; }
  // Computes the view and projection without touching GL state.
  void ComputeMatrices(std::array<double, 16>* view, std::array<double, 16>* projection) const;

 private:
  // False from construction on. ComputeMatrices is const and so cannot change it, which means that
  // asking for the matrices alone does not make applied() true.
  bool applied_ = false;
};
