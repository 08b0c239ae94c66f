/*
 * Deforms vertices on the CPU by a weighted blend of bone matrices. Influences arrive either
 * ready-made through the span constructor or bone by bone through SetBoneInfluences, and both
 * routes fill the same per-vertex slots. Neither route normalises, so NormalizeWeights is a
 * separate call to make once all influences are in and before Update. ToSkinMatrix arranges a
 * rotation and translation the way Update loads them, and Update changes nothing in the skin
 * itself.
 */
#include "render/skin.h"

Skin::Skin(int vertexCount, int boneCount)
    : boneCount_(boneCount < 0 ? 0 : boneCount),
      influences_(static_cast<std::size_t>(vertexCount < 0 ? 0 : vertexCount)) {}

Skin::Skin(std::span<const VertexInfluences> influences, int boneCount)
    : boneCount_(boneCount < 0 ? 0 : boneCount), influences_(influences.begin(), influences.end()) {
  for (VertexInfluences& v : influences_) {
    for (int s = 0; s < kSlots; ++s) {
      // A bone the pose does not have would index past its matrices.
      if (v.bones[s] >= static_cast<std::uint32_t>(boneCount_) || !(v.weights[s] > 0)) {
        // Bone 0 is only a filler index: Update looks up a matrix for every slot, even one with
        // weight 0.
        v.bones[s] = 0;
        v.weights[s] = 0;
      } else if (s + 1 > maxInfluences_) {
        // Records the highest slot in use plus one over all vertices, not a count of filled slots.
        maxInfluences_ = s + 1;
      }
    }
  }
}

// Works on raw weights, so all calls belong before NormalizeWeights. After scaling, a lone 0.2 has
// become 1 and would no longer compare fairly with new raw weights.
void Skin::SetBoneInfluences(int bone, int count, const std::uint32_t* vertexIndices, const float* weights) {
  if (bone < 0 || bone >= boneCount_) return;
  for (int i = 0; i < count; ++i) {
    const float weight = weights[i];
    const std::uint32_t vertex = vertexIndices[i];
    if (!(weight >= minWeight_) || vertex >= influences_.size()) continue;
    std::uint32_t* b = influences_[vertex].bones;
    float* w = influences_[vertex].weights;
    int slot = -1;
    bool held = false;
    for (int s = 0; s < kSlots; ++s) {
      if (b[s] == static_cast<std::uint32_t>(bone) && w[s] > 0) held = true;
    }
    if (held) continue;
    for (int s = 0; s < kSlots && slot < 0; ++s) {
      if (w[s] <= 0) slot = s;
    }
    // Keeps the four heaviest influences whatever order the bones come in; on a tie with the
    // lightest slot the earlier bone stays.
    if (slot < 0) {
      int smallest = 0;
      for (int s = 1; s < kSlots; ++s) {
        if (w[s] < w[smallest]) smallest = s;
      }
      if (w[smallest] < weight) slot = smallest;
    }
    if (slot < 0) continue;
    b[slot] = static_cast<std::uint32_t>(bone);
    w[slot] = weight;
    if (slot + 1 > maxInfluences_) maxInfluences_ = slot + 1;
  }
}

void Skin::NormalizeWeights() {
  for (VertexInfluences& v : influences_) {
    float* w = v.weights;
    float sum = 0;
    for (int s = 0; s < kSlots; ++s) {
      if (w[s] > 0) sum += w[s];
    }
    if (!(sum > 0)) continue;
    for (int s = 0; s < kSlots; ++s) {
      if (w[s] > 0) w[s] /= sum;
    }
  }
}

void ToSkinMatrix(const float r[9], float tx, float ty, float tz, SkinMatrix* out) {
  for (int row = 0; row < 3; ++row) {
    // Skips one float after every three: r[5], in row 1, goes to m[6]. Each row then starts on a
    // multiple of four and fills one register.
    for (int k = 0; k < 3; ++k) out->m[row * 4 + k] = r[row * 3 + k];
    out->m[row * 4 + 3] = 0;
  }
  out->m[12] = tx;
  out->m[13] = ty;
  out->m[14] = tz;
  out->m[15] = 0;
}

namespace {

// Four floats in one register; GCC and Clang both take this form.
typedef float Float4 __attribute__((vector_size(16)));

inline Float4 Load(const float* p) {
  Float4 v;
  // Copying the bytes puts no alignment demand on p and breaks no aliasing rule, as a pointer cast
  // could.
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

void Skin::Update(const SkinMatrix* boneMatrices, const MeshVertex* source, MeshVertex* destination) const {
  const int vertexCount = GetVertexCount();
  for (int v = 0; v < vertexCount; ++v) {
    const std::uint32_t* bones = influences_[v].bones;
    const float* weights = influences_[v].weights;
    const MeshVertex& in = source[v];
    MeshVertex& out = destination[v];
    // Slot 0 fills first and is only ever replaced by a heavier influence, so a vertex
    // has influences exactly when its first weight is above 0.
    if (!(weights[0] > 0)) {
      for (int k = 0; k < 3; ++k) {
        out.position[k] = in.position[k];
        out.normal[k] = in.normal[k];
      }
      continue;
    }
    // Empty slots have weight 0 and bone 0: they add nothing, without a branch.
    Float4 r0{}, r1{}, r2{}, t{};
    for (int s = 0; s < kSlots; ++s) {
      // The comparison also turns a negative or NaN weight into 0.
      const float w = weights[s] > 0 ? weights[s] : 0.0f;
      const float* m = boneMatrices[bones[s]].m;
      r0 += w * Load(m);
      r1 += w * Load(m + 4);
      r2 += w * Load(m + 8);
      t += w * Load(m + 12);
    }
    // The position is a row vector: x scales the first row, y the second and z the third, then the
    // translation is added. The normal leaves out t because a direction does not move.
    const Float4 p = in.position[0] * r0 + in.position[1] * r1 + in.position[2] * r2 + t;
    const Float4 n = in.normal[0] * r0 + in.normal[1] * r1 + in.normal[2] * r2;
    // Both results are complete before the first write, so source and destination may be the same
    // array. The fourth lane is padding and is dropped.
    out.position[0] = p[0];
    out.position[1] = p[1];
    out.position[2] = p[2];
    out.normal[0] = n[0];
    out.normal[1] = n[1];
    out.normal[2] = n[2];
  }
}
