/*
 * Checks the maths types against values worked out by hand and against one another, so that their
 * conventions (row vectors, turning direction, angle order, bounds order) cannot drift unnoticed.
 * Matrix tests first fix what an axis rotation does, then use such rotations as the reference for
 * products, Euler angles and quaternions. Segment, plane and box tests rely on small figures whose
 * crossings can be read off directly. The tests share only constants and the two comparison
 * helpers and build their own values, so they can run in any order.
 */
#include "core/math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;
// Absolute, not relative: near 1 a float step is about 1.2e-7, which leaves room for some eighty
// of them. Tests with larger values or inverse trigonometry pass a wider margin.
constexpr float kEps = 1e-5f;

void ExpectNear(const Vector3& a, const Vector3& b, float eps = kEps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Compares the nine rotation entries, then hands the translation to the vector overload with the
// same margin.
void ExpectNear(const Matrix& a, const Matrix& b, float eps = kEps) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.r[i], b.r[i], eps) << "r[" << i << "]";
  ExpectNear(a.t, b.t, eps);
}

// A zero vector has no direction, and dividing by its length would give NaN, so it must come back
// exactly zero. (3, 0, 4) has length 5, hence 0.6 and 0.8.
TEST(Vector3, NormalizeLeavesZeroAlone) {
  Vector3 zero;
  zero.Normalize();
  EXPECT_EQ(zero, Vector3(0, 0, 0));
  EXPECT_EQ(Vector3().Normalized(), Vector3(0, 0, 0));
  ExpectNear(Vector3(3, 0, 4).Normalized(), {0.6f, 0, 0.8f});
  EXPECT_FLOAT_EQ(Vector3(1, 2, 2).Length(), 3.0f);
}

TEST(Vector3, CrossAndDot) {
  EXPECT_EQ(Cross({1, 0, 0}, {0, 1, 0}), Vector3(0, 0, 1));
  EXPECT_EQ(Cross({0, 1, 0}, {1, 0, 0}), Vector3(0, 0, -1));
  EXPECT_FLOAT_EQ(Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
}

// The heading runs from +Z towards +X and ignores height: (2, 9, 0) gives a quarter turn whatever
// its y. Negative x gives negative angles, and straight back is +pi.
TEST(Vector3, HeadingIsMeasuredFromPlusZ) {
  EXPECT_NEAR(Vector3(0, 0, 5).Heading(), 0.0f, kEps);
  EXPECT_NEAR(Vector3(2, 9, 0).Heading(), kPi / 2, kEps);
  EXPECT_NEAR(Vector3(-2, 0, 0).Heading(), -kPi / 2, kEps);
  EXPECT_NEAR(Vector3(3, 0, 3).Heading(), kPi / 4, kEps);
  EXPECT_NEAR(Vector3(0, 0, -1).Heading(), kPi, kEps);
  // Straight up has no heading; the test asks only for a number, not for a particular one.
  EXPECT_FALSE(std::isnan(Vector3(0, 1, 0).Heading()));
}

TEST(Matrix, AxisRotationIsLeftHandedRowVector) {
  Matrix m;
  m.Rotate({0, 1, 0}, kPi / 2, TransformMode::Set);
  ExpectNear(m.TransformVector({1, 0, 0}), {0, 0, -1});
  ExpectNear(m.TransformVector({0, 0, 1}), {1, 0, 0});
  // Set must discard the earlier turn about Y. If it lingered, X would first go to -Z, which a
  // turn about Z leaves there.
  m.Rotate({0, 0, 2}, kPi / 2, TransformMode::Set);  // the axis is normalised
  ExpectNear(m.TransformVector({1, 0, 0}), {0, 1, 0});
}

// Both matrices turn and move, because pure translations commute and would hide a swapped product.
TEST(Matrix, MultiplyAppliesLeftFirst) {
  Matrix a, b;
  a.Rotate({0, 0, 1}, 0.7f, TransformMode::Set);
  a.SetTranslation({1, 2, 3});
  b.Rotate({1, 1, 0}, -1.1f, TransformMode::Set);
  b.SetTranslation({-4, 0, 5});
  Vector3 v{0.5f, -2, 3};
  ExpectNear((a * b).TransformPoint(v), b.TransformPoint(a.TransformPoint(v)));
  // The inverse must turn the negated translation back as well as undo the rotation, or the
  // product would keep an offset.
  ExpectNear((a * a.InverseRigid()), Matrix());
}

TEST(Matrix, TranslateModes) {
  Matrix m;
  m.Rotate({0, 1, 0}, kPi / 2, TransformMode::Set);
  m.SetTranslation({1, 0, 0});
  Matrix local = m, parent = m, set = m;
  local.Translate({1, 0, 0}, TransformMode::Local);  // along the matrix's own X, now -Z
  ExpectNear(local.t, {1, 0, -1});
  parent.Translate({1, 0, 0}, TransformMode::Parent);
  ExpectNear(parent.t, {2, 0, 0});
  // Set drops the quarter turn too, so the whole matrix is compared and not just its translation.
  set.Translate({5, 6, 7}, TransformMode::Set);
  ExpectNear(set, [] {
    Matrix e;
    e.SetTranslation({5, 6, 7});
    return e;
  }());
}

TEST(Matrix, RotateModesTreatTheTranslationDifferently) {
  Matrix m;
  m.SetTranslation({1, 0, 0});
  Matrix local = m, parent = m;
  local.Rotate({0, 1, 0}, kPi / 2, TransformMode::Local);
  ExpectNear(local.t, {1, 0, 0});  // position kept
  parent.Rotate({0, 1, 0}, kPi / 2, TransformMode::Parent);
  ExpectNear(parent.t, {0, 0, -1});  // position turned about the parent's origin

  // Local turns about the object's own axes: rotation * matrix.
  Matrix base;
  base.Rotate({1, 0, 0}, 0.5f, TransformMode::Set);
  Matrix turn;
  turn.Rotate({0, 1, 0}, 0.3f, TransformMode::Set);
  // Taken before base is turned in place below. The two axes differ, so the product in the other
  // order would not match.
  Matrix expected = turn * base;
  base.Rotate({0, 1, 0}, 0.3f, TransformMode::Local);
  ExpectNear(base, expected);
}

TEST(Matrix, SetEulerWithYawOnlyIsTheYAxisRotation) {
  for (float a : {-2.0f, -0.3f, 0.0f, 1.0f, 3.0f}) {
    Matrix euler, axis;
    euler.SetEuler(0, a, 0);
    axis.Rotate({0, 1, 0}, a, TransformMode::Set);
    ExpectNear(euler, axis);
  }
}

// SetEuler takes the angles about X, Y and Z in that order, but applies Z first, then X, then Y.
TEST(Matrix, SetEulerKeepsTranslationAndCombinesRollPitchYaw) {
  Matrix m;
  m.SetTranslation({4, 5, 6});
  m.SetEuler(0.3f, -0.8f, 1.2f);
  ExpectNear(m.t, {4, 5, 6});
  Matrix roll, pitch, yaw;
  roll.Rotate({0, 0, 1}, 1.2f, TransformMode::Set);
  pitch.Rotate({1, 0, 0}, 0.3f, TransformMode::Set);
  yaw.Rotate({0, 1, 0}, -0.8f, TransformMode::Set);
  Matrix expected = roll * pitch * yaw;
  expected.SetTranslation({4, 5, 6});
  ExpectNear(m, expected);
}

TEST(Matrix, EulerRoundTrip) {
  // Pitch stays inside a quarter turn and the other angles inside a half turn; beyond that the
  // same orientation has another set of angles and the comparison would fail.
  const float cases[][3] = {{0, 0, 0}, {0.3f, -0.8f, 1.2f}, {-1.2f, 2.5f, -3.0f}, {1.5f, 0.1f, 0.2f},
                            {-1.5f, -3.1f, 3.1f}};
  for (const auto& c : cases) {
    Matrix m;
    m.SetEuler(c[0], c[1], c[2]);
    Vector3 e = m.GetEuler();
    EXPECT_NEAR(e.x, c[0], 1e-4) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_NEAR(e.y, c[1], 1e-4) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_NEAR(e.z, c[2], 1e-4) << c[0] << " " << c[1] << " " << c[2];
  }
}

// At this pitch roll and yaw turn about the same line, so only their combination can be recovered.
// With yaw 0.4 and roll 0.3, the yaw that comes back is 0.1 at +pi/2 and 0.7 at -pi/2.
TEST(Matrix, EulerAtNinetyDegreesPitchPutsRollIntoYaw) {
  for (float pitch : {kPi / 2, -kPi / 2}) {
    Matrix m;
    m.SetEuler(pitch, 0.4f, 0.3f);
    Vector3 e = m.GetEuler();
    EXPECT_NEAR(e.x, pitch, 1e-3);
    EXPECT_EQ(e.z, 0.0f);
    EXPECT_FALSE(std::isnan(e.y));
    Matrix back;
    back.SetEuler(e.x, e.y, e.z);
    ExpectNear(back, m, 1e-4f);  // the same orientation
  }
}

TEST(Matrix, AxisAngleRoundTripIncludingHalfTurns) {
  struct Case {
    Vector3 axis;
    float angle;
  };
  // At a half turn the axis and its opposite give the same rotation, and the sine terms that
  // normally reveal the axis vanish. The rebuilt matrix is therefore compared, not the axis;
  // components of mixed sign expose a wrong relative sign.
  const Case cases[] = {{{0, 0, 1}, 0.5f}, {{1, 2, 3}, 2.0f}, {{0, 1, 0}, kPi}, {{1, 1, 0}, kPi - 0.001f},
                        {{-1, 0.5f, 2}, kPi}};
  for (const Case& c : cases) {
    Matrix m;
    m.Rotate(c.axis, c.angle, TransformMode::Set);
    Vector3 axis;
    float angle = 0;
    m.GetAxisAngle(&axis, &angle);
    EXPECT_NEAR(angle, c.angle, 1e-3);
    Matrix back;
    back.Rotate(axis, angle, TransformMode::Set);
    ExpectNear(back, m, 2e-3f);
  }
  // The nines show that the identity overwrites both outputs.
  Vector3 axis{9, 9, 9};
  float angle = 9;
  Matrix().GetAxisAngle(&axis, &angle);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(axis, Vector3(0, 0, 0));
}

// The translation fills the last row, at f[12] to f[14]. Scale covers the translation too: 12 * 2
// + 12 = 36, as 9 * 2 + 9 = 27 in the rotation part.
TEST(Matrix, FourByFourLayoutAndScaleAdd) {
  Matrix m;
  m.SetRows({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12});
  auto f = m.To4x4();
  const float expected[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(f[i], expected[i]) << i;
  ExpectNear(Matrix::From4x4(f.data()), m);
  Matrix s = m;
  s.Scale(2);
  s.Add(m);
  EXPECT_EQ(s.r[8], 27.0f);
  EXPECT_EQ(s.t.z, 36.0f);
}

// The argument order is the reverse of Matrix::SetEuler, which takes the X angle first.
TEST(Quaternion, FromEulerHalfAngleFormula) {
  // Each angle alone: a about Z, b about Y, c about X.
  Quaternion qa = Quaternion::FromEuler(0.8f, 0, 0);
  EXPECT_NEAR(qa.z, std::sin(0.4f), kEps);
  EXPECT_NEAR(qa.w, std::cos(0.4f), kEps);
  Quaternion qb = Quaternion::FromEuler(0, 0.8f, 0);
  EXPECT_NEAR(qb.y, std::sin(0.4f), kEps);
  Quaternion qc = Quaternion::FromEuler(0, 0, 0.8f);
  EXPECT_NEAR(qc.x, std::sin(0.4f), kEps);
  Quaternion q = Quaternion::FromEuler(0.3f, 0.5f, 0.7f);
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, kEps);
}

TEST(Quaternion, AxisAngle) {
  // Without an axis there is no rotation, so the identity comes back whatever the angle.
  EXPECT_EQ(Quaternion::FromAxisAngle({0, 0, 0}, 1.0f), Quaternion());
  Quaternion q = Quaternion::FromAxisAngle({0, 3, 0}, 1.2f);
  EXPECT_NEAR(q.Angle(), 1.2f, kEps);
  ExpectNear(q.Axis(), {0, 1, 0});
  EXPECT_EQ(Quaternion().Axis(), Vector3(1, 0, 0));
  // Rounding can push w just past 1, where an unclamped arc cosine gives NaN.
  EXPECT_FALSE(std::isnan(Quaternion(0, 0, 0, 1.0000001f).Angle()));

  Matrix m;
  m.Rotate({1, 2, -1}, 0.9f, TransformMode::Set);
  ExpectNear(Quaternion::FromAxisAngle({1, 2, -1}, 0.9f).ToMatrix(), m);
  Quaternion back = Quaternion::FromMatrix(m);
  // Compared as matrices because a quaternion and its negative stand for the same rotation.
  ExpectNear(back.ToMatrix(), m);
}

// The target is the same rotation with all signs flipped, so the interpolation must negate it and
// stay at q, even at t = 1.
TEST(Quaternion, SlerpTakesTheShortArc) {
  Quaternion q = Quaternion::FromAxisAngle({1, 1, 0}, 0.8f);
  Quaternion minus{-q.x, -q.y, -q.z, -q.w};
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
    Quaternion r = q;
    r.Slerp(minus, t);
    EXPECT_NEAR(r.x, q.x, kEps) << t;
    EXPECT_NEAR(r.y, q.y, kEps) << t;
    EXPECT_NEAR(r.z, q.z, kEps) << t;
    EXPECT_NEAR(r.w, q.w, kEps) << t;
  }
  Quaternion from;
  from.Slerp(Quaternion::FromAxisAngle({0, 1, 0}, kPi / 2), 0.5f);
  EXPECT_NEAR(from.Angle(), kPi / 4, 1e-4);
  ExpectNear(from.Axis(), {0, 1, 0}, 1e-4f);
  Quaternion same = q;
  same.Slerp(q, 0.3f);  // identical ends: linear weights, no division by sin 0
  EXPECT_NEAR(same.w, q.w, kEps);
}

// Triangle in the z = 0 plane, seen from its front by segments travelling towards -Z.
const Vector3 kP0{0, 0, 0}, kP1{1, 0, 0}, kP2{0, 1, 0};

TEST(Segment, TriangleHitsFromTheFrontOnly) {
  float u = -1;
  Segment front{{0.25f, 0.25f, 1}, {0.25f, 0.25f, -3}};  // crosses z = 0 a quarter of the way
  ASSERT_TRUE(front.IntersectTriangle(kP0, kP1, kP2, &u));
  EXPECT_NEAR(u, 0.25f, kEps);
  // Same crossing point, but travelling along the triangle's normal instead of against it.
  Segment back{{0.25f, 0.25f, -1}, {0.25f, 0.25f, 3}};
  EXPECT_FALSE(back.IntersectTriangle(kP0, kP1, kP2, &u));
  Segment edgeOn{{-1, 0.2f, 0}, {3, 0.2f, 0}};
  EXPECT_FALSE(edgeOn.IntersectTriangle(kP0, kP1, kP2, &u));
  Segment shortOne{{0.25f, 0.25f, 1}, {0.25f, 0.25f, 0.5f}};
  EXPECT_FALSE(shortOne.IntersectTriangle(kP0, kP1, kP2, &u));
  Segment outside{{2, 2, 1}, {2, 2, -1}};
  EXPECT_FALSE(outside.IntersectTriangle(kP0, kP1, kP2, &u));
}

// Without a margin, rounding could let a segment slip between two triangles that share an edge.
TEST(Segment, TriangleEdgeTolerance) {
  float u = 0;
  Segment justOutside{{-0.000004f, 0.5f, 1}, {-0.000004f, 0.5f, -1}};  // inside the 0.00001 margin
  EXPECT_TRUE(justOutside.IntersectTriangle(kP0, kP1, kP2, &u));
  Segment wellOutside{{-0.001f, 0.5f, 1}, {-0.001f, 0.5f, -1}};
  EXPECT_FALSE(wellOutside.IntersectTriangle(kP0, kP1, kP2, &u));
}

TEST(Segment, ClosestPointClamps) {
  Segment s{{0, 0, 0}, {10, 0, 0}};
  ExpectNear(s.ClosestPoint({4, 3, 0}), {4, 0, 0});
  ExpectNear(s.ClosestPoint({-5, 1, 0}), {0, 0, 0});
  ExpectNear(s.ClosestPoint({15, 1, 0}), {10, 0, 0});
  // A segment of no length would divide by zero when projecting; its start is the answer.
  Segment point{{1, 1, 1}, {1, 1, 1}};
  ExpectNear(point.ClosestPoint({5, 5, 5}), {1, 1, 1});
}

TEST(Segment, Sphere) {
  Segment s{{0, 0, 0}, {10, 0, 0}};
  float d = 0;
  EXPECT_TRUE(s.IntersectSphere({{5, 0.5f, 0}, 1}, &d));
  // The 5 is where the centre projects onto the ray, not where the surface is met (about 4.13),
  // and 5 * 10 = 50.
  EXPECT_NEAR(d, 50.0f, 1e-3);  // the distance along the ray times the segment length
  EXPECT_FALSE(s.IntersectSphere({{5, 2, 0}, 1}, &d));   // the line passes by
  EXPECT_FALSE(s.IntersectSphere({{-5, 0, 0}, 1}, &d));  // behind the start
  EXPECT_TRUE(s.IntersectSphere({{0.5f, 0, 0}, 1}, &d));  // the start is inside
}

TEST(Segment, Box) {
  OrientedBox box;  // unit cube at the origin
  Segment through{{-5, 0, 0}, {5, 0, 0}};
  SegmentBoxHit hit = through.IntersectBox(box);
  EXPECT_EQ(hit.count, 2);
  // Distances from the start, not fractions of the segment: from x = -5 to the faces at -0.5 and
  // 0.5.
  EXPECT_NEAR(hit.first, 4.5f, kEps);
  EXPECT_NEAR(hit.second, 5.5f, kEps);

  // From inside there is only the exit, and it is reported in first.
  Segment inside{{0, 0, 0}, {5, 0, 0}};
  hit = inside.IntersectBox(box);
  EXPECT_EQ(hit.count, 1);
  EXPECT_NEAR(hit.first, 0.5f, kEps);

  EXPECT_EQ((Segment{{-5, 2, 0}, {5, 2, 0}}).IntersectBox(box).count, 0);  // parallel, outside a slab
  EXPECT_EQ((Segment{{5, 0, 0}, {10, 0, 0}}).IntersectBox(box).count, 0);  // box behind
  EXPECT_EQ((Segment{{-5, -5, 0}, {5, 5, 0}}).IntersectBox(box).count, 2);

  OrientedBox turned;
  turned.Transform([] {
    Matrix m;
    m.Rotate({0, 0, 1}, kPi / 4, TransformMode::Set);
    return m;
  }());
  hit = through.IntersectBox(turned);
  EXPECT_EQ(hit.count, 2);
  // Turned by 45 degrees, the cube points an edge at the segment, sqrt(0.5) from the centre.
  EXPECT_NEAR(hit.first, 5 - std::sqrt(0.5f), 1e-4);
}

TEST(Segment, CrossesInPlan) {
  Segment wall{{0, 0, 0}, {4, 0, 0}};
  Vector3 p;
  ASSERT_TRUE(wall.CrossesInPlan({{1, 3, -2}, {1, 3, 2}}, &p));
  // Only x and z decide the crossing; the height comes from the segment passed in, not from the
  // wall at y = 0.
  ExpectNear(p, {1, 3, 0});
  EXPECT_FALSE(wall.CrossesInPlan({{6, 0, -2}, {6, 0, 2}}, &p));   // beyond the wall's end
  EXPECT_FALSE(wall.CrossesInPlan({{1, 0, 1}, {1, 0, 2}}, &p));    // stops short
  EXPECT_FALSE(wall.CrossesInPlan({{0, 0, 1}, {4, 0, 1}}, &p));    // parallel
  Segment diagonal{{0, 0, 0}, {2, 0, 2}};
  ASSERT_TRUE(diagonal.CrossesInPlan({{0, 0, 2}, {2, 0, 0}}, &p));
  ExpectNear(p, {1, 0, 1});
}

TEST(Plane, ThicknessAndRays) {
  Plane p = Plane::FromPoints({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  ExpectNear(p.normal, {0, 1, 0});
  // 2 means within the plane's thickness, 0 in front and 1 behind; the limit lies between 0.04 and
  // 0.06.
  EXPECT_EQ(p.Classify({3, 0.04f, 3}), 2);
  EXPECT_EQ(p.Classify({3, -0.04f, 3}), 2);
  EXPECT_EQ(p.Classify({3, 0.06f, 3}), 0);
  EXPECT_EQ(p.Classify({3, -0.06f, 3}), 1);
  EXPECT_NEAR(p.RayParameter({0, 4, 0}, {0, -2, 0}), 2.0f, kEps);
  // A parallel ray never meets the plane and yields -1.
  EXPECT_EQ(p.RayParameter({0, 4, 0}, {1, 0, 0}), -1.0f);
  Plane moved = p;
  moved.point = {0, 1, 0};  // fields are public: D follows them
  EXPECT_FLOAT_EQ(moved.D(), -1.0f);
  EXPECT_FLOAT_EQ(moved.SignedDistance({0, 3, 0}), 2.0f);
}

TEST(OrientedBox, CornersInOrder) {
  OrientedBox box;
  // Each axis takes its maximum before its minimum, and GetBounds returns the same order. Corners
  // go round the low z face, then the high one, so corner i + 4 lies opposite corner i.
  box.SetBounds(3, 1, 20, 10, 300, 100);
  ExpectNear(box.centre, {2, 15, 200});
  auto c = box.GetCorners();
  const Vector3 expected[8] = {{1, 10, 100}, {3, 10, 100}, {3, 20, 100}, {1, 20, 100},
                               {1, 10, 300}, {3, 10, 300}, {3, 20, 300}, {1, 20, 300}};
  for (int i = 0; i < 8; ++i) ExpectNear(c[i], expected[i]);
  auto b = box.GetBounds();
  EXPECT_EQ(b, (std::array<float, 6>{3, 1, 20, 10, 300, 100}));

  OrientedBox unit;
  EXPECT_NEAR(unit.BoundingSphere().radius, std::sqrt(3.0f) / 2, kEps);
  EXPECT_EQ(unit.GetCorners()[0], Vector3(-0.5f, -0.5f, -0.5f));
}

TEST(OrientedBox, MergeIncludeTransform) {
  OrientedBox a, b;
  b.SetBounds(5, 4, 1, 0, 1, 0);
  a.Merge(b);
  // The union of -0.5..0.5 with 4..5 in x and 0..1 in y and z; the gap in x is swallowed.
  EXPECT_EQ(a.GetBounds(), (std::array<float, 6>{5, -0.5f, 1, -0.5f, 1, -0.5f}));
  a.Include({0, -3, 0});
  EXPECT_EQ(a.GetBounds()[3], -3.0f);

  OrientedBox t;
  Matrix m;
  m.Rotate({0, 1, 0}, kPi / 2, TransformMode::Set);
  m.SetTranslation({10, 0, 0});
  t.Transform(m);
  ExpectNear(t.centre, {10, 0, 0});
  // A rotation turns the axes and leaves the half extents alone, so the box is not refitted to the
  // world axes.
  ExpectNear(t.axes[0], {0, 0, -1});
  EXPECT_EQ(t.halfExtents[0], 0.5f);
}

TEST(Geometry, TriangleArea) {
  EXPECT_NEAR(TriangleArea({0, 0, 0}, {3, 0, 0}, {0, 4, 0}), 6.0f, 1e-4);
  // Points on one line: rounding must not leave a negative value under a square root.
  float degenerate = TriangleArea({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
  EXPECT_FALSE(std::isnan(degenerate));
  EXPECT_NEAR(degenerate, 0.0f, 1e-3);
}

TEST(Geometry, DegreeConversions) {
  EXPECT_NEAR(DegToRad(180), kPi, 1e-5);
  // Near 90 a float step is about 7.6e-6, so kEps would allow barely one.
  EXPECT_NEAR(RadToDeg(kPi / 2), 90.0f, 1e-4);
}

}  // namespace
