// Small typed reads over FBS nodes shared by the model and animation readers. Every
// helper accepts a null node and leaves its output at the given default.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/fbs.h"

namespace fbs_values {

inline int Int(const FbsNode* parent, std::string_view name, int fallback = 0) {
  const FbsNode* node = parent ? parent->Find(name) : nullptr;
  if (!node || (node->GetType() != FbsType::Integer && node->GetType() != FbsType::Float)) return fallback;
  return node->AsInt();
}

inline float Real(const FbsNode* node, float fallback = 0) {
  if (!node || (node->GetType() != FbsType::Integer && node->GetType() != FbsType::Float)) return fallback;
  return static_cast<float>(node->AsFloat());
}

// Reads up to count reals from the list node into out; returns how many were present.
inline std::size_t Reals(const FbsNode* list, float* out, std::size_t count) {
  if (!list) return 0;
  std::size_t n = list->GetChildCount() < count ? list->GetChildCount() : count;
  for (std::size_t i = 0; i < n; ++i) out[i] = Real(list->GetChild(i), out[i]);
  return n;
}

inline std::size_t Reals(const FbsNode* parent, std::string_view name, float* out, std::size_t count) {
  return Reals(parent ? parent->Find(name) : nullptr, out, count);
}

// The text of a String node cut to capacity - 1 characters; empty otherwise.
inline std::string Text(const FbsNode* node, std::size_t capacity) {
  if (!node || node->GetType() != FbsType::String) return {};
  std::string s = node->AsStdString();
  if (s.size() > capacity - 1) s.resize(capacity - 1);
  return s;
}

inline std::string Text(const FbsNode* parent, std::string_view name, std::size_t capacity) {
  return Text(parent ? parent->Find(name) : nullptr, capacity);
}

// A bone's id, name and rest pose (".Position", and ".Rotation" as axis and angle) into
// any bone record with those fields.
template <class Bone>
void BonePose(const FbsNode* node, std::size_t nameCapacity, Bone* bone) {
  bone->id = Int(node, ".BoneId");
  bone->name = Text(node, ".Name", nameCapacity);
  float position[3] = {0, 0, 0};
  float rotation[4] = {0, 0, 0, 0};
  Reals(node, ".Position", position, 3);
  Reals(node, ".Rotation", rotation, 4);
  bone->position = {position[0], position[1], position[2]};
  bone->axis = {rotation[0], rotation[1], rotation[2]};
  bone->angle = rotation[3];
}

}  // namespace fbs_values
