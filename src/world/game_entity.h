// The world's entity: an Entity with a model instance in the scene that walks along
// paths, turns, speaks lines and plays the named animations of its model's set. Log
// tag "ENTITY".
//
// Walking covers 150 units per second, turning 8 radians per second the short way,
// and a frame never advances more than 0.2 seconds. A line lasts text speed x its
// length x 0.08 seconds, at least one; a line with a voice lasts as long as the voice
// and a short pause, and the talk animation stops with the voice. Up to 10 animations stay cached per entity;
// the least recently used one goes back to the dictionary when an eleventh is needed.
//
// An entity activated again without a path point comes back where its last instance
// stood (a new model keeps the old one's place); placing it on a point or resetting it
// forgets that place.
//
// A model that cannot load leaves the entity active without an instance: nothing is
// drawn and positions read as zero, but walks and lines still run their course so a
// script waiting for the entity to be ready is not left waiting.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "databases/entity.h"
#include "world/game_audio.h"

class AnimationDatabase;
class Animation;
class Engine;
class EntityManager;
class StringManager;

// What the world's entities work with, shared by all of them. A null service turns
// off what needs it (no engine: no model instance and no icon; no strings: every line
// is unknown).
// Entities hold model instances and animations of the engine's dictionary: deactivate
// them all (EntityManager::DeactivateAll) before the engine stops.
struct EntityServices {
  Engine* engine = nullptr;
  StringManager* strings = nullptr;
  AnimationDatabase* animations = nullptr;
  // The ".TEXTSPEED" preference, read each time a line starts.
  std::function<float()> textSpeed = [] { return 1.0f; };
  // The voice of a line, started; null when the line has none.
  std::function<std::shared_ptr<GameVoice>(const TextRef&)> startVoice = nullptr;
};

class GameEntity : public Entity {
 public:
  static constexpr float kWalkSpeed = 150.0f;   // units per second
  static constexpr float kTurnSpeed = 8.0f;     // radians per second
  static constexpr float kMaxFrameTime = 0.2f;  // seconds
  static constexpr float kTalkTimePerByte = 0.08f;
  static constexpr float kMinTalkTime = 1.0f;
  static constexpr float kVoicePause = 0.3f;  // after a voice, before the line ends
  static constexpr std::size_t kAnimationCacheSize = 10;

  explicit GameEntity(std::shared_ptr<const EntityServices> services);
  ~GameEntity() override;

  // The model's animation set comes from the services' animation database.
  void SetModelName(const std::string& name) override;
  void Activate() override;
  void Deactivate() override;
  void ResetState() override;
  void Update(float dt) override;

  void PlaceOnPoint(PathPoint* point) override;
  Clump* GetClump() const override { return clump_; }
  bool IsOnScreen() const override;
  EntityScreenRect GetScreenRect(Camera* camera) const override;
  Vector3 GetHeadPosition() const override;

  void WalkAlong(const std::vector<Vector3>& positions) override;
  void OrientTo(const Vector3& point) override;
  void Say(const TextRef& textId) override;
  bool EndSpeech() override;
  bool IsSpeechVoiced() const override { return state_ == kEntityTalking && voice_ != nullptr; }
  void PlayAnimation(const std::string& name) override;
  std::string GetAnimationName() const override;
  bool GetPlacement(Vector3* position, Vector3* euler) const override;
  void SetPlacement(const Vector3& position, const Vector3& euler) override;

  void SetOwner(const std::string& name) override;
  Image* GetIcon() override;

  // World position of the instance; zero without one.
  Vector3 GetPosition() const;
  // The pending turn (zero when none) and the line's timing, seconds.
  const Vector3& GetTargetDirection() const { return targetDirection_; }
  float GetTalkDuration() const { return talkDuration_; }
  float GetTalkTime() const { return talkTime_; }
  // The voice of the line being said; null when it has none.
  const GameVoice* GetVoice() const { return voice_.get(); }
  // Cached animation names, least recently used first.
  std::vector<std::string> GetCachedAnimations() const;

 private:
  struct CachedAnimation {
    std::string name;
    std::string file;
    bool loop = false;
    Animation* animation = nullptr;
  };

  void Walk(float dt);
  void Turn(float dt);
  void Talk(float dt);
  void EndWalk();
  void EndVoice();
  void BecomeIdle();
  void MoveTo(const Vector3& position);
  Vector3 WalkPosition() const;
  void ReleaseAnimations();
  void ReleaseClump();
  void ReleaseIcon();

  std::shared_ptr<const EntityServices> services_;
  Clump* clump_ = nullptr;  // the engine's counted release
  Image* icon_ = nullptr;   // the engine's counted release
  bool iconTried_ = false;
  int segment_ = -1;
  Vector3 looseWalkPosition_;  // where a walk stands when there is no instance
  float talkDuration_ = 0;
  float talkTime_ = 0;
  std::shared_ptr<GameVoice> voice_;  // of the line being said
  bool voiceSounding_ = false;        // the talk animation still plays with it
  Vector3 targetDirection_;
  Matrix restingPlace_;  // world transform of the last instance released
  bool hasRestingPlace_ = false;
  std::vector<CachedAnimation> animations_;  // most recently used last
};

// Makes every entity the manager loads or adds from now on a GameEntity working with
// a copy of services.
void InstallGameEntities(EntityManager& manager, const EntityServices& services);
// World position of an entity's instance; zero without one.
Vector3 GetEntityPosition(const Entity& entity);
