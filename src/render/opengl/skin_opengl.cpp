/*
 * Collects bone weights for each vertex and uses them to write posed positions and normals.
 * SetBoneInfluences is called bone by bone and fills four slots per vertex in two parallel arrays.
 * NormalizeWeights should run once after the last of those calls, and Update then only reads the
 * slots.
 */
#include "render/opengl/skin_opengl.h"

// Negative counts become 0 before they size the arrays. The arrays use the clamped member, which
// works because vertexCount_ is declared, and so initialised, ahead of them.
SkinOpenGL::SkinOpenGL(int vertexCount, int boneCount)
    : vertexCount_(vertexCount < 0 ? 0 : vertexCount),
      boneCount_(boneCount < 0 ? 0 : boneCount),
      bones_(static_cast<std::size_t>(vertexCount_) * kSlots, 0),
      weights_(static_cast<std::size_t>(vertexCount_) * kSlots, 0.0f) {}

void SkinOpenGL::SetBoneInfluences(int bone, int count, const std::uint32_t* vertexIndices, const float* weights) {
  if (bone < 0 || bone >= boneCount_) return;
  for (int i = 0; i < count; ++i) {
    const float weight = weights[i];
    const std::uint32_t vertex = vertexIndices[i];
    // Written as a negated comparison so that a NaN weight is rejected too.
    if (!(weight >= minWeight_) || vertex >= static_cast<std::uint32_t>(vertexCount_)) continue;
    std::uint32_t* b = &bones_[vertex * kSlots];
    float* w = &weights_[vertex * kSlots];
    int slot = -1;
    bool held = false;
    for (int s = 0; s < kSlots; ++s) {
      if (b[s] == static_cast<std::uint32_t>(bone) && w[s] > 0) held = true;
    }
    if (held) continue;
    for (int s = 0; s < kSlots && slot < 0; ++s) {
      if (w[s] <= 0) slot = s;
    }
    // With all slots taken, the lightest one gives way only to a heavier weight. Against 0.4, 0.3,
    // 0.2 and 0.1, a new 0.15 replaces the 0.1 while 0.05 is dropped.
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

void SkinOpenGL::NormalizeWeights() {
  for (int v = 0; v < vertexCount_; ++v) {
    float* w = &weights_[v * kSlots];
    float sum = 0;
    for (int s = 0; s < kSlots; ++s) {
      if (w[s] > 0) sum += w[s];
    }
    // Skipping a vertex without positive weights avoids a division by zero. Otherwise 0.6 and 0.2
    // become 0.75 and 0.25.
    if (!(sum > 0)) continue;
    for (int s = 0; s < kSlots; ++s) {
      if (w[s] > 0) w[s] /= sum;
    }
  }
}

void SkinOpenGL::Update(const SkinMatrix* boneMatrices, const MeshVertex* source, MeshVertex* destination) const {
  const std::uint32_t* bones = bones_.data();
  const float* weights = weights_.data();
  for (int v = 0; v < vertexCount_; ++v, bones += kSlots, weights += kSlots) {
    const MeshVertex& in = source[v];
    MeshVertex& out = destination[v];
    float sum[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bool any = false;
    for (int s = 0; s < kSlots; ++s) {
      const float w = weights[s];
      if (!(w > 0)) continue;
      any = true;
      const float* m = boneMatrices[bones[s]].m;
      for (int k = 0; k < 12; ++k) sum[k] += w * m[k];
    }
    // Without this copy a vertex that no bone moves would be multiplied by an all-zero sum and
    // land on the origin.
    if (!any) {
      for (int k = 0; k < 3; ++k) {
        out.position[k] = in.position[k];
        out.normal[k] = in.normal[k];
      }
      continue;
    }
    const float px = in.position[0], py = in.position[1], pz = in.position[2];
    const float nx = in.normal[0], ny = in.normal[1], nz = in.normal[2];
    for (int k = 0; k < 3; ++k) {
      out.position[k] = px * sum[k] + py * sum[3 + k] + pz * sum[6 + k] + sum[9 + k];
      out.normal[k] = nx * sum[k] + ny * sum[3 + k] + nz * sum[6 + k];
    }
  }
}
