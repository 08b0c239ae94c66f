// The Direct3D 9 driver on the software device (SDL's dummy video driver), checked
// against the frames the OpenGL driver's goldens hold: the two drivers must agree on at
// least 99 % of the pixels of every scene. A mismatch writes <name>.dx.png.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "core/module.h"
#include "core/vfs.h"
#include "drivers/drivers.h"
#include "platform/window.h"
#include "render/d3d9/d3dx.h"
#include "render/d3d9/engine_directx.h"
#include "render/d3d9/mesh_directx.h"
#include "render/engine.h"
#include "render/golden.h"
#include "render/null_engine.h"
#include "render/png_fixtures.h"

namespace {

// The bar is a share of the frame's pixels. At 640 x 480 there are 307200 of them, so up to 3072
// may differ before a scene fails.
constexpr double kMinAgreement = 0.99;

// The engine receives this window only as a raw pointer in its settings, so the window has to
// outlive it. TearDown therefore stops and destroys the engine before it resets the window.
std::unique_ptr<platform::Window> gWindow;

// Builds one window and one DirectX engine for the whole test program instead of one per test.
// Settings changed by a test stay on that shared engine, which is why tests put back texture
// quality, shadow flags and lights when they finish.
class DxEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    gWindow = platform::Window::Create(platform::WindowConfig{});
    ASSERT_NE(gWindow, nullptr);
    ASSERT_TRUE(CreateEngine(DriverType::DirectX));
    EngineSettings settings;
    settings.window = gWindow.get();
    ASSERT_TRUE(GetEngine()->InitEngine(settings));
    GetEngine()->SetTextureQuality(1);
  }
  void TearDown() override {
    // SetUp may have stopped at a failed assertion before an engine existed, so the pointer is
    // tested before it is used.
    if (GetEngine()) {
      GetEngine()->StopEngine();
      DestroyEngine();
    }
    gWindow.reset();
  }
};

// The initialiser runs before main, so the environment is registered by the time the tests start.
// GoogleTest takes ownership of the object and deletes it, so nothing here may do so.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DxEnvironment);

// Gives each test its own camera and a fresh clear colour on the shared engine. A test may
// therefore move the camera or change the clear colour without putting it back.
class DxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = GetEngine();
    ASSERT_NE(engine_, nullptr);
    ASSERT_TRUE(engine_->IsReady());
    // The tests need the concrete driver to reach its device and read states, lights and materials
    // back. The cast yields null if the running engine uses another driver, and the assertion then
    // ends the test.
    driver_ = dynamic_cast<EngineDirectX*>(&engine_->GetDriver());
    ASSERT_NE(driver_, nullptr);
    camera_ = CreateDriverCamera();
    // Ten units back along z, facing +z, so the world origin lands in the middle of the frame at
    // (320, 240).
    camera_->GetFrame()->SetPosition({0, 0, -10});
    // Read back as bytes this is about (25, 25, 51), the value the tests look for wherever nothing
    // should have been drawn.
    engine_->SetClearColor({0.1f, 0.1f, 0.2f, 1});
  }

  // Finishes the scene that the test began with BeginScene and returns its pixels. The frame is
  // read before Present, because a back buffer need not keep its contents once it has been
  // presented. The read is checked with EXPECT, since ASSERT cannot be used in a function that
  // returns a value.
  Frame32 Render() {
    engine_->RenderScene();
    Frame32 frame;
    EXPECT_TRUE(engine_->ReadFrame(&frame.rgba, &frame.width, &frame.height));
    engine_->Present();
    return frame;
  }

  // The agreement with the OpenGL golden, printed for the record.
  void ExpectAgrees(const Frame32& f, const std::string& golden, int tolerance = 8) {
    // The result is a fraction from 0 to 1, multiplied by 100 only for printing. The tolerance is
    // passed on so that a scene can be compared more loosely or more strictly than the default of
    // 8.
    const double agreement = GoldenAgreement(f, golden, tolerance);
    std::printf("agreement with the OpenGL frame %s: %.2f %%\n", golden.c_str(), agreement * 100);
    RecordProperty("agreement_" + golden, std::to_string(agreement));
    // The picture is saved before the expectation below fails, so the path named in its message
    // already exists.
    if (agreement < kMinAgreement) SavePngRgba(golden + ".dx.png", f.width, f.height, f.rgba.data());
    EXPECT_GE(agreement, kMinAgreement)
        << golden << ": see " << std::filesystem::absolute(golden + ".dx.png");
  }

  // Compares red, green and blue separately and ignores alpha. The bounds are inclusive: 127 with
  // a tolerance of 12 accepts 115 to 139.
  static bool Near(const std::uint8_t* p, int r, int g, int b, int tolerance = 10) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
           std::abs(p[2] - b) <= tolerance;
  }

  Engine* engine_ = nullptr;
  EngineDirectX* driver_ = nullptr;
  std::unique_ptr<Camera> camera_;
};

TEST_F(DxTest, FilledAndOutlinedRectangles) {
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  // Corners are in pixels and the far edges are excluded, so this fills columns 10 to 99 and rows
  // 10 to 59. The checks at (10, 10) and (100, 20) pin down both ends of that rule.
  engine_->AddFilledRect({10, 10}, {100, 60}, {1, 0, 0, 1});
  // The half-pixel coordinates put the outline on pixel centres. No single pixel of it is probed
  // below; only the golden comparison covers it.
  engine_->AddRectOutline({120.5f, 10.5f}, {200.5f, 60.5f}, {0, 1, 0, 1});
  // Drawn after the red rectangle and overlapping it in columns 50 to 99 and rows 40 to 59. At
  // (60, 50) an alpha of 0.5 leaves half of 255 in both red and blue, about 127 each.
  engine_->AddFilledRect({50, 40}, {150, 120}, {0, 0, 1, 0.5f});
  Frame32 f = Render();
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 480);
  EXPECT_TRUE(Near(f.At(20, 20), 255, 0, 0));
  EXPECT_TRUE(Near(f.At(10, 10), 255, 0, 0)) << "the top-left pixel is the rectangle's";
  EXPECT_TRUE(Near(f.At(100, 20), 25, 25, 51)) << "the right edge is not";
  EXPECT_TRUE(Near(f.At(60, 50), 127, 0, 127, 12)) << "half-transparent blue over red";
  ExpectAgrees(f, "rects");
}

TEST_F(DxTest, LinesBoxesCirclesAndMarkers) {
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  engine_->AddLine({-3, -2, 0}, {3, 2, 0}, {1, 0, 0, 1}, {0, 0, 1, 1});
  engine_->AddBox({-1, -1, -1}, {1, 1, 1}, {1, 1, 0, 1});
  engine_->AddCircle({2, 2, 0}, 1.0f, {0, 1, 1, 1});
  // The marker takes its frame by address, so the frame is a local that lives until the scene has
  // been rendered.
  Frame marker;
  marker.SetPosition({-2, 2, 0});
  engine_->AddMarker(&marker, {1, 1, 1}, {1, 0, 1, 1});
  Frame32 f = Render();
  // The line, the box, the circle and the marker count as one drawn object each, however many
  // segments they consist of.
  EXPECT_EQ(engine_->stats()[kStatVertexBufferDrawn], 4u);
  ExpectAgrees(f, "lines_boxes_circles_markers");
}

TEST_F(DxTest, ProjectionRoundTrip) {
  // No scene is begun here, so the test applies the camera itself before it projects anything.
  camera_->Apply();
  Vector3 screen, world;
  engine_->ProjectToScreen(&screen, {0, 0, 0}, camera_.get());
  EXPECT_NEAR(screen.x, 320, 0.01);
  EXPECT_NEAR(screen.y, 240, 0.01);
  engine_->ProjectToScreen(&screen, {1, 1, 0}, camera_.get());
  EXPECT_GT(screen.x, 320) << "+x is right";
  EXPECT_LT(screen.y, 240) << "+y is up";
  EXPECT_GT(screen.z, 0);
  EXPECT_LT(screen.z, 1);
  // The depth from the projection above is fed back in, so the result should be the starting point
  // (1, 1, 0). World z gets the looser bound, because perspective depth is not linear and a small
  // error in it grows when it is turned back into a distance.
  engine_->UnprojectFromScreen(&world, screen, screen.z, camera_.get());
  EXPECT_NEAR(world.x, 1, 1e-3);
  EXPECT_NEAR(world.y, 1, 1e-3);
  EXPECT_NEAR(world.z, 0, 1e-2);
}

TEST_F(DxTest, TintedSprite) {
  PngPicture pic;
  pic.width = pic.height = 4;
  pic.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Texels whose x + y is even are white and the others pure blue, all fully opaque. Texel (0,
      // 0) is therefore white and (1, 0) blue.
      bool on = (x + y) % 2 == 0;
      for (int v : {on ? 255 : 0, on ? 255 : 0, 255, 255})
        pic.packedRows.push_back(static_cast<unsigned char>(v));
    }
  }
  ASSERT_TRUE(WritePng("checker.png", pic));
  Sprite* sprite = engine_->LoadSprite("checker.png");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->GetWidth(), 4);
  // Each of the 4 texels becomes 16 pixels wide, so the sprite spans 64 pixels, columns 40 to 103.
  // The probes fall 8 pixels in (texel 0), 24 pixels in (24 / 16, texel 1) and 70 pixels in, past
  // the end.
  sprite->SetScale(16, 16);
  // The OpenGL frame samples this texture by nearest texel; here the sampler decides.
  engine_->SetTextureQuality(0);
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  // The tint multiplies each channel: white becomes (255, 127, 127), while blue (0, 0, 255) keeps
  // only half its blue, (0, 0, 127).
  engine_->AddScreenSprite(sprite, {40, 30, 0}, {1, 0.5f, 0.5f, 1});
  Frame32 f = Render();
  // Quality goes back to the value set by the environment, because the tests that follow use the
  // same engine.
  engine_->SetTextureQuality(1);
  EXPECT_TRUE(Near(f.At(40 + 8, 30 + 8), 255, 127, 127)) << "white texel tinted";
  EXPECT_TRUE(Near(f.At(40 + 24, 30 + 8), 0, 0, 127)) << "blue texel tinted";
  EXPECT_TRUE(Near(f.At(40 + 70, 30 + 8), 25, 25, 51)) << "sprite ends at 4 x 16";
  ExpectAgrees(f, "tinted_sprite");
  engine_->ReleaseSprite(sprite);
}

TEST_F(DxTest, FontTextSitsOnItsBaseline) {
  std::filesystem::create_directories("fonts/Textures");
  PngPicture page;
  page.width = page.height = 16;
  page.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Only a 6 x 8 block in the page's top-left corner is opaque. The rest is white with alpha
      // 0, so a glyph that samples outside its block shows the background and not a dark fringe.
      bool on = x < 6 && y < 8;
      for (int v : {255, 255, 255, on ? 255 : 0}) page.packedRows.push_back(static_cast<unsigned char>(v));
    }
  }
  ASSERT_TRUE(WritePng("fonts/Textures/block0.png", page));
  FontFileData data;
  data.textureWidth = data.textureHeight = 16;
  data.charWidth = 7;
  data.lineHeight = 20;
  // One page with a single glyph, whose 6 x 8 cell matches the opaque block painted above. Its
  // advance of 7 is one more than its width, which leaves an empty column between neighbours.
  data.pages = {{{'A', 0, 0, 6, 8, 0, 8, 7}}};
  std::vector<std::uint8_t> bytes = WriteFontFile(data);
  WriteBytes("fonts/block.fnt", std::vector<unsigned char>(bytes.begin(), bytes.end()));
  Font* font = engine_->LoadFont("fonts/block.fnt");
  ASSERT_NE(font, nullptr);
  std::vector<PlacedGlyph> text;
  // Five glyphs start at x = 20, 27, 34, 41 and 48. The first fills columns 20 to 25, so column 26
  // is the gap probed below. With y at 100 the block occupies rows 108 to 115, and the checks at
  // 107 and 116 find background on either side.
  for (int i = 0; i < 5; ++i) text.push_back({font->GetGlyph('A'), 20.0f + 7 * i, 100, {1, 1, 0, 1}});
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  engine_->AddScreenText(font, text);
  Frame32 f = Render();
  EXPECT_TRUE(Near(f.At(22, 108), 255, 255, 0));
  EXPECT_TRUE(Near(f.At(22, 115), 255, 255, 0));
  EXPECT_TRUE(Near(f.At(22, 116), 25, 25, 51)) << "nothing below the baseline";
  EXPECT_TRUE(Near(f.At(22, 107), 25, 25, 51));
  EXPECT_TRUE(Near(f.At(26, 110), 25, 25, 51)) << "transparent gap between glyphs";
  ExpectAgrees(f, "font_text");
  engine_->ReleaseFont(font);
}

TEST_F(DxTest, GameFontsRenderALine) {
  std::string dir = std::string(QM_GAME_DIR) + "/Fonts/";
  // The demo fonts are built separately, so without them the test is skipped and not reported as a
  // failure.
  if (!std::filesystem::exists(dir + "Arial.fnt")) GTEST_SKIP() << "demo fonts not built";
  Font* fonts[2] = {engine_->LoadFont(dir + "arial12b.fnt"), engine_->LoadFont(dir + "Arial.fnt")};
  ASSERT_NE(fonts[0], nullptr);
  ASSERT_NE(fonts[1], nullptr);
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  float y = 20;
  for (Font* font : fonts) {
    std::vector<PlacedGlyph> text;
    float x = 20;
    // The text is in a single-byte encoding: \xc4, \xfc and \xdf are the German letters Ä, ü and
    // ß. The literal is split after each escape because a hex escape takes in every hex digit that
    // follows; "\xfcber" would swallow the b and the e.
    for (char c : std::string("Quenmoor: \xc4"
                              "rger \xfc"
                              "ber Stra\xdf"
                              "e, 0123456789!")) {
      // Where char is signed, 0xC4 would arrive as -60. The cast turns it into 196, the code the
      // font lists.
      const Glyph* g = font->GetGlyph(static_cast<unsigned char>(c));
      ASSERT_NE(g, nullptr) << c;
      text.push_back({g, x, y, {1, 1, 1, 1}});
      // The pen moves by each glyph's own advance, so the font's spacing is tested along with its
      // shapes.
      x += static_cast<float>(g->advance);
    }
    engine_->AddScreenText(font, text);
    y += static_cast<float>(font->GetLineHeight()) + 10;
  }
  Frame32 f = Render();
  ExpectAgrees(f, "game_fonts", 24);
  for (Font* font : fonts) engine_->ReleaseFont(font);
}

// Paints a picture in which mirroring, swapped channels or wrong scaling would show. Red splits it
// left from right, green top from bottom, and blue alternates in 8-pixel squares.
void WriteBackground(const char* path) {
  PngPicture bg;
  bg.width = 640;
  bg.height = 480;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      int r = x < 320 ? 200 : 40, g = y < 240 ? 180 : 60, b = (x / 8 + y / 8) % 2 ? 30 : 220;
      // A white diagonal runs from corner to corner, since 640 * 3 equals 480 * 4. The pixel (4,
      // 3) gives 12 - 12 = 0 and is white; (4, 0) gives 12 and keeps its colours.
      if (std::abs(x * 3 - y * 4) < 4) r = g = b = 255;
      for (int v : {r, g, b}) bg.packedRows.push_back(static_cast<unsigned char>(v));
    }
  }
  ASSERT_TRUE(WritePng(path, bg));
}

TEST_F(DxTest, BackgroundIsScaledUpToPowersOfTwoAndDrawnFullScreen) {
  WriteBackground("background.png");
  Image* image = engine_->LoadImage("background.png");
  ASSERT_NE(image, nullptr);
  // Each side is rounded up on its own, 640 to 1024 and 480 to 512, so the stored image no longer
  // has the picture's proportions. Drawing it over the full screen restores them.
  EXPECT_EQ(image->GetWidth(), 1024) << "the next powers of two";
  EXPECT_EQ(image->GetHeight(), 512);
  EXPECT_EQ(image->GetPixels(), nullptr) << "no pixels are kept";
  EXPECT_EQ(image->pixelFormat(), kFormatA8R8G8B8);
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  engine_->Submit(image);
  Frame32 f = Render();
  EXPECT_EQ(engine_->stats()[kStatOpaqueDrawn], 1u);
  // A tolerance of 2 instead of the default 8 holds the scaling up and back down close to the
  // golden's colours.
  ExpectAgrees(f, "background_full_screen", 2);
  engine_->ReleaseImage(image);
}

TEST_F(DxTest, SystemTextStartsAtTheTopLeft) {
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  // Render() would not do here: it reads the frame straight after RenderScene, and the text has to
  // be printed between those two steps to appear in the pixels.
  engine_->RenderScene();
  engine_->PrintW(0, 0, {1, 1, 1, 1}, L"Hi %d", 42);
  Frame32 f;
  ASSERT_TRUE(engine_->ReadFrame(&f.rgba, &f.width, &f.height));
  engine_->Present();
  int w = 0, h = 0;
  engine_->GetSystemCharSize(&w, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 10);
  ExpectAgrees(f, "system_text");
}

TEST_F(DxTest, VertexBufferDrawsItsTriangles) {
  VertexBuffer* vb = engine_->CreateVertexBuffer();
  ASSERT_NE(vb, nullptr);
  // Room for exactly the 3 vertices and 4 indices that are added below.
  ASSERT_TRUE(vb->Create(3, 4));
  // With lighting off the vertex colours reach the screen unchanged.
  vb->SetLit(false);
  vb->AddVertex({-1, -1, 0}, {1, 0, 0, 1});
  vb->AddVertex({1, -1, 0}, {0, 1, 0, 1});
  vb->AddVertex({0, 1, 0}, {0, 0, 1, 1});
  // Clockwise on screen: the engine's front face. 9 is past the vertices: dropped.
  for (std::uint32_t i : {0u, 2u, 1u, 9u}) vb->AddIndex(i);
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  engine_->Submit(vb);
  Frame32 f = Render();
  const std::uint8_t* centre = f.At(320, 250);
  // The three pure corner colours blend with weights that add up to 1, so the channels sum to
  // about 255 anywhere inside the triangle. The bare background sums to only 25 + 25 + 51 = 101.
  EXPECT_GT(centre[0] + centre[1] + centre[2], 200) << "the triangle covers the centre";
  ExpectAgrees(f, "vertex_buffer");
  engine_->ReleaseVertexBuffer(vb);
}

// Draws its positions for the shadow only, as the OpenGL frame's square does.
class ShadowOnlyMesh : public MeshDirectX {
 public:
  using MeshDirectX::MeshDirectX;
  // Left empty so that the square puts no pixels of its own on the screen. The shadow does not go
  // through Draw, so it still appears.
  void Draw(Frame*, const SkinPose*, const Colour*) override {}
};

TEST_F(DxTest, PlanarShadowDarkensTheGroundOnce) {
  PngPicture bg;
  bg.width = 640;
  bg.height = 480;
  // A flat grey of 200 in every channel serves as the ground, so any darkening can be read
  // straight off the pixel value.
  bg.packedRows.assign(640 * 480 * 3, 200);
  ASSERT_TRUE(WritePng("shadow_bg.png", bg));
  Image* image = engine_->LoadImage("shadow_bg.png");
  ASSERT_NE(image, nullptr);
  // A pitch of 45 degrees at (0, 6, -6) aims the camera at the world origin, which therefore falls
  // on pixel (320, 240).
  camera_->GetFrame()->GetMatrix().Rotate({1, 0, 0}, 0.7853982f, TransformMode::Set);
  camera_->GetFrame()->SetPosition({0, 6, -6});
  Light* light = engine_->GetLights()->CreateLight(kLightDirectional);
  // A quarter turn about x points the light straight down, so the shadow lies directly beneath the
  // square, around the origin.
  light->GetFrame()->GetMatrix().Rotate({1, 0, 0}, 1.5707964f, TransformMode::Set);
  light->SetEnabled(true);
  // A square at height 2 in both windings: its shadow must darken each pixel once.
  const Vector3 corners[4] = {{-1, 2, -1}, {1, 2, -1}, {1, 2, 1}, {-1, 2, 1}};
  const Vector3 normals[4] = {};
  // The first two triangles cover the square and the last two cover it again with the winding
  // reversed. Whichever side is culled, or if none is, the square casts a shadow, and without
  // culling every shadow pixel is drawn twice.
  const std::uint32_t indices[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
  MeshData data;
  data.positions = corners;
  data.normals = normals;
  data.indices = indices;
  ShadowOnlyMesh square(engine_);
  ASSERT_TRUE(square.Create(data));
  TestModelNode node({0, 0, 0}, 2.0f);
  node.meshes = {&square};
  int savedFlags = engine_->GetShadowFlags();
  engine_->SetShadowFlags(1);
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  engine_->Submit(image);
  engine_->Submit(&node);
  Frame32 f = Render();
  // The flags and the light belong to the shared engine, so they are put back here; otherwise
  // later scenes would gain a shadow or a light.
  engine_->SetShadowFlags(savedFlags);
  engine_->GetLights()->RemoveLight(light);
  EXPECT_TRUE(Near(f.At(20, 20), 200, 200, 200)) << "no shadow away from the square";
  // One half-dark layer takes 200 to 100; a second would give 50. The stencil test prevents that:
  // the first write to a pixel raises its count, and the next one no longer compares equal.
  EXPECT_TRUE(Near(f.At(320, 240), 100, 100, 100)) << "half-dark once, not twice";
  ExpectAgrees(f, "planar_shadow");
  engine_->ReleaseImage(image);
}

}  // namespace

namespace {

using d3d9::RenderState;

// Device states are read back as plain 32-bit numbers, and scoped enums do not convert to those by
// themselves.
std::uint32_t U(auto e) {
  return static_cast<std::uint32_t>(e);
}

// What each pass switches on the device while it runs; EndPass puts back what Reset set.
TEST_F(DxTest, EachPassSetsItsStatesAndItsEndRestoresThem) {
  RenderStates* states = engine_->GetRenderStates();
  ASSERT_NE(states, nullptr);
  d3d9::Device& device = *driver_->device();
  // Earlier tests leave the device in whatever state they ended with, so the baseline is set again
  // before anything is compared.
  states->Reset();
  struct Expect {
    RenderState state;
    std::uint32_t during;
  };
  const std::uint32_t ccw = U(d3d9::Cull::CounterClockwise), none = U(d3d9::Cull::None);
  // These choose where fixed-function lighting takes its diffuse colour from: the material that
  // was set, or the colour stored in each vertex. The vertex buffer pass uses the latter.
  const std::uint32_t material = U(d3d9::MaterialSource::Material),
                      colour1 = U(d3d9::MaterialSource::Colour1);
  const std::uint32_t srcAlpha = U(d3d9::Blend::SrcAlpha), invSrcAlpha = U(d3d9::Blend::InvSrcAlpha);
  // A pass with the states worth checking in it. A state that is missing from a row is not tested
  // for that pass, so a new state in a pass needs an entry here to be covered.
  struct Case {
    int pass;
    std::vector<Expect> during;
  } cases[] = {
      {kPassOpaque,
       {{RenderState::ZEnable, 1},
        {RenderState::ZWriteEnable, 1},
        {RenderState::Lighting, 1},
        {RenderState::DiffuseMaterialSource, material}}},
      {kPassBlended,
       {{RenderState::ZEnable, 1},
        {RenderState::Lighting, 1},
        {RenderState::AlphaTestEnable, 1},
        {RenderState::AlphaRef, 32},
        {RenderState::AlphaBlendEnable, 0}}},
      {kPassSorted,
       {{RenderState::ZEnable, 1},
        {RenderState::Lighting, 1},
        {RenderState::AlphaBlendEnable, 1},
        {RenderState::SrcBlend, srcAlpha},
        {RenderState::DestBlend, invSrcAlpha}}},
      {kPassVertexBuffers,
       {{RenderState::ZEnable, 1},
        {RenderState::ZWriteEnable, 1},
        {RenderState::AlphaBlendEnable, 1},
        {RenderState::Lighting, 0},
        {RenderState::DiffuseMaterialSource, colour1}}},
      {kPassScreen, {{RenderState::CullMode, none}, {RenderState::ZEnable, 0}}},
      {kPassScreenBlended, {{RenderState::CullMode, none}, {RenderState::AlphaTestEnable, 1}}},
      {kPassScreenTransparent,
       {{RenderState::CullMode, none},
        {RenderState::AlphaBlendEnable, 1},
        {RenderState::SrcBlend, srcAlpha}}},
      {kPassSky, {{RenderState::CullMode, none}, {RenderState::ZEnable, 0}}},
      {kPassShadows,
       {{RenderState::StencilEnable, 1},
        {RenderState::StencilFunc, U(d3d9::Compare::Equal)},
        {RenderState::StencilPass, U(d3d9::StencilOp::IncrementClamp)},
        {RenderState::AlphaBlendEnable, 1},
        {RenderState::DiffuseMaterialSource, material},
        {RenderState::SpecularMaterialSource, material},
        {RenderState::ColourVertex, 0},
        {RenderState::Ambient, 0xFF000000u},
        {RenderState::Lighting, 1}}},
      {kPassImages, {{RenderState::AlphaTestEnable, 1}, {RenderState::CullMode, none}}},
  };
  // Outside the passes, after Reset.
  EXPECT_EQ(device.GetRenderState(RenderState::CullMode), ccw);
  EXPECT_EQ(device.GetRenderState(RenderState::ZEnable), 0u);
  EXPECT_EQ(device.GetRenderState(RenderState::Lighting), 0u);
  EXPECT_EQ(device.GetRenderState(RenderState::StencilFunc), U(d3d9::Compare::Always));
  // Together with the reference of 32 in the blended pass, this comparison keeps alpha 32 to 255
  // and drops 0 to 31.
  EXPECT_EQ(device.GetRenderState(RenderState::AlphaFunc), U(d3d9::Compare::GreaterEqual));
  for (const Case& c : cases) {
    std::vector<std::uint32_t> before;
    // The values are recorded before BeginPass, so the check after EndPass compares with what the
    // device really held and not with a second table of constants.
    for (const Expect& e : c.during) before.push_back(device.GetRenderState(e.state));
    states->BeginPass(c.pass);
    EXPECT_EQ(states->GetCurrentPass(), c.pass);
    for (const Expect& e : c.during) {
      EXPECT_EQ(device.GetRenderState(e.state), e.during) << "pass " << c.pass << " state " << int(e.state);
    }
    states->EndPass(c.pass);
    EXPECT_EQ(states->GetCurrentPass(), kPassNone);
    for (std::size_t i = 0; i < c.during.size(); ++i) {
      if (c.during[i].state == RenderState::Ambient) continue;  // each pass's end leaves black ambient
      EXPECT_EQ(device.GetRenderState(c.during[i].state), before[i])
          << "pass " << c.pass << " restores state " << int(c.during[i].state);
    }
  }
  // The light set keeps its own record of whether lighting is on. If the passes changed only the
  // device, that record would no longer match it.
  EXPECT_EQ(engine_->GetLights()->IsLightingEnabled(), false) << "the light set knows lighting is off";
}

TEST_F(DxTest, TexturesRoundToPowersOfTwoAndBumpMapsKeepTheirInverse) {
  PngPicture leaf;
  leaf.width = leaf.height = 2;
  leaf.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  // One texel has alpha 254 and the others 255, so the picture is only just not opaque, and
  // HasAlpha must still answer true. The first texel, (200, 100, 0), is the one the bump map
  // checks use.
  leaf.packedRows = {200, 100, 0, 255, 9, 9, 9, 254, 9, 9, 9, 255, 9, 9, 9, 255};
  std::filesystem::create_directories("Textures");
  ASSERT_TRUE(WritePng("Textures/Elmleaf.png", leaf));
  PngPicture wide;
  wide.width = 300;
  wide.height = 200;
  wide.packedRows.assign(300 * 200 * 3, 90);
  ASSERT_TRUE(WritePng("Textures/Wide.png", wide));
  Texture* elm = engine_->LoadTexture("Textures/Elmleaf.png");
  Texture* wideTexture = engine_->LoadTexture("Textures/Wide.png");
  ASSERT_NE(elm, nullptr);
  ASSERT_NE(wideTexture, nullptr);
  EXPECT_TRUE(elm->HasAlpha());
  EXPECT_FALSE(wideTexture->HasAlpha());
  // Unlike images, textures go to the nearest power and may shrink: 300 is 44 away from 256 but
  // 212 from 512, while 200 is 56 from 256 and 72 from 128.
  EXPECT_EQ(wideTexture->GetWidth(), 256) << "nearest power of two, as the OpenGL driver scales";
  EXPECT_EQ(wideTexture->GetHeight(), 256);
  // Halving 256 down to 1 gives 256, 128, 64, 32, 16, 8, 4, 2 and 1, nine levels.
  EXPECT_EQ(static_cast<TextureDirectX*>(wideTexture)->texture()->levelCount(), 9) << "the whole mip chain";
  Texture* bump = engine_->LoadBumpMap("Textures/Elmleaf.png");
  ASSERT_NE(bump, nullptr);
  EXPECT_EQ(bump->GetType(), kTextureBumpMap);
  EXPECT_FALSE(bump->HasAlpha());
  auto* dx = static_cast<TextureDirectX*>(bump);
  ASSERT_NE(dx->inverse(), nullptr);
  const std::uint32_t texel = dx->texture()->Level(0).At(0, 0), inverse = dx->inverse()->Level(0).At(0, 0);
  // The mask drops alpha. 200 / 2 = 100 is 0x64, 100 / 2 = 50 is 0x32, and 0 stays 0.
  EXPECT_EQ(texel & 0xFFFFFFu, 0x643200u) << "half of (200, 100, 0)";
  // Each channel is inverted first and then halved, rounding down: 55 gives 27 (0x1B), 155 gives
  // 77 (0x4D) and 255 gives 127 (0x7F).
  EXPECT_EQ(inverse & 0xFFFFFFu, 0x1B4D7Fu) << "half of (55, 155, 255)";
  EXPECT_EQ(engine_->LoadTexture("Textures/Absent.png"), nullptr);
  for (Texture* t : {elm, wideTexture, bump}) engine_->ReleaseTexture(t);
  EXPECT_EQ(engine_->GetTextureDictionary()->colourTextureCount(), 0u);
}

TEST_F(DxTest, ViewsAreSwapChainsOfTheirOwn) {
  ASSERT_TRUE(engine_->AddView("Side"));
  // View names ignore case, so this counts as a duplicate and is refused, and "side" below still
  // selects the first view.
  EXPECT_FALSE(engine_->AddView("SIDE"));
  engine_->SelectView("side");
  EXPECT_EQ(engine_->GetCurrentView(), 0);
  engine_->SetClearColor({0, 1, 0, 1});
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  Frame32 side = Render();
  EXPECT_EQ(side.At(5, 5)[1], 255) << "the view's back buffer was drawn";
  engine_->RemoveView("Side");
  // Index -1 stands for the main window and 0 for the first added view. Removing the selected view
  // falls back to the main window.
  EXPECT_EQ(engine_->GetCurrentView(), -1);
  // Red instead of the view's green, so a frame still read from the removed view could not pass
  // the checks below.
  engine_->SetClearColor({1, 0, 0, 1});
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  Frame32 main = Render();
  EXPECT_EQ(main.At(5, 5)[0], 255);
  EXPECT_EQ(main.At(5, 5)[1], 0);
}

TEST_F(DxTest, MaterialsAndLightsReachTheDevice) {
  d3d9::Device& device = *driver_->device();
  std::unique_ptr<Material> shiny = CreateDriverMaterial();
  shiny->SetDiffuse({0.5f, 0.25f, 1, 1});
  shiny->SetSpecular({0.2f, 0, 0, 1});
  engine_->SetMaterial(shiny.get());
  // The material's specular colour is not black, and that switches the device's specular term on.
  EXPECT_EQ(device.GetRenderState(RenderState::SpecularEnable), 1u);
  EXPECT_FLOAT_EQ(device.GetMaterial().diffuse.g, 0.25f);
  // A null material selects a plain one: diffuse is back at full white and specular is off. It
  // also replaces the local material before that goes out of scope.
  engine_->SetMaterial(nullptr);
  EXPECT_EQ(device.GetRenderState(RenderState::SpecularEnable), 0u);
  EXPECT_FLOAT_EQ(device.GetMaterial().diffuse.g, 1.0f);

  LightSet* lights = engine_->GetLights();
  Light* sun = lights->CreateLight(kLightDirectional);
  Light* lamp = lights->CreateLight(kLightPoint);
  for (Light* l : {sun, lamp}) l->SetEnabled(true);
  sun->GetFrame()->Rotate({1, 0, 0}, 1.5707964f, TransformMode::Set);
  lamp->GetFrame()->SetPosition({1, 2, 3});
  lamp->SetRange(50);
  // No scene is rendered in this test, so the lights are sent to the device by hand. They take the
  // slots in order of creation, the sun 0 and the lamp 1.
  lights->ApplyLights();
  d3d9::Light l0, l1;
  ASSERT_TRUE(device.GetLight(0, &l0));
  ASSERT_TRUE(device.GetLight(1, &l1));
  EXPECT_TRUE(device.IsLightEnabled(0) && device.IsLightEnabled(1));
  EXPECT_EQ(l0.type, d3d9::LightType::Directional);
  EXPECT_NEAR(l0.direction.y, -1, 1e-5) << "the frame's third axis, turned to point down";
  EXPECT_EQ(l1.type, d3d9::LightType::Point);
  EXPECT_FLOAT_EQ(l1.position.z, 3);
  EXPECT_FLOAT_EQ(l1.attenuation1, 1.0f / 50) << "-1 means one over the range";
  lights->RemoveLight(lamp);
  lights->ApplyLights();
  EXPECT_FALSE(device.IsLightEnabled(1)) << "last frame's lights are switched off first";
  lights->RemoveLight(sun);
  // Applied once more with no lights left from this test, so the device does not carry the sun
  // into later tests.
  lights->ApplyLights();
}

}  // namespace

namespace {

// A 20 x 20 grid of quads with its faces shuffled and two materials interleaved: the
// optimised mesh keeps every triangle, groups the materials and reuses the cache.
TEST(DxMeshOptimize, SortsByAttributeAndOrdersForTheVertexCache) {
  // 21 vertices a side make 20 x 20 quads: 441 vertices and 800 triangles.
  constexpr std::uint32_t kSide = 21;
  std::vector<std::uint32_t> indices, attributes;
  for (std::uint32_t y = 0; y + 1 < kSide; ++y) {
    for (std::uint32_t x = 0; x + 1 < kSide; ++x) {
      // The corners of one quad: a and b on this row, c and d on the next. The first quad has a =
      // 0, b = 1, c = 21 and d = 22, giving the triangles (0, 1, 21) and (1, 22, 21).
      const std::uint32_t a = y * kSide + x, b = a + 1, c = a + kSide, d = c + 1;
      indices.insert(indices.end(), {a, b, c, b, d, c});
      // Both triangles of a quad take the parity of its column, so the two materials alternate in
      // stripes with 400 faces each.
      attributes.insert(attributes.end(), {x % 2, x % 2});
    }
  }
  // A fixed shuffle: faces stride through the list.
  const std::size_t faces = attributes.size();
  std::vector<std::uint32_t> shuffled, shuffledAttributes;
  for (std::size_t i = 0; i < faces; ++i) {
    // 97 and 800 have no common factor, so the stride visits each face exactly once: 0, 97, 194
    // and so on, wrapping at i = 9 from 873 to 73.
    const std::size_t f = (i * 97) % faces;
    shuffled.insert(shuffled.end(), indices.begin() + f * 3, indices.begin() + f * 3 + 3);
    shuffledAttributes.push_back(attributes[f]);
  }
  const d3dx::OptimizedMesh out = d3dx::Optimize(shuffled, shuffledAttributes, kSide * kSide);
  ASSERT_EQ(out.indices.size(), shuffled.size());
  ASSERT_EQ(out.attributes.size(), 2u);
  EXPECT_EQ(out.attributes[0].attribId, 0u);
  EXPECT_EQ(out.attributes[0].faceCount + out.attributes[1].faceCount, faces);
  // The second range starts where the first one ends, so the two groups leave no gap and do not
  // overlap.
  EXPECT_EQ(out.attributes[1].faceStart, out.attributes[0].faceCount);
  // The same triangles (as sets of original vertices) with their attributes.
  auto key = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t attr) {
    std::array<std::uint32_t, 3> v{a, b, c};
    // Turning the smallest index to the front makes the rotations of a triangle equal: (22, 1, 21)
    // becomes (1, 21, 22). A flipped triangle still gets a different key.
    std::rotate(v.begin(), std::min_element(v.begin(), v.end()), v.end());  // winding kept
    return std::array<std::uint32_t, 4>{v[0], v[1], v[2], attr};
  };
  std::vector<std::array<std::uint32_t, 4>> before, after;
  for (std::size_t f = 0; f < faces; ++f) {
    before.push_back(key(shuffled[f * 3], shuffled[f * 3 + 1], shuffled[f * 3 + 2], shuffledAttributes[f]));
    // The optimiser renumbers the vertices. vertexRemap leads from a new index to the original
    // one, so both lists are compared in the original numbering.
    after.push_back(key(out.vertexRemap[out.indices[f * 3]], out.vertexRemap[out.indices[f * 3 + 1]],
                        out.vertexRemap[out.indices[f * 3 + 2]], out.faceAttributes[f]));
  }
  // Reordering the faces is the optimiser's job, so both lists are sorted and only their contents
  // have to match.
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(before, after);
  // Both orders are measured with the same cache of 16 entries. The new one must miss less than
  // 0.6 times as often per triangle as the shuffled one.
  const double was = d3dx::AverageCacheMissRatio(shuffled, 16),
               now = d3dx::AverageCacheMissRatio(out.indices, 16);
  EXPECT_LT(now, was * 0.6) << "misses per triangle " << was << " -> " << now;
  EXPECT_EQ(out.vertexRemap.size(), kSide * kSide) << "every used vertex once";
}

}  // namespace
