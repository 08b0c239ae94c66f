// Shares loaded models and animations among everything that shows them. Log tag
// "MODEL3DDICT".
//
// A model is loaded once per file name (without regard to case) with its materials,
// textures (from the "Textures/" folder next to it), driver meshes for every level of
// detail ("_l1.qmm", "_l2.qmm", ... until one is missing or of another version) and its
// bind skeleton; each request gets a new Clump sharing the meshes and owning a copy of
// the skeleton. Models stay loaded until Clear. Animations are shared by file base name
// and live while referenced.
//
// Beyond the file checks, a skeleton whose parent links loop, or a skinned sub-mesh
// naming a bone the skeleton lacks, refuses the model (a level-of-detail file with such
// a sub-mesh ends the level list instead).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "render/model_store.h"

class Animation;
class Clump;
class Engine;
class Material;
class Mesh;
class ModelReader;
class Skeleton;

class Model3DDictionary : public ModelStore {
 public:
  static constexpr int kModelVersion = 1;
  static constexpr int kAnimationVersion = 1;

  // Meshes, materials and textures come from the engine, which queues the clumps.
  explicit Model3DDictionary(Engine* engine);
  ~Model3DDictionary() override;

  Clump* CreateClump(const std::string& fileName);
  void ReleaseClump(Clump* clump) override;
  Animation* AddAnimation(const std::string& fileName);
  void RemoveAnimation(Animation* animation);
  void UpdateAnimations(float dt);
  void UpdatePoses();
  void Clear() override;

  // The engine's names for the same operations.
  Clump* LoadModel(const std::string& name) override { return CreateClump(name); }
  Animation* LoadAnimation(const std::string& name) override { return AddAnimation(name); }
  void ReleaseAnimation(Animation* animation) override { RemoveAnimation(animation); }
  void UpdateModels() override { UpdatePoses(); }
  void UpdateModels(float dt) override { UpdateAnimations(dt); }

  int GetModelCount() const { return static_cast<int>(models_.size()); }
  int GetAnimationCount() const { return static_cast<int>(animations_.size()); }
  // Levels of detail of the model loaded under that name (0 when not loaded).
  int GetLevelCount(const std::string& fileName) const;
  int GetInstanceCount(const std::string& fileName) const;

 private:
  struct Level {
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<Mesh*> meshes;  // adopted by the engine; released at Clear
  };
  struct ModelRecord;

  Clump* LoadModel3D(const std::string& fileName);
  bool LoadLevel(const ModelReader& reader, const std::string& folder, Skeleton* skeleton, Level* level,
                 bool quiet);
  Clump* NewInstance(ModelRecord& record);
  void ReleaseLevel(Level& level);
  void DestroyRecord(ModelRecord& record);
  const ModelRecord* Find(const std::string& fileName) const;

  Engine* engine_;
  std::vector<std::unique_ptr<ModelRecord>> models_;
  std::vector<std::unique_ptr<Animation>> animations_;
};

// Makes the engine create this dictionary when it starts.
void RegisterModel3DDictionary();
