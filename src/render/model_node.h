// What the engine asks of a queued model node (kind 2). The model code's node class
// derives from this; the engine culls, sorts and draws through it.
#pragma once

#include <vector>

#include "core/math.h"
#include "render/render_object.h"
#include "render/types.h"

class Frame;
class Image;
class Mesh;
class SkinPose;

class RenderModelNode : public RenderObject {
 public:
  int GetKind() const override { return KindModelNode; }

  virtual Frame* GetFrame() = 0;
  // World-space bounding sphere, for culling.
  virtual Sphere GetBoundingSphere() const = 0;
  virtual const std::vector<Mesh*>& GetMeshes() const = 0;
  // Properties of the owner model (the clump); answer false / null without one.
  virtual bool IsSky() const = 0;
  virtual const SkinPose* GetPose() const = 0;
  // Null unless the owner's tint is enabled.
  virtual const Colour* GetTint() const = 0;
  // The background image whose depth values cover this node (OpenGL depth overlay).
  virtual Image* GetDepthImage() const = 0;
};
