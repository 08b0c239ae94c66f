// Reads a model document (".qmm", an FBS document) whole into memory and offers it by
// index: sub-meshes with their vertices, faces and bone assignments, materials, and the
// optional bind skeleton. Log tag "QMMREADER".
//
// Besides the document's own checks the reader refuses what the drivers could not draw
// safely: face counts beyond the face list, vertex counts beyond the vertex list, face
// indices outside the vertex count, bone assignments naming a vertex or bone that does
// not exist (bones only when the file has a skeleton). Assignments with a negative or non-finite weight are
// dropped with a warning. After a failed Open the lists may hold part of the file until the next Open or
// Clear.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/math.h"
#include "core/name_index.h"

class FbsNode;

class ModelReader {
 public:
  static constexpr int kMaxTexCoordSets = 8;

  struct Vertex {
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
    float texCoords[kMaxTexCoordSets][2] = {};
  };

  struct BoneAssignment {
    std::uint32_t vertex = 0;
    std::uint32_t bone = 0;
    float weight = 0;
  };

  struct SubMesh {
    std::string material;
    bool use32BitIndexes = false;
    int faceCount = 0;
    int vertexCount = 0;
    bool vertexColours = false;
    bool hasBoneAssignments = false;
    int texCoordSets = 0;
    std::vector<std::uint32_t> indices;
    std::vector<Vertex> vertices;
    std::vector<BoneAssignment> assignments;
  };

  struct MaterialRecord {
    std::string name;
    float ambient[3] = {0, 0, 0};
    float diffuse[4] = {1, 1, 1, 1};
    float specular[4] = {0, 0, 0, 0};
    float emissive[3] = {0, 0, 0};
    std::string texture, lightmap, bumpmap;
    float crop[4] = {0, 0, 1, 1};  // u offset, v offset, u scale, v scale
  };

  struct BoneRecord {
    int id = 0;
    std::string name;
    std::string parent;  // empty without a hierarchy entry
    Vector3 position;
    Vector3 axis;
    float angle = 0;
  };

  ModelReader() = default;

  // Clears, refuses a file starting with "QMQMM" (silently), reads the document.
  bool Open(const std::string& fileName);
  // The same checks on a document already in memory; used by tools and the fuzzer.
  bool OpenFromMemory(std::string_view text);
  void Clear();

  int GetVersion() const { return version_; }
  int GetSubMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  int GetMaterialCount() const { return static_cast<int>(materials_.size()); }
  int GetBoneCount() const { return static_cast<int>(bones_.size()); }

  // Sub-mesh accessors; mesh indices are trusted (0 .. GetSubMeshCount() - 1).
  const SubMesh& GetSubMesh(int mesh) const { return subMeshes_[mesh]; }
  const std::string& GetMeshMaterialName(int mesh) const { return subMeshes_[mesh].material; }
  int GetVertexCount(int mesh) const { return subMeshes_[mesh].vertexCount; }
  int GetIndexCount(int mesh) const { return 3 * subMeshes_[mesh].faceCount; }
  int GetTexCoordSetCount(int mesh) const { return subMeshes_[mesh].texCoordSets; }
  bool HasBoneAssignments(int mesh) const { return subMeshes_[mesh].hasBoneAssignments; }
  const std::uint32_t* GetIndices(int mesh) const { return subMeshes_[mesh].indices.data(); }
  Vector3 GetVertexPosition(int mesh, int vertex) const;
  Vector3 GetVertexNormal(int mesh, int vertex) const;
  // Set 0 goes through the crop of the sub-mesh's material when there is one.
  void GetTexCoord(int mesh, int vertex, int set, float* u, float* v) const;
  int GetBoneAssignmentCount(int mesh) const { return static_cast<int>(subMeshes_[mesh].assignments.size()); }
  const BoneAssignment& GetBoneAssignment(int mesh, int i) const { return subMeshes_[mesh].assignments[i]; }
  // The vertices and weights of every assignment of bone in the mesh, in assignment
  // order; false (and both empty) when the bone has none.
  bool GetBoneInfluences(int mesh, int bone, std::vector<std::uint32_t>* vertices,
                         std::vector<float>* weights) const;

  // Highest bone index the mesh's assignments name; -1 without assignments.
  int GetMaxBoneIndex(int mesh) const;

  const MaterialRecord& GetMaterial(int i) const { return materials_[i]; }
  // First material whose name equals name without regard to case, or null.
  const MaterialRecord* FindMaterial(std::string_view name) const;
  // Its position in the material list, or -1.
  int FindMaterialIndex(std::string_view name) const { return materialIndex_.Find(name); }

  const BoneRecord& GetBone(int i) const { return bones_[i]; }
  // Name of the first bone with the id; empty when none has it.
  std::string GetBoneNameById(int id) const;

 private:
  bool Read(const FbsNode* root);
  bool ReadSubMesh(const FbsNode* node, int index);
  bool ReadMaterial(const FbsNode* node);
  bool ReadSkeleton(const FbsNode* node);
  bool Validate();

  int version_ = -1;
  int declaredSubMeshes_ = 0;
  int declaredMaterials_ = 0;
  int declaredBones_ = 0;
  std::vector<SubMesh> subMeshes_;
  std::vector<MaterialRecord> materials_;
  std::vector<BoneRecord> bones_;
  NameIndex materialIndex_;  // first material of each name
  // Per sub-mesh, its assignment positions ordered by bone (file order among equals),
  // made at the first GetBoneInfluences: a skin asks once for every bone.
  mutable std::vector<std::vector<std::uint32_t>> byBone_;
};
