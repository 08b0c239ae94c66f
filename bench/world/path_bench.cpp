// Path queries on generated grid networks of about 40, 200 and 2000 cells, and loading
// a scene of 2000 cells.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "world/path_fixtures.h"
#include "world/scene_data.h"
#include "world/scene_loader.h"

namespace {

// Times path search, cell lookup, the straight walk test, scene loading and the work that follows
// a load. Each benchmark takes its size from range(0) and prepares its network or encoded scene
// before the timed loop, so set-up costs stay out of the figures. The random inputs come from
// fixed seeds and are drawn into lists up front, which the loops then walk round and round. Scene
// loads start from a SceneData, built from a grid or by hand, that is encoded to bytes once and
// decoded again in each iteration.
struct Query {
  Vector3 start, goal;
};

// Positions inside cells, so that every query reaches the search or the straight walk.
std::vector<Query> Queries(const PathNetwork& net, std::size_t count, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Query> out;
  // Counts accepted pairs, not draws, so the result holds exactly count queries. The network must
  // have positions that FindCell accepts, or the loop does not end.
  while (out.size() < count) {
    Vector3 s = RandomPosition(net, rng), g = RandomPosition(net, rng);
    if (net.FindCell(s) && net.FindCell(g)) out.push_back({s, g});
  }
  return out;
}

void BM_FindPathCold(benchmark::State& state) {
  auto net = MakeSearchGrid(static_cast<int>(state.range(0)), 11);
  auto queries = Queries(*net, 4096, 3);
  std::vector<Vector3> path;
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    // Runs inside the timed loop, so the cost of clearing is part of the reported time.
    if (net->cache()) net->cache()->Clear();  // every query misses the cache
    // Wraps round the list: with 4096 queries, iteration 4096 uses query 0 again.
    const Query& q = queries[i++ % queries.size()];
    found += net->FindPath(q.start, q.goal, &path);
    benchmark::DoNotOptimize(path.data());
  }
  // The real size of the grid, since the benchmark's argument is only approximate.
  state.counters["cells"] = static_cast<double>(net->cells().size());
  state.counters["found"] =
      benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FindPathCold)->Arg(40)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The cell search alone between random cells, as a navigation mesh's path query does.
void BM_SearchCellsCold(benchmark::State& state) {
  auto net = MakeSearchGrid(static_cast<int>(state.range(0)), 11);
  std::mt19937 rng(5);
  std::vector<std::pair<PathCell*, PathCell*>> pairs;
  for (int i = 0; i < 4096; ++i) {
    // The pairs borrow raw pointers from cells the network owns, so net must outlive them. Nothing
    // stops both draws from picking the same cell.
    pairs.emplace_back(net->cells()[rng() % net->cells().size()].get(),
                       net->cells()[rng() % net->cells().size()].get());
  }
  std::vector<PathCell*> chain;
  std::size_t i = 0, length = 0;
  for (auto _ : state) {
    if (net->cache()) net->cache()->Clear();
    auto [a, b] = pairs[i++ % pairs.size()];
    net->SearchCells(a, b, &chain);
    length += chain.size();
  }
  state.counters["cells"] = static_cast<double>(net->cells().size());
  // Mean cells per chain: three searches giving 4, 6 and 8 cells report 6.
  state.counters["chain"] = static_cast<double>(length) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SearchCellsCold)->Arg(40)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_FindPathWarm(benchmark::State& state) {
  auto net = MakeSearchGrid(static_cast<int>(state.range(0)), 11);
  auto queries = Queries(*net, 64, 3);  // 64 pairs: all stay in the cache
  std::vector<Vector3> path;
  // Fills the cache before timing starts; without this pass the first round of the loop would time
  // misses as well.
  for (const Query& q : queries) net->FindPath(q.start, q.goal, &path);
  std::size_t i = 0;
  for (auto _ : state) {
    const Query& q = queries[i++ % queries.size()];
    net->FindPath(q.start, q.goal, &path);
    benchmark::DoNotOptimize(path.data());
  }
}
BENCHMARK(BM_FindPathWarm)->Arg(40)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_FindCell(benchmark::State& state) {
  bool tree = state.range(1) != 0;
  auto net = MakeSearchGrid(static_cast<int>(state.range(0)), 11, tree);
  std::mt19937 rng(9);
  std::vector<Vector3> points;
  // Unlike Queries, this keeps points that lie in no cell, so failed lookups are timed too.
  for (int i = 0; i < 4096; ++i) points.push_back(RandomPosition(*net, rng));
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(net->FindCell(points[i++ % points.size()]));
}
// The product gives six runs, each of the three sizes without and with the tree.
BENCHMARK(BM_FindCell)->ArgsProduct({{40, 200, 2000}, {0, 1}})->ArgNames({"cells", "tree"});

void BM_IsStraightWalkable(benchmark::State& state) {
  auto net = MakeSearchGrid(static_cast<int>(state.range(0)), 11);
  auto queries = Queries(*net, 4096, 4);
  std::size_t i = 0;
  for (auto _ : state) {
    const Query& q = queries[i++ % queries.size()];
    benchmark::DoNotOptimize(net->IsStraightWalkable(q.start, q.goal));
  }
}
BENCHMARK(BM_IsStraightWalkable)->Arg(40)->Arg(200)->Arg(2000);

SceneData SceneOfGrid(const PathNetwork& net) {
  SceneData scene;
  scene.project = "Bench";
  SceneData::Network n;
  n.name = "floor";
  for (const auto& p : net.points()) {
    n.points.push_back({static_cast<std::uint32_t>(p->id().number), p->name(), p->GetPosition(), {}, 0});
  }
  for (const auto& c : net.cells()) {
    SceneData::Cell cell;
    cell.number = static_cast<std::uint32_t>(c->id().number);
    // Corners refer to points by the same id numbers written into n.points above, so both loops
    // must keep using id().number.
    for (ObjId id : c->corners()) cell.corners.push_back(static_cast<std::uint32_t>(id.number));
    n.cells.push_back(cell);
  }
  scene.networks.push_back(std::move(n));
  return scene;
}

void BM_LoadScene(benchmark::State& state) {
  auto net = MakeSearchGrid(static_cast<int>(state.range(0)), 11, false);
  std::vector<std::uint8_t> bytes = EncodeScene(SceneOfGrid(*net));
  SceneLoader loader;
  for (auto _ : state) benchmark::DoNotOptimize(loader.LoadSceneFromMemory(bytes, "bench.scn", "bench"));
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LoadScene)->Arg(2000)->Unit(benchmark::kMicrosecond);

// What the scene manager does after a load: neighbours, then the tree.
void BM_ComputeNeighbours(benchmark::State& state) {
  auto net = MakeSearchGrid(static_cast<int>(state.range(0)), 11, false);
  for (auto _ : state) net->ComputeNeighbours();
}
BENCHMARK(BM_ComputeNeighbours)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_BuildTree(benchmark::State& state) {
  auto net = MakeSearchGrid(static_cast<int>(state.range(0)), 11, false);
  // The network is reused, so from the second iteration on this builds over an existing tree.
  for (auto _ : state) net->BuildTree();
}
BENCHMARK(BM_BuildTree)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Crafted scenes: one cell of n corners on a circle, or n triangles that all share one
// corner (a fan). Loaded from their scene file, then given their neighbours as the scene
// manager does after a load.
SceneData CraftedScene(int n, bool fan) {
  SceneData scene;
  scene.project = "Bench";
  SceneData::Network net;
  net.name = "floor";
  // A fan needs the shared corner plus n + 1 rim points: for n = 3 that is 5 points, making the
  // triangles (0,1,2), (0,2,3) and (0,3,4).
  const int points = fan ? n + 2 : n;
  for (int i = 0; i < points; ++i) {
    // In a fan, point 0 moves to the centre and its place on the circle stays empty, so the fan
    // never closes. With n = 3 the step is 72 degrees and the rim runs from -72 to -288.
    const double angle = -6.283185307179586 * i / points;
    Vector3 at =
        fan && i == 0 ? Vector3() : Vector3(float(1000 * std::cos(angle)), 0, float(1000 * std::sin(angle)));
    net.points.push_back({static_cast<std::uint32_t>(i), "p" + std::to_string(i), at, {}, 0});
  }
  if (fan) {
    for (int i = 0; i < n; ++i) {
      SceneData::Cell cell;
      cell.number = static_cast<std::uint32_t>(i);
      cell.corners = {0, static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(i + 2)};
      net.cells.push_back(cell);
    }
  } else {
    SceneData::Cell cell;
    for (int i = 0; i < n; ++i) cell.corners.push_back(static_cast<std::uint32_t>(i));
    net.cells.push_back(cell);
  }
  scene.networks.push_back(std::move(net));
  return scene;
}

void LoadCrafted(benchmark::State& state, bool fan) {
  std::vector<std::uint8_t> bytes = EncodeScene(CraftedScene(static_cast<int>(state.range(0)), fan));
  SceneLoader loader;
  for (auto _ : state) {
    // Marks the run as failed, so that a load which gave up early is not reported as a fast one.
    if (!loader.LoadSceneFromMemory(bytes, "bench.scn", "bench")) state.SkipWithError("load failed");
    // Neighbours are part of the timed work here, whereas BM_LoadScene times the load alone.
    for (const auto& net : loader.networks().networks()) net->ComputeNeighbours();
  }
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
}

void BM_LoadCellOfManyCorners(benchmark::State& state) {
  LoadCrafted(state, false);
}
// The sizes differ by a factor of four, so linear work takes about 4 times as long and quadratic
// work about 16 times.
BENCHMARK(BM_LoadCellOfManyCorners)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_LoadFanOfCells(benchmark::State& state) {
  LoadCrafted(state, true);
}
BENCHMARK(BM_LoadFanOfCells)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
