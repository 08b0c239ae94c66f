// The meshes that model data is turned into. The model code describes a sub-mesh with
// plain arrays (MeshData); the mesh copies them, keeps its bounds and its skin, and
// deforms its vertices on the CPU. A driver's mesh class adds only the drawing.
// Created through the engine's CreateMesh; owned by the model code.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/math.h"
#include "render/shared_resource.h"
#include "render/skin.h"
#include "render/types.h"

class Engine;
class Frame;
class Material;
class VertexBuffer;

struct TexCoord {
  float u = 0, v = 0;
};

// The triangles [firstIndex, firstIndex + indexCount) of the index list use material.
struct MaterialRange {
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  Material* material = nullptr;  // borrowed from the model data; may be null
};

// One sub-mesh as the render layer takes it. The spans are read during Create only.
struct MeshData {
  std::span<const Vector3> positions;
  std::span<const Vector3> normals;              // one per position
  std::span<const TexCoord> texCoords[2];        // each empty or one per position
  std::span<const std::uint32_t> indices;        // a triangle list
  std::span<const MaterialRange> materials;      // in index order
  std::span<const VertexInfluences> influences;  // empty (not skinned) or one per position
  int boneCount = 0;                             // bones the influences refer to
};

class Mesh : public SharedResource {
 public:
  // Tangent, binormal and two generated texture coordinates: 32 bytes per vertex.
  struct Tangent {
    float tangent[3];
    float binormal[3];
    float tex[2];
  };

  explicit Mesh(Engine* engine = nullptr);
  ~Mesh() override;

  // Copies the description; false (logged under "MESH") when the arrays disagree in
  // size or an index or range lies outside them. A skinned description builds the skin.
  bool Create(const MeshData& data);

  void GetBoundingBox(Vector3* min, Vector3* max) const;
  int GetVertexCount() const { return static_cast<int>(vertices_.size()); }
  int GetTriangleCount() const { return static_cast<int>(indices_.size() / 3); }
  // Shortest difference between any vertex of this mesh and one of the other source,
  // each placed by its own frame; the zero vector where no copy is compared.
  Vector3 GetShortestDifference(const Frame*, const VertexBuffer*, const Frame*) const { return {}; }
  Vector3 GetShortestDifference(const Frame*, const Mesh*, const Frame*) const { return {}; }
  // The material of the first range.
  Material* GetMaterial() const;
  std::span<const MaterialRange> GetMaterialRanges() const { return ranges_; }
  // Null: the meshes keep no separate position copy.
  const Vector3* GetVertexPositions(int* count) const;
  const std::uint32_t* GetIndices(int* count) const;

  // Drawing is the driver's. pose and tint may be null.
  virtual void Draw(Frame* /*frame*/, const SkinPose* /*pose*/, const Colour* /*tint*/) {}
  virtual void DrawPositionsOnly() {}

  // Deforms the vertices into the skinned array with the pose (what Draw does before
  // drawing); false for a mesh without skin.
  bool SkinVertices(const SkinPose& pose);

  bool IsSkinned() const { return skin_ != nullptr; }
  const Skin* GetSkin() const { return skin_.get(); }
  const std::vector<MeshVertex>& vertices() const { return vertices_; }
  const std::vector<MeshVertex>& skinnedVertices() const { return skinnedVertices_; }
  const std::vector<std::uint32_t>& indices() const { return indices_; }
  const std::vector<Tangent>& tangents() const { return tangents_; }
  Vector3 centre() const { return centre_; }
  float radius() const { return radius_; }

  // Per-vertex tangent frames from positions, normals and the first texture set.
  static void ComputeTangents(const std::vector<MeshVertex>& vertices,
                              const std::vector<std::uint32_t>& indices, std::vector<Tangent>* out);

 protected:
  Engine* engine_;  // the creator's
  // The vertices to draw: deformed by the pose when skinned and a pose is given.
  const MeshVertex* PosedVertices(const SkinPose* pose);

 private:
  std::vector<MeshVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  std::vector<MaterialRange> ranges_;
  std::vector<MeshVertex> skinnedVertices_;
  std::vector<Tangent> tangents_;
  std::unique_ptr<Skin> skin_;
  std::vector<Matrix> poseMatrices_;
  std::vector<SkinMatrix> boneMatrices_;
  Vector3 min_, max_, centre_;
  float radius_ = 0;
};
