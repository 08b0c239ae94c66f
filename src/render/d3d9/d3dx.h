// The utility pieces the Direct3D driver builds on: textures from picture files,
// meshes with an attribute table and their optimisation, skin info, the sprite and the
// system font. Each draws through the software device.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "render/d3d9/device/device.h"
#include "render/skin.h"

namespace d3dx {

// How a picture's size becomes a texture's: to the nearest power of two (what the
// OpenGL driver does, so that sprites keep one size under both drivers) or up to the
// next one (backgrounds, which then lose no detail).
enum class Rounding { Nearest, Up };
int RoundToPowerOfTwo(int size, Rounding rounding);

// RGBA rows (top first) into a texture of the rounded size, resampled when the size
// changes (point sampling keeps every picture pixel whole when scaling up; linear
// averages). levels 0: the whole mip chain, rebuilt from level 0. Null for a size the
// device cannot have.
std::unique_ptr<d3d9::Texture> CreateTexture(const std::uint8_t* rgba, int width, int height,
                                             Rounding rounding, bool pointResample, int levels,
                                             d3d9::Format format);

// Every triangle's three corners and the attribute (subset) it belongs to.
struct AttributeRange {
  std::uint32_t attribId = 0;
  std::uint32_t faceStart = 0, faceCount = 0;
  std::uint32_t vertexStart = 0, vertexCount = 0;
};

struct OptimizedMesh {
  std::vector<std::uint32_t> indices;      // renumbered vertices, faces in the new order
  std::vector<std::uint32_t> vertexRemap;  // new vertex -> old vertex
  std::vector<std::uint32_t> faceAttributes;
  std::vector<AttributeRange> attributes;
};
// Faces sorted by attribute (stable), each subset reordered for a small vertex cache,
// then vertices renumbered by first use; unused vertices are dropped.
OptimizedMesh Optimize(std::span<const std::uint32_t> indices, std::span<const std::uint32_t> faceAttributes,
                       std::uint32_t vertexCount);
// Vertices transformed per face through a FIFO cache of the given size (the measure
// the optimisation lowers).
double AverageCacheMissRatio(std::span<const std::uint32_t> indices, int cacheSize);

// A mesh in 40-byte vertices (XYZ | NORMAL | TEX2) with 32-bit indices.
class Mesh {
 public:
  static constexpr std::uint32_t kFvf = d3d9::fvf::kXyz | d3d9::fvf::kNormal | d3d9::fvf::kTex2;
  // Null for counts the buffers cannot hold.
  static std::unique_ptr<Mesh> Create(std::uint32_t faces, std::uint32_t vertices);
  std::unique_ptr<Mesh> Clone() const;
  std::uint32_t faceCount() const { return faces_; }
  std::uint32_t vertexCount() const { return vertices_; }
  d3d9::VertexBuffer& vertexBuffer() { return *vb_; }
  const d3d9::VertexBuffer& vertexBuffer() const { return *vb_; }
  d3d9::IndexBuffer& indexBuffer() { return *ib_; }
  const d3d9::IndexBuffer& indexBuffer() const { return *ib_; }
  const std::vector<AttributeRange>& attributeTable() const { return table_; }
  void SetAttributeTable(std::vector<AttributeRange> table) { table_ = std::move(table); }
  bool DrawSubset(d3d9::Device& device, std::uint32_t attribId) const;

 private:
  Mesh() = default;
  std::uint32_t faces_ = 0, vertices_ = 0;
  std::unique_ptr<d3d9::VertexBuffer> vb_;
  std::unique_ptr<d3d9::IndexBuffer> ib_;
  std::vector<AttributeRange> table_;
};

// Bone influences of a mesh's vertices and the deformation on the shared CPU skinning.
class SkinInfo {
 public:
  SkinInfo(std::span<const VertexInfluences> influences, int boneCount) : skin_(influences, boneCount) {}
  int boneCount() const { return skin_.GetBoneCount(); }
  void SetMinWeight(float weight) { skin_.SetMinWeight(weight); }
  // source and destination hold the skin's vertex count of 40-byte vertices.
  void UpdateSkinnedMesh(const SkinMatrix* boneMatrices, const d3d9::VertexBuffer& source,
                         d3d9::VertexBuffer& destination);

 private:
  Skin skin_;
  std::vector<MeshVertex> from_, to_;
};

// Screen-space textured quads (pixel edges at whole numbers), tinted by a colour.
class Sprite {
 public:
  explicit Sprite(d3d9::Device& device) : device_(device) {}
  void Begin(bool alphaBlend);
  void Draw(const d3d9::Texture* texture, float x, float y, float width, float height, std::uint32_t argb);
  void End();

 private:
  d3d9::Device& device_;
  std::uint32_t saved_[8] = {};
};

// The 8 x 10 system font ("Courier" stand-in) from the bitmap cells the OpenGL driver
// draws too.
class SystemFont {
 public:
  static constexpr int kCellWidth = 8, kCellHeight = 10;
  static std::unique_ptr<SystemFont> Create();
  int height() const { return kCellHeight; }
  int width() const { return kCellWidth; }
  // Whole string, top-left at (x, y), no clipping, opaque colour.
  void DrawText(d3d9::Device& device, const char* text, int x, int y, std::uint32_t rgb) const;
  const d3d9::Texture& texture() const { return *texture_; }

 private:
  std::unique_ptr<d3d9::Texture> texture_;
};

}  // namespace d3dx
