/*
 * Geometry for vectors, rigid transforms, quaternions, boxes, planes and segments, computed
 * largely in double and rounded to float when stored. Points are row vectors multiplied from the
 * left, so in a product the left matrix acts first, and the quaternion conversions use the same
 * convention. The small helpers at the top carry the dot, cross and rotation arithmetic that the
 * classes share. Boxes are reduced to world-axis bounds whenever they grow, and the segment tests
 * build on planes, boxes and the same dot products. Nothing is kept between calls; methods that
 * change an object do it in place.
 */
#include "core/math.h"

#include <algorithm>
#include <cmath>

namespace {

// An absolute limit on IntersectTriangle's determinant, which grows with the segment's length and
// the triangle's area as well as with how squarely they meet.
constexpr double kTriangleDeterminantMin = 1e-8;
constexpr double kBarycentricTolerance = 0.00001;
constexpr double kGimbalThreshold = 1e-6;
constexpr double kParallelThreshold = 1e-6;
constexpr double kHeadingMinLength = 1e-6;
// Compared with 1 - cosine: 1e-6 corresponds to about 0.0014 radians between the two quaternions.
constexpr double kSlerpLinearThreshold = 1e-6;
// Compared with twice the sine of the angle, so 0.01 covers turns within about 0.005 radians of a
// half turn.
constexpr double kHalfTurnThreshold = 0.01;
constexpr float kLargestFloat = 3.4028235e38f;

double DotD(const Vector3& a, const Vector3& b) {
  return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

Vector3 CrossV(const Vector3& a, const Vector3& b) {
  return {float(double(a.y) * b.z - double(a.z) * b.y), float(double(a.z) * b.x - double(a.x) * b.z),
          float(double(a.x) * b.y - double(a.y) * b.x)};
}

// 3 x 3 rotation product in double, rows times rows.
void MultiplyRotation(const float* a, const float* b, float* out) {
  // The product is finished in tmp before out is written, because Matrix::Rotate passes its own r
  // as both an operand and the result.
  double tmp[9];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      tmp[i * 3 + j] = double(a[i * 3]) * b[j] + double(a[i * 3 + 1]) * b[3 + j] + double(a[i * 3 + 2]) * b[6 + j];
    }
  }
  for (int k = 0; k < 9; ++k) out[k] = float(tmp[k]);
}

Vector3 RowTimes(const Vector3& v, const float* r) {
  return {float(double(v.x) * r[0] + double(v.y) * r[3] + double(v.z) * r[6]),
          float(double(v.x) * r[1] + double(v.y) * r[4] + double(v.z) * r[7]),
          float(double(v.x) * r[2] + double(v.y) * r[5] + double(v.z) * r[8])};
}

// The rows of the turn about a unit axis by angle (left-handed, row vectors).
void AxisRotation(const Vector3& unitAxis, double angle, float* r) {
  // The sign convention shows in a quarter turn about y: c = 0 and s = 1 make row 2 (1, 0, 0), so
  // +z goes to +x, the direction in which Vector3::Heading grows. The axis must be of unit length,
  // or the rows are no longer a rotation.
  double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
  double x = unitAxis.x, y = unitAxis.y, z = unitAxis.z;
  r[0] = float(c + x * x * k);
  r[1] = float(x * y * k + z * s);
  r[2] = float(x * z * k - y * s);
  r[3] = float(x * y * k - z * s);
  r[4] = float(c + y * y * k);
  r[5] = float(y * z * k + x * s);
  r[6] = float(x * z * k + y * s);
  r[7] = float(y * z * k - x * s);
  r[8] = float(c + z * z * k);
}

}  // namespace

// ---- Vector3 ----

float Vector3::Length() const { return float(std::sqrt(DotD(*this, *this))); }
float Vector3::LengthSquared() const { return float(DotD(*this, *this)); }

void Vector3::Normalize() {
  double len = std::sqrt(DotD(*this, *this));
  // A zero vector stays zero instead of becoming NaN; code further down relies on this, for
  // instance to get a zero normal from collinear points.
  if (len <= 0.0) return;
  x = float(x / len);
  y = float(y / len);
  z = float(z / len);
}

Vector3 Vector3::Normalized() const {
  Vector3 v = *this;
  v.Normalize();
  return v;
}

// Angle in the xz plane measured from +z, positive towards +x, within -pi to pi. (1, 5, 0) gives
// pi/2, (-1, 0, 0) gives -pi/2 and (0, 0, -1) gives +pi, since only a negative x flips the sign.
float Vector3::Heading() const {
  double px = x, pz = z;
  double len = std::sqrt(px * px + pz * pz);
  // A nearly vertical vector is not divided by its tiny length; its z stays close to 0, so the
  // result is close to pi/2.
  if (len > kHeadingMinLength) {
    px /= len;
    pz /= len;
  }
  // Rounding in the division could leave the ratio just outside acos's domain, which would return
  // NaN.
  pz = std::clamp(pz, -1.0, 1.0);
  double angle = std::acos(pz);
  return float(px < 0 ? -angle : angle);
}

float Dot(const Vector3& a, const Vector3& b) { return float(DotD(a, b)); }
Vector3 Cross(const Vector3& a, const Vector3& b) { return CrossV(a, b); }
Vector3 Subtract(const Vector3& a, const Vector3& b) { return a - b; }
float Distance(const Vector3& a, const Vector3& b) { return (a - b).Length(); }

// ---- Matrix ----

void Matrix::SetIdentity() {
  for (int i = 0; i < 9; ++i) r[i] = (i % 4 == 0) ? 1.0f : 0.0f;
  t = {};
}

void Matrix::SetRows(const Vector3& row0, const Vector3& row1, const Vector3& row2, const Vector3& translation) {
  SetRow(0, row0);
  SetRow(1, row1);
  SetRow(2, row2);
  t = translation;
}

// The result applies a first and then b. That is why a's translation is carried through the whole
// of b, rotation and translation, while b's own enters only through TransformPoint.
Matrix Matrix::Multiply(const Matrix& a, const Matrix& b) {
  Matrix m;
  MultiplyRotation(a.r, b.r, m.r);
  m.t = b.TransformPoint(a.t);
  return m;
}

Vector3 Matrix::TransformPoint(const Vector3& v) const {
  return {float(double(v.x) * r[0] + double(v.y) * r[3] + double(v.z) * r[6] + t.x),
          float(double(v.x) * r[1] + double(v.y) * r[4] + double(v.z) * r[7] + t.y),
          float(double(v.x) * r[2] + double(v.y) * r[5] + double(v.z) * r[8] + t.z)};
}

// Leaves the translation out, as directions and axes need; TransformPoint is the one for
// positions.
Vector3 Matrix::TransformVector(const Vector3& v) const { return RowTimes(v, r); }

void Matrix::Translate(const Vector3& v, TransformMode mode) {
  switch (mode) {
    case TransformMode::Set:
      SetIdentity();
      t = v;
      break;
    case TransformMode::Local:
      // v is given along the matrix's own axes, so it is turned into the parent's frame before
      // being added.
      t += RowTimes(v, r);
      break;
    case TransformMode::Parent:
      t += v;
      break;
  }
}

void Matrix::Rotate(const Vector3& axis, float angle, TransformMode mode) {
  float rot[9];
  AxisRotation(axis.Normalized(), angle, rot);
  switch (mode) {
    case TransformMode::Set:
      std::copy(rot, rot + 9, r);
      t = {};
      break;
    case TransformMode::Local:  // rotation * this: own axes turn, position kept
      MultiplyRotation(rot, r, r);
      break;
    case TransformMode::Parent:  // this * rotation: the position turns too
      MultiplyRotation(r, rot, r);
      t = RowTimes(t, rot);
      break;
  }
}

// Builds the turn about z by roll, then about x by pitch, then about y by yaw, in that order for a
// row vector. GetEuler reads individual elements of this layout, such as r[7] = -sin(pitch), so
// the two must change together.
void Matrix::SetEuler(float pitch, float yaw, float roll) {
  double cx = std::cos(double(pitch)), sx = std::sin(double(pitch));
  double cy = std::cos(double(yaw)), sy = std::sin(double(yaw));
  double cz = std::cos(double(roll)), sz = std::sin(double(roll));
  r[0] = float(cy * cz + sx * sy * sz);
  r[1] = float(cx * sz);
  r[2] = float(sx * cy * sz - sy * cz);
  r[3] = float(sx * sy * cz - cy * sz);
  r[4] = float(cx * cz);
  r[5] = float(sy * sz + sx * cy * cz);
  r[6] = float(cx * sy);
  r[7] = float(-sx);
  r[8] = float(cx * cy);
}

Vector3 Matrix::GetEuler() const {
  // Clamped: rounding can push a unit element a hair past 1.
  double pitch = std::asin(std::clamp(-double(r[7]), -1.0, 1.0));
  // Never negative beyond rounding, as asin keeps pitch within a quarter turn either way; dividing
  // by it below therefore keeps the signs atan2 needs to pick the quadrant.
  double cp = std::cos(pitch);
  double yaw, roll;
  if (cp > kGimbalThreshold) {
    yaw = std::atan2(r[6] / cp, r[8] / cp);
    roll = std::atan2(r[1] / cp, r[4] / cp);
  } else {
    // With pitch at a quarter turn, yaw and roll turn about the same line and only their
    // combination can be read. Roll is fixed at 0, which reduces r[0] to cos(yaw) and r[2] to
    // -sin(yaw).
    yaw = std::atan2(-double(r[2]), double(r[0]));
    roll = 0.0;
  }
  return {float(pitch), float(yaw), float(roll)};
}

// Transposes the rotation in place, which inverts it only when the rows are perpendicular and of
// unit length; a matrix changed by Scale or Add does not qualify in general.
void Matrix::InvertRigid() {
  Vector3 rows[3] = {GetRow(0), GetRow(1), GetRow(2)};
  // The new translation is -t times the transpose, that is, minus the dot product of t with each
  // original row. It uses the rows saved above and is stored last, since it needs the old t.
  Vector3 nt{float(-DotD(t, rows[0])), float(-DotD(t, rows[1])), float(-DotD(t, rows[2]))};
  std::swap(r[1], r[3]);
  std::swap(r[2], r[6]);
  std::swap(r[5], r[7]);
  t = nt;
}

void Matrix::GetAxisAngle(Vector3* axis, float* angle) const {
  // For a rotation these differences are 2 sin(angle) times the axis, and the trace minus 1 is 2
  // cos(angle). atan2 of the two gives an angle from 0 to pi without needing either to be
  // normalised. An identity matrix gives angle 0 and a zero axis.
  double dx = double(r[5]) - r[7], dy = double(r[6]) - r[2], dz = double(r[1]) - r[3];
  double len = std::sqrt(dx * dx + dy * dy + dz * dz);
  double traceTerm = double(r[0]) + r[4] + r[8] - 1.0;
  Vector3 a = len > 0 ? Vector3{float(dx / len), float(dy / len), float(dz / len)} : Vector3{};
  double theta = std::atan2(len, traceTerm);
  // The length is small near no turn as well as near a half turn; the sign of the trace term
  // separates them.
  if (len <= kHalfTurnThreshold && traceTerm <= 0) {
    // Near a half turn the antisymmetric part vanishes; the symmetric part holds the axis.
    int i = 0;
    // Picks the largest diagonal element, hence the largest axis component, so the vector built
    // below is not close to zero.
    if (r[4] > r[i * 4]) i = 1;
    if (r[8] > r[i * 4]) i = 2;
    double c[3];
    // At a half turn c holds 4 times component i times the axis, and normalising removes the
    // factor. For a half turn about y the diagonal is (-1, 1, -1): i = 1, c = (0, 4, 0), and the
    // axis is (0, 1, 0).
    c[i] = 2.0 * (1.0 + r[i * 4]);
    for (int j = 0; j < 3; ++j) {
      if (j != i) c[j] = double(r[i * 3 + j]) + r[j * 3 + i];
    }
    a = Vector3{float(c[0]), float(c[1]), float(c[2])}.Normalized();
  }
  *axis = a;
  *angle = float(theta);
}

// Multiplies the translation too. Together with Add this allows weighted sums of matrices, whose
// rows are then not orthonormal in general.
void Matrix::Scale(float f) {
  for (float& v : r) v *= f;
  t *= f;
}

void Matrix::Add(const Matrix& m) {
  for (int i = 0; i < 9; ++i) r[i] += m.r[i];
  t += m.t;
}

// Rows stay rows and the translation fills the fourth one, elements 12 to 14. From4x4 reads the
// same layout and ignores the fourth column.
std::array<float, 16> Matrix::To4x4() const {
  return {r[0], r[1], r[2], 0.0f, r[3], r[4], r[5], 0.0f, r[6], r[7], r[8], 0.0f, t.x, t.y, t.z, 1.0f};
}

Matrix Matrix::From4x4(const float m[16]) {
  Matrix out;
  out.SetRows({m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}, {m[12], m[13], m[14]});
  return out;
}

// ---- Quaternion ----

Quaternion Quaternion::FromEuler(float a, float b, float c) {
  // a turns about z, b about y and c about x, and in ToMatrix's convention c acts first, then b,
  // then a. Both the argument order and the turn order differ from Matrix::SetEuler, so the angles
  // cannot be passed from one to the other.
  double ca = std::cos(a * 0.5), sa = std::sin(a * 0.5);
  double cb = std::cos(b * 0.5), sb = std::sin(b * 0.5);
  double cc = std::cos(c * 0.5), sc = std::sin(c * 0.5);
  return {float(ca * cb * sc - sa * sb * cc), float(ca * sb * cc + sa * cb * sc), float(sa * cb * cc - ca * sb * sc),
          float(sa * sb * sc + ca * cb * cc)};
}

Quaternion Quaternion::FromAxisAngle(const Vector3& axis, float angle) {
  if (axis.x == 0 && axis.y == 0 && axis.z == 0) return {};
  Vector3 n = axis.Normalized();
  double s = std::sin(angle * 0.5);
  return {float(n.x * s), float(n.y * s), float(n.z * s), float(std::cos(angle * 0.5))};
}

// Assumes a unit quaternion: the diagonal is written as 1 minus squares, so any other length gives
// rows that are not a rotation.
Matrix Quaternion::ToMatrix() const {
  double qx = x, qy = y, qz = z, qw = w;
  Matrix m;
  m.r[0] = float(1 - 2 * (qy * qy + qz * qz));
  m.r[1] = float(2 * (qx * qy + qz * qw));
  m.r[2] = float(2 * (qx * qz - qy * qw));
  m.r[3] = float(2 * (qx * qy - qz * qw));
  m.r[4] = float(1 - 2 * (qx * qx + qz * qz));
  m.r[5] = float(2 * (qy * qz + qx * qw));
  m.r[6] = float(2 * (qx * qz + qy * qw));
  m.r[7] = float(2 * (qy * qz - qx * qw));
  m.r[8] = float(1 - 2 * (qx * qx + qy * qy));
  return m;
}

Quaternion Quaternion::FromMatrix(const Matrix& m) {
  const float* r = m.r;
  double trace = double(r[0]) + r[4] + r[8];
  double qx, qy, qz, qw;
  // Each branch takes the root of a component that is large enough to divide by; s is 4 times that
  // component. A half turn about y has trace -1 and lands in the r[4] branch, where s = 4 and qy =
  // 1, while w, which would have been the divisor here, is 0.
  if (trace > 0) {
    double s = std::sqrt(trace + 1.0) * 2.0;
    qw = 0.25 * s;
    qx = (double(r[5]) - r[7]) / s;
    qy = (double(r[6]) - r[2]) / s;
    qz = (double(r[1]) - r[3]) / s;
  } else if (r[0] > r[4] && r[0] > r[8]) {
    double s = std::sqrt(1.0 + r[0] - r[4] - r[8]) * 2.0;
    qw = (double(r[5]) - r[7]) / s;
    qx = 0.25 * s;
    qy = (double(r[1]) + r[3]) / s;
    qz = (double(r[6]) + r[2]) / s;
  } else if (r[4] > r[8]) {
    double s = std::sqrt(1.0 + r[4] - r[0] - r[8]) * 2.0;
    qw = (double(r[6]) - r[2]) / s;
    qx = (double(r[1]) + r[3]) / s;
    qy = 0.25 * s;
    qz = (double(r[5]) + r[7]) / s;
  } else {
    double s = std::sqrt(1.0 + r[8] - r[0] - r[4]) * 2.0;
    qw = (double(r[1]) - r[3]) / s;
    qx = (double(r[6]) + r[2]) / s;
    qy = (double(r[5]) + r[7]) / s;
    qz = 0.25 * s;
  }
  return {float(qx), float(qy), float(qz), float(qw)};
}

float Quaternion::Angle() const { return float(2.0 * std::acos(std::clamp(double(w), -1.0, 1.0))); }

Vector3 Quaternion::Axis() const {
  double s = std::sin(std::acos(std::clamp(double(w), -1.0, 1.0)));
  // No turn leaves no axis to recover, so x is returned to keep the result a unit vector.
  if (s == 0.0) return {1, 0, 0};
  return {float(x / s), float(y / s), float(z / s)};
}

void Quaternion::Slerp(const Quaternion& target, float t) {
  double cosine = double(x) * target.x + double(y) * target.y + double(z) * target.z + double(w) * target.w;
  double sign = 1.0;
  // q and -q are the same rotation. Flipping the target's sign when the dot product is negative
  // takes the shorter way round; a target of exactly -q leaves this quaternion unchanged.
  if (cosine < 0) {
    sign = -1.0;
    cosine = -cosine;
  }
  double from, to;
  // The sine divided by in the other branch goes to 0 as the two meet, so nearly equal quaternions
  // are blended linearly. The result is not renormalised.
  if (1.0 - cosine < kSlerpLinearThreshold) {
    from = 1.0 - t;
    to = t;
  } else {
    double theta = std::acos(std::min(cosine, 1.0));
    double s = std::sin(theta);
    from = std::sin((1.0 - t) * theta) / s;
    to = std::sin(t * theta) / s;
  }
  to *= sign;
  x = float(from * x + to * target.x);
  y = float(from * y + to * target.y);
  z = float(from * z + to * target.z);
  w = float(from * w + to * target.w);
}

void Quaternion::Normalize() {
  double len = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
  if (len <= 0) return;
  x = float(x / len);
  y = float(y / len);
  z = float(z / len);
  w = float(w / len);
}

// ---- OrientedBox ----

void OrientedBox::SetBounds(float maxX, float minX, float maxY, float minY, float maxZ, float minZ) {
  // Each maximum comes before its minimum, the order GetBounds returns. For x from 2 to 4 the
  // centre is 3 and the half extent 1. Any earlier orientation is replaced by the world axes.
  centre = {float((double(maxX) + minX) * 0.5), float((double(maxY) + minY) * 0.5),
            float((double(maxZ) + minZ) * 0.5)};
  halfExtents[0] = float((double(maxX) - minX) * 0.5);
  halfExtents[1] = float((double(maxY) - minY) * 0.5);
  halfExtents[2] = float((double(maxZ) - minZ) * 0.5);
  axes[0] = {1, 0, 0};
  axes[1] = {0, 1, 0};
  axes[2] = {0, 0, 1};
}

std::array<Vector3, 8> OrientedBox::GetCorners() const {
  // Corners 0 to 3 go round the face at the negative end of axis 2, and 4 to 7 repeat them at the
  // positive end, so i and i + 4 share an edge.
  static constexpr int kSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                       {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  std::array<Vector3, 8> corners;
  for (int i = 0; i < 8; ++i) {
    double p[3] = {centre.x, centre.y, centre.z};
    for (int k = 0; k < 3; ++k) {
      double h = double(halfExtents[k]) * kSigns[i][k];
      p[0] += h * axes[k].x;
      p[1] += h * axes[k].y;
      p[2] += h * axes[k].z;
    }
    corners[i] = {float(p[0]), float(p[1]), float(p[2])};
  }
  return corners;
}

std::array<float, 6> OrientedBox::GetBounds() const {
  auto corners = GetCorners();
  std::array<float, 6> b = {corners[0].x, corners[0].x, corners[0].y, corners[0].y, corners[0].z, corners[0].z};
  for (const Vector3& c : corners) {
    b[0] = std::max(b[0], c.x);
    b[1] = std::min(b[1], c.x);
    b[2] = std::max(b[2], c.y);
    b[3] = std::min(b[3], c.y);
    b[4] = std::max(b[4], c.z);
    b[5] = std::min(b[5], c.z);
  }
  return b;
}

// The result is aligned to the world axes, even when both boxes were turned alike. A box with half
// extents of 1 turned 45 degrees about y counts as 1.414 in x and z, so repeated turning and
// merging keeps enlarging it.
void OrientedBox::Merge(const OrientedBox& other) {
  auto a = GetBounds();
  auto b = other.GetBounds();
  SetBounds(std::max(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::min(a[3], b[3]),
            std::max(a[4], b[4]), std::min(a[5], b[5]));
}

void OrientedBox::Include(const Vector3& p) {
  auto a = GetBounds();
  SetBounds(std::max(a[0], p.x), std::min(a[1], p.x), std::max(a[2], p.y), std::min(a[3], p.y), std::max(a[4], p.z),
            std::min(a[5], p.z));
}

// Half extents are left alone, so any scale in m ends up in the axes' lengths. IntersectBox needs
// unit axes, which means m should be rigid.
void OrientedBox::Transform(const Matrix& m) {
  centre = m.TransformPoint(centre);
  for (Vector3& a : axes) a = m.TransformVector(a);
}

Sphere OrientedBox::BoundingSphere() const {
  // The vector from the centre to one corner; with perpendicular axes the other seven lie equally
  // far away.
  Vector3 diagonal = axes[0] * halfExtents[0] + axes[1] * halfExtents[1] + axes[2] * halfExtents[2];
  return {centre, diagonal.Length()};
}

// ---- Plane ----

Plane Plane::FromPoints(const Vector3& a, const Vector3& b, const Vector3& c) {
  Plane p;
  p.point = a;
  // Seen from the side the normal points to, a, b, c follow the cross product's order: (0,0,0),
  // (1,0,0), (0,1,0) give +z. Collinear points give a zero normal.
  p.normal = CrossV(b - a, c - a).Normalized();
  return p;
}

Plane Plane::FromPointNormal(const Vector3& p, const Vector3& n) {
  Plane plane;
  plane.point = p;
  plane.normal = n.Normalized();
  return plane;
}

float Plane::D() const { return float(-DotD(normal, point)); }

float Plane::SignedDistance(const Vector3& p) const { return float(DotD(normal, p) - DotD(normal, point)); }

// Returns 0 on the normal's side, 1 behind and 2 within kThickness of the plane.
int Plane::Classify(const Vector3& p) const {
  double d = DotD(normal, p) - DotD(normal, point);
  if (d > kThickness) return 0;
  if (d < -kThickness) return 1;
  return 2;
}

float Plane::RayParameter(const Vector3& start, const Vector3& direction) const {
  double denom = DotD(normal, direction);
  // -1 stands for a parallel ray, but a plane behind the start is negative too, so a caller can
  // treat any negative value as no hit ahead. The parameter counts in lengths of direction.
  if (denom == 0.0) return -1.0f;
  return float(-(DotD(normal, start) - DotD(normal, point)) / denom);
}

// ---- Segment ----

bool Segment::IntersectTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2, float* u) const {
  Vector3 d = end - start, e1 = p1 - p0, e2 = p2 - p0, s = start - p0;
  Vector3 pv = CrossV(d, e2);
  double det = DotD(e1, pv);
  // The determinant is positive only when the segment runs against the normal (p1 - p0) x (p2 -
  // p0).
  if (det <= kTriangleDeterminantMin) return false;  // back faces and edge-on triangles
  // The barycentric terms stay multiplied by det, so the tolerance is scaled to match and the
  // single division waits until a hit is certain. The slack also applies to the segment's ends: u
  // can fall outside 0 to 1 by 0.00001.
  double w = -kBarycentricTolerance * det;
  double a = DotD(s, pv);
  if (a < w || a > det - w) return false;
  Vector3 qv = CrossV(s, e1);
  double b = DotD(d, qv);
  if (b < w || a + b > det - w) return false;
  double c = DotD(e2, qv);
  if (c < w || c > det - w) return false;
  if (u) *u = float(c / det);
  return true;
}

Vector3 Segment::ClosestPoint(const Vector3& p) const {
  Vector3 d = end - start;
  double len2 = DotD(d, d);
  if (len2 <= 0) return start;
  double s = DotD(p - start, d) / len2;
  if (s <= 0) return start;
  if (s >= 1) return end;
  return {float(start.x + s * d.x), float(start.y + s * d.y), float(start.z + s * d.z)};
}

bool Segment::IntersectSphere(const Sphere& sphere, float* distance) const {
  Vector3 dir = end - start;
  double length = std::sqrt(DotD(dir, dir));
  Vector3 n = dir.Normalized();
  Vector3 v = sphere.centre - start;
  double t = DotD(v, n);
  double v2 = DotD(v, v);
  double r2 = double(sphere.radius) * sphere.radius;
  bool startOutside = v2 > r2;
  // A start inside the sphere passes at once. From outside, the centre must lie ahead, and v2 - t
  // * t, the squared distance from the centre to the line, must not exceed the squared radius.
  if (startOutside && (t <= 0 || r2 - (v2 - t * t) < 0)) return false;
  if (distance) *distance = float(t * length);
  return true;
}

SegmentBoxHit Segment::IntersectBox(const OrientedBox& box) const {
  SegmentBoxHit hit;
  Vector3 dir = (end - start).Normalized();
  Vector3 toCentre = box.centre - start;
  double lo = -double(kLargestFloat), hi = double(kLargestFloat);
  for (int k = 0; k < 3; ++k) {
    double e = DotD(box.axes[k], toCentre);
    double f = DotD(box.axes[k], dir);
    double h = box.halfExtents[k];
    if (std::fabs(f) <= kParallelThreshold) {
      // Parallel to this pair of faces, the line never crosses them: it misses unless the start,
      // at -e from the centre on this axis, already lies between them. If it does, the axis puts
      // no limit on lo and hi.
      if (-e - h > 0 || -e + h < 0) return hit;
      continue;
    }
    double t1 = (e + h) / f, t2 = (e - h) / f;
    if (t1 > t2) std::swap(t1, t2);
    lo = std::max(lo, t1);
    hi = std::min(hi, t2);
    if (lo > hi || hi < 0) return hit;
  }
  // lo and hi are distances from start where the line enters and leaves. Starting 5 before the
  // centre of a box with half extent 1 gives 4 and 6, count 2. Starting at the centre gives -1 and
  // 1: the exit becomes first and the count is 1.
  double first = lo > 0 ? lo : hi;
  double second = lo > 0 ? hi : lo;
  hit.first = float(first);
  hit.second = float(second);
  hit.count = (second > 0 && second != first) ? 2 : 1;
  return hit;
}

bool Segment::CrossesInPlan(const Segment& other, Vector3* point) const {
  // Stands this segment up as a vertical wall along y, so heights do not decide the crossing. If
  // its ends coincide in plan, the normal is zero and RayParameter's -1 reports no crossing.
  Plane wall = Plane::FromPoints(start, start + Vector3{0, 1, 0}, end);
  Vector3 d = other.end - other.start;
  double length = std::sqrt(DotD(d, d));
  Vector3 dir = d.Normalized();
  double s = wall.RayParameter(other.start, dir);
  if (s < 0 || s > length) return false;
  // The point lies on the other segment, so its y is that segment's height there, not this one's.
  Vector3 p{float(other.start.x + s * dir.x), float(other.start.y + s * dir.y), float(other.start.z + s * dir.z)};
  // A hair of slack: the meeting point of an axis-aligned wall is computed, never exact.
  constexpr float kSlack = 1e-4f;
  if (p.x < std::min(start.x, end.x) - kSlack || p.x > std::max(start.x, end.x) + kSlack) return false;
  if (p.z < std::min(start.z, end.z) - kSlack || p.z > std::max(start.z, end.z) + kSlack) return false;
  if (point) *point = p;
  return true;
}

float TriangleArea(const Vector3& a, const Vector3& b, const Vector3& c) {
  double la = Distance(a, b), lb = Distance(b, c), lc = Distance(c, a);
  double s = (la + lb + lc) * 0.5;
  // Heron's formula from the three side lengths: sides 3, 4 and 5 give s = 6, q = 36 and an area
  // of 6.
  double q = s * (s - la) * (s - lb) * (s - lc);
  return q > 0 ? float(std::sqrt(q)) : 0.0f;  // rounding makes degenerate triangles dip below 0
}
