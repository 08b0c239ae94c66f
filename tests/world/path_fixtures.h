// Generated path networks for the path tests and benchmarks: grids of square cells,
// some left out as obstacles, some split into two triangles, corners optionally lifted.
// Cells wind so that IsConvex holds and their inside is in front of every edge plane.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "world/path_network.h"

struct GridOptions {
  int columns = 6;
  int rows = 7;
  float size = 100.0f;
  double holes = 0.0;      // share of squares left out
  double triangles = 0.0;  // share of squares split into two triangles
  float heightJitter = 0;  // corner heights drawn from [0, heightJitter)
  std::uint32_t seed = 1;
};

inline std::unique_ptr<PathNetwork> MakeGrid(const GridOptions& o) {
  auto net = std::make_unique<PathNetwork>(ObjId(ObjKind::PathNetwork, 0u), "grid");
  std::mt19937 rng(o.seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<PathPoint*> points;
  for (int z = 0; z <= o.rows; ++z) {
    for (int x = 0; x <= o.columns; ++x) {
      PathPoint* p = net->AddPoint(ObjId(ObjKind::PathPoint, static_cast<std::uint32_t>(points.size())),
                                   "p" + std::to_string(points.size()));
      float y = o.heightJitter > 0 ? static_cast<float>(unit(rng) * o.heightJitter) : 0.0f;
      p->node().SetTranslation({x * o.size, y, z * o.size});
      points.push_back(p);
    }
  }
  auto at = [&](int x, int z) { return points[static_cast<std::size_t>(z * (o.columns + 1) + x)]; };
  std::uint32_t cellNumber = 0;
  for (int z = 0; z < o.rows; ++z) {
    for (int x = 0; x < o.columns; ++x) {
      if (unit(rng) < o.holes) continue;
      PathPoint* a = at(x, z);
      PathPoint* b = at(x, z + 1);
      PathPoint* c = at(x + 1, z + 1);
      PathPoint* d = at(x + 1, z);
      if (unit(rng) < o.triangles) {
        PathCell* t1 = net->AddCell(ObjId(ObjKind::PathCell, cellNumber++), 0);
        for (PathPoint* p : {a, b, c}) t1->AddCorner(p);
        PathCell* t2 = net->AddCell(ObjId(ObjKind::PathCell, cellNumber++), 0);
        for (PathPoint* p : {a, c, d}) t2->AddCorner(p);
      } else {
        PathCell* q = net->AddCell(ObjId(ObjKind::PathCell, cellNumber++), 0);
        for (PathPoint* p : {a, b, c, d}) q->AddCorner(p);
      }
    }
  }
  return net;
}

// A grid with about `cells` cells and a few holes, ready to search.
inline std::unique_ptr<PathNetwork> MakeSearchGrid(int cells, std::uint32_t seed, bool tree = true) {
  GridOptions o;
  int side = 1;
  while (side * side * 0.92 < cells) ++side;
  o.columns = side;
  o.rows = side;
  o.holes = 0.08;
  o.seed = seed;
  auto net = MakeGrid(o);
  net->ComputeNeighbours();
  if (tree) net->BuildTree();
  return net;
}

// A random position inside the grid's outline (possibly in a hole).
inline Vector3 RandomPosition(const PathNetwork& net, std::mt19937& rng) {
  float maxX = 0, maxZ = 0;
  for (const auto& p : net.points()) {
    maxX = std::max(maxX, p->GetPosition().x);
    maxZ = std::max(maxZ, p->GetPosition().z);
  }
  std::uniform_real_distribution<float> x(0, maxX), z(0, maxZ);
  return {x(rng), 0, z(rng)};
}
