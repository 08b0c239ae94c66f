// A view into the scene: a frame, a perspective and the matrices last applied.
#pragma once

#include <array>
#include <memory>

#include "core/math.h"
#include "render/frame.h"
#include "render/types.h"

class Camera {
 public:
  Camera() : frame_(std::make_unique<Frame>()) {}
  virtual ~Camera() = default;

  void Update(float /*value*/) {}
  // Driver: sets and stores the view and projection matrices.
  virtual void Apply() {}
  virtual void Finish() {}
  void SetFieldOfView(float radians) { fieldOfView_ = radians; }
  void SetAspect(float ratio) { aspect_ = ratio; }
  void SetNear(float d) { near_ = d; }
  void SetFar(float d) { far_ = d; }
  float GetNear() const { return near_; }
  float GetFar() const { return far_; }
  void Translate(const Vector3& v);
  void MoveForward(float distance);
  void MoveUp(float distance);
  void RotateAround(const Vector3& point, const Vector3& axis, float angle);
  Frame* GetFrame() { return frame_.get(); }
  // Column-major 4 x 4 as the driver stored them.
  const std::array<float, 16>& GetViewMatrix() const { return viewMatrix_; }
  const std::array<float, 16>& GetProjectionMatrix() const { return projectionMatrix_; }
  // The points of the near and far planes under a pixel.
  void GetPickSegment(const Point2& screen, float screenWidth, float screenHeight, Vector3* nearPoint,
                      Vector3* farPoint) const;

  float GetFieldOfView() const { return fieldOfView_; }
  float GetAspect() const { return aspect_; }

 protected:
  std::unique_ptr<Frame> frame_;
  float fieldOfView_ = 1.0471976f;
  float near_ = 1.0f;
  float far_ = 1000.0f;
  float aspect_ = 1.3333334f;
  std::array<float, 16> viewMatrix_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::array<float, 16> projectionMatrix_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
