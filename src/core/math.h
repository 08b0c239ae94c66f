// Single-precision 3D math. Row vectors: v' = v * R + t; composition reads left to
// right (A * B applies A first). Rotations have the left-handed D3DX form. Angles are
// radians. Intermediate products are computed in double and stored as float.
#pragma once

#include <array>

constexpr float kDegToRad = 3.1415927f * 0.0055555557f;
constexpr float kRadToDeg = 180.0f * 0.31830987f;
inline float DegToRad(float d) { return d * 3.1415927f * 0.0055555557f; }
inline float RadToDeg(float r) { return r * 180.0f * 0.31830987f; }

struct Vector3 {
  float x = 0, y = 0, z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  float Length() const;
  float LengthSquared() const;
  void Normalize();             // a zero vector stays zero
  Vector3 Normalized() const;   // a zero vector is returned as it is
  // Signed angle of the (x, z) projection from +Z; negative when x < 0.
  float Heading() const;

  Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3 operator-() const { return {-x, -y, -z}; }
  Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  bool operator==(const Vector3& o) const = default;
};

float Dot(const Vector3& a, const Vector3& b);
Vector3 Cross(const Vector3& a, const Vector3& b);
Vector3 Subtract(const Vector3& a, const Vector3& b);
float Distance(const Vector3& a, const Vector3& b);

enum class TransformMode { Set = 1, Local = 2, Parent = 3 };

// Rigid transform: rotation rows r[0..2], r[3..5], r[6..8] and translation t.
class Matrix {
 public:
  Matrix() { SetIdentity(); }
  virtual ~Matrix() = default;
  Matrix(const Matrix&) = default;
  Matrix& operator=(const Matrix&) = default;

  void SetIdentity();
  Vector3 GetRow(int i) const { return {r[i * 3], r[i * 3 + 1], r[i * 3 + 2]}; }
  void SetRow(int i, const Vector3& v) { r[i * 3] = v.x; r[i * 3 + 1] = v.y; r[i * 3 + 2] = v.z; }
  Vector3 GetTranslation() const { return t; }
  void SetTranslation(const Vector3& v) { t = v; }
  void SetRows(const Vector3& row0, const Vector3& row1, const Vector3& row2, const Vector3& translation);

  // a * b: rotation ra * rb, translation ta * rb + tb.
  static Matrix Multiply(const Matrix& a, const Matrix& b);
  Matrix operator*(const Matrix& o) const { return Multiply(*this, o); }

  Vector3 TransformPoint(const Vector3& v) const;   // v * r + t
  Vector3 TransformVector(const Vector3& v) const;  // v * r

  void Translate(const Vector3& v, TransformMode mode);
  void Rotate(const Vector3& axis, float angle, TransformMode mode);
  void SetEuler(float pitch, float yaw, float roll);  // translation untouched
  Vector3 GetEuler() const;                           // (pitch, yaw, roll)
  void InvertRigid();
  Matrix InverseRigid() const { Matrix m = *this; m.InvertRigid(); return m; }
  void GetAxisAngle(Vector3* axis, float* angle) const;
  void Scale(float f);
  void Add(const Matrix& m);
  // Row-major 4 x 4 for the drivers: rotation rows each followed by 0, then t and 1.
  std::array<float, 16> To4x4() const;
  static Matrix From4x4(const float m[16]);

  float r[9];
  Vector3 t;
};

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static Quaternion FromEuler(float a, float b, float c);
  static Quaternion FromAxisAngle(const Vector3& axis, float angle);
  // The rotation matrix of the same turn (translation zero).
  Matrix ToMatrix() const;
  static Quaternion FromMatrix(const Matrix& m);
  float Angle() const;   // 2 acos(w)
  Vector3 Axis() const;  // (1, 0, 0) when sin(acos w) is 0
  void Slerp(const Quaternion& target, float t);  // in place, shortest arc
  void Normalize();
  bool operator==(const Quaternion& o) const = default;
};

struct Sphere {
  Vector3 centre;
  float radius = 0;
};

struct OrientedBox {
  Vector3 centre;
  float halfExtents[3] = {0.5f, 0.5f, 0.5f};
  Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  void SetBounds(float maxX, float minX, float maxY, float minY, float maxZ, float minZ);
  // Signs of (h0 a0, h1 a1, h2 a2): (-,-,-) (+,-,-) (+,+,-) (-,+,-) (-,-,+) (+,-,+) (+,+,+) (-,+,+).
  std::array<Vector3, 8> GetCorners() const;
  // (maxX, minX, maxY, minY, maxZ, minZ) over the corners.
  std::array<float, 6> GetBounds() const;
  void Merge(const OrientedBox& other);  // axis-aligned result
  void Include(const Vector3& point);    // axis-aligned result
  void Transform(const Matrix& m);
  Sphere BoundingSphere() const;
};

struct Plane {
  Vector3 point;
  Vector3 normal{0, 1, 0};

  static Plane FromPoints(const Vector3& a, const Vector3& b, const Vector3& c);
  static Plane FromPointNormal(const Vector3& p, const Vector3& n);
  float D() const;  // -(normal . point), computed on demand so the fields stay free to edit
  float SignedDistance(const Vector3& p) const;
  // 0 in front (> 0.05), 1 behind (< -0.05), 2 on the plane.
  int Classify(const Vector3& p) const;
  // s where start + s * direction meets the plane; -1 when parallel.
  float RayParameter(const Vector3& start, const Vector3& direction) const;

  static constexpr float kThickness = 0.05f;
};

struct SegmentBoxHit {
  int count = 0;  // 0 miss, 1 start inside, 2 enters and leaves ahead
  float first = 0, second = 0;
};

struct Segment {
  Vector3 start, end;

  // Front faces only; u is the hit's fraction from start to end.
  bool IntersectTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2, float* u) const;
  Vector3 ClosestPoint(const Vector3& p) const;
  bool IntersectSphere(const Sphere& sphere, float* distance) const;
  SegmentBoxHit IntersectBox(const OrientedBox& box) const;
  bool CrossesInPlan(const Segment& other, Vector3* point) const;
  float Length() const { return Distance(start, end); }
};

float TriangleArea(const Vector3& a, const Vector3& b, const Vector3& c);
