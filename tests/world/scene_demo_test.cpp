// A direct-scene run of the demo's farm yard through the game: the first frame loads the
// scene and makes the yard camera current, the frames advance the scene and the
// entities, and a walk to the barn, followed by the camera, ends at the barn door with
// the barn camera current.
#include <gtest/gtest.h>

#include <chrono>

#include "core/module.h"
#include "core/vfs.h"
#include "databases/entity_manager.h"
#include "models/clump.h"
#include "models/model_dictionary.h"
#include "models/skeleton.h"
#include "platform/window.h"
#include "render/engine.h"
#include "support/gl_leak_check.h"
#include "support/test_directory.h"
#include "world/game.h"
#include "world/game_entity.h"
#include "world/game_scene_manager.h"

namespace {

TEST(SceneDemo, DirectSceneRunWalksTheHeroToTheBarnAndTheCameraFollows) {
  qmtest::TestDirectory dir;
  ReleaseLog();
  CreateLog(true, true);
  CreateModule<Vfs>(nullptr, nullptr, std::string(QM_GAME_DIR "/"));
  platform::WindowConfig config;
  auto window = platform::Window::Create(config);
  if (!window) GTEST_SKIP() << "no video";
  RegisterModel3DDictionary();

  StartupParams params;
  params.window = window.get();
  params.driver = DriverType::OpenGL;
  params.projectPath = "Projects/Demo.prj";
  params.startWithMenu = false;
  params.runScene = "Farm";
  Game game;
  ASSERT_TRUE(game.InitGame(params)) << qmtest::LogText();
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
  ReleaseVfs();
  ReleaseLog();
}

TEST(SceneDemo, DirectSceneRunOfAMissingSceneEnds) {
  qmtest::TestDirectory dir;
  ReleaseLog();
  CreateLog(true, true);
  CreateModule<Vfs>(nullptr, nullptr, std::string(QM_GAME_DIR "/"));
  platform::WindowConfig config;
  auto window = platform::Window::Create(config);
  if (!window) GTEST_SKIP() << "no video";
  StartupParams params;
  params.window = window.get();
  params.driver = DriverType::OpenGL;
  params.projectPath = "Projects/Demo.prj";
  params.startWithMenu = false;
  params.runScene = "Nowhere";
  Game game;
  ASSERT_TRUE(game.InitGame(params));
  KeepGlDriversLoaded();
  EXPECT_EQ(game.Frame(), 1) << "the run ends";
  const std::string log = qmtest::LogText();
  EXPECT_NE(log.find("Failed to open file: Scenes/Nowhere.scn"), std::string::npos) << log;
  EXPECT_NE(log.find("Failed to load scene."), std::string::npos) << log;
  game.StopGame();
  ReleaseVfs();
  ReleaseLog();
}

}  // namespace
