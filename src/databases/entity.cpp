/*
 * Holds the entity behaviour that needs no model instance: resetting, activation, inventory
 * removal and the link from model name to animation set.
 */
#include "databases/entity.h"

#include <algorithm>

#include "core/text.h"
#include "databases/animation_database.h"

void Entity::ResetState() {
  point_ = nullptr;
  networkId_ = ObjId{};
  spokenTextId_ = TextRef{};
}

void Entity::SetModelName(const std::string& name) {
  modelName_ = name;
  AnimationDatabase* animations = GetAnimationDatabase();
  // The index is looked up once here, so it does not follow a later reload of the animation
  // database.
  animationSet_ = animations ? animations->FindSet(name) : -1;
}

void Entity::SetTextId(const TextRef& id) {
  textId_ = id;
  textId_.cacheIndex = -1;
}

void Entity::Activate() {
  if (point_) PlaceOnPoint(point_);
  active_ = true;
  // An entity already idle does not have its animation started again.
  if (state_ != kEntityIdle) {
    PlayAnimation("IDLE");
    state_ = kEntityIdle;
  }
}

void Entity::Deactivate() {
  owned_.clear();
  owner_.clear();
  path_.clear();
  active_ = false;
  state_ = kEntityInactive;
}

void Entity::RemoveOwned(const std::string& name) {
  std::erase_if(owned_, [&](const std::string& n) { return EqualsNoCase(n, name); });
}

const std::string& Entity::OwnedName(std::size_t i) const {
  static const std::string kNone;
  return i < owned_.size() ? owned_[i] : kNone;
}
