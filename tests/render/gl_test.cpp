// The OpenGL driver on a real context (Mesa llvmpipe, SDL offscreen), checked by the
// frames it renders.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/module.h"
#include "core/vfs.h"
#include "drivers/drivers.h"
#include "platform/window.h"
#include "render/engine.h"
#include "render/golden.h"
#include "render/null_engine.h"
#include "render/png_fixtures.h"
#include "support/gl_leak_check.h"
#include "support/synthetic_frame.h"

namespace {

// Shared by all tests here. The engine is given only a raw pointer to it, so it must outlive the
// engine.
std::unique_ptr<platform::Window> gWindow;

// Sets up one window and one engine for the whole program. State a test changes on the engine
// carries over to the next one, which is why tests put back the texture quality and shadow flags
// and release what they load.
class GlEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    platform::WindowConfig config;
    gWindow = platform::Window::Create(config);
    ASSERT_NE(gWindow, nullptr) << "no GL window (SDL_VIDEODRIVER=offscreen?)";
    ASSERT_TRUE(CreateEngine(DriverType::OpenGL));
    EngineSettings settings;
    settings.window = gWindow.get();
    settings.multisample = 0;
    ASSERT_TRUE(GetEngine()->InitEngine(settings));
    KeepGlDriversLoaded();
    GetEngine()->SetTextureQuality(1);
  }
  void TearDown() override {
    if (GetEngine()) {
      GetEngine()->StopEngine();
      DestroyEngine();
    }
    // Goes last, after the engine that draws into it.
    gWindow.reset();
  }
};

// The initialiser registers the environment before main runs. GoogleTest takes ownership of the
// object, so it is not deleted here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

// Each test gets a fresh camera but shares the engine, so SetUp also resets the clear colour that
// many checks rely on.
class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = GetEngine();
    ASSERT_NE(engine_, nullptr);
    ASSERT_TRUE(engine_->IsReady());
    camera_ = CreateDriverCamera();
    // At (0, 0, -10) looking along +z.
    camera_->GetFrame()->SetPosition({0, 0, -10});
    // Reads back as about (25, 25, 51), the value tests expect wherever nothing was drawn.
    engine_->SetClearColor({0.1f, 0.1f, 0.2f, 1});
  }

  // Finishes a frame for which the test has already called BeginScene and queued its content. The
  // pixels are read before Present, because the back buffer's content is undefined after a swap.
  Frame32 Render() {
    engine_->RenderScene();
    Frame32 frame;
    EXPECT_TRUE(engine_->ReadFrame(&frame.rgba, &frame.width, &frame.height));
    engine_->Present();
    return frame;
  }

  // Compares red, green and blue separately, each within the tolerance; alpha is ignored.
  static bool Near(const std::uint8_t* p, int r, int g, int b, int tolerance = 10) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
           std::abs(p[2] - b) <= tolerance;
  }

  Engine* engine_ = nullptr;
  std::unique_ptr<Camera> camera_;
};

TEST_F(GlTest, FilledAndOutlinedRectangles) {
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  engine_->AddFilledRect({10, 10}, {100, 60}, {1, 0, 0, 1});
  // Half coordinates fall on pixel centres, so each edge covers one definite row or column of
  // pixels.
  engine_->AddRectOutline({120.5f, 10.5f}, {200.5f, 60.5f}, {0, 1, 0, 1});
  engine_->AddFilledRect({50, 40}, {150, 120}, {0, 0, 1, 0.5f});
  Frame32 f = Render();
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 480);
  EXPECT_TRUE(Near(f.At(20, 20), 255, 0, 0));
  EXPECT_TRUE(Near(f.At(300, 300), 25, 25, 51)) << "clear colour";
  // (60, 50) lies in both filled rectangles. Blending at 0.5 leaves half of the red and adds half
  // of the blue, 127 each.
  EXPECT_TRUE(Near(f.At(60, 50), 127, 0, 127, 12)) << "half-transparent blue over red";
  EXPECT_TRUE(MatchesGolden(f, "rects"));
  EXPECT_EQ(engine_->stats()[kStatScreenDrawn], 3u);
}

TEST_F(GlTest, LinesBoxesCirclesAndMarkers) {
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  engine_->AddLine({-3, -2, 0}, {3, 2, 0}, {1, 0, 0, 1}, {0, 0, 1, 1});
  engine_->AddBox({-1, -1, -1}, {1, 1, 1}, {1, 1, 0, 1});
  engine_->AddCircle({2, 2, 0}, 1.0f, {0, 1, 1, 1});
  Frame marker;
  marker.SetPosition({-2, 2, 0});
  engine_->AddMarker(&marker, {1, 1, 1}, {1, 0, 1, 1});
  Frame32 f = Render();
  // The line, box, circle and marker count as one each.
  EXPECT_EQ(engine_->stats()[kStatVertexBufferDrawn], 4u);
  EXPECT_TRUE(MatchesGolden(f, "lines_boxes_circles_markers"));
}

TEST_F(GlTest, ProjectionRoundTripAndMirror) {
  camera_->Apply();
  Vector3 screen, world;
  engine_->ProjectToScreen(&screen, {0, 0, 0}, camera_.get());
  EXPECT_NEAR(screen.x, 320, 0.01);
  EXPECT_NEAR(screen.y, 240, 0.01);
  engine_->ProjectToScreen(&screen, {1, 1, 0}, camera_.get());
  EXPECT_GT(screen.x, 320) << "+x is right";
  EXPECT_LT(screen.y, 240) << "+y is up";
  // The depth that the projection wrote to screen.z goes back in, so the round trip should return
  // to (1, 1, 0). The depth direction gets the looser tolerance.
  engine_->UnprojectFromScreen(&world, screen, screen.z, camera_.get());
  EXPECT_NEAR(world.x, 1, 1e-3);
  EXPECT_NEAR(world.y, 1, 1e-3);
  EXPECT_NEAR(world.z, 0, 1e-2);
  // Without an image there is no reference depth to set, and the call reports failure.
  EXPECT_FALSE(engine_->SetRefZBuffer(nullptr, camera_.get()));
}

TEST_F(GlTest, TintedSprite) {
  PngPicture pic;
  pic.width = pic.height = 4;
  pic.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Opaque white where x + y is even, opaque blue elsewhere, so texel (0, 0) is white and (1,
      // 0) blue.
      bool on = (x + y) % 2 == 0;
      for (int v : {on ? 255 : 0, on ? 255 : 0, 255, 255})
        pic.packedRows.push_back(static_cast<unsigned char>(v));
    }
  }
  ASSERT_TRUE(WritePng("checker.png", pic));
  // Quality 0 applies to this load only; the shared setting of 1 is put back at once, before the
  // assertion could leave the test.
  engine_->SetTextureQuality(0);
  Sprite* sprite = engine_->LoadSprite("checker.png");
  engine_->SetTextureQuality(1);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->GetWidth(), 4);
  // 4 texels x 16 make a 64-pixel square, from (40, 30) to (104, 94).
  sprite->SetScale(16, 16);
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  engine_->AddScreenSprite(sprite, {40, 30, 0}, {1, 0.5f, 0.5f, 1});
  Frame32 f = Render();
  // Offsets 8 and 24 are the middles of the first and second texel, away from any edge; 70 is past
  // the sprite's 64 pixels. The tint multiplies each channel, so white gives 255 x 0.5 = 127 in
  // green and blue.
  EXPECT_TRUE(Near(f.At(40 + 8, 30 + 8), 255, 127, 127)) << "white texel tinted";
  EXPECT_TRUE(Near(f.At(40 + 24, 30 + 8), 0, 0, 127)) << "blue texel tinted";
  EXPECT_TRUE(Near(f.At(40 + 70, 30 + 8), 25, 25, 51)) << "sprite ends at 4 x 16";
  EXPECT_TRUE(MatchesGolden(f, "tinted_sprite"));
  engine_->ReleaseSprite(sprite);
}

TEST_F(GlTest, FontTextSitsOnItsBaseline) {
  // One page with a solid 6 x 8 glyph "A" whose top is 8 above the baseline.
  std::filesystem::create_directories("fonts/Textures");
  PngPicture page;
  page.width = page.height = 16;
  page.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Only the glyph's rectangle is opaque. The rest is white with zero alpha, so text drawn
      // without transparency would show up in the gap check.
      bool on = x < 6 && y < 8;
      for (int v : {255, 255, 255, on ? 255 : 0}) page.packedRows.push_back(static_cast<unsigned char>(v));
    }
  }
  ASSERT_TRUE(WritePng("fonts/Textures/block0.png", page));
  FontFileData data;
  data.textureWidth = data.textureHeight = 16;
  data.charWidth = 7;
  data.lineHeight = 20;
  // The glyph is 8 high and its top is 8 above the baseline, so its bottom edge rests exactly on
  // the baseline.
  data.pages = {{{'A', 0, 0, 6, 8, 0, 8, 7}}};
  std::vector<std::uint8_t> bytes = WriteFontFile(data);
  WriteBytes("fonts/block.fnt", std::vector<unsigned char>(bytes.begin(), bytes.end()));
  engine_->SetTextureQuality(0);
  Font* font = engine_->LoadFont("fonts/block.fnt");
  engine_->SetTextureQuality(1);
  ASSERT_NE(font, nullptr);
  ASSERT_NE(font->GetPageTexture(0), nullptr);
  std::vector<PlacedGlyph> text;
  // The pen moves 7 for a glyph 6 wide: the first covers columns 20 to 25, column 26 stays empty
  // and the second starts at 27.
  for (int i = 0; i < 5; ++i) text.push_back({font->GetGlyph('A'), 20.0f + 7 * i, 100, {1, 1, 0, 1}});
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  engine_->AddScreenText(font, text);
  Frame32 f = Render();
  // Baseline at 100 + 20 x 0.8 = 116; the glyph covers rows 108 to 115.
  EXPECT_TRUE(Near(f.At(22, 108), 255, 255, 0));
  EXPECT_TRUE(Near(f.At(22, 115), 255, 255, 0));
  EXPECT_TRUE(Near(f.At(22, 116), 25, 25, 51)) << "nothing below the baseline";
  EXPECT_TRUE(Near(f.At(22, 107), 25, 25, 51));
  EXPECT_TRUE(Near(f.At(26, 110), 25, 25, 51)) << "transparent gap between glyphs";
  EXPECT_TRUE(MatchesGolden(f, "font_text"));
  engine_->ReleaseFont(font);
}

TEST_F(GlTest, GameFontsRenderALine) {
  std::string dir = std::string(QM_GAME_DIR) + "/Fonts/";
  // The fonts are built separately from this test, so their absence skips it instead of failing
  // it.
  if (!std::filesystem::exists(dir + "Arial.fnt")) GTEST_SKIP() << "demo fonts not built";
  std::vector<PlacedGlyph> line;
  Font* fonts[2] = {engine_->LoadFont(dir + "arial12b.fnt"), engine_->LoadFont(dir + "Arial.fnt")};
  ASSERT_NE(fonts[0], nullptr);
  ASSERT_NE(fonts[1], nullptr);
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  float y = 20;
  for (Font* font : fonts) {
    ASSERT_NE(font->GetPageTexture(0), nullptr);
    std::vector<PlacedGlyph> text;
    float x = 20;
    // The literal is split after the escapes because a hex escape takes in every hex digit that
    // follows: "\xdf" directly before "e" would be read as one longer number.
    for (char c : std::string("Quenmoor: \xc4"
                              "rger \xfc"
                              "ber Stra\xdf"
                              "e, 0123456789!")) {
      // Where char is signed, codes from 0x80 up are negative; the cast makes 0xc4 look up 196.
      const Glyph* g = font->GetGlyph(static_cast<unsigned char>(c));
      ASSERT_NE(g, nullptr) << c;
      text.push_back({g, x, y, {1, 1, 1, 1}});
      x += static_cast<float>(g->advance);
    }
    engine_->AddScreenText(font, text);
    // The next font's line starts below this one, with 10 pixels to spare.
    y += static_cast<float>(font->GetLineHeight()) + 10;
  }
  Frame32 f = Render();
  EXPECT_TRUE(MatchesGolden(f, "game_fonts", 24));
  for (Font* font : fonts) engine_->ReleaseFont(font);
}

// A 640 x 480 picture: four quadrants and a diagonal, so any shift or scaling shows.
void WriteBackground(const char* path) {
  PngPicture bg;
  bg.width = 640;
  bg.height = 480;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      // Red tells left from right, green top from bottom, and blue alternates in 8-pixel checks
      // that reveal small shifts.
      int r = x < 320 ? 200 : 40, g = y < 240 ? 180 : 60, b = (x / 8 + y / 8) % 2 ? 30 : 220;
      if (std::abs(x * 3 - y * 4) < 4) r = g = b = 255;
      for (int v : {r, g, b}) bg.packedRows.push_back(static_cast<unsigned char>(v));
    }
  }
  ASSERT_TRUE(WritePng(path, bg));
}

TEST_F(GlTest, BackgroundIsPaddedTo1024x512AndDrawnFullScreen) {
  WriteBackground("background.png");
  Image* image = engine_->LoadImage("background.png");
  ASSERT_NE(image, nullptr);
  // Padding rather than scaling: rows are 1024 texels of 4 bytes, and the picture uses 640 / 1024
  // = 0.625 of the width and 480 / 512 = 0.9375 of the height. GetWidth still reports the
  // picture's own 640.
  EXPECT_EQ(image->GetStride(), 1024 * 4);
  EXPECT_FLOAT_EQ(image->usedU(), 0.625f);
  EXPECT_FLOAT_EQ(image->usedV(), 0.9375f);
  EXPECT_EQ(image->GetWidth(), 640);
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  engine_->Submit(image);
  Frame32 f = Render();
  EXPECT_EQ(engine_->stats()[kStatOpaqueDrawn], 1u);
  int off = 0;
  // Steps of 5 and 7 share no factor with the 8-pixel checks, so the samples fall at varying
  // places within them.
  for (int y = 0; y < 480; y += 7) {
    for (int x = 0; x < 640; x += 5) {
      // Rows are addressed by the padded stride, not by 640 x 4. The tolerance of 2 leaves no room
      // for a shifted or filtered picture.
      const std::uint8_t* src = image->GetPixels() + static_cast<std::size_t>(y) * image->GetStride() + x * 4;
      if (!Near(f.At(x, y), src[0], src[1], src[2], 2)) ++off;
    }
  }
  EXPECT_EQ(off, 0) << "the frame shows the picture texel for pixel";
  EXPECT_TRUE(MatchesGolden(f, "background_full_screen"));
  engine_->ReleaseImage(image);
}

TEST_F(GlTest, OrdinaryImagesScaleToNearestPowersOfTwo) {
  PngPicture pic;
  pic.width = 300;
  pic.height = 200;
  // 300 is nearer to 256 than to 512, and 200 is nearer to 256 than to 128, so both sides become
  // 256.
  pic.packedRows.assign(300 * 200 * 3, 90);
  ASSERT_TRUE(WritePng("ordinary.png", pic));
  auto image = CreateDriverImage();
  ASSERT_TRUE(image->Load("ordinary.png", false));
  EXPECT_EQ(image->GetWidth(), 256);
  EXPECT_EQ(image->GetHeight(), 256);
}

TEST_F(GlTest, DepthTestedRedrawCoversTheQuadOnTheLeftOnly) {
  PngPicture bg;
  bg.width = 640;
  bg.height = 480;
  bg.packedRows.assign(640 * 480 * 3, 0);
  for (std::size_t i = 0; i < bg.packedRows.size(); i += 3) bg.packedRows[i] = 200;  // red scenery
  ASSERT_TRUE(WritePng("depth_bg.png", bg));
  Image* image = engine_->LoadImage("depth_bg.png");
  ASSERT_NE(image, nullptr);
  auto depth = std::make_unique<float[]>(640 * 480);
  for (int y = 0; y < 480; ++y) {
    // Smaller is nearer: 0.2 puts the left half in front of the quad, 0.9 puts the right half
    // behind it.
    for (int x = 0; x < 640; ++x) depth[static_cast<std::size_t>(y) * 640 + x] = x < 320 ? 0.2f : 0.9f;
  }
  // The image takes ownership of the depth array, which must not be used here afterwards.
  image->SetDepthValues(640, 480, std::move(depth));

  // A green quad at distance 2 around the screen centre, and a node there whose
  // projected depth lies between the two halves of the depth image.
  camera_->GetFrame()->SetPosition({0, 0, 0});
  TestModelNode node({0, 0, 2}, 0.6f);  // bounds a little larger than the quad, as a model's are
  // Ties the node to the scenery, whose depth values decide where the picture is drawn again over
  // what stands at the node.
  node.depthImage = image;
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  engine_->Submit(image);
  // The quad spans the screen centre, so the samples at x 250 and 390, 70 pixels either side of
  // 320, both hit it but fall in different halves of the depth image.
  engine_->AddQuad({-0.5f, 0.5f, 2}, {0.5f, 0.5f, 2}, {0.5f, -0.5f, 2}, {-0.5f, -0.5f, 2}, {0, 1, 0, 1});
  engine_->Submit(&node);
  Frame32 f = Render();
  EXPECT_TRUE(Near(f.At(250, 240), 200, 0, 0)) << "left: the nearer scenery covers the quad";
  EXPECT_TRUE(Near(f.At(390, 240), 0, 255, 0)) << "right: the quad stays in front";
  EXPECT_TRUE(Near(f.At(20, 20), 200, 0, 0)) << "scenery elsewhere";
  EXPECT_TRUE(MatchesGolden(f, "depth_redraw"));
  engine_->ReleaseImage(image);
}

TEST_F(GlTest, SystemTextStartsAtTheTopLeft) {
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  // Not the Render helper: PrintW has to come after RenderScene and before the frame is read, and
  // the helper leaves no room between them.
  engine_->RenderScene();
  // "Hi 42" has five characters, so in 8 x 10 cells it fills 40 x 10 pixels. The scan below covers
  // 60 x 20 to catch anything drawn outside that.
  engine_->PrintW(0, 0, {1, 1, 1, 1}, L"Hi %d", 42);
  Frame32 f;
  ASSERT_TRUE(engine_->ReadFrame(&f.rgba, &f.width, &f.height));
  engine_->Present();
  int lit = 0, outside = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 60; ++x) {
      bool white = Near(f.At(x, y), 255, 255, 255, 40);
      if (white && y < 10 && x < 40) ++lit;
      if (white && (y >= 10 || x >= 40)) ++outside;
    }
  }
  EXPECT_GT(lit, 15) << "five 8 x 10 cells at (0, 0)";
  EXPECT_EQ(outside, 0);
  int w = 0, h = 0;
  engine_->GetSystemCharSize(&w, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 10);
  EXPECT_TRUE(MatchesGolden(f, "system_text"));
}

TEST_F(GlTest, VertexBufferDrawsItsTriangles) {
  VertexBuffer* vb = engine_->CreateVertexBuffer();
  ASSERT_NE(vb, nullptr);
  // Room for three vertices and four indices, the fourth being the invalid 9.
  ASSERT_TRUE(vb->Create(3, 4));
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
  // The corner colours are pure red, green and blue, so any blend inside the triangle sums to
  // about 255, while the clear colour sums to only 101.
  EXPECT_GT(centre[0] + centre[1] + centre[2], 200) << "the triangle covers the centre";
  EXPECT_TRUE(MatchesGolden(f, "vertex_buffer"));
  engine_->ReleaseVertexBuffer(vb);
}

// A square at height 2 given in both windings: its shadow must darken each pixel once.
class SquareMesh : public Mesh {
 public:
  SquareMesh() {
    const Vector3 corners[4] = {{-1, 2, -1}, {1, 2, -1}, {1, 2, 1}, {-1, 2, 1}};
    const Vector3 normals[4] = {};
    // Two triangles for one side, then the same two with their order reversed.
    const std::uint32_t indices[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    MeshData data;
    data.positions = corners;
    data.normals = normals;
    data.indices = indices;
    Create(data);
  }
  // Draws the square twice. With s = 1 the corners run (-1, -1), (1, -1), (1, 1), (-1, 1) in x and
  // z; with s = -1 the second and fourth swap places, which reverses the winding.
  void DrawPositionsOnly() override {
    glBegin(GL_QUADS);
    for (float s : {1.0f, -1.0f}) {
      glVertex3f(-1, 2, -1);
      glVertex3f(s, 2, -s);
      glVertex3f(1, 2, 1);
      glVertex3f(-s, 2, s);
    }
    glEnd();
  }
};

TEST_F(GlTest, PlanarShadowDarkensTheGroundOnce) {
  PngPicture bg;
  bg.width = 640;
  bg.height = 480;
  bg.packedRows.assign(640 * 480 * 3, 200);
  ASSERT_TRUE(WritePng("shadow_bg.png", bg));
  Image* image = engine_->LoadImage("shadow_bg.png");
  ASSERT_NE(image, nullptr);
  // Looking down at the origin at 45 degrees; the light shines straight down.
  camera_->GetFrame()->GetMatrix().Rotate({1, 0, 0}, 0.7853982f, TransformMode::Set);
  // Six up and six back at 45 degrees puts the origin on the view axis, so the centre pixel (320,
  // 240) shows the ground under the square.
  camera_->GetFrame()->SetPosition({0, 6, -6});
  Light* light = engine_->GetLights()->CreateLight(kLightDirectional);
  light->GetFrame()->GetMatrix().Rotate({1, 0, 0}, 1.5707964f, TransformMode::Set);
  light->SetEnabled(true);
  SquareMesh square;
  TestModelNode node({0, 0, 0}, 2.0f);
  node.meshes = {&square};
  // The engine is shared, so the flags are saved here and put back after the frame, and the light
  // is removed as well.
  int savedFlags = engine_->GetShadowFlags();
  engine_->SetShadowFlags(1);
  ASSERT_TRUE(engine_->BeginScene(camera_.get()));
  engine_->Submit(image);
  engine_->Submit(&node);
  Frame32 f = Render();
  engine_->SetShadowFlags(savedFlags);
  engine_->GetLights()->RemoveLight(light);
  // Half of 200 is 100. Darkening once per winding would give 50, well outside the tolerance.
  EXPECT_TRUE(Near(f.At(320, 240), 100, 100, 100)) << "half-dark once, not twice";
  EXPECT_TRUE(Near(f.At(20, 20), 200, 200, 200)) << "no shadow away from the square";
  EXPECT_TRUE(MatchesGolden(f, "planar_shadow"));
  engine_->ReleaseImage(image);
}

TEST_F(GlTest, TexturesKnowTheirAlphaAndBumpMapsHaveTwoObjects) {
  PngPicture leaf;
  leaf.width = leaf.height = 2;
  leaf.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  // One texel has alpha 254 and the others 255; a single texel below full is enough for HasAlpha.
  leaf.packedRows = {9, 9, 9, 255, 9, 9, 9, 254, 9, 9, 9, 255, 9, 9, 9, 255};
  std::filesystem::create_directories("Textures");
  ASSERT_TRUE(WritePng("Textures/Elmleaf.png", leaf));
  ASSERT_TRUE(WritePng("Textures/Maple.png", leaf));
  Texture* elm = engine_->LoadTexture("Textures/Elmleaf.png");
  Texture* maple = engine_->LoadTexture("Textures/Maple.png");
  ASSERT_NE(elm, nullptr);
  ASSERT_NE(maple, nullptr);
  EXPECT_TRUE(elm->HasAlpha());
  EXPECT_EQ(elm->GetType(), kTextureColour);
  {
    // Both files hold the same pixels, so the different blend modes can come only from the texture
    // names. The scope ends the material before its textures are released.
    std::unique_ptr<Material> m = CreateDriverMaterial();
    m->SetTexture(elm);
    EXPECT_EQ(m->GetBlendMode(), kBlendAlphaTested);
    m->SetTexture(maple);
    EXPECT_EQ(m->GetBlendMode(), kBlendTextureAlpha);
  }
  // The same file is already loaded as a colour texture, yet this must give a separate object with
  // its own type and no alpha.
  Texture* bump = engine_->LoadBumpMap("Textures/Maple.png");
  ASSERT_NE(bump, nullptr);
  EXPECT_NE(bump, maple) << "bump maps are a list of their own";
  EXPECT_EQ(bump->GetType(), kTextureBumpMap);
  EXPECT_FALSE(bump->HasAlpha());
  EXPECT_EQ(engine_->LoadTexture("Textures/Absent.png"), nullptr);
  // One release per load brings both lists back to empty.
  for (Texture* t : {elm, maple, bump}) engine_->ReleaseTexture(t);
  EXPECT_EQ(engine_->GetTextureDictionary()->colourTextureCount(), 0u);
  EXPECT_EQ(engine_->GetTextureDictionary()->bumpMapCount(), 0u);
}

TEST_F(GlTest, PassTableSwitchesFixedFunctionState) {
  RenderStates* states = engine_->GetRenderStates();
  ASSERT_NE(states, nullptr);
  // Starts from known state, because earlier tests have rendered with the same context.
  states->Reset();
  glDisable(GL_TEXTURE_2D);  // texturing is the caller's outside the passes
  auto on = [](GLenum cap) { return glIsEnabled(cap) == GL_TRUE; };
  EXPECT_FALSE(on(GL_DEPTH_TEST));
  EXPECT_FALSE(on(GL_BLEND));
  EXPECT_TRUE(on(GL_CULL_FACE));
  EXPECT_TRUE(on(GL_COLOR_MATERIAL));
  struct Case {
    int pass;
    GLenum cap;
    bool during;
  };
  // Each case names a capability, the pass that governs it and whether it is on during that pass.
  // Culling is expected off in the screen and sky passes; the other cases expect their capability
  // on.
  for (const Case& c : {Case{kPassOpaque, GL_DEPTH_TEST, true}, Case{kPassOpaque, GL_LIGHTING, true},
                        Case{kPassBlended, GL_ALPHA_TEST, true}, Case{kPassSorted, GL_BLEND, true},
                        Case{kPassVertexBuffers, GL_BLEND, true}, Case{kPassScreen, GL_CULL_FACE, false},
                        Case{kPassScreenBlended, GL_ALPHA_TEST, true},
                        Case{kPassScreenTransparent, GL_BLEND, true}, Case{kPassSky, GL_CULL_FACE, false},
                        Case{kPassShadows, GL_STENCIL_TEST, true}, Case{kPassImages, GL_TEXTURE_2D, true}}) {
    // Remembered so that EndPass can be checked to restore the previous state, not merely to
    // switch the capability off.
    bool before = on(c.cap);
    states->BeginPass(c.pass);
    EXPECT_EQ(on(c.cap), c.during) << "pass " << c.pass;
    EXPECT_EQ(states->GetCurrentPass(), c.pass);
    if (c.pass == kPassBlended) {
      GLfloat ref = 0;
      // Alpha testing in this pass compares against 32 / 255, about 0.125.
      glGetFloatv(GL_ALPHA_TEST_REF, &ref);
      EXPECT_NEAR(ref, 32.0f / 255.0f, 1e-3);
    }
    states->EndPass(c.pass);
    EXPECT_EQ(on(c.cap), before) << "pass " << c.pass << " restores the state";
    EXPECT_EQ(states->GetCurrentPass(), kPassNone);
  }
}

// The peak resident size in KiB, as the kernel counts it ("VmHWM"); -1 when unknown.
long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The line reads like "VmHWM:   123456 kB". The label is six characters long, and extraction
    // stops before the unit.
    if (line.rfind("VmHWM:", 0) == 0) {
      std::istringstream fields(line.substr(6));
      long kb = -1;
      fields >> kb;
      return kb;
    }
  }
  return -1;
}

// An offscreen swap never waits for the rasteriser: unless the driver bounds the frames
// in flight, every frame drawn faster than it rasterises queues up, with its memory.
TEST_F(GlTest, TwoThousandFramesOfTheBenchSceneStayUnder200MbResident) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory and quarantine make resident size meaningless";
#endif
  synthetic_frame::Assets assets = synthetic_frame::WriteAssets("synthetic_frame");
  {
    // The scope destroys the scene before the measurement; the peak still includes what it used,
    // since a high-water mark does not fall.
    synthetic_frame::Scene scene;
    ASSERT_TRUE(scene.Build(engine_, assets));
    for (int frame = 0; frame < 2000; ++frame) scene.Draw();
  }
  // The mark belongs to the whole process, so memory used by tests that ran earlier counts towards
  // the limit too.
  const long peak = PeakResidentKb();
  ASSERT_GT(peak, 0) << "no VmHWM in /proc/self/status";
  EXPECT_LT(peak, 200L * 1024) << "peak resident KiB after 2000 frames";
}

TEST_F(GlTest, ViewsOnlyInWindowedMode) {
  EXPECT_TRUE(engine_->AddView("Side"));
  // View names are compared without regard to case, so this is a duplicate and is refused; "side"
  // below likewise finds the first view, index 0.
  EXPECT_FALSE(engine_->AddView("SIDE"));
  engine_->SelectView("side");
  EXPECT_EQ(engine_->GetCurrentView(), 0);
  // Removing the selected view leaves none selected, reported as -1.
  engine_->RemoveView("Side");
  EXPECT_EQ(engine_->GetCurrentView(), -1);
}

}  // namespace
