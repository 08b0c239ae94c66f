/*
 * Checks the engine's own work without a real graphics device: sorting submitted objects into
 * lists, culling, pass order, counters, caches and frame timing. Most tests begin a scene, submit
 * objects, look at the queued lists, and read the counters or the recorded passes and draws after
 * RenderScene. The null engine behind the fixture records what would have been drawn. Engine
 * creation, the transparent sort and camera movement are tested without the fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cmath>

#include "core/module.h"
#include "drivers/drivers.h"
#include "render/engine.h"
#include "render/null_engine.h"
#include "render/null_engine_test.h"

namespace {

// The camera is a member because BeginScene takes its address, so it stays alive for the whole
// test.
class EngineTest : public NullEngineTest {
 protected:
  Camera camera_;  // at the origin looking along +z
};

TEST(EngineCreation, SecondCreateKeepsTheFirstEngine) {
  ASSERT_TRUE(CreateEngine(DriverType::OpenGL));
  Engine* first = GetEngine();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetDriverType(), DriverType::OpenGL);
  // A second call reports success but changes nothing: the engine and its driver type stay as they
  // were. Switching drivers means calling DestroyEngine first.
  EXPECT_TRUE(CreateEngine(DriverType::DirectX));
  EXPECT_EQ(GetEngine(), first);
  EXPECT_EQ(GetEngine()->GetDriverType(), DriverType::OpenGL);
  DestroyEngine();
  EXPECT_EQ(GetEngine(), nullptr);
  EXPECT_EQ(CreateDriverImage(), nullptr) << "factories answer null without an engine";
}

TEST_F(EngineTest, CountersQueuedVersusDrawnWithCulledNodes) {
  // The camera looks along +z with its far plane at 1000. The node at z = 10 is in view, the one
  // at -10 is behind the camera and the one at 5000 is too far away.
  TestModelNode visible({0, 0, 10}, 1), behind({0, 0, -10}, 1), farAway({0, 0, 5000}, 1);
  TestModelNode sky({0, 0, 10}, 1);
  sky.sky = true;
  ASSERT_TRUE(engine_->BeginScene(&camera_));
  engine_->Submit(&visible);
  engine_->Submit(&behind);
  engine_->Submit(&farAway);
  engine_->Submit(&sky);
  engine_->AddFilledRect({0, 0}, {10, 10}, {1, 0, 0, 1});
  engine_->AddLine({0, 0, 1}, {1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1});
  engine_->AddQuad({0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}, {1, 1, 1, 0.5f});
  engine_->RenderScene();
  const RenderStats& s = engine_->stats();
  // Four nodes, the rectangle, the line and the quad. The sky node has its own queue, which is why
  // the opaque count below is 3 and not 4.
  EXPECT_EQ(s[kStatSubmitted], 7u);
  EXPECT_EQ(s[kStatOpaqueQueued], 3u) << "culled nodes still count as queued";
  EXPECT_EQ(s[kStatOpaqueDrawn], 1u);
  EXPECT_EQ(s[kStatSkyQueued], 1u);
  EXPECT_EQ(s[kStatSkyDrawn], 1u);
  EXPECT_EQ(s[kStatScreenQueued], 1u);
  EXPECT_EQ(s[kStatScreenDrawn], 1u);
  EXPECT_EQ(s[kStatVertexBufferQueued], 1u);
  EXPECT_EQ(s[kStatVertexBufferDrawn], 1u);
  EXPECT_EQ(s[kStatAlphaQueued], 1u) << "a quad with alpha below 1 is sorted";
  EXPECT_EQ(s[kStatAlphaDrawn], 1u);
  EXPECT_EQ(engine_->draws["quad"], 1);
  EXPECT_EQ(engine_->draws["filled"], 1);
  EXPECT_EQ(engine_->draws["line"], 1);
}

TEST_F(EngineTest, ImagesSwitchedOffAreQueuedButNotDrawn) {
  Image image;
  for (bool enabled : {true, false}) {
    engine_->SetImagesEnabled(enabled);
    // The list of passes grows from scene to scene, so the first round's image pass would still be
    // found in the second.
    engine_->passes.clear();
    ASSERT_TRUE(engine_->BeginScene(&camera_));
    engine_->Submit(&image);
    engine_->RenderScene();
    EXPECT_EQ(engine_->stats()[kStatOpaqueQueued], 1u);
    EXPECT_EQ(engine_->stats()[kStatOpaqueDrawn], enabled ? 1u : 0u);
    bool imagePass =
        std::find(engine_->passes.begin(), engine_->passes.end(), kPassImages) != engine_->passes.end();
    EXPECT_EQ(imagePass, enabled);
  }
}

TEST_F(EngineTest, PassOrderAndNoSkyPassWithoutSky) {
  ASSERT_TRUE(engine_->BeginScene(&camera_));
  engine_->AddFilledRect({0, 0}, {1, 1}, {1, 1, 1, 1});
  engine_->RenderScene();
  // The opaque, blended and sorted passes run although nothing was queued for them. The sky and
  // image passes appear only when they have something to draw.
  std::vector<int> expected = {kPassOpaque, kPassVertexBuffers, kPassBlended, kPassSorted, kPassScreen};
  EXPECT_EQ(engine_->passes, expected);
}

TEST(TransparentSort, FarFirstThenLargerOrderFirst) {
  struct Obj : RenderObject {
    // Writes depth and order directly, so the sort can be tested without a camera or a scene.
    Obj(float d, int o) {
      viewDepth_ = d;
      order_ = o;
    }
  };
  Obj a(5, 0), b(10, 0), c(5, 3), d(5, -2), e(1, 9);
  std::vector<RenderObject*> list = {&a, &b, &c, &d, &e};
  Engine::SortTransparent(list);
  // Depth decides first: b at 10 leads, and e at 1 comes last despite its order of 9. The three at
  // depth 5 follow their order: c (3), a (0), d (-2).
  std::vector<RenderObject*> expected = {&b, &c, &a, &d, &e};
  EXPECT_EQ(list, expected);

  // A NaN depth sorts last instead of corrupting the sort.
  std::vector<std::unique_ptr<Obj>> many;
  std::vector<RenderObject*> mixed;
  for (int i = 0; i < 100; ++i) {
    // Every third depth is NaN, starting at 0 and including 99, so the largest real depth is 98.
    // NaN compares false with everything, which breaks the ordering std::sort relies on unless the
    // comparison handles it.
    many.push_back(std::make_unique<Obj>(i % 3 ? float(i) : std::nanf(""), i));
    mixed.push_back(many.back().get());
  }
  Engine::SortTransparent(mixed);
  EXPECT_FLOAT_EQ(mixed.front()->GetViewDepth(), 98.0f);
  EXPECT_TRUE(std::isnan(mixed.back()->GetViewDepth()));
}

TEST_F(EngineTest, ScreenSpritesCarryDescendingOrders) {
  ASSERT_TRUE(engine_->BeginScene(&camera_));
  engine_->AddFilledRect({0, 0}, {1, 1}, {1, 1, 1, 1});
  engine_->AddScreenSprite(nullptr, {0, 0, 0}, {1, 1, 1, 1});
  engine_->AddScreenSprite(nullptr, {0, 0, 0}, {1, 1, 1, 1});
  const auto& screen = engine_->screenList();
  ASSERT_EQ(screen.size(), 3u);
  // The order is minus the position in the list. As the transparent sort puts larger orders first,
  // falling numbers keep objects of equal depth in the order they were submitted.
  EXPECT_EQ(screen[1]->GetOrder(), -1);
  EXPECT_EQ(screen[2]->GetOrder(), -2);
  engine_->RenderScene();
}

TEST_F(EngineTest, CircleHas32PointsAndClosesOnItself) {
  ASSERT_TRUE(engine_->BeginScene(&camera_));
  engine_->AddCircle({1, 2, 3}, 2.0f, {1, 1, 1, 1});
  ASSERT_EQ(engine_->vertexBufferList().size(), 1u);
  auto* circle = static_cast<CircleObject*>(engine_->vertexBufferList()[0]);
  EXPECT_EQ(circle->points.size(), 32u);
  // The last point repeats the first, so 32 points make 31 segments and a line strip closes
  // without an extra vertex.
  EXPECT_NEAR(circle->points[0].x, circle->points[31].x, 1e-4);
  EXPECT_NEAR(circle->points[0].y, circle->points[31].y, 1e-4);
  // The points are relative to the centre: the first one's x is the radius, 2, and not 1 + 2 = 3.
  EXPECT_FLOAT_EQ(circle->points[0].x, 2.0f);
  engine_->RenderScene();
}

TEST_F(EngineTest, BoxCornersFollowMinAndMax) {
  ASSERT_TRUE(engine_->BeginScene(&camera_));
  engine_->AddBox({-1, -2, -3}, {1, 2, 3}, {1, 1, 1, 1});
  auto* box = static_cast<BoxObject*>(engine_->vertexBufferList().at(0));
  EXPECT_EQ(box->corners[0], Vector3(-1, -2, -3));
  // Corners 0 and 2 lie on the low z side and 6 and 7 on the high one. Corner 2 has the maximum x
  // and y, and 6 is the same corner at maximum z.
  EXPECT_EQ(box->corners[2], Vector3(1, 2, -3));
  EXPECT_EQ(box->corners[6], Vector3(1, 2, 3));
  EXPECT_EQ(box->corners[7], Vector3(-1, 2, 3));
  engine_->RenderScene();
}

TEST_F(EngineTest, BlendedNodesGoToPassTwoSortedNodesToPassThree) {
  TestModelNode blended({0, 0, 10}, 1), sorted({0, 0, 20}, 1);
  blended.blendedNode = true;
  sorted.sortedNode = true;
  ASSERT_TRUE(engine_->BeginScene(&camera_));
  engine_->Submit(&blended);
  engine_->Submit(&sorted);
  EXPECT_EQ(engine_->blendedList().size(), 1u);
  ASSERT_EQ(engine_->sortedAlphaList().size(), 1u);
  // The camera stands at the origin facing +z, so the depth is simply the node's z. It is already
  // set at submission, before the lists are sorted.
  EXPECT_FLOAT_EQ(engine_->sortedAlphaList()[0]->GetViewDepth(), 20.0f);
  engine_->RenderScene();
  // Blended and sorted nodes wait in separate lists but share one pair of counters.
  EXPECT_EQ(engine_->stats()[kStatAlphaQueued], 2u);
  EXPECT_EQ(engine_->stats()[kStatAlphaDrawn], 2u);
}

TEST_F(EngineTest, PickSegmentInterpolatesTheFrustumCorners) {
  Vector3 nearPoint, farPoint;
  camera_.GetPickSegment({320, 240}, 640, 480, &nearPoint, &farPoint);
  EXPECT_NEAR(nearPoint.x, 0, 1e-5);
  EXPECT_NEAR(nearPoint.y, 0, 1e-5);
  EXPECT_NEAR(nearPoint.z, 1, 1e-5);
  EXPECT_NEAR(farPoint.z, 1000, 1e-3);
  camera_.GetPickSegment({0, 0}, 640.9f, 480.9f, &nearPoint, &farPoint);
  // The field of view is 60 degrees, so half of it gives a tangent of 0.577. At the near distance
  // of 1 the top-left corner lies at x = -0.577 * 4 / 3 = -0.770 and y = 0.577.
  float tanV = std::tan(1.0471976f / 2);
  EXPECT_NEAR(nearPoint.x, -tanV * 1.3333334f, 1e-5) << "top-left corner is left";
  EXPECT_NEAR(nearPoint.y, tanV, 1e-5) << "and up";
}

TEST_F(EngineTest, FirstFrameMeasuresFromTheEngineStart) {
  // The sleep is the time being measured; every bound below holds however busy the machine.
  using Clock = std::chrono::steady_clock;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const Clock::time_point beforeFirst = Clock::now();
  engine_->UpdateFrameTime();
  const float first = engine_->GetFrameDelta();
  // The bound is a millisecond below the 30 ms sleep to leave room for rounding.
  EXPECT_GE(first, 0.029f) << "the first delta is the time since the engine started";
  engine_->UpdateFrameTime();
  const float second = engine_->GetFrameDelta();
  // This span covers both calls, so it cannot be shorter than the second delta. A delta still
  // measured from the engine start would include the 30 ms sleep and exceed it.
  const float bothCalls = std::chrono::duration<float>(Clock::now() - beforeFirst).count();
  EXPECT_LE(second, bothCalls + 0.001f) << "later deltas measure from the previous frame";
  // On a very slow machine a whole second may have passed, and a frame rate would then be correct,
  // so the check is left out.
  if (first + second < 0.9f) {
    EXPECT_EQ(engine_->GetFramesPerSecond(), 0.0f) << "no rate before a whole second";
  }
}

TEST_F(EngineTest, CachesShareByNameIgnoringCaseAndReleaseByCount) {
  Sprite* a = engine_->LoadSprite("Gfx/alpha_cursor.png");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(engine_->GetTextureDictionary()->colourTextureCount(), 1u);
  Sprite* b = engine_->LoadSprite("Gfx/ALPHA_CURSOR.png");
  EXPECT_NE(a, b) << "sprites are matched by texture name, not by file name";
  EXPECT_EQ(engine_->GetTextureDictionary()->colourTextureCount(), 1u) << "the texture is shared";
  EXPECT_EQ(engine_->LoadSprite("Gfx/missing.png"), nullptr);
  // The failed load above added nothing to the cache.
  EXPECT_EQ(engine_->spriteCount(), 2u);
  engine_->ReleaseSprite(a);
  engine_->ReleaseSprite(b);
  EXPECT_EQ(engine_->spriteCount(), 0u);
  // The texture goes only once both sprites that share it have been released.
  EXPECT_EQ(engine_->GetTextureDictionary()->colourTextureCount(), 0u);
}

TEST_F(EngineTest, VideoIsNoneWithoutAPlayer) {
  EXPECT_EQ(engine_->GetVideo(), nullptr);
}

}  // namespace

namespace {

TEST(CameraMoves, TranslateForwardUpAndRotateAround) {
  Camera camera;
  camera.Translate({1, 2, 3});
  EXPECT_EQ(camera.GetFrame()->GetPosition(), Vector3(1, 2, 3));
  camera.MoveForward(2);
  camera.MoveUp(1);
  // Two forward takes z from 3 to 5, and one up takes y from 2 to 3.
  EXPECT_EQ(camera.GetFrame()->GetPosition(), Vector3(1, 3, 5));
  Camera orbit;
  orbit.GetFrame()->SetPosition({10, 0, 0});
  orbit.RotateAround({5, 0, 0}, {0, 1, 0}, 1.5707964f);
  Vector3 p = orbit.GetFrame()->GetPosition();
  // The camera starts 5 units along x from the pivot, and a quarter turn about y moves that offset
  // onto the z axis. Only its length is checked, so either direction of turn passes.
  EXPECT_NEAR(p.x, 5, 1e-4);
  EXPECT_NEAR(p.y, 0, 1e-4);
  EXPECT_NEAR(std::fabs(p.z), 5, 1e-4) << "the distance to the point is kept";
  EXPECT_FLOAT_EQ(orbit.GetNear(), 1.0f);
  EXPECT_FLOAT_EQ(orbit.GetFar(), 1000.0f);
}

}  // namespace
