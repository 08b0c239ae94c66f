// The binary scene file, then the path queries the game runs on what it holds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "render/light.h"
#include "world/scene_loader.h"

// Loads a scene, then prepares each network's neighbours and tree before running cell,
// straight-walk and path queries between points that follow each other in its list. The query
// results are ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static LightSet lights;
  SceneLoader loader;
  loader.SetLightSet(&lights);
  if (!loader.LoadSceneFromMemory(std::span(data, size), "fuzz.scn", std::nullopt)) return 0;
  std::vector<Vector3> path;
  for (const auto& net : loader.networks().networks()) {
    net->ComputeNeighbours();
    if (!net->tree()) net->BuildTree();
    const auto& points = net->points();
    // Adding to i avoids size() - 1, which would wrap on an empty list; at most eight pairs are
    // tried per network.
    for (std::size_t i = 0; i + 1 < points.size() && i < 8; ++i) {
      Vector3 a = points[i]->GetPosition(), b = points[i + 1]->GetPosition();
      net->FindCell(a);
      net->IsStraightWalkable(a, b);
      net->FindPath(a, b, &path);
      net->FindPath(b, a, &path);
    }
  }
  return 0;
}
