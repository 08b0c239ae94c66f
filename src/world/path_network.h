// The walkable area of a scene: path networks of named path points and convex cells
// whose corners are those points, with the queries entities walk by (which cell holds
// a position, may a straight walk be taken, the chain of cells between two cells and
// the positions along it).
//
// Everything happens in the horizontal x-z plane of the engine's frame (y up); heights
// are carried along. A position is inside a cell when it is not behind any edge plane
// by more than kPlaneThickness; cells wind so that their inside is in front of each
// edge plane (IsConvex says so for every corner triple).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/math.h"
#include "render/frame.h"
#include "world/obj_id.h"

class PathNetwork;

constexpr float kPlaneThickness = 0.05f;
constexpr float kConvexTolerance = 0.1f;

// 3D squared distance between two cell centres, the search's cost unit.
inline float CentreDistanceSquared(const Vector3& a, const Vector3& b) {
  double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
  return static_cast<float>(dx * dx + dy * dy + dz * dz);
}

class PathPoint {
 public:
  PathPoint(ObjId id, std::string name, PathNetwork* network)
      : id_(id), name_(std::move(name)), network_(network) {}

  ObjId id() const { return id_; }
  const std::string& name() const { return name_; }
  PathNetwork* network() const { return network_; }
  // The point's transform node; entities placed on the point hang below it.
  Frame* GetFrame() { return &node_; }
  Matrix& node() { return node_.GetMatrix(); }
  const Matrix& node() const { return node_.GetMatrix(); }
  Vector3 GetPosition() const { return node_.GetMatrix().t; }

 private:
  ObjId id_;
  std::string name_;
  Frame node_;
  PathNetwork* network_;
};

class PathCell {
 public:
  PathCell(ObjId id, std::int32_t cameraIndex, PathNetwork* network, int index)
      : id_(id), cameraIndex_(cameraIndex), network_(network), index_(index) {}

  ObjId id() const { return id_; }
  std::int32_t cameraIndex() const { return cameraIndex_; }
  void SetCameraIndex(std::int32_t index) { cameraIndex_ = index; }
  PathNetwork* network() const { return network_; }
  // Position in the network's cell list.
  int index() const { return index_; }

  // Corners in order, as point identifiers and as the points they name.
  const std::vector<ObjId>& corners() const { return corners_; }
  const std::vector<PathPoint*>& cornerPoints() const { return cornerPoints_; }
  std::size_t CornerCount() const { return corners_.size(); }
  Vector3 CornerPosition(std::size_t i) const { return cornerPoints_[i]->GetPosition(); }
  // False (nothing added) when the point already is a corner.
  bool AddCorner(PathPoint* point);
  bool RemoveCorner(ObjId point);
  bool HasCorner(ObjId point) const;

  // The mean of the corner positions, kept up to date as corners come and go. Corner
  // positions are taken then: after moving points, call PathNetwork::PointsMoved.
  Vector3 Centre() const { return centre_; }

  // A cell of fewer than three corners has no area and contains nothing.
  bool Contains(const Vector3& position) const;
  bool IsConvex() const;

  // Indices of this cell's corners that are also corners of other, paired in order;
  // an unpaired last index has -1 as its partner.
  void SharedCorners(const PathCell& other, std::vector<std::pair<int, int>>* pairs) const;
  std::vector<std::pair<int, int>> SharedCorners(const PathCell& other) const;

  struct Crossings {
    int count = 0;
    Vector3 first, second;
  };
  // Where a segment leaves (or enters) the cell through its edges, in corner order.
  Crossings EdgeCrossings(const Segment& segment) const;

  // The cells sharing a corner with this one, in list order (PathNetwork::Neighbours).
  std::vector<PathCell*> neighbours() const;

 private:
  friend class PathNetwork;
  void UpdateGeometry();
  void SetEdge(std::size_t i);
  void SetCentre();

  // The vertical plane of edge i (corner i to the next), inside in front:
  // side = nx * x + nz * z + d.
  struct Edge {
    float nx, nz, d;
  };

  ObjId id_;
  std::int32_t cameraIndex_;
  PathNetwork* network_;
  int index_;
  std::vector<ObjId> corners_;
  std::vector<PathPoint*> cornerPoints_;
  Vector3 centre_;
  std::vector<Edge> edges_;
  double sum_[3] = {0, 0, 0};  // of the corner positions, for the centre
  // The corners' keys once a cell has more corners than a linear search suits.
  std::unordered_set<std::uint64_t> cornerKeys_;
  // Stored by ComputeNeighbours unless the cell is a hub (see there).
  std::vector<PathCell*> neighbours_;
  bool hub_ = false;
};

// A binary space partition over the cells of one network. Nodes live in one array
// (node 0 is the root) so that deep trees are neither built nor destroyed by recursion.
class CellTree {
 public:
  static constexpr std::int32_t kSplit = 0;
  static constexpr std::int32_t kLeaf = -1;
  static constexpr int kNone = -1;

  struct Node {
    std::int32_t kind = kLeaf;
    Plane plane;
    int left = kNone;   // in front of or on the plane
    int right = kNone;  // behind the plane
    std::vector<PathCell*> cells;
    double offset = 0;  // normal . point, so that a descent classifies inline

    void SetPlane(const Plane& p) {
      plane = p;
      offset =
          double(p.normal.x) * p.point.x + double(p.normal.y) * p.point.y + double(p.normal.z) * p.point.z;
    }
  };

  int AddNode(Node node) {
    node.SetPlane(node.plane);
    nodes_.push_back(std::move(node));
    return static_cast<int>(nodes_.size()) - 1;
  }
  std::vector<Node>& nodes() { return nodes_; }
  const std::vector<Node>& nodes() const { return nodes_; }
  bool empty() const { return nodes_.empty(); }

  // The leaf a position falls in, or null where a child is missing.
  const Node* FindLeaf(const Vector3& position) const;
  int Depth() const;

 private:
  std::vector<Node> nodes_;
};

// Chains found by the search, matched in either direction and replaced by least use.
class PathCache {
 public:
  static constexpr std::size_t kCapacity = 256;

  struct Entry {
    std::int32_t start = -1;
    std::int32_t goal = -1;
    std::uint32_t uses = 0;
    std::vector<ObjId> chain;
    std::vector<PathCell*> cells;  // the chain resolved when stored
    std::uint64_t order = 0;       // cache order: lower is older
  };

  // A hit (start, goal) or (goal, start) counts one use and gives the chain from start.
  bool Find(std::int32_t start, std::int32_t goal, std::vector<PathCell*>* chain);
  void Store(std::int32_t start, std::int32_t goal, const std::vector<PathCell*>& chain);
  std::size_t size() const { return index_.size(); }
  void Clear();
  // The entries in cache order (for tests and the console).
  std::vector<const Entry*> Entries() const;

 private:
  static std::uint64_t Key(std::int32_t a, std::int32_t b);

  std::vector<Entry> slots_;
  std::vector<std::size_t> freeSlots_;
  std::unordered_map<std::uint64_t, std::size_t> index_;
  std::uint64_t nextOrder_ = 0;
};

class PathNetwork {
 public:
  using ProgressCallback = std::function<void(unsigned percent)>;

  PathNetwork(ObjId id, std::string name);
  ~PathNetwork();
  PathNetwork(const PathNetwork&) = delete;
  PathNetwork& operator=(const PathNetwork&) = delete;

  ObjId id() const { return id_; }
  const std::string& name() const { return name_; }

  PathPoint* AddPoint(ObjId id, std::string name);
  PathCell* AddCell(ObjId id, std::int32_t cameraIndex);
  const std::vector<std::unique_ptr<PathPoint>>& points() const { return points_; }
  const std::vector<std::unique_ptr<PathCell>>& cells() const { return cells_; }

  // Cells recompute their centres and edges from the current point positions.
  void PointsMoved();

  PathPoint* FindPoint(ObjId id) const;
  PathPoint* FindPointByName(const std::string& name) const;
  PathCell* FindCell(ObjId id) const;

  PathCell* FindCell(const Vector3& position) const;
  PathCell* FindCellFrom(const Vector3& position, PathCell* lastCell) const;
  // The cell of the corner nearest to position, which moves onto that corner.
  PathCell* NearestCorner(Vector3* position) const;

  void ComputeNeighbours();
  bool neighboursComputed() const { return neighboursComputed_; }
  // The stored list once computed; before, the same list computed now.
  void Neighbours(const PathCell& cell, std::vector<PathCell*>* out) const;

  void SetProgressCallback(ProgressCallback callback) { progress_ = std::move(callback); }
  void BuildTree();
  void SetTree(std::unique_ptr<CellTree> tree) { tree_ = std::move(tree); }
  const CellTree* tree() const { return tree_.get(); }

  bool IsStraightWalkable(const Vector3& start, const Vector3& end) const;
  // The chain of cells from startCell to goalCell, both included.
  bool SearchCells(PathCell* startCell, PathCell* goalCell, std::vector<PathCell*>* chain);
  // The positions to walk from start to goal (start and goal possibly moved onto path
  // points when they lie outside every cell).
  bool FindPath(Vector3 start, Vector3 goal, std::vector<Vector3>* positions);

  // Null until the first search.
  PathCache* cache() const { return cache_.get(); }

  static constexpr int kStraightRounds = 11;
  // A straight walk is tried only between positions this many times farther apart than
  // their difference in height.
  static constexpr float kStraightWalkHeightRatio = 10;
  // Cells whose corners are shared more often than this in all keep no neighbour list;
  // their neighbours are gathered from the corners when asked for. A corner shared by n
  // cells would otherwise store n * n entries.
  static constexpr std::size_t kStoredNeighbourEntries = 64;
  static constexpr std::size_t kMaxOpenNodes = 1000;
  static constexpr std::size_t kTreeLeafCells = 6;  // fewer cells than this make a leaf
  static constexpr int kTreeDepth = 16;

 private:
  struct SearchNode {
    PathCell* cell;
    int parent;
    float g;
  };
  struct HeapEntry {
    float f;
    std::uint32_t order;
    int node;
  };

  void CellsChanged();
  void ChainOf(int node, std::vector<PathCell*>* chain) const;
  // The neighbours of a cell from the cells-by-corner table of ComputeNeighbours.
  void GatherNeighbours(const PathCell& cell, std::vector<PathCell*>* out) const;

  ObjId id_;
  std::string name_;
  std::vector<std::unique_ptr<PathPoint>> points_;
  std::vector<std::unique_ptr<PathCell>> cells_;
  std::unique_ptr<CellTree> tree_;
  std::unique_ptr<PathCache> cache_;
  ProgressCallback progress_;
  bool neighboursComputed_ = false;
  // Made by ComputeNeighbours: every cell's corner slots, and every slot's cells in list
  // order (each a range of the second array, given by the first).
  std::vector<std::uint32_t> cellSlotStart_, cellSlots_;
  std::vector<std::uint32_t> slotCellStart_, slotCells_;
  mutable std::vector<std::uint32_t> gathered_;
  // First point and cell of each identifier, built on demand.
  mutable std::unordered_map<std::uint64_t, PathPoint*> pointById_;
  mutable std::unordered_map<std::int32_t, PathCell*> cellById_;

  // Scratch kept between searches so that a search allocates nothing once warm.
  std::vector<SearchNode> nodes_;
  std::vector<HeapEntry> heap_;
  std::vector<std::uint32_t> marks_;
  std::uint32_t stamp_ = 0;
  std::vector<PathCell*> scratchNeighbours_;
  std::vector<std::pair<int, int>> scratchPairs_;
};

// The networks of a scene, in file order.
class PathNetworkList {
 public:
  void Add(std::unique_ptr<PathNetwork> network) { networks_.push_back(std::move(network)); }
  // False when the network is not in the list; otherwise it is destroyed.
  bool Remove(const PathNetwork* network);
  PathNetwork* Find(ObjId id) const;
  PathNetwork* FindByName(const std::string& name) const;
  std::size_t size() const { return networks_.size(); }
  PathNetwork* at(std::size_t i) const { return networks_[i].get(); }
  const std::vector<std::unique_ptr<PathNetwork>>& networks() const { return networks_; }

 private:
  std::vector<std::unique_ptr<PathNetwork>> networks_;
};
