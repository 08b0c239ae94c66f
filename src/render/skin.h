// CPU skinning shared by every driver: up to four (bone, weight) influences per vertex,
// and the deformation of bind-pose vertices by the bones' skin matrices.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/math.h"

// The vertex layout of the meshes (40 bytes): what both drivers draw from.
struct MeshVertex {
  float position[3];
  float normal[3];
  float tex0[2];
  float tex1[2];
};
static_assert(sizeof(MeshVertex) == 40);

// Up to four influences of one vertex; an unused slot has weight 0.
struct VertexInfluences {
  static constexpr int kSlots = 4;
  std::uint32_t bones[kSlots] = {};
  float weights[kSlots] = {};
};

// A skin matrix as the skinning loop wants it: the three rotation rows and the
// translation, each padded to four floats.
struct alignas(16) SkinMatrix {
  float m[16];
};
// From a rigid transform (rotation rows r, translation t).
void ToSkinMatrix(const float r[9], float tx, float ty, float tz, SkinMatrix* out);
inline void ToSkinMatrix(const Matrix& m, SkinMatrix* out) {
  ToSkinMatrix(m.r, m.t.x, m.t.y, m.t.z, out);
}

// What a skinned mesh deforms by: the model code's skeleton.
class SkinPose {
 public:
  virtual int BoneCount() const = 0;
  // Skin matrix of every bone (inverse bind x world), in bone order; out holds
  // BoneCount() matrices.
  virtual void GetSkinMatrices(Matrix* out) const = 0;

 protected:
  ~SkinPose() = default;
};

class Skin {
 public:
  static constexpr int kSlots = VertexInfluences::kSlots;

  Skin(int vertexCount, int boneCount);
  // Influences already chosen (one per vertex); bones outside the skin are dropped.
  Skin(std::span<const VertexInfluences> influences, int boneCount);

  void SetMinWeight(float weight) { minWeight_ = weight; }
  // For each pair with weight at least the minimum: skipped when the bone already holds
  // a slot of the vertex; else into the first empty slot; else over the lightest slot
  // when that one is lighter. Pairs whose vertex or bone lies outside the skin are ignored.
  void SetBoneInfluences(int bone, int count, const std::uint32_t* vertexIndices, const float* weights);
  int GetMaxInfluences() const { return maxInfluences_; }

  // Scales each vertex's kept weights to sum to 1, so that a vertex that had more than
  // four influences, or weights that did not add up, keeps its size.
  void NormalizeWeights();

  // destination = source deformed by the matrices (boneCount of them); texture
  // coordinates are left as they are in destination.
  void Update(const SkinMatrix* boneMatrices, const MeshVertex* source, MeshVertex* destination) const;

  int GetVertexCount() const { return static_cast<int>(influences_.size()); }
  int GetBoneCount() const { return boneCount_; }
  const std::uint32_t* GetBones(int vertex) const { return influences_[vertex].bones; }
  const float* GetWeights(int vertex) const { return influences_[vertex].weights; }
  std::span<const VertexInfluences> influences() const { return influences_; }

 private:
  int boneCount_;
  std::vector<VertexInfluences> influences_;
  int maxInfluences_ = 1;
  float minWeight_ = 0;
};
