/*
 * Loads model and animation files once, keeps the results in two lists, and builds a new Clump
 * from the stored record for each request. A model goes from ModelReader through BuildSkeleton and
 * LoadLevel into a ModelRecord, which NewInstance then turns into clumps that share its meshes but
 * pose a skeleton of their own. Animations are counted by reference, while models and their meshes
 * stay until Clear. Teardown order matters throughout: instances go before the meshes they show,
 * meshes before the materials they borrow, and models before animations.
 */
#include "models/model_dictionary.h"

#include <algorithm>
#include <cstdio>

#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"
#include "models/animation.h"
#include "models/animation_reader.h"
#include "models/clump.h"
#include "models/mesh_description.h"
#include "models/model_reader.h"
#include "models/skeleton.h"
#include "render/engine.h"
#include "render/material.h"
#include "render/mesh.h"

namespace {

constexpr const wchar_t* kTag = L"MODEL3DDICT";
constexpr int kMaxDetailLevels = 64;

bool IsZero(const Vector3& v) {
  return v.x == 0 && v.y == 0 && v.z == 0;
}

// A zero axis gives no direction to turn about, so the rotation is skipped and the position alone
// is applied. BonePose leaves the axis at zero when a bone has no ".Rotation".
Matrix AxisAngleThenTranslate(const Vector3& axis, float angle, const Vector3& position) {
  Matrix m;
  if (!IsZero(axis)) m.Rotate(axis, angle, TransformMode::Set);
  m.Translate(position, TransformMode::Parent);
  return m;
}

// The bind skeleton of the file: bones in file order, each below the bone its parent
// name gives (the root when the name is empty or unknown). Null on a parent loop.
std::unique_ptr<Skeleton> BuildSkeleton(const ModelReader& reader, const std::string& fileName) {
  auto skeleton = std::make_unique<Skeleton>();
  // All bones are added before any is linked, because a bone may name a parent that comes later in
  // the file.
  for (int i = 0; i < reader.GetBoneCount(); ++i) {
    const ModelReader::BoneRecord& record = reader.GetBone(i);
    Bone* bone = skeleton->AddBone(std::make_unique<Bone>(record.name));
    bone->localTransform = AxisAngleThenTranslate(record.axis, record.angle, record.position);
  }
  // Bone 0 is left out, so a parent name in its record has no effect. An unknown parent name is
  // not an error; that bone hangs below the root.
  for (int i = 1; i < reader.GetBoneCount(); ++i) {
    const std::string& parentName = reader.GetBone(i).parent;
    Bone* parent = parentName.empty() ? nullptr : skeleton->FindBone(parentName);
    if (!parent) parent = skeleton->GetRoot();
    if (!parent->AddChild(skeleton->GetBone(i))) {
      WriteLog(kTag, L"ERROR The bone hierarchy of %ls loops at bone '%ls'.", Widen(fileName).c_str(),
               Widen(reader.GetBone(i).name).c_str());
      return nullptr;
    }
  }
  // Links can all be accepted and still leave bones that the root does not lead to. Such bones
  // would be missed by a walk from the root, so the model is refused.
  if (skeleton->UnreachableBoneCount() != 0) {
    WriteLog(kTag, L"ERROR The bone hierarchy of %ls loops.", Widen(fileName).c_str());
    return nullptr;
  }
  // World transforms have to be computed first, since each inverse bind transform is taken from
  // the bone's world transform in this rest pose.
  skeleton->UpdatePose();
  for (int i = 0; i < skeleton->BoneCount(); ++i) {
    Bone* bone = skeleton->GetBone(i);
    bone->inverseBindTransform = bone->worldTransform.InverseRigid();
  }
  skeleton->SaveBindPose();
  return skeleton;
}

}  // namespace

// The instances come last so that, even without DestroyRecord, member destruction in reverse order
// removes them before the levels and the skeleton.
struct Model3DDictionary::ModelRecord {
  std::string name;
  std::unique_ptr<Skeleton> skeleton;
  std::vector<Level> levels;  // 0 is the model itself
  int instanceCount = 0;
  std::vector<std::unique_ptr<Clump>> instances;
};

Model3DDictionary::Model3DDictionary(Engine* engine) : engine_(engine) {}

Model3DDictionary::~Model3DDictionary() {
  Clear();
}

// The whole name is compared, folder included. "a/b.qmm" finds "A/B.QMM", but the same file
// reached by another path counts as a separate model.
const Model3DDictionary::ModelRecord* Model3DDictionary::Find(const std::string& fileName) const {
  for (const auto& record : models_) {
    if (EqualsNoCase(record->name, fileName)) return record.get();
  }
  return nullptr;
}

int Model3DDictionary::GetLevelCount(const std::string& fileName) const {
  const ModelRecord* r = Find(fileName);
  return r ? static_cast<int>(r->levels.size()) : 0;
}

int Model3DDictionary::GetInstanceCount(const std::string& fileName) const {
  const ModelRecord* r = Find(fileName);
  return r ? r->instanceCount : 0;
}

// A failed load leaves no record behind, so the next request for that name reads the file again.
Clump* Model3DDictionary::CreateClump(const std::string& fileName) {
  if (const ModelRecord* r = Find(fileName)) return NewInstance(const_cast<ModelRecord&>(*r));
  return LoadModel3D(fileName);
}

// The bone check runs before anything is created, so a refusal leaves the level empty. Materials
// must be complete before the meshes are made, because each mesh borrows a pointer from
// level->materials. A false result means the level is refused; a missing texture, material or
// single mesh does not cause one.
bool Model3DDictionary::LoadLevel(const ModelReader& reader, const std::string& folder, Skeleton* skeleton,
                                  Level* level, bool quiet) {
  Engine* engine = engine_;
  if (!engine) {
    WriteLog(kTag, L"ERROR No render engine to create meshes with.");
    return false;
  }
  // Skinned meshes must not name bones the shared skeleton lacks.
  for (int i = 0; i < reader.GetSubMeshCount(); ++i) {
    // Indices start at 0: with 20 bones a highest index of 19 passes and 20 is refused. Without a
    // skeleton the check is skipped, because the meshes are then filled with a bone count of 0 and
    // carry no influences.
    if (reader.HasBoneAssignments(i) && skeleton && reader.GetMaxBoneIndex(i) >= skeleton->BoneCount()) {
      if (!quiet) {
        WriteLog(kTag, L"ERROR Sub-mesh %d names bone %d; the skeleton has %d bones.", i,
                 reader.GetMaxBoneIndex(i), skeleton->BoneCount());
      }
      return false;
    }
  }

  for (int i = 0; i < reader.GetMaterialCount(); ++i) {
    const ModelReader::MaterialRecord& record = reader.GetMaterial(i);
    std::unique_ptr<Material> material = engine->NewMaterial();
    // The engine may supply a material of its own kind; when it returns none, the plain Material
    // stands in.
    if (!material) material = std::make_unique<Material>(engine);
    material->SetName(record.name);
    material->SetAmbient({record.ambient[0], record.ambient[1], record.ambient[2], 1.0f});
    material->SetDiffuse({record.diffuse[0], record.diffuse[1], record.diffuse[2], record.diffuse[3]});
    material->SetSpecular({record.specular[0], record.specular[1], record.specular[2], record.specular[3]});
    if (!record.texture.empty()) {
      Texture* texture = engine->LoadTexture(folder + "Textures/" + record.texture);
      if (texture) {
        material->SetTexture(texture);
        // SetTexture took a count of its own.
        engine->ReleaseTexture(texture);
      } else {
        WriteLog(kTag, L"Unable to load texture %ls of material %ls", Widen(record.texture).c_str(),
                 Widen(record.name).c_str());
      }
    }
    level->materials.push_back(std::move(material));
  }

  // One description is refilled for each sub-mesh, so Create has to be done with its arrays before
  // the next turn of the loop.
  MeshDescription description;
  for (int i = 0; i < reader.GetSubMeshCount(); ++i) {
    // The level's materials are the reader's, in its order, so its index finds them.
    const std::string& wanted = reader.GetMeshMaterialName(i);
    const int found = reader.FindMaterialIndex(wanted);
    Material* material = found < 0 ? nullptr : level->materials[static_cast<std::size_t>(found)].get();
    if (!material) WriteLog(kTag, L"Material %ls not found.", Widen(wanted).c_str());
    Mesh* mesh = engine->CreateMesh();
    if (!mesh) continue;
    description.Fill(reader, i, material, skeleton ? skeleton->BoneCount() : 0);
    if (!mesh->Create(description.Data())) {
      WriteLog(kTag, L"ERROR Unable to create the mesh of sub-mesh %d.", i);
      engine->ReleaseMesh(mesh);
      // A mesh that fails is left out and the level goes on without it, so positions in
      // level->meshes need not match sub-mesh numbers.
      continue;
    }
    level->meshes.push_back(mesh);
  }
  return true;
}

// The record joins models_ only after the main file has loaded in full, so a failure on the way
// leaves the dictionary unchanged. The further levels are optional: the first one that cannot be
// used ends the list, and the levels before it are kept.
Clump* Model3DDictionary::LoadModel3D(const std::string& fileName) {
  const std::string folder = GetDirectory(fileName);
  ModelReader reader;
  if (!reader.Open(fileName)) {
    WriteLog(kTag, L"Failed to read the file.");
    return nullptr;
  }
  if (reader.GetVersion() != kModelVersion) {
    WriteLog(kTag, L"Invalid clump version: %d. Current version: %d.", reader.GetVersion(), kModelVersion);
    return nullptr;
  }

  auto record = std::make_unique<ModelRecord>();
  record->name = fileName;
  if (reader.GetBoneCount() > 0) {
    record->skeleton = BuildSkeleton(reader, fileName);
    if (!record->skeleton) return nullptr;
  }
  record->levels.emplace_back();
  if (!LoadLevel(reader, folder, record->skeleton.get(), &record->levels[0], false)) {
    DestroyRecord(*record);
    return nullptr;
  }

  const std::string base = folder + GetFileTitle(fileName);
  // For "models/knight.qmm" this tries "models/knight_l1.qmm", then "models/knight_l2.qmm", and so
  // on. A gap ends the search, so "_l3" is not looked for when "_l2" is missing.
  for (int n = 1; n <= kMaxDetailLevels; ++n) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_l%d.qmm", n);
    const std::string levelName = base + suffix;
    Vfs* vfs = GetVfs();
    if (!vfs || !vfs->Exists(levelName)) break;
    ModelReader levelReader;
    if (!levelReader.Open(levelName) || levelReader.GetVersion() != kModelVersion) break;
    Level level;
    // Further levels are checked against the main model's skeleton; bones listed in their own
    // files are not used to build one.
    if (!LoadLevel(levelReader, folder, record->skeleton.get(), &level, false)) {
      ReleaseLevel(level);
      break;
    }
    record->levels.push_back(std::move(level));
  }

  models_.push_back(std::move(record));
  WriteLog(kTag, L"Model '%ls' added to dictionary.", Widen(fileName).c_str());
  return NewInstance(*models_.back());
}

// Sorts each level's meshes into nodes by blend mode. Opaque meshes share one node, alpha-tested
// meshes share another, and each remaining mesh gets its own. For meshes that are opaque, blended,
// opaque and tested, the nodes hold meshes 0 and 2, then 3, then 1. A mesh without a material
// counts as opaque.
Clump* Model3DDictionary::NewInstance(ModelRecord& record) {
  auto clump = std::make_unique<Clump>(engine_);
  auto distribute = [&](int levelIndex) {
    std::unique_ptr<ModelNode> opaque, tested;
    std::vector<std::unique_ptr<ModelNode>> own;
    for (Mesh* mesh : record.levels[levelIndex].meshes) {
      const int mode = mesh->GetMaterial() ? mesh->GetMaterial()->GetBlendMode() : kBlendOpaque;
      std::unique_ptr<ModelNode>* shared = mode == kBlendOpaque        ? &opaque
                                           : mode == kBlendAlphaTested ? &tested
                                                                       : nullptr;
      if (shared) {
        if (!*shared) *shared = std::make_unique<ModelNode>(engine_);
        (*shared)->AddMesh(mesh);
      } else {
        own.push_back(std::make_unique<ModelNode>(engine_));
        own.back()->AddMesh(mesh);
      }
    }
    if (opaque) clump->AddNode(levelIndex, std::move(opaque));
    if (tested) clump->AddNode(levelIndex, std::move(tested));
    for (auto& node : own) clump->AddNode(levelIndex, std::move(node));
  };
  distribute(0);
  // Each instance gets a clone, so playing an animation on one does not move the others or disturb
  // the record's bind pose.
  if (record.skeleton) clump->SetSkeleton(record.skeleton->Clone());
  ++record.instanceCount;
  for (std::size_t n = 1; n < record.levels.size(); ++n) {
    // Level 0 is filled without this call; each further level is added before nodes are placed
    // under its index.
    clump->AddLevel();
    distribute(static_cast<int>(n));
  }
  record.instances.push_back(std::move(clump));
  return record.instances.back().get();
}

// Destroys the clump, so the caller's pointer is dead afterwards. A null or unknown pointer
// matches nothing and is ignored. The record stays loaded even when its last instance goes, which
// lets a later request skip the file.
void Model3DDictionary::ReleaseClump(Clump* clump) {
  for (auto& record : models_) {
    auto it = std::find_if(record->instances.begin(), record->instances.end(),
                           [clump](const std::unique_ptr<Clump>& c) { return c.get() == clump; });
    if (it != record->instances.end()) {
      --record->instanceCount;
      record->instances.erase(it);
      return;
    }
  }
}

void Model3DDictionary::ReleaseLevel(Level& level) {
  Engine* engine = engine_;
  for (Mesh* mesh : level.meshes) {
    if (engine) engine->ReleaseMesh(mesh);
  }
  level.meshes.clear();
  // Meshes keep borrowed material pointers; they are gone by now unless an instance
  // outlives its record, which Clear rules out by destroying the instances first.
  level.materials.clear();
}

// Also used for a record that LoadModel3D gives up on, so it has to cope with empty lists and a
// missing skeleton.
void Model3DDictionary::DestroyRecord(ModelRecord& record) {
  record.instances.clear();
  for (Level& level : record.levels) ReleaseLevel(level);
  record.levels.clear();
  record.skeleton.reset();
}

// The key is the file title without its folder, so two files of the same title in different
// folders share whichever was loaded first. Each successful call takes one reference and needs one
// RemoveAnimation to match it.
Animation* Model3DDictionary::AddAnimation(const std::string& fileName) {
  const std::string name = GetFileTitle(fileName);
  for (const auto& a : animations_) {
    if (EqualsNoCase(a->GetName(), name)) {
      ++a->refCount;
      return a.get();
    }
  }
  AnimationReader reader;
  if (!reader.Open(fileName)) {
    WriteLog(kTag, L"Failed to read the animation file.");
    return nullptr;
  }
  if (reader.GetVersion() != kAnimationVersion) {
    WriteLog(kTag, L"Invalid animation version: %d. Current version: %d.", reader.GetVersion(),
             kAnimationVersion);
    return nullptr;
  }
  // The reader refuses a frame rate of 0, so the division is safe.
  const float rate = static_cast<float>(reader.GetFrameRate());
  auto animation = std::make_unique<Animation>();
  animation->SetName(name);
  // Lengths and key times are stored in frames and divided by the rate: a length of 60 at a rate
  // of 30 becomes 2, and a key at 45 lands at 1.5.
  animation->SetLength(static_cast<float>(reader.GetLength()) / rate);
  for (int i = 0; i < reader.GetBoneCount(); ++i) {
    const AnimationReader::BasePose& pose = reader.GetBasePose(i);
    Vector3 position = pose.position;
    // The root keeps only its height; its place on the floor is the instance's.
    if (i == 0) position.x = position.z = 0;
    animation->AddBasePose(position, pose.axis, pose.angle);
  }
  for (int t = 0; t < reader.GetTrackCount(); ++t) {
    const int track = animation->AddTrack(reader.GetTrackName(t));
    for (const AnimationReader::Keyframe& key : reader.GetTrack(t).keyframes) {
      animation->AddKeyframe(track, key.time / rate, key.translation, key.axis, key.angle);
    }
  }
  animations_.push_back(std::move(animation));
  WriteLog(kTag, L"Animation '%ls' added to dictionary.", Widen(name).c_str());
  return animations_.back().get();
}

// Drops one reference and destroys the animation when none is left. A pointer that is not in the
// list is ignored.
void Model3DDictionary::RemoveAnimation(Animation* animation) {
  auto it = std::find_if(animations_.begin(), animations_.end(),
                         [animation](const std::unique_ptr<Animation>& a) { return a.get() == animation; });
  if (it == animations_.end()) return;
  if (--(*it)->refCount > 0) return;
  WriteLog(kTag, L"Animation '%ls' removed from dictionary.", Widen((*it)->GetName()).c_str());
  // No instance may keep playing what is about to go.
  for (auto& record : models_) {
    for (auto& clump : record->instances) {
      if (clump->GetSkeleton() && clump->GetSkeleton()->GetAnimation() == animation) clump->StopAnimation();
    }
  }
  animations_.erase(it);
}

// Advances only the skeletons that have an animation set; UpdatePoses, by contrast, covers each
// instance with a skeleton, playing or not.
void Model3DDictionary::UpdateAnimations(float dt) {
  for (auto& record : models_) {
    for (auto& clump : record->instances) {
      if (Skeleton* s = clump->GetSkeleton(); s && s->GetAnimation()) s->Update(dt);
    }
  }
}

void Model3DDictionary::UpdatePoses() {
  for (auto& record : models_) {
    for (auto& clump : record->instances) {
      if (Skeleton* s = clump->GetSkeleton()) s->UpdatePose();
    }
  }
}

// Destroys instances and animations even if callers still hold pointers to them, whatever the
// reference counts say. Models go first because their skeletons may still point at an animation.
void Model3DDictionary::Clear() {
  for (auto& record : models_) {
    WriteLog(kTag, L"Model '%ls' removed from dictionary.", Widen(record->name).c_str());
    DestroyRecord(*record);
  }
  models_.clear();
  animations_.clear();
}

// Only stores the factory; the dictionary is built when the factory is called. It keeps the
// engine's address and uses it again in Clear, so the engine must still be usable when the
// dictionary is destroyed.
void RegisterModel3DDictionary() {
  SetModelStoreFactory([](Engine& engine) -> std::unique_ptr<ModelStore> {
    return std::make_unique<Model3DDictionary>(&engine);
  });
}
