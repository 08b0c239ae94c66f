// One actor or object of the game as the entity database describes it. This base holds
// the record's values and the bookkeeping every entity has (active flag, inventory,
// owner, current path point); the scene-facing behaviour (model instance, walking,
// talking, animations) belongs to the world's entity, which derives from it and is
// installed into the manager with SetEntityFactory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "databases/text_ref.h"

class PathPoint;
class Clump;

struct Rgba {
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
  bool operator==(const Rgba&) const = default;
};

// Entity states.
inline constexpr int kEntityInactive = -1;
inline constexpr int kEntityIdle = 0;
inline constexpr int kEntityWalking = 1;
inline constexpr int kEntityTalking = 2;

class Entity {
 public:
  Entity() = default;
  virtual ~Entity() = default;
  Entity(const Entity&) = delete;
  Entity& operator=(const Entity&) = delete;

  virtual void ResetState();
  virtual void Update(float dt);
  virtual int GetState() const { return state_; }

  const std::string& GetName() const { return name_; }
  virtual void SetName(const std::string& name) { name_ = name; }
  bool IsPickable() const { return pickable_; }
  virtual void SetPickable(bool pickable) { pickable_ = pickable; }
  const std::string& GetModelName() const { return modelName_; }
  // Also selects the model's set in the animation database (-1 when it has none).
  virtual void SetModelName(const std::string& name);
  int GetAnimationSet() const { return animationSet_; }
  const TextRef& GetTextId() const { return textId_; }
  TextRef& GetTextId() { return textId_; }
  virtual void SetTextId(const TextRef& id);

  bool IsActive() const { return active_; }
  virtual void Activate();
  virtual void Deactivate();
  virtual bool IsOnScreen() const { return false; }

  virtual void PlaceOnPoint(PathPoint* point) { point_ = point; }
  PathPoint* GetPoint() const { return point_; }
  virtual Clump* GetClump() const { return nullptr; }

  const Rgba& GetTextColour() const { return textColour_; }
  virtual void SetTextColour(const Rgba& colour) { textColour_ = colour; }
  virtual void Say(const TextRef& textId) { spokenTextId_ = textId; }
  const TextRef& GetSpokenTextId() const { return spokenTextId_; }

  // Inventory: names of the entities this one owns, in the order they were added.
  void AddOwned(const std::string& name) { owned_.push_back(name); }
  void RemoveOwned(const std::string& name);  // every entry equal ignoring case
  std::size_t OwnedCount() const { return owned_.size(); }
  const std::string& OwnedName(std::size_t i) const { return owned_[i]; }
  bool IsOwned() const { return !owner_.empty(); }
  virtual void SetOwner(const std::string& name) { owner_ = name; }
  const std::string& GetOwner() const { return owner_; }

  const std::string& GetIconName() const { return iconName_; }
  virtual void SetIconName(const std::string& name) { iconName_ = name; }
  std::uint32_t GetUseOps() const { return useOps_; }
  void SetUseOps(std::uint32_t count) { useOps_ = count; }

  virtual void PlayAnimation(const std::string& name) { (void)name; }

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
  TextRef spokenTextId_;
  std::vector<std::string> owned_;
  std::string owner_;
};
