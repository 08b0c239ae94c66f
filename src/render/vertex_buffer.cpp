/*
 * Collects vertices and indices up to the capacity set by Create, and updates the bounding sphere
 * with each vertex. Create must come first: both capacities start at zero, so earlier additions
 * are dropped. Changes to the contents set dirty_. Lit normals are computed on request from the
 * indices and leave the stored vertices untouched.
 */
#include "render/vertex_buffer.h"

#include <algorithm>

bool VertexBuffer::Create(int maxVertices, int maxIndices) {
  // Checked before anything changes, so a refused call keeps the old contents and frame. A
  // successful one replaces the frame, and pointers from GetFrame then no longer hold.
  if (maxVertices < 0 || maxIndices < 0 || maxVertices > kMaxElements || maxIndices > kMaxElements) {
    return false;
  }
  frame_ = std::make_unique<Frame>();
  maxVertices_ = maxVertices;
  maxIndices_ = maxIndices;
  vertices_.clear();
  indices_.clear();
  sumX_ = sumY_ = sumZ_ = 0;
  vertices_.reserve(static_cast<std::size_t>(maxVertices));
  indices_.reserve(static_cast<std::size_t>(maxIndices));
  dirty_ = true;
  return true;
}

void VertexBuffer::AddVertex(const Vector3& position, const Colour& colour) {
  if (static_cast<int>(vertices_.size()) >= maxVertices_) return;
  vertices_.push_back({position, {0, 0, 0}, PackArgb(colour)});
  dirty_ = true;
  // The first vertex restarts the bounds, so nothing from before the last Create widens them.
  if (vertices_.size() == 1) {
    boundsMin_ = boundsMax_ = position;
  } else {
    boundsMin_ = {std::min(boundsMin_.x, position.x), std::min(boundsMin_.y, position.y),
                  std::min(boundsMin_.z, position.z)};
    boundsMax_ = {std::max(boundsMax_.x, position.x), std::max(boundsMax_.y, position.y),
                  std::max(boundsMax_.z, position.z)};
  }
  sumX_ += position.x;
  sumY_ += position.y;
  sumZ_ += position.z;
  double n = static_cast<double>(vertices_.size());
  centre_ = {static_cast<float>(sumX_ / n), static_cast<float>(sumY_ / n), static_cast<float>(sumZ_ / n)};
  Vector3 extent = boundsMax_ - boundsMin_;
  // The radius is the longest side of the bounding box, not half of it. Vertices at x = 0, 1 and 5
  // on one line give centre x = 2 and radius 5.
  radius_ = std::max({extent.x, extent.y, extent.z});
}

Vector3 VertexBuffer::GetVertexPosition(int i) const {
  if (i < 0 || i >= static_cast<int>(vertices_.size())) return {};
  return vertices_[static_cast<std::size_t>(i)].position;
}

void VertexBuffer::AddIndex(std::uint32_t index) {
  if (static_cast<int>(indices_.size()) >= maxIndices_) return;
  indices_.push_back(index);
  dirty_ = true;
}

std::uint32_t VertexBuffer::GetIndex(int i) const {
  // Zero is also a valid index, so callers need GetIndexCount to tell the two apart.
  if (i < 0 || i >= static_cast<int>(indices_.size())) return 0;
  return indices_[static_cast<std::size_t>(i)];
}

std::vector<Vector3> VertexBuffer::ComputeLitNormals() const {
  std::vector<Vector3> sums(vertices_.size());
  std::vector<int> counts(vertices_.size(), 0);
  // Indices are taken in threes and a leftover one or two are ignored: seven indices give two
  // triangles.
  for (std::size_t i = 0; i + 2 < indices_.size(); i += 3) {
    std::uint32_t a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
    // AddIndex accepts any value, so the range is checked here before the vertices are read.
    if (a >= vertices_.size() || b >= vertices_.size() || c >= vertices_.size()) continue;
    Vector3 n =
        Cross(vertices_[b].position - vertices_[a].position, vertices_[c].position - vertices_[a].position);
    if (n.Length() == 0) continue;
    n.Normalize();
    for (std::uint32_t k : {a, b, c}) {
      sums[k] += n;
      ++counts[k];
    }
  }
  for (std::size_t i = 0; i < sums.size(); ++i) {
    // Each triangle counts equally whatever its area, because its normal was normalized before
    // summing. Normals (1,0,0) and (0,1,0) average to (0.5,0.5,0), then become about
    // (0.71,0.71,0).
    if (counts[i] > 0) sums[i] = (sums[i] / static_cast<float>(counts[i])).Normalized();
  }
  return sums;
}
