/*
 * Copies one sub-mesh out of a ModelReader into arrays of its own and exposes them to the render
 * layer through a description that points at those arrays. Fill replaces the contents on each
 * call, so one object can serve a run of sub-meshes as long as each description is used up before
 * the next Fill.
 */
#include "models/mesh_description.h"

#include <algorithm>

#include "models/model_reader.h"

void MeshDescription::Fill(const ModelReader& reader, int meshIndex, Material* material, int boneCount) {
  const int count = reader.GetVertexCount(meshIndex);
  // At most two sets are kept: a third set in the file is ignored, and with a single set
  // texCoords_[1] stays empty.
  const int sets = std::min(reader.GetTexCoordSetCount(meshIndex), 2);
  positions_.resize(static_cast<std::size_t>(count));
  normals_.resize(positions_.size());
  for (int s = 0; s < 2; ++s) texCoords_[s].assign(s < sets ? positions_.size() : 0, TexCoord{});
  for (int v = 0; v < count; ++v) {
    positions_[v] = reader.GetVertexPosition(meshIndex, v);
    normals_[v] = reader.GetVertexNormal(meshIndex, v);
    for (int s = 0; s < sets; ++s)
      reader.GetTexCoord(meshIndex, v, s, &texCoords_[s][v].u, &texCoords_[s][v].v);
  }
  const std::uint32_t* indices = reader.GetIndices(meshIndex);
  indices_.assign(indices, indices + reader.GetIndexCount(meshIndex));
  range_ = {0, static_cast<std::uint32_t>(indices_.size()), material};

  // Reset before the early return, or an unskinned sub-mesh would inherit the influences of the
  // one filled before it.
  influences_.clear();
  boneCount_ = 0;
  if (boneCount <= 0 || !reader.HasBoneAssignments(meshIndex)) return;
  // The slots are filled bone by bone, each bone's pairs in file order: the order
  // decides which influences a vertex with more than four keeps.
  const int assignments = reader.GetBoneAssignmentCount(meshIndex);
  // Positions are sorted rather than records: bones 2, 0, 2 give the order 1, 0, 2.
  std::vector<int> byBone(static_cast<std::size_t>(assignments));
  for (int i = 0; i < assignments; ++i) byBone[i] = i;
  std::stable_sort(byBone.begin(), byBone.end(), [&](int a, int b) {
    return reader.GetBoneAssignment(meshIndex, a).bone < reader.GetBoneAssignment(meshIndex, b).bone;
  });
  Skin skin(count, boneCount);
  skin.SetMinWeight(0);
  for (int i : byBone) {
    const ModelReader::BoneAssignment& a = reader.GetBoneAssignment(meshIndex, i);
    // The list ascends by bone, so everything after the first index out of range is out of range
    // too.
    if (a.bone >= static_cast<std::uint32_t>(boneCount)) break;
    skin.SetBoneInfluences(static_cast<int>(a.bone), 1, &a.vertex, &a.weight);
  }
  skin.NormalizeWeights();
  influences_.assign(skin.influences().begin(), skin.influences().end());
  boneCount_ = boneCount;
}

MeshData MeshDescription::Data() const {
  MeshData data;
  data.positions = positions_;
  data.normals = normals_;
  data.texCoords[0] = texCoords_[0];
  data.texCoords[1] = texCoords_[1];
  data.indices = indices_;
  data.materials = std::span<const MaterialRange>(&range_, 1);
  data.influences = influences_;
  data.boneCount = boneCount_;
  return data;
}
