// The Direct3D driver's mesh: the shared mesh data optimised into a device vertex and
// index buffer (triangles sorted by material, then reordered for the vertex cache,
// vertices renumbered in first-use order), drawn subset by subset through its attribute
// table. A skinned mesh deforms its source buffer into a clone every draw.
#pragma once

#include <memory>
#include <vector>

#include "render/d3d9/d3dx.h"
#include "render/mesh.h"

class MeshDirectX : public Mesh {
 public:
  using Mesh::Mesh;
  ~MeshDirectX() override;
  void Draw(Frame* frame, const SkinPose* pose, const Colour* tint) override;
  void DrawPositionsOnly() override;

  // Built on first use from the shared data; false when the buffers cannot be made.
  bool Prepare();
  const d3dx::Mesh* deviceMesh() const { return mesh_.get(); }

 private:
  bool UpdateSkin(const SkinPose& pose);
  void DrawSubsets(bool withMaterial, const Colour* tint);

  std::unique_ptr<d3dx::Mesh> mesh_;     // optimised source
  std::unique_ptr<d3dx::Mesh> skinned_;  // the clone a skinned mesh draws
  std::unique_ptr<d3dx::SkinInfo> skinInfo_;
  std::vector<Matrix> poseMatrices_;
  std::vector<SkinMatrix> boneMatrices_;
  bool prepared_ = false, failed_ = false;
  bool posed_ = false;  // the clone holds a pose
};
