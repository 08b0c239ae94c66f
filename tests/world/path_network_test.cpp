#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "world/path_fixtures.h"
#include "world/path_network.h"
#include "world/path_oracle.h"
#include "world/pick_world.h"
#include "world/scene_loader.h"

namespace {

// A network built from corner lists over named points.
struct Net {
  std::unique_ptr<PathNetwork> net = std::make_unique<PathNetwork>(ObjId(ObjKind::PathNetwork, 0u), "n");

  PathPoint* Point(float x, float z, float y = 0) {
    PathPoint* p =
        net->AddPoint(ObjId(ObjKind::PathPoint, static_cast<std::uint32_t>(net->points().size())), "");
    p->node().SetTranslation({x, y, z});
    return p;
  }
  PathCell* Cell(std::initializer_list<PathPoint*> corners) {
    PathCell* c = net->AddCell(ObjId(ObjKind::PathCell, static_cast<std::uint32_t>(net->cells().size())), 0);
    for (PathPoint* p : corners) c->AddCorner(p);
    return c;
  }
  // Unit-winding square from (x0, z0) to (x1, z1).
  PathCell* Square(float x0, float z0, float x1, float z1) {
    return Cell({Point(x0, z0), Point(x0, z1), Point(x1, z1), Point(x1, z0)});
  }
};

TEST(PathCell, ContainsAndConvexity) {
  Net n;
  PathCell* square = n.Square(0, 0, 10, 10);
  struct Case {
    const char* name;
    Vector3 position;
    bool inside;
  } cases[] = {
      {"centre", {5, 0, 5}, true},
      {"on an edge", {0, 0, 5}, true},
      {"on a corner", {10, 0, 10}, true},
      {"0.04 outside", {-0.04f, 0, 5}, true},
      {"0.06 outside", {-0.06f, 0, 5}, false},
      {"far outside", {20, 0, 5}, false},
      {"height does not matter", {5, 300, 5}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(square->Contains(c.position), c.inside) << c.name;
  EXPECT_TRUE(square->IsConvex());

  PathCell* reversed = n.Cell({n.Point(0, 0), n.Point(10, 0), n.Point(10, 10), n.Point(0, 10)});
  EXPECT_FALSE(reversed->IsConvex()) << "the other winding turns the wrong way";
  EXPECT_FALSE(reversed->Contains({5, 0, 5}));

  // A dent of 0.005 gives a turn of 0.05 (below 0.1); a dent of 1 does not pass.
  PathCell* nearlyStraight =
      n.Cell({n.Point(0, 0), n.Point(0, 10), n.Point(5, 10.005f), n.Point(10, 10), n.Point(10, 0)});
  EXPECT_TRUE(nearlyStraight->IsConvex());
  PathCell* dented = n.Cell({n.Point(0, 0), n.Point(0, 10), n.Point(5, 9), n.Point(10, 10), n.Point(10, 0)});
  EXPECT_FALSE(dented->IsConvex());

  PathCell* two = n.Cell({n.Point(0, 0), n.Point(0, 10)});
  PathCell* one = n.Cell({n.Point(3, 3)});
  PathCell* none = n.Cell({});
  for (PathCell* c : {two, one, none}) {
    EXPECT_TRUE(c->IsConvex());
    EXPECT_FALSE(c->Contains({0, 0, 5})) << "a cell without area holds nothing";
  }
  EXPECT_FALSE(square->AddCorner(square->cornerPoints()[0])) << "a corner is added once";
  EXPECT_EQ(square->CornerCount(), 4u);
  EXPECT_EQ(square->Centre(), Vector3(5, 0, 5));
}

TEST(PathCell, ManyCornersAddedOneByOneGiveTheGeometryOfAllAtOnce) {
  // Past a few corners a cell looks its corners up by key and adds each corner's edges
  // alone; the result must be what recomputing the whole cell gives.
  Net n;
  const int kCorners = 100;
  std::vector<PathPoint*> ring;
  for (int i = 0; i < kCorners; ++i) {
    const double angle = -6.283185307179586 * i / kCorners;
    ring.push_back(
        n.Point(float(50 * std::cos(angle)) + 7.3f, float(50 * std::sin(angle)) - 2.1f, float(i % 3)));
  }
  PathCell* cell = n.Cell({});
  for (PathPoint* p : ring) ASSERT_TRUE(cell->AddCorner(p));
  for (PathPoint* p : {ring[0], ring[17], ring[kCorners - 1]}) {
    EXPECT_FALSE(cell->AddCorner(p)) << "a corner is added once, however many there are";
  }
  EXPECT_TRUE(cell->IsConvex());
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> coordinate(-60, 60);
  std::vector<Vector3> probes;
  for (int i = 0; i < 500; ++i) probes.push_back({coordinate(rng) + 7.3f, 0, coordinate(rng) - 2.1f});
  std::vector<bool> inside;
  for (const Vector3& p : probes) inside.push_back(cell->Contains(p));
  const Vector3 centre = cell->Centre();
  n.net->PointsMoved();  // recomputes every edge and the centre from scratch
  EXPECT_EQ(cell->Centre(), centre);
  for (std::size_t i = 0; i < probes.size(); ++i) ASSERT_EQ(cell->Contains(probes[i]), inside[i]) << i;

  EXPECT_TRUE(cell->RemoveCorner(ring[40]->id()));
  EXPECT_FALSE(cell->HasCorner(ring[40]->id()));
  EXPECT_TRUE(cell->HasCorner(ring[41]->id()));
  EXPECT_TRUE(cell->AddCorner(ring[40])) << "a removed corner may come back";
  while (cell->CornerCount() > 3) ASSERT_TRUE(cell->RemoveCorner(cell->corners().back()));
  EXPECT_FALSE(cell->HasCorner(ring[50]->id()));
  EXPECT_TRUE(cell->HasCorner(ring[1]->id()));
}

TEST(PathCell, SharedCornersPairsInThisCellsOrder) {
  Net n;
  PathPoint* p[6];
  for (int i = 0; i < 6; ++i) p[i] = n.Point(float(i), 0);
  PathCell* a = n.Cell({p[0], p[1], p[2], p[3]});
  struct Case {
    const char* name;
    std::initializer_list<PathPoint*> other;
    std::vector<std::pair<int, int>> pairs;
  } cases[] = {
      {"an edge", {p[1], p[2], p[4]}, {{1, 2}}},
      {"one corner", {p[3], p[5]}, {{3, -1}}},
      {"none", {p[4], p[5]}, {}},
      {"three corners", {p[2], p[0], p[3]}, {{0, 2}, {3, -1}}},
      {"all four", {p[3], p[2], p[1], p[0]}, {{0, 1}, {2, 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(a->SharedCorners(*n.Cell(c.other)), c.pairs) << c.name;
}

TEST(PathNetwork, SharedEdgeBelongsToFirstCellInOrder) {
  for (bool tree : {false, true}) {
    Net n;
    PathCell* left = n.Square(0, 0, 10, 10);
    PathCell* right = n.Square(10, 0, 20, 10);
    if (tree) n.net->BuildTree();
    EXPECT_EQ(n.net->FindCell(Vector3(10, 0, 5)), left) << (tree ? "tree" : "list");
    EXPECT_EQ(n.net->FindCell(Vector3(10.06f, 0, 5)), right);
    EXPECT_EQ(n.net->FindCell(Vector3(30, 0, 5)), nullptr);
    EXPECT_EQ(n.net->FindCellFrom(Vector3(10, 0, 5), right), right) << "the hint wins while it holds";
    EXPECT_EQ(n.net->FindCellFrom(Vector3(5, 0, 5), right), left);
  }
}

TEST(PathNetwork, TreeAnswersLikeTheListOnGrids) {
  GridOptions o;
  o.columns = 23;
  o.rows = 17;
  o.holes = 0.1;
  o.triangles = 0.3;
  o.heightJitter = 40;
  auto listNet = MakeGrid(o);
  auto treeNet = MakeGrid(o);
  unsigned last = 0;
  treeNet->SetProgressCallback([&](unsigned p) {
    EXPECT_GE(p, last);
    last = p;
  });
  treeNet->BuildTree();
  EXPECT_EQ(last, 100u);
  EXPECT_LE(treeNet->tree()->Depth(), PathNetwork::kTreeDepth);
  std::mt19937 rng(7);
  for (int i = 0; i < 5000; ++i) {
    Vector3 p = RandomPosition(*listNet, rng);
    PathCell* a = listNet->FindCell(p);
    PathCell* b = treeNet->FindCell(p);
    ASSERT_EQ(a ? a->index() : -1, b ? b->index() : -1) << "at " << p.x << ", " << p.z;
  }
}

TEST(PathNetwork, TreeShape) {
  {
    Net n;
    for (int i = 0; i < 5; ++i) n.Square(i * 10.0f, 0, i * 10.0f + 10, 10);
    n.net->BuildTree();
    ASSERT_EQ(n.net->tree()->nodes().size(), 1u) << "five cells make a single leaf";
    EXPECT_EQ(n.net->tree()->nodes()[0].kind, CellTree::kLeaf);
    EXPECT_EQ(n.net->tree()->nodes()[0].cells.size(), 5u);
  }
  {
    // Six cells along x, 0..60: the split is x = 30, where cells 2 and 3 meet.
    Net n;
    std::vector<PathCell*> cells;
    for (int i = 0; i < 6; ++i) cells.push_back(n.Square(i * 10.0f, 0, i * 10.0f + 10, 10));
    // A cell reaching over the plane by one corner only.
    PathCell* straddler = n.Cell({n.Point(25, 0), n.Point(30, 10), n.Point(28, 0)});
    n.net->BuildTree();
    const auto& nodes = n.net->tree()->nodes();
    ASSERT_EQ(nodes[0].kind, CellTree::kSplit);
    EXPECT_EQ(nodes[0].plane.normal, Vector3(1, 0, 0));
    EXPECT_FLOAT_EQ(nodes[0].plane.point.x, 30);
    const auto& front = nodes[nodes[0].left].cells;
    const auto& behind = nodes[nodes[0].right].cells;
    auto has = [](const std::vector<PathCell*>& v, PathCell* c) {
      return std::find(v.begin(), v.end(), c) != v.end();
    };
    EXPECT_TRUE(has(front, cells[2]) && has(behind, cells[2])) << "corner on the plane: both sides";
    EXPECT_TRUE(has(front, straddler) && has(behind, straddler));
    EXPECT_TRUE(has(behind, cells[0]) && !has(front, cells[0]));
    EXPECT_TRUE(has(front, cells[5]) && !has(behind, cells[5]));
  }
  {
    // Forty triangles around one point straddle every plane through it; the tree must
    // stay small and still answer.
    Net n;
    PathPoint* centre = n.Point(0, 0);
    std::vector<PathPoint*> rim;
    for (int i = 0; i < 40; ++i) {
      float a = -i * 6.2831853f / 40;
      rim.push_back(n.Point(100 * std::cos(a), 100 * std::sin(a)));
    }
    for (int i = 0; i < 40; ++i) n.Cell({centre, rim[i], rim[(i + 1) % 40]});
    n.net->BuildTree();
    EXPECT_LT(n.net->tree()->nodes().size(), 200u);
    PathCell* c = n.net->FindCell(Vector3(50, 0, 1));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->Contains({50, 0, 1}));
  }
}

TEST(PathNetwork, NearestCornerMovesThePositionFirstWins) {
  Net n;
  PathCell* a = n.Square(0, 0, 10, 10);
  PathCell* b = n.Square(20, 0, 30, 10);
  Vector3 p(15, 0, 12);  // as far from (10, 10) as from (20, 10)
  EXPECT_EQ(n.net->NearestCorner(&p), a);
  EXPECT_EQ(p, Vector3(10, 0, 10));
  p = {29, 0, -3};
  EXPECT_EQ(n.net->NearestCorner(&p), b);
  EXPECT_EQ(p, Vector3(30, 0, 0));
  Net empty;
  p = {1, 2, 3};
  EXPECT_EQ(empty.net->NearestCorner(&p), nullptr);
  EXPECT_EQ(p, Vector3(1, 2, 3));
}

TEST(PathNetwork, NeighboursComputedMatchOnTheFly) {
  GridOptions o;
  o.holes = 0.2;
  o.triangles = 0.5;
  auto net = MakeGrid(o);
  std::vector<std::vector<PathCell*>> before;
  std::vector<PathCell*> list;
  for (const auto& c : net->cells()) {
    net->Neighbours(*c, &list);
    before.push_back(list);
  }
  net->ComputeNeighbours();
  ASSERT_TRUE(net->neighboursComputed());
  for (const auto& c : net->cells()) {
    net->Neighbours(*c, &list);
    EXPECT_EQ(list, before[c->index()]);
    EXPECT_EQ(c->neighbours(), list);
  }
  // A full interior square touches its eight surroundings.
  auto full = MakeGrid(GridOptions{});
  full->ComputeNeighbours();
  EXPECT_EQ(full->FindCell(Vector3(250, 0, 350))->neighbours().size(), 8u);
}

TEST(PathNetwork, HubCellsGatherTheNeighboursTheyWouldStore) {
  // A fan of triangles around one corner: each cell touches every other, which a stored
  // list per cell would hold n * n times over. Beside it, a small square strip.
  Net n;
  const int kFan = 80;
  PathPoint* hub = n.Point(0, 0);
  std::vector<PathPoint*> rim;
  for (int i = 0; i <= kFan; ++i) {
    const double angle = -3.0 * i / kFan;
    rim.push_back(n.Point(float(100 * std::cos(angle)), float(100 * std::sin(angle))));
  }
  for (int i = 0; i < kFan; ++i)
    n.Cell({hub, rim[static_cast<std::size_t>(i)], rim[static_cast<std::size_t>(i + 1)]});
  PathCell* a = n.Square(200, 0, 210, 10);
  n.Cell({a->cornerPoints()[3], a->cornerPoints()[2], n.Point(220, 10), n.Point(220, 0)});
  n.Cell({rim[0], n.Point(150, 0), n.Point(150, -20)});  // touches the first triangle only

  std::vector<std::vector<PathCell*>> before;
  std::vector<PathCell*> list;
  for (const auto& c : n.net->cells()) {
    n.net->Neighbours(*c, &list);
    before.push_back(list);
  }
  n.net->ComputeNeighbours();
  for (const auto& c : n.net->cells()) {
    n.net->Neighbours(*c, &list);
    EXPECT_EQ(list, before[static_cast<std::size_t>(c->index())]) << "cell " << c->index();
    EXPECT_EQ(c->neighbours(), list);
  }
  EXPECT_EQ(before[0].size(), static_cast<std::size_t>(kFan));  // 59 triangles and the outlier

  // The search walks through the hubs as the plain algorithm does.
  OracleSearch oracle(n.net.get());
  for (int goal : {1, kFan / 2, kFan - 1}) {
    std::vector<PathCell*> chain, expected;
    PathCell* from = n.net->cells().back().get();
    PathCell* to = n.net->cells()[static_cast<std::size_t>(goal)].get();
    ASSERT_EQ(n.net->SearchCells(from, to, &chain), oracle.SearchCells(from, to, &expected)) << goal;
    EXPECT_EQ(chain, expected) << goal;
  }
}

TEST(PathNetwork, StraightWalk) {
  GridOptions o;
  o.columns = 20;
  o.rows = 3;
  auto net = MakeGrid(o);
  EXPECT_TRUE(net->IsStraightWalkable({50, 0, 50}, {350, 0, 150})) << "four cells";
  EXPECT_TRUE(net->IsStraightWalkable({50, 0, 50}, {50, 0, 50}));
  EXPECT_TRUE(net->IsStraightWalkable({50, 0, 50}, {950, 0, 50})) << "ten cells";
  EXPECT_FALSE(net->IsStraightWalkable({50, 0, 50}, {1050, 0, 50})) << "eleven cells";
  EXPECT_FALSE(net->IsStraightWalkable({50, 0, 50}, {1150, 0, 50})) << "more than ten cells";
  // From a point on the first cell's back edge, which comes first in its corner order, the
  // walk leaves through the second crossing; going on from the first (the start itself)
  // would take one round more than ten cells allow.
  EXPECT_TRUE(net->IsStraightWalkable({0, 0, 50}, {950, 0, 50})) << "ten cells from the start's edge";
  EXPECT_FALSE(net->IsStraightWalkable({50, 0, 50}, {350, 0, 450})) << "leaves the area";
  EXPECT_FALSE(net->IsStraightWalkable({-50, 0, 50}, {50, 0, 50})) << "starts outside";

  Net n;  // two squares with a gap between them
  n.Square(0, 0, 10, 10);
  n.Square(20, 0, 30, 10);
  EXPECT_FALSE(n.net->IsStraightWalkable({5, 0, 5}, {25, 0, 5}));
}

TEST(PathNetwork, FindPathCases) {
  std::vector<Vector3> path;
  Net empty;
  EXPECT_FALSE(empty.net->FindPath({0, 0, 0}, {1, 0, 1}, &path));
  EXPECT_TRUE(path.empty());

  auto grid = MakeGrid(GridOptions{});
  grid->ComputeNeighbours();
  ASSERT_TRUE(grid->FindPath({10, 0, 10}, {90, 0, 90}, &path));
  EXPECT_EQ(path, (std::vector<Vector3>{{10, 0, 10}, {90, 0, 90}})) << "same cell";

  ASSERT_TRUE(grid->FindPath({50, 0, 50}, {450, 0, 350}, &path));
  EXPECT_EQ(path.size(), 2u) << "clear straight line";
  EXPECT_EQ(grid->cache(), nullptr) << "no search was run";

  ASSERT_TRUE(grid->FindPath({-40, 0, -30}, {450, 0, 350}, &path));
  EXPECT_EQ(path.front(), Vector3(0, 0, 0)) << "a start outside moves onto the nearest point";

  // Heights that differ a lot rule the straight line out and force a search.
  GridOptions steep;
  steep.heightJitter = 500;
  auto hills = MakeGrid(steep);
  hills->ComputeNeighbours();
  Vector3 s = hills->FindCell(Vector3(50, 0, 50))->Centre(),
          g = hills->FindCell(Vector3(550, 0, 650))->Centre();
  if (Distance(s, g) <= 10 * std::fabs(s.y - g.y)) {
    ASSERT_TRUE(hills->FindPath(s, g, &path));
    EXPECT_GT(path.size(), 2u);
    EXPECT_NE(hills->cache(), nullptr);
  }

  // Two cells sharing two separate stretches of one line, equally near the start: the
  // first stretch in the start cell's corner order gives the crossing.
  Net split;
  PathPoint* c1 = split.Point(0, 0);
  PathPoint* c2 = split.Point(0, 2);
  PathPoint* c3 = split.Point(0, 6);
  PathPoint* c4 = split.Point(0, 8);
  split.Cell({split.Point(-8, 0), split.Point(-8, 8), c4, c3, c2, c1});
  split.Cell({c1, c2, c3, c4, split.Point(8, 8), split.Point(8, 0)});
  split.net->ComputeNeighbours();
  ASSERT_EQ(split.net->cells()[0]->SharedCorners(*split.net->cells()[1]),
            (std::vector<std::pair<int, int>>{{2, 3}, {4, 5}}));
  // The goal's height rules the straight line out.
  ASSERT_TRUE(split.net->FindPath({-2, 0, 4}, {2, 1, 4}, &path));
  EXPECT_EQ(path, (std::vector<Vector3>{{-2, 0, 4}, {0, 0, 6}, {2, 1, 4}}))
      << "the first of two equal candidates";

  Net islands;  // two cells that share nothing
  islands.Square(0, 0, 10, 10);
  islands.Square(20, 0, 30, 10);
  islands.net->ComputeNeighbours();
  Vector3 a(5, 0, 5), b(25, 0, 5);
  EXPECT_FALSE(islands.net->FindPath(a, b, &path));
}

TEST(PathNetwork, CacheAnswersReversedPairs) {
  auto net = MakeSearchGrid(200, 3);
  PathCell* a = net->cells()[0].get();
  PathCell* b = net->cells()[net->cells().size() - 1].get();
  std::vector<PathCell*> forward, backward;
  ASSERT_TRUE(net->SearchCells(a, b, &forward));
  ASSERT_EQ(forward.front(), a);
  ASSERT_EQ(forward.back(), b);
  ASSERT_TRUE(net->SearchCells(b, a, &backward));
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, forward);
  auto entries = net->cache()->Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->uses, 1u);
}

TEST(PathNetwork, CacheEvictsLeastUsedFirstAmongEquals) {
  auto net = MakeSearchGrid(400, 5);
  const auto& cells = net->cells();
  std::vector<PathCell*> chain;
  for (std::size_t k = 1; k <= PathCache::kCapacity; ++k) {
    ASSERT_TRUE(net->SearchCells(cells[0].get(), cells[k].get(), &chain));
  }
  // Every pair is used once more, asked the other way round, except pairs 4 and 9.
  for (std::size_t k = 1; k <= PathCache::kCapacity; ++k) {
    if (k != 4 && k != 9) {
      ASSERT_TRUE(net->SearchCells(cells[k].get(), cells[0].get(), &chain));
    }
  }
  auto goals = [&] {
    std::vector<std::int32_t> out;
    for (const auto* e : net->cache()->Entries()) out.push_back(e->goal);
    return out;
  };
  auto has = [&](std::size_t k) {
    auto g = goals();
    return std::find(g.begin(), g.end(), cells[k]->id().number) != g.end();
  };
  ASSERT_EQ(net->cache()->size(), PathCache::kCapacity);
  ASSERT_TRUE(net->SearchCells(cells[0].get(), cells[300].get(), &chain));
  EXPECT_FALSE(has(4)) << "the 257th pair evicts the first least used entry";
  EXPECT_TRUE(has(9));
  ASSERT_TRUE(net->SearchCells(cells[0].get(), cells[301].get(), &chain));
  EXPECT_FALSE(has(9)) << "pair 9 is older than pair 300, both unused";
  EXPECT_TRUE(has(300));
  EXPECT_EQ(net->cache()->size(), PathCache::kCapacity);
}

TEST(PathNetwork, CacheTiesGoToTheOldest) {
  auto net = MakeSearchGrid(400, 9);
  const auto& cells = net->cells();
  std::vector<PathCell*> chain;
  for (std::size_t k = 1; k <= PathCache::kCapacity + 1; ++k) {
    ASSERT_TRUE(net->SearchCells(cells[0].get(), cells[k].get(), &chain));
  }
  // All had 0 uses: the 257th pair pushed out the first one stored.
  auto entries = net->cache()->Entries();
  ASSERT_EQ(entries.size(), PathCache::kCapacity);
  EXPECT_EQ(entries.front()->goal, cells[2]->id().number);
  EXPECT_EQ(entries.back()->goal, cells[PathCache::kCapacity + 1]->id().number);
}

// The fast search against the plain one: same answers, same chains, same positions, the
// same cache, over thousands of pairs on networks of different kinds.
TEST(PathNetwork, SearchMatchesThePlainAlgorithm) {
  struct Kind {
    const char* name;
    GridOptions options;
    bool tree;
    bool neighbours = true;  // false: both searches work out neighbours as they go
  };
  std::vector<Kind> kinds;
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    GridOptions flat;
    flat.columns = 14;
    flat.rows = 14;
    flat.holes = 0.15;
    flat.seed = seed;
    kinds.push_back({"flat with holes", flat, seed != 2});
    GridOptions mixed = flat;
    mixed.triangles = 0.4;
    mixed.heightJitter = 300;
    mixed.columns = 25;
    mixed.rows = 9;
    kinds.push_back({"triangles and hills", mixed, true});
  }
  GridOptions big;
  big.columns = 40;
  big.rows = 40;
  big.holes = 0.3;  // islands and dead ends: searches that fail at the node limit
  kinds.push_back({"big and broken", big, true});
  GridOptions small;
  small.columns = 8;
  small.rows = 8;
  small.holes = 0.15;
  small.triangles = 0.3;
  small.seed = 4;
  kinds.push_back({"neighbours not computed", small, true, false});

  for (const Kind& k : kinds) {
    auto fast = MakeGrid(k.options);
    auto plain = MakeGrid(k.options);
    for (auto* n : {fast.get(), plain.get()}) {
      if (k.neighbours) n->ComputeNeighbours();
      if (k.tree) n->BuildTree();
    }
    OracleSearch oracle(plain.get());
    std::mt19937 rng(k.options.seed * 77 + 1);
    int found = 0, failed = 0;
    const int pairs = k.options.columns >= 40 ? 400 : k.neighbours ? 1500 : 300;
    std::vector<std::pair<Vector3, Vector3>> history;
    for (int i = 0; i < pairs; ++i) {
      Vector3 s, g;
      // Every fifth query repeats an earlier one, either way round, to use the cache.
      if (i % 5 == 4 && !history.empty()) {
        auto h = history[rng() % history.size()];
        s = (i % 2) ? h.first : h.second;
        g = (i % 2) ? h.second : h.first;
      } else {
        s = RandomPosition(*fast, rng);
        g = RandomPosition(*fast, rng);
        history.emplace_back(s, g);
      }
      std::vector<Vector3> a, b;
      bool okA = fast->FindPath(s, g, &a);
      bool okB = oracle.FindPath(s, g, &b);
      ASSERT_EQ(okA, okB) << k.name << " query " << i;
      ASSERT_EQ(a, b) << k.name << " query " << i;
      (okA ? found : failed)++;

      PathCell* sc = fast->cells()[rng() % fast->cells().size()].get();
      PathCell* gc = fast->cells()[rng() % fast->cells().size()].get();
      std::vector<PathCell*> ca, cb;
      bool sa = fast->SearchCells(sc, gc, &ca);
      bool sb = oracle.SearchCells(plain->cells()[sc->index()].get(), plain->cells()[gc->index()].get(), &cb);
      ASSERT_EQ(sa, sb) << k.name << " search " << i;
      ASSERT_EQ(ca.size(), cb.size());
      for (std::size_t j = 0; j < ca.size(); ++j) ASSERT_EQ(ca[j]->index(), cb[j]->index());
    }
    EXPECT_GT(found, 0) << k.name;
    // The caches agree entry by entry, in order, with their use counts.
    auto entries = fast->cache() ? fast->cache()->Entries() : std::vector<const PathCache::Entry*>{};
    ASSERT_EQ(entries.size(), oracle.cache().size()) << k.name;
    for (std::size_t j = 0; j < entries.size(); ++j) {
      EXPECT_EQ(entries[j]->start, oracle.cache()[j].start);
      EXPECT_EQ(entries[j]->goal, oracle.cache()[j].goal);
      EXPECT_EQ(entries[j]->uses, oracle.cache()[j].uses);
      EXPECT_EQ(entries[j]->chain, oracle.cache()[j].chain);
    }
  }
}

TEST(PathNetwork, SearchGivesUpBeyondTheNodeLimit) {
  GridOptions o;
  o.columns = 30;
  o.rows = 30;
  auto net = MakeGrid(o);
  // A lone cell far away that touches nothing.
  PathCell* lone = net->AddCell(ObjId(ObjKind::PathCell, 9999u), 0);
  for (auto [x, z] : {std::pair{5000.0f, 5000.0f}, {5000.0f, 5100.0f}, {5100.0f, 5100.0f}}) {
    PathPoint* p =
        net->AddPoint(ObjId(ObjKind::PathPoint, static_cast<std::uint32_t>(net->points().size())), "");
    p->node().SetTranslation({x, 0, z});
    lone->AddCorner(p);
  }
  net->ComputeNeighbours();
  std::vector<PathCell*> chain;
  EXPECT_FALSE(net->SearchCells(net->cells()[0].get(), lone, &chain));
  EXPECT_TRUE(chain.empty());
  OracleSearch oracle(net.get());
  EXPECT_FALSE(oracle.SearchCells(net->cells()[0].get(), lone, &chain));
}

TEST(PickWorld, NearestFrontFacingTriangle) {
  GeometryObject floor, wall;
  // Floor at y = 0 facing up, wall at z = 50 facing -z; seen from above / in front.
  floor.positions = {{-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100}};
  floor.indices = {0, 1, 2, 0, 2, 3};
  floor.boundsMin = {-100, 0, -100};
  floor.boundsMax = {100, 0, 100};
  wall.positions = {{-100, 0, 50}, {-100, 100, 50}, {100, 100, 50}, {100, 0, 50}};
  wall.indices = {0, 1, 2, 0, 2, 3};
  wall.boundsMin = {-100, 0, 50};
  wall.boundsMax = {100, 100, 50};
  PickWorld world;
  world.Add(&floor);
  world.Add(&wall);
  float t;
  Segment down{{0, 100, 0}, {0, -100, 0}};
  bool upHit = world.RayCast(down, &t);
  Segment up{{0, -100, 0}, {0, 100, 0}};
  bool downHit = world.RayCast(up, &t);
  // Exactly one of the two directions sees the floor's front face.
  EXPECT_NE(upHit, downHit);
  Segment miss{{500, 100, 500}, {500, -100, 500}};
  EXPECT_FALSE(world.RayCast(miss, &t));
  EXPECT_EQ(t, -1);
  // A ray along z meets whichever face of the wall is its front, half way along.
  Segment towards{{0, 50, -150}, {0, 50, 250}};
  Segment away{{0, 50, 250}, {0, 50, -150}};
  float t1 = -1, t2 = -1;
  bool h1 = world.RayCast(towards, &t1), h2 = world.RayCast(away, &t2);
  EXPECT_NE(h1, h2);
  EXPECT_NEAR(h1 ? t1 : t2, 0.5f, 1e-5);

  // A shelf above the floor, wound the same way: whichever object comes first in the
  // list, the nearer hit is the one kept.
  GeometryObject shelf;
  shelf.positions = {{-10, 50, -10}, {-10, 50, 10}, {10, 50, 10}, {10, 50, -10}};
  shelf.indices = floor.indices;
  shelf.boundsMin = {-10, 50, -10};
  shelf.boundsMax = {10, 50, 10};
  const Segment& facing = upHit ? down : up;
  for (bool shelfFirst : {true, false}) {
    PickWorld w;
    w.Add(shelfFirst ? &shelf : &floor);
    w.Add(shelfFirst ? &floor : &shelf);
    float hit = -1;
    ASSERT_TRUE(w.RayCast(facing, &hit));
    // From above the shelf (y = 50) is met a quarter of the way; from below the floor, half way.
    EXPECT_NEAR(hit, upHit ? 0.25f : 0.5f, 1e-5) << "shelf first: " << shelfFirst;
  }
}

}  // namespace
