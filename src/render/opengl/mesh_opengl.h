// The OpenGL driver's mesh: the shared mesh data (40-byte vertices, 32-bit indices)
// drawn with fixed-function client arrays, one draw per material range.
#pragma once

#include "render/mesh.h"

class MeshOpenGL : public Mesh {
 public:
  using Mesh::Mesh;
  void Draw(Frame* frame, const SkinPose* pose, const Colour* tint) override;
  void DrawPositionsOnly() override;
};
