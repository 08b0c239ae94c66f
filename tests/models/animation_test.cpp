// Skeleton poses and animation playback.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model_fixtures.h"
#include "models/animation.h"
#include "models/skeleton.h"

using namespace models_test;

namespace {

constexpr float kHalfPi = 1.5707964f;

void ExpectNear(const Vector3& a, const Vector3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

bool IsIdentity(const Matrix& m) {
  const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) {
    if (std::fabs(m.r[i] - id[i]) > 1e-5f) return false;
  }
  return m.t.Length() < 1e-5f;
}

// Root at the origin, Tip one unit up, saved as the bind pose.
std::unique_ptr<Skeleton> Bar() {
  auto s = std::make_unique<Skeleton>();
  Bone* root = s->AddBone(std::make_unique<Bone>("Root"));
  Bone* tip = s->AddBone(std::make_unique<Bone>("Tip"));
  tip->localTransform.Translate({0, 1, 0}, TransformMode::Set);
  root->AddChild(tip);
  s->UpdatePose();
  for (int i = 0; i < s->BoneCount(); ++i)
    s->GetBone(i)->inverseBindTransform = s->GetBone(i)->worldTransform.InverseRigid();
  s->SaveBindPose();
  return s;
}

// Root pose and a Tip track turning 90 degrees about +z from 0 to 1 second; 2 s long.
Animation Bend(float length = 2.0f) {
  Animation a;
  a.SetName("Bend");
  a.SetLength(length);
  a.AddBasePose({0, 0, 0}, {0, 0, 0}, 0);
  a.AddBasePose({0, 1, 0}, {0, 0, 0}, 0);
  a.AddTrack("root");
  int tip = a.AddTrack("TIP");
  a.AddKeyframe(tip, 0, {0, 0, 0}, {0, 0, 0}, 0);
  a.AddKeyframe(tip, 1, {0, 0, 0}, {0, 0, 1}, kHalfPi);
  return a;
}

TEST(AnimationTest, SampleInterpolatesAndHoldsTheEnds) {
  Animation a = Bend();
  const int tip = a.FindTrack("tip");
  Vector3 t, axis;
  float angle;
  a.Sample(tip, 0.0f, &t, &axis, &angle);
  EXPECT_NEAR(angle, 0, 1e-6f) << "at the first keyframe: no rotation";
  a.Sample(tip, -1.0f, &t, &axis, &angle);
  EXPECT_NEAR(angle, 0, 1e-6f) << "before the first keyframe: no rotation";
  a.Sample(tip, 0.5f, &t, &axis, &angle);
  EXPECT_NEAR(angle, kHalfPi / 2, 1e-5f);
  ExpectNear(axis, {0, 0, 1}, "axis half way");
  a.Sample(tip, 5.0f, &t, &axis, &angle);
  EXPECT_NEAR(angle, kHalfPi, 1e-5f) << "after the last keyframe: the last one";
  a.Sample(a.FindTrack("Root"), 0.5f, &t, &axis, &angle);
  EXPECT_NEAR(angle, 0, 1e-6f) << "an empty track gives no rotation";
  EXPECT_EQ(a.AddTrack("Tip"), tip) << "tracks are found without regard to case";
}

TEST(AnimationTest, OppositeQuaternionsTakeTheShortWay) {
  // 350 degrees about z is -10 degrees: from 10 degrees the short way passes 0, not 180.
  Animation a;
  a.SetLength(1);
  int t = a.AddTrack("Bone");
  a.AddKeyframe(t, 0, {0, 0, 0}, {0, 0, 1}, DegToRad(10));
  a.AddKeyframe(t, 1, {0, 0, 0}, {0, 0, 1}, DegToRad(350));
  Vector3 tr, axis;
  float angle;
  a.Sample(t, 0.5f, &tr, &axis, &angle);
  EXPECT_NEAR(angle, 0, 1e-4f) << "half way between +10 and -10 degrees is no turn";
  // Two signs of one rotation: the result stays that rotation for every u.
  int same = a.AddTrack("Same");
  a.AddKeyframe(same, 0, {0, 0, 0}, {0, 1, 0}, DegToRad(40));
  a.AddKeyframe(same, 1, {0, 0, 0}, {0, -1, 0}, DegToRad(320));
  a.Sample(same, 0.3f, &tr, &axis, &angle);
  EXPECT_NEAR(angle, DegToRad(40), 1e-4f);
  ExpectNear(axis, {0, 1, 0}, "axis of q and -q");
}

TEST(AnimationTest, QuaternionMatrixMatchesAxisRotation) {
  const Vector3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.3f, -0.5f, 0.8f}};
  for (const Vector3& axis : axes) {
    for (float angle : {0.3f, -1.2f, 2.9f}) {
      Matrix expected;
      expected.Rotate(axis, angle, TransformMode::Set);
      const Vector3 n = axis.Normalized();
      const float s = std::sin(angle / 2);
      const Matrix got = RotationFromQuaternion({n.x * s, n.y * s, n.z * s, std::cos(angle / 2)});
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(got.r[i], expected.r[i], 1e-5f);
      const Quaternion back = QuaternionFromRotation(expected);
      const Matrix again = RotationFromQuaternion(back);
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(again.r[i], expected.r[i], 1e-5f);
    }
  }
}

TEST(SkeletonTest, UpdateLoopsOrHoldsTheEnd) {
  Animation a = Bend(2.0f);
  auto s = Bar();
  ASSERT_TRUE(s->SetAnimation(&a, true));
  s->Update(1.5f);
  s->Update(1.0f);
  EXPECT_NEAR(s->GetTime(), 0.5f, 1e-6f) << "length 2, at 1.5, advanced by 1.0";

  ASSERT_TRUE(s->SetAnimation(&a, false));
  s->Update(1.5f);
  s->UpdatePose();
  const Vector3 tipAxis = s->GetBone(1)->worldTransform.GetRow(0);
  s->Update(1.0f);
  EXPECT_EQ(s->GetTime(), 2.0f) << "a non-looping animation stops at its length";
  s->Update(1.0f);
  s->UpdatePose();
  EXPECT_EQ(s->GetBone(1)->worldTransform.GetRow(0), tipAxis) << "and keeps its last pose";

  // A looping animation without length must not hang the update.
  Animation empty = Bend(0.0f);
  ASSERT_TRUE(s->SetAnimation(&empty, true));
  s->Update(0.25f);
  EXPECT_EQ(s->GetTime(), 0.0f);
  // Nor does a huge step on a short loop take long.
  Animation shortLoop = Bend(1e-6f);
  ASSERT_TRUE(s->SetAnimation(&shortLoop, true));
  s->Update(1e9f);
  EXPECT_LT(s->GetTime(), 1e-6f);
}

TEST(SkeletonTest, PoseFollowsTheAnimationFromTheRoot) {
  Animation a = Bend();
  auto s = Bar();
  ASSERT_TRUE(s->SetAnimation(&a, false)) << "bones match their tracks without regard to case";
  EXPECT_EQ(s->GetBone(1)->trackIndex, a.FindTrack("Tip"));
  s->Update(0.0f);
  s->UpdatePose();
  EXPECT_TRUE(IsIdentity(s->GetBone(1)->animationTransform)) << "at the first keyframe: the base pose";
  s->Update(1.0f);
  s->UpdatePose();
  // Tip turned 90 degrees about z: its x axis points up, its position stays.
  ExpectNear(s->GetBone(1)->worldTransform.GetRow(0), {0, 1, 0}, "tip x axis");
  ExpectNear(s->GetBone(1)->worldTransform.GetTranslation(), {0, 1, 0}, "tip position");
  Matrix skin[2];
  s->GetSkinMatrices(skin);
  // A point half a unit above the tip, in the bind pose, swings to -x.
  ExpectNear(skin[1].TransformPoint({0, 1.5f, 0}), {-0.5f, 1, 0}, "skinned point");
}

TEST(SkeletonTest, SetAnimationCorrectsForAnotherBasePose) {
  // The animation was made for a tip two units up; skinning stays relative to the bind pose.
  Animation other;
  other.SetLength(2);
  other.AddBasePose({0, 0, 0}, {0, 0, 0}, 0);
  other.AddBasePose({0, 2, 0}, {0, 0, 0}, 0);
  other.AddTrack("Root");
  other.AddTrack("Tip");
  auto s = Bar();
  ASSERT_TRUE(s->SetAnimation(&other, true));
  ExpectNear(s->GetBone(1)->worldTransform.GetTranslation(), {0, 2, 0}, "tip in the animation's base pose");
  ExpectNear(s->GetBone(1)->correctionTransform.GetTranslation(), {0, 1, 0}, "correction: bind to base pose");
  Matrix skin[2];
  s->GetSkinMatrices(skin);
  ExpectNear(skin[1].TransformPoint({0, 1.5f, 0}), {0, 2.5f, 0}, "bind vertex moved with the tip");
}

TEST(SkeletonTest, PoseIsTheSampleAppliedBeforeARotatedBasePose) {
  // Both bones carry a turned and moved base pose, and keys that turn and move them
  // further, so the sample must come first and the base pose after it.
  Animation a;
  a.SetLength(3);
  a.AddBasePose({0.5f, 0, 0}, {1, 0, 0}, 0.7f);
  a.AddBasePose({0, 2, 0.25f}, {0, 0.6f, 0.8f}, -1.1f);
  for (const char* name : {"Root", "Tip"}) {
    const int track = a.AddTrack(name);
    a.AddKeyframe(track, 0.5f, {0.1f, 0, 0}, {0, 0, 1}, 0.4f);
    a.AddKeyframe(track, 1.5f, {0, 0.3f, -0.2f}, {1, 1, 0}, 2.5f);
    a.AddKeyframe(track, 2.5f, {0.2f, 0.1f, 0}, {0, 1, 0}, -2.0f);  // the long way back: short way taken
  }
  auto s = Bar();
  ASSERT_TRUE(s->SetAnimation(&a, false));
  std::vector<Matrix> locals;
  for (int i = 0; i < 2; ++i) locals.push_back(s->GetBone(i)->localTransform);
  // Before the first key, on it, between keys, after the last.
  for (float time : {0.25f, 0.5f, 1.2f, 2.0f, 2.9f}) {
    auto t = Bar();
    ASSERT_TRUE(t->SetAnimation(&a, false));
    t->Update(time);
    t->UpdatePose();
    Matrix parent;
    for (int i = 0; i < 2; ++i) {
      Vector3 translation;
      Quaternion rotation;
      a.SampleRotation(a.FindTrack(t->GetBone(i)->GetName()), time, &translation, &rotation);
      Matrix anim = RotationFromQuaternion(rotation);
      anim.t = translation;
      Matrix want = Matrix::Multiply(anim, locals[static_cast<std::size_t>(i)]);
      if (i > 0) want = Matrix::Multiply(want, parent);
      parent = want;
      const Matrix& got = t->GetBone(i)->worldTransform;
      for (int k = 0; k < 9; ++k) EXPECT_NEAR(got.r[k], want.r[k], 1e-5f) << "bone " << i << " at " << time;
      EXPECT_LT((got.t - want.t).Length(), 1e-5f) << "bone " << i << " at " << time;
    }
  }
}

TEST(SkeletonTest, PoseIsTheSameWhicheverOrderBonesAreListedIn) {
  // A chain of six (a group of four bones and part of another) whose tracks hold, blend
  // linearly and blend on the sphere, listed parents first and children first.
  const char* names[] = {"Root", "A", "B", "C", "D", "E"};
  // Base poses go by bone index, so each listing has its animation.
  Animation animations[2];
  auto chain = [&](bool childrenFirst) {
    Animation& a = animations[childrenFirst];
    a.SetLength(2);
    auto s = std::make_unique<Skeleton>();
    std::vector<Bone*> bones(6);
    for (int k = 0; k < 6; ++k) {
      const int i = childrenFirst && k > 0 ? 6 - k : k;  // the root comes first
      bones[static_cast<std::size_t>(i)] = s->AddBone(std::make_unique<Bone>(names[i]));
      a.AddBasePose({0.1f * i, 1, 0}, {1, 0.5f, 0}, 0.3f * i);
    }
    for (int i = 0; i < 6; ++i) {
      const int track = a.AddTrack(names[i]);
      if (i == 2) continue;  // no keys: the base pose throughout
      const float turn = i == 4 ? 1e-5f : 0.8f;  // i == 4 blends linearly
      a.AddKeyframe(track, 0.2f * i, {0, 0, 0.1f}, {0, 1, 0}, turn * i);
      a.AddKeyframe(track, 0.2f * i + 0.5f, {0.3f, 0, 0}, {1, 0, 1}, -turn * (i + 1));
    }
    for (std::size_t i = 1; i < 6; ++i) bones[i - 1]->AddChild(bones[i]);
    s->UpdatePose();
    s->SaveBindPose();
    EXPECT_TRUE(s->SetAnimation(&a, true));
    return s;
  };
  auto parentsFirst = chain(false), childrenFirst = chain(true);
  for (float dt : {0.0f, 0.1f, 0.35f, 0.4f, 0.9f, 1.3f}) {
    parentsFirst->Update(dt);
    childrenFirst->Update(dt);
    parentsFirst->UpdatePose();
    childrenFirst->UpdatePose();
    for (const char* name : names) {
      const Matrix& want = parentsFirst->FindBone(name)->worldTransform;
      const Matrix& got = childrenFirst->FindBone(name)->worldTransform;
      for (int k = 0; k < 9; ++k) EXPECT_EQ(got.r[k], want.r[k]) << name << " at " << parentsFirst->GetTime();
      EXPECT_EQ(got.t, want.t) << name << " at " << parentsFirst->GetTime();
    }
  }
}

TEST(SkeletonTest, SetAnimationCorrectsForARotatedBasePose) {
  // The animation's tip is two units up and turned 90 degrees about +z: correction and
  // skin are inverse(bind world) x world, in that order, for a rotation does not commute.
  Animation turned;
  turned.SetLength(2);
  turned.AddBasePose({0, 0, 0}, {0, 0, 0}, 0);
  turned.AddBasePose({0, 2, 0}, {0, 0, 1}, kHalfPi);
  turned.AddTrack("Root");
  turned.AddTrack("Tip");
  auto s = Bar();
  ASSERT_TRUE(s->SetAnimation(&turned, true));
  ExpectNear(s->GetBone(1)->worldTransform.GetTranslation(), {0, 2, 0}, "tip in the animation's base pose");
  ExpectNear(s->GetBone(1)->correctionTransform.TransformPoint({0, 1.5f, 0}), {-0.5f, 2, 0}, "correction");
  Matrix skin[2];
  s->GetSkinMatrices(skin);
  // Half a unit along the bind tip's +y: half a unit along the turned tip's, which is -x.
  ExpectNear(skin[1].TransformPoint({0, 1.5f, 0}), {-0.5f, 2, 0}, "bind vertex turned with the tip");
  ExpectNear(skin[0].TransformPoint({0, 1.5f, 0}), {0, 1.5f, 0}, "the root keeps its place");
}

TEST(SkeletonTest, MissingTrackKeepsTheBindPose) {
  Animation a;
  a.SetName("Partial");
  a.SetLength(1);
  a.AddBasePose({0, 0, 0}, {0, 0, 0}, 0);
  a.AddBasePose({0, 3, 0}, {0, 0, 0}, 0);
  a.AddTrack("Root");
  auto s = Bar();
  models_test::StartLogAndVfs();
  EXPECT_FALSE(s->SetAnimation(&a, true));
  EXPECT_EQ(s->GetAnimation(), nullptr);
  EXPECT_NE(LogText().find("[SKELETON]: ERROR Unable to find bone 'Tip' in animation."), std::string::npos);
  ExpectNear(s->GetBone(1)->worldTransform.GetTranslation(), {0, 1, 0}, "bind pose kept");
  s->Update(0.5f);  // nothing to play

  Animation few;
  few.AddBasePose({0, 0, 0}, {0, 0, 0}, 0);
  few.AddTrack("Root");
  few.AddTrack("Tip");
  EXPECT_FALSE(s->SetAnimation(&few, true)) << "a base pose for fewer bones is refused";
}

TEST(SkeletonTest, LoopsAreRefusedWhateverOrderTreesAreJoinedIn) {
  Skeleton s;
  std::vector<Bone*> b;
  for (const char* name : {"A", "B", "C", "D", "E", "F"})
    b.push_back(s.AddBone(std::make_unique<Bone>(name)));
  enum { A, B, C, D, E, F };
  ASSERT_TRUE(b[C]->AddChild(b[D]));
  ASSERT_TRUE(b[D]->AddChild(b[E]));
  EXPECT_FALSE(b[E]->AddChild(b[C])) << "the root of a loose tree under its own leaf";
  ASSERT_TRUE(b[A]->AddChild(b[B]));
  ASSERT_TRUE(b[B]->AddChild(b[C])) << "a loose tree joins another";
  EXPECT_FALSE(b[E]->AddChild(b[A])) << "a loop through the joined trees";
  EXPECT_FALSE(b[D]->AddChild(b[B])) << "a bone has one parent";
  ASSERT_TRUE(b[E]->AddChild(b[F]));
  EXPECT_FALSE(b[F]->AddChild(b[A]));
  EXPECT_EQ(s.UnreachableBoneCount(), 0);

  Skeleton other;
  Bone* stranger = other.AddBone(std::make_unique<Bone>("Stranger"));
  EXPECT_TRUE(b[F]->AddChild(stranger)) << "bones of two skeletons still link";
  EXPECT_FALSE(stranger->AddChild(b[A])) << "and still refuse a loop";
}

TEST(SkeletonTest, FindBoneTakesTheFirstOfEqualNamesAsBonesComeAndGo) {
  Skeleton s;
  s.AddBone(std::make_unique<Bone>("Arm"));
  EXPECT_EQ(s.FindBoneIndex("ARM"), 0);
  s.AddBone(std::make_unique<Bone>("arm"));
  s.AddBone(std::make_unique<Bone>("Leg"));
  EXPECT_EQ(s.FindBoneIndex("arm"), 0) << "the first of equal names wins";
  EXPECT_EQ(s.FindBoneIndex("lEG"), 2) << "bones added after a look-up are found";
  EXPECT_EQ(s.FindBoneIndex("Le"), -1);
  EXPECT_EQ(s.FindBone("LEG"), s.GetBone(2));
  EXPECT_EQ(s.Clone()->FindBoneIndex("ARM"), 0);
}

TEST(SkeletonTest, LinksStayATreeAndClonesAreIndependent) {
  auto s = Bar();
  Bone* root = s->GetBone(0);
  Bone* tip = s->GetBone(1);
  EXPECT_FALSE(tip->AddChild(root)) << "a loop is refused";
  EXPECT_FALSE(tip->AddChild(tip));
  EXPECT_FALSE(root->AddChild(tip)) << "a bone has one parent";
  EXPECT_EQ(s->UnreachableBoneCount(), 0);
  Bone* loose = s->AddBone(std::make_unique<Bone>("Loose"));
  EXPECT_EQ(s->UnreachableBoneCount(), 1);
  s->UpdatePose();  // must not touch or hang on the loose bone
  (void)loose;

  auto t = Bar();
  auto copy = t->Clone();
  ASSERT_EQ(copy->BoneCount(), 2);
  EXPECT_EQ(copy->GetBone(1)->GetParent(), copy->GetBone(0));
  EXPECT_EQ(copy->FindBone("tip"), copy->GetBone(1));
  Animation a = Bend();
  ASSERT_TRUE(copy->SetAnimation(&a, true));
  copy->Update(1.0f);
  copy->UpdatePose();
  ExpectNear(t->GetBone(1)->worldTransform.GetRow(0), {1, 0, 0}, "the original is untouched");
  copy->RestoreBindPose();
  ExpectNear(copy->GetBone(1)->worldTransform.GetRow(0), {1, 0, 0}, "the clone kept the bind pose");
  EXPECT_EQ(copy->GetAnimation(), nullptr);
}

}  // namespace
