// The demo Hero in the baked farm yard on each real driver: where the yard's baked depth
// is nearer than the character, the painted scenery covers it, pixel for pixel; without
// the depth test the whole character shows. The OpenGL driver compares the background
// with one depth per model node (its redraw), the Direct3D driver with each pixel's own
// depth (the depth reference copied into the depth buffer).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/module.h"
#include "drivers/drivers.h"
#include "models/clump.h"
#include "models/model_dictionary.h"
#include "platform/window.h"
#include "render/d3d9/engine_directx.h"
#include "render/golden.h"
#include "scene_fixtures.h"
#include "support/gl_engine.h"
#include "world/game_entity.h"

using namespace scene_test;

namespace {

// A frame read back from the engine; Same compares one pixel's colour.
struct Shot : Frame32 {
  bool Same(const Shot& o, int x, int y, int tolerance = 2) const {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(At(x, y)[c]) - int(o.At(x, y)[c])) > tolerance) return false;
    }
    return true;
  }
};

class SceneGl : public ::testing::TestWithParam<DriverType> {
 protected:
  void SetUp() override {
    ReleaseLog();
    CreateLog(true, true);
    CreateModule<Vfs>(nullptr, nullptr, std::string(QM_GAME_DIR "/"));
    RegisterModel3DDictionary();
    ASSERT_NO_FATAL_FAILURE(qmtest::StartEngine(&window_, GetParam()));
    engine_ = GetEngine();
    entities_ = &CreateEntityManager(modules_);
    InstallGameEntities(*entities_, EntityServices{engine_, nullptr, nullptr});
    ASSERT_TRUE(entities_->LoadFromMemory(EntityManager::Encode(std::vector<EntityRecord>{
        {"Hero", {}, "Models/Hero.qmm", 0, {}, "", 1}, {"Farmer", {}, "Models/Farmer.qmm", 1, {}, "", 1}})));
    scenes_ = std::make_unique<GameSceneManager>();
    scenes_->SetProjectName("Demo");
    scenes_->SetProgressReporter(nullptr);
    ASSERT_TRUE(scenes_->LoadScene("Scenes/Farm.scn")) << qmtest::LogText();
    scenes_->SetCamera(0);
    ASSERT_NE(scenes_->background(), nullptr);
    if (GetParam() == DriverType::OpenGL) {
      ASSERT_NE(scenes_->background()->depthValues(), nullptr) << qmtest::LogText();
    } else {
      ASSERT_TRUE(engine_->GetRefZBufferEnabled()) << qmtest::LogText();
    }
  }
  void TearDown() override {
    scenes_.reset();
    modules_.ReleaseAll();
    qmtest::StopGlEngine(&window_);
    ReleaseVfs();
  }

  Shot Draw() {
    Shot shot;
    EXPECT_TRUE(engine_->BeginScene(scenes_->GetRenderCamera()));
    scenes_->Render();
    engine_->RenderScene();
    EXPECT_TRUE(engine_->ReadFrame(&shot.rgba, &shot.width, &shot.height));
    engine_->Present();
    return shot;
  }

  std::unique_ptr<platform::Window> window_;
  ModuleStack modules_;
  Engine* engine_ = nullptr;
  EntityManager* entities_ = nullptr;
  std::unique_ptr<GameSceneManager> scenes_;
};

TEST_P(SceneGl, HeroHalfBehindTheBakedWall) {
  // The stone wall ends at x = 500 between z 140 and 170; the Hero stands behind its end.
  entities_->Deactivate(1);
  Clump* hero = entities_->GetClump(0);
  ASSERT_NE(hero, nullptr);
  Matrix place;
  place.SetTranslation({500, 0, 230});
  hero->GetNode()->SetMatrix(place);

  entities_->Deactivate(0);
  const Shot background = Draw();
  entities_->Activate(0);
  hero = entities_->GetClump(0);
  hero->GetNode()->SetMatrix(place);
  const Shot hidden = Draw();
  engine_->SetZBufferImageEnabled(false);
  const Shot whole = Draw();
  engine_->SetZBufferImageEnabled(true);
  ASSERT_EQ(hidden.width, 640);
  ASSERT_EQ(hidden.height, 480);

  // The reference depth and rectangle of each of the character's nodes, as the driver
  // takes them: the sphere's corners along the camera's axes and the point half a
  // radius in front of its centre.
  Camera* camera = scenes_->GetRenderCamera();
  const Matrix view = camera->GetFrame()->GetWorldMatrix();
  ASSERT_EQ(hero->GetNodeCount(hero->GetChosenLevel()), 1) << "one node: one reference depth";
  const Sphere s = hero->GetModelNode(hero->GetChosenLevel(), 0)->GetBoundingSphere();
  Vector3 a, b, d, nearest, farthest;
  engine_->ProjectToScreen(&a, s.centre + (view.GetRow(0) + view.GetRow(1)) * s.radius, camera);
  engine_->ProjectToScreen(&b, s.centre - (view.GetRow(0) + view.GetRow(1)) * s.radius, camera);
  engine_->ProjectToScreen(&d, s.centre - view.GetRow(2) * (0.5f * s.radius), camera);
  engine_->ProjectToScreen(&nearest, s.centre - view.GetRow(2) * s.radius, camera);
  engine_->ProjectToScreen(&farthest, s.centre + view.GetRow(2) * s.radius, camera);
  const bool perPixel = GetParam() == DriverType::DirectX;
  const int x0 = std::max(0, int(std::min(a.x, b.x))), x1 = std::min(639, int(std::max(a.x, b.x)));
  const int y0 = std::max(0, int(std::min(a.y, b.y))), y1 = std::min(479, int(std::max(a.y, b.y)));
  // The depth the driver compares with: the background's values, or the reference
  // depth surface.
  std::vector<float> depthCopy;
  const float* depth = scenes_->background()->depthValues();
  int depthWidth = scenes_->background()->depthWidth();
  if (perPixel) {
    const d3d9::Surface* reference = dynamic_cast<EngineDirectX&>(engine_->GetDriver()).refDepthSurface();
    ASSERT_NE(reference, nullptr);
    for (std::uint32_t p : reference->pixels()) depthCopy.push_back(static_cast<float>(p >> 8) / 0xFFFFFF);
    depth = depthCopy.data();
    depthWidth = reference->width();
  }

  int character = 0, covered = 0, shown = 0, wrong = 0;
  std::string first;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (whole.Same(background, x, y, 0)) continue;  // not the character
      ++character;
      const bool inRect = x >= x0 && x <= x1 && y >= y0 && y <= y1;
      EXPECT_TRUE(inRect) << "character pixel (" << x << "," << y << ") outside its rectangle";
      const float stored = depth[static_cast<std::size_t>(y) * static_cast<std::size_t>(depthWidth) +
                                 static_cast<std::size_t>(x)];
      bool ok;
      if (!perPixel) {
        const bool nearer = stored <= d.z;
        ok = nearer ? hidden.Same(background, x, y) : hidden.Same(whole, x, y);
        covered += nearer;
        shown += !nearer;
      } else {
        // Each pixel's own depth lies within the character's sphere: scenery nearer
        // than all of it covers, farther than all of it never does.
        const bool isScenery = hidden.Same(background, x, y), isCharacter = hidden.Same(whole, x, y);
        ok = (isScenery || isCharacter) && !(stored < nearest.z && !isScenery) &&
             !(stored > farthest.z && !isCharacter);
        covered += isScenery && !isCharacter;
        shown += isCharacter;
      }
      if (!ok && wrong++ == 0) first = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  }
  EXPECT_EQ(wrong, 0) << "first: " << first;
  EXPECT_GT(character, 500) << "the Hero is on screen";
  EXPECT_GT(covered, 50) << "the wall covers part of the Hero";
  EXPECT_GT(shown, 50) << "the rest of the Hero shows";

  // Down a column just left of the wall's end: the character above the wall, the wall's
  // paint below; and just right of it the character all the way down.
  Vector3 edge;
  engine_->ProjectToScreen(&edge, {500, 90, 140}, camera);
  const int left = int(edge.x) - 4, right = int(edge.x) + 4;
  int leftShown = 0, leftCovered = 0, rightCovered = 0;
  for (int y = y0; y <= y1; ++y) {
    if (!whole.Same(background, left, y, 0)) {
      hidden.Same(whole, left, y) ? ++leftShown : ++leftCovered;
    }
    if (!whole.Same(background, right, y, 0) && !hidden.Same(whole, right, y)) ++rightCovered;
  }
  EXPECT_GT(leftShown, 0) << "column " << left << ": the Hero above the wall";
  EXPECT_GT(leftCovered, 0) << "column " << left << ": the wall over the Hero";
  EXPECT_EQ(rightCovered, 0) << "column " << right << ": nothing in front of the Hero";

  if (!perPixel) {
    EXPECT_TRUE(MatchesGolden(hidden, "hero_behind_wall", 8, "world"));
    EXPECT_TRUE(MatchesGolden(whole, "hero_whole", 8, "world"));
  } else {
    // The whole character is what the OpenGL frame shows; hidden, the two depth tests
    // differ where the wall's depth lies within the character's.
    const double whole_ = GoldenAgreement(whole, "hero_whole", 8, "world");
    const double hidden_ = GoldenAgreement(hidden, "hero_behind_wall", 8, "world");
    std::printf("agreement with the OpenGL frames: hero_whole %.2f %%, hero_behind_wall %.2f %%\n",
                whole_ * 100, hidden_ * 100);
    EXPECT_GE(whole_, 0.99);
    EXPECT_GE(hidden_, 0.99);
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, SceneGl, ::testing::Values(DriverType::OpenGL, DriverType::DirectX),
                         [](const auto& info) {
                           return info.param == DriverType::OpenGL ? "OpenGL" : "DirectX";
                         });

}  // namespace

namespace {

TEST_P(SceneGl, PickingFindsTheYardFloorUnderAPixel) {
  Camera* camera = scenes_->GetRenderCamera();
  struct Case {
    const char* name;
    Vector3 floor;
  } cases[] = {{"gate", {0, 0, 200}}, {"well", {400, 0, 400}}, {"front right", {850, 0, -50}}};
  for (const Case& c : cases) {
    Vector3 screen;
    engine_->ProjectToScreen(&screen, c.floor, camera);
    Vector3 picked;
    ASSERT_TRUE(scenes_->PickFloorPoint(screen.x, screen.y, &picked)) << c.name;
    EXPECT_LT(Distance(picked, c.floor), 1.0f) << c.name;
    const Segment ray = scenes_->PickRay(screen.x, screen.y);
    EXPECT_LT(Distance(ray.start, camera->GetFrame()->GetPosition()), camera->GetNear() * 2) << c.name;
  }
  Vector3 picked;
  EXPECT_FALSE(scenes_->PickFloorPoint(320, 2, &picked)) << "the sky holds no floor";
}

}  // namespace
