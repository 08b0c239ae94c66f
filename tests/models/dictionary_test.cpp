// The model dictionary, clumps and CPU skinning, on an engine that draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "headless_engine.h"
#include "model_fixtures.h"
#include "models/animation.h"
#include "models/clump.h"
#include "models/collision_model.h"
#include "models/model_dictionary.h"
#include "models/skeleton.h"

using namespace models_test;

namespace {

// Takes a bare float pointer because MeshVertex keeps its positions and normals as float arrays.
void ExpectNear(const float* got, Vector3 want, const char* what) {
  EXPECT_NEAR(got[0], want.x, 1e-4f) << what;
  EXPECT_NEAR(got[1], want.y, 1e-4f) << what;
  EXPECT_NEAR(got[2], want.z, 1e-4f) << what;
}

// Gives each test a new dictionary on a headless engine and an empty Actors directory, into which
// the tests write the model and animation files they load.
class DictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartLogAndVfs(VfsNames::Any);  // some cases read the demo's built models
    // Detail levels are found by file name, so a Man_l1.qmm left by an earlier test would add a
    // level to the Man.qmm of the next one.
    std::filesystem::remove_all("Actors");
    std::filesystem::create_directories("Actors");
    dict_ = std::make_unique<Model3DDictionary>(StartHeadlessEngine());
  }
  void TearDown() override {
    // The dictionary was built on the engine, so it goes first.
    dict_.reset();
    ReleaseModule<Engine>();
  }
  std::unique_ptr<Model3DDictionary> dict_;
};

TEST_F(DictionaryTest, ModelsAreSharedByNameWithoutRegardToCase) {
  WriteText("Actors/Man.qmm", WriteModelDocument(TwoBoneBar()));
  Clump* a = dict_->CreateClump("Actors/Man.qmm");
  Clump* b = dict_->CreateClump("ACTORS/MAN.QMM");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(dict_->GetModelCount(), 1);
  EXPECT_EQ(dict_->GetInstanceCount("actors/man.qmm"), 2);
  // The first and the last occurrence of the text are at the same place when it was logged a
  // single time, so the second clump came from the model already in memory.
  EXPECT_EQ(LogText().find("Loading fbs file"), LogText().rfind("Loading fbs file")) << "read once";
  ASSERT_TRUE(a->GetSkeleton() && b->GetSkeleton());
  EXPECT_NE(a->GetSkeleton(), b->GetSkeleton()) << "each instance owns its skeleton";
  EXPECT_EQ(a->GetNodeCount(), 1);
  EXPECT_EQ(a->GetVertexTotal(), 3);
  EXPECT_EQ(a->GetTriangleTotal(), 1);
  dict_->ReleaseClump(a);
  EXPECT_EQ(dict_->GetInstanceCount("Actors/Man.qmm"), 1);
  EXPECT_EQ(dict_->GetModelCount(), 1) << "the model stays loaded";
}

// Level files are tried in the order _l1, _l2 and so on, and the search ends at the first one that
// can't be used. The count includes the base file as level 0.
TEST_F(DictionaryTest, DetailLevelsUntilOneIsMissingOrOfAnotherVersion) {
  WriteText("Actors/Man.qmm", WriteModelDocument(TwoBoneBar()));
  WriteText("Actors/Man_l1.qmm", WriteModelDocument(TwoBoneBar()));
  WriteText("Actors/Man_l2.qmm", WriteModelDocument(TwoBoneBar()));
  WriteText("Actors/Man_l4.qmm", WriteModelDocument(TwoBoneBar()));
  Clump* c = dict_->CreateClump("Actors/Man.qmm");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetLevelCount(), 3) << "levels 1 and 2, not 3 (nor 4 after the gap)";
  EXPECT_EQ(c->GetNodeCount(2), 1);

  ModelDocument v2 = TwoBoneBar();
  v2.version = 2;
  WriteText("Actors/Woman.qmm", WriteModelDocument(TwoBoneBar()));
  WriteText("Actors/Woman_l1.qmm", WriteModelDocument(TwoBoneBar()));
  // The gap is made by the version here, not by a missing file: _l3 is valid but lies behind the
  // refused _l2, which leaves the base and _l1.
  WriteText("Actors/Woman_l2.qmm", WriteModelDocument(v2));
  WriteText("Actors/Woman_l3.qmm", WriteModelDocument(TwoBoneBar()));
  Clump* w = dict_->CreateClump("Actors/Woman.qmm");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->GetLevelCount(), 2) << "a version 2 level file ends the list";

  v2.version = 3;
  // A wrong version in the base file refuses the whole model, whereas in a level file it only
  // shortens the list.
  WriteText("Actors/Old.qmm", WriteModelDocument(v2));
  ClearLogText();
  EXPECT_EQ(dict_->CreateClump("Actors/Old.qmm"), nullptr);
  EXPECT_NE(LogText().find("[MODEL3DDICT]: Invalid clump version: 3. Current version: 1."),
            std::string::npos);
}

// The first argument is the squared distance, so 36 stands for a distance of 6. With three levels
// and quality 1, the level is 1 at 36 and 2 at 72; at 36 itself, qualities 0, 1 and 2 give levels
// 2, 1 and 0.
TEST_F(DictionaryTest, LevelOfDetailByDistance) {
  // Quality 1, radius 1: level 1 from a distance of 6 on.
  EXPECT_EQ(ChooseDetailLevel(5.99f * 5.99f, 1, 1, 3), 0);
  EXPECT_EQ(ChooseDetailLevel(36, 1, 1, 3), 1);
  EXPECT_EQ(ChooseDetailLevel(36 * 2, 1, 1, 3), 2);
  EXPECT_EQ(ChooseDetailLevel(36 * 50, 1, 1, 3), 2) << "clamped to the last level";
  EXPECT_EQ(ChooseDetailLevel(36, 1, 0, 3), 2) << "low quality switches sooner";
  EXPECT_EQ(ChooseDetailLevel(36, 1, 2, 3), 0) << "high quality later";
  EXPECT_EQ(ChooseDetailLevel(1e6f, 1, 1, 1), 0) << "one level: always 0";

  WriteText("Actors/Man.qmm", WriteModelDocument(TwoBoneBar()));
  WriteText("Actors/Man_l1.qmm", WriteModelDocument(TwoBoneBar()));
  Clump* c = dict_->CreateClump("Actors/Man.qmm");
  ASSERT_TRUE(c);
  const Sphere s = c->GetBoundingSphere();
  const Vector3 away = s.centre + Vector3{0, 0, 6.001f * s.radius};
  // Distances are scaled by the bounding radius, since the switch lies at six radii for quality 1.
  // 5.9 and 6.001 fall on either side of it, clear of rounding at the limit itself.
  EXPECT_EQ(c->ChooseLevel(s.centre + Vector3{0, 0, 5.9f * s.radius}, true, 1), 0);
  EXPECT_EQ(c->ChooseLevel(away, true, 1), 1);
  EXPECT_EQ(c->GetChosenLevel(), 1);
  EXPECT_EQ(c->ChooseLevel(away, false, 1), 0) << "with the switch off level 0 is drawn";
}

TEST_F(DictionaryTest, QueueAndSkeletonDrawing) {
  WriteText("Actors/Man.qmm", WriteModelDocument(TwoBoneBar()));
  WriteText("Actors/Man_l1.qmm", WriteModelDocument(TwoBoneBar()));
  Clump* c = dict_->CreateClump("Actors/Man.qmm");
  ASSERT_TRUE(c);
  Engine* engine = GetEngine();
  auto camera = engine->NewCamera();
  // A hundred units away from a bar about two units tall is well past six radii, so Queue has to
  // pick the last level there is.
  camera->GetFrame()->SetPosition({0, 1, -100});
  ASSERT_TRUE(engine->BeginScene(camera.get()));
  c->Queue(camera.get());
  EXPECT_EQ(c->GetChosenLevel(), 1) << "far away: the second level";
  EXPECT_EQ(engine->stats()[kStatOpaqueQueued], 1u) << "only the chosen level's node is queued";

  // The argument is the index of the bone to highlight, here the tip. The list then holds the
  // root's box, the line to its child and the child's box, in that order.
  c->DrawSkeleton(1);
  const auto& list = engine->vertexBufferList();
  ASSERT_EQ(list.size(), 3u) << "a box per bone and a line to the child";
  const auto* rootBox = dynamic_cast<const BoxObject*>(list[0]);
  const auto* line = dynamic_cast<const LineObject*>(list[1]);
  const auto* tipBox = dynamic_cast<const BoxObject*>(list[2]);
  // dynamic_cast gives null for an object of another class, so this also checks the order of the
  // list before the pointers are used.
  ASSERT_TRUE(rootBox && line && tipBox);
  EXPECT_EQ(rootBox->colour, (Colour{0, 0, 1, 1}));
  EXPECT_EQ(line->colour0, (Colour{0.5f, 0, 0, 1}));
  EXPECT_EQ(line->colour1, (Colour{1, 0, 0, 1}));
  EXPECT_EQ(tipBox->colour, (Colour{1, 1, 0, 1})) << "the highlighted bone";
  EXPECT_EQ(line->p1, (Vector3{0, 1, 0}));
}

// Each successful AddAnimation counts as one use and needs its own RemoveAnimation; the entry goes
// away with the last use.
TEST_F(DictionaryTest, AnimationsAreCountedByBaseName) {
  WriteText("Actors/Bend.anim", WriteAnimationDocument(BendTip()));
  Animation* a = dict_->AddAnimation("Actors/Bend.anim");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetName(), "Bend");
  EXPECT_FLOAT_EQ(a->GetLength(), 2.0f) << "20 frames at 10 per second";
  // This test never writes such a file: the name without directory, extension and case matches the
  // loaded animation, which is returned without reading anything.
  EXPECT_EQ(dict_->AddAnimation("other/BEND.anim"), a) << "shared by base name";
  dict_->RemoveAnimation(a);
  EXPECT_EQ(dict_->GetAnimationCount(), 1) << "added twice, removed once: kept";
  dict_->RemoveAnimation(a);
  EXPECT_EQ(dict_->GetAnimationCount(), 0);
  EXPECT_NE(LogText().find("[MODEL3DDICT]: Animation 'Bend' removed from dictionary."), std::string::npos);
  ClearLogText();
  EXPECT_EQ(dict_->AddAnimation("Actors/None.anim"), nullptr);
  EXPECT_NE(LogText().find("[MODEL3DDICT]: Failed to read the animation file."), std::string::npos);
}

// Runs the whole path from files to skinned vertices: the time advances first, then the poses are
// computed from it, and only then are the vertices skinned from the skeleton.
TEST_F(DictionaryTest, TwoBoneSkinBentNinetyDegrees) {
  WriteText("Actors/Bar.qmm", WriteModelDocument(TwoBoneBar()));
  WriteText("Actors/Bend.anim", WriteAnimationDocument(BendTip("tip")));
  Clump* c = dict_->CreateClump("Actors/Bar.qmm");
  Animation* bend = dict_->AddAnimation("Actors/Bend.anim");
  ASSERT_TRUE(c && bend);
  c->SetAnimation(bend, false);
  ASSERT_EQ(c->GetSkeleton()->GetAnimation(), bend) << LogText();
  dict_->UpdateAnimations(1.0f);  // frame 10: the tip has turned 90 degrees
  dict_->UpdatePoses();
  Mesh* mesh = c->GetModelNode(0)->GetMeshes()[0];
  ASSERT_TRUE(mesh && mesh->IsSkinned());
  ASSERT_TRUE(mesh->SkinVertices(*c->GetSkeleton()));
  const auto& v = mesh->skinnedVertices();
  ExpectNear(v[0].position, {0, 0.5f, 0}, "root vertex stays");
  // The vertex is bound at (0, 1.5, 0), half a unit above the tip at (0, 1, 0). Turning that
  // offset (0, 0.5, 0) by 90 degrees about +z gives (-0.5, 0, 0), and adding the tip's position
  // gives (-0.5, 1, 0).
  ExpectNear(v[1].position, {-0.5f, 1, 0}, "tip vertex swings to -x");
  ExpectNear(v[1].normal, {0, 1, 0}, "its normal turns with it");
  // The value fits a bind position of (0.2, 1, 0): the root leaves it there, the tip turns it to
  // (0, 1.2, 0), and their mean is (0.1, 1.1, 0).
  ExpectNear(v[2].position, {0.1f, 1.1f, 0}, "the shared vertex blends half and half");
  EXPECT_EQ(v[1].tex0[0], 1.0f) << "texture coordinates are kept";

  c->StopAnimation();
  dict_->UpdatePoses();
  // A new pose does not reach the vertices by itself; they have to be skinned again before they
  // are read.
  mesh->SkinVertices(*c->GetSkeleton());
  ExpectNear(mesh->skinnedVertices()[1].position, {0, 1.5f, 0}, "bind pose after stopping");
  dict_->RemoveAnimation(bend);
}

TEST_F(DictionaryTest, DemoCharacterWalksInPlaceWithItsFeetOnTheFloor) {
  const std::string models = std::string(QM_GAME_DIR) + "/Models/";
  if (!std::filesystem::exists(models + "Hero.qmm")) GTEST_SKIP() << "demo character not built";
  Clump* hero = dict_->CreateClump(models + "Hero.qmm");
  Animation* walk = dict_->AddAnimation(models + "Anims/Hero_Walk.anm");
  ASSERT_TRUE(hero && walk) << LogText();
  hero->SetAnimation(walk, true);
  ASSERT_EQ(hero->GetSkeleton()->GetAnimation(), walk) << LogText();
  Mesh* mesh = hero->GetModelNode(0)->GetMeshes()[0];
  ASSERT_TRUE(mesh && mesh->IsSkinned());
  constexpr int kSteps = 12;
  for (int step = 0; step < kSteps; ++step) {
    // The first step adds nothing, so time 0 is checked too. The twelve samples lie at 0, 1/12 up
    // to 11/12 of the length, and the loop never wraps.
    dict_->UpdateAnimations(step == 0 ? 0.0f : walk->GetLength() / kSteps);
    dict_->UpdatePoses();
    ASSERT_TRUE(mesh->SkinVertices(*hero->GetSkeleton()));
    // Starts inside out, so that the first vertex sets both corners of the box.
    Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const MeshVertex& v : mesh->skinnedVertices()) {
      lo = {std::min(lo.x, v.position[0]), std::min(lo.y, v.position[1]), std::min(lo.z, v.position[2])};
      hi = {std::max(hi.x, v.position[0]), std::max(hi.y, v.position[1]), std::max(hi.z, v.position[2])};
    }
    const float t = hero->GetSkeleton()->GetTime();
    // 180 units tall: the lower foot within a few units of y = 0, head up, body over the origin.
    EXPECT_NEAR(lo.y, 0.0f, 6.0f) << "lowest point at " << t << " s";
    EXPECT_GT(hi.y, 150.0f) << "upright at " << t << " s";
    EXPECT_NEAR(0.5f * (lo.x + hi.x), 0.0f, 10.0f) << "walks in place (x) at " << t << " s";
    EXPECT_NEAR(0.5f * (lo.z + hi.z), 0.0f, 20.0f) << "walks in place (z) at " << t << " s";
  }
  dict_->RemoveAnimation(walk);
}

// The pose as written plainly: a keyframe search from the start, spherical interpolation
// of axis-angle quaternions in double precision, the animation transform rebuilt from
// axis and angle, and world = animation x local x parent world, one bone at a time.
struct PlainQuaternion {
  // The defaults are the identity rotation, which PlainFromAxisAngle returns for an axis without
  // length.
  double x = 0, y = 0, z = 0, w = 1;
};

// Divides by the axis length, so the axis need not be a unit vector. A quarter turn about (0, 0,
// 1) gives z = w = 0.7071.
PlainQuaternion PlainFromAxisAngle(const Vector3& axis, float angle) {
  const double length =
      std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
  if (length == 0) return {};
  const double s = std::sin(angle * 0.5) / length;
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5)};
}

// Gives the identity up to and including the time of the first key, the last key's values after
// the last one, and a blend in between. With keys at 0 and 1 second, time 0.5 stops the search at
// next = 1 and blends with u = 0.5.
Matrix PlainAnimationTransform(const Animation::Track& track, float time) {
  Matrix m;
  const auto& keys = track.keyframes;
  std::size_t next = 0;
  while (next < keys.size() && keys[next].time < time) ++next;
  if (keys.empty() || next == 0) return m;
  Vector3 translation, axis;
  float angle;
  if (next == keys.size()) {
    translation = keys.back().translation;
    axis = keys.back().axis;
    angle = keys.back().angle;
  } else {
    const auto& k0 = keys[next - 1];
    const auto& k1 = keys[next];
    // The search leaves k0.time < time <= k1.time, so the divisor is positive and u lies above 0
    // and at most at 1.
    const double u = (double(time) - k0.time) / (double(k1.time) - k0.time);
    translation = {float(k0.translation.x + (k1.translation.x - k0.translation.x) * u),
                   float(k0.translation.y + (k1.translation.y - k0.translation.y) * u),
                   float(k0.translation.z + (k1.translation.z - k0.translation.z) * u)};
    const PlainQuaternion a = PlainFromAxisAngle(k0.axis, k0.angle);
    PlainQuaternion b = PlainFromAxisAngle(k1.axis, k1.angle);
    double dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negative are the same rotation; negating one when the dot product is
    // negative makes the blend go the short way. For 10 and 350 degrees about z the dot is cos(170
    // degrees), about -0.985, and after the flip the half-way result is no turn.
    if (dot < 0) {
      b = {-b.x, -b.y, -b.z, -b.w};
      dot = -dot;
    }
    double wa = 1 - u, wb = u;
    // For nearly equal rotations sin(arc) approaches 0 and the division would lose its precision,
    // so the linear weights stay. The limit corresponds to an arc of about 0.0014 radians.
    if (1 - dot >= 1e-6) {
      const double arc = std::acos(std::min(dot, 1.0));
      wa = std::sin((1 - u) * arc) / std::sin(arc);
      wb = std::sin(u * arc) / std::sin(arc);
    }
    PlainQuaternion q{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
    // Linear weights give a result slightly shorter than 1, and acos below needs w from a unit
    // quaternion.
    const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    q = {q.x / n, q.y / n, q.z / n, q.w / n};
    // Rounding can leave w just outside -1 to 1, where acos returns NaN.
    const double half = std::acos(std::clamp(q.w, -1.0, 1.0));
    angle = float(2 * half);
    // Without a turn the quaternion has no axis to recover; the x axis stands in to avoid dividing
    // by zero.
    axis = std::sin(half) == 0 ? Vector3{1, 0, 0}
                               : Vector3{float(q.x / std::sin(half)), float(q.y / std::sin(half)),
                                         float(q.z / std::sin(half))};
  }
  // Rotation first, then the translation in Parent mode, which adds it unturned: the matrix ends
  // up with the sampled translation as its position.
  if (axis.x != 0 || axis.y != 0 || axis.z != 0) m.Rotate(axis, angle, TransformMode::Set);
  if (translation.x != 0 || translation.y != 0 || translation.z != 0)
    m.Translate(translation, TransformMode::Parent);
  return m;
}

// Needs SetAnimation to have succeeded on the skeleton, for that sets each bone's trackIndex and
// puts the animation's base pose in localTransform. The result is indexed like the bones.
std::vector<Matrix> PlainWorlds(const Skeleton& skeleton, const Animation& animation, float time) {
  std::vector<Matrix> worlds(static_cast<std::size_t>(skeleton.BoneCount()));
  for (int i = 0; i < skeleton.BoneCount(); ++i) {
    const Bone* bone = skeleton.GetBone(i);
    const Matrix anim = PlainAnimationTransform(animation.GetTrack(bone->trackIndex), time);
    Matrix world = Matrix::Multiply(anim, bone->localTransform);
    if (bone->GetParent()) {
      // Parents are looked up by name and their world matrix is read from the result so far. A
      // parent listed after its child would still be the identity here, hence the check on the
      // order.
      int parent = skeleton.FindBoneIndex(bone->GetParent()->GetName());
      EXPECT_LT(parent, i) << "the demo skeleton lists parents first";
      world = Matrix::Multiply(world, worlds[static_cast<std::size_t>(parent)]);
    }
    worlds[static_cast<std::size_t>(i)] = world;
  }
  return worlds;
}

// Holds the skeleton's own poses against PlainWorlds for each bone at 100 times and keeps the
// worst error of each kind, so that a failure shows its size.
TEST_F(DictionaryTest, DemoWalkPosesMatchThePlainComputation) {
  const std::string models = std::string(QM_GAME_DIR) + "/Models/";
  if (!std::filesystem::exists(models + "Hero.qmm")) GTEST_SKIP() << "demo character not built";
  Clump* hero = dict_->CreateClump(models + "Hero.qmm");
  Animation* walk = dict_->AddAnimation(models + "Anims/Hero_Walk.anm");
  ASSERT_TRUE(hero && walk) << LogText();
  hero->SetAnimation(walk, true);
  Skeleton& skeleton = *hero->GetSkeleton();
  ASSERT_EQ(skeleton.GetAnimation(), walk) << LogText();
  ASSERT_GT(skeleton.BoneCount(), 10);
  // 100 steps a little off the keyframes' grid, wrapping round the loop twice.
  const float dt = walk->GetLength() / 47.3f;
  double worstRotation = 0, worstTranslation = 0;
  for (int step = 0; step < 100; ++step) {
    dict_->UpdateAnimations(dt);
    dict_->UpdatePoses();
    // Takes the time from the skeleton instead of adding up dt here, so the comparison is about
    // poses alone, not about how the loop wraps or rounds.
    const std::vector<Matrix> want = PlainWorlds(skeleton, *walk, skeleton.GetTime());
    for (int i = 0; i < skeleton.BoneCount(); ++i) {
      const Matrix& got = skeleton.GetBone(i)->worldTransform;
      const Matrix& w = want[static_cast<std::size_t>(i)];
      for (int k = 0; k < 9; ++k)
        worstRotation = std::max(worstRotation, double(std::fabs(got.r[k] - w.r[k])));
      // The character is 180 units tall: single precision keeps about 1e-5 of a unit
      // there, so a bone's position is held to 1e-5 of its distance from the origin.
      const double size = std::max(1.0, double(w.t.Length()));
      // A bone 150 units from the origin may be off by 0.0015 units. Within one unit of the origin
      // the divisor is 1, so the limit is absolute there.
      worstTranslation = std::max(worstTranslation, double((got.t - w.t).Length()) / size);
    }
  }
  EXPECT_LT(worstRotation, 1e-5) << "rotation rows";
  EXPECT_LT(worstTranslation, 1e-5) << "translations, relative";
  // Goes into the test's XML report, so the margin can be seen even when the test passes.
  RecordProperty("worst_rotation", std::to_string(worstRotation));
  RecordProperty("worst_translation", std::to_string(worstTranslation));
  dict_->RemoveAnimation(walk);
}

// Vertex 0 is offered five bones weighing 0.1 to 0.5 but has four slots. The fifth bone takes the
// place of the 0.1, which leaves 0.2, 0.3, 0.4 and 0.5.
TEST(SkinTest, KeepsTheFourHeaviestInfluencesAndNormalizes) {
  Skin skin(2, 6);
  const std::uint32_t v0[] = {0};
  for (int bone = 0; bone < 5; ++bone) {
    const float w[] = {0.1f * static_cast<float>(bone + 1)};  // 0.1 .. 0.5
    skin.SetBoneInfluences(bone, 1, v0, w);
  }
  const float again[] = {0.9f};
  skin.SetBoneInfluences(4, 1, v0, again);  // held already: skipped
  const std::uint32_t outside[] = {7};
  skin.SetBoneInfluences(5, 1, outside, again);  // no such vertex: ignored
  const float negative[] = {-1.0f};
  const std::uint32_t v1[] = {1};
  skin.SetBoneInfluences(5, 1, v1, negative);
  EXPECT_EQ(skin.GetMaxInfluences(), 4);
  // The kept weights add up to 1.4 before this call, so 0.5 becomes about 0.357. Vertex 1 has no
  // weight at all and must come through as 0, not as the result of a division by zero.
  skin.NormalizeWeights();
  float sum = 0;
  for (int s = 0; s < 4; ++s) {
    // Slots hold bone indices, so four values other than 0 prove that bone 0 is gone.
    EXPECT_NE(skin.GetBones(0)[s], 0u) << "the lightest influence (bone 0) was replaced";
    sum += skin.GetWeights(0)[s];
  }
  EXPECT_NEAR(sum, 1.0f, 1e-6f);
  EXPECT_EQ(skin.GetWeights(1)[0], 0.0f) << "negative weights are not kept";
}

TEST(MeshTest, TangentsFollowTheTextureDirections) {
  // A quad in the xy plane facing +z, u along +x and v along +y.
  std::vector<MeshVertex> v(4);
  // Each row is x, y, u, v. The side is two units long while u and v run from 0 to 1, so the unit
  // vectors expected below also show that the results are normalized.
  const float corners[4][4] = {{0, 0, 0, 0}, {2, 0, 1, 0}, {2, 2, 1, 1}, {0, 2, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    v[i] = MeshVertex{{corners[i][0], corners[i][1], 0}, {0, 0, 1}, {corners[i][2], corners[i][3]}, {0, 0}};
  }
  std::vector<Mesh::Tangent> tangents;
  Mesh::ComputeTangents(v, {0, 1, 2, 0, 2, 3}, &tangents);
  ASSERT_EQ(tangents.size(), 4u);
  for (const auto& t : tangents) {
    ExpectNear(t.tangent, {1, 0, 0}, "tangent along u");
    ExpectNear(t.binormal, {0, 1, 0}, "binormal along v");
  }
  // Mirrored texture (u running along -x) flips the tangent, the binormal stays.
  for (auto& vertex : v) vertex.tex0[0] = 1 - vertex.tex0[0];
  // Uses the same vector again; the results of the first call must be replaced, not added to.
  Mesh::ComputeTangents(v, {0, 1, 2, 0, 2, 3}, &tangents);
  ExpectNear(tangents[0].tangent, {-1, 0, 0}, "mirrored tangent");
  ExpectNear(tangents[0].binormal, {0, 1, 0}, "binormal still along v");
}

TEST_F(DictionaryTest, RefusesLoopsAndUnknownBones) {
  ModelDocument loop = TwoBoneBar();
  // The third field names the parent: A hangs under B and B under A, so neither can be reached
  // from the root.
  loop.bones.push_back({2, "A", "B", {0, 0, 0}, {0, 0, 0}, 0});
  loop.bones.push_back({3, "B", "A", {0, 0, 0}, {0, 0, 0}, 0});
  WriteText("Actors/Loop.qmm", WriteModelDocument(loop));
  EXPECT_EQ(dict_->CreateClump("Actors/Loop.qmm"), nullptr);
  EXPECT_NE(LogText().find("[MODEL3DDICT]: ERROR The bone hierarchy of Actors/Loop.qmm loops"),
            std::string::npos)
      << LogText();

  // A level file without skeleton whose assignments name a bone the model lacks.
  ModelDocument lod = TwoBoneBar();
  lod.bones.clear();
  // With its own bones cleared, the level is checked against the base model's skeleton, whose two
  // bones have no index 9.
  lod.subMeshes[0].assignments[1].bone = 9;
  WriteText("Actors/Bar.qmm", WriteModelDocument(TwoBoneBar()));
  WriteText("Actors/Bar_l1.qmm", WriteModelDocument(lod));
  Clump* c = dict_->CreateClump("Actors/Bar.qmm");
  ASSERT_TRUE(c);
  // Only the faulty level is dropped; the clump still loads with its base level.
  EXPECT_EQ(c->GetLevelCount(), 1);
  EXPECT_NE(LogText().find("names bone 9; the skeleton has 2 bones"), std::string::npos);
}

// Sends the primitives through a file, attaches them to a clump and checks where they lie once the
// node has moved and the tip has turned. They keep the order in which they were added: the tip's
// sphere, the root's box, the sphere without a bone.
TEST_F(DictionaryTest, CollisionModelFollowsTheBones) {
  WriteText("Actors/Bar.qmm", WriteModelDocument(TwoBoneBar()));
  WriteText("Actors/Bend.anim", WriteAnimationDocument(BendTip()));
  Clump* c = dict_->CreateClump("Actors/Bar.qmm");
  ASSERT_TRUE(c);
  auto model = std::make_unique<CollisionModel>();
  model->AddSphere(1, {0, 0.5f, 0}, 0.25f);
  model->AddBox(0, {0, 0, 0}, {-0.1f, 0, -0.1f}, {0.1f, 0.5f, 0.1f});
  model->AddSphere(7, {0, 0, 0}, 1.0f);  // no such bone: placed by the node alone
  ASSERT_TRUE(model->Save("Actors/Bar.cmo"));
  auto loaded = std::make_unique<CollisionModel>();
  ASSERT_TRUE(loaded->Load("Actors/Bar.cmo"));
  ASSERT_EQ(loaded->GetPrimitiveCount(), 3);
  // The clump takes ownership and loaded is null afterwards, so the posed model is fetched from
  // the clump below.
  c->SetCollisionModel(std::move(loaded));
  c->GetNode()->SetPosition({10, 0, 0});
  Animation* bend = dict_->AddAnimation("Actors/Bend.anim");
  c->SetAnimation(bend, false);
  dict_->UpdateAnimations(1.0f);
  dict_->UpdatePoses();
  CollisionModel* posed = c->GetCollisionModel();
  ASSERT_EQ(posed->GetOwner(), c);
  const Vector3 centre = posed->GetPosedSphere(0).centre;
  // The centre is relative to the bone: (0, 0.5, 0) turns to (-0.5, 0, 0), the tip adds (0, 1, 0)
  // and the node (10, 0, 0), which makes (9.5, 1, 0).
  EXPECT_NEAR(centre.x, 9.5f, 1e-4f) << "the tip's sphere swung to -x with the bone";
  EXPECT_NEAR(centre.y, 1.0f, 1e-4f);
  EXPECT_NEAR(posed->GetPosedBox(1).centre.y, 0.25f, 1e-4f);
  EXPECT_NEAR(posed->GetPosedSphere(2).centre.x, 10.0f, 1e-4f);
  // Runs along z through the centre of the tip's sphere. It misses the other two: the box starts
  // at x = 9.9, and the large sphere's centre is about 1.12 away with a radius of 1.
  EXPECT_TRUE(posed->IsHitBy({{9.5f, 1.0f, -5}, {9.5f, 1.0f, 5}}));
  EXPECT_FALSE(posed->IsHitBy({{20, 20, -5}, {20, 20, 5}}));

  const std::uint8_t truncated[] = {1, 0, 0, 0, 5, 0, 0, 0, 1, 2, 3};
  CollisionModel bad;
  // Data that ends too early must be refused and leave no primitives behind, not even some read
  // before the end.
  EXPECT_FALSE(bad.LoadFromMemory(truncated));
  EXPECT_EQ(bad.GetPrimitiveCount(), 0);
}

}  // namespace
