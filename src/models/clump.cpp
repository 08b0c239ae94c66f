/*
 * Places a model in the scene and decides which of its meshes are drawn. A clump owns one frame
 * and parents the frame of each added node to it, so the nodes follow when the clump moves. Queue
 * picks a detail level from the bounding sphere of level 0 and submits that level's nodes to the
 * engine. A node keeps a pointer back to its clump and asks it for the pose, tint, sky flag and
 * depth image, so these are shared by the nodes of all levels.
 */
#include "models/clump.h"

#include <cmath>

#include "models/collision_model.h"
#include "models/skeleton.h"
#include "render/camera.h"
#include "render/engine.h"
#include "render/frame.h"
#include "render/material.h"
#include "render/mesh.h"

namespace {

constexpr float kLodDistanceFactor = 36.0f;  // a level per six radii at medium quality
// Indexed by model quality. Level 1 starts at about 4.2 radii for quality 0, 6 for quality 1 and
// 12 for quality 2.
constexpr float kQualityFactors[3] = {2.0f, 1.0f, 0.25f};
constexpr float kBoneBoxHalfSize = 1.0f;
const Colour kHighlight{1, 1, 0, 1};
const Colour kBoneBox{0, 0, 1, 1};
const Colour kLineStart{0.5f, 0, 0, 1};
const Colour kLineEnd{1, 0, 0, 1};

// Transforms a copy, so the node's local bounds stay in its own space. The cast is there because
// GetFrame is not const.
OrientedBox WorldBox(const ModelNode& node) {
  OrientedBox box = node.GetLocalBounds();
  box.Transform(const_cast<ModelNode&>(node).GetFrame()->GetWorldMatrix());
  return box;
}

}  // namespace

// The level grows with the squared distance, so the steps get closer together. With d2 = 400, r2 =
// 4 and quality 1 the quotient is 400 / 144 = 2.78, which gives level 2, or level 1 if there are
// only two levels.
int ChooseDetailLevel(float d2, float r2, int modelQuality, int levelCount) {
  if (levelCount < 2) return 0;
  const float f = kQualityFactors[modelQuality < 0 ? 0 : (modelQuality > 2 ? 2 : modelQuality)];
  // Negated so that a NaN radius is caught along with zero, before the division.
  if (!(r2 > 0)) return levelCount - 1;
  const float level = std::floor(d2 * f / (kLodDistanceFactor * r2));
  if (!(level >= 0)) return 0;
  // Compared as floats before the cast, since converting a value too large for int is undefined.
  return level >= static_cast<float>(levelCount - 1) ? levelCount - 1 : static_cast<int>(level);
}

// ---- ModelNode ----

ModelNode::ModelNode(Engine* engine) : engine_(engine), frame_(std::make_unique<Frame>()) {}

// Gives back the count that AddMesh took on each mesh.
ModelNode::~ModelNode() {
  for (Mesh* mesh : meshes_) {
    if (engine_) {
      engine_->ReleaseMesh(mesh);
    } else {
      mesh->DropRef();
    }
  }
}

// The material flags are read once, here, and are only ever switched on, so later changes to a
// material do not reach the node. A null mesh is ignored.
void ModelNode::AddMesh(Mesh* mesh) {
  if (!mesh) return;
  mesh->AddRef();
  meshes_.push_back(mesh);
  Vector3 lo, hi;
  mesh->GetBoundingBox(&lo, &hi);
  OrientedBox box;
  box.SetBounds(hi.x, lo.x, hi.y, lo.y, hi.z, lo.z);
  // The first mesh replaces the default box instead of merging with it, so the bounds cover meshes
  // only.
  if (hasBounds_) {
    bounds_.Merge(box);
  } else {
    bounds_ = box;
    hasBounds_ = true;
  }
  if (Material* m = mesh->GetMaterial()) {
    if (Texture* t = m->GetTexture()) {
      textured_ = true;
      if (t->HasAlpha()) textureAlpha_ = true;
      if (m->GetTextureEntry().alphaTested) alphaTested_ = true;
    } else if (m->GetDiffuse().a != 1.0f) {
      colourAlpha_ = true;
    }
  }
}

Sphere ModelNode::GetBoundingSphere() const {
  return WorldBox(*this).BoundingSphere();
}

bool ModelNode::IsSky() const {
  return owner_ && owner_->IsSky();
}
const SkinPose* ModelNode::GetPose() const {
  return owner_ ? owner_->GetSkeleton() : nullptr;
}
const Colour* ModelNode::GetTint() const {
  return owner_ && owner_->IsTintEnabled() ? &owner_->GetTint() : nullptr;
}
Image* ModelNode::GetDepthImage() const {
  return owner_ ? owner_->GetDepthImage() : nullptr;
}

// A translucent tint forces sorting even on an alpha-tested node. Otherwise a single alpha-tested
// mesh exempts the whole node.
bool ModelNode::IsAlphaSorted() const {
  if (owner_ && owner_->IsTintEnabled() && owner_->GetTint().a != 1.0f) return true;
  return (textureAlpha_ || colourAlpha_) && !alphaTested_;
}

void ModelNode::UpdateViewDepth(Camera* camera) {
  viewDepth_ = camera ? Distance(camera->GetFrame()->GetPosition(), GetBoundingSphere().centre) : 0;
}

int ModelNode::GetVertexCount() const {
  int total = 0;
  for (const Mesh* m : meshes_) total += m->GetVertexCount();
  return total;
}

int ModelNode::GetTriangleCount() const {
  int total = 0;
  for (const Mesh* m : meshes_) total += m->GetTriangleCount();
  return total;
}

// ---- Clump ----

Clump::Clump(Engine* engine) : engine_(engine), frame_(std::make_unique<Frame>()) {
  // Level 0 exists from the start; GetBoundingSphere indexes it without a check.
  levels_.emplace_back();
}

Clump::~Clump() {
  collision_.reset();
  skeleton_.reset();
  // Node frames point at ours; they go first so nothing outlives its parent.
  levels_.clear();
  frame_.reset();
}

// The level must already exist, through AddLevel for those above 0. A refused node is destroyed on
// return, since it was passed by value.
bool Clump::AddNode(int level, std::unique_ptr<ModelNode> node) {
  if (!node || level < 0 || level >= GetLevelCount()) return false;
  node->GetFrame()->SetParent(frame_.get());
  node->SetOwner(this);
  levels_[level].push_back(std::move(node));
  return true;
}

int Clump::ChooseLevel(const Vector3& cameraPosition, bool useLod, int modelQuality) {
  chosenLevel_ = 0;
  if (GetLevelCount() >= 2 && useLod) {
    // Measured on level 0 whichever level was drawn last, so the choice does not depend on the
    // previous one.
    const Sphere sphere = GetBoundingSphere();
    const Vector3 d = cameraPosition - sphere.centre;
    chosenLevel_ = ChooseDetailLevel(Dot(d, d), sphere.radius * sphere.radius, modelQuality, GetLevelCount());
  }
  return chosenLevel_;
}

void Clump::Queue(Camera* camera) {
  Engine* engine = engine_;
  if (!engine) return;
  const Vector3 eye = camera ? camera->GetFrame()->GetPosition() : Vector3{};
  // Without a camera the level of detail is off and level 0 is queued, so the placeholder eye
  // position has no effect.
  const int level = ChooseLevel(eye, camera && engine->GetUseLod(), engine->GetModelQuality());
  for (const auto& node : levels_[level]) engine->Submit(node.get());
}

void Clump::DrawSkeleton(int highlightedBone) {
  Engine* engine = engine_;
  if (!engine || !skeleton_) return;
  // Bone world transforms are in the model's own space (the root starts at the
  // identity); placed by the clump's transform, the boxes sit on the drawn character
  // instead of around the scene's origin.
  const Matrix place = frame_->GetWorldMatrix();
  const Vector3 half{kBoneBoxHalfSize, kBoneBoxHalfSize, kBoneBoxHalfSize};
  for (int i = 0; i < skeleton_->BoneCount(); ++i) {
    const Bone* bone = skeleton_->GetBone(i);
    const bool lit = i == highlightedBone;
    const Vector3 p = place.TransformPoint(bone->worldTransform.GetTranslation());
    engine->AddBox(p - half, p + half, lit ? kHighlight : kBoneBox);
    // Lines run from a bone to its children, so highlighting a bone colours its outgoing lines but
    // not the one from its parent.
    for (const Bone* c = bone->GetFirstChild(); c; c = c->GetNextSibling()) {
      const Vector3 q = place.TransformPoint(c->worldTransform.GetTranslation());
      engine->AddLine(p, q, lit ? kHighlight : kLineStart, lit ? kHighlight : kLineEnd);
    }
  }
}

Sphere Clump::GetBoundingSphere() const {
  // An empty level 0 gives radius 0, for which ChooseDetailLevel answers with the last level.
  if (levels_[0].empty()) return {frame_->GetPosition(), 0};
  OrientedBox merged = WorldBox(*levels_[0][0]);
  for (std::size_t i = 1; i < levels_[0].size(); ++i) merged.Merge(WorldBox(*levels_[0][i]));
  return merged.BoundingSphere();
}

void Clump::SetSkeleton(std::unique_ptr<Skeleton> skeleton) {
  skeleton_ = std::move(skeleton);
}

int Clump::GetNodeCount(int level) const {
  return level >= 0 && level < GetLevelCount() ? static_cast<int>(levels_[level].size()) : 0;
}

ModelNode* Clump::GetModelNode(int level, int i) const {
  // GetNodeCount gives 0 for a bad level, so this one test guards both indices.
  if (i < 0 || i >= GetNodeCount(level)) return nullptr;
  return levels_[level][i].get();
}

int Clump::GetVertexTotal(int level) const {
  int total = 0;
  for (int i = 0; i < GetNodeCount(level); ++i) total += levels_[level][i]->GetVertexCount();
  return total;
}

int Clump::GetTriangleTotal(int level) const {
  int total = 0;
  for (int i = 0; i < GetNodeCount(level); ++i) total += levels_[level][i]->GetTriangleCount();
  return total;
}

void Clump::SetAnimation(const Animation* animation, bool loop) {
  if (!skeleton_) return;
  // The bind pose is restored before the new animation is set; with a null animation the model
  // simply stays in it.
  StopAnimation();
  if (animation) skeleton_->SetAnimation(animation, loop);
}

void Clump::StopAnimation() {
  if (skeleton_) skeleton_->RestoreBindPose();
}

void Clump::AddLevel() {
  levels_.emplace_back();
}

CollisionModel* Clump::GetCollisionModel() {
  // Posed on each fetch, so the caller gets shapes that match the current bones.
  if (collision_) collision_->Pose(*this);
  return collision_.get();
}

void Clump::SetCollisionModel(std::unique_ptr<CollisionModel> model) {
  collision_ = std::move(model);
  // The back pointer lets IsHitBy pose the shapes by itself.
  if (collision_) collision_->SetOwner(this);
}
