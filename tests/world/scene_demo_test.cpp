// A direct-scene run of the demo's farm through the game: the first frame loads the
// scene and makes the yard camera current, the frames advance the scene and the
// entities, and a walk to the barn, followed by the camera, ends at the barn door with
// the barn camera current. Every camera of the farm's three places shows its baked
// picture and depth, and a walk from the gate into the barn and out down the lane to the
// well passes every place's cameras in order.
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
  EXPECT_EQ(scenes->GetSceneLoader().CameraCount(), 6u);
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

// Walks the entity to a named point of its network at four times the speed, recording
// every camera the scene changes to; false when the walk does not end.
bool WalkRecordingCameras(Game& game, Entity& walker, const char* point, std::vector<int>* cameras) {
  GameSceneManager* scenes = GetGameSceneManager();
  PathNetwork* network = scenes->GetSceneLoader().FindNetwork(walker.GetNetworkId());
  PathPoint* target = network ? network->FindPointByName(point) : nullptr;
  std::vector<Vector3> path;
  if (!target || !network->FindPath(GetEntityPosition(walker), target->GetPosition(), &path)) return false;
  // Standing until the last switch is two seconds old, so the walk's first cell of
  // another camera switches at once.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (scenes->cameraTimer() < 2 && std::chrono::steady_clock::now() < deadline) {
    if (game.Frame() != 0) return false;
  }
  walker.WalkAlong(path);
  while (walker.GetState() != kEntityIdle && std::chrono::steady_clock::now() < deadline) {
    if (game.Frame() != 0) return false;
    if (scenes->GetCamera() != cameras->back()) cameras->push_back(scenes->GetCamera());
  }
  return walker.GetState() == kEntityIdle &&
         Distance(GetEntityPosition(walker), target->GetPosition()) < 1.0f;
}

TEST_F(SceneDemo, TheFarmsThreePlacesShowTheirBakedCamerasAndTheHeroWalksThroughThemAll) {
  RegisterModel3DDictionary();
  Game game;
  ASSERT_TRUE(game.InitGame(DirectSceneRun("Farm"))) << qmtest::LogText();
  KeepGlDriversLoaded();
  ASSERT_EQ(game.Frame(), 0) << qmtest::LogText();
  GameSceneManager* scenes = GetGameSceneManager();
  const SceneLoader& loader = scenes->GetSceneLoader();
  ASSERT_EQ(loader.CameraCount(), 6u);
  for (int camera = 0; camera < 6; ++camera) {
    scenes->SetCamera(camera);
    ASSERT_EQ(scenes->GetCamera(), camera);
    ASSERT_NE(scenes->background(), nullptr) << "camera " << camera;
    EXPECT_NE(scenes->background()->depthValues(), nullptr) << "camera " << camera << " has its baked depth";
  }
  {
    const std::string log = qmtest::LogText();
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
  }

  // Every named point the story walks to is reachable from the gate.
  EntityManager* entities = GetEntityManager();
  const int heroIndex = entities->Find("Hero");
  Entity* hero = entities->Get(heroIndex);
  ASSERT_NE(hero, nullptr);
  PathNetwork* network = loader.FindNetwork(hero->GetNetworkId());
  ASSERT_NE(network, nullptr);
  const Vector3 gate = GetEntityPosition(*hero);
  for (const char* name :
       {"Barn", "BarnStep", "BarnInside", "Peg", "Bench", "LampPost", "LaneTop", "WellFront", "FarmerSide"}) {
    PathPoint* point = network->FindPointByName(name);
    ASSERT_NE(point, nullptr) << name;
    std::vector<Vector3> path;
    EXPECT_TRUE(network->FindPath(gate, point->GetPosition(), &path)) << name;
    EXPECT_LT(Distance(path.back(), point->GetPosition()), 1.0f) << name << " lies on a walkable cell";
  }

  // The camera follows the Hero out of each camera into the next: from the yard by the
  // barn's outside into the barn, to the peg at its back, and out down the lane to the
  // well. A switch waits two seconds after the last one, so a short stretch of a walk
  // may pass a camera by; where each walk ends is fixed.
  scenes->SetCamera(0);
  scenes->SetCameraEntity(heroIndex);
  game.SetTimeScale(4);
  std::vector<int> toBarn{0}, intoBarn{1}, toPeg{2}, toWell{3};
  ASSERT_TRUE(WalkRecordingCameras(game, *hero, "BarnStep", &toBarn)) << qmtest::LogText();
  EXPECT_EQ(toBarn, (std::vector<int>{0, 1})) << "across the yard to the barn";
  ASSERT_TRUE(WalkRecordingCameras(game, *hero, "BarnInside", &intoBarn)) << qmtest::LogText();
  EXPECT_EQ(intoBarn, (std::vector<int>{1, 2})) << "into the barn through its door";
  ASSERT_TRUE(WalkRecordingCameras(game, *hero, "Peg", &toPeg)) << qmtest::LogText();
  EXPECT_EQ(toPeg, (std::vector<int>{2, 3})) << "from the door to the back of the barn";
  ASSERT_TRUE(WalkRecordingCameras(game, *hero, "WellFront", &toWell)) << qmtest::LogText();
  ASSERT_GE(toWell.size(), 3u);
  EXPECT_EQ(toWell.back(), 5) << "at the well";
  EXPECT_EQ(toWell[toWell.size() - 2], 4) << "down the lane, out of the yard's cameras";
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
