#include "models/skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "core/log.h"
#include "core/text.h"
#include "models/animation.h"

namespace {

constexpr const wchar_t* kTag = L"SKELETON";

bool IsZero(const Vector3& v) {
  return v.x == 0 && v.y == 0 && v.z == 0;
}

// The pose loop keeps each transform as four rows of four lanes (the three rotation rows,
// then the translation; lane 3 unused), so that a product is a few vector operations.
// The sums run in the same order as the scalar form, so the results are the same.
using Lanes = Animation::Lanes;

struct Rows {
  Lanes row[4];
};

// Matrix keeps r[0..8] and t one after the other, so every row is a four-lane load that
// stays inside the matrix; the fourth lane, whatever it held, is cleared.
static_assert(sizeof(Matrix) == sizeof(void*) + 12 * sizeof(float), "rows and translation adjoin");

Lanes LoadLanes(const float* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

Rows Load(const Matrix& m) {
  typedef int Mask __attribute__((vector_size(16)));
  const Mask keep{-1, -1, -1, 0};
  const Lanes tail = LoadLanes(m.r + 8);  // r[8], t.x, t.y, t.z
  Lanes t = __builtin_shufflevector(tail, tail, 1, 2, 3, 0);
  Rows out{{LoadLanes(m.r), LoadLanes(m.r + 3), LoadLanes(m.r + 6), t}};
  for (Lanes& row : out.row) row = (Lanes)((Mask)row & keep);
  return out;
}

void Store(const Rows& a, Matrix* m) {
  // Each store spills one lane into the next row's first, which the next store rewrites.
  std::memcpy(m->r, &a.row[0], sizeof(Lanes));
  std::memcpy(m->r + 3, &a.row[1], sizeof(Lanes));
  const Lanes tail = __builtin_shufflevector(a.row[2], a.row[3], 2, 4, 5, 6);
  std::memcpy(m->r + 6, &a.row[2], sizeof(Lanes));
  std::memcpy(m->r + 8, &tail, sizeof(Lanes));
}

// a x b in single precision (Matrix::Multiply works in double).
Rows Multiply(const Rows& a, const Rows& b) {
  Rows out;
  for (int i = 0; i < 3; ++i) {
    out.row[i] = a.row[i][0] * b.row[0] + a.row[i][1] * b.row[1] + a.row[i][2] * b.row[2];
  }
  out.row[3] = a.row[3][0] * b.row[0] + a.row[3][1] * b.row[1] + a.row[3][2] * b.row[2] + b.row[3];
  return out;
}

// Lane L of every lane.
template <int L>
Lanes Splat(Lanes v) {
  return __builtin_shufflevector(v, v, L, L, L, L);
}

// The rows of lane L of a group of sampled bones.
template <int L>
Rows LaneRows(const Lanes* m) {
  return Rows{{Lanes{m[0][L], m[1][L], m[2][L], 0}, Lanes{m[3][L], m[4][L], m[5][L], 0},
               Lanes{m[6][L], m[7][L], m[8][L], 0}, Lanes{m[9][L], m[10][L], m[11][L], 0}}};
}

// Multiply(LaneRows<L>(m), b) without gathering the lane first.
template <int L>
Rows MultiplyLane(const Lanes* m, const Rows& b) {
  Rows out;
  for (int i = 0; i < 3; ++i) {
    out.row[i] = Splat<L>(m[3 * i]) * b.row[0] + Splat<L>(m[3 * i + 1]) * b.row[1] +
                 Splat<L>(m[3 * i + 2]) * b.row[2];
  }
  out.row[3] = Splat<L>(m[9]) * b.row[0] + Splat<L>(m[10]) * b.row[1] + Splat<L>(m[11]) * b.row[2] + b.row[3];
  return out;
}

// The rows of "rotate by q, then translate by t", as SetRotationFromQuaternion builds
// them, for four bones at once.
void FromQuaternions(const Lanes q[4], const Lanes t[3], Lanes* m) {
  const Lanes x = q[0], y = q[1], z = q[2], w = q[3];
  m[0] = 1 - 2 * (y * y + z * z);
  m[1] = 2 * (x * y + z * w);
  m[2] = 2 * (x * z - y * w);
  m[3] = 2 * (x * y - z * w);
  m[4] = 1 - 2 * (x * x + z * z);
  m[5] = 2 * (y * z + x * w);
  m[6] = 2 * (x * z + y * w);
  m[7] = 2 * (y * z - x * w);
  m[8] = 1 - 2 * (x * x + y * y);
  m[9] = t[0];
  m[10] = t[1];
  m[11] = t[2];
}

// The rotation of q followed by that of c, in the row-vector form: the Hamilton
// product c q.
Quaternion Then(const Quaternion& q, const Quaternion& c) {
  return {c.w * q.x + c.x * q.w + c.y * q.z - c.z * q.y, c.w * q.y - c.x * q.z + c.y * q.w + c.z * q.x,
          c.w * q.z + c.x * q.y - c.y * q.x + c.z * q.w, c.w * q.w - c.x * q.x - c.y * q.y - c.z * q.z};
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
    order_.push_back({bone->index_, bone->parent_ ? bone->parent_->index_ : -1});
    std::size_t mark = stack.size();
    for (Bone* c = bone->firstChild_; c; c = c->nextSibling_) stack.push_back(c);
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
  }
  orderDirty_ = false;
  parentInBoneOrder_.clear();
  if (order_.size() != bones_.size()) return;
  std::vector<int> parents(bones_.size());
  for (const PoseStep& step : order_) {
    if (step.parent >= step.bone) return;
    parents[static_cast<std::size_t>(step.bone)] = step.parent;
  }
  parentInBoneOrder_ = std::move(parents);
}

int Skeleton::UnreachableBoneCount() const {
  if (orderDirty_) RebuildOrder();
  return static_cast<int>(bones_.size() - order_.size());
}

namespace {

// Poses lane L of a group of sampled bones: bone i, whose parent's world rows are
// ready in worlds.
template <int L, typename WorldRows>
inline void PoseLane(const Lanes* local, int parent, WorldRows* worlds, std::size_t i, Matrix* world) {
  Rows rows;
  if (parent >= 0) {
    Rows p;
    std::memcpy(&p, &worlds[parent], sizeof p);
    rows = MultiplyLane<L>(local, p);
  } else {
    rows = LaneRows<L>(local);
  }
  std::memcpy(&worlds[i], &rows, sizeof rows);
  Store(rows, world);
}

}  // namespace

void Skeleton::UpdatePose() {
  if (bones_.empty()) return;
  if (orderDirty_) RebuildOrder();
  // Every parent comes before its children in order_, so its rows are ready when read.
  worldRows_.resize(bones_.size());
  const bool sampled = animation_ && sampledBones_ == bones_.size();
  if (sampled && !parentInBoneOrder_.empty()) {
    PoseRows* worlds = worldRows_.data();
    const int* parents = parentInBoneOrder_.data();
    const std::size_t n = bones_.size();
    std::size_t i = 0;
    for (const LocalLanes& group : sampledLocals_) {
      const Lanes* m = group.m;
      if (i + 4 <= n) {
        PoseLane<0>(m, parents[i], worlds, i, &bones_[i]->worldTransform);
        PoseLane<1>(m, parents[i + 1], worlds, i + 1, &bones_[i + 1]->worldTransform);
        PoseLane<2>(m, parents[i + 2], worlds, i + 2, &bones_[i + 2]->worldTransform);
        PoseLane<3>(m, parents[i + 3], worlds, i + 3, &bones_[i + 3]->worldTransform);
        i += 4;
        continue;
      }
      PoseLane<0>(m, parents[i], worlds, i, &bones_[i]->worldTransform);
      if (i + 1 < n) PoseLane<1>(m, parents[i + 1], worlds, i + 1, &bones_[i + 1]->worldTransform);
      if (i + 2 < n) PoseLane<2>(m, parents[i + 2], worlds, i + 2, &bones_[i + 2]->worldTransform);
      break;
    }
    return;
  }
  PoseRows* worlds = worldRows_.data();
  for (const PoseStep& step : order_) {
    Bone& bone = *bones_[static_cast<std::size_t>(step.bone)];
    Rows world;
    if (sampled) {
      const Lanes* m = sampledLocals_[static_cast<std::size_t>(step.bone) / 4].m;
      switch (step.bone % 4) {
        case 0: world = LaneRows<0>(m); break;
        case 1: world = LaneRows<1>(m); break;
        case 2: world = LaneRows<2>(m); break;
        default: world = LaneRows<3>(m); break;
      }
    } else {
      world = Multiply(Load(bone.animationTransform), Load(bone.localTransform));
    }
    if (step.parent >= 0) {
      Rows parent;
      std::memcpy(&parent, &worlds[step.parent], sizeof parent);
      world = Multiply(world, parent);
    }
    std::memcpy(&worlds[step.bone], &world, sizeof world);
    Store(world, &bone.worldTransform);
  }
}

void Skeleton::SaveBindPose() {
  bindPose_.clear();
  bindPose_.reserve(bones_.size());
  for (const auto& bone : bones_) bindPose_.push_back(bone->localTransform);
}

void Skeleton::RestoreBindPose() {
  sampledBones_ = 0;  // the pose below is the bones' own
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
  keys_.clear();
  keyRuns_.clear();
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
  FoldKeyframes();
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
  const std::size_t n = bones_.size();
  if (sampledBones_ != n) return;  // bones added while playing: nothing to sample
  const float time = time_;
  for (std::size_t i = 0; i < n; ++i) {
    if (pairFrom_[i] < time && time <= pairUntil_[i]) continue;
    Animation::SetKeyPairLane(keys_.data() + keyRuns_[i].first, keyRuns_[i].count, restPoses_[i], time,
                              &cursors_[i], &keyPairs_[i / 4], static_cast<int>(i % 4), &pairFrom_[i],
                              &pairUntil_[i]);
  }
  for (std::size_t g = 0; g < keyPairs_.size(); ++g) {
    Lanes translation[3], rotation[4];
    Animation::SampleKeyPairs(keyPairs_[g], time, translation, rotation);
    FromQuaternions(rotation, translation, sampledLocals_[g].m);
  }
}

void Skeleton::FoldKeyframes() {
  // (animation x local) at a key is the key's rotation followed by the local one, and
  // its translation carried by the local rotation plus the local translation. Both keys
  // of a pair move by the same rotation, so the arc between them, the short way and the
  // interpolation between them are those of the animation's own keys; before the first
  // key the animation is the identity, which folds into the local transform itself.
  const std::size_t n = bones_.size();
  const std::size_t groups = (n + 3) / 4;
  keys_.clear();
  keyRuns_.assign(n, {0, 0});
  restPoses_.resize(n);
  cursors_.assign(n, 0);
  // Until the first Update the pose is the local one; the spare lanes of the last group
  // hold the identity.
  keyPairs_.resize(groups);
  sampledLocals_.resize(groups);
  pairFrom_.assign(n, std::numeric_limits<float>::infinity());
  pairUntil_.assign(n, -std::numeric_limits<float>::infinity());
  for (std::size_t lane = n; lane < groups * 4; ++lane) {
    float from, until;
    int cursor = 0;
    Animation::SetKeyPairLane(nullptr, 0, {}, 0, &cursor, &keyPairs_[lane / 4], static_cast<int>(lane % 4),
                              &from, &until);
    for (int k = 0; k < 12; ++k) sampledLocals_[lane / 4].m[k][lane % 4] = k == 0 || k == 4 || k == 8 ? 1 : 0;
  }
  sampledBones_ = n;
  for (std::size_t i = 0; i < n; ++i) {
    const Bone& bone = *bones_[i];
    const Matrix& local = bone.localTransform;
    Lanes* m = sampledLocals_[i / 4].m;
    const float t[3] = {local.t.x, local.t.y, local.t.z};
    for (int k = 0; k < 9; ++k) m[k][i % 4] = local.r[k];
    for (int k = 0; k < 3; ++k) m[9 + k][i % 4] = t[k];
    const Quaternion c = QuaternionFromRotation(local);
    restPoses_[i] = {local.t, c};
    const std::vector<Animation::Keyframe>& track = animation_->GetTrack(bone.trackIndex).keyframes;
    keyRuns_[i] = {static_cast<int>(keys_.size()), static_cast<int>(track.size())};
    for (const Animation::Keyframe& key : track) {
      Animation::Keyframe folded = key;
      folded.rotation = Then(key.rotation, c);
      folded.translation = local.TransformPoint(key.translation);
      keys_.push_back(folded);
    }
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
