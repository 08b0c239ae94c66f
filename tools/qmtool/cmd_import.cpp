// qmtool import: a skinned, animated model (anything Assimp reads: Ogre meshes with
// their skeleton, glTF, FBX, Collada) becomes a model document, one animation document
// per chosen clip, the animation-database entries for them and a collision model.
//
// The runtime's frame is left-handed with y up and a character facing +z at yaw 0. The
// importer finds the source's forward direction from the feet (toe bones ahead of the
// ankles) or takes --forward, mirrors the one horizontal axis that makes the frame
// left-handed, turns the source's counter-clockwise front faces into the clockwise
// ones the engine expects, scales the model to --height and stands it on y = 0. An
// extra root bone carries every source root, so the runtime's rule that an animation
// keeps only the height of its first bone never moves the character.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "command.h"
#include "core/binary_reader.h"
#include "core/vfs.h"
#include "databases/animation_database.h"
#include "models/animation.h"
#include "models/collision_model.h"
#include "models/model_reader.h"
#include "models/model_writer.h"
#include "output_file.h"
#include "picture.h"
#include "platform/process_limits.h"
#include "render/image.h"

namespace fs = std::filesystem;

// Assimp's RAW loader leaks the node it leaves null in the root's children; the tool ends
// right after, and leak checking in sanitizer builds would fail the import for it.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libassimp.so\n";
}

namespace {

constexpr const char* kRootBoneName = "QmRoot";
constexpr int kFrameRate = 30;
constexpr float kDefaultHeight = 180.0f;
// A bone is "major" (gets a collision primitive) when it carries this many vertices
// with at least half their weight.
constexpr int kMajorBoneVertices = 60;

struct ClipChoice {
  std::string name;  // database name ("WALK")
  std::string clip;  // clip in the source ("Walk")
  bool loop = true;
};

struct Options {
  std::string input;
  std::string outDir;
  std::string modelName;  // file title of the outputs
  std::string modelPath;  // the model's name as the game's entities give it
  std::string texture;    // replaces the source's diffuse texture
  float height = kDefaultHeight;
  int forward = 0;  // 0 find it, else +-1, +-2, +-3 for the source's +-x, +-y, +-z
  int up = 2;       // the source's up axis: 2 for y, 3 for z
  bool upGiven = false;
  bool flipV = false;
  bool allClips = false;
  bool database = true;  // write <name>.adb and <name>.anims.txt
  std::string animDir;   // below the out dir; empty: the out dir itself
  std::string animExtension = "qma";
  std::vector<ClipChoice> clips;
  std::uint64_t maxMemory = 4ull << 30;  // address space of the whole import; 0: none
};

// "4G", "512M", "65536K" or plain bytes; 0 when the text is none of these.
std::uint64_t ParseSize(const std::string& text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (end == text.c_str()) return 0;
  const std::string unit = end;
  const int shift = unit.empty()                 ? 0
                    : unit == "K" || unit == "k" ? 10
                    : unit == "M" || unit == "m" ? 20
                    : unit == "G" || unit == "g" ? 30
                                                 : -1;
  if (shift < 0 || value > (~0ull >> shift)) return 0;
  return static_cast<std::uint64_t>(value) << shift;
}

// Engine transform from an Assimp one: the frame change c (a diagonal mirror or axis
// swap as a matrix acting on column vectors), the scale for translations.
struct FrameChange {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // column-vector form
  float scale = 1;
  Vector3 offset;  // added to positions in model space (top-level bones and vertices)

  Vector3 Point(const aiVector3D& p) const { return Direction(p) * scale + offset; }
  Vector3 Direction(const aiVector3D& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  // The engine (row-vector) form of c R c^-1 with c orthonormal.
  Matrix Rotation(const aiMatrix3x3& r) const {
    const float a[3][3] = {{r.a1, r.a2, r.a3}, {r.b1, r.b2, r.b3}, {r.c1, r.c2, r.c3}};
    float t[3][3], out[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        t[i][j] = 0;
        for (int k = 0; k < 3; ++k) t[i][j] += m[i][k] * a[k][j];
      }
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        out[i][j] = 0;
        for (int k = 0; k < 3; ++k) out[i][j] += t[i][k] * m[j][k];  // times c transposed
      }
    Matrix result;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) result.r[i * 3 + j] = out[j][i];  // row vectors: transpose
    return result;
  }
  Matrix Transform(const aiMatrix4x4& t, bool topLevel) const {
    Matrix result = Rotation(aiMatrix3x3(t));
    const aiVector3D p(t.a4, t.b4, t.c4);
    result.t = topLevel ? Point(p) : Direction(p) * scale;
    return result;
  }
};

std::string SafeName(const std::string& name, const char* prefix) {
  // FBS reads a value as text only when it begins with a letter; quotes cannot appear.
  std::string out;
  for (char c : name) out += (c == '"' || static_cast<unsigned char>(c) < 32) ? '_' : c;
  if (out.empty() || !std::isalpha(static_cast<unsigned char>(out[0]))) out = prefix + out;
  return out;
}

std::string FileSafe(const std::string& name) {
  // The dictionary keys animations by the file title, which ends at the first dot.
  std::string out;
  for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' ? c : '_';
  return out;
}

void AxisAngle(const Matrix& m, Vector3* axis, float* angle) {
  QuaternionToAxisAngle(QuaternionFromRotation(m), axis, angle);
  if (std::fabs(*angle) < 1e-7f) {
    *axis = {};
    *angle = 0;
  }
}

struct SkeletonBone {
  std::string name;    // as written (safe)
  std::string source;  // node name in the source
  int parent = -1;
  const aiNode* node = nullptr;
  Matrix local;           // bind local, engine frame
  bool topLevel = false;  // child of the extra root
};

class Importer {
 public:
  explicit Importer(const Options& o) : options_(o) {}
  int Run();

 private:
  bool CollectSkeleton();
  void PlaceMeshes();
  void ReadStatedAxes();
  void ChooseFrame();
  bool WriteModel();
  std::string ExportTexture(const std::string& reference, bool given);
  std::string FindTexture(const std::string& reference, bool given);
  bool CheckFinite() const;
  bool WriteAnimations();
  bool WriteCollision();
  bool WriteDatabase();
  Matrix SampleNode(const aiNodeAnim* channel, double ticks, bool topLevel) const;
  // Null for an entry a loader left empty or that cannot be used (no vertices, no faces).
  const aiMesh* MeshAt(unsigned i) const {
    const aiMesh* m = scene_->mMeshes && i < scene_->mNumMeshes ? scene_->mMeshes[i] : nullptr;
    return m && m->mVertices && m->mFaces && m->mNumVertices && m->mNumFaces ? m : nullptr;
  }
  static const aiBone* BoneAt(const aiMesh* mesh, unsigned b) {
    return mesh->mBones && b < mesh->mNumBones ? mesh->mBones[b] : nullptr;
  }
  const aiAnimation* AnimationAt(unsigned i) const {
    return scene_->mAnimations && i < scene_->mNumAnimations ? scene_->mAnimations[i] : nullptr;
  }

  Options options_;
  Assimp::Importer importer_;
  const aiScene* scene_ = nullptr;
  FrameChange frame_;
  std::vector<SkeletonBone> bones_;
  std::map<std::string, int> boneIndex_;  // by source name
  std::vector<Matrix> bindWorld_;
  ModelDocument model_;
  std::vector<std::pair<ClipChoice, std::string>> written_;  // choice, file name
  std::map<std::string, std::string> textures_;              // reference -> material texture
  struct MeshPlacement {
    unsigned mesh;
    aiMatrix4x4 transform;
    aiMatrix3x3 normals;  // inverse transpose of the transform's 3 x 3 part
  };
  std::vector<MeshPlacement> placements_;
  // The root node's rotation (a loader's axis conversion, as for z-up files), taken into
  // the frame so that bones and skinned meshes, which live below the root, follow it.
  bool rootFolded_ = false;
  aiMatrix3x3 rootRotation_;
  bool upStated_ = false;
  int statedForward_ = 0;  // the file's front, as Options::forward; 0: none stated
};

bool HasPngSignature(const std::vector<std::uint8_t>& bytes) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

bool ReadBytes(const std::string& path, std::vector<std::uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The runtime reads only PNG: PNG bytes are kept as they are, anything stb_image
// decodes (JPEG, TGA, BMP, ...) is written again as RGBA PNG.
bool WritePng(const std::vector<std::uint8_t>& bytes, const std::string& path, std::string* why) {
  if (HasPngSignature(bytes)) {
    if (!WriteOutputFile("import", path, bytes)) *why = "cannot write " + path;
    return why->empty();
  }
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  if (!DecodePicture(bytes, &width, &height, &rgba, why)) return false;
  if (!SavePngRgba(path, width, height, rgba.data())) {
    *why = "cannot write " + path;
    return false;
  }
  return true;
}

// Loaders leave null entries in their arrays now and then (a RAW file's groups, a
// partly read file): every pointer Assimp hands over is checked before use.
const aiNode* ChildAt(const aiNode* node, unsigned i) {
  return node && node->mChildren && i < node->mNumChildren ? node->mChildren[i] : nullptr;
}

aiMatrix4x4 NodeWorld(const aiNode* n) {
  aiMatrix4x4 m = n->mTransformation;
  for (const aiNode* p = n->mParent; p; p = p->mParent) m = p->mTransformation * m;
  return m;
}

bool Importer::CollectSkeleton() {
  std::set<std::string> used;
  for (unsigned i = 0; i < scene_->mNumMeshes; ++i) {
    const aiMesh* mesh = MeshAt(i);
    for (unsigned b = 0; mesh && b < mesh->mNumBones; ++b)
      if (const aiBone* bone = BoneAt(mesh, b)) used.insert(bone->mName.C_Str());
  }
  if (used.empty()) return true;
  // Each source root of a tree holding a used bone hangs below the extra root, with all
  // of its tree (helper bones too: the clips animate them).
  std::set<const aiNode*> tops;
  for (const std::string& name : used) {
    const aiNode* n = scene_->mRootNode->FindNode(name.c_str());
    if (!n) continue;
    while (n->mParent && n->mParent != scene_->mRootNode) n = n->mParent;
    tops.insert(n);
  }
  // Every other top-level tree that clips animate comes along too (IK helpers).
  for (unsigned i = 0; i < scene_->mRootNode->mNumChildren; ++i) {
    const aiNode* child = ChildAt(scene_->mRootNode, i);
    if (child && child->mNumMeshes == 0) tops.insert(child);
  }
  bones_.push_back({kRootBoneName, "", -1, nullptr, Matrix(), false});
  std::set<std::string> names{kRootBoneName};
  std::vector<std::pair<const aiNode*, int>> stack;
  for (unsigned i = scene_->mRootNode->mNumChildren; i-- > 0;) {
    const aiNode* child = ChildAt(scene_->mRootNode, i);
    if (child && tops.count(child)) stack.push_back({child, 0});
  }
  while (!stack.empty()) {
    auto [node, parent] = stack.back();
    stack.pop_back();
    SkeletonBone bone;
    bone.source = node->mName.C_Str();
    bone.name = SafeName(bone.source, "B");
    while (names.count(bone.name)) bone.name += "_";
    names.insert(bone.name);
    bone.parent = parent;
    bone.node = node;
    bone.topLevel = parent == 0;
    const int index = static_cast<int>(bones_.size());
    boneIndex_[bone.source] = index;
    bones_.push_back(bone);
    for (unsigned i = node->mNumChildren; i-- > 0;)
      if (const aiNode* child = ChildAt(node, i)) stack.push_back({child, index});
  }
  return true;
}

// FBX files state their axes in the scene's metadata; a loader that turned the root
// node has converted them already, and --up given on the command line wins.
void Importer::ReadStatedAxes() {
  const aiMetadata* meta = scene_->mMetaData;
  std::int32_t upAxis = 0, upSign = 1, frontAxis = -1, frontSign = 1;
  if (!meta || !meta->Get("UpAxis", upAxis)) return;
  meta->Get("UpAxisSign", upSign);
  meta->Get("FrontAxis", frontAxis);
  meta->Get("FrontAxisSign", frontSign);
  if (!aiMatrix4x4(aiMatrix3x3(scene_->mRootNode->mTransformation)).IsIdentity()) return;
  int up = options_.up;
  if (!options_.upGiven) {
    if ((upAxis != 1 && upAxis != 2) || upSign != 1) {
      std::fprintf(stderr,
                   "import: warning: the file's up axis (%d, sign %d) is neither +y nor +z; taking %s\n",
                   upAxis, upSign, options_.up == 3 ? "z" : "y");
    } else {
      up = upAxis + 1;
      upStated_ = true;
    }
  }
  const int front = (frontSign < 0 ? -1 : 1) * (frontAxis + 1);
  if (frontAxis >= 0 && frontAxis <= 2 && std::abs(front) != up) statedForward_ = front;
  if (options_.forward && std::abs(options_.forward) == up) {
    std::fprintf(stderr, "import: warning: --forward lies along the file's up axis; taking up as %s\n",
                 options_.up == 3 ? "z" : "y");
    upStated_ = false;
    return;
  }
  options_.up = up;
}

void Importer::ChooseFrame() {
  // Up: y, or z with --up z or when the file says so (loaders keep z up as it is).
  const aiVector3D up = options_.up == 3 ? aiVector3D(0, 0, 1) : aiVector3D(0, 1, 0);
  auto axis = [](int code) {
    const float s = code > 0 ? 1.f : -1.f;
    const int a = std::abs(code);
    return a == 1 ? aiVector3D(s, 0, 0) : a == 2 ? aiVector3D(0, s, 0) : aiVector3D(0, 0, s);
  };
  // Forward: the average of toe minus ankle positions in the source, else --forward,
  // else the file's stated front, else +z (y up) or -y (z up: such files face the
  // viewer of their front view).
  aiVector3D forward = statedForward_     ? axis(statedForward_)
                       : options_.up == 3 ? aiVector3D(0, -1, 0)
                                          : aiVector3D(0, 0, 1);
  bool found = false;
  if (options_.forward == 0) {
    aiVector3D sum(0, 0, 0);
    for (const SkeletonBone& b : bones_) {
      if (!b.node) continue;
      std::string lower = b.source;
      std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
      if (lower.find("toe") == std::string::npos && lower.find("foot_tip") == std::string::npos) continue;
      const aiNode* parent = b.node->mParent;
      if (!parent) continue;
      const aiMatrix4x4 tip = NodeWorld(b.node), base = NodeWorld(parent);
      aiVector3D step(tip.a4 - base.a4, tip.b4 - base.b4, tip.c4 - base.c4);
      step -= up * (step * up);  // along the floor
      sum += step;
      found = true;
    }
    if (found && sum.Length() > 0) {
      // The horizontal axis closest to the feet's direction.
      const int second = options_.up == 3 ? 2 : 3;
      const float b = options_.up == 3 ? sum.y : sum.z;
      forward = std::fabs(sum.x) > std::fabs(b) ? axis(sum.x > 0 ? 1 : -1) : axis(b > 0 ? second : -second);
    }
  } else {
    forward = axis(options_.forward);
  }
  // Source is right-handed: map up to +y, forward to +z and mirror the side axis.
  // Rows of c give engine x, y, z from source coordinates.
  const aiVector3D side = up ^ forward;  // right-handed: up x forward = the source's left
  // Engine x is the character's right (left-handed, facing +z): minus the source's left.
  float(*c)[3] = frame_.m;
  c[0][0] = -side.x, c[0][1] = -side.y, c[0][2] = -side.z;
  c[1][0] = up.x, c[1][1] = up.y, c[1][2] = up.z;
  c[2][0] = forward.x, c[2][1] = forward.y, c[2][2] = forward.z;
  if (rootFolded_) {
    // Engine = c x (root rotation x below-root): the feet above were measured above the root.
    const float r[3][3] = {{rootRotation_.a1, rootRotation_.a2, rootRotation_.a3},
                           {rootRotation_.b1, rootRotation_.b2, rootRotation_.b3},
                           {rootRotation_.c1, rootRotation_.c2, rootRotation_.c3}};
    float folded[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) folded[i][j] = c[i][0] * r[0][j] + c[i][1] * r[1][j] + c[i][2] * r[2][j];
    std::memcpy(frame_.m, folded, sizeof folded);
  }
  std::printf("import: up is source %s%s, forward is source (%g %g %g)%s\n", options_.up == 3 ? "z" : "y",
              upStated_ ? " (stated by the file)" : "", forward.x, forward.y, forward.z,
              options_.forward ? " (given)"
              : found          ? " (from the feet)"
              : statedForward_ ? " (stated by the file)"
                               : " (default)");

  // Scale and floor from the bind-pose vertices, where their nodes put them.
  float lo = 1e30f, hi = -1e30f;
  for (const MeshPlacement& placed : placements_) {
    const aiMesh* mesh = scene_->mMeshes[placed.mesh];
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      const Vector3 p = frame_.Direction(placed.transform * mesh->mVertices[v]);
      lo = std::min(lo, p.y);
      hi = std::max(hi, p.y);
    }
  }
  frame_.scale = hi > lo ? options_.height / (hi - lo) : 1.0f;
  frame_.offset = {0, -lo * frame_.scale, 0};
}

// Every mesh where its nodes put it: a mesh used by several nodes is written once for
// each. Skinned meshes take the transform below the scene's root, as the bones do.
void Importer::PlaceMeshes() {
  const aiMatrix3x3 root(scene_->mRootNode->mTransformation);
  const float scale = aiVector3D(root.a1, root.b1, root.c1).Length();
  if (scale > 0) {
    aiMatrix3x3 r = root;
    for (float* e : {&r.a1, &r.a2, &r.a3, &r.b1, &r.b2, &r.b3, &r.c1, &r.c2, &r.c3}) *e /= scale;
    aiMatrix3x3 rt = r;
    rt.Transpose();
    const aiMatrix3x3 product = rt * r;
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float* p = &product.a1;
    bool orthonormal = r.Determinant() > 0;
    for (int i = 0; i < 9; ++i) orthonormal = orthonormal && std::fabs(p[i] - identity[i]) < 1e-4f;
    if (orthonormal) {
      rootFolded_ = true;
      rootRotation_ = r;
    }
  }
  std::vector<std::pair<const aiNode*, aiMatrix4x4>> stack{{scene_->mRootNode, aiMatrix4x4()}};
  std::vector<bool> skinnedDone(scene_->mNumMeshes, false);
  while (!stack.empty()) {
    auto [node, parentWorld] = stack.back();
    stack.pop_back();
    const aiMatrix4x4 world = parentWorld * node->mTransformation;
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
      const unsigned index = node->mMeshes ? node->mMeshes[i] : 0;
      const aiMesh* mesh = node->mMeshes ? MeshAt(node->mMeshes[i]) : nullptr;
      if (!mesh) continue;
      if (mesh->mNumBones > 0) {
        if (skinnedDone[index]) continue;
        skinnedDone[index] = true;
        aiMatrix4x4 belowRoot;
        for (const aiNode* n = node; n && n != scene_->mRootNode; n = n->mParent)
          belowRoot = n->mTransformation * belowRoot;
        placements_.push_back({index, belowRoot, {}});
      } else {
        aiMatrix4x4 placed = world;
        if (rootFolded_) {
          placed = aiMatrix4x4();
          for (const aiNode* n = node; n && n != scene_->mRootNode; n = n->mParent)
            placed = n->mTransformation * placed;
        }
        placements_.push_back({index, placed, {}});
      }
    }
    for (unsigned i = node->mNumChildren; i-- > 0;)
      if (const aiNode* child = ChildAt(node, i)) stack.push_back({child, world});
  }
  // Meshes no node names (some loaders) stay where they are.
  std::vector<bool> placed(scene_->mNumMeshes, false);
  for (const MeshPlacement& p : placements_) placed[p.mesh] = true;
  for (unsigned i = 0; i < scene_->mNumMeshes; ++i)
    if (!placed[i] && MeshAt(i)) placements_.push_back({i, aiMatrix4x4(), {}});
  for (MeshPlacement& p : placements_) {
    p.normals = aiMatrix3x3(p.transform);
    p.normals.Inverse().Transpose();
  }
}

// A texture the source names, found the way the game finds its files ('\\' as '/',
// any letter case, relative to the source file); a path from another machine that
// does not exist here falls back to its file name next to the source file.
std::string Importer::FindTexture(const std::string& reference, bool given) {
  const fs::path sourceDir = fs::absolute(fs::path(options_.input)).parent_path();
  Vfs vfs(given ? fs::current_path().string() + "/" : sourceDir.string() + "/");
  std::error_code ec;
  std::string path = vfs.DiskPath(reference);
  if (fs::is_regular_file(path, ec)) return path;
  const std::string baseName = GetFileName(reference);
  if (!baseName.empty() && baseName != reference) {
    Vfs nextToSource(sourceDir.string() + "/");
    path = nextToSource.DiskPath(baseName);
    if (fs::is_regular_file(path, ec)) {
      std::fprintf(stderr, "import: warning: texture %s not found, using %s\n", reference.c_str(),
                   path.c_str());
      return path;
    }
  }
  return {};
}

// The material's texture name; empty (with a warning) when there is none to write.
std::string Importer::ExportTexture(const std::string& reference, bool given) {
  auto known = textures_.find(reference);
  if (known != textures_.end()) return known->second;
  std::string& result = textures_[reference];
  const std::string textureDir = options_.outDir + "/Textures";
  fs::create_directories(textureDir);
  std::vector<std::uint8_t> bytes;
  std::string title;
  const aiTexture* embedded = given ? nullptr : scene_->GetEmbeddedTexture(reference.c_str());
  if (embedded) {
    // Named after the model: "*0" is no file name, and a hint may repeat across models.
    title = FileSafe(options_.modelName) + "_tex" + std::to_string(textures_.size() - 1);
    if (embedded->mHeight == 0) {
      bytes.assign(reinterpret_cast<const std::uint8_t*>(embedded->pcData),
                   reinterpret_cast<const std::uint8_t*>(embedded->pcData) + embedded->mWidth);
    } else {
      std::vector<std::uint8_t> rgba(static_cast<std::size_t>(embedded->mWidth) * embedded->mHeight * 4);
      for (std::size_t t = 0; t < rgba.size() / 4; ++t) {
        const aiTexel& texel = embedded->pcData[t];
        rgba[t * 4] = texel.r, rgba[t * 4 + 1] = texel.g, rgba[t * 4 + 2] = texel.b,
                 rgba[t * 4 + 3] = texel.a;
      }
      const std::string path = textureDir + "/" + title + ".png";
      if (!SavePngRgba(path, static_cast<int>(embedded->mWidth), static_cast<int>(embedded->mHeight),
                       rgba.data())) {
        std::fprintf(stderr, "import: warning: cannot write %s\n", path.c_str());
        return result;
      }
      return result = SafeName(title + ".png", "T");
    }
  } else {
    const std::string path = FindTexture(reference, given);
    if (path.empty() || !ReadBytes(path, &bytes)) {
      std::fprintf(stderr, "import: warning: texture %s not found; the material has none\n",
                   reference.c_str());
      return result;
    }
    title = fs::path(path).stem().string();
  }
  const std::string out = textureDir + "/" + title + ".png";
  std::string why;
  if (!WritePng(bytes, out, &why)) {
    std::fprintf(stderr, "import: warning: texture %s: %s; the material has none\n", reference.c_str(),
                 why.c_str());
    return result;
  }
  return result = SafeName(title + ".png", "T");
}

bool Importer::WriteModel() {
  // Bind locals and worlds.
  bindWorld_.assign(bones_.size(), Matrix());
  for (std::size_t i = 1; i < bones_.size(); ++i) {
    SkeletonBone& b = bones_[i];
    b.local = frame_.Transform(b.node->mTransformation, b.topLevel);
    bindWorld_[i] = Matrix::Multiply(b.local, bindWorld_[b.parent]);
  }
  for (std::size_t i = 0; i < bones_.size(); ++i) {
    ModelReader::BoneRecord record;
    record.id = static_cast<int>(i);
    record.name = bones_[i].name;
    record.parent = bones_[i].parent >= 0 ? bones_[bones_[i].parent].name : "";
    record.position = bones_[i].local.t;
    AxisAngle(bones_[i].local, &record.axis, &record.angle);
    model_.bones.push_back(record);
  }

  // Materials: one per source material used.
  for (unsigned i = 0; i < scene_->mNumMaterials; ++i) {
    const aiMaterial* source = scene_->mMaterials ? scene_->mMaterials[i] : nullptr;
    ModelReader::MaterialRecord m;
    aiString name;
    if (source) source->Get(AI_MATKEY_NAME, name);
    m.name = SafeName(name.C_Str(), "M");
    m.ambient[0] = m.ambient[1] = m.ambient[2] = 0.6f;
    aiString tex;
    if (!options_.texture.empty()) {
      m.texture = ExportTexture(options_.texture, true);
    } else if (source && (source->GetTexture(aiTextureType_DIFFUSE, 0, &tex) == AI_SUCCESS ||
                          source->GetTexture(aiTextureType_BASE_COLOR, 0, &tex) == AI_SUCCESS)) {
      m.texture = ExportTexture(tex.C_Str(), false);
    }
    model_.materials.push_back(m);
  }

  for (const MeshPlacement& placed : placements_) {
    const aiMesh* mesh = scene_->mMeshes[placed.mesh];
    ModelReader::SubMesh sub;
    sub.material = mesh->mMaterialIndex < model_.materials.size() ? model_.materials[mesh->mMaterialIndex].name
                                                                  : "Default";
    sub.vertexCount = static_cast<int>(mesh->mNumVertices);
    sub.use32BitIndexes = mesh->mNumVertices > 65535;
    sub.texCoordSets = std::min<int>(mesh->GetNumUVChannels(), 2);
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      ModelReader::Vertex vertex;
      const Vector3 p = frame_.Point(placed.transform * mesh->mVertices[v]);
      Vector3 n =
          mesh->HasNormals() ? frame_.Direction(placed.normals * mesh->mNormals[v]) : Vector3{0, 1, 0};
      n.Normalize();
      vertex.position[0] = p.x, vertex.position[1] = p.y, vertex.position[2] = p.z;
      vertex.normal[0] = n.x, vertex.normal[1] = n.y, vertex.normal[2] = n.z;
      for (int s = 0; s < sub.texCoordSets; ++s) {
        vertex.texCoords[s][0] = mesh->mTextureCoords[s][v].x;
        vertex.texCoords[s][1] =
            options_.flipV ? 1.0f - mesh->mTextureCoords[s][v].y : mesh->mTextureCoords[s][v].y;
      }
      sub.vertices.push_back(vertex);
    }
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3 || !face.mIndices) continue;
      if (std::max({face.mIndices[0], face.mIndices[1], face.mIndices[2]}) >= mesh->mNumVertices) continue;
      // Seen through the left-handed camera the mirrored model keeps the source's
      // counter-clockwise fronts; the engine's fronts are clockwise.
      sub.indices.push_back(face.mIndices[0]);
      sub.indices.push_back(face.mIndices[2]);
      sub.indices.push_back(face.mIndices[1]);
    }
    sub.faceCount = static_cast<int>(sub.indices.size() / 3);
    for (unsigned b = 0; b < mesh->mNumBones; ++b) {
      const aiBone* bone = BoneAt(mesh, b);
      if (!bone || !bone->mWeights) continue;
      auto it = boneIndex_.find(bone->mName.C_Str());
      if (it == boneIndex_.end()) continue;
      for (unsigned w = 0; w < bone->mNumWeights; ++w) {
        if (bone->mWeights[w].mWeight <= 0 || bone->mWeights[w].mVertexId >= mesh->mNumVertices) continue;
        sub.assignments.push_back(
            {bone->mWeights[w].mVertexId, static_cast<std::uint32_t>(it->second), bone->mWeights[w].mWeight});
      }
    }
    sub.hasBoneAssignments = !sub.assignments.empty();
    model_.subMeshes.push_back(std::move(sub));
  }

  int faces = 0;
  for (const ModelReader::SubMesh& sub : model_.subMeshes) faces += sub.faceCount;
  if (faces == 0) {
    std::fprintf(stderr,
                 "import: %s holds no triangles to import (%u meshes, none with faces the loader read); "
                 "nothing was written\n",
                 options_.input.c_str(), scene_->mNumMeshes);
    return false;
  }
  const std::string text = WriteModelDocument(model_);
  const std::string path = options_.outDir + "/" + options_.modelName + ".qmm";
  if (!WriteOutputFile("import", path, text)) return false;
  // Verify with the runtime's own reader.
  ModelReader check;
  if (!check.OpenFromMemory(text)) {
    std::fprintf(stderr, "import: the written model does not read back\n");
    return false;
  }
  std::printf("import: %s: %d sub-meshes, %d bones, %d materials\n", path.c_str(), check.GetSubMeshCount(),
              check.GetBoneCount(), check.GetMaterialCount());
  return true;
}

Matrix Importer::SampleNode(const aiNodeAnim* ch, double t, bool topLevel) const {
  auto lerpKey = [t](const aiVectorKey* keys, unsigned n) {
    if (n == 0) return aiVector3D(0, 0, 0);
    if (t <= keys[0].mTime) return keys[0].mValue;
    for (unsigned i = 1; i < n; ++i) {
      if (keys[i].mTime >= t) {
        const double u = (t - keys[i - 1].mTime) / (keys[i].mTime - keys[i - 1].mTime);
        return keys[i - 1].mValue + (keys[i].mValue - keys[i - 1].mValue) * static_cast<float>(u);
      }
    }
    return keys[n - 1].mValue;
  };
  aiQuaternion q;
  const unsigned nr = ch->mNumRotationKeys;
  if (nr > 0) {
    q = ch->mRotationKeys[nr - 1].mValue;
    if (t <= ch->mRotationKeys[0].mTime) q = ch->mRotationKeys[0].mValue;
    for (unsigned i = 1; i < nr; ++i) {
      if (ch->mRotationKeys[i].mTime >= t && t > ch->mRotationKeys[0].mTime) {
        const double u = (t - ch->mRotationKeys[i - 1].mTime) /
                         (ch->mRotationKeys[i].mTime - ch->mRotationKeys[i - 1].mTime);
        aiQuaternion::Interpolate(q, ch->mRotationKeys[i - 1].mValue, ch->mRotationKeys[i].mValue,
                                  static_cast<float>(u));
        break;
      }
    }
  }
  q.Normalize();
  const aiVector3D p = lerpKey(ch->mPositionKeys, ch->mNumPositionKeys);
  aiMatrix4x4 m(aiVector3D(1, 1, 1), q, p);
  return frame_.Transform(m, topLevel);
}

bool Importer::WriteAnimations() {
  std::vector<ClipChoice> choices = options_.clips;
  if (options_.allClips) {
    for (unsigned i = 0; i < scene_->mNumAnimations; ++i) {
      if (!AnimationAt(i)) continue;
      const std::string clip = AnimationAt(i)->mName.C_Str();
      bool listed = false;
      for (const ClipChoice& c : choices) listed = listed || c.clip == clip;
      if (!listed) choices.push_back({FileSafe(clip), clip, true});
    }
  }
  for (const ClipChoice& choice : choices) {
    const aiAnimation* anim = nullptr;
    for (unsigned i = 0; i < scene_->mNumAnimations; ++i) {
      if (AnimationAt(i) && choice.clip == AnimationAt(i)->mName.C_Str()) anim = AnimationAt(i);
    }
    if (!anim) {
      std::fprintf(stderr, "import: no clip '%s' in %s\n", choice.clip.c_str(), options_.input.c_str());
      return false;
    }
    const double tps = anim->mTicksPerSecond > 0 ? anim->mTicksPerSecond : 25.0;
    AnimationDocument doc;
    doc.name = SafeName(choice.clip, "A");
    doc.frameRate = kFrameRate;
    // Up to the last key: keys beyond the length would be dropped on reading.
    doc.length = static_cast<int>(std::ceil(anim->mDuration / tps * kFrameRate - 1e-3));
    if (doc.length < 0) doc.length = 0;
    for (std::size_t i = 0; i < bones_.size(); ++i) {
      AnimationReader::BasePose pose;
      pose.id = static_cast<int>(i);
      pose.name = bones_[i].name;
      pose.position = bones_[i].local.t;
      AxisAngle(bones_[i].local, &pose.axis, &pose.angle);
      doc.bones.push_back(pose);
    }
    // One track per bone, in bone order; bones the clip leaves alone get an empty one.
    for (std::size_t i = 0; i < bones_.size(); ++i) {
      AnimationReader::Track track;
      track.name = bones_[i].name;
      const aiNodeAnim* channel = nullptr;
      for (unsigned c = 0; c < anim->mNumChannels && i > 0; ++c) {
        const aiNodeAnim* candidate = anim->mChannels ? anim->mChannels[c] : nullptr;
        if (candidate && (candidate->mRotationKeys || !candidate->mNumRotationKeys) &&
            (candidate->mPositionKeys || !candidate->mNumPositionKeys) &&
            bones_[i].source == candidate->mNodeName.C_Str())
          channel = candidate;
      }
      if (channel) {
        std::set<double> times;
        for (unsigned k = 0; k < channel->mNumRotationKeys; ++k)
          times.insert(channel->mRotationKeys[k].mTime);
        for (unsigned k = 0; k < channel->mNumPositionKeys; ++k)
          times.insert(channel->mPositionKeys[k].mTime);
        const Matrix inverseBind = bones_[i].local.InverseRigid();
        for (double ticks : times) {
          const Matrix key = SampleNode(channel, ticks, bones_[i].topLevel);
          // The runtime applies the key before the bind local: key = A x bind.
          const Matrix delta = Matrix::Multiply(key, inverseBind);
          AnimationReader::Keyframe frame;
          frame.time = static_cast<float>(ticks / tps * kFrameRate);
          frame.translation = delta.t;
          AxisAngle(delta, &frame.axis, &frame.angle);
          track.keyframes.push_back(frame);
        }
      }
      doc.tracks.push_back(std::move(track));
    }
    // Named after the database name ("WALK" -> Hero_Walk.qma), or the clip with --all-clips.
    std::string title = FileSafe(choice.name);
    for (std::size_t k = 1; k < title.size(); ++k) title[k] = static_cast<char>(std::tolower(title[k]));
    std::string file = options_.modelName + "_" + title + "." + options_.animExtension;
    if (!options_.animDir.empty()) file = options_.animDir + "/" + file;
    const std::string text = WriteAnimationDocument(doc);
    fs::create_directories(fs::path(options_.outDir + "/" + file).parent_path());
    if (!WriteOutputFile("import", options_.outDir + "/" + file, text)) return false;
    AnimationReader check;
    if (!check.OpenFromMemory(text)) {
      std::fprintf(stderr, "import: the written animation %s does not read back\n", file.c_str());
      return false;
    }
    written_.push_back({choice, file});
  }
  std::printf("import: %zu animations\n", written_.size());
  return true;
}

bool Importer::WriteCollision() {
  if (bones_.size() < 2) return true;
  // Per bone, the bind-pose box (in the bone's frame) of the vertices it mostly moves.
  struct Extent {
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    int count = 0;
  };
  std::vector<Extent> extents(bones_.size());
  for (const ModelReader::SubMesh& sub : model_.subMeshes) {
    for (const ModelReader::BoneAssignment& a : sub.assignments) {
      if (a.weight < 0.5f) continue;
      const float* p = sub.vertices[a.vertex].position;
      const Vector3 local = bindWorld_[a.bone].InverseRigid().TransformPoint({p[0], p[1], p[2]});
      Extent& e = extents[a.bone];
      e.lo = {std::min(e.lo.x, local.x), std::min(e.lo.y, local.y), std::min(e.lo.z, local.z)};
      e.hi = {std::max(e.hi.x, local.x), std::max(e.hi.y, local.y), std::max(e.hi.z, local.z)};
      ++e.count;
    }
  }
  CollisionModel collision;
  for (std::size_t b = 0; b < extents.size(); ++b) {
    const Extent& e = extents[b];
    if (e.count < kMajorBoneVertices) continue;
    std::string lower = bones_[b].source;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    if (lower.find("head") != std::string::npos) {
      const Vector3 size = e.hi - e.lo;
      collision.AddSphere(static_cast<int>(b), (e.lo + e.hi) * 0.5f,
                          0.5f * std::max({size.x, size.y, size.z}));
    } else {
      collision.AddBox(static_cast<int>(b), {0, 0, 0}, e.lo, e.hi);
    }
  }
  const std::string path = options_.outDir + "/" + options_.modelName + ".cmo";
  if (!collision.Save(path)) {
    std::fprintf(stderr, "import: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("import: %s: %d primitives\n", path.c_str(), collision.GetPrimitiveCount());
  return true;
}

bool Importer::WriteDatabase() {
  if (written_.empty() || !options_.database) return true;
  const std::string folder = fs::path(options_.modelPath).parent_path().string();
  AnimationSet set;
  set.model = options_.modelPath;
  std::string listing = "# model " + options_.modelPath + "\n# name file loop\n";
  for (const auto& [choice, file] : written_) {
    const std::string gamePath = folder.empty() ? file : folder + "/" + file;
    set.entries.push_back({choice.name, gamePath, choice.loop});
    listing += choice.name + " " + gamePath + " " + (choice.loop ? "1" : "0") + "\n";
  }
  const std::vector<AnimationSet> sets{set};
  BinaryWriter out;
  out.bytes() = AnimationDatabase::Encode(sets);
  const std::string base = options_.outDir + "/" + options_.modelName;
  if (!WriteOutputFile("import", base + ".anims.txt", listing)) return false;
  if (!WriteOutputFile("import", base + ".adb", out.bytes())) return false;
  std::printf("import: %s.adb and %s.anims.txt: %zu entries\n", base.c_str(), base.c_str(),
              set.entries.size());
  return true;
}

// Assimp passes infinities and NaNs through; written out they would become zeros or
// poison every bound the runtime computes.
bool Importer::CheckFinite() const {
  auto finite = [](const aiVector3D& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  };
  for (unsigned i = 0; i < scene_->mNumMeshes; ++i) {
    const aiMesh* mesh = MeshAt(i);
    if (!mesh) continue;
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      const char* what = !finite(mesh->mVertices[v])                        ? "position"
                         : mesh->HasNormals() && !finite(mesh->mNormals[v]) ? "normal"
                         : mesh->HasTextureCoords(0) && !finite(mesh->mTextureCoords[0][v])
                             ? "texture coordinate"
                             : nullptr;
      if (what) {
        std::fprintf(stderr, "import: %s: mesh %u vertex %u has a %s that is not a finite number\n",
                     options_.input.c_str(), i, v, what);
        return false;
      }
    }
  }
  return true;
}

int Importer::Run() {
  // A file that declares absurd counts makes Assimp allocate until the machine gives up:
  // under the cap the allocation fails and the import ends with a message.
  if (options_.maxMemory && !platform::LimitAddressSpace(options_.maxMemory))
    std::fprintf(stderr, "import: note: no memory limit in this build\n");
  try {
    scene_ = importer_.ReadFile(options_.input, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                                    aiProcess_LimitBoneWeights | aiProcess_GenSmoothNormals);
  } catch (const std::bad_alloc&) {
    scene_ = nullptr;
  }
  const std::string why = importer_.GetErrorString();
  if (!scene_ && (why.empty() || why.find("bad_alloc") != std::string::npos ||
                  why.find("memory") != std::string::npos)) {
    std::fprintf(stderr, "import: %s needs more memory than the --max-memory limit of %llu MB allows\n",
                 options_.input.c_str(), static_cast<unsigned long long>(options_.maxMemory >> 20));
    return 1;
  }
  if (!scene_ || !scene_->mRootNode) {
    std::fprintf(stderr, "import: cannot read %s: %s\n", options_.input.c_str(),
                 why.empty() ? "the loader gave no reason (a damaged file, or a part of its format the loader "
                               "does not read)"
                             : why.c_str());
    return 1;
  }
  if (!CheckFinite()) return 1;
  fs::create_directories(options_.outDir);
  if (!CollectSkeleton()) return 1;
  PlaceMeshes();
  ReadStatedAxes();
  if (std::abs(options_.forward) == options_.up) {
    std::fprintf(stderr, "import: --forward lies along the up axis\n");
    return 2;
  }
  ChooseFrame();
  if (!WriteModel() || !WriteAnimations() || !WriteCollision() || !WriteDatabase()) return 1;
  return 0;
}

int RunImport(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
    if (a == "--name") {
      o.modelName = value();
    } else if (a == "--model-path") {
      o.modelPath = value();
    } else if (a == "--texture") {
      o.texture = value();
    } else if (a == "--height") {
      o.height = std::strtof(value().c_str(), nullptr);
    } else if (a == "--forward") {
      const std::string f = value();
      o.forward = f.size() == 2 && (f[0] == '+' || f[0] == '-') && f[1] >= 'x' && f[1] <= 'z'
                      ? (f[1] - 'x' + 1) * (f[0] == '+' ? 1 : -1)
                      : 0;
      if (!o.forward) {
        std::fprintf(stderr, "import: --forward is +x, -x, +y, -y, +z or -z, got '%s'\n", f.c_str());
        return 2;
      }
    } else if (a == "--up") {
      const std::string u = value();
      if (u != "y" && u != "z") {
        std::fprintf(stderr, "import: --up is y or z, got '%s'\n", u.c_str());
        return 2;
      }
      o.up = u == "z" ? 3 : 2;
      o.upGiven = true;
    } else if (a == "--anim-dir") {
      o.animDir = value();
    } else if (a == "--anim-ext") {
      o.animExtension = value();
    } else if (a == "--max-memory") {
      const std::string size = value();
      o.maxMemory = ParseSize(size);
      if (o.maxMemory == 0 && size != "0") {
        std::fprintf(stderr, "import: --max-memory wants a size such as 4G or 512M, got '%s'\n",
                     size.c_str());
        return 2;
      }
    } else if (a == "--flip-v") {
      o.flipV = true;
    } else if (a == "--no-database") {
      o.database = false;
    } else if (a == "--all-clips") {
      o.allClips = true;
    } else if (a == "--clip") {
      // NAME=Clip, NAME=Clip:once for a clip that does not loop.
      const std::string clipArg = value();
      const std::size_t eq = clipArg.find('=');
      if (eq == std::string::npos) {
        std::fprintf(stderr, "import: --clip wants NAME=Clip[:once], got '%s'\n", clipArg.c_str());
        return 2;
      }
      ClipChoice c{clipArg.substr(0, eq), clipArg.substr(eq + 1), true};
      if (c.clip.size() > 5 && c.clip.compare(c.clip.size() - 5, 5, ":once") == 0) {
        c.clip.resize(c.clip.size() - 5);
        c.loop = false;
      }
      o.clips.push_back(c);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2 || !(o.height > 0)) {
    std::fprintf(stderr,
                 "usage: qmtool import <model file> <out dir> [--name N] [--model-path P] [--texture T]\n"
                 "       [--anim-dir D] [--anim-ext E] [--height H] [--up y|z] [--forward +z|-z|+x|-x|+y|-y] "
                 "[--flip-v] "
                 "[--clip NAME=Clip[:once]]... "
                 "[--all-clips] [--no-database] [--max-memory SIZE (4G)]\n");
    return 2;
  }
  if (o.upGiven && std::abs(o.forward) == o.up) {
    std::fprintf(stderr, "import: --forward lies along the up axis\n");
    return 2;
  }
  o.input = positional[0];
  o.outDir = positional[1];
  if (o.modelName.empty()) o.modelName = fs::path(o.input).stem().string();
  if (o.modelPath.empty()) o.modelPath = o.modelName + ".qmm";
  return Importer(o).Run();
}

const bool registered = RegisterCommand(
    {"import", "<model> <out dir> [options]: model, animations, animation-database entries, collision model",
     &RunImport});

}  // namespace
