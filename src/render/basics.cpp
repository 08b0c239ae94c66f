/*
 * Holds the small arithmetic behind colours, frames and the camera. Matrices here work on row
 * vectors: rows 0, 1 and 2 are the right, up and forward axes, and a local matrix is multiplied on
 * the left of its parent's. The camera keeps no position of its own; its moves all edit its frame,
 * from which the pick segment is then computed.
 */
#include <algorithm>
#include <cmath>

#include "render/camera.h"
#include "render/frame.h"
#include "render/primitives.h"
#include "render/types.h"

namespace {
// Truncates instead of rounding: 0.5 gives 127, and 255 needs a full 1.0.
std::uint32_t Channel(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return static_cast<std::uint32_t>(v * 255.0f);
}
}  // namespace

std::uint32_t PackArgb(const Colour& c) {
  return (Channel(c.a) << 24) | (Channel(c.r) << 16) | (Channel(c.g) << 8) | Channel(c.b);
}

// Walks up to the root on each call; nothing is cached, so a parent's change shows at once.
Matrix Frame::GetWorldMatrix() const {
  if (!parent_) return local_;
  return local_ * parent_->GetWorldMatrix();
}

void MarkerObject::UpdateViewDepth(Camera* camera) {
  if (!camera || !frame) {
    viewDepth_ = 0;
    return;
  }
  viewDepth_ = Distance(frame->GetPosition(), camera->GetFrame()->GetPosition());
}

// ---------------------------------------------------------------------------- Camera

void Camera::Translate(const Vector3& v) {
  frame_->Translate(v, TransformMode::Parent);
}

void Camera::MoveForward(float distance) {
  // Normalising the axis keeps a scaled matrix from changing the distance moved.
  frame_->Translate(frame_->GetMatrix().GetRow(2).Normalized() * distance, TransformMode::Parent);
}

void Camera::MoveUp(float distance) {
  frame_->Translate(frame_->GetMatrix().GetRow(1).Normalized() * distance, TransformMode::Parent);
}

// Moves the point to the origin, turns there and moves back; in another order the camera would
// circle the wrong centre.
void Camera::RotateAround(const Vector3& point, const Vector3& axis, float angle) {
  Matrix& m = frame_->GetMatrix();
  m.Translate(-point, TransformMode::Parent);
  m.Rotate(axis, angle, TransformMode::Parent);
  m.Translate(point, TransformMode::Parent);
}

void Camera::GetPickSegment(const Point2& screen, float screenWidth, float screenHeight, Vector3* nearPoint,
                            Vector3* farPoint) const {
  // A zero screen size gives u or v of 0, the left or top edge, instead of a division by zero.
  float w = std::trunc(screenWidth), h = std::trunc(screenHeight);
  float u = w != 0 ? screen.x / w : 0;
  float v = h != 0 ? screen.y / h : 0;
  Matrix world = frame_->GetWorldMatrix();
  Vector3 pos = world.GetTranslation();
  Vector3 r = world.GetRow(0).Normalized();
  Vector3 up = world.GetRow(1).Normalized();
  Vector3 f = world.GetRow(2).Normalized();
  // The field of view is the vertical angle. The defaults give tanV 0.577 and tanH 0.770, so at
  // distance 1 the top-left corner lies 0.770 left and 0.577 up.
  float tanV = std::tan(fieldOfView_ * 0.5f);
  float tanH = tanV * aspect_;
  auto at = [&](float d) {
    // Corners top-left (0, 0) .. bottom-right (1, 1), interpolated bilinearly.
    Vector3 tl = pos + f * d - r * (d * tanH) + up * (d * tanV);
    Vector3 tr = pos + f * d + r * (d * tanH) + up * (d * tanV);
    Vector3 bl = pos + f * d - r * (d * tanH) - up * (d * tanV);
    Vector3 br = pos + f * d + r * (d * tanH) - up * (d * tanV);
    Vector3 top = tl + (tr - tl) * u;
    Vector3 bottom = bl + (br - bl) * u;
    return top + (bottom - top) * v;
  };
  *nearPoint = at(near_);
  *farPoint = at(far_);
}
