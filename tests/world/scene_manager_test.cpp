// The game scene manager: loading and clearing scenes, camera switching with the stored
// depth image, camera following and automatic selection, effects, movable objects, and
// the order in which entities are handed to the depth redraw.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/binary_reader.h"
#include "scene_fixtures.h"
#include "world/scene_scripts.h"

using namespace scene_test;

namespace {

// Exercises the scene manager against scenes, pictures and depth files that the tests write to
// disk, and reads the outcome from its getters, the log text and the engine's draw queues. A
// typical test builds a SceneData, writes it with its files, calls LoadScene and then SetCamera,
// because loading alone makes no camera current. Decoding and scaling of depth images are checked
// first, on data in memory. The recorder below takes the place of the script runner and keeps runs
// and resets in one list, so their relative order can be compared.
class RecordingScripts : public SceneScriptRunner {
 public:
  bool RunScript(std::uint32_t kind, const std::string& name) override {
    runs.push_back(std::to_string(kind) + ":" + name);
    return true;
  }
  void ResetRunningState() override { runs.push_back("reset"); }
  std::vector<std::string> runs;
};

// ---------------------------------------------------------------------------- .zbf

std::vector<std::uint8_t> DepthBytes(float version, float width, float height, std::size_t values) {
  // The header is three floats, 12 bytes, and the values follow it. The value count is independent
  // of width and height, so a header can be made to disagree with the length. Value i is simply i,
  // which makes the order visible after decoding.
  BinaryWriter w;
  w.F32(version);
  w.F32(width);
  w.F32(height);
  for (std::size_t i = 0; i < values; ++i) w.F32(static_cast<float>(i));
  return w.bytes();
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST(DepthFile, RefusesBadHeadersAndSizes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Several cases would pass a check of the product alone: -3 x -2 and 1.5 x 4 both give 6, the
  // number of values present. The zero size has exactly the right length for its header and is
  // still refused. The cut header ends at byte 6, in the middle of the second float.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    DepthFileError expected;
  } cases[] = {
      {"valid 3 x 2", DepthBytes(1, 3, 2, 6), DepthFileError::None},
      {"version 2.0", DepthBytes(2, 3, 2, 6), DepthFileError::Version},
      {"one value short", DepthBytes(1, 3, 2, 5), DepthFileError::Size},
      {"one value too many", DepthBytes(1, 3, 2, 7), DepthFileError::Size},
      {"header cut", Cut(DepthBytes(1, 3, 2, 0), 6), DepthFileError::Size},
      {"empty", {}, DepthFileError::Size},
      {"negative width", DepthBytes(1, -3, -2, 6), DepthFileError::Size},
      {"NaN height", DepthBytes(1, 3, nan, 6), DepthFileError::Size},
      {"fractional width", DepthBytes(1, 1.5f, 4, 6), DepthFileError::Size},
      {"zero size", DepthBytes(1, 0, 0, 0), DepthFileError::Size},
      {"huge", DepthBytes(1, 1e9f, 1e9f, 6), DepthFileError::Size},
  };
  for (const Case& c : cases) {
    DepthImage image;
    // A marker that no case has as its width, so any write to the output by a refused file shows
    // up.
    image.width = 7;
    EXPECT_EQ(DecodeDepthFile(c.bytes, &image), c.expected) << c.name;
    if (c.expected != DepthFileError::None) {
      EXPECT_EQ(image.width, 7) << c.name << ": a refused file changed the output";
    }
  }
  DepthImage image;
  ASSERT_EQ(DecodeDepthFile(DepthBytes(1, 3, 2, 6), &image), DepthFileError::None);
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.values, (std::vector<float>{0, 1, 2, 3, 4, 5}));  // top row first
}

TEST(DepthFile, ScalesByNearestSample) {
  DepthImage small{2, 2, {1, 2, 3, 4}};
  // Doubling both sides turns each sample into a 2 x 2 block, so the first row 1 2 becomes 1 1 2 2
  // and appears twice.
  DepthImage big = ScaleDepthImage(small, 4, 4);
  EXPECT_EQ(big.values, (std::vector<float>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
  DepthImage back = ScaleDepthImage(big, 2, 2);
  EXPECT_EQ(back.values, small.values);
  // Shrinking 3 columns to 2 shows how positions round: target column 1 maps to 1 * 3 / 2 = 1.5
  // and takes source column 1, value 2, not the last one.
  DepthImage odd = ScaleDepthImage(DepthImage{3, 1, {1, 2, 3}}, 2, 1);
  EXPECT_EQ(odd.values, (std::vector<float>{1, 2}));
}

// ---------------------------------------------------------------------------- cameras

class SceneManagerTest : public SceneTest {};

TEST_F(SceneManagerTest, DepthIsProjectedAndOneAtOrBeyondFar) {
  SceneData s = BaseScene();
  s.cameras.push_back(MakeCamera(0, {0, 0, 0}, 60, 1000));
  WriteScene("Scenes/S.scn", s);
  WriteBackground("Scenes/Cam0.png");
  // One value each for the near plane, a point between, the far distance and beyond it. Four
  // columns stretched to 640 give 160 columns per value, hence the indexes 0, 160, 320 and 480
  // below.
  DepthImage depth{4, 1, {10, 100, 1000, 5000}};
  std::filesystem::create_directories("Scenes");
  qmtest::WriteBytes("Scenes/Cam0.zbf", EncodeDepthFile(depth));
  ASSERT_TRUE(scenes->LoadScene("Scenes/S.scn"));
  scenes->SetCamera(0);
  Image* background = scenes->background();
  ASSERT_NE(background, nullptr);
  ASSERT_NE(background->depthValues(), nullptr);
  // Scaled to the frame, nearest sample: columns 0..159 hold the first value.
  ASSERT_EQ(background->depthWidth(), 640);
  ASSERT_EQ(background->depthHeight(), 480);
  const float* v = background->depthValues();
  Camera* camera = scenes->GetRenderCamera();
  // The expected value comes from projecting a real point 100 units ahead of the camera, so stored
  // depths are held to the same scale as drawn geometry.
  const Vector3 at100 =
      Project(*camera, camera->GetFrame()->GetWorldMatrix().TransformPoint({0, 0, 100}), 640, 480);
  EXPECT_NEAR(v[0], 0.0f, 1e-5f) << "the near plane projects to 0";
  EXPECT_NEAR(v[160], at100.z, 1e-5f) << "a distance projects like a point at that depth";
  EXPECT_EQ(v[320], 1.0f) << "the far distance itself";
  EXPECT_EQ(v[480], 1.0f) << "beyond the far distance";
  // The last pixel of the frame: the single source row must have been repeated down to row 479.
  EXPECT_EQ(v[639 + 479 * 640], 1.0f);
}

// A downloaded game's scene naming a picture and a depth file outside its folder, by an
// absolute name and by climbing out: nothing outside is read or drawn, and the camera
// stays usable; a camera whose files lie inside shows its picture.
TEST_F(SceneManagerTest, PicturesOutsideTheGameFolderAreNeitherReadNorDrawn) {
  namespace fs = std::filesystem;
  // The random suffix gives each run its own folder, so leftovers or a parallel run do not
  // interfere.
  const fs::path outside =
      fs::temp_directory_path() / ("qm_outside_" + std::to_string(std::random_device{}()));
  // Both files exist and are well formed, so an absent background can only come from the refusal
  // and not from a missing or broken file.
  WriteBackground((outside / "Pic.png").string());
  WriteDepth((outside / "Pic.zbf").string(), 640, 480, 500);
  const std::string climbing = fs::relative(outside, fs::current_path()).string() + "/Pic";
  // The case is only meaningful if the relative name really begins by climbing out of the current
  // folder.
  ASSERT_EQ(climbing.rfind("..", 0), 0u) << climbing;
  SceneData s = BaseScene();
  s.cameras.push_back(MakeCamera(0, {0, 0, 0}));
  s.cameras[0].renderFile = (outside / "Pic.png").string();
  s.cameras[0].depthFile = (outside / "Pic.zbf").string();
  s.cameras.push_back(MakeCamera(1, {0, 0, 100}));
  s.cameras[1].renderFile = climbing + ".png";
  s.cameras[1].depthFile = climbing + ".zbf";
  s.cameras.push_back(MakeCamera(2, {0, 0, 200}));
  WriteScene("Scenes/S.scn", s);
  WriteBackground("Scenes/Cam2.png");
  WriteDepth("Scenes/Cam2.zbf", 640, 480, 500);
  ASSERT_TRUE(scenes->LoadScene("Scenes/S.scn"));
  for (int camera : {0, 1}) {
    scenes->SetCamera(camera);
    EXPECT_EQ(scenes->GetCamera(), camera);
    EXPECT_EQ(scenes->background(), nullptr) << "camera " << camera;
    // A frame is also drawn, so that an image made late, at drawing time, would be counted too.
    scenes->Render();
    EXPECT_EQ(engine->imageCount(), 0u) << "camera " << camera << ": an image was made";
    // Picture and depth file are refused separately, each with its own log line; one refusal does
    // not stand for both.
    for (const std::string& file : {s.cameras[camera].renderFile, s.cameras[camera].depthFile}) {
      EXPECT_NE(qmtest::LogText().find("[VFS]: ERROR File outside the game folder refused: " + file),
                std::string::npos)
          << file << "\n"
          << qmtest::LogText();
    }
  }
  EXPECT_EQ(qmtest::LogText().find("Opening file: " + outside.string()), std::string::npos);
  // The counterpart within the same scene: the two refused cameras must not keep a later one from
  // showing its picture and depth.
  scenes->SetCamera(2);
  ASSERT_NE(scenes->background(), nullptr);
  EXPECT_NE(scenes->background()->depthValues(), nullptr);
  fs::remove_all(outside);
}

TEST_F(SceneManagerTest, SelectingTheCurrentCameraAgainReloadsNothing) {
  SceneData s = BaseScene();
  s.cameras.push_back(MakeCamera(0, {0, 0, 0}));
  s.cameras.push_back(MakeCamera(1, {0, 0, 100}));
  WriteScene("Scenes/S.scn", s);
  WriteBackground("Scenes/Cam0.png");
  WriteBackground("Scenes/Cam1.png");
  WriteDepth("Scenes/Cam0.zbf", 640, 480, 500);
  WriteDepth("Scenes/Cam1.zbf", 640, 480, 500);
  ASSERT_TRUE(scenes->LoadScene("Scenes/S.scn"));
  EXPECT_EQ(scenes->GetCamera(), -1) << "loading alone makes no camera current";
  scenes->SetCamera(0);
  Image* first = scenes->background();
  const float* depth = first->depthValues();
  // With the files gone a second load could not succeed, so an unchanged image and depth pointer
  // after the next SetCamera prove that nothing was read again.
  std::filesystem::remove("Scenes/Cam0.png");
  std::filesystem::remove("Scenes/Cam0.zbf");
  scenes->SetCamera(0);
  EXPECT_EQ(scenes->background(), first);
  EXPECT_EQ(first->depthValues(), depth);
  EXPECT_EQ(qmtest::CountOf(qmtest::LogText(), "Current scene camera: 0"), 1u);
  EXPECT_EQ(engine->imageCount(), 1u);
  // A real change of camera makes a new image and releases the old one, so the count stays at 1;
  // pointers taken from the old background must not be used after this.
  scenes->SetCamera(1);
  EXPECT_EQ(engine->imageCount(), 1u) << "the previous background is released";
  EXPECT_NE(qmtest::LogText().find("Current scene camera: 1"), std::string::npos);
}

TEST_F(SceneManagerTest, BadDepthFilesLeaveTheCameraUsableWithoutDepth) {
  struct Case {
    const char* name;
    // Puts the depth file into the state under test. The cases share one path and run in order,
    // and each writer replaces or removes what the previous one left.
    std::function<void()> write;
    const char* message;
  } cases[] = {
      {"version 2.0", [] { WriteDepth("Scenes/Cam0.zbf", 640, 480, 5, 2.0f); },
       "ERROR Invalid .zbf version: Scenes/Cam0.zbf"},
      {"truncated",
       [] {
         WriteDepth("Scenes/Cam0.zbf", 640, 480, 5);
         std::filesystem::resize_file("Scenes/Cam0.zbf", 1000);
       },
       "ERROR Invalid .zbf file: Scenes/Cam0.zbf"},
      {"size says more",
       [] {
         WriteDepth("Scenes/Cam0.zbf", 641, 480, 5);
         // The header claims 641 columns while the length, 12 + 640 * 480 * 4 = 1228812 bytes,
         // fits 640, so header and length each look plausible alone.
         std::filesystem::resize_file("Scenes/Cam0.zbf", 12 + 640 * 480 * 4);
       },
       "ERROR Invalid .zbf file: Scenes/Cam0.zbf"},
      {"missing", [] { std::filesystem::remove("Scenes/Cam0.zbf"); },
       "ERROR Unable to open ZBuffer file: Scenes/Cam0.zbf"},
  };
  SceneData s = BaseScene();
  s.cameras.push_back(MakeCamera(0, {0, 0, 0}));
  WriteScene("Scenes/S.scn", s);
  WriteBackground("Scenes/Cam0.png");
  for (const Case& c : cases) {
    // Two cases expect the same message, so text left from an earlier case would hide a failure.
    qmtest::ClearLogText();
    c.write();
    // Loading again is needed in each round: selecting a camera that is already current reads no
    // files, so the new depth file would go unnoticed.
    ASSERT_TRUE(scenes->LoadScene("Scenes/S.scn"));
    scenes->SetCamera(0);
    const std::string log = qmtest::LogText();
    EXPECT_NE(log.find(c.message), std::string::npos) << c.name << "\n" << log;
    EXPECT_NE(log.find("ERROR Unable to setup the ZBuffer."), std::string::npos) << c.name;
    EXPECT_EQ(scenes->GetCamera(), 0) << c.name;
    ASSERT_NE(scenes->background(), nullptr) << c.name;
    EXPECT_EQ(scenes->background()->depthValues(), nullptr) << c.name;
  }
}

TEST_F(SceneManagerTest, MissingBackgroundKeepsTheCamera) {
  SceneData s = BaseScene();
  s.cameras.push_back(MakeCamera(0, {0, 0, 0}));
  WriteScene("Scenes/S.scn", s);
  // The depth file is valid here; the depth setup still fails because there is no background image
  // to carry it.
  WriteDepth("Scenes/Cam0.zbf", 640, 480, 5);
  ASSERT_TRUE(scenes->LoadScene("Scenes/S.scn"));
  scenes->SetCamera(0);
  EXPECT_EQ(scenes->GetCamera(), 0);
  EXPECT_EQ(scenes->background(), nullptr);
  const std::string log = qmtest::LogText();
  EXPECT_NE(log.find("ERROR Unable to load image: Scenes/Cam0.png"), std::string::npos) << log;
  EXPECT_NE(log.find("ERROR Unable to setup the ZBuffer."), std::string::npos);
  // Draws a whole frame without a background. Nothing is asserted after BeginScene; getting
  // through Render and RenderScene is the check.
  ASSERT_TRUE(engine->BeginScene(scenes->GetRenderCamera()));
  scenes->Render();
  engine->RenderScene();
}

// Camera 0 at the origin looking along +z with a 90 degree vertical field of view: at a
// depth of 1000 a point at height y projects to row 240 - 0.24 y.
TEST_F(SceneManagerTest, AutomaticSelectionTable) {
  SceneData s = BaseScene();
  s.cameras.push_back(MakeCamera(0, {0, 0, 0}));
  s.cameras.push_back(MakeCamera(1, {0, 0, 500}));
  s.cameras[1].autoSelect = 0;
  WriteScene("Scenes/S.scn", s);
  ASSERT_TRUE(scenes->LoadScene("Scenes/S.scn"));
  // The rows follow from the formula above: 240 - 0.24 * 962.5 = 9 is refused and 240 - 0.24 *
  // 954.2, about 11, is accepted, so the margin lies between them. With both cameras allowed, the
  // point at 1000 is 500 from the second and 1000 from the first. The last point projects to row
  // 120, well inside the picture. An expected -1 means that no camera is current.
  struct Case {
    const char* name;
    Vector3 point;
    bool secondAuto;
    int expected;
  } cases[] = {
      {"in front, centre", {0, 0, 1000}, false, 0},
      {"behind", {0, 0, -1000}, false, -1},
      {"row 9: inside by 9 pixels", {0, 962.5f, 1000}, false, -1},
      {"row 11: inside by 11 pixels", {0, 954.2f, 1000}, false, 0},
      {"two candidates: the nearer in front wins", {0, 0, 1000}, true, 1},
      {"second camera not auto-selected", {0, 0, 1000}, false, 0},
      {"only behind the second", {0, 0, 300}, true, 0},
      {"far from the axis: the fallback", {0, 2500, 5000}, false, 0},
  };
  for (const Case& c : cases) {
    // Set anew for each case, since the loaded camera keeps the value between cases.
    scenes->GetSceneLoader().GetCamera(1)->autoSelect = c.secondAuto;
    // The -1 for the second case, after 0 for the first, also shows that SelectCamera only returns
    // its choice and does not make it current.
    EXPECT_EQ(scenes->SelectCamera(c.point), c.expected) << c.name;
  }
  // Without candidates and without a fallback the current camera stays.
  scenes->SetCamera(1);
  // The point is behind both cameras and the last case left camera 1 out of automatic selection,
  // so 1 can only be the current camera.
  EXPECT_EQ(scenes->SelectCamera({0, 0, -1000}), 1);
}

TEST_F(SceneManagerTest, FollowingSwitchesAtMostEveryTwoSecondsAndOnlyWhileWalking) {
  LoadEntities({"Hero"});
  SceneData s = BaseScene();
  s.cameras.push_back(MakeCamera(0, {50, 100, -500}));
  s.cameras.push_back(MakeCamera(1, {150, 100, -500}));
  // The two cells name cameras 0 and 1; the hero's x of 50 lies in the first and 150 in the
  // second.
  s.networks.push_back(TwoCells(0, 1));
  WriteScene("Scenes/S.scn", s);
  ASSERT_TRUE(scenes->LoadScene("Scenes/S.scn"));
  entities->Activate(0);
  TestEntity* hero = GetEntity(0);
  scenes->SetCamera(0);
  scenes->SetCameraEntity(0);

  // Standing in cell 1 (camera 1) for ten seconds: no switch.
  hero->MoveTo({150, 0, 50});
  for (int i = 0; i < 100; ++i) scenes->Update(0.1f);
  EXPECT_EQ(scenes->GetCamera(), 0) << "an entity standing still never switches";

  // Walking back and forth across the cell border every frame.
  hero->SetState(kEntityWalking);
  std::vector<float> switches;
  int camera = scenes->GetCamera();
  float t = 0;
  for (int i = 0; i < 100; ++i) {
    // Even steps put the hero in the cell of camera 1 and odd steps in that of camera 0, so a
    // switch is wanted almost constantly and only the time limit holds it back.
    hero->MoveTo({i % 2 ? 50.0f : 150.0f, 0, 50});
    scenes->Update(0.1f);
    t += 0.1f;
    if (scenes->GetCamera() != camera) {
      camera = scenes->GetCamera();
      switches.push_back(t);
    }
  }
  // Without this the loop below could pass with nothing to compare. Ten seconds of walking leave
  // room for several switches two seconds apart.
  ASSERT_GE(switches.size(), 2u) << "a walking entity changes the camera";
  for (std::size_t i = 1; i < switches.size(); ++i) {
    // The small tolerance covers the rounding in t, which is a sum of many 0.1f steps. Only gaps
    // between switches are checked, not the delay before the first.
    EXPECT_GE(switches[i] - switches[i - 1], 2.0f - 1e-3f) << "switch " << i;
  }
}

TEST_F(SceneManagerTest, FadesAndFlashes) {
  scenes->FadeOut();
  EXPECT_FALSE(scenes->IsFadeEnded());
  // Eighths of a second add up exactly.
  for (int i = 0; i < 15; ++i) scenes->Update(0.125f);
  EXPECT_FALSE(scenes->IsFadeEnded()) << "1.875 s into a fade out";
  scenes->Update(0.125f);
  EXPECT_TRUE(scenes->IsFadeEnded());
  EXPECT_FLOAT_EQ(scenes->fadeLevel(), 1.0f);

  scenes->FadeIn();
  // Fading in takes twice as long as fading out: 32 steps of 0.125 make 4 s, and the level ends at
  // 0.
  for (int i = 0; i < 31; ++i) scenes->Update(0.125f);
  EXPECT_FALSE(scenes->IsFadeEnded()) << "3.875 s into a fade in";
  scenes->Update(0.125f);
  EXPECT_TRUE(scenes->IsFadeEnded());
  EXPECT_FLOAT_EQ(scenes->fadeLevel(), 0.0f);

  // The first argument is the duration in seconds, the others are the colour.
  scenes->Flash(0, 1, 1, 1);
  EXPECT_TRUE(scenes->IsFlashEnded()) << "a zero flash is ended at once";
  scenes->Flash(1, 1, 0, 0);
  EXPECT_FALSE(scenes->IsFlashEnded());
  scenes->Update(0.25f);
  // Opacity falls linearly: a quarter of the one second flash leaves 0.75. The next update
  // overshoots the end, 1.25 s in all, and must still end it.
  EXPECT_FLOAT_EQ(scenes->flashOpacity(), 0.75f);
  scenes->Update(1.0f);
  EXPECT_TRUE(scenes->IsFlashEnded());
}

TEST_F(SceneManagerTest, MovableObjects) {
  scenes->CreateObject("Cart", "Models/Cart.qmm", {1, 2, 3});
  // The first object must also keep its position, which the lookup under a third spelling
  // confirms.
  scenes->CreateObject("CART", "Models/Other.qmm", {7, 7, 7});
  EXPECT_EQ(scenes->ObjectCount(), 1u) << "a name in use, in any case, creates nothing";
  EXPECT_EQ(scenes->GetObjectPosition("cart"), (Vector3{1, 2, 3}));

  // A model that cannot be loaded still creates the entry and occupies the name; there is just no
  // model to hold the position given here.
  scenes->CreateObject("Ghost", "Models/missing.qmm", {5, 5, 5});
  EXPECT_EQ(scenes->ObjectCount(), 2u);
  EXPECT_EQ(scenes->GetObjectModel("Ghost"), nullptr);
  EXPECT_EQ(scenes->GetObjectPosition("Ghost"), Vector3{}) << "no model: the origin";
  EXPECT_EQ(scenes->GetObjectPosition("Nobody"), Vector3{});
  scenes->SetObjectVelocity("Nobody", {1, 1, 1});  // ignored

  scenes->SetObjectVelocity("Cart", {10, 0, 0});
  scenes->SetObjectRotVelocity("Cart", {0, 1, 0}, 1.0f);
  // Half a second at 10 units per second moves x from 1 to 6, and at 1 radian per second turns the
  // object by 0.5.
  scenes->Update(0.5f);
  const Vector3 p = scenes->GetObjectPosition("Cart");
  EXPECT_NEAR(p.x, 6, 1e-4f);
  EXPECT_NEAR(p.z, 3, 1e-4f);
  Vector3 axis;
  float angle = 0;
  scenes->GetObjectModel("Cart")->GetNode()->GetMatrix().GetAxisAngle(&axis, &angle);
  EXPECT_NEAR(angle, 0.5f, 1e-4f);
  scenes->SetObjectPosition("Cart", {0, 0, 0});
  scenes->GetObjectModel("Cart")->GetNode()->GetMatrix().GetAxisAngle(&axis, &angle);
  EXPECT_NEAR(angle, 0.0f, 1e-4f) << "positioning resets the rotation";

  scenes->DestroyObject("cArT");
  EXPECT_EQ(scenes->ObjectCount(), 1u);
  scenes->ClearScene();
  EXPECT_EQ(scenes->ObjectCount(), 0u);
}

TEST_F(SceneManagerTest, LoadPlacesEntitiesRunsTheSceneScriptAndClearForgetsPoints) {
  LoadEntities({"Hero", "Farmer", "Cat"});
  RecordingScripts scripts;
  scenes->SetScriptRunner(&scripts);
  SceneData s = BaseScene();
  s.cameras.push_back(MakeCamera(0, {0, 100, -500}));
  s.networks.push_back(TwoCells(0, 0));
  s.placements.push_back({"Hero", 0, 3});
  // The name differs in case from the loaded entity, and both numbers are 0xFFFFFFFF; the entity
  // must be found and activated all the same.
  s.placements.push_back({"farmer", 0xFFFFFFFF, 0xFFFFFFFF});
  SceneData::Light light;
  s.lights.push_back(light);
  WriteScene("Scenes/Yard.scn", s);
  entities->Activate(2);  // not in the scene: deactivated by the load
  ASSERT_TRUE(scenes->LoadScene("Scenes/Yard.scn"));

  // One load runs the script exactly once, under the scene file's name without folder and
  // extension.
  EXPECT_EQ(scripts.runs, (std::vector<std::string>{"4:Yard"}));
  EXPECT_TRUE(entities->IsActive(0));
  EXPECT_TRUE(entities->IsActive(1));
  EXPECT_FALSE(entities->IsActive(2));
  EXPECT_EQ(entities->GetPoint(0), nullptr) << "placed entities do not follow their point";
  EXPECT_EQ(entities->GetClump(0)->GetNode()->GetPosition(), (Vector3{100, 0, 100}));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 100);
  for (std::size_t i = 1; i < progress.size(); ++i) {
    // Each report must start over at 0, lie above 94 or exceed the previous one by more than 4:
    // after 10, a report of 15 passes and 14 fails.
    EXPECT_TRUE(progress[i] == 0 || progress[i] > 94 || progress[i] > progress[i - 1] + 4)
        << "step " << i << ": " << progress[i];
  }
  EXPECT_TRUE(scenes->GetSceneLoader().GetLight(0)->IsEnabled());
  PathNetwork* network = scenes->GetSceneLoader().networks().at(0);
  // The neighbours and the tree must be ready when LoadScene returns, without a further call.
  EXPECT_TRUE(network->neighboursComputed());
  EXPECT_NE(network->tree(), nullptr);

  // A script puts the hero on a point of this scene; the next scene must not see it.
  entities->PlaceOnPoint(0, network->points()[0].get());
  scenes->GetSceneLoader().GetCamera(0);
  scenes->ClearScene();
  EXPECT_EQ(entities->GetPoint(0), nullptr);
  EXPECT_FALSE(entities->IsActive(0));

  // A reset puts placed entities back on their start points and runs the script again.
  ASSERT_TRUE(scenes->LoadScene("Scenes/Yard.scn"));
  // The hero is moved off its start and an unplaced entity activated, so that the reset has
  // something to undo in both respects.
  GetEntity(0)->MoveTo({999, 0, 999});
  entities->Activate(2);
  // Drops the entry from the second load, leaving only what the reset itself causes.
  scripts.runs.clear();
  scenes->CreateObject("Cart", "Models/Cart.qmm", {});
  // The request is carried out by the next Update, not at once.
  scenes->RequestReset();
  scenes->Update(0.1f);
  EXPECT_EQ(entities->GetClump(0)->GetNode()->GetPosition(), (Vector3{100, 0, 100}));
  EXPECT_FALSE(entities->IsActive(2));
  EXPECT_EQ(scenes->ObjectCount(), 0u);
  // The running state is reset before the scene script starts; the other way round the reset would
  // hit the fresh run.
  EXPECT_EQ(scripts.runs, (std::vector<std::string>{"reset", "4:Yard"}));
  // After a reset the fade level is the same as at the end of a fade out.
  EXPECT_FLOAT_EQ(scenes->fadeLevel(), 1.0f);

  // A failed load leaves no scene.
  EXPECT_FALSE(scenes->LoadScene("Scenes/Missing.scn"));
  EXPECT_EQ(scenes->GetSceneLoader().CameraCount(), 0u);
  // The hero was active in the previous scene, so this shows that the failed load had already
  // cleared it.
  EXPECT_FALSE(entities->IsActive(0));
  // The recorder is local to this test while the scene manager belongs to the fixture, so it must
  // be detached before it goes out of scope.
  scenes->SetScriptRunner(nullptr);
}

TEST_F(SceneManagerTest, EntitiesGoToTheDepthRedrawFarthestFirst) {
  LoadEntities({"Near", "Far", "Middle", "Carried"});
  SceneData s = BaseScene();
  s.cameras.push_back(MakeCamera(0, {0, 0, 0}));
  WriteScene("Scenes/S.scn", s);
  WriteBackground("Scenes/Cam0.png");
  WriteDepth("Scenes/Cam0.zbf", 640, 480, 500);
  ASSERT_TRUE(scenes->LoadScene("Scenes/S.scn"));
  scenes->SetCamera(0);
  // Indexed like the entities above, and deliberately not in order of depth: the drawing order 1,
  // 2, 0 matches neither the index order nor its reverse. The carried entity is the farthest and
  // would come first if it were drawn.
  const float depths[] = {100, 900, 500, 1000};
  for (int i = 0; i < 4; ++i) {
    entities->Activate(i);
    GetEntity(i)->MoveTo({0, 0, depths[i]});
  }
  entities->SetOwner(3, "Near");  // carried: not drawn

  // Draws one frame and returns the clumps in queue order. The list is read after Render has
  // filled it and before RenderScene draws the frame.
  auto drawnOrder = [&] {
    std::vector<Clump*> order;
    EXPECT_TRUE(engine->BeginScene(scenes->GetRenderCamera()));
    scenes->Render();
    for (RenderObject* o : engine->opaqueList()) {
      // The kind is checked before the cast, because the opaque list can hold objects other than
      // model nodes.
      if (o->GetKind() == KindModelNode) order.push_back(static_cast<ModelNode*>(o)->GetOwner());
    }
    engine->RenderScene();
    return order;
  };
  std::vector<Clump*> order = drawnOrder();
  EXPECT_EQ(order,
            (std::vector<Clump*>{entities->GetClump(1), entities->GetClump(2), entities->GetClump(0)}));
  // The clump takes its depth image from the current background, so the link has to be gone once
  // the redraw is switched off.
  EXPECT_EQ(entities->GetClump(0)->GetDepthImage(), scenes->background());
  EXPECT_EQ(engine->imageList().size(), 1u);

  engine->SetZBufferImageEnabled(false);
  order = drawnOrder();
  // Only the number is checked here; the farthest-first order is asserted for the redraw alone.
  EXPECT_EQ(order.size(), 3u);
  EXPECT_EQ(entities->GetClump(0)->GetDepthImage(), nullptr) << "drawn at once, without the redraw";

  scenes->ClearScene();
  // The carried entity is included: clearing takes the clump from entities that were not drawn as
  // well.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetEntity(i)->GetClump(), nullptr);
}

TEST_F(SceneManagerTest, FadeAndFlashLayersDrawWithoutAScene) {
  scenes->FadeOut();
  // One second is half of the fade out, and the two second flash has just begun, so both layers
  // are partly visible and each must queue its own.
  scenes->Update(1.0f);
  scenes->Flash(2, 1, 0, 0);
  // GetRenderCamera must supply a usable camera even though no scene is loaded and none was
  // selected.
  ASSERT_TRUE(engine->BeginScene(scenes->GetRenderCamera()));
  scenes->Render();
  EXPECT_EQ(engine->screenList().size(), 2u);
  EXPECT_TRUE(engine->imageList().empty());
  engine->RenderScene();
}

}  // namespace

namespace {

TEST_F(SceneManagerTest, DebugDisplaysQueueTheirShapes) {
  LoadEntities({"Hero"});
  SceneData s = BaseScene();
  s.cameras.push_back(MakeCamera(0, {100, 300, -400}));
  s.networks.push_back(TwoCells(0, 0));
  SceneData::Area area;
  area.camera = 0;
  area.highX = area.highY = 0.5f;
  s.areas.push_back(area);
  // The same record is added a second time with only the camera changed, so the camera number
  // alone decides that one area is drawn and the other is not.
  area.camera = 1;  // another camera's: not drawn
  s.areas.push_back(area);
  WriteScene("Scenes/S.scn", s);
  ASSERT_TRUE(scenes->LoadScene("Scenes/S.scn"));
  scenes->SetCamera(0);
  entities->Activate(0);
  GetEntity(0)->MoveTo({50, 0, 50});

  // Draws one frame and returns the number of vertex buffers queued, while draws() collects the
  // counts of simple shapes. Those counts are cleared first, so each call reports its own frame
  // only.
  auto frame = [&] {
    engine->draws().clear();
    EXPECT_TRUE(engine->BeginScene(scenes->GetRenderCamera()));
    scenes->Render();
    std::size_t buffers = 0;
    // The comparison adds 1 for a match and 0 otherwise, which leaves other kinds in the list out
    // of the count.
    for (RenderObject* o : engine->vertexBufferList()) buffers += o->GetKind() == KindVertexBuffer;
    engine->RenderScene();
    return buffers;
  };
  frame();
  EXPECT_TRUE(engine->draws().empty()) << "no display is on at start";

  scenes->SetShowImageAreas(true);
  scenes->SetShowPathPoints(true);
  scenes->SetShowBoundingSpheres(true);
  scenes->SetShowScreenQuads(true);
  // Two cells with two buffers each make 4.
  EXPECT_EQ(frame(), 4u) << "each cell's outline and fill";
  EXPECT_EQ(engine->draws()["box"], 6) << "a box per path point";
  EXPECT_EQ(engine->draws()["filled"], 1) << "the current camera's area";
  EXPECT_EQ(engine->draws()["outline"], 2) << "the area's outline and the entity's screen quad";
  EXPECT_EQ(engine->draws()["circle"], 1) << "the entity's bounding sphere";

  // A scene change switches the area and path displays off.
  ASSERT_TRUE(scenes->LoadScene("Scenes/S.scn"));
  // Camera and entity are set up again after the load, so a display that was still on would have
  // something to draw.
  scenes->SetCamera(0);
  entities->Activate(0);
  EXPECT_EQ(frame(), 0u);
  EXPECT_EQ(engine->draws()["box"], 0);
  EXPECT_EQ(engine->draws()["filled"], 0);
}

}  // namespace
