/*
 * Lists what is wrong with each network of a scene as readable lines: points without a finite
 * position, cells without a usable shape, and cells that NonConvexCells reports. SceneWarnings
 * first maps the network's point numbers to positions, and DegenerateCell looks the corners of
 * each cell up in that map. The scene is only read, and an empty list means nothing was found.
 */
#include "scene_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "world/scene_source.h"

namespace {

bool Finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Why a cell cannot be walked, or empty: path finding needs at least three distinct
// corners that span an area in plan.
std::string DegenerateCell(const std::unordered_map<std::uint32_t, Vector3>& at, const SceneData::Cell& c) {
  if (c.corners.size() < 3) return "has " + std::to_string(c.corners.size()) + " corner(s); a cell needs 3";
  std::vector<Vector3> corners;
  std::unordered_set<std::uint32_t> seen;
  for (std::uint32_t corner : c.corners) {
    if (!seen.insert(corner).second) return "names corner " + std::to_string(corner) + " twice";
    const auto it = at.find(corner);
    if (it == at.end()) return {};  // dangling corners are refused before
    corners.push_back(it->second);
  }
  float size = 0, area = 0;
  for (std::size_t k = 1; k < corners.size(); ++k) {
    // The larger extent in x or z from the first corner; height plays no part in plan.
    size = std::max({size, std::fabs(corners[k].x - corners[0].x), std::fabs(corners[k].z - corners[0].z)});
    if (k + 1 < corners.size()) {
      const Vector3 a = corners[k] - corners[0], b = corners[k + 1] - corners[0];
      // Twice the area of the triangle from corner 0 to corners k and k + 1, made positive so that
      // either winding counts.
      area += std::fabs(a.x * b.z - a.z * b.x);
    }
  }
  // The limit grows with the square of the size, so the verdict does not depend on the scene's
  // scale: at size 100 the sum must exceed 0.01. The negated test also catches an area that is not
  // a number.
  if (!(area > 1e-6f * size * size)) return "has all its corners on one line (or one spot) in plan";
  return {};
}

}  // namespace

std::vector<std::string> SceneWarnings(const SceneData& scene) {
  std::vector<std::string> out;
  for (const SceneData::Network& n : scene.networks) {
    std::unordered_map<std::uint32_t, Vector3> at;
    at.reserve(n.points.size());
    for (const SceneData::Point& p : n.points) {
      at.emplace(p.number, p.position);  // the first of a number, as the loader finds it
      if (!Finite(p.position)) {
        char where[96];
        std::snprintf(where, sizeof where, "%g %g %g", p.position.x, p.position.y, p.position.z);
        out.push_back("point " + std::to_string(p.number) + " (" + p.name + ") of network " + n.name +
                      " has the position " + where + ", which is not a number");
      }
    }
    for (const SceneData::Cell& c : n.cells) {
      const std::string why = DegenerateCell(at, c);
      if (!why.empty()) out.push_back("cell " + std::to_string(c.number) + " of network " + n.name + " " + why);
    }
    for (std::uint32_t c : NonConvexCells(n))
      out.push_back("cell " + std::to_string(c) + " of network " + n.name + " is not convex (or winds the wrong way)");
  }
  return out;
}
