// The imported demo character drawn by each driver, in its bind pose and half way
// through its walk, compared with the OpenGL driver's golden images (QM_UPDATE_GOLDEN=1
// rewrites them from the OpenGL run).
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/vfs.h"
#include "drivers/drivers.h"
#include "models/animation.h"
#include "models/clump.h"
#include "models/model_dictionary.h"
#include "models/skeleton.h"
#include "platform/window.h"
#include "render/engine.h"
#include "support/gl_engine.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr int kTolerance = 24;          // per channel
constexpr double kMaxDifferent = 0.01;  // share of pixels allowed beyond the tolerance

// Uses libpng's simplified reader in two steps: the first call parses the header, the last decodes
// the pixels. Returns false if either fails, and w and h are set as soon as the header has been
// read.
bool ReadPng(const std::string& path, std::vector<std::uint8_t>* rgba, int* w, int* h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Must be set before the size is computed, because PNG_IMAGE_SIZE depends on it. RGBA makes
  // every pixel four bytes whatever the file stores, which the i * 4 + c indexing in Compare
  // relies on.
  image.format = PNG_FORMAT_RGBA;
  rgba->resize(PNG_IMAGE_SIZE(image));
  *w = static_cast<int>(image.width);
  *h = static_cast<int>(image.height);
  return png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr) != 0;
}

class CharacterGl : public ::testing::TestWithParam<DriverType> {
 protected:
  void SetUp() override {
    CreateLog(true, true);
    CreateVfs(VfsNames::Any);  // the demo's built models
    RegisterModel3DDictionary();
    // A fatal failure inside a helper leaves only that helper; the macro also ends SetUp, so
    // nothing below runs on an engine that did not start.
    ASSERT_NO_FATAL_FAILURE(qmtest::StartEngine(&window_, GetParam()));
    engine_ = GetEngine();
    engine_->SetClearColor({0.2f, 0.3f, 0.4f, 1});
    Light* sun = engine_->GetLights()->CreateLight(kLightDirectional);
    sun->SetColour({1, 1, 1, 1});
    sun->SetEnabled(true);
    // Shining down and away from the camera onto the character's front.
    sun->GetFrame()->Rotate({1, 0, 0}, 0.6f, TransformMode::Set);
    sun->GetFrame()->Rotate({0, 1, 0}, 3.1415927f, TransformMode::Parent);
    engine_->GetLights()->SetAmbient({0.35f, 0.35f, 0.35f, 1});
    camera_ = CreateDriverCamera();
    camera_->SetNear(10);
  }

  // The camera circles the character at the height of its chest, looking slightly
  // down; yaw 0 is in front of it (it faces +z), pi / 2 on its right-hand side.
  void PlaceCamera(float yaw) {
    // The camera stands 230 units back along its own heading a, so it faces the y axis for every
    // yaw. Yaw 0 gives a = pi and the position (0, 160, 230); yaw pi / 2 gives (230, 160, 0).
    const float a = kPi + yaw;
    Frame* f = camera_->GetFrame();
    f->SetMatrix(Matrix());
    f->Rotate({0, 1, 0}, a, TransformMode::Set);
    f->SetPosition({-230 * std::sin(a), 160, -230 * std::cos(a)});
    // Local mode tilts about the camera's own x axis. About the world's x axis the same angle
    // would become a roll at yaw pi / 2.
    f->Rotate({1, 0, 0}, 0.2f, TransformMode::Local);
  }
  void TearDown() override {
    camera_.reset();
    qmtest::StopGlEngine(&window_);
  }

  // Leaves the frame unpresented, so that Compare can still read it back.
  void Draw(Clump* clump) {
    ASSERT_TRUE(engine_->BeginScene(camera_.get()));
    clump->Queue(camera_.get());
    engine_->RenderScene();
  }

  // Saves the drawn frame before looking at the golden image, so the .actual.png exists even when
  // the golden one is missing or has another size.
  void Compare(const std::string& name) {
    std::vector<std::uint8_t> got;
    int w = 0, h = 0;
    ASSERT_TRUE(engine_->ReadFrame(&got, &w, &h));
    // Comes after ReadFrame, since the back buffer's contents are undefined once it has been
    // swapped.
    engine_->Present();
    const std::string actual = name + ".actual.png";
    SavePngRgba(actual, w, h, got.data());
    const std::string golden = std::string(QM_SOURCE_DIR) + "/tests/models/golden/" + name + ".png";
    // Only whether the variable is set counts, not its value. The DirectX run goes on to compare
    // even then.
    if (std::getenv("QM_UPDATE_GOLDEN") && GetParam() == DriverType::OpenGL) {
      SavePngRgba(golden, w, h, got.data());
      return;
    }
    std::vector<std::uint8_t> want;
    int gw = 0, gh = 0;
    ASSERT_TRUE(ReadPng(golden, &want, &gw, &gh)) << "no golden image " << golden;
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    int different = 0, firstX = -1, firstY = -1;
    // Counts a pixel once, at its first channel that is off by more than the tolerance: a
    // difference of 24 passes, 25 counts. Alpha is left out.
    for (int i = 0; i < w * h; ++i) {
      for (int c = 0; c < 3; ++c) {
        if (std::abs(int(got[i * 4 + c]) - int(want[i * 4 + c])) > kTolerance) {
          if (firstX < 0) firstX = i % w, firstY = i / w;
          ++different;
          break;
        }
      }
    }
    std::printf("%s agreement with the OpenGL golden %s: %.2f %%\n",
                GetParam() == DriverType::OpenGL ? "OpenGL" : "DirectX", name.c_str(),
                100.0 * (1.0 - static_cast<double>(different) / (w * h)));
    EXPECT_LE(different, kMaxDifferent * w * h)
        << different << " pixels differ from " << golden << ", the first at (" << firstX << ", " << firstY
        << "); see " << actual;
  }

  std::unique_ptr<platform::Window> window_;
  Engine* engine_ = nullptr;
  std::unique_ptr<Camera> camera_;
};

TEST_P(CharacterGl, BindPoseAndMidWalk) {
  const std::string models = std::string(QM_GAME_DIR) + "/Models/";
  Clump* hero = engine_->LoadModel(models + "Hero.qmm");
  ASSERT_TRUE(hero) << "demo character missing; build demo_models";
  ASSERT_TRUE(hero->GetSkeleton());
  ASSERT_EQ(hero->GetNodeCount(), 1);
  EXPECT_TRUE(hero->GetModelNode(0)->IsTextured()) << "texture from Models/Textures/";
  const Sphere bounds = hero->GetBoundingSphere();
  EXPECT_GT(bounds.radius, 50.0f) << "imported at 180 units tall";
  EXPECT_NEAR(bounds.centre.y, 90.0f, 20.0f) << "standing on y = 0";
  PlaceCamera(0);
  Draw(hero);
  Compare("hero_bind");

  Animation* walk = engine_->LoadAnimation(models + "Anims/Hero_Walk.anm");
  ASSERT_TRUE(walk);
  hero->SetAnimation(walk, true);
  // A skeleton that refuses an animation holds none, so this pointer shows whether the walk was
  // accepted.
  ASSERT_EQ(hero->GetSkeleton()->GetAnimation(), walk);
  engine_->UpdateModels(walk->GetLength() * 0.5f);
  engine_->UpdateModels();
  PlaceCamera(kPi / 2);
  Draw(hero);
  Compare("hero_walk");
  engine_->ReleaseAnimation(walk);
}

INSTANTIATE_TEST_SUITE_P(Drivers, CharacterGl, ::testing::Values(DriverType::OpenGL, DriverType::DirectX),
                         [](const auto& info) {
                           return info.param == DriverType::OpenGL ? "OpenGL" : "DirectX";
                         });

}  // namespace
