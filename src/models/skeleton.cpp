#include "models/skeleton.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/text.h"
#include "models/animation.h"

namespace {

constexpr const wchar_t* kTag = L"SKELETON";

bool IsZero(const Vector3& v) {
  return v.x == 0 && v.y == 0 && v.z == 0;
}

// a x b for the pose loop, in single precision (Matrix::Multiply works in double).
void MultiplyInto(const Matrix& a, const Matrix& b, Matrix* out) {
  const float* x = a.r;
  const float* y = b.r;
  float r[9];
  for (int i = 0; i < 3; ++i) {
    r[i * 3 + 0] = x[i * 3] * y[0] + x[i * 3 + 1] * y[3] + x[i * 3 + 2] * y[6];
    r[i * 3 + 1] = x[i * 3] * y[1] + x[i * 3 + 1] * y[4] + x[i * 3 + 2] * y[7];
    r[i * 3 + 2] = x[i * 3] * y[2] + x[i * 3 + 1] * y[5] + x[i * 3 + 2] * y[8];
  }
  const Vector3 t{a.t.x * y[0] + a.t.y * y[3] + a.t.z * y[6] + b.t.x,
                  a.t.x * y[1] + a.t.y * y[4] + a.t.z * y[7] + b.t.y,
                  a.t.x * y[2] + a.t.y * y[5] + a.t.z * y[8] + b.t.z};
  for (int k = 0; k < 9; ++k) out->r[k] = r[k];
  out->t = t;
}

}  // namespace

bool Bone::AddChild(Bone* child) {
  if (!child || child->parent_ || child == this) return false;
  // The child has no parent, so it is the root of its own tree: it is an ancestor of
  // this bone exactly when it is the root of this bone's tree.
  const bool sameSkeleton = owner_ && child->owner_ == owner_;
  if (sameSkeleton) {
    if (owner_->TreeRoot(index_) == child->index_) return false;
  } else {
    for (Bone* b = parent_; b; b = b->parent_) {
      if (b == child) return false;
    }
  }
  // The root of another tree may have children, but must not be an ancestor of us,
  // which the walk above already rules out.
  child->parent_ = this;
  child->nextSibling_ = nullptr;
  if (lastChild_) {
    lastChild_->nextSibling_ = child;
  } else {
    firstChild_ = child;
  }
  lastChild_ = child;
  if (sameSkeleton) owner_->treeRoot_[static_cast<std::size_t>(child->index_)] = owner_->TreeRoot(index_);
  if (owner_) owner_->orderDirty_ = true;
  return true;
}

Skeleton::~Skeleton() = default;

Bone* Skeleton::AddBone(std::unique_ptr<Bone> bone) {
  bone->index_ = static_cast<int>(bones_.size());
  bone->owner_ = this;
  treeRoot_.push_back(bone->index_);
  bones_.push_back(std::move(bone));
  orderDirty_ = true;
  return bones_.back().get();
}

Bone* Skeleton::FindBone(std::string_view name) const {
  int i = FindBoneIndex(name);
  return i < 0 ? nullptr : bones_[i].get();
}

int Skeleton::FindBoneIndex(std::string_view name) const {
  for (; named_ < bones_.size(); ++named_) names_.Add(bones_[named_]->GetName(), static_cast<int>(named_));
  return names_.Find(name);
}

int Skeleton::TreeRoot(int index) {
  int root = index;
  while (treeRoot_[static_cast<std::size_t>(root)] != root) root = treeRoot_[static_cast<std::size_t>(root)];
  while (treeRoot_[static_cast<std::size_t>(index)] != root) {
    const int next = treeRoot_[static_cast<std::size_t>(index)];
    treeRoot_[static_cast<std::size_t>(index)] = root;
    index = next;
  }
  return root;
}

void Skeleton::RebuildOrder() const {
  order_.clear();
  if (bones_.empty()) return;
  // Depth first in child-chain order, without recursion so that deep chains are safe.
  std::vector<Bone*> stack{bones_[0].get()};
  while (!stack.empty() && order_.size() < bones_.size()) {
    Bone* bone = stack.back();
    stack.pop_back();
    order_.push_back(bone);
    std::size_t mark = stack.size();
    for (Bone* c = bone->firstChild_; c; c = c->nextSibling_) stack.push_back(c);
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
  }
  orderDirty_ = false;
}

int Skeleton::UnreachableBoneCount() const {
  if (orderDirty_) RebuildOrder();
  return static_cast<int>(bones_.size() - order_.size());
}

void Skeleton::UpdatePose() {
  if (bones_.empty()) return;
  if (orderDirty_) RebuildOrder();
  for (Bone* bone : order_) {
    MultiplyInto(bone->animationTransform, bone->localTransform, &bone->worldTransform);
    if (bone->parent_)
      MultiplyInto(bone->worldTransform, bone->parent_->worldTransform, &bone->worldTransform);
  }
}

void Skeleton::SaveBindPose() {
  bindPose_.clear();
  bindPose_.reserve(bones_.size());
  for (const auto& bone : bones_) bindPose_.push_back(bone->localTransform);
}

void Skeleton::RestoreBindPose() {
  for (std::size_t i = 0; i < bones_.size(); ++i) {
    if (i < bindPose_.size()) bones_[i]->localTransform = bindPose_[i];
    bones_[i]->animationTransform.SetIdentity();
  }
  UpdatePose();
  for (const auto& bone : bones_) {
    bone->inverseBindTransform = bone->worldTransform.InverseRigid();
    bone->correctionTransform.SetIdentity();
  }
  // The bind pose also ends the current animation. The clump's StopAnimation is this
  // call: were the animation kept, the next Update would sample its tracks onto the
  // bind pose again, and a failed SetAnimation would leave half-matched tracks behind.
  animation_ = nullptr;
  time_ = 0;
  for (const auto& bone : bones_) bone->trackIndex = -1;
}

bool Skeleton::SetAnimation(const Animation* animation, bool loop) {
  RestoreBindPose();
  loop_ = loop;
  if (!animation) return false;
  std::vector<Matrix> bindWorlds;
  bindWorlds.reserve(bones_.size());
  for (const auto& bone : bones_) bindWorlds.push_back(bone->worldTransform);

  if (animation->GetBasePoseCount() < BoneCount()) {
    WriteLog(kTag, L"ERROR Animation '%ls' poses %d bones, the skeleton has %d.",
             Widen(animation->GetName()).c_str(), animation->GetBasePoseCount(), BoneCount());
    return false;
  }
  for (const auto& bone : bones_) {
    bone->trackIndex = animation->FindTrack(bone->GetName());
    if (bone->trackIndex < 0) {
      WriteLog(kTag, L"ERROR Unable to find bone '%ls' in animation.", Widen(bone->GetName()).c_str());
      // Back to the bind pose in every respect, tracks included.
      RestoreBindPose();
      return false;
    }
  }
  animation_ = animation;
  time_ = 0;
  for (std::size_t j = 0; j < bones_.size(); ++j) {
    const Animation::Pose& pose = animation->BasePose(static_cast<int>(j));
    Matrix local;
    if (!IsZero(pose.axis)) local.Rotate(pose.axis, pose.angle, TransformMode::Set);
    local.Translate(pose.position, TransformMode::Parent);
    bones_[j]->localTransform = local;
  }
  UpdatePose();
  if (!bones_.empty()) bones_[0]->correctionTransform.SetIdentity();
  for (std::size_t j = 0; j < bones_.size(); ++j) {
    Bone& bone = *bones_[j];
    bone.correctionTransform = Matrix::Multiply(bindWorlds[j].InverseRigid(), bone.worldTransform);
    bone.inverseBindTransform =
        Matrix::Multiply(bone.correctionTransform, bone.worldTransform.InverseRigid());
  }
  return true;
}

void Skeleton::Update(float dt) {
  if (!animation_) return;
  const float length = animation_->GetLength();
  time_ += dt;
  if (!std::isfinite(time_)) time_ = 0;
  if (time_ >= length) {
    if (!loop_) {
      time_ = length;
    } else if (length > 0) {
      time_ = std::fmod(time_, length);
      if (time_ < 0 || time_ >= length) time_ = 0;
    } else {
      // A looping animation without length holds its first pose.
      time_ = 0;
    }
  }
  if (!(time_ < length)) return;
  for (const auto& bone : bones_) {
    if (bone->trackIndex < 0) continue;
    Vector3 translation;
    Quaternion rotation;
    animation_->SampleRotation(bone->trackIndex, time_, &translation, &rotation, &bone->keyHint_);
    // The quaternion form of "rotate by the sampled axis and angle, then translate".
    SetRotationFromQuaternion(rotation, &bone->animationTransform);
    bone->animationTransform.t = translation;
  }
}

std::unique_ptr<Skeleton> Skeleton::Clone() const {
  auto copy = std::make_unique<Skeleton>();
  for (const auto& bone : bones_) {
    Bone* b = copy->AddBone(std::make_unique<Bone>(bone->GetName()));
    b->inverseBindTransform = bone->inverseBindTransform;
    b->localTransform = bone->localTransform;
  }
  // Links by bone index: the same tree as linking by names, and safe with repeated names.
  for (const auto& bone : bones_) {
    for (Bone* c = bone->firstChild_; c; c = c->nextSibling_) {
      copy->bones_[bone->index_]->AddChild(copy->bones_[c->index_].get());
    }
  }
  copy->bindPose_ = bindPose_;
  copy->loop_ = loop_;
  copy->UpdatePose();
  return copy;
}

void Skeleton::GetSkinMatrices(Matrix* out) const {
  for (std::size_t i = 0; i < bones_.size(); ++i) {
    out[i] = Matrix::Multiply(bones_[i]->inverseBindTransform, bones_[i]->worldTransform);
  }
}
