// The world's entities through the entity manager, on an engine that draws nothing:
// real model instances, skeletons and animations from the dictionary.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "core/module.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "databases/string_manager.h"
#include "models/animation.h"
#include "models/clump.h"
#include "models/collision_model.h"
#include "models/headless_engine.h"
#include "models/model_dictionary.h"
#include "models/model_fixtures.h"
#include "models/skeleton.h"
#include "render/camera.h"
#include "render/frame.h"
#include "support/log_support.h"
#include "world/game_entity.h"
#include "world/path_network.h"

namespace {

using models_test::BendTip;
using models_test::TwoBoneBar;
using models_test::WriteText;

// Together with IDLE the A names outnumber the ten animations an entity keeps cached, so a test
// can force one out.
constexpr int kAnimationCount = 12;
// The length matters, not the text: at text speed 1 ten characters give 10 * 0.08 = 0.8 s, which
// is raised to 1 s, and at speed 2 they give 1.6 s.
const std::string kTenBytes = "0123456789";

std::string AnimationName(int i) {
  return "A" + std::to_string(i);
}

// The angle is in radians; zero faces +z and a quarter turn faces +x.
float YawOf(const Clump& clump) {
  return clump.GetNode()->GetMatrix().GetEuler().y;
}

// The string is built from a range, so its length comes from the vector and zero bytes inside
// binary data are kept.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  WriteText(path, std::string(bytes.begin(), bytes.end()));
}

// Fixture with three entities that tests address by record index: 0 is Hero, 1 is Key, 2 is Ghost.
// None is active after SetUp, so each test activates what it needs, and files an entity should
// pick up on activation can still be written first.
class EntityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::StartLogAndVfs();
    // Starts from an empty folder, so that a file one test adds, such as a .cmo next to a model,
    // cannot change what the next one loads.
    std::filesystem::remove_all("Actors");
    std::filesystem::create_directories("Actors");
    WriteText("Actors/Man.qmm", WriteModelDocument(TwoBoneBar()));
    // The same geometry under a second path lets the dictionary's instance counts tell the two
    // models apart.
    WriteText("Actors/Prop.qmm", WriteModelDocument(TwoBoneBar()));
    // One animation file per name: IDLE, WALK, TALK and A0..A11, all of the bar.
    AnimationSet man{"Actors/Man.qmm", {}};
    std::vector<std::string> names = {"IDLE", "WALK", "TALK"};
    for (int i = 0; i < kAnimationCount; ++i) names.push_back(AnimationName(i));
    for (const std::string& name : names) {
      WriteText("Actors/" + name + ".qma", WriteAnimationDocument(BendTip()));
      man.entries.push_back({name, "Actors/" + name + ".qma", true});
    }
    CreateAnimationDatabase(modules_);
    // Encoding and loading from memory runs the real database format without a file on disk.
    ASSERT_TRUE(GetAnimationDatabase()->LoadFromMemory(AnimationDatabase::Encode(std::vector{man})));

    // This is the one string in the table; any other identifier, such as ENNO01, is unknown to the
    // manager.
    WriteBytes("Texts.fli", StringManager::Encode(std::vector<StringRecord>{{"ENHI01", kTenBytes}}));
    CreateStringManager(modules_, 0);
    ASSERT_TRUE(GetStringManager()->Open("Texts.fli"));

    RegisterModel3DDictionary();
    engine_ = StartHeadlessEngine();
    services_.engine = engine_;
    services_.strings = GetStringManager();
    services_.animations = GetAnimationDatabase();
    // The speed is read through the fixture at each call, so a test can change textSpeed_ after
    // SetUp and the next line spoken uses the new value.
    services_.textSpeed = [this] { return textSpeed_; };
    // Installed before the records are loaded, because Hero() and the tests cast the loaded
    // entities to GameEntity without a check.
    InstallGameEntities(manager_, services_);
    // The order here fixes the indices used throughout the tests. Ghost names a model that SetUp
    // does not write, which makes its load fail.
    std::vector<EntityRecord> records = {
        {"Hero", TextRef::FromId("ENHI01"), "Actors/Man.qmm", 1, {}, "", 1},
        {"Key", {}, "Actors/Prop.qmm", 1, {}, "", 1},
        {"Ghost", {}, "Actors/Missing.qmm", 1, {}, "", 1},
    };
    ASSERT_TRUE(manager_.LoadFromMemory(EntityManager::Encode(records)));
  }
  // Entities go first, while the dictionary can still take back their instances and animations;
  // the engine follows, and the string and animation modules that services_ points to are released
  // last.
  void TearDown() override {
    manager_.DeactivateAll();
    manager_.Clear();
    ReleaseModule<Engine>();
    modules_.ReleaseAll();
  }

  GameEntity& Hero() { return static_cast<GameEntity&>(*manager_.Get(0)); }
  // The cast is unchecked and relies on the dictionary registered in SetUp before the engine
  // started.
  Model3DDictionary& Dictionary() { return static_cast<Model3DDictionary&>(*engine_->GetModelDictionary()); }
  // Needs an entity with an instance, since the clump and its skeleton are dereferenced unchecked;
  // Ghost or a deactivated entity would crash here.
  const Animation* Playing(const GameEntity& e) { return e.GetClump()->GetSkeleton()->GetAnimation(); }

  ModuleStack modules_;
  Engine* engine_ = nullptr;
  float textSpeed_ = 1.0f;
  EntityServices services_;
  EntityManager manager_;
};

TEST_F(EntityTest, ActivationGivesAnIdleInstanceAndDeactivationTakesEverythingAway) {
  GameEntity& hero = Hero();
  EXPECT_EQ(hero.GetState(), kEntityInactive);
  manager_.Activate(0);
  ASSERT_NE(hero.GetClump(), nullptr);
  EXPECT_EQ(hero.GetState(), kEntityIdle);
  ASSERT_NE(Playing(hero), nullptr);
  EXPECT_EQ(Playing(hero)->GetName(), "IDLE");
  EXPECT_EQ(Dictionary().GetInstanceCount("Actors/Man.qmm"), 1);

  // The engine here projects a point onto itself: the rectangle is the sphere's reach
  // along the camera's right and up axes.
  const Sphere sphere = hero.GetClump()->GetBoundingSphere();
  // A radius of zero would shrink the rectangle to a point and let the comparisons below pass
  // without testing its size.
  ASSERT_GT(sphere.radius, 0);
  Camera camera;
  const EntityScreenRect rect = manager_.GetScreenRect(0, &camera);
  EXPECT_EQ(rect.min, sphere.centre - Vector3(sphere.radius, sphere.radius, 0));
  EXPECT_EQ(rect.max, sphere.centre + Vector3(sphere.radius, sphere.radius, 0));
  // The head is taken as the top of the bounding sphere, not as a bone of the skeleton.
  EXPECT_EQ(manager_.GetHeadPosition(0), sphere.centre + Vector3(0, sphere.radius, 0));

  // Gives the inventory something to lose, otherwise the count of zero after deactivation would
  // prove nothing.
  hero.AddOwned("Key");
  manager_.Deactivate(0);
  EXPECT_EQ(hero.GetClump(), nullptr);
  EXPECT_EQ(hero.GetState(), kEntityInactive);
  EXPECT_EQ(hero.OwnedCount(), 0u) << "deactivation empties the inventory";
  EXPECT_EQ(Dictionary().GetInstanceCount("Actors/Man.qmm"), 0);
  EXPECT_EQ(Dictionary().GetAnimationCount(), 0) << "cached animations go back to the dictionary";
}

// Each case runs one walk on the same active entity and compares position, state, path and
// animation after its frames. Arrival empties the path and returns to IDLE, while an unfinished
// walk keeps its full list and WALK.
TEST_F(EntityTest, WalkingCoversItsDistanceAndEndsAtTheLastPosition) {
  struct Case {
    const char* what;
    std::vector<Vector3> positions;
    std::vector<float> frames;
    Vector3 where;
    int state;
  };
  // The walking speed is 150 units a second. The corner case has 0.2 s, or 30 units, for a path of
  // 20, so it arrives. The zero-length case has 15 units: 10 to the repeated point and 5 beyond
  // it. Three frames of 0.1 s add up to 45. The last case would step 150 * 0.000005 = 0.00075,
  // which is under the 0.001 threshold.
  const std::vector<Case> cases = {
      {"a 1 s frame is cut to 0.2 s: 30 units", {{0, 0, 0}, {100, 0, 0}}, {1.0f}, {30, 0, 0}, kEntityWalking},
      {"two identical positions end at once", {{0, 0, 0}, {0, 0, 0}}, {0.016f}, {0, 0, 0}, kEntityIdle},
      {"corners are turned inside one frame",
       {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}},
       {0.2f},
       {10, 0, 10},
       kEntityIdle},
      {"a zero-length segment is skipped",
       {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {20, 0, 0}},
       {0.1f},
       {15, 0, 0},
       kEntityWalking},
      {"frames add up", {{0, 0, 0}, {0, 0, 100}}, {0.1f, 0.1f, 0.1f}, {0, 0, 45}, kEntityWalking},
      {"a step of 0.001 or less moves nothing",
       {{0, 0, 0}, {0, 0, 100}},
       {0.000005f},
       {0, 0, 0},
       kEntityWalking},
  };
  GameEntity& hero = Hero();
  manager_.Activate(0);
  for (const Case& c : cases) {
    // Back to the identity at the origin, so the end position and facing of the previous case do
    // not carry over.
    hero.GetClump()->GetNode()->SetMatrix(Matrix());
    manager_.WalkAlong(0, c.positions);
    EXPECT_EQ(Playing(hero)->GetName(), "WALK") << c.what;
    for (float dt : c.frames) manager_.Update(dt);
    const Vector3 p = GetEntityPosition(hero);
    EXPECT_NEAR(p.x, c.where.x, 1e-3f) << c.what;
    EXPECT_NEAR(p.y, c.where.y, 1e-3f) << c.what;
    EXPECT_NEAR(p.z, c.where.z, 1e-3f) << c.what;
    EXPECT_EQ(hero.GetState(), c.state) << c.what;
    if (c.state == kEntityIdle) {
      EXPECT_TRUE(hero.GetPath().empty()) << c.what;
      EXPECT_EQ(Playing(hero)->GetName(), "IDLE") << c.what;
    } else {
      // Corners already passed are not removed, so the size stays that of the list given to
      // WalkAlong.
      EXPECT_EQ(hero.GetPath().size(), c.positions.size()) << c.what << ": the whole list while walking";
    }
    // Let the entity stand before the next case.
    manager_.Activate(0);
  }
}

TEST_F(EntityTest, WalkingFacesTheWayItGoes) {
  GameEntity& hero = Hero();
  manager_.Activate(0);
  manager_.WalkAlong(0, {{0, 0, 0}, {100, 0, 0}});
  // Half a second is enough for the quarter turn, which takes about 0.2 s at 8 radians a second,
  // and covers 75 of the 100 units, so the entity is still walking when its yaw is read.
  for (int i = 0; i < 5; ++i) manager_.Update(0.1f);
  EXPECT_NEAR(YawOf(*hero.GetClump()), 3.1415927f / 2, 1e-4f) << "+x lies 90 degrees from +z";
}

// Both cases cross the seam at 180 degrees, one in each direction, where a plain subtraction of
// the angles would give 340 degrees instead of 20.
TEST_F(EntityTest, TurningTakesTheShortWayAtEightRadiansPerSecond) {
  struct Case {
    float from, to, firstStep;  // degrees
  };
  GameEntity& hero = Hero();
  manager_.Activate(0);
  // A frame of 0.01 s at 8 radians a second turns 0.08 radians, about 4.58 degrees. From 170 the
  // yaw must grow and from -170 it must fall.
  for (const Case c : {Case{170, -170, RadToDeg(0.08f)}, Case{-170, 170, -RadToDeg(0.08f)}}) {
    Matrix start;
    start.SetEuler(0, DegToRad(c.from), 0);
    hero.GetClump()->GetNode()->SetMatrix(start);
    const float target = DegToRad(c.to);
    // OrientTo takes a point to look at, not an angle. The entity stands at the origin, so sine on
    // x and cosine on z place that point in the wanted direction; the distance of 100 has no
    // effect on the angle.
    manager_.OrientTo(0, {100 * std::sin(target), 0, 100 * std::cos(target)});

    manager_.Update(0.01f);
    EXPECT_NEAR(RadToDeg(YawOf(*hero.GetClump())), c.from + c.firstStep, 1e-2f) << c.from << ": across 180";
    // Starts at one because the update above already counts as a frame.
    int frames = 1;
    // A zero target direction marks the turn as finished. The limit of 100 keeps a turn that does
    // not end from hanging the test.
    while (!(hero.GetTargetDirection() == Vector3{}) && frames < 100) {
      manager_.Update(0.01f);
      ++frames;
    }
    EXPECT_NEAR(RadToDeg(YawOf(*hero.GetClump())), c.to, 1e-2f);
    // 20 degrees are about 0.349 radians, or 4.4 steps of 0.08, so the fifth frame completes the
    // turn and stops on the target without overshooting.
    EXPECT_EQ(frames, 5) << c.from << ": 20 degrees at 0.08 radians a frame, not 340";
  }

  // A point straight above needs no turn.
  manager_.OrientTo(0, GetEntityPosition(hero) + Vector3(0, 50, 0));
  // The horizontal offset is zero, so there is no yaw to turn to and no turn is left pending.
  EXPECT_EQ(hero.GetTargetDirection(), Vector3{});
}

TEST_F(EntityTest, TalkingLastsTextSpeedTimesLengthTimesEightHundredthsAtLeastOneSecond) {
  struct Case {
    float textSpeed;
    float duration;
  };
  // The first case hits the minimum, 0.8 s raised to 1 s, and the second exceeds it, 2 * 10 * 0.08
  // = 1.6 s.
  for (const Case c : {Case{1.0f, 1.0f}, Case{2.0f, 1.6f}}) {
    GameEntity& hero = Hero();
    textSpeed_ = c.textSpeed;
    manager_.Activate(0);
    manager_.Say(0, TextRef::FromId("ENHI01"));
    EXPECT_EQ(hero.GetState(), kEntityTalking);
    EXPECT_EQ(Playing(hero)->GetName(), "TALK");
    EXPECT_NEAR(hero.GetTalkDuration(), c.duration, 1e-5f) << "text speed " << c.textSpeed;
    // Frames of 0.1 s: still talking one frame before the end, idle at it.
    const int frames = static_cast<int>(std::lround(c.duration * 10));
    for (int i = 0; i + 1 < frames; ++i) manager_.Update(0.1f);
    EXPECT_EQ(hero.GetState(), kEntityTalking) << "text speed " << c.textSpeed;
    // The small extra makes up for rounding in the sum of 0.1 s steps, which could otherwise fall
    // just short of the duration.
    manager_.Update(0.1f + 1e-4f);
    EXPECT_EQ(hero.GetState(), kEntityIdle) << "text speed " << c.textSpeed;
    EXPECT_EQ(Playing(hero)->GetName(), "IDLE");
  }

  // Cleared so that the message searched for below can only come from the unknown text.
  qmtest::ClearLogText();
  manager_.WalkAlong(0, {{0, 0, 0}, {100, 0, 0}});
  manager_.Say(0, TextRef::FromId("ENNO01"));
  EXPECT_EQ(Hero().GetState(), kEntityWalking) << "an unknown text leaves the state";
  EXPECT_NE(qmtest::LogText().find("[ENTITY]: String not found in SetText()."), std::string::npos);
}

TEST_F(EntityTest, TalkingInterruptsAWalkForGood) {
  GameEntity& hero = Hero();
  manager_.Activate(0);
  manager_.WalkAlong(0, {{0, 0, 0}, {100, 0, 0}});
  manager_.Update(0.1f);
  manager_.Say(0, TextRef::FromId("ENHI01"));
  // Three seconds outlast the one second of talk by far; a walk that resumed would have reached x
  // = 100 by then.
  for (int i = 0; i < 30; ++i) manager_.Update(0.1f);
  EXPECT_EQ(hero.GetState(), kEntityIdle);
  EXPECT_NEAR(GetEntityPosition(hero).x, 15, 1e-3f) << "the rest of the walk is not walked";
  EXPECT_EQ(hero.GetPath().size(), 2u) << "but kept until a new walk";
}

TEST_F(EntityTest, TheEleventhAnimationReleasesTheLeastRecentlyUsed) {
  GameEntity& hero = Hero();
  manager_.Activate(0);  // IDLE is the first entry
  // IDLE and A0 to A8 fill the cache to exactly ten, with nothing released yet.
  for (int i = 0; i < 9; ++i) manager_.PlayAnimation(0, AnimationName(i));
  ASSERT_EQ(hero.GetCachedAnimations().size(), 10u);
  // The lower-case name finds the entry IDLE, so names match regardless of case. The hit moves it
  // behind A8 and leaves A0 as the oldest.
  manager_.PlayAnimation(0, "idle");  // a hit: IDLE becomes the most recent
  EXPECT_EQ(Dictionary().GetAnimationCount(), 10);

  qmtest::ClearLogText();
  manager_.PlayAnimation(0, AnimationName(9));
  // The list runs from least to most recently used. With A0 gone it is A1 to A8, then IDLE at
  // index 8 and A9 at index 9.
  const std::vector<std::string> cached = hero.GetCachedAnimations();
  ASSERT_EQ(cached.size(), 10u);
  EXPECT_EQ(cached.front(), "A1");
  EXPECT_EQ(cached.back(), "A9");
  EXPECT_EQ(cached[8], "IDLE");
  EXPECT_NE(qmtest::LogText().find("Animation 'A0' removed from dictionary."), std::string::npos)
      << "A0 was the least recently used";
  EXPECT_EQ(Dictionary().GetAnimationCount(), 10);
  EXPECT_EQ(Playing(hero)->GetName(), "A9");

  // An unknown name plays nothing and releases nothing.
  manager_.PlayAnimation(0, "Dance");
  // Comparing the whole list also shows that a failed request does not change the order of use.
  EXPECT_EQ(hero.GetCachedAnimations(), cached);
  EXPECT_EQ(Playing(hero)->GetName(), "A9");
}

// Position, head and screen rectangle fall back to zero vectors when there is no instance, so
// callers need no check of their own for these.
TEST_F(EntityTest, AModelThatCannotLoadLeavesAnActiveEntityWithoutInstance) {
  GameEntity& ghost = static_cast<GameEntity&>(*manager_.Get(2));
  manager_.Activate(2);
  EXPECT_TRUE(ghost.IsActive());
  EXPECT_EQ(ghost.GetState(), kEntityIdle);
  EXPECT_EQ(ghost.GetClump(), nullptr);
  EXPECT_FALSE(ghost.IsOnScreen());
  EXPECT_EQ(GetEntityPosition(ghost), Vector3{});
  EXPECT_EQ(ghost.GetHeadPosition(), Vector3{});
  EXPECT_EQ(ghost.GetScreenRect(engine_->GetCamera()).max, Vector3{});

  // Its walks and lines still end, so scripts waiting for it go on.
  manager_.WalkAlong(2, {{0, 0, 0}, {30, 0, 0}});
  // 0.2 s covers exactly the 30 units of the path, so this single update ends the walk even though
  // no instance moves.
  manager_.Update(0.2f);
  EXPECT_EQ(ghost.GetState(), kEntityIdle);
  EXPECT_EQ(GetEntityPosition(ghost), Vector3{});
}

TEST_F(EntityTest, CollisionModelNextToTheModel) {
  CollisionModel sphere;
  sphere.AddSphere(0, {0, 1, 0}, 0.5f);
  std::vector<std::uint8_t> bytes = sphere.Encode();
  // The collision file shares the model's path except for its extension, and is written before
  // activation creates the instance.
  WriteBytes("Actors/Man.cmo", bytes);
  bytes[0] = 2;  // another version
  WriteBytes("Actors/Prop.cmo", bytes);
  manager_.Activate(0);
  manager_.Activate(1);

  // The ray runs along x at height 1, straight through the centre of the sphere.
  const Segment ray{{-10, 1, 0}, {10, 1, 0}};
  CollisionModel* hero = manager_.GetClump(0)->GetCollisionModel();
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->GetPrimitiveCount(), 1);
  EXPECT_TRUE(hero->IsHitBy(ray));

  CollisionModel* key = manager_.GetClump(1)->GetCollisionModel();
  ASSERT_NE(key, nullptr) << "another version is attached all the same";
  // A collision model that is present may still be empty: the unknown version yields no
  // primitives, so nothing can hit it.
  EXPECT_EQ(key->GetPrimitiveCount(), 0);
  EXPECT_FALSE(key->IsHitBy(ray));
}

TEST_F(EntityTest, PickingAnItemTakesItOutOfTheSceneButLeavesItActive) {
  manager_.Activate(0);
  manager_.Activate(1);
  // The item is given by name, again without regard to case, while the owner is given by index.
  manager_.PickEntity(0, "key");
  EXPECT_EQ(manager_.OwnedCount(0), 1);
  EXPECT_EQ(manager_.OwnedName(0, 0), "Key");
  // An index past the end of the inventory gives an empty name instead of failing.
  EXPECT_EQ(manager_.OwnedName(0, 1), "");
  EXPECT_TRUE(manager_.IsOwned(1));
  EXPECT_EQ(manager_.GetOwner(1), "Hero");
  EXPECT_TRUE(manager_.IsActive(1));
  // Active and having an instance are separate things: a picked item keeps the first and loses the
  // second.
  EXPECT_EQ(manager_.GetClump(1), nullptr);
  EXPECT_EQ(Dictionary().GetInstanceCount("Actors/Prop.qmm"), 0);
  manager_.Update(0.1f);  // an owned entity without instance updates harmlessly
}

TEST_F(EntityTest, PlacedOnAPointTheInstanceFollowsItUntilReset) {
  // The network is local to the test body and is gone before TearDown runs, so the entity must be
  // detached from the point by then; ResetState below does that.
  PathNetwork network(ObjId(ObjKind::PathNetwork, 7), "Yard");
  PathPoint* point = network.AddPoint(ObjId(ObjKind::PathPoint, 1), "Gate");
  point->node().SetEuler(0, DegToRad(90), 0);  // the point faces +x
  point->node().SetTranslation({100, 0, 50});
  manager_.PlaceOnPoint(0, point);  // while inactive: taken up on activation
  manager_.Activate(0);
  EXPECT_EQ(manager_.GetPoint(0), point);
  EXPECT_EQ(manager_.GetNetworkId(0), ObjId(ObjKind::PathNetwork, 7));
  EXPECT_EQ(GetEntityPosition(Hero()), (Vector3{100, 0, 50}));

  // A walk in world positions, below a point: the instance still ends where asked.
  manager_.WalkAlong(0, {{100, 0, 50}, {100, 0, 80}});
  // 0.2 s covers the 30 units along z, and at 8 radians a second allows a turn of 1.6 radians,
  // just above the quarter turn from +x to +z.
  manager_.Update(0.2f);
  const Vector3 walked = GetEntityPosition(Hero());
  EXPECT_NEAR(walked.x, 100, 1e-3f);
  EXPECT_NEAR(walked.z, 80, 1e-3f);
  // Axis 2 is the node's forward direction. The point is itself turned by 90 degrees, so a yaw
  // applied without regard to it would show up here as a wrong direction.
  const Vector3 facing = manager_.GetClump(0)->GetNode()->GetAxis(2);
  EXPECT_NEAR(facing.x, 0, 1e-4f) << "it faces the way it walked (+z) in the world, not below the point";
  EXPECT_NEAR(facing.z, 1, 1e-4f);

  Hero().ResetState();
  EXPECT_EQ(manager_.GetPoint(0), nullptr);
  EXPECT_FALSE(manager_.GetNetworkId(0).IsSet());
  EXPECT_EQ(manager_.GetClump(0)->GetNode()->GetParent(), nullptr) << "nothing points into the scene";
  // Detaching keeps the world position, although the instance was placed relative to the point
  // until now.
  EXPECT_NEAR(Distance(GetEntityPosition(Hero()), walked), 0, 1e-4f);
}

TEST_F(EntityTest, ManagerUpdatesActiveEntitiesAndSwapsModels) {
  manager_.Activate(0);
  manager_.WalkAlong(0, {{0, 0, 0}, {100, 0, 0}});
  manager_.Update(0.1f);
  EXPECT_NEAR(GetEntityPosition(Hero()).x, 15, 1e-3f);

  manager_.AddOwned(0, "Key");
  // Kept for comparing addresses only; SetModel releases the old instance, so it must not be
  // dereferenced afterwards.
  Clump* before = manager_.GetClump(0);
  manager_.SetModel(0, "Actors/Prop.qmm");
  EXPECT_NE(manager_.GetClump(0), before);
  EXPECT_NEAR(GetEntityPosition(Hero()).x, 15, 1e-3f) << "the new model stands where the old one stood";
  EXPECT_EQ(manager_.OwnedCount(0), 1) << "the inventory survives the change";
  manager_.WalkAlong(0, {{15, 0, 0}, {100, 0, 0}});
  manager_.Update(0.1f);
  manager_.Activate(0);  // already active: stays where it walked to
  // 15 units before the swap and 15 after it: the new instance walks on from where the old one
  // stood.
  EXPECT_NEAR(GetEntityPosition(Hero()).x, 30, 1e-3f);
  EXPECT_EQ(Dictionary().GetInstanceCount("Actors/Prop.qmm"), 1);
  EXPECT_EQ(Dictionary().GetInstanceCount("Actors/Man.qmm"), 0);
  // Activating an active entity ended its walk at 30 of 100 units, without moving it.
  EXPECT_EQ(manager_.GetState(0), kEntityIdle);

  manager_.DeactivateAll();
  EXPECT_EQ(manager_.CountActive(), 0);
}

}  // namespace
