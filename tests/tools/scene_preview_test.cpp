// qmtool scene preview: a small room seen from its camera, with a walkable cell, one
// that cannot be walked, named points, an image area and a placement drawn over a plain
// background, held to a golden picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qmtool_run.h"
#include "render/golden.h"
#include "support/png_file.h"
#include "world/scene_data.h"

namespace {

using qmtest::RunQmtool;

SceneData Room() {
  SceneData scene;
  scene.project = "Tutorial";
  SceneData::Camera camera;
  camera.name = "Room";
  camera.position = {0, 300, -500};
  camera.axis = {1, 0, 0};
  camera.angle = 0.5f;
  camera.fieldOfView = 45;
  camera.nearClip = 10;
  camera.farClip = 5000;
  camera.renderFile = "Scenes/Room.png";
  camera.depthFile = "Scenes/Room.zbf";
  scene.cameras.push_back(camera);
  SceneData::Network floor;
  floor.name = "Floor";
  const float xs[] = {-200, 0, 200};
  const float zs[] = {0, 200, 400};
  for (std::uint32_t i = 0; i < 9; ++i) {
    SceneData::Point p;
    p.number = i;
    p.position = {xs[i % 3], 0, zs[i / 3]};
    if (i == 4) p.name = "Middle";
    floor.points.push_back(p);
  }
  SceneData::Point door;
  door.number = 9;
  door.name = "Door";
  door.position = {100, 0, 300};
  floor.points.push_back(door);
  floor.cells.push_back({0, 0, {0, 3, 4, 1}});
  floor.cells.push_back({1, 0, {1, 4, 5, 2}});
  floor.cells.push_back({2, 0, {4, 7, 8, 5}});
  floor.cells.push_back({3, 0, {3, 6, 7}});
  floor.cells.push_back({4, 0, {6, 7}});  // two corners: not walkable
  scene.networks.push_back(floor);
  SceneData::Area area;
  area.name = "Window";
  area.camera = 0;
  area.lowX = 0.6f, area.lowY = 0.1f, area.highX = 0.9f, area.highY = 0.35f;
  scene.areas.push_back(area);
  scene.placements.push_back({"Hero", 0, 4});
  return scene;
}

TEST(ScenePreviewTest, TheFloorPointsAreasAndPlacementsOverTheBackground) {
  std::filesystem::create_directories("game/Scenes");
  const std::vector<std::uint8_t> grey(320 * 240 * 4, 96);
  ASSERT_TRUE(SavePngRgba("game/Scenes/Room.png", 320, 240, grey.data()));
  const std::vector<std::uint8_t> scene = EncodeScene(Room());
  qmtest::WriteFile("game/Scenes/Room.scn", std::string(scene.begin(), scene.end()));

  const qmtest::ToolRun run = RunQmtool("scene preview game/Scenes/Room.scn Room preview.png");
  ASSERT_EQ(run.status, 0) << run.output;
  Image image;
  ASSERT_TRUE(qmtest::LoadPngFile("preview.png", &image));
  Frame32 frame{image.GetWidth(), image.GetHeight(), image.ToRgba()};
  EXPECT_TRUE(MatchesGolden(frame, "scene_preview", 0, "tools"));

  // The camera by its number; a camera the scene does not have is named with the ones it has.
  EXPECT_EQ(RunQmtool("scene preview game/Scenes/Room.scn 0 again.png").status, 0);
  const qmtest::ToolRun wrong = RunQmtool("scene preview game/Scenes/Room.scn Hall x.png");
  EXPECT_NE(wrong.status, 0);
  EXPECT_NE(wrong.output.find("no camera Hall (the scene has Room)"), std::string::npos) << wrong.output;
}

}  // namespace
