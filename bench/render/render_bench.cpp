// The engine's cost per frame: the synthetic 640 x 480 frame drawn by the OpenGL
// driver on whatever GL SDL gives (llvmpipe with SDL_VIDEODRIVER=offscreen), and the
// shared engine code alone (queues, culling, sort) for 10,000 submitted objects.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../../tests/render/null_engine.h"
#include "../../tests/support/synthetic_frame.h"
#include "core/binary_reader.h"
#include "core/module.h"
#include "drivers/drivers.h"
#include "platform/gl_context.h"
#include "platform/window.h"
#include "render/engine.h"
#include "support/scratch_dir.h"

namespace {

// The engine's last synthetic frame, for the anchor to compare its own with.
std::vector<std::uint8_t> gEngineFrame;

// Benchmarks run in registration order by default, so this one fills gEngineFrame before
// BM_SyntheticFrameRawGL compares against it. If a filter leaves this one out, the vector stays
// empty and the comparison is skipped. The window is declared first, so it outlives the engine on
// each return path.
void BM_SyntheticFrameOpenGL(benchmark::State& state) {
  const synthetic_frame::Assets assets = synthetic_frame::WriteAssets(bench_scratch::Path());
  platform::WindowConfig config;
  auto window = platform::Window::Create(config);
  if (!window || !CreateEngine(DriverType::OpenGL)) {
    state.SkipWithError("no GL window");
    return;
  }
  Engine* engine = GetEngine();
  EngineSettings settings;
  settings.window = window.get();
  if (!engine->InitEngine(settings)) {
    state.SkipWithError("InitEngine failed");
    DestroyEngine();
    return;
  }
  {
    // The inner block ends the scene's life before StopEngine and DestroyEngine run; without it
    // the scene would be destroyed only after the engine it was built on.
    synthetic_frame::Scene scene;
    if (!scene.Build(engine, assets)) state.SkipWithError("the scene did not load");
    for (auto _ : state) {
      scene.Draw();
      // Present does not wait for the rasteriser (an offscreen swap never blocks): each
      // frame is finished inside the timed loop, or the figure counts queued work as done.
      glFinish();
    }
    // A rate counter is divided by the measured seconds, here wall clock because of UseRealTime:
    // 600 iterations in 3 s show as 200.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // One more frame for the anchor's comparison.
    scene.Draw(&gEngineFrame);
  }
  engine->StopEngine();
  DestroyEngine();
}
// Wall time sets the iteration count and the rate, while process CPU time also counts work done on
// other threads, such as a software rasteriser's. BM_SyntheticFrameRawGL is registered with the
// same settings so that the two can be compared.
BENCHMARK(BM_SyntheticFrameOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(3.0);

// The same frame from a plain fixed-function GL program, the anchor the engine's frame
// is measured against: the mesh in buffer objects, the glyphs in one client-array draw,
// the sprites in one quad list, with the fixed-function state the engine's passes use
// (the mesh blended, the screen pass blended without culling, the same filters).
struct RawGlFrame {
  // GL names stay 0 until Build. The struct has no destructor, so its user deletes them while the
  // context is still current.
  GLuint background = 0, sprite = 0, font = 0, vertices = 0, indices = 0;
  GLsizei indexCount = 0;
  std::vector<float> glyphs;   // T2F C4UB V3F, 6 vertices a glyph
  std::vector<float> sprites;  // T2F V2F, 4 vertices a sprite

  // Leaves the new texture bound. GL_GENERATE_MIPMAP has to be set before glTexImage2D, because
  // the level 0 upload is what triggers the generation. Without mipmaps the minifying filter must
  // be GL_LINEAR: GL's default expects a full mipmap chain, and the texture would count as
  // incomplete.
  static GLuint Texture(const std::vector<std::uint8_t>& rgba, int width, int height, bool mipmaps) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    if (mipmaps) glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return name;
  }

  // Needs a current context and is meant to run once before Draw: a second call would append to
  // glyphs and sprites again and lose the earlier GL names.
  void Build() {
    // The background padded to 1024 x 512, as the engine keeps it.
    std::vector<std::uint8_t> bg = synthetic_frame::BackgroundPixels();
    std::vector<std::uint8_t> padded(1024 * 512 * 4, 0);
    // Rows are copied one at a time because the strides differ: source row 1 starts at byte 2560
    // (640 * 4) and lands at byte 4096 (1024 * 4). The right and bottom margins stay zero, and
    // Draw's texture coordinates stop short of them.
    for (int y = 0; y < 480; ++y) {
      std::memcpy(&padded[static_cast<std::size_t>(y) * 1024 * 4], &bg[static_cast<std::size_t>(y) * 640 * 4],
                  640 * 4);
    }
    background = Texture(padded, 1024, 512, false);
    sprite = Texture(synthetic_frame::SpritePixels(), 32, 32, true);
    font = Texture(std::vector<std::uint8_t>(128 * 128 * 4, 255), 128, 128, true);

    // A row of quads needs one more vertex than it has quads. Each vertex takes 10 floats.
    const int n = synthetic_frame::kGridQuads + 1;
    std::vector<float> v(static_cast<std::size_t>(n * n) * 10);
    std::vector<std::uint32_t> index;
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        float x = synthetic_frame::GridCoordinate(i), y = synthetic_frame::GridCoordinate(j);
        float h = synthetic_frame::WaveHeight(x, y);
        // The surface's normal from the wave's slopes, pointing to -z like the engine's.
        float dx = std::cos(x) * std::cos(y), dy = -std::sin(x) * std::sin(y);
        // The added 1 is the normal's z part before scaling; it keeps the length at 1 or more, so
        // the divisions below cannot hit zero. A flat spot gives (0, 0, -1).
        float len = std::sqrt(dx * dx + dy * dy + 1);
        float* out = &v[static_cast<std::size_t>(j * n + i) * 10];
        // Colour, normal, position: the order must match GL_C4F_N3F_V3F in Draw.
        const float vertex[10] = {0.8f, 0.6f, 0.3f, 1, dx / len, dy / len, -1 / len, x, y, h};
        std::memcpy(out, vertex, sizeof vertex);
      }
    }
    for (int j = 0; j < n - 1; ++j) {
      for (int i = 0; i < n - 1; ++i) {
        // Corners of one cell: a, its neighbour b, and c and d in the next row. With n = 3, the
        // first cell gives 0, 3, 1 and 1, 3, 4. Both triangles wind the same way, so culling
        // treats them alike.
        std::uint32_t a = static_cast<std::uint32_t>(j * n + i), b = a + 1,
                      c = a + static_cast<std::uint32_t>(n), d = c + 1;
        for (std::uint32_t k : {a, c, b, b, c, d}) index.push_back(k);
      }
    }
    indexCount = static_cast<GLsizei>(index.size());
    glGenBuffers(1, &vertices);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(index.size() * sizeof(std::uint32_t)),
                 index.data(), GL_STATIC_DRAW);
    // With an array buffer still bound, GL would take the client pointers of the glyph and sprite
    // draws as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    for (int i = 0; i < synthetic_frame::kGlyphs; ++i) {
      // The 64 cells repeat, 16 to a row, each 8 x 12 texels. Glyph 17 is column 1, row 1, so it
      // starts at (8/128, 12/128). Only 7 x 11 of the cell is used, which keeps a texel between
      // neighbours.
      int g = i % 64;
      float u0 = static_cast<float>((g % 16) * 8) / 128, v0 = static_cast<float>((g / 16) * 12) / 128;
      float u1 = u0 + 7.0f / 128, v1 = v0 + 11.0f / 128;
      float x0 = synthetic_frame::GlyphX(i), y0 = synthetic_frame::GlyphY(i) + 2;
      float x1 = x0 + 7, y1 = y0 + 11;
      // Four colour bytes of 255 travel in one float slot to fit the vertex layout. As a float the
      // pattern is a NaN, so it is only copied, never computed with.
      float white;
      const std::uint32_t rgba = 0xffffffffu;
      std::memcpy(&white, &rgba, 4);
      const float corners[6][4] = {{u0, v0, x0, y0}, {u0, v1, x0, y1}, {u1, v0, x1, y0},
                                   {u1, v0, x1, y0}, {u0, v1, x0, y1}, {u1, v1, x1, y1}};
      for (const auto& q : corners) glyphs.insert(glyphs.end(), {q[0], q[1], white, q[2], q[3], 0});
    }
    for (int i = 0; i < synthetic_frame::kSprites; ++i) {
      float x0 = synthetic_frame::SpriteX(i), y0 = synthetic_frame::SpriteY(i), x1 = x0 + 32, y1 = y0 + 32;
      // Corners follow the outline from the top left, as GL_QUADS requires; a zigzag order would
      // fold the quad.
      sprites.insert(sprites.end(), {0, 0, x0, y0, 1, 0, x1, y0, 1, 1, x1, y1, 0, 1, x0, y1});
    }
  }

  // Sets its state afresh each frame, since the screen pass leaves different matrices and switches
  // behind from the last one. The order matters: background, then the lit mesh, then glyphs and
  // sprites over both.
  void Draw() {
    glViewport(0, 0, 640, 480);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // With the depth test off nothing is written to the depth buffer either, so the background
    // cannot hide the mesh drawn next.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, background);
    glColor3ub(255, 255, 255);
    // Only the filled part of the padded texture is shown: u = 0.625, v = 0.9375. Image row 0 is
    // at v = 0, so the top vertices get 0 and the bottom ones v.
    const float u = 640.0f / 1024, v = 480.0f / 512;
    glBegin(GL_QUADS);
    glTexCoord2f(0, v);
    glVertex2f(-1, -1);
    glTexCoord2f(u, v);
    glVertex2f(1, -1);
    glTexCoord2f(u, 0);
    glVertex2f(1, 1);
    glTexCoord2f(0, 0);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);

    // The engine looks along +z from z = -30; GL's eye looks along -z.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 4.0 / 3.0, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 30, 0, 0, 29, 0, 1, 0);
    // Mirrors z under the view: a point at z = 10 moves to -10, 40 units from the eye at 30, the
    // same distance as from -30 in the engine's space.
    glScalef(1, 1, -1);
    const float direction[4] = {0, 0, -1, 0}, white[4] = {1, 1, 1, 1}, ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    // GL transforms a light position by the modelview matrix of the moment, so this must follow
    // the scale. The w of 0 makes it directional; (0, 0, -1) becomes (0, 0, 1) in eye space, as
    // does a flat spot's normal, which is therefore fully lit.
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glEnable(GL_LIGHT0);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // The engine's default material: black ambient and specular.
    const float black[4] = {0, 0, 0, 1}, none[4] = {0, 0, 0, 0};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    // Drops triangles that run counter-clockwise on screen. Build's a, c, b order runs clockwise
    // where grid coordinates rise with the index, so those stay.
    glCullFace(GL_FRONT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    // With the buffers bound, the null pointers here and in glDrawElements mean offset 0, not
    // client memory.
    glInterleavedArrays(GL_C4F_N3F_V3F, 0, nullptr);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is 480 and top 0, so units are pixels with y running down from the top left corner.
    glOrtho(0, 640, 480, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, font);
    glInterleavedArrays(GL_T2F_C4UB_V3F, 0, glyphs.data());
    // Each vertex fills 6 floats, the packed colour counting as one.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(glyphs.size() / 6));
    glDisableClientState(GL_COLOR_ARRAY);
    glBindTexture(GL_TEXTURE_2D, sprite);
    // The current colour is undefined after a draw that used a colour array, so it is set again
    // before the sprites are modulated by it.
    glColor4f(1, 1, 1, 1);
    glInterleavedArrays(GL_T2F_V3F, 0, nullptr);  // resets the client state
    // Replaces the null pointers just set: sprite vertices are u, v, x, y, 16 bytes apart, with
    // the position two floats in.
    glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), sprites.data());
    glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), sprites.data() + 2);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(sprites.size() / 4));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
  }
};

// Call it after drawing and before a swap, which leaves the back buffer's contents undefined.
std::vector<std::uint8_t> ReadBackRows() {
  std::vector<std::uint8_t> rgba(640 * 480 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // Top row first, as the engine's ReadFrame gives it, opaque.
  std::vector<std::uint8_t> flipped(rgba.size());
  // GL returns the bottom row first, so output row 0 comes from row 479.
  for (int y = 0; y < 480; ++y) {
    std::memcpy(&flipped[static_cast<std::size_t>(y) * 640 * 4],
                &rgba[static_cast<std::size_t>(479 - y) * 640 * 4], 640 * 4);
  }
  for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  return flipped;
}

void BM_SyntheticFrameRawGL(benchmark::State& state) {
  platform::WindowConfig config;
  auto window = platform::Window::Create(config);
  if (!window || !platform::GlContext::PrepareWindow(*window, platform::GlRequest{})) {
    state.SkipWithError("no GL window");
    return;
  }
  // Declared after the window, so the context is destroyed before it.
  std::unique_ptr<platform::GlContext> context = platform::GlContext::Create(*window);
  if (!context || !context->MakeCurrent()) {
    state.SkipWithError("no GL context");
    return;
  }
  RawGlFrame frame;
  frame.Build();
  for (auto _ : state) {
    frame.Draw();
    context->Swap();
    glFinish();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // How far the anchor's picture is from the engine's: the mean difference per channel.
  frame.Draw();
  glFinish();
  std::vector<std::uint8_t> mine = ReadBackRows();
  if (gEngineFrame.size() == mine.size()) {
    double sum = 0;
    // The bytes are promoted to int before subtracting, so 10 against 250 gives 240 rather than
    // wrapping. Alpha counts as a channel in the mean.
    for (std::size_t i = 0; i < mine.size(); ++i) sum += std::abs(mine[i] - gEngineFrame[i]);
    state.counters["mean_diff_vs_engine"] = sum / static_cast<double>(mine.size());
  }
  GLuint textures[3] = {frame.background, frame.sprite, frame.font};
  glDeleteTextures(3, textures);
  GLuint buffers[2] = {frame.vertices, frame.indices};
  glDeleteBuffers(2, buffers);
}
BENCHMARK(BM_SyntheticFrameRawGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(3.0);

// Times queueing and rendering through NullEngine, with no window or GL context created. The fixed
// seed repeats the same random sequence on each run, so figures stay comparable.
void BM_EngineCpu10000Objects(benchmark::State& state) {
  auto* engine = static_cast<NullEngine*>(CreateModule<Engine, NullEngine>(nullptr, nullptr));
  engine->InitEngine(EngineSettings{});
  Camera camera;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-200, 200), depth(-50, 800);
  // 6,000 model nodes (some behind the camera or outside the view), 2,000 sorted,
  // 1,000 blended, and 1,000 screen rectangles added as frame primitives.
  std::vector<std::unique_ptr<TestModelNode>> nodes;
  for (int i = 0; i < 9000; ++i) {
    auto node = std::make_unique<TestModelNode>(Vector3(pos(rng), pos(rng), depth(rng)), 2.0f);
    // Indices 0 to 5999 stay plain, 6000 to 7999 are sorted, 8000 to 8999 blended.
    node->sortedNode = i >= 6000 && i < 8000;
    node->blendedNode = i >= 8000;
    nodes.push_back(std::move(node));
  }
  for (auto _ : state) {
    engine->BeginScene(&camera);
    // The engine is handed raw pointers; nodes keeps ownership and lives until after the engine is
    // released.
    for (auto& node : nodes) engine->Submit(node.get());
    for (int i = 0; i < 1000; ++i) {
      // The x position wraps at 640: rectangle 700 spans 60 to 64.
      engine->AddFilledRect({static_cast<float>(i % 640), 0}, {static_cast<float>(i % 640 + 4), 4},
                            {1, 1, 1, 0.5f});
    }
    engine->RenderScene();
    benchmark::DoNotOptimize(engine->stats());
  }
  // Read after the loop, so these are the counts the engine holds after the last frame, not an
  // average.
  state.counters["drawn_3d"] =
      static_cast<double>(engine->stats()[kStatOpaqueDrawn] + engine->stats()[kStatAlphaDrawn]);
  engine->StopEngine();
  ReleaseModule<Engine>();
}
BENCHMARK(BM_EngineCpu10000Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
