// The cell search and path conversion written as plainly as they are described: an open
// list of nodes with copied chains, scanned for the first open node of smallest g + h,
// and a cache that is a list searched front to back. The real search must answer
// exactly like this.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "world/path_network.h"

class OracleSearch {
 public:
  explicit OracleSearch(PathNetwork* net) : net_(net) {}

  struct Entry {
    std::int32_t start, goal;
    std::uint32_t uses;
    std::vector<ObjId> chain;
  };

  bool SearchCells(PathCell* start, PathCell* goal, std::vector<PathCell*>* chain) {
    chain->clear();
    if (!haveCache_) {
      haveCache_ = true;
    } else {
      for (Entry& e : cache_) {
        bool forward = e.start == start->id().number && e.goal == goal->id().number;
        bool backward = e.start == goal->id().number && e.goal == start->id().number;
        if (!forward && !backward) continue;
        ++e.uses;
        for (ObjId id : e.chain) chain->push_back(net_->FindCell(id));
        if (!forward) std::reverse(chain->begin(), chain->end());
        return true;
      }
    }
    struct Node {
      bool closed;
      PathCell* cell;
      std::vector<PathCell*> chain;
      float g, h;
    };
    std::vector<Node> open;
    open.push_back({false, start, {}, 0.0f, CentreDistanceSquared(start->Centre(), goal->Centre())});
    std::size_t current = 0;
    std::vector<PathCell*> neighbours;
    while (!open.empty()) {
      if (open[current].cell == goal) {
        *chain = open[current].chain;
        chain->push_back(goal);
        Store(start->id().number, goal->id().number, *chain);
        return true;
      }
      open[current].closed = true;
      Node cur = open[current];
      net_->Neighbours(*cur.cell, &neighbours);
      bool produced = false;
      for (PathCell* n : neighbours) {
        if (std::find(cur.chain.begin(), cur.chain.end(), n) != cur.chain.end()) continue;
        Node next{false, n, cur.chain, cur.g + CentreDistanceSquared(cur.cell->Centre(), n->Centre()),
                  CentreDistanceSquared(n->Centre(), goal->Centre())};
        next.chain.push_back(cur.cell);
        open.push_back(std::move(next));
        open[current].closed = false;
        produced = true;
      }
      if (produced) open.erase(open.begin() + static_cast<long>(current));
      bool found = false;
      std::size_t best = 0;
      for (std::size_t i = 0; i < open.size(); ++i) {
        if (open[i].closed) continue;
        if (!found || open[i].g + open[i].h < open[best].g + open[best].h) {
          best = i;
          found = true;
        }
      }
      if (!found) return false;
      if (open.size() > PathNetwork::kMaxOpenNodes) return false;
      current = best;
    }
    return false;
  }

  bool FindPath(Vector3 start, Vector3 goal, std::vector<Vector3>* positions) {
    positions->clear();
    PathCell* startCell = net_->FindCell(start);
    if (!startCell) startCell = net_->NearestCorner(&start);
    if (!startCell) return false;
    PathCell* goalCell = net_->FindCell(goal);
    if (!goalCell) goalCell = net_->NearestCorner(&goal);
    if (!goalCell) return false;
    if (startCell == goalCell ||
        (Distance(start, goal) > 10 * std::fabs(start.y - goal.y) && net_->IsStraightWalkable(start, goal))) {
      *positions = {start, goal};
      return true;
    }
    std::vector<PathCell*> chain;
    if (!SearchCells(startCell, goalCell, &chain)) return false;
    positions->push_back(start);
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
      auto pairs = chain[i]->SharedCorners(*chain[i + 1]);
      Vector3 last = positions->back();
      Vector3 best;
      bool have = false;
      double bestDistance = 0;
      for (auto [a, b] : pairs) {
        if (b == -1 || a == b) {
          best = chain[i]->CornerPosition(a);
          have = true;
          break;
        }
        Vector3 c = Segment{chain[i]->CornerPosition(a), chain[i]->CornerPosition(b)}.ClosestPoint(last);
        double dx = double(c.x) - last.x, dy = double(c.y) - last.y, dz = double(c.z) - last.z;
        double d = dx * dx + dy * dy + dz * dz;
        if (!have || d < bestDistance) {
          best = c;
          bestDistance = d;
          have = true;
        }
      }
      positions->push_back(have ? best : Vector3());
    }
    positions->push_back(goal);
    return true;
  }

  const std::vector<Entry>& cache() const { return cache_; }

 private:
  void Store(std::int32_t start, std::int32_t goal, const std::vector<PathCell*>& chain) {
    if (cache_.size() >= PathCache::kCapacity) {
      std::size_t victim = 0;
      for (std::size_t i = 1; i < cache_.size(); ++i) {
        if (cache_[i].uses < cache_[victim].uses) victim = i;
      }
      cache_.erase(cache_.begin() + static_cast<long>(victim));
    }
    Entry e{start, goal, 0, {}};
    for (PathCell* c : chain) e.chain.push_back(c->id());
    cache_.push_back(std::move(e));
  }

  PathNetwork* net_;
  bool haveCache_ = false;
  std::vector<Entry> cache_;
};
