// The left-handed matrix and projection helpers the driver builds its transforms with.
#pragma once

#include <span>

#include "render/d3d9/device/types.h"

namespace d3d9 {

Matrix Multiply(const Matrix& a, const Matrix& b);  // a then b: p * a * b
Matrix Translation(float x, float y, float z);
Matrix Scaling(float x, float y, float z);
bool Inverse(const Matrix& m, Matrix* out);  // false for a singular matrix
Matrix LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
// Depth 0 at zNear, 1 at zFar; fovY in radians.
Matrix PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);

Vec4 Transform(const Vec3& p, const Matrix& m);        // w = 1
Vec3 TransformCoord(const Vec3& p, const Matrix& m);   // divided by w
Vec3 TransformNormal(const Vec3& n, const Matrix& m);  // no translation
void TransformCoordArray(std::span<Vec3> points, const Matrix& m);

// Object space to viewport pixels and depth, and back.
Vec3 Vec3Project(const Vec3& p, const Viewport& vp, const Matrix& projection, const Matrix& view,
                 const Matrix& world);
Vec3 Vec3Unproject(const Vec3& screen, const Viewport& vp, const Matrix& projection, const Matrix& view,
                   const Matrix& world);

float Dot(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
Vec3 Normalize(const Vec3& v);  // zero stays zero

}  // namespace d3d9
