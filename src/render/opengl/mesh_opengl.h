// The OpenGL driver's mesh: one sub-mesh of a model in client memory (40-byte vertices,
// 32-bit indices), drawn with fixed-function client arrays. A skinned mesh deforms its
// bind-pose vertices on the CPU into a second array each time it draws. Log tag
// "MESH_OPENGL".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/mesh.h"
#include "render/opengl/skin_opengl.h"

class MeshOpenGL : public Mesh {
 public:
  // Tangent, binormal and two generated texture coordinates: 32 bytes per vertex.
  struct Tangent {
    float tangent[3];
    float binormal[3];
    float tex[2];
  };

  MeshOpenGL();
  ~MeshOpenGL() override;

  bool Create(const ModelReader& data, int meshIndex, Material* material) override;
  bool CreateSkin(const ModelReader& data, int meshIndex, Skeleton* skeleton) override;
  void GetBoundingBox(Vector3* min, Vector3* max) const override;
  int GetVertexCount() const override { return vertexCount_; }
  int GetTriangleCount() const override { return indexCount_ / 3; }
  Vector3 GetShortestDifference(const Frame*, const VertexBuffer*, const Frame*) const override { return {}; }
  Vector3 GetShortestDifference(const Frame*, const Mesh*, const Frame*) const override { return {}; }
  Material* GetMaterial() const override { return material_; }
  const Vector3* GetVertexPositions(int* count) const override;
  const std::uint32_t* GetIndices(int* count) const override;
  void Draw(Frame* frame, Skeleton* skeleton, const Colour* tint) override;
  void DrawPositionsOnly() override;

  // Deforms the vertices into the skinned array with the skeleton's current pose (what
  // Draw does before drawing); false for a mesh without skin.
  bool SkinVertices(const Skeleton& skeleton);

  bool IsSkinned() const { return skin_ != nullptr; }
  const SkinOpenGL* GetSkin() const { return skin_.get(); }
  const std::vector<MeshVertex>& vertices() const { return vertices_; }
  const std::vector<MeshVertex>& skinnedVertices() const { return skinnedVertices_; }
  const std::vector<std::uint32_t>& indices() const { return indices_; }
  const std::vector<Tangent>& tangents() const { return tangents_; }
  Vector3 centre() const { return centre_; }
  float radius() const { return radius_; }

  // Per-vertex tangent frames from positions, normals and the first texture set.
  static void ComputeTangents(const std::vector<MeshVertex>& vertices,
                              const std::vector<std::uint32_t>& indices, std::vector<Tangent>* out);

 private:
  int vertexCount_ = 0;
  int indexCount_ = 0;
  Material* material_ = nullptr;
  std::vector<MeshVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  std::vector<MeshVertex> skinnedVertices_;
  std::vector<Tangent> tangents_;
  std::unique_ptr<SkinOpenGL> skin_;
  std::vector<SkinMatrix> boneMatrices_;
  Vector3 min_, max_, centre_;
  float radius_ = 0;
};
