/*
 * Turns an FBS document into plain records for sub-meshes, materials and bones, and answers
 * queries on them. Open and OpenFromMemory clear the old contents, refuse one file signature and
 * pass the parsed root to Read, which runs the section readers and finishes with Validate. The
 * getters index without checks of their own, so they rely on an open that returned true and on
 * indices within the counts. A failed open can leave some records filled in, so its result must be
 * tested before anything is queried.
 */
#include "models/model_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/fbs.h"
#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"
#include "models/fbs_values.h"

namespace {

constexpr const wchar_t* kTag = L"QMMREADER";
constexpr std::size_t kNameCapacity = 512;       // names and file names: 511 characters
constexpr std::size_t kHierarchyCapacity = 256;  // hierarchy names: 255 characters
constexpr char kRefusedMagic[] = "QMQMM";

// Returns false so that a caller can log and fail in a single return statement.
bool MissingNode(const char* name) {
  WriteLog(kTag, L"Failed to read the fbs node: %hs", name);
  return false;
}

}  // namespace

using namespace fbs_values;

// The cached orders in byBone_ must go with the assignments. They are recognised by size alone, so
// an order left from an earlier file would be taken as current for a new list of the same length.
void ModelReader::Clear() {
  version_ = -1;
  declaredSubMeshes_ = declaredMaterials_ = declaredBones_ = 0;
  subMeshes_.clear();
  materials_.clear();
  bones_.clear();
  materialIndex_.Clear();
  byBone_.clear();
}

// The file is opened twice: once here to look at its first bytes, then again by FbsFile under the
// same name.
bool ModelReader::Open(const std::string& fileName) {
  Clear();
  Vfs* vfs = GetVfs();
  std::FILE* file = vfs ? vfs->Open(fileName, "rb") : nullptr;
  if (!file) {
    WriteLog(kTag, L"Unable to open file: %ls", Widen(fileName).c_str());
    return false;
  }
  // Five bytes, the signature without its terminating zero. A shorter file cannot match it and
  // goes on to the parser.
  char head[5] = {};
  std::size_t got = std::fread(head, 1, sizeof head, file);
  vfs->Close(file);
  if (got == sizeof head && std::memcmp(head, kRefusedMagic, sizeof head) == 0) return false;

  FbsFile document;
  if (!document.Load(fileName)) {
    WriteLog(kTag, L"Failed to read the fbs file.");
    return false;
  }
  return Read(document.GetRoot());
}

bool ModelReader::OpenFromMemory(std::string_view text) {
  Clear();
  if (text.size() >= 5 && text.substr(0, 5) == kRefusedMagic) return false;
  FbsFile document;
  if (!document.LoadFromMemory(text)) {
    WriteLog(kTag, L"Failed to read the fbs file.");
    return false;
  }
  return Read(document.GetRoot());
}

// Bones are read after the sub-meshes that refer to them, so cross-checks between the two wait for
// Validate at the end.
bool ModelReader::Read(const FbsNode* root) {
  for (const char* name : {".Version", ".NumSubMeshes", ".NumMaterials", ".Mesh"}) {
    if (!root || !root->Find(name)) return MissingNode(name);
  }
  version_ = Int(root, ".Version", -1);
  declaredSubMeshes_ = Int(root, ".NumSubMeshes");
  declaredMaterials_ = Int(root, ".NumMaterials");
  if (declaredSubMeshes_ < 0) {
    WriteLog(kTag, L"ERROR Invalid sub-mesh count: %d.", declaredSubMeshes_);
    return false;
  }

  const FbsNode* mesh = root->Find(".Mesh");
  // The declared count decides: too few children is a failure, while children beyond the count are
  // not read.
  for (int i = 0; i < declaredSubMeshes_; ++i) {
    const FbsNode* node = mesh->GetChild(static_cast<std::size_t>(i));
    if (!node) {
      WriteLog(kTag, L"Failed to read the submesh node.");
      return false;
    }
    if (!ReadSubMesh(node, i)) return false;
  }

  const FbsNode* materials = root->Find(".Materials");
  if (!materials) return MissingNode(".Materials");
  // The number of nodes present replaces the declared one, so a wrong ".NumMaterials" does no
  // harm, although the node itself is required.
  declaredMaterials_ = static_cast<int>(materials->GetChildCount());
  for (std::size_t i = 0; i < materials->GetChildCount(); ++i) {
    const FbsNode* node = materials->GetChild(i);
    if (!node || node->GetType() != FbsType::Block) {
      WriteLog(kTag, L"Failed to read the material node.");
      return false;
    }
    if (!ReadMaterial(node)) return false;
  }

  // A file without a skeleton is accepted; its bone list stays empty.
  if (const FbsNode* skeleton = root->Find(".Skeleton")) {
    if (!ReadSkeleton(skeleton)) return false;
  }
  return Validate();
}

// Builds the sub-mesh in a local and appends it only when every part has been read, so a failure
// does not leave a half-filled entry in subMeshes_.
bool ModelReader::ReadSubMesh(const FbsNode* node, int index) {
  SubMesh sub;
  sub.material = Text(node, ".Material", kNameCapacity);
  sub.use32BitIndexes = Int(node, ".Use32BitIndexes") == 1;
  sub.faceCount = Int(node, ".NumFaces");
  sub.vertexCount = Int(node, ".NumVertices");
  sub.vertexColours = Int(node, ".VertexColours") == 1;
  sub.texCoordSets = Int(node, ".TexCoordsSets");
  // Must come before the vertices are read: the set count determines how many values are written
  // into a buffer sized for kMaxTexCoordSets.
  if (sub.texCoordSets < 0 || sub.texCoordSets > kMaxTexCoordSets) {
    WriteLog(kTag, L"ERROR Sub-mesh %d has %d texture coordinate sets (0 to %d allowed).", index,
             sub.texCoordSets, kMaxTexCoordSets);
    return false;
  }

  const FbsNode* faces = node->Find(".Faces");
  if (!faces) {
    WriteLog(kTag, L"Failed to read the node: %hs", ".Faces");
    return false;
  }
  const FbsNode* vertices = node->Find(".Vertices");
  if (!vertices) {
    WriteLog(kTag, L"Failed to read the node: %hs", ".Vertices");
    return false;
  }

  sub.indices.reserve(faces->GetChildCount());
  for (std::size_t i = 0; i < faces->GetChildCount(); ++i) {
    // An entry that is not a number keeps -1 instead of being skipped, which would shift all later
    // indices and regroup the triangles.
    int value = -1;
    const FbsNode* f = faces->GetChild(i);
    if (f && (f->GetType() == FbsType::Integer || f->GetType() == FbsType::Float)) value = f->AsInt();
    // A negative index becomes huge and is refused by Validate().
    sub.indices.push_back(static_cast<std::uint32_t>(value));
  }

  // Three values for the position, three for the normal and two for each set, so two sets need 10.
  // A longer vertex node is accepted and its extra values are ignored.
  const std::size_t needed = 6 + 2 * static_cast<std::size_t>(sub.texCoordSets);
  sub.vertices.reserve(vertices->GetChildCount());
  for (std::size_t i = 0; i < vertices->GetChildCount(); ++i) {
    const FbsNode* v = vertices->GetChild(i);
    float values[6 + 2 * kMaxTexCoordSets] = {};
    if (!v || Reals(v, values, needed) < needed) {
      WriteLog(kTag, L"Failed to read a vertex node.");
      return false;
    }
    Vertex vertex;
    std::memcpy(vertex.position, values, sizeof vertex.position);
    std::memcpy(vertex.normal, values + 3, sizeof vertex.normal);
    for (int s = 0; s < sub.texCoordSets; ++s) {
      vertex.texCoords[s][0] = values[6 + 2 * s];
      vertex.texCoords[s][1] = values[7 + 2 * s];
    }
    sub.vertices.push_back(vertex);
  }

  if (const FbsNode* assignments = node->Find(".BoneAssignments")) {
    // Set by the presence of the node, so it holds even when the list is empty or all its entries
    // are dropped.
    sub.hasBoneAssignments = true;
    sub.assignments.reserve(assignments->GetChildCount());
    int dropped = 0;
    for (std::size_t i = 0; i < assignments->GetChildCount(); ++i) {
      const FbsNode* a = assignments->GetChild(i);
      if (!a || a->GetChildCount() < 3) {
        WriteLog(kTag, L"Failed to read a bone assignment node.");
        return false;
      }
      int vertex = a->GetChild(0)->AsInt();
      int bone = a->GetChild(1)->AsInt();
      float weight = Real(a->GetChild(2));
      if (vertex < 0 || bone < 0) {
        WriteLog(kTag, L"ERROR Sub-mesh %d: bone assignment %d names vertex %d and bone %d.", index,
                 static_cast<int>(i), vertex, bone);
        return false;
      }
      // The finite test is needed as well as the sign test, because a comparison with NaN is
      // false. A bad weight costs only its own entry, whereas a negative index fails the file.
      if (!std::isfinite(weight) || weight < 0) {
        ++dropped;
        continue;
      }
      sub.assignments.push_back(
          {static_cast<std::uint32_t>(vertex), static_cast<std::uint32_t>(bone), weight});
    }
    if (dropped) {
      WriteLog(kTag, L"WARNING Sub-mesh %d: %d bone assignments with invalid weights were dropped.", index,
               dropped);
    }
  }
  subMeshes_.push_back(std::move(sub));
  return true;
}

// Reals writes only the values that are present, so a missing or short list keeps the record's
// defaults for the rest.
bool ModelReader::ReadMaterial(const FbsNode* node) {
  MaterialRecord m;
  m.name = Text(node, ".Name", kNameCapacity);
  Reals(node, ".Ambient", m.ambient, 3);
  m.diffuse[3] = 1.0f;  // three values leave the alpha opaque
  Reals(node, ".Diffuse", m.diffuse, 4);
  Reals(node, ".Specular", m.specular, 4);
  Reals(node, ".Emissive", m.emissive, 3);
  m.texture = Text(node, ".Texture", kNameCapacity);
  m.lightmap = Text(node, ".Lightmap", kNameCapacity);
  m.bumpmap = Text(node, ".Bumpmap", kNameCapacity);
  Reals(node, ".Crop", m.crop, 4);
  // Added before the push, while the size still equals the position this material is about to
  // take.
  materialIndex_.Add(m.name, static_cast<int>(materials_.size()));
  materials_.push_back(std::move(m));
  return true;
}

// Reads the bones first and then the child and parent pairs, which refer to bones by name. Parents
// are kept as names and are not checked for existence or loops here.
bool ModelReader::ReadSkeleton(const FbsNode* node) {
  declaredBones_ = Int(node, ".NumBones");
  const FbsNode* bones = node->Find(".Bones");
  if (!bones) return MissingNode(".Bones");
  if (declaredBones_ < 0) {
    WriteLog(kTag, L"ERROR Invalid bone count: %d.", declaredBones_);
    return false;
  }
  for (int i = 0; i < declaredBones_; ++i) {
    const FbsNode* b = bones->GetChild(static_cast<std::size_t>(i));
    if (!b || b->GetType() != FbsType::Block) {
      WriteLog(kTag, L"Failed to read the bone node.");
      return false;
    }
    BoneRecord bone;
    BonePose(b, kNameCapacity, &bone);
    bones_.push_back(std::move(bone));
  }

  const FbsNode* hierarchy = node->Find(".BoneHierarchy");
  if (!hierarchy) return MissingNode(".BoneHierarchy");
  NameIndex byName;  // a pair names the first bone of its child name
  byName.Reserve(bones_.size());
  for (std::size_t i = 0; i < bones_.size(); ++i) byName.Add(bones_[i].name, static_cast<int>(i));
  for (std::size_t i = 0; i < hierarchy->GetChildCount(); ++i) {
    const FbsNode* pair = hierarchy->GetChild(i);
    if (!pair || pair->GetChildCount() < 2) {
      WriteLog(kTag, L"Failed to read the hierarchy node.");
      return false;
    }
    std::string child = Text(pair->GetChild(0), kHierarchyCapacity);
    std::string parent = Text(pair->GetChild(1), kHierarchyCapacity);
    const int bone = byName.Find(child);
    // A pair whose child is unknown is skipped. If a child appears in several pairs, the last one
    // sets its parent.
    if (bone >= 0) bones_[static_cast<std::size_t>(bone)].parent = std::move(parent);
  }
  return true;
}

// Checks the declared counts against the lists, then the indices against the counts. The order
// matters: the index loop reads up to three entries per face, which is within the list only once
// the face count has passed.
bool ModelReader::Validate() {
  const std::size_t boneCount = bones_.size();
  for (std::size_t m = 0; m < subMeshes_.size(); ++m) {
    SubMesh& sub = subMeshes_[m];
    const int index = static_cast<int>(m);
    // The product is formed in 64 bits: 1,000,000,000 faces need 3,000,000,000 indices, which is
    // more than an int holds. The sign is tested first, as a negative count would turn into a huge
    // one in the cast.
    if (sub.faceCount < 0 || 3 * static_cast<std::uint64_t>(sub.faceCount) > sub.indices.size()) {
      WriteLog(kTag, L"ERROR Sub-mesh %d declares %d faces but lists %d indices.", index, sub.faceCount,
               static_cast<int>(sub.indices.size()));
      return false;
    }
    if (sub.vertexCount < 0 || static_cast<std::size_t>(sub.vertexCount) > sub.vertices.size()) {
      WriteLog(kTag, L"ERROR Sub-mesh %d declares %d vertices but lists %d.", index, sub.vertexCount,
               static_cast<int>(sub.vertices.size()));
      return false;
    }
    const std::size_t used = 3 * static_cast<std::size_t>(sub.faceCount);
    for (std::size_t i = 0; i < used; ++i) {
      if (sub.indices[i] >= static_cast<std::uint32_t>(sub.vertexCount)) {
        WriteLog(kTag, L"ERROR Sub-mesh %d: face index %u is outside its %d vertices.", index, sub.indices[i],
                 sub.vertexCount);
        return false;
      }
    }
    // A level-of-detail file may leave the skeleton to its main model; its bone indices
    // are then checked against that skeleton when the meshes are skinned.
    for (const BoneAssignment& a : sub.assignments) {
      // With no bones in the file boneCount is 0 and only the vertex half of the test applies.
      if (a.vertex >= static_cast<std::uint32_t>(sub.vertexCount) || (boneCount && a.bone >= boneCount)) {
        WriteLog(kTag,
                 L"ERROR Sub-mesh %d: a bone assignment names vertex %u and bone %u (%d vertices, %d bones).",
                 index, a.vertex, a.bone, sub.vertexCount, static_cast<int>(boneCount));
        return false;
      }
    }
  }
  return true;
}

Vector3 ModelReader::GetVertexPosition(int mesh, int vertex) const {
  const float* p = subMeshes_[mesh].vertices[vertex].position;
  return {p[0], p[1], p[2]};
}

Vector3 ModelReader::GetVertexNormal(int mesh, int vertex) const {
  const float* n = subMeshes_[mesh].vertices[vertex].normal;
  return {n[0], n[1], n[2]};
}

// Set 0 is mapped into the material's crop rectangle, with crop[2] and crop[3] as scale and
// crop[0] and crop[1] as offset. With an offset of 0.25 and a scale of 0.5, u = 1 becomes 0.75.
// Other sets, and sub-meshes whose material is not found, return the stored values.
void ModelReader::GetTexCoord(int mesh, int vertex, int set, float* u, float* v) const {
  const SubMesh& sub = subMeshes_[mesh];
  *u = sub.vertices[vertex].texCoords[set][0];
  *v = sub.vertices[vertex].texCoords[set][1];
  if (set != 0) return;
  if (const MaterialRecord* m = FindMaterial(sub.material)) {
    *u = *u * m->crop[2] + m->crop[0];
    *v = *v * m->crop[3] + m->crop[1];
  }
}

// Collects one bone's vertices and weights, in file order, through a list of positions sorted by
// bone. That list is built on the first request for a mesh and reused afterwards. The method is
// const but writes this cache, so calls from several threads need a lock around them.
bool ModelReader::GetBoneInfluences(int mesh, int bone, std::vector<std::uint32_t>* vertices,
                                    std::vector<float>* weights) const {
  vertices->clear();
  weights->clear();
  const std::vector<BoneAssignment>& assignments = subMeshes_[mesh].assignments;
  if (byBone_.size() != subMeshes_.size()) byBone_.assign(subMeshes_.size(), {});
  std::vector<std::uint32_t>& order = byBone_[static_cast<std::size_t>(mesh)];
  // Equal sizes mean the order is already built. This holds because the assignments do not change
  // between one open and the next, and an empty list needs no order.
  if (order.size() != assignments.size()) {
    order.resize(assignments.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return assignments[a].bone < assignments[b].bone;
    });
  }
  // A negative bone becomes a number above any stored index, so the search finds nothing and the
  // result is false.
  const auto wanted = static_cast<std::uint32_t>(bone);
  // With bones 3, 1, 3, 2 the order is 1, 3, 0, 2. A search for bone 3 starts at the third place
  // and yields assignments 0 and 2.
  auto first = std::lower_bound(order.begin(), order.end(), wanted,
                                [&](std::uint32_t i, std::uint32_t b) { return assignments[i].bone < b; });
  for (auto it = first; it != order.end() && assignments[*it].bone == wanted; ++it) {
    vertices->push_back(assignments[*it].vertex);
    weights->push_back(assignments[*it].weight);
  }
  return !vertices->empty();
}

// The pointer leads into materials_ and is good until the reader is cleared or opened again.
const ModelReader::MaterialRecord* ModelReader::FindMaterial(std::string_view name) const {
  const int i = materialIndex_.Find(name);
  return i < 0 ? nullptr : &materials_[static_cast<std::size_t>(i)];
}

// Matches the id stored in the file, which need not be the bone's position in the list. The first
// match wins, and an unknown id gives an empty name.
std::string ModelReader::GetBoneNameById(int id) const {
  for (const BoneRecord& b : bones_) {
    if (b.id == id) return b.name;
  }
  return {};
}

// Gives -1 for a sub-mesh without assignments, which is below any bone count and so passes the
// check in LoadLevel.
int ModelReader::GetMaxBoneIndex(int mesh) const {
  int highest = -1;
  for (const BoneAssignment& a : subMeshes_[mesh].assignments) {
    if (static_cast<int>(a.bone) > highest) highest = static_cast<int>(a.bone);
  }
  return highest;
}
