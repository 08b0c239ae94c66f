// A self-drawing set of coloured lines or triangles (geometry display, debug shapes).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.h"
#include "render/frame.h"
#include "render/render_object.h"
#include "render/shared_resource.h"
#include "render/types.h"

enum PrimitiveType {
  kLineList = 1,
  kLineStrip = 2,
  kTriangleList = 3,
  kTriangleStrip = 4,
  kTriangleFan = 5,
};

struct BufferVertex {  // 28 bytes
  Vector3 position;
  Vector3 normal;
  std::uint32_t colour = 0;  // A8R8G8B8
};

class Engine;

class VertexBuffer : public SharedResource, public RenderObject {
 public:
  explicit VertexBuffer(Engine* engine = nullptr) : engine_(engine) {}
  int GetKind() const override { return KindVertexBuffer; }

  // Creates the buffer's own frame and room for the given counts (capped, see below).
  bool Create(int maxVertices, int maxIndices);
  void SetPrimitiveType(int type) { primitiveType_ = type; }
  // Ignored once maxVertices are held.
  void AddVertex(const Vector3& position, const Colour& colour);
  int GetVertexCount() const { return static_cast<int>(vertices_.size()); }
  Vector3 GetVertexPosition(int i) const;
  void AddIndex(std::uint32_t index);
  int GetIndexCount() const { return static_cast<int>(indices_.size()); }
  std::uint32_t GetIndex(int i) const;
  Frame* GetFrame() { return frame_.get(); }
  Sphere GetBoundingSphere() const { return {centre_, radius_}; }
  bool IsLit() const { return lit_; }
  void SetLit(bool flag) {
    lit_ = flag;
    dirty_ = true;
  }
  virtual void Draw() {}

  int GetPrimitiveType() const { return primitiveType_; }
  const std::vector<BufferVertex>& vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& indices() const { return indices_; }
  // Per-vertex normals: the mean of the non-degenerate triangles using each vertex.
  std::vector<Vector3> ComputeLitNormals() const;

  static constexpr int kMaxElements = 1 << 24;

 protected:
  Engine* engine_;  // the creator's
  bool dirty_ = true;
  int maxVertices_ = 0;
  int maxIndices_ = 0;
  std::vector<BufferVertex> vertices_;
  std::vector<std::uint32_t> indices_;
  std::unique_ptr<Frame> frame_;
  int primitiveType_ = kTriangleList;
  Vector3 centre_;
  float radius_ = 0;
  bool lit_ = true;
  Vector3 boundsMin_, boundsMax_;
  double sumX_ = 0, sumY_ = 0, sumZ_ = 0;  // of every position, for the centre
};
