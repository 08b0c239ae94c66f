// The animation database from arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "databases/animation_database.h"

// Loads the bytes, looks up every set's model and every entry's name, then encodes the sets and
// decodes the result. A refused load must leave no sets.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AnimationDatabase animations;
  if (!animations.LoadFromMemory(std::span<const std::uint8_t>(data, size))) {
    if (!animations.sets().empty()) std::abort();
    return 0;
  }
  for (std::size_t s = 0; s < animations.sets().size(); ++s) {
    const AnimationSet& set = animations.sets()[s];
    // Sets may share a model: if sets 0 and 2 do, a result of 0 passes for both.
    if (animations.FindSet(set.model) > static_cast<int>(s)) std::abort();
    for (const AnimationEntry& e : set.entries) {
      int found = animations.FindAnimation(static_cast<int>(s), e.name);
      if (found < 0 || !animations.Entry(static_cast<int>(s), found)) std::abort();
    }
  }
  std::vector<AnimationSet> again;
  if (!AnimationDatabase::Decode(AnimationDatabase::Encode(animations.sets()), &again)) std::abort();
  return 0;
}
