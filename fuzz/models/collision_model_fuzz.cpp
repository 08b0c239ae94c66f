// Collision model files of any shape through CollisionModel, then posed without a
// skeleton and hit-tested.
#include <cstddef>
#include <cstdint>
#include <span>

#include "models/clump.h"
#include "models/collision_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CollisionModel model;
  if (!model.LoadFromMemory(std::span<const std::uint8_t>(data, size))) return 0;
  Clump clump;
  model.Pose(clump);
  model.IsHitBy({{-10, 1, -10}, {10, 1, 10}});
  (void)model.Encode();
  return 0;
}
