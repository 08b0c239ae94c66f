// A tree of named bones with their bind pose and the animation playing on them. Log
// tag "SKELETON".
//
// World transforms are computed from the root down: world = animation x local x parent
// world (row vectors, the left factor applies first). The skin matrix of bone i, which
// the driver meshes deform vertices with, is inverse bind i x world i.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/math.h"
#include "core/name_index.h"
#include "models/animation.h"
#include "render/skin.h"

class Skeleton;

class Bone {
 public:
  explicit Bone(std::string name) : name_(std::move(name)) {}

  const std::string& GetName() const { return name_; }
  Bone* GetParent() const { return parent_; }
  Bone* GetFirstChild() const { return firstChild_; }
  Bone* GetNextSibling() const { return nextSibling_; }
  // Appends child at the end of the child chain. Refused (false) when the child already
  // has a parent or is this bone or one of its ancestors, so the links stay a tree.
  bool AddChild(Bone* child);

  Matrix localTransform;
  Matrix animationTransform;
  Matrix worldTransform;
  Matrix inverseBindTransform;
  Matrix correctionTransform;
  int trackIndex = -1;

 private:
  friend class Skeleton;
  std::string name_;
  Bone* parent_ = nullptr;
  Bone* firstChild_ = nullptr;
  Bone* lastChild_ = nullptr;
  Bone* nextSibling_ = nullptr;
  int index_ = -1;
  Skeleton* owner_ = nullptr;
};

class Skeleton final : public SkinPose {
 public:
  Skeleton() = default;
  ~Skeleton();
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  // The first bone added is the root.
  Bone* AddBone(std::unique_ptr<Bone> bone);
  int BoneCount() const override { return static_cast<int>(bones_.size()); }
  Bone* GetBone(int index) const { return bones_[index].get(); }
  Bone* GetRoot() const { return bones_.empty() ? nullptr : bones_[0].get(); }
  Bone* FindBone(std::string_view name) const;
  int FindBoneIndex(std::string_view name) const;
  // Bones the root's tree does not reach (a parent loop keeps them out).
  int UnreachableBoneCount() const;

  // While an animation plays, the pose comes from what Update sampled (the bones'
  // animation and local transforms are folded into the skeleton's own keyframes at
  // SetAnimation); otherwise from each bone's animation x local transform.
  void UpdatePose();
  void Update(float dt);
  // False (bind pose kept, logged) when a bone has no track or the animation's base
  // pose lists fewer bones than the skeleton.
  bool SetAnimation(const Animation* animation, bool loop);
  std::unique_ptr<Skeleton> Clone() const;
  void SaveBindPose();
  void RestoreBindPose();

  const Animation* GetAnimation() const { return animation_; }
  float GetTime() const { return time_; }
  bool IsLooping() const { return loop_; }

  // Skin matrix of every bone (inverse bind x world), in bone order; out holds
  // BoneCount() matrices.
  void GetSkinMatrices(Matrix* out) const override;

 private:
  friend class Bone;
  void RebuildOrder() const;
  void FoldKeyframes();
  // The root of the tree the bone of that index hangs in.
  int TreeRoot(int index);

  std::vector<std::unique_ptr<Bone>> bones_;
  std::vector<Matrix> bindPose_;
  const Animation* animation_ = nullptr;
  float time_ = 0;
  bool loop_ = true;
  // Bones reachable from the root, parents before children, in child-chain order, each
  // with its parent's index (-1 for the root).
  struct PoseStep {
    int bone;
    int parent;
  };
  mutable std::vector<PoseStep> order_;
  // The pose loop's own copy of every world transform, in bone order: rotation rows and
  // translation, four lanes each.
  struct alignas(16) PoseRows {
    float lanes[16];
  };
  std::vector<PoseRows> worldRows_;
  // The animation playing, as this skeleton samples it: every bone's keyframes with its
  // base pose applied after them (so that a sample is animation x local already), one
  // run per bone in bone order; the base pose itself, which holds before the first
  // keyframe; where each bone's last search ended.
  struct KeyRun {
    int first;
    int count;
  };
  std::vector<Animation::Keyframe> keys_;
  std::vector<KeyRun> keyRuns_;
  std::vector<Animation::RestPose> restPoses_;
  std::vector<int> cursors_;
  // Four bones a group, one lane a bone: each bone's pair of keyframes with the times it
  // holds for (searched again only when the time leaves them), and the sample as rows
  // of animation x local: the rotation rows' nine values, then the translation.
  struct alignas(16) LocalLanes {
    Animation::Lanes m[12];
  };
  std::vector<Animation::KeyPairLanes> keyPairs_;
  std::vector<float> pairFrom_, pairUntil_;
  std::vector<LocalLanes> sampledLocals_;
  std::size_t sampledBones_ = 0;  // bones the above were made for; 0 when none
  // Every bone's parent index (-1 for the root); set when the root's tree holds every
  // bone and each parent comes before its children in bone order, so that the pose
  // can run in bone order, four sampled bones at a time.
  mutable std::vector<int> parentInBoneOrder_;
  mutable bool orderDirty_ = true;
  // Union-find over bone indices towards each tree's root, so that AddChild refuses a
  // loop without walking up a long chain every time.
  std::vector<int> treeRoot_;
  // First bone of each name, extended to new bones at the next look-up.
  mutable NameIndex names_;
  mutable std::size_t named_ = 0;
};
