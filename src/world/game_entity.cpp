/*
 * Gives an entity its model instance and carries its walking, turning and talking from frame to
 * frame. WalkAlong, OrientTo and Say set up a path, a direction or a line; Update then advances
 * the walk or the line according to state_ and lets Turn work off targetDirection_ in whatever
 * state. The clump, the cached animations and the icon are counted resources of the engine, handed
 * back through the Release methods before their pointers are dropped. ReleaseAnimations must come
 * before ReleaseClump, because it still stops the animation on the clump.
 */
#include "world/game_entity.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "databases/string_manager.h"
#include "models/clump.h"
#include "models/collision_model.h"
#include "models/skeleton.h"
#include "render/camera.h"
#include "render/engine.h"
#include "render/frame.h"
#include "world/path_network.h"

namespace {

constexpr const wchar_t* kTag = L"ENTITY";
constexpr float kPi = 3.14159265358979f;
// Steps shorter than this end a walk's frame; moves and turns below these are noise.
constexpr float kMinStep = 0.001f;
constexpr float kMinMove = 1e-6f;
constexpr float kMinOrientDistance = 1e-6f;

bool IsZero(const Vector3& v) {
  return v.x == 0 && v.y == 0 && v.z == 0;
}

// A world direction in the frame of the node's parent, where its local yaw lives.
Vector3 ToParentSpace(const Frame& node, const Vector3& direction) {
  const Frame* parent = node.GetParent();
  if (!parent) return direction;
  // The rigid inverse is exact only while the parent's world matrix rotates and moves without
  // scaling.
  return parent->GetWorldMatrix().InverseRigid().TransformVector(direction);
}

}  // namespace

// A null pointer is replaced by a default set, so the other methods dereference services_
// unchecked and test just the single services inside it.
GameEntity::GameEntity(std::shared_ptr<const EntityServices> services)
    : services_(services ? std::move(services) : std::make_shared<const EntityServices>()) {}

// Deactivate has already released everything of an active entity. The calls after it matter for an
// inactive one, which may still hold an icon, since GetIcon does not ask for activation.
GameEntity::~GameEntity() {
  EndVoice();
  if (active_) Deactivate();
  ReleaseAnimations();
  ReleaseClump();
  ReleaseIcon();
}

// A loaded instance keeps its old model until the entity is deactivated and activated again, but
// the animation set changes at once. Without a database the set is -1 and PlayAnimation can load
// nothing.
void GameEntity::SetModelName(const std::string& name) {
  modelName_ = name;
  const AnimationDatabase* database = services_->animations;
  animationSet_ = database ? database->FindSet(name) : -1;
}

// Loading happens only on the way from inactive to active. A repeated call keeps the instance, yet
// still drops the walk, the line and the voice and returns to idle.
void GameEntity::Activate() {
  if (!active_) {
    Engine* engine = services_->engine;
    if (engine && !modelName_.empty()) {
      clump_ = engine->LoadModel(modelName_);
      if (!clump_) WriteLog(kTag, L"ERROR Unable to load model %ls.", Widen(modelName_, 1024).c_str());
    }
    // A collision file that cannot be read still gives the instance an (empty) model,
    // so the pick ray never hits an entity whose shape is unknown.
    const std::string collisionName = ChangeExtension(modelName_, ".cmo");
    Vfs* vfs = GetVfs();
    if (clump_ && !modelName_.empty() && vfs && vfs->Exists(collisionName)) {
      auto collision = std::make_unique<CollisionModel>();
      if (!collision->Load(collisionName))
        WriteLog(kTag, L"WARNING The collision model %ls is damaged; the entity is picked by its bounds.",
                 Widen(collisionName, 1024).c_str());
      clump_->SetCollisionModel(std::move(collision));
    } else if (clump_ && clump_->GetSkeleton() && clump_->GetSkeleton()->BoneCount() > 1) {
      // Imported characters come with one; props without bones never had one.
      WriteLog(kTag, L"WARNING No collision model %ls; the entity is picked by its bounds.",
               Widen(collisionName, 1024).c_str());
    }
    // restingPlace_ is a world transform, so it is used only when no point's frame is going to
    // stand above the node.
    if (clump_ && !point_ && hasRestingPlace_) clump_->GetNode()->SetMatrix(restingPlace_);
    hasRestingPlace_ = false;
  }
  // Repeated here because the point may have been set before there was a clump to hang below its
  // frame.
  if (point_) PlaceOnPoint(point_);
  path_.clear();
  segment_ = -1;
  talkDuration_ = 0;
  talkTime_ = 0;
  EndVoice();
  active_ = true;
  BecomeIdle();
}

void GameEntity::Deactivate() {
  EndVoice();
  ReleaseAnimations();
  ReleaseClump();
  ReleaseIcon();
  segment_ = -1;
  Entity::Deactivate();
}

void GameEntity::ResetState() {
  // The point may belong to a scene that is going away: the instance keeps where it
  // stands but no longer hangs below it.
  if (clump_) {
    Frame* node = clump_->GetNode();
    if (node->GetParent()) {
      // The world transform is read before the parent goes. A node at 10 below an unrotated point
      // at 100 stands at 110; without writing that back it would jump to 10.
      Matrix world = node->GetWorldMatrix();
      node->SetParent(nullptr);
      node->SetMatrix(world);
    }
  }
  Entity::ResetState();
  targetDirection_ = {};
  hasRestingPlace_ = false;
}

void GameEntity::Update(float dt) {
  if (!(dt > 0)) dt = 0;  // also NaN
  // A stall of 1.5 seconds counts as 0.2, so one frame walks at most 30 units and turns at most
  // 1.6 radians.
  dt = std::min(dt, kMaxFrameTime);
  if (state_ == kEntityWalking) {
    Walk(dt);
  } else if (state_ == kEntityTalking) {
    Talk(dt);
  }
  // After Walk, so that a direction the walk has just set starts turning in the same frame.
  Turn(dt);
}

// Spends the frame's distance over as many segments as it reaches. With 30 units to go and 10 left
// on the segment, p lands on the segment's end and the next segment gets the remaining 20. An
// empty path or one of a single position ends the walk here without a move.
void GameEntity::Walk(float dt) {
  float d = dt * kWalkSpeed;
  if (d <= kMinStep) return;
  const Vector3 start = WalkPosition();
  Vector3 p = start;
  while (d > kMinStep) {
    if (segment_ < 0 || static_cast<std::size_t>(segment_) + 1 >= path_.size()) break;
    const Vector3& from = path_[segment_];
    const Vector3& to = path_[segment_ + 1];
    // Two equal positions give no direction to normalize, so the segment is passed over at no cost
    // in distance.
    if (from == to) {
      ++segment_;
      continue;
    }
    // The heading is the segment's, not the one from p to its end, so the walk keeps to the line
    // only if it starts on it.
    const Vector3 candidate = p + (to - from).Normalized() * d;
    const float toEnd = Distance(p, to);
    if (Distance(candidate, p) < toEnd) {
      p = candidate;
      d = 0;
    } else {
      p = to;
      ++segment_;
      d -= toEnd;
    }
  }
  if (segment_ < 0 || static_cast<std::size_t>(segment_) + 1 >= path_.size()) EndWalk();
  if (Distance(p, start) > kMinMove) {
    // Must precede MoveTo: OrientTo measures from the current position, and after the move the
    // distance would be zero and the turn ignored.
    OrientTo(p);
    MoveTo(p);
  }
}

void GameEntity::EndWalk() {
  path_.clear();
  segment_ = -1;
  BecomeIdle();
}

// Acts only on a change of state, so an animation set on an already idle entity is not replaced.
void GameEntity::BecomeIdle() {
  if (state_ == kEntityIdle) return;
  PlayAnimation("IDLE");
  state_ = kEntityIdle;
}

void GameEntity::MoveTo(const Vector3& position) {
  if (!clump_) {
    looseWalkPosition_ = position;
    return;
  }
  Frame* node = clump_->GetNode();
  const Vector3 offset = ToParentSpace(*node, position - node->GetPosition());
  node->GetMatrix().t += offset;
}

void GameEntity::Turn(float dt) {
  if (IsZero(targetDirection_)) return;
  if (!clump_) {
    targetDirection_ = {};
    return;
  }
  Frame* node = clump_->GetNode();
  Matrix& local = node->GetMatrix();
  // The target is a world direction and the yaw is local, so it is converted again each frame in
  // case the parent has turned.
  const float target = ToParentSpace(*node, targetDirection_).Heading();
  const Vector3 euler = local.GetEuler();
  const float current = euler.y;
  if (target == current) {
    targetDirection_ = {};
    return;
  }
  float difference = target - current;
  // Takes the short way round. From -3.0 to 3.0 the plain difference is 6.0, which becomes about
  // -0.28, a small step back across the half turn.
  if (difference > kPi) {
    difference -= 2 * kPi;
  } else if (difference < -kPi) {
    difference += 2 * kPi;
  }
  const float step = kTurnSpeed * dt;
  float yaw;
  // At 0.05 seconds the step is 0.4 radians: a difference of 0.3 lands on the target and ends the
  // turn, one of -1.0 turns by -0.4 and leaves the rest pending.
  if (std::fabs(difference) <= step) {
    yaw = target;
    targetDirection_ = {};
  } else {
    yaw = current + std::copysign(step, difference);
  }
  local.SetEuler(euler.x, yaw, euler.z);
}

void GameEntity::Talk(float dt) {
  talkTime_ += dt;
  // voiceSounding_ is set only together with a voice and cleared by EndVoice, which is why voice_
  // needs no null test.
  if (voiceSounding_ && !voice_->IsPlaying()) {
    // The pause after a voice is the entity listening, not speaking.
    voiceSounding_ = false;
    PlayAnimation("IDLE");
  }
  // A duration of 0, left by Say for an unknown string, ends a running line in the next update.
  if (talkTime_ < talkDuration_) return;
  talkTime_ = 0;
  talkDuration_ = 0;
  EndVoice();
  BecomeIdle();
}

bool GameEntity::EndSpeech() {
  if (state_ != kEntityTalking) return false;
  talkTime_ = 0;
  talkDuration_ = 0;
  EndVoice();
  BecomeIdle();
  return true;
}

void GameEntity::EndVoice() {
  // Stopped explicitly, because dropping this pointer would not silence a voice that someone else
  // still holds.
  if (voice_) voice_->Stop();
  voice_.reset();
  voiceSounding_ = false;
}

// The local matrix is left as it is, so it becomes an offset from the point, or a world transform
// when point is null; callers who want the entity to stay put restore its world matrix themselves.
// networkId_ outlives the point, which lets the camera still find the network.
void GameEntity::PlaceOnPoint(PathPoint* point) {
  point_ = point;
  if (point) hasRestingPlace_ = false;
  if (clump_) clump_->GetNode()->SetParent(point ? point->GetFrame() : nullptr);
  if (point && point->network()) networkId_ = point->network()->id();
}

bool GameEntity::IsOnScreen() const {
  Engine* engine = services_->engine;
  return active_ && clump_ && engine && engine->GetFrustum().SphereVisible(clump_->GetBoundingSphere());
}

EntityScreenRect GameEntity::GetScreenRect(Camera* camera) const {
  Engine* engine = services_->engine;
  if (!clump_ || !camera || !engine) return {};
  const Sphere sphere = clump_->GetBoundingSphere();
  // Right plus up, scaled by the radius, reaches one corner of a square around the sphere that
  // faces the camera; its negative reaches the opposite corner.
  const Vector3 reach = (camera->GetFrame()->GetAxis(0) + camera->GetFrame()->GetAxis(1)) * sphere.radius;
  Vector3 a, b;
  engine->ProjectToScreen(&a, sphere.centre + reach, camera);
  engine->ProjectToScreen(&b, sphere.centre - reach, camera);
  return {{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
          {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}};
}

Vector3 GameEntity::GetHeadPosition() const {
  if (!clump_) return {};
  const Sphere sphere = clump_->GetBoundingSphere();
  return sphere.centre + Vector3(0, sphere.radius, 0);
}

Vector3 GameEntity::GetPosition() const {
  return clump_ ? clump_->GetNode()->GetPosition() : Vector3{};
}

Vector3 GameEntity::WalkPosition() const {
  return clump_ ? clump_->GetNode()->GetPosition() : looseWalkPosition_;
}

// A new path given in mid-walk replaces the old one without restarting the WALK animation.
void GameEntity::WalkAlong(const std::vector<Vector3>& positions) {
  path_ = positions;
  segment_ = 0;
  // Without an instance the walk is followed from its first position.
  if (!clump_ && !positions.empty()) looseWalkPosition_ = positions.front();
  if (state_ != kEntityWalking) {
    PlayAnimation("WALK");
    state_ = kEntityWalking;
  }
}

void GameEntity::OrientTo(const Vector3& point) {
  Vector3 direction = point - WalkPosition();
  // Height is ignored, so a point straight above or below leaves the pending turn unchanged.
  direction.y = 0;
  if (std::hypot(direction.x, direction.z) < kMinOrientDistance) return;
  targetDirection_ = direction.Normalized();
}

void GameEntity::Say(const TextRef& textId) {
  spokenTextId_ = textId;
  talkTime_ = 0;
  const char* text = services_->strings ? services_->strings->Lookup(spokenTextId_) : nullptr;
  if (!text) {
    // The state is not touched: an idle entity stays idle, and a talking one finishes in its next
    // update.
    talkDuration_ = 0;
    EndVoice();
    WriteLog(kTag, L"String not found in SetText().");
    return;
  }
  EndVoice();
  if (services_->startVoice) voice_ = services_->startVoice(spokenTextId_);
  if (voice_) {
    talkDuration_ = voice_->GetSeconds() + kVoicePause;
    voiceSounding_ = true;
  } else {
    const float speed = services_->textSpeed ? services_->textSpeed() : 1.0f;
    // Counts bytes: 40 of them at text speed 1 last 3.2 seconds, while 5 would give 0.4 and are
    // raised to the minimum of 1.
    talkDuration_ = std::max(kMinTalkTime, speed * static_cast<float>(std::strlen(text)) * kTalkTimePerByte);
  }
  // A new line talks again even when the last one had fallen silent before its end.
  if (state_ != kEntityTalking || !EqualsNoCase(GetAnimationName(), "TALK")) PlayAnimation("TALK");
  state_ = kEntityTalking;
}

void GameEntity::PlayAnimation(const std::string& name) {
  if (!clump_ || !clump_->GetSkeleton()) return;
  auto hit = std::find_if(animations_.begin(), animations_.end(),
                          [&](const CachedAnimation& a) { return EqualsNoCase(a.name, name); });
  if (hit != animations_.end()) {
    // Moves the hit to the end and keeps the order of the rest: A B C D with B asked for becomes A
    // C D B.
    std::rotate(hit, hit + 1, animations_.end());
  } else {
    Engine* engine = services_->engine;
    const AnimationDatabase* database = services_->animations;
    if (!engine || !database || animationSet_ < 0) return;
    const AnimationEntry* entry =
        database->Entry(animationSet_, database->FindAnimation(animationSet_, name));
    if (!entry) return;
    // Loaded before the oldest entry goes, so two names of one file keep it loaded.
    Animation* animation = engine->LoadAnimation(entry->file);
    if (!animation) return;
    // The front entry is the least recently used. The one the clump is playing sits at the end, so
    // it is not the one released.
    if (animations_.size() >= kAnimationCacheSize) {
      engine->ReleaseAnimation(animations_.front().animation);
      animations_.erase(animations_.begin());
    }
    animations_.push_back({name, entry->file, entry->loop, animation});
  }
  clump_->SetAnimation(animations_.back().animation, animations_.back().loop);
}

std::string GameEntity::GetAnimationName() const {
  // The cache keeps the one set last at its end.
  return clump_ && !animations_.empty() ? animations_.back().name : std::string();
}

bool GameEntity::GetPlacement(Vector3* position, Vector3* euler) const {
  if (!clump_) return false;
  const Matrix world = clump_->GetNode()->GetWorldMatrix();
  *position = world.GetTranslation();
  *euler = world.GetEuler();
  return true;
}

void GameEntity::SetPlacement(const Vector3& position, const Vector3& euler) {
  if (!clump_) return;
  Entity::PlaceOnPoint(nullptr);
  Frame* node = clump_->GetNode();
  node->SetParent(nullptr);
  Matrix m;
  m.SetIdentity();
  m.SetEuler(euler.x, euler.y, euler.z);
  m.SetTranslation(position);
  node->SetMatrix(m);
  // A turn left pending would rotate the entity away from the yaw just set.
  targetDirection_ = {};
}

std::vector<std::string> GameEntity::GetCachedAnimations() const {
  std::vector<std::string> names;
  names.reserve(animations_.size());
  for (const CachedAnimation& a : animations_) names.push_back(a.name);
  return names;
}

void GameEntity::SetOwner(const std::string& name) {
  owner_ = name;
  // Saved while the clump still exists, so a walk under way goes on from where the model stood.
  looseWalkPosition_ = WalkPosition();
  ReleaseAnimations();
  ReleaseClump();
}

Image* GameEntity::GetIcon() {
  if (!icon_ && !iconTried_ && !iconName_.empty() && services_->engine) {
    // One attempt per activation: a missing icon is logged once, not every frame.
    iconTried_ = true;
    icon_ = services_->engine->LoadImage(iconName_);
  }
  return icon_;
}

void GameEntity::ReleaseAnimations() {
  if (clump_) clump_->StopAnimation();
  if (services_->engine) {
    for (const CachedAnimation& a : animations_) services_->engine->ReleaseAnimation(a.animation);
  }
  animations_.clear();
}

void GameEntity::ReleaseClump() {
  if (clump_) {
    // Read before the release, which may free the node.
    restingPlace_ = clump_->GetNode()->GetWorldMatrix();
    hasRestingPlace_ = true;
  }
  if (clump_ && services_->engine) services_->engine->ReleaseClump(clump_);
  clump_ = nullptr;
}

void GameEntity::ReleaseIcon() {
  if (icon_ && services_->engine) services_->engine->ReleaseImage(icon_);
  icon_ = nullptr;
  iconTried_ = false;
}

void InstallGameEntities(EntityManager& manager, const EntityServices& services) {
  // The entities share this one copy; later changes to the caller's services do not reach them.
  auto shared = std::make_shared<const EntityServices>(services);
  manager.SetEntityFactory([shared] { return std::make_unique<GameEntity>(shared); });
}

Vector3 GetEntityPosition(const Entity& entity) {
  const Clump* clump = entity.GetClump();
  return clump ? clump->GetNode()->GetPosition() : Vector3{};
}
