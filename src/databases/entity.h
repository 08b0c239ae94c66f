// One actor or object of the game, as scenes, scripts and the user interface see it.
//
// This class is the whole interface and also the implementation for an entity that
// lives only in the database: it holds the record's values and the bookkeeping every
// entity has (active flag, state, inventory, owner, current path point, network). It
// never has a model instance, so everything about the scene answers zero. The world's
// entity (GameEntity, world/game_entity.h) overrides the scene-facing operations and is
// installed into the manager with SetEntityFactory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/math.h"
#include "databases/text_ref.h"
#include "world/obj_id.h"

class Camera;
class Clump;
class Image;
class PathPoint;

struct Rgba {
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
  bool operator==(const Rgba&) const = default;
};

// Entity states.
inline constexpr int kEntityInactive = -1;
inline constexpr int kEntityIdle = 0;
inline constexpr int kEntityWalking = 1;
inline constexpr int kEntityTalking = 2;

// The bounding sphere's extent on screen, pixels (y downwards); z is the projected depth.
struct EntityScreenRect {
  Vector3 min, max;
};

class Entity {
 public:
  Entity() = default;
  virtual ~Entity() = default;
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  // Record values.
  virtual const std::string& GetName() const { return name_; }
  virtual void SetName(const std::string& name) { name_ = name; }
  virtual bool IsPickable() const { return pickable_; }
  virtual void SetPickable(bool pickable) { pickable_ = pickable; }
  virtual const std::string& GetModelName() const { return modelName_; }
  // Also selects the model's set in the animation database (-1 when it has none).
  virtual void SetModelName(const std::string& name);
  int GetAnimationSet() const { return animationSet_; }
  virtual const TextRef& GetTextId() const { return textId_; }
  virtual void SetTextId(const TextRef& id);
  virtual const Rgba& GetTextColour() const { return textColour_; }
  virtual void SetTextColour(const Rgba& colour) { textColour_ = colour; }
  virtual const std::string& GetIconName() const { return iconName_; }
  virtual void SetIconName(const std::string& name) { iconName_ = name; }
  virtual std::uint32_t GetUseOps() const { return useOps_; }
  virtual void SetUseOps(std::uint32_t count) { useOps_ = count; }

  // Life in a scene. Activate gives the entity its model instance and makes it idle;
  // Deactivate takes the instance away and empties inventory and ownership.
  virtual bool IsActive() const { return active_; }
  virtual void Activate();
  virtual void Deactivate();
  // Current point none, network unset, spoken text cleared, no turn pending.
  virtual void ResetState();
  virtual void Update(float dt) { (void)dt; }
  // kEntityInactive, kEntityIdle, kEntityWalking or kEntityTalking.
  virtual int GetState() const { return state_; }

  // Placement. A placed instance hangs below the point's node; null detaches it. The
  // network is the one of the last point given (kept when detached).
  virtual void PlaceOnPoint(PathPoint* point) { point_ = point; }
  virtual PathPoint* GetPoint() const { return point_; }
  virtual ObjId GetNetworkId() const { return networkId_; }
  virtual Clump* GetClump() const { return nullptr; }
  virtual bool IsOnScreen() const { return false; }
  virtual EntityScreenRect GetScreenRect(Camera* camera) const {
    (void)camera;
    return {};
  }
  // Top of the bounding sphere, world space; zero without a model instance.
  virtual Vector3 GetHeadPosition() const { return {}; }

  // Acting.
  // Walks through the positions in order (a path's positions, world space).
  virtual void WalkAlong(const std::vector<Vector3>& positions) { (void)positions; }
  // The whole list of the walk under way; empty when none.
  virtual std::vector<Vector3> GetPath() const { return path_; }
  // Turns towards a world point in the horizontal plane.
  virtual void OrientTo(const Vector3& point) { (void)point; }
  virtual void Say(const TextRef& textId) { spokenTextId_ = textId; }
  // Ends the line being said at once, as if its time had run out (the player skipped
  // it); false when the entity is not talking.
  virtual bool EndSpeech() { return false; }
  virtual const TextRef& GetSpokenTextId() const { return spokenTextId_; }
  // Whether the line being said is heard from a voice file (subtitles may hide it).
  virtual bool IsSpeechVoiced() const { return false; }
  // Plays a named animation of the model's set; an unknown name plays nothing.
  virtual void PlayAnimation(const std::string& name) { (void)name; }
  // The name of the animation playing; empty when none.
  virtual std::string GetAnimationName() const { return {}; }
  // Where the entity stands and its orientation (pitch, yaw, roll, radians), world space;
  // false without a model instance. SetPlacement takes the entity off its point.
  virtual bool GetPlacement(Vector3* position, Vector3* euler) const {
    (void)position;
    (void)euler;
    return false;
  }
  virtual void SetPlacement(const Vector3& position, const Vector3& euler) {
    (void)position;
    (void)euler;
  }

  // Inventory: names of the entities this one owns, in the order they were added.
  virtual void AddOwned(const std::string& name) { owned_.push_back(name); }
  virtual void RemoveOwned(const std::string& name);  // every entry equal ignoring case
  virtual std::size_t OwnedCount() const { return owned_.size(); }
  // Empty for an index out of range.
  virtual const std::string& OwnedName(std::size_t i) const;
  virtual bool IsOwned() const { return !owner_.empty(); }
  // An owned entity leaves the scene (no model instance) but stays active.
  virtual void SetOwner(const std::string& name) { owner_ = name; }
  virtual const std::string& GetOwner() const { return owner_; }
  // The icon image, loaded on first request; null without an icon or an engine.
  virtual Image* GetIcon() { return nullptr; }

 protected:
  std::string name_;
  TextRef textId_;
  bool pickable_ = true;
  std::string modelName_;
  int animationSet_ = -1;
  Rgba textColour_;
  std::string iconName_;
  std::uint32_t useOps_ = 1;
  bool active_ = false;
  int state_ = kEntityInactive;
  PathPoint* point_ = nullptr;
  ObjId networkId_;
  TextRef spokenTextId_;
  std::vector<Vector3> path_;
  std::vector<std::string> owned_;
  std::string owner_;
};
