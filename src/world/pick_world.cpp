/*
 * Keeps scene objects with the bounding spheres they had when added, and finds the nearest
 * triangle a segment crosses by testing an object's sphere before its triangles.
 */
#include "world/pick_world.h"

#include "world/scene_loader.h"

void PickWorld::Add(const GeometryObject* object) {
  if (object) objects_.push_back({object, object->BoundingSphere()});
}

bool PickWorld::RayCast(const Segment& segment, float* fraction) const {
  float kept = -1;
  bool hit = false;
  for (const Entry& e : objects_) {
    float distance;
    if (!segment.IntersectSphere(e.bound, &distance)) continue;
    const std::vector<Vector3>& p = e.object->positions;
    const std::vector<std::uint32_t>& idx = e.object->indices;
    // An incomplete last triple is skipped: with seven indices, i takes 0 and 3, which makes two
    // triangles.
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
      float u;
      if (!segment.IntersectTriangle(p[idx[i]], p[idx[i + 1]], p[idx[i + 2]], &u)) continue;
      if (!hit || u < kept) {
        kept = u;
        hit = true;
      }
    }
  }
  if (fraction) *fraction = kept;
  return hit;
}
