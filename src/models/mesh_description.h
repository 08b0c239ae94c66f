// One sub-mesh of a .qmm laid out as the render layer's mesh description, together with
// the arrays the description points into.
#pragma once

#include <cstdint>
#include <vector>

#include "render/mesh.h"

class Material;
class ModelReader;

class MeshDescription {
 public:
  // Sub-mesh meshIndex of the reader (trusted index), its material covering every
  // triangle. With boneCount above 0 and bone assignments in the sub-mesh, each vertex
  // keeps its four heaviest influences, scaled to sum to 1.
  void Fill(const ModelReader& reader, int meshIndex, Material* material, int boneCount);
  // Valid while this object lives and is not filled again.
  MeshData Data() const;

 private:
  std::vector<Vector3> positions_, normals_;
  std::vector<TexCoord> texCoords_[2];
  std::vector<std::uint32_t> indices_;
  MaterialRange range_;
  std::vector<VertexInfluences> influences_;
  int boneCount_ = 0;
};
