// Software skin of one OpenGL mesh: up to four (bone, weight) slots per vertex, and the
// CPU deformation of the bind-pose vertices by the bones' skin matrices.
#pragma once

#include <cstdint>
#include <vector>

#include "render/mesh.h"

// A skin matrix as the skinning loop wants it: the three rotation rows and the
// translation, each padded to four floats.
struct alignas(16) SkinMatrix {
  float m[16];
};
// From a rigid transform (rotation rows r, translation t).
void ToSkinMatrix(const float r[9], float tx, float ty, float tz, SkinMatrix* out);

// The vertex layout of the OpenGL meshes (40 bytes).
struct MeshVertex {
  float position[3];
  float normal[3];
  float tex0[2];
  float tex1[2];
};
static_assert(sizeof(MeshVertex) == 40);

class SkinOpenGL : public Skin {
 public:
  static constexpr int kSlots = 4;

  SkinOpenGL(int vertexCount, int boneCount);

  void SetMinWeight(float weight) override { minWeight_ = weight; }
  // Pairs whose vertex or bone lies outside the skin are ignored.
  void SetBoneInfluences(int bone, int count, const std::uint32_t* vertexIndices,
                         const float* weights) override;
  int GetMaxInfluences() const override { return maxInfluences_; }

  // Scales each vertex's kept weights to sum to 1, so that a vertex that had more than
  // four influences, or weights that did not add up, keeps its size.
  void NormalizeWeights();

  // destination = source deformed by the matrices (boneCount of them); texture
  // coordinates are left as they are in destination.
  void Update(const SkinMatrix* boneMatrices, const MeshVertex* source, MeshVertex* destination) const;

  int GetVertexCount() const { return vertexCount_; }
  int GetBoneCount() const { return boneCount_; }
  const std::uint32_t* GetBones(int vertex) const { return &bones_[vertex * kSlots]; }
  const float* GetWeights(int vertex) const { return &weights_[vertex * kSlots]; }

 private:
  int vertexCount_;
  int boneCount_;
  std::vector<std::uint32_t> bones_;  // kSlots per vertex
  std::vector<float> weights_;        // kSlots per vertex
  int maxInfluences_ = 1;
  float minWeight_ = 0;
};
