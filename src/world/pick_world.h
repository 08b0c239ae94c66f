// The scene's static geometry as the target of picking rays: which point of the
// geometry lies under a screen position. Holds the geometry objects without owning them.
#pragma once

#include <vector>

#include "core/math.h"

class GeometryObject;

class PickWorld {
 public:
  void Add(const GeometryObject* object);
  void Clear() { objects_.clear(); }
  std::size_t size() const { return objects_.size(); }

  // The nearest front-facing triangle the segment crosses, as the fraction of the way
  // from its start (0) to its end (1); false, with the fraction -1, when none.
  bool RayCast(const Segment& segment, float* fraction) const;

 private:
  struct Entry {
    const GeometryObject* object;
    Sphere bound;
  };
  std::vector<Entry> objects_;
};
