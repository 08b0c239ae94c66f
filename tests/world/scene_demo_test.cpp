// A direct-scene run of the demo's farm yard through the game: the first frame loads the
// scene and makes the yard camera current, the frames advance the scene and the
// entities, and a walk to the barn, followed by the camera, ends at the barn door with
// the barn camera current.
#include <gtest/gtest.h>

#include <chrono>

#include "core/module.h"
#include "databases/entity_manager.h"
#include "models/clump.h"
#include "models/model_dictionary.h"
#include "models/skeleton.h"
#include "render/engine.h"
#include "support/demo_game.h"
#include "support/gl_leak_check.h"
#include "world/game.h"
#include "world/game_entity.h"
#include "world/game_scene_manager.h"

namespace {

class SceneDemo : public qmtest::DemoGameTest {};

TEST_F(SceneDemo, DirectSceneRunWalksTheHeroToTheBarnAndTheCameraFollows) {
  RegisterModel3DDictionary();
  Game game;
  ASSERT_TRUE(game.InitGame(DirectSceneRun("Farm"))) << qmtest::LogText();
  KeepGlDriversLoaded();
  ASSERT_EQ(game.Frame(), 0) << qmtest::LogText();
  GameSceneManager* scenes = GetGameSceneManager();
  ASSERT_NE(scenes, nullptr);
  EXPECT_EQ(scenes->GetCamera(), 0);
  EXPECT_EQ(scenes->GetSceneLoader().CameraCount(), 2u);
  ASSERT_NE(scenes->background(), nullptr);
  EXPECT_NE(scenes->background()->depthValues(), nullptr) << "the baked depth is in use";

  EntityManager* entities = GetEntityManager();
  const int heroIndex = entities->Find("Hero");
  Entity* hero = entities->Get(heroIndex);
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(hero->IsActive());
  ASSERT_NE(hero->GetClump(), nullptr);
  const Vector3 gate{0, 0, 200};
  EXPECT_LT(Distance(GetEntityPosition(*hero), gate), 0.01f) << "placed on the gate point";
  EXPECT_EQ(hero->GetPoint(), nullptr) << "placed, then detached from the point";

  PathNetwork* network = scenes->GetSceneLoader().FindNetwork(hero->GetNetworkId());
  ASSERT_NE(network, nullptr);
  PathPoint* barn = network->FindPointByName("Barn");
  ASSERT_NE(barn, nullptr);
  std::vector<Vector3> path;
  ASSERT_TRUE(network->FindPath(GetEntityPosition(*hero), barn->GetPosition(), &path));
  Skeleton* skeleton = hero->GetClump()->GetSkeleton();
  ASSERT_NE(skeleton, nullptr);
  std::vector<Vector3> standing;
  for (int i = 0; i < skeleton->BoneCount(); ++i)
    standing.push_back(skeleton->GetBone(i)->worldTransform.GetTranslation());
  hero->WalkAlong(path);
  scenes->SetCameraEntity(heroIndex);
  game.SetTimeScale(4);

  // Frames until the Hero stands again; the camera switches as it crosses into the
  // barn camera's cells.
  std::vector<int> cameras{scenes->GetCamera()};
  bool bonesMoved = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (hero->GetState() != kEntityIdle && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(game.Frame(), 0);
    if (scenes->GetCamera() != cameras.back()) cameras.push_back(scenes->GetCamera());
    for (int i = 0; i < skeleton->BoneCount(); ++i) {
      if (Distance(skeleton->GetBone(i)->worldTransform.GetTranslation(), standing[i]) > 0.01f) {
        bonesMoved = true;
      }
    }
  }
  EXPECT_TRUE(bonesMoved) << "the walk animation poses the skeleton";
  ASSERT_EQ(hero->GetState(), kEntityIdle) << "the walk ends";
  EXPECT_LT(Distance(GetEntityPosition(*hero), barn->GetPosition()), 1.0f);
  EXPECT_EQ(cameras, (std::vector<int>{0, 1})) << "followed into the barn camera's cells";
  EXPECT_EQ(qmtest::LogText().find("ERROR"), std::string::npos) << qmtest::LogText();

  game.StopGame();
}

TEST_F(SceneDemo, DirectSceneRunOfAMissingSceneEnds) {
  Game game;
  ASSERT_TRUE(game.InitGame(DirectSceneRun("Nowhere")));
  KeepGlDriversLoaded();
  EXPECT_EQ(game.Frame(), 1) << "the run ends";
  const std::string log = qmtest::LogText();
  EXPECT_NE(log.find("Failed to open file: Scenes/Nowhere.scn"), std::string::npos) << log;
  EXPECT_NE(log.find("Failed to load scene."), std::string::npos) << log;
  game.StopGame();
}

}  // namespace
