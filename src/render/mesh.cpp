/*
 * Turns caller-supplied arrays into one triangle mesh and poses it on the CPU. Create checks the
 * whole description before copying it, then derives the bounds, the material ranges, tangents when
 * a bump map needs them, and the skin. SkinVertices turns a pose into bone matrices and deforms
 * the rest vertices into a separate array; PosedVertices picks which of the two arrays is drawn.
 */
#include "render/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "core/log.h"
#include "render/material.h"

namespace {

constexpr const wchar_t* kTag = L"MESH";

}  // namespace

Mesh::Mesh(Engine* engine) : engine_(engine) {}
Mesh::~Mesh() = default;

bool Mesh::Create(const MeshData& data) {
  // Emptied before the checks, so a refused description leaves an empty mesh and not the previous
  // one.
  vertices_.clear();
  indices_.clear();
  ranges_.clear();
  skinnedVertices_.clear();
  tangents_.clear();
  skin_.reset();
  min_ = max_ = centre_ = {};
  radius_ = 0;

  const std::size_t count = data.positions.size();
  bool valid = data.normals.size() == count && data.indices.size() % 3 == 0 &&
               (data.influences.empty() || data.influences.size() == count) && data.boneCount >= 0;
  for (const auto& set : data.texCoords) valid = valid && (set.empty() || set.size() == count);
  for (std::uint32_t index : data.indices) valid = valid && index < count;
  for (const MaterialRange& r : data.materials) {
    // Compares by subtraction because firstIndex + indexCount could wrap in 32 bits. With 12
    // indices, firstIndex 6 allows an indexCount of at most 6.
    valid =
        valid && r.firstIndex <= data.indices.size() && r.indexCount <= data.indices.size() - r.firstIndex;
  }
  if (!valid) {
    WriteLog(kTag, L"Invalid mesh description.");
    return false;
  }
  try {
    vertices_.assign(count, MeshVertex{});
  } catch (const std::bad_alloc&) {
    WriteLog(kTag, L"Unable to create vertex array.");
    return false;
  }
  try {
    indices_.assign(data.indices.begin(), data.indices.end());
  } catch (const std::bad_alloc&) {
    WriteLog(kTag, L"Unable to create index array.");
    vertices_.clear();
    return false;
  }

  for (std::size_t v = 0; v < count; ++v) {
    MeshVertex& out = vertices_[v];
    const Vector3 p = data.positions[v];
    const Vector3 n = data.normals[v];
    out.position[0] = p.x;
    out.position[1] = p.y;
    out.position[2] = p.z;
    out.normal[0] = n.x;
    out.normal[1] = n.y;
    out.normal[2] = n.z;
    if (!data.texCoords[0].empty()) {
      out.tex0[0] = data.texCoords[0][v].u;
      out.tex0[1] = data.texCoords[0][v].v;
    }
    if (!data.texCoords[1].empty()) {
      out.tex1[0] = data.texCoords[1][v].u;
      out.tex1[1] = data.texCoords[1][v].v;
    }
    if (v == 0) {
      // The first vertex seeds both corners; starting from zero would pull the origin into the box
      // of a mesh that lies away from it.
      min_ = max_ = p;
    } else {
      min_ = {std::min(min_.x, p.x), std::min(min_.y, p.y), std::min(min_.z, p.z)};
      max_ = {std::max(max_.x, p.x), std::max(max_.y, p.y), std::max(max_.z, p.z)};
    }
  }
  centre_ = (min_ + max_) * 0.5f;
  const Vector3 extent = max_ - min_;
  // Half the longest side of the box, not half its diagonal: a 2 x 4 x 6 box gives 3.
  radius_ = 0.5f * std::max({extent.x, extent.y, extent.z});

  ranges_.assign(data.materials.begin(), data.materials.end());
  // Without ranges the whole list is one surface without material.
  if (ranges_.empty()) ranges_.push_back({0, static_cast<std::uint32_t>(indices_.size()), nullptr});
  bool bumpMapped = false;
  // One range with a third texture is enough to compute tangents for the whole mesh; otherwise
  // tangents_ stays empty.
  for (const MaterialRange& r : ranges_) bumpMapped = bumpMapped || (r.material && r.material->GetTexture3());
  if (bumpMapped) ComputeTangents(vertices_, indices_, &tangents_);

  if (!data.influences.empty()) {
    skin_ = std::make_unique<Skin>(data.influences, data.boneCount);
    poseMatrices_.assign(static_cast<std::size_t>(data.boneCount), Matrix{});
    boneMatrices_.assign(static_cast<std::size_t>(data.boneCount),
                         SkinMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}});
    // Starts as a copy of the rest vertices, so the array has its full size before the first pose
    // arrives.
    skinnedVertices_ = vertices_;
  }
  return true;
}

Material* Mesh::GetMaterial() const {
  return ranges_.empty() ? nullptr : ranges_.front().material;
}

void Mesh::ComputeTangents(const std::vector<MeshVertex>& vertices, const std::vector<std::uint32_t>& indices,
                           std::vector<Tangent>* out) {
  std::vector<Vector3> sDir(vertices.size()), tDir(vertices.size());
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const std::uint32_t i0 = indices[i], i1 = indices[i + 1], i2 = indices[i + 2];
    if (i0 >= vertices.size() || i1 >= vertices.size() || i2 >= vertices.size()) continue;
    const MeshVertex &a = vertices[i0], &b = vertices[i1], &c = vertices[i2];
    const Vector3 p0{a.position[0], a.position[1], a.position[2]};
    const Vector3 p1{b.position[0], b.position[1], b.position[2]};
    const Vector3 p2{c.position[0], c.position[1], c.position[2]};
    const float s1 = b.tex0[0] - a.tex0[0], s2 = c.tex0[0] - a.tex0[0];
    const float t1 = b.tex0[1] - a.tex0[1], t2 = c.tex0[1] - a.tex0[1];
    // Solves the two edges for the directions in which u and v grow. With texture corners (0,0),
    // (1,0), (0,1) the determinant is 1, s is the first edge and t the second.
    const float det = t2 * s1 - t1 * s2;
    // A triangle without texture area has no tangent direction to give.
    if (det == 0 || !std::isfinite(det)) continue;
    const float r = 1.0f / det;
    const Vector3 e1 = p1 - p0, e2 = p2 - p0;
    const Vector3 s = (e1 * t2 - e2 * t1) * r;
    const Vector3 t = (e2 * s1 - e1 * s2) * r;
    // Corners shared by several triangles collect the sum of their directions, which smooths the
    // tangent across them.
    for (std::uint32_t k : {i0, i1, i2}) {
      sDir[k] += s;
      tDir[k] += t;
    }
  }
  out->assign(vertices.size(), Tangent{});
  for (std::size_t v = 0; v < vertices.size(); ++v) {
    const Vector3 n{vertices[v].normal[0], vertices[v].normal[1], vertices[v].normal[2]};
    // Removes the part along the normal, so the tangent lies in the surface. A zero result stays
    // zero, since it cannot be normalised.
    Vector3 t = sDir[v] - n * Dot(n, sDir[v]);
    if (t.Length() != 0) t.Normalize();
    Vector3 b = Cross(n, t);
    // Mirrored texture mapping runs v the other way; the binormal is flipped to follow the
    // collected v direction.
    if (Dot(Cross(n, t), tDir[v]) < 0) b = -b;
    Tangent& o = (*out)[v];
    o.tangent[0] = t.x;
    o.tangent[1] = t.y;
    o.tangent[2] = t.z;
    o.binormal[0] = b.x;
    o.binormal[1] = b.y;
    o.binormal[2] = b.z;
    o.tex[0] = vertices[v].tex0[0];
    o.tex[1] = vertices[v].tex0[1];
  }
}

void Mesh::GetBoundingBox(Vector3* min, Vector3* max) const {
  *min = min_;
  *max = max_;
}

const Vector3* Mesh::GetVertexPositions(int* count) const {
  if (count) *count = 0;
  return nullptr;
}

const std::uint32_t* Mesh::GetIndices(int* count) const {
  if (count) *count = 0;
  return nullptr;
}

bool Mesh::SkinVertices(const SkinPose& pose) {
  if (!skin_) return false;
  // The pose and the mesh may disagree on the bone count. For a 12-bone pose on a 20-bone mesh,
  // matrices 0 to 11 are refreshed and 12 to 19 keep their earlier values.
  const int bones = std::min(pose.BoneCount(), static_cast<int>(boneMatrices_.size()));
  if (pose.BoneCount() <= static_cast<int>(poseMatrices_.size())) {
    pose.GetSkinMatrices(poseMatrices_.data());
  } else {
    // A pose with more bones than the mesh is written to a temporary array first, because
    // poseMatrices_ has no room for the surplus; only the leading bones are kept.
    std::vector<Matrix> all(static_cast<std::size_t>(pose.BoneCount()));
    pose.GetSkinMatrices(all.data());
    std::copy(all.begin(), all.begin() + bones, poseMatrices_.begin());
  }
  for (int i = 0; i < bones; ++i) ToSkinMatrix(poseMatrices_[i], &boneMatrices_[i]);
  skin_->Update(boneMatrices_.data(), vertices_.data(), skinnedVertices_.data());
  return true;
}

const MeshVertex* Mesh::PosedVertices(const SkinPose* pose) {
  if (skin_ && pose) {
    SkinVertices(*pose);
    return skinnedVertices_.data();
  }
  return vertices_.data();
}
