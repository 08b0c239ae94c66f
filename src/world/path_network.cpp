/*
 * Keeps the geometry of path cells, sorts the cells into a tree of splitting planes and finds
 * walks through them. FindPath ties it together: it places both ends in cells, tries a straight
 * walk, and otherwise has SearchCells find a chain of neighbouring cells, which it turns into
 * positions on their shared corners. Points and cells come first, then ComputeNeighbours and
 * BuildTree, which record the cells as they are at that moment. Queries share scratch arrays and
 * tables filled on demand inside the network, so one network serves one query at a time.
 */
#include "world/path_network.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/text.h"

namespace {

// The kind fills the upper 32 bits and the number the lower: kind 4, number 7 gives
// 0x0000000400000007. Going through uint32_t first keeps a negative number from spreading its sign
// bits over the kind.
std::uint64_t IdKey(ObjId id) {
  return (std::uint64_t(static_cast<std::uint32_t>(id.kind)) << 32) | static_cast<std::uint32_t>(id.number);
}

}  // namespace

// ---------------------------------------------------------------------------------
// PathCell

namespace {

// Cells with at most this many corners look a corner up by walking the list.
constexpr std::size_t kLinearCorners = 16;

}  // namespace

// The key set is complete only while the cell has more than 16 corners; AddCorner and RemoveCorner
// see to that, so below the limit only the list may be asked.
bool PathCell::HasCorner(ObjId point) const {
  if (corners_.size() > kLinearCorners) return cornerKeys_.count(IdKey(point)) != 0;
  return std::find(corners_.begin(), corners_.end(), point) != corners_.end();
}

bool PathCell::AddCorner(PathPoint* point) {
  if (!point || HasCorner(point->id())) return false;
  corners_.push_back(point->id());
  cornerPoints_.push_back(point);
  if (corners_.size() > kLinearCorners) {
    // The 17th corner finds the set empty and puts all 17 keys in; later corners add just their
    // own.
    if (cornerKeys_.empty()) {
      for (ObjId id : corners_) cornerKeys_.insert(IdKey(id));
    } else {
      cornerKeys_.insert(IdKey(point->id()));
    }
  }
  // A corner added at the end moves the closing edge and makes a new one; the rest of
  // the cell stays as it was.
  const std::size_t n = cornerPoints_.size();
  edges_.resize(n);
  // With a fourth corner, edge 2, which used to close back to corner 0, now runs to corner 3, and
  // edge 3 becomes the closing one.
  if (n >= 2) SetEdge(n - 2);
  SetEdge(n - 1);
  const Vector3 v = point->GetPosition();
  sum_[0] += v.x;
  sum_[1] += v.y;
  sum_[2] += v.z;
  SetCentre();
  return true;
}

bool PathCell::RemoveCorner(ObjId point) {
  auto it = std::find(corners_.begin(), corners_.end(), point);
  if (it == corners_.end()) return false;
  // The offset comes from an iterator into corners_, so the parallel list is trimmed before
  // corners_.erase makes that iterator invalid. Both lists must keep the same order.
  cornerPoints_.erase(cornerPoints_.begin() + (it - corners_.begin()));
  corners_.erase(it);
  cornerKeys_.erase(IdKey(point));
  // Corners added at or below the limit do not enter the set, so leftover keys would go stale. An
  // empty set is also what tells AddCorner to refill it.
  if (corners_.size() <= kLinearCorners) cornerKeys_.clear();
  UpdateGeometry();
  return true;
}

std::vector<PathCell*> PathCell::neighbours() const {
  std::vector<PathCell*> out;
  if (network_) network_->Neighbours(*this, &out);
  return out;
}

void PathCell::SetEdge(std::size_t i) {
  // Edge planes: normal normalise(dz, 0, -dx), stored as floats from double products as
  // the math library does. A zero-length edge keeps a zero normal and rules nothing out.
  const std::size_t n = cornerPoints_.size();
  Vector3 a = CornerPosition(i), b = CornerPosition(i + 1 == n ? 0 : i + 1);
  // An edge from x-z (0, 0) to (0, 2) gets the normal (1, 0) and d 0, so its inside is the side of
  // positive x.
  double x = double(b.z) - a.z, z = -(double(b.x) - a.x);
  double len = std::sqrt(x * x + z * z);
  Edge& e = edges_[i];
  e.nx = len > 0 ? static_cast<float>(x / len) : 0.0f;
  e.nz = len > 0 ? static_cast<float>(z / len) : 0.0f;
  e.d = static_cast<float>(-(double(e.nx) * a.x + double(e.nz) * a.z));
}

void PathCell::SetCentre() {
  if (cornerPoints_.empty()) {
    centre_ = {};
    return;
  }
  const double count = static_cast<double>(cornerPoints_.size());
  centre_ = {static_cast<float>(sum_[0] / count), static_cast<float>(sum_[1] / count),
             static_cast<float>(sum_[2] / count)};
}

// Starts the sum again from nothing, since after points move the running sum that AddCorner
// extends would still hold their old positions.
void PathCell::UpdateGeometry() {
  const std::size_t n = cornerPoints_.size();
  edges_.resize(n);
  for (std::size_t i = 0; i < n; ++i) SetEdge(i);
  sum_[0] = sum_[1] = sum_[2] = 0;
  for (const PathPoint* p : cornerPoints_) {
    Vector3 v = p->GetPosition();
    sum_[0] += v.x;
    sum_[1] += v.y;
    sum_[2] += v.z;
  }
  SetCentre();
}

// Only x and z count. The tolerance lets a position 0.04 behind an edge pass, so adjoining cells
// overlap slightly along a shared edge and a position there can be in both.
bool PathCell::Contains(const Vector3& position) const {
  if (edges_.size() < 3) return false;
  const double x = position.x, z = position.z;
  for (const Edge& e : edges_) {
    if (e.nx * x + e.nz * z + e.d < -kPlaneThickness) return false;
  }
  return true;
}

bool PathCell::IsConvex() const {
  std::size_t n = cornerPoints_.size();
  if (n < 3) return true;
  for (std::size_t i = 0; i < n; ++i) {
    Vector3 a = CornerPosition(i), b = CornerPosition((i + 1) % n), c = CornerPosition((i + 2) % n);
    // Twice the signed area of the corner triple in plan, positive when it winds with the inside
    // in front. For (0, 0), (0, 2), (2, 2) it is 2 * 2 - 0 * 0 = 4. Slightly negative turns, down
    // to -0.1, pass as straight.
    double turn = (double(b.z) - a.z) * (double(c.x) - b.x) - (double(b.x) - a.x) * (double(c.z) - b.z);
    if (turn < 0 && -turn > kConvexTolerance) return false;
  }
  return true;
}

// The indices count this cell's corners, not the other's. If corners 0, 2 and 3 are shared, the
// result is (0, 2) and (3, -1).
void PathCell::SharedCorners(const PathCell& other, std::vector<std::pair<int, int>>* pairs) const {
  pairs->clear();
  int pending = -1;
  for (std::size_t i = 0; i < corners_.size(); ++i) {
    if (!other.HasCorner(corners_[i])) continue;
    if (pending < 0) {
      pending = static_cast<int>(i);
    } else {
      pairs->emplace_back(pending, static_cast<int>(i));
      pending = -1;
    }
  }
  if (pending >= 0) pairs->emplace_back(pending, -1);
}

std::vector<std::pair<int, int>> PathCell::SharedCorners(const PathCell& other) const {
  std::vector<std::pair<int, int>> pairs;
  SharedCorners(other, &pairs);
  return pairs;
}

PathCell::Crossings PathCell::EdgeCrossings(const Segment& segment) const {
  Crossings result;
  std::size_t n = cornerPoints_.size();
  Vector3 direction = (segment.end - segment.start).Normalized();
  float length = segment.Length();
  for (std::size_t i = 0; i < n; ++i) {
    Vector3 a = CornerPosition(i), b = CornerPosition(i + 1 == n ? 0 : i + 1);
    // Where the segment's ray meets the edge plane; a ray along the plane never does.
    const Edge& e = edges_[i];
    double along = double(e.nx) * direction.x + double(e.nz) * direction.z;
    if (along == 0.0) continue;
    float t =
        static_cast<float>(-(double(e.nx) * segment.start.x + double(e.nz) * segment.start.z + e.d) / along);
    // The direction has unit length, so t is a distance along the segment and compares directly
    // with its length.
    if (t < 0 || t > length) continue;
    // An edge plane runs on past the ends of its edge, so a meeting point outside the cell is
    // dropped.
    if (!Contains(segment.start + direction * t)) continue;
    Vector3 meeting;
    if (!segment.CrossesInPlan(Segment{a, b}, &meeting)) continue;
    // The count is of edges met, not of distinct points: a segment through a corner can meet two
    // edges there. From the third meeting on, second is replaced only by a point that differs from
    // first.
    if (result.count == 0) {
      result.first = meeting;
    } else if (result.count == 1 || !(meeting == result.first)) {
      result.second = meeting;
    }
    ++result.count;
  }
  return result;
}

// ---------------------------------------------------------------------------------
// CellTree

const CellTree::Node* CellTree::FindLeaf(const Vector3& position) const {
  if (nodes_.empty()) return nullptr;
  int index = 0;
  // Each step follows a child of higher index only if the tree was built that way;
  // the step bound keeps a hand-made cyclic tree from looping.
  for (std::size_t steps = 0; steps <= nodes_.size(); ++steps) {
    const Node& node = nodes_[index];
    if (node.kind != kSplit) return &node;
    // Plane::Classify's arithmetic, without the call.
    const Vector3& n = node.plane.normal;
    double side =
        double(n.x) * position.x + double(n.y) * position.y + double(n.z) * position.z - node.offset;
    // A position on the plane or up to 0.05 behind it goes left. A missing child is -1, which the
    // range check below turns into a null result.
    index = side < -kPlaneThickness ? node.right : node.left;
    if (index < 0 || index >= static_cast<int>(nodes_.size())) return nullptr;
  }
  return nullptr;
}

// Counts levels with an explicit stack, the root being level 1, so a deep tree cannot exhaust the
// call stack.
int CellTree::Depth() const {
  if (nodes_.empty()) return 0;
  int best = 0;
  std::vector<std::pair<int, int>> stack{{0, 1}};
  while (!stack.empty()) {
    auto [index, depth] = stack.back();
    stack.pop_back();
    best = std::max(best, depth);
    const Node& node = nodes_[index];
    if (node.kind != kSplit || stack.size() > nodes_.size()) continue;
    // Only children with a higher index than their parent are followed, so a cycle in the links
    // cannot make the walk go round for ever. BuildTree adds children after their parent and so
    // meets this.
    if (node.left > index) stack.emplace_back(node.left, depth + 1);
    if (node.right > index) stack.emplace_back(node.right, depth + 1);
  }
  return best;
}

// ---------------------------------------------------------------------------------
// PathCache

std::uint64_t PathCache::Key(std::int32_t a, std::int32_t b) {
  // Ordering the two numbers makes the key the same in both directions: (3, 9) and (9, 3) both put
  // 9 in the upper half and 3 in the lower.
  std::uint32_t lo = static_cast<std::uint32_t>(std::min(a, b));
  std::uint32_t hi = static_cast<std::uint32_t>(std::max(a, b));
  return (std::uint64_t(hi) << 32) | lo;
}

bool PathCache::Find(std::int32_t start, std::int32_t goal, std::vector<PathCell*>* chain) {
  auto it = index_.find(Key(start, goal));
  if (it == index_.end()) return false;
  Entry& e = slots_[it->second];
  ++e.uses;
  // An entry keeps the direction it was stored in. A chain stored from 3 to 9 is read backwards
  // when 9 to 3 is asked for.
  if (e.start == start && e.goal == goal) {
    chain->assign(e.cells.begin(), e.cells.end());
  } else {
    chain->assign(e.cells.rbegin(), e.cells.rend());
  }
  return true;
}

// Expects the pair not to be cached yet, which SearchCells ensures by asking Find first. A second
// store of the same pair would leave the older slot occupied with no key leading to it.
void PathCache::Store(std::int32_t start, std::int32_t goal, const std::vector<PathCell*>& chain) {
  if (index_.size() >= kCapacity) {
    // The least used entry goes, the oldest among equals.
    std::size_t victim = slots_.size();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      // An order of UINT64_MAX marks a slot that has been freed and waits for reuse; its other
      // fields are stale.
      if (slots_[i].order == UINT64_MAX) continue;
      if (victim == slots_.size() || slots_[i].uses < slots_[victim].uses ||
          (slots_[i].uses == slots_[victim].uses && slots_[i].order < slots_[victim].order)) {
        victim = i;
      }
    }
    // The key is worked out from the slot's own start and goal, so it has to be erased before the
    // slot is filled again.
    index_.erase(Key(slots_[victim].start, slots_[victim].goal));
    slots_[victim].order = UINT64_MAX;
    freeSlots_.push_back(victim);
  }
  std::size_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = slots_.size();
    slots_.emplace_back();
  }
  Entry& e = slots_[slot];
  e.start = start;
  e.goal = goal;
  e.uses = 0;
  e.order = nextOrder_++;
  // These are plain pointers to cells the network owns, which is why CellsChanged empties the
  // cache.
  e.cells = chain;
  e.chain.clear();
  for (const PathCell* c : chain) e.chain.push_back(c->id());
  index_[Key(start, goal)] = slot;
}

void PathCache::Clear() {
  slots_.clear();
  freeSlots_.clear();
  index_.clear();
}

// The pointers lead into slots_, so they hold only until the next Store or Clear.
std::vector<const PathCache::Entry*> PathCache::Entries() const {
  std::vector<const Entry*> out;
  for (const Entry& e : slots_) {
    if (e.order != UINT64_MAX) out.push_back(&e);
  }
  std::sort(out.begin(), out.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
  return out;
}

// ---------------------------------------------------------------------------------
// PathNetwork

PathNetwork::PathNetwork(ObjId id, std::string name) : id_(id), name_(std::move(name)) {}

PathNetwork::~PathNetwork() = default;

// Each point is allocated on its own, so the returned pointer stays good as the list grows; cells
// keep such pointers as their corners.
PathPoint* PathNetwork::AddPoint(ObjId id, std::string name) {
  points_.push_back(std::make_unique<PathPoint>(id, std::move(name), this));
  pointById_.emplace(IdKey(id), points_.back().get());  // the first of an identifier stays
  return points_.back().get();
}

// Refreshes the cells only. A tree built before the move still splits by the old corner positions,
// so BuildTree has to run again after this.
void PathNetwork::PointsMoved() {
  for (const auto& c : cells_) c->UpdateGeometry();
}

PathCell* PathNetwork::AddCell(ObjId id, std::int32_t cameraIndex) {
  // The index is the list size before the cell goes in, hence its own place in cells_. The search
  // marks, the corner table and the tree build all address cells by it.
  cells_.push_back(std::make_unique<PathCell>(id, cameraIndex, this, static_cast<int>(cells_.size())));
  CellsChanged();
  return cells_.back().get();
}

// An emptied cellById_ makes FindCell fill it anew at the next lookup by identifier.
void PathNetwork::CellsChanged() {
  cellById_.clear();
  // Cached chains name cells that were resolved against the old list.
  if (cache_) cache_->Clear();
}

PathPoint* PathNetwork::FindPoint(ObjId id) const {
  auto it = pointById_.find(IdKey(id));
  return it == pointById_.end() ? nullptr : it->second;
}

PathPoint* PathNetwork::FindPointByName(const std::string& name) const {
  for (const auto& p : points_) {
    if (EqualsNoCase(p->name(), name)) return p.get();
  }
  return nullptr;
}

PathCell* PathNetwork::FindCell(ObjId id) const {
  if (id.kind != static_cast<std::int32_t>(ObjKind::PathCell)) {
    for (const auto& c : cells_) {
      if (c->id() == id) return c.get();
    }
    return nullptr;
  }
  // The table is keyed by number alone, so only cells of the PathCell kind may enter it; other
  // kinds are searched for above. With a repeated number the first cell in the list stays.
  if (cellById_.empty() && !cells_.empty()) {
    for (const auto& c : cells_) {
      if (c->id().kind == id.kind) cellById_.emplace(c->id().number, c.get());
    }
  }
  auto it = cellById_.find(id.number);
  return it == cellById_.end() ? nullptr : it->second;
}

PathCell* PathNetwork::FindCell(const Vector3& position) const {
  // Once there is a tree, only the leaf's cells are tested and the full list is not tried as well.
  // A cell added after BuildTree is therefore not found here until the tree is built again.
  if (tree_ && !tree_->empty()) {
    const CellTree::Node* leaf = tree_->FindLeaf(position);
    if (!leaf) return nullptr;
    for (PathCell* c : leaf->cells) {
      if (c->Contains(position)) return c;
    }
    return nullptr;
  }
  for (const auto& c : cells_) {
    if (c->Contains(position)) return c.get();
  }
  return nullptr;
}

// Trying the last cell first saves the lookup and, where cells overlap along an edge, keeps a
// walker in its cell instead of switching to whichever comes first in the list.
PathCell* PathNetwork::FindCellFrom(const Vector3& position, PathCell* lastCell) const {
  if (lastCell && lastCell->Contains(position)) return lastCell;
  return FindCell(position);
}

// Distances include height. On a tie the first corner in list order wins, and when no cell has a
// corner the result is null and position stays as it was.
PathCell* PathNetwork::NearestCorner(Vector3* position) const {
  PathCell* bestCell = nullptr;
  Vector3 bestPosition;
  double bestDistance = 0;
  for (const auto& c : cells_) {
    for (std::size_t i = 0; i < c->CornerCount(); ++i) {
      Vector3 p = c->CornerPosition(i);
      double dx = double(p.x) - position->x, dy = double(p.y) - position->y, dz = double(p.z) - position->z;
      double d = dx * dx + dy * dy + dz * dz;
      if (!bestCell || d < bestDistance) {
        bestCell = c.get();
        bestPosition = p;
        bestDistance = d;
      }
    }
  }
  if (bestCell) *position = bestPosition;
  return bestCell;
}

void PathNetwork::ComputeNeighbours() {
  // Cells by corner: every distinct corner gets a slot listing its cells in list order,
  // so that each cell meets only the cells it touches.
  std::unordered_map<std::uint64_t, std::uint32_t> slotOf;
  std::vector<std::uint32_t> perSlot;
  cellSlotStart_.assign(1, 0);
  cellSlots_.clear();
  for (const auto& c : cells_) {
    for (ObjId corner : c->corners()) {
      auto [it, added] = slotOf.try_emplace(IdKey(corner), static_cast<std::uint32_t>(perSlot.size()));
      if (added) perSlot.push_back(0);
      ++perSlot[it->second];
      cellSlots_.push_back(it->second);
    }
    cellSlotStart_.push_back(static_cast<std::uint32_t>(cellSlots_.size()));
  }
  // Running totals turn the counts into ranges. For cell 0 with corners A, B and cell 1 with B, C,
  // the counts 1, 2, 1 give starts 0, 1, 3, 4, and slotCells_ becomes 0, 0, 1, 1: B's range holds
  // both cells.
  slotCellStart_.assign(perSlot.size() + 1, 0);
  for (std::size_t k = 0; k < perSlot.size(); ++k) slotCellStart_[k + 1] = slotCellStart_[k] + perSlot[k];
  slotCells_.assign(cellSlots_.size(), 0);
  // The next free place in each slot's range. Cells are visited in list order, so each range ends
  // up sorted by cell index.
  std::vector<std::uint32_t> fill(slotCellStart_.begin(), slotCellStart_.end() - 1);
  for (std::size_t c = 0; c < cells_.size(); ++c) {
    for (std::uint32_t i = cellSlotStart_[c]; i < cellSlotStart_[c + 1]; ++i) {
      slotCells_[fill[cellSlots_[i]]++] = static_cast<std::uint32_t>(c);
    }
  }

  neighboursComputed_ = true;
  for (const auto& c : cells_) {
    std::size_t entries = 0;
    for (std::uint32_t i = cellSlotStart_[c->index()]; i < cellSlotStart_[c->index() + 1]; ++i) {
      entries += perSlot[cellSlots_[i]];
    }
    // The sum counts the cell itself once per corner, and a cell sharing two corners twice, so it
    // is never below the number of neighbours. Four corners with 4 cells each give 16 and a stored
    // list; with 20 each they give 80 and a hub.
    c->hub_ = entries > kStoredNeighbourEntries;
    c->neighbours_.clear();
    if (!c->hub_) GatherNeighbours(*c, &c->neighbours_);
    c->neighbours_.shrink_to_fit();
  }
}

void PathNetwork::GatherNeighbours(const PathCell& cell, std::vector<PathCell*>* out) const {
  out->clear();
  const auto index = static_cast<std::size_t>(cell.index());
  if (index + 1 >= cellSlotStart_.size()) return;  // a cell added since
  // Scratch owned by the network and written even from const calls, so two threads must not ask
  // one network for neighbours at the same time.
  std::vector<std::uint32_t>& found = gathered_;
  found.clear();
  for (std::uint32_t i = cellSlotStart_[index]; i < cellSlotStart_[index + 1]; ++i) {
    const std::uint32_t slot = cellSlots_[i];
    for (std::uint32_t k = slotCellStart_[slot]; k < slotCellStart_[slot + 1]; ++k) {
      if (slotCells_[k] != index) found.push_back(slotCells_[k]);
    }
  }
  // A cell sharing two corners was collected twice. Sorting brings the repeats together for unique
  // and puts the result in list order, as the slow way in Neighbours does.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  out->reserve(found.size());
  for (std::uint32_t other : found) out->push_back(cells_[other].get());
}

void PathNetwork::Neighbours(const PathCell& cell, std::vector<PathCell*>* out) const {
  if (neighboursComputed_) {
    if (cell.hub_) {
      GatherNeighbours(cell, out);
    } else {
      *out = cell.neighbours_;
    }
    return;
  }
  out->clear();
  for (const auto& other : cells_) {
    if (other.get() == &cell) continue;
    for (ObjId corner : cell.corners()) {
      if (other->HasCorner(corner)) {
        out->push_back(other.get());
        // One common corner is enough, and stopping here keeps a cell that shares several from
        // being listed more than once.
        break;
      }
    }
  }
}

// Builds from a stack of jobs instead of by recursion. Each job either becomes a leaf or splits
// its cells by a vertical plane through the middle of their bounding box.
void PathNetwork::BuildTree() {
  auto tree = std::make_unique<CellTree>();
  std::size_t total = cells_.size();
  std::vector<bool> placed(total, false);
  std::size_t placedCount = 0;

  struct Job {
    int node;
    std::vector<PathCell*> cells;
    int depth;
  };
  std::vector<Job> jobs;
  {
    std::vector<PathCell*> all;
    for (const auto& c : cells_) all.push_back(c.get());
    jobs.push_back({tree->AddNode({}), std::move(all), 1});
  }
  // Depth first, left before right, the order a recursive build reports progress in.
  while (!jobs.empty()) {
    Job job = std::move(jobs.back());
    jobs.pop_back();

    // Five cells or fewer make a leaf, and so does any node at depth 16, which bounds the tree
    // when cells crowd together.
    bool split = job.cells.size() >= kTreeLeafCells && job.depth < kTreeDepth;
    std::vector<PathCell*> front, behind;
    Plane plane;
    if (split) {
      float minX = std::numeric_limits<float>::max(), minZ = minX, minY = minX;
      float maxX = -minX, maxZ = -minX, maxY = -minX;
      for (const PathCell* c : job.cells) {
        for (std::size_t i = 0; i < c->CornerCount(); ++i) {
          Vector3 p = c->CornerPosition(i);
          minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
          minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
          minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
        }
      }
      Vector3 middle((minX + maxX) / 2, (minY + maxY) / 2, (minZ + maxZ) / 2);
      // The plane cuts across the longer side of the box, x or z; equal sides cut z. Height never
      // decides a split.
      Vector3 normal = (maxX - minX > maxZ - minZ) ? Vector3(1, 0, 0) : Vector3(0, 0, 1);
      plane = Plane::FromPointNormal(middle, normal);
      for (PathCell* c : job.cells) {
        bool inFront = false, isBehind = false;
        for (std::size_t i = 0; i < c->CornerCount() && !(inFront && isBehind); ++i) {
          int side = plane.Classify(c->CornerPosition(i));
          if (side == 0) {
            inFront = true;
          } else if (side == 1) {
            isBehind = true;
          } else {
            // A corner on the plane puts its cell on both sides, as do corners on either side of
            // it, so a descent to either child can still find the cell.
            inFront = isBehind = true;
          }
        }
        // A cell without corners lands on neither side. It contains no position, so no lookup
        // misses it.
        if (inFront) front.push_back(c);
        if (isBehind) behind.push_back(c);
      }
      // A split that hands every cell to both sides separates nothing, and neither would
      // any split below it (same cells, same box, same plane): the subtree would only
      // repeat the full list in up to 2^15 leaves. One leaf answers every query alike.
      if (front.size() == job.cells.size() && behind.size() == job.cells.size()) split = false;
    }

    CellTree::Node& node = tree->nodes()[job.node];
    if (!split) {
      node.kind = CellTree::kLeaf;
      std::size_t added = 0;
      for (PathCell* c : job.cells) {
        // A cell may stand in several leaves but counts once towards progress, so the percentage
        // cannot pass 100.
        if (!placed[c->index()]) {
          placed[c->index()] = true;
          ++added;
        }
      }
      node.cells = std::move(job.cells);
      placedCount += added;
      if (progress_ && total > 0) progress_(static_cast<unsigned>(placedCount * 100 / total));
      continue;
    }
    node.kind = CellTree::kSplit;
    node.SetPlane(plane);
    int left = tree->AddNode({});
    int right = tree->AddNode({});
    // AddNode may move the node array, which makes the reference taken above invalid, so the
    // parent is looked up again by index.
    tree->nodes()[job.node].left = left;
    tree->nodes()[job.node].right = right;
    // The right job goes on first because the stack hands back the last one pushed.
    jobs.push_back({right, std::move(behind), job.depth + 1});
    jobs.push_back({left, std::move(front), job.depth + 1});
  }
  // The new tree is put in place only when complete; until then, lookups from the progress
  // callback use the previous one, if any.
  tree_ = std::move(tree);
}

// Goes from cell to cell towards end, noting where it crosses cell edges. It fails when a position
// has no cell or the rounds run out. Each round adds at most one crossing, so the array cannot
// overflow.
bool PathNetwork::IsStraightWalkable(const Vector3& start, const Vector3& end) const {
  Vector3 current = start;
  Vector3 direction = (end - start).Normalized();
  Vector3 crossings[kStraightRounds];
  std::size_t count = 0;
  for (int round = 0; round < kStraightRounds; ++round) {
    if (current == end) {
      // The steps between cells may jump over a narrow gap, so the middle between each two
      // successive crossings must lie in a cell too.
      for (std::size_t i = 0; i + 1 < count; ++i) {
        Vector3 middle = (crossings[i] + crossings[i + 1]) * 0.5f;
        if (!FindCell(middle)) return false;
      }
      return true;
    }
    const PathCell* cell = FindCell(current);
    if (!cell) return false;
    PathCell::Crossings c = cell->EdgeCrossings(Segment{current, end});
    if (c.count == 0) {
      current = end;
    } else {
      Vector3 p = c.count == 1 ? c.first : c.second;
      crossings[count++] = p;
      // Right at the edge the cell just left still contains the position, so the walk moves one
      // unit past it before looking for the next cell.
      current = p + direction;
    }
  }
  return false;
}

void PathNetwork::ChainOf(int node, std::vector<PathCell*>* chain) const {
  chain->clear();
  for (int n = node; n >= 0; n = nodes_[n].parent) chain->push_back(nodes_[n].cell);
  std::reverse(chain->begin(), chain->end());
}

bool PathNetwork::SearchCells(PathCell* startCell, PathCell* goalCell, std::vector<PathCell*>* chain) {
  chain->clear();
  // Cells of another network would index this network's scratch arrays.
  if (!startCell || !goalCell || startCell->network() != this || goalCell->network() != this) return false;
  // Only chains that were found are cached; a failed search is run again each time it is asked
  // for.
  if (!cache_) {
    cache_ = std::make_unique<PathCache>();
  } else if (cache_->Find(startCell->id().number, goalCell->id().number, chain)) {
    return true;
  }

  // Best-first over simple chains of cells. The list of the plain algorithm becomes a
  // heap ordered by (g + h, creation order), which picks the same node: the first open
  // node of smallest g + h. A node that expands into nothing stays in the list, closed,
  // and so still counts towards the node limit.
  auto later = [](const HeapEntry& a, const HeapEntry& b) {
    return a.f > b.f || (a.f == b.f && a.order > b.order);
  };
  nodes_.clear();
  heap_.clear();
  if (marks_.size() < cells_.size()) marks_.assign(cells_.size(), 0);
  std::uint32_t order = 0;
  std::size_t listSize = 1;
  nodes_.push_back({startCell, -1, 0.0f});
  ++order;
  int current = 0;
  int previous = -1;
  const Vector3 goalCentre = goalCell->Centre();
  std::vector<PathCell*>& neighbours = scratchNeighbours_;

  while (true) {
    // Taken as a copy, because adding children to nodes_ below may move the array.
    const SearchNode node = nodes_[current];
    if (node.cell == goalCell) {
      ChainOf(current, chain);
      // What the cache keeps is resolved by number, as it will be when found again.
      std::vector<PathCell*> resolved;
      resolved.reserve(chain->size());
      for (PathCell* c : *chain) {
        PathCell* r = FindCell(c->id());
        resolved.push_back(r ? r : c);
      }
      cache_->Store(startCell->id().number, goalCell->id().number, resolved);
      return true;
    }

    // Mark the cells of this node's chain. Moving on to a child of the last node only
    // adds the last node's cell; any other move marks the whole chain anew.
    if (previous >= 0 && node.parent == previous) {
      marks_[nodes_[previous].cell->index()] = stamp_;
    } else {
      // Raising the stamp unmarks every cell at once without touching the array. When it wraps to
      // 0, the value of unmarked cells, old marks are wiped and counting restarts at 1. The node's
      // own cell needs no mark, as neighbour lists leave it out.
      if (++stamp_ == 0) {
        std::fill(marks_.begin(), marks_.end(), 0);
        stamp_ = 1;
      }
      for (int p = node.parent; p >= 0; p = nodes_[p].parent) marks_[nodes_[p].cell->index()] = stamp_;
    }

    const std::vector<PathCell*>* around = &node.cell->neighbours_;
    if (!neighboursComputed_ || node.cell->hub_) {
      Neighbours(*node.cell, &neighbours);
      around = &neighbours;
    }
    std::size_t produced = 0;
    const Vector3 centre = node.cell->Centre();
    for (PathCell* n : *around) {
      // Only cells already in this node's chain are barred. Different chains may reach the same
      // cell, so nodes can multiply quickly, and the limit on the list size ends such searches.
      if (marks_[n->index()] == stamp_) continue;
      // The cost adds squared distances, so it favours short hops: two hops of 5 cost 25 + 25 =
      // 50, a single one of 10 costs 100. The chain found is thus not necessarily the shortest
      // walk.
      float g = node.g + CentreDistanceSquared(centre, n->Centre());
      float h = CentreDistanceSquared(n->Centre(), goalCentre);
      nodes_.push_back({n, current, g});
      heap_.push_back({g + h, order++, static_cast<int>(nodes_.size()) - 1});
      std::push_heap(heap_.begin(), heap_.end(), later);
      ++produced;
    }
    // The children take the place of the expanded node: a start cell with three neighbours brings
    // the size from 1 to 3.
    if (produced > 0) listSize += produced - 1;

    if (heap_.empty()) return false;
    std::pop_heap(heap_.begin(), heap_.end(), later);
    previous = current;
    current = heap_.back().node;
    heap_.pop_back();
    if (listSize > kMaxOpenNodes) return false;
  }
}

// Start and goal are copies because NearestCorner may move them onto a corner; the result then
// begins or ends there. On failure positions is left empty.
bool PathNetwork::FindPath(Vector3 start, Vector3 goal, std::vector<Vector3>* positions) {
  positions->clear();
  PathCell* startCell = FindCell(start);
  if (!startCell) startCell = NearestCorner(&start);
  if (!startCell) return false;
  PathCell* goalCell = FindCell(goal);
  if (!goalCell) goalCell = NearestCorner(&goal);
  if (!goalCell) return false;

  // Within one convex cell the straight line between two positions stays inside, so no search is
  // needed.
  if (startCell == goalCell) {
    positions->push_back(start);
    positions->push_back(goal);
    return true;
  }
  // With a height difference of 2, the straight walk is tried only if the two are more than 20
  // apart.
  if (Distance(start, goal) > kStraightWalkHeightRatio * std::fabs(start.y - goal.y) &&
      IsStraightWalkable(start, goal)) {
    positions->push_back(start);
    positions->push_back(goal);
    return true;
  }
  std::vector<PathCell*> chain;
  if (!SearchCells(startCell, goalCell, &chain)) return false;

  positions->push_back(start);
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    const PathCell* a = chain[i];
    const PathCell* b = chain[i + 1];
    a->SharedCorners(*b, &scratchPairs_);
    const Vector3 last = positions->back();
    Vector3 best;
    bool haveBest = false;
    double bestDistance = 0;
    for (auto [first, second] : scratchPairs_) {
      // A lone shared corner leaves no edge to choose a point on, so the walk goes through the
      // corner itself.
      if (second < 0 || first == second) {
        best = a->CornerPosition(first);
        haveBest = true;
        break;
      }
      // Crossing the shared edge at the point closest to the last position keeps each leg short,
      // though it does not look ahead to the goal.
      Vector3 candidate = Segment{a->CornerPosition(first), a->CornerPosition(second)}.ClosestPoint(last);
      double dx = double(candidate.x) - last.x, dy = double(candidate.y) - last.y,
             dz = double(candidate.z) - last.z;
      double d = dx * dx + dy * dy + dz * dz;
      if (!haveBest || d < bestDistance) {
        best = candidate;
        bestDistance = d;
        haveBest = true;
      }
    }
    positions->push_back(haveBest ? best : Vector3());
  }
  // A chain of three cells gives four positions: the start, one for each of the two passages
  // between cells, and the goal.
  positions->push_back(goal);
  return true;
}

// ---------------------------------------------------------------------------------
// PathNetworkList

bool PathNetworkList::Remove(const PathNetwork* network) {
  for (auto it = networks_.begin(); it != networks_.end(); ++it) {
    if (it->get() == network) {
      // Erasing destroys the network with its points and cells, so pointers to them, including the
      // argument, must not be used afterwards.
      networks_.erase(it);
      return true;
    }
  }
  return false;
}

PathNetwork* PathNetworkList::Find(ObjId id) const {
  for (const auto& n : networks_) {
    if (n->id() == id) return n.get();
  }
  return nullptr;
}

// Names are compared without regard to case, and where several match, the earliest in the list is
// returned.
PathNetwork* PathNetworkList::FindByName(const std::string& name) const {
  for (const auto& n : networks_) {
    if (EqualsNoCase(n->name(), name)) return n.get();
  }
  return nullptr;
}
