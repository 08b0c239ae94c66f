// The driver meshes that model data is turned into, and their software skins.
// Created through CreateDriverMesh / CreateDriverSkin; owned by the model code.
#pragma once

#include <cstdint>
#include <memory>

#include "core/math.h"
#include "render/shared_resource.h"
#include "render/types.h"

class Frame;
class Material;
class ModelReader;
class Skeleton;
class VertexBuffer;

class Mesh : public SharedResource {
 public:
  // Copies vertices, indices and the material from sub-mesh meshIndex of the data.
  virtual bool Create(const ModelReader& data, int meshIndex, Material* material) = 0;
  // Builds the per-bone influences from the data's influence lists.
  virtual bool CreateSkin(const ModelReader& data, int meshIndex, Skeleton* skeleton) = 0;
  virtual void GetBoundingBox(Vector3* min, Vector3* max) const = 0;
  virtual int GetVertexCount() const = 0;
  virtual int GetTriangleCount() const = 0;
  // Shortest difference between any vertex of this mesh and one of the other source,
  // each placed by its own frame.
  virtual Vector3 GetShortestDifference(const Frame* frame, const VertexBuffer* other,
                                        const Frame* otherFrame) const = 0;
  virtual Vector3 GetShortestDifference(const Frame* frame, const Mesh* other,
                                        const Frame* otherFrame) const = 0;
  virtual Material* GetMaterial() const = 0;
  // Null where the driver keeps no copy.
  virtual const Vector3* GetVertexPositions(int* count) const = 0;
  virtual const std::uint32_t* GetIndices(int* count) const = 0;
  // skeleton and tint may be null.
  virtual void Draw(Frame* frame, Skeleton* skeleton, const Colour* tint) = 0;
  virtual void DrawPositionsOnly() = 0;
};

// Per-vertex bone influences (up to four) of one skinned mesh.
class Skin {
 public:
  virtual ~Skin() = default;
  virtual void SetMinWeight(float weight) = 0;
  virtual void SetBoneInfluences(int bone, int count, const std::uint32_t* vertexIndices,
                                 const float* weights) = 0;
  virtual int GetMaxInfluences() const = 0;
};
