// A transform node: a local rigid transform below an optional parent node. Cameras,
// lights, vertex buffers, markers and model instances place themselves with one.
#pragma once

#include "core/math.h"

class Frame {
 public:
  Frame() = default;
  virtual ~Frame() = default;

  // Borrowed; the parent must outlive the child or be unset first.
  void SetParent(Frame* parent) { parent_ = parent; }
  Frame* GetParent() const { return parent_; }

  Matrix& GetMatrix() { return local_; }
  const Matrix& GetMatrix() const { return local_; }
  void SetMatrix(const Matrix& m) { local_ = m; }

  // local x parent's world (the local transform applies first).
  Matrix GetWorldMatrix() const;
  Vector3 GetPosition() const { return GetWorldMatrix().GetTranslation(); }
  // The world axes: rows of the world rotation (0 right, 1 up, 2 forward).
  Vector3 GetAxis(int i) const { return GetWorldMatrix().GetRow(i); }

  void SetPosition(const Vector3& p) { local_.SetTranslation(p); }
  void Translate(const Vector3& v, TransformMode mode = TransformMode::Parent) { local_.Translate(v, mode); }
  void Rotate(const Vector3& axis, float angle, TransformMode mode = TransformMode::Local) {
    local_.Rotate(axis, angle, mode);
  }

 private:
  Matrix local_;
  Frame* parent_ = nullptr;
};
