/*
 * Builds and applies 4 x 4 matrices for row vectors: a point stands on the left, so a translation
 * sits in row 3 and the product of a and b applies a first. Vec3Project and Vec3Unproject chain
 * world, view and projection in that order and meet in TransformCoord, one with the product and
 * the other with its inverse. The functions keep no state, so they can be called in any order.
 */
#include "render/d3d9/device/math.h"

#include <cmath>

namespace d3d9 {

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] =
          a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

// Only row 3 is written; the rest relies on a default Matrix being the identity, as Scaling does
// too.
Matrix Translation(float x, float y, float z) {
  Matrix r;
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

Matrix Scaling(float x, float y, float z) {
  Matrix r;
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  return r;
}

bool Inverse(const Matrix& src, Matrix* out) {
  // Gauss-Jordan with partial pivoting, in double so that view-projection round trips.
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // The whole source is copied here and out is written only at the end, so both may be the
      // same matrix, and a failed call leaves out unchanged.
      a[i][j] = src.m[i][j];
      a[i][j + 4] = i == j ? 1.0 : 0.0;
    }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    // Negated so that a NaN pivot is refused along with one too near zero.
    if (!(std::fabs(a[pivot][c]) > 1e-30)) return false;
    if (pivot != c)
      for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[pivot][j]);
    const double inv = 1.0 / a[c][c];
    for (int j = 0; j < 8; ++j) a[c][j] *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = a[r][c];
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
    }
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i][j] = static_cast<float>(a[i][j + 4]);
  return true;
}

float Dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 Normalize(const Vec3& v) {
  const float len = std::sqrt(Dot(v, v));
  // A NaN length fails this test too and gives the zero vector.
  if (!(len > 0)) return {};
  return {v.x / len, v.y / len, v.z / len};
}

Matrix LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up) {
  const Vec3 z = Normalize({at.x - eye.x, at.y - eye.y, at.z - eye.z});
  // With up parallel to the view direction the cross product is zero, so x and y both become zero
  // and the matrix is singular.
  const Vec3 x = Normalize(Cross(up, z));
  const Vec3 y = Cross(z, x);
  Matrix r;
  r.m[0][0] = x.x, r.m[0][1] = y.x, r.m[0][2] = z.x, r.m[0][3] = 0;
  r.m[1][0] = x.y, r.m[1][1] = y.y, r.m[1][2] = z.y, r.m[1][3] = 0;
  r.m[2][0] = x.z, r.m[2][1] = y.z, r.m[2][2] = z.z, r.m[2][3] = 0;
  r.m[3][0] = -Dot(x, eye), r.m[3][1] = -Dot(y, eye), r.m[3][2] = -Dot(z, eye), r.m[3][3] = 1;
  return r;
}

Matrix PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
  const float yScale = 1.0f / std::tan(fovY / 2);
  const float xScale = yScale / aspect;
  Matrix r;
  r.m[0][0] = xScale;
  r.m[1][1] = yScale;
  r.m[2][2] = zFar / (zFar - zNear);
  // Copies view depth into w for the later divide. With zNear 1 and zFar 101, m[2][2] is 1.01 and
  // m[3][2] is -1.01: z = 1 gives 0 / 1, z = 101 gives 101 / 101.
  r.m[2][3] = 1;
  r.m[3][2] = -zNear * zFar / (zFar - zNear);
  r.m[3][3] = 0;
  return r;
}

Vec4 Transform(const Vec3& p, const Matrix& m) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2],
          p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3]};
}

Vec3 TransformCoord(const Vec3& p, const Matrix& m) {
  const Vec4 v = Transform(p, m);
  // A point with w = 0 comes back undivided instead of infinite.
  if (v.w == 0) return {v.x, v.y, v.z};
  return {v.x / v.w, v.y / v.w, v.z / v.w};
}

Vec3 TransformNormal(const Vec3& n, const Matrix& m) {
  return {n.x * m.m[0][0] + n.y * m.m[1][0] + n.z * m.m[2][0],
          n.x * m.m[0][1] + n.y * m.m[1][1] + n.z * m.m[2][1],
          n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2]};
}

void TransformCoordArray(std::span<Vec3> points, const Matrix& m) {
  for (Vec3& p : points) p = TransformCoord(p, m);
}

Vec3 Vec3Project(const Vec3& p, const Viewport& vp, const Matrix& projection, const Matrix& view,
                 const Matrix& world) {
  const Vec3 ndc = TransformCoord(p, Multiply(Multiply(world, view), projection));
  // Y is flipped because pixel rows grow downwards: with height 480 at y 0, ndc.y = 1 lands on row
  // 0 and -1 on 480.
  return {vp.x + (1 + ndc.x) * vp.width / 2.0f, vp.y + (1 - ndc.y) * vp.height / 2.0f,
          vp.minZ + ndc.z * (vp.maxZ - vp.minZ)};
}

Vec3 Vec3Unproject(const Vec3& s, const Viewport& vp, const Matrix& projection, const Matrix& view,
                   const Matrix& world) {
  Matrix inv;
  if (!Inverse(Multiply(Multiply(world, view), projection), &inv)) return {};
  const float depthRange = vp.maxZ - vp.minZ;
  // An empty viewport or depth range gives 0 on that axis rather than a division by zero.
  const Vec3 ndc{vp.width ? 2 * (s.x - vp.x) / vp.width - 1 : 0,
                 vp.height ? 1 - 2 * (s.y - vp.y) / vp.height : 0,
                 depthRange != 0 ? (s.z - vp.minZ) / depthRange : 0};
  return TransformCoord(ndc, inv);
}

}  // namespace d3d9
