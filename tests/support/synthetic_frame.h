// The synthetic 640 x 480 frame the render benchmark draws: a background picture,
// 20,000 lit triangles, 1000 glyphs and 100 sprites. The memory test draws the same.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "core/binary_reader.h"
#include "render/engine.h"

namespace synthetic_frame {

inline constexpr int kGridQuads = 100;  // per side: 2 x 100 x 100 triangles
inline constexpr int kGlyphs = 1000;
inline constexpr int kSprites = 100;

// The pixels the scene is made of, written into the folder given.
struct Assets {
  std::string background, sprite, font;
};

inline std::vector<std::uint8_t> BackgroundPixels() {
  std::vector<std::uint8_t> bg(640 * 480 * 4);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      std::uint8_t* p = &bg[(static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / 640);
      p[1] = static_cast<std::uint8_t>(y * 255 / 480);
      p[2] = 128;
      p[3] = 255;
    }
  }
  return bg;
}

inline std::vector<std::uint8_t> SpritePixels() {
  std::vector<std::uint8_t> sprite(32 * 32 * 4, 255);
  for (std::size_t i = 3; i < sprite.size(); i += 8) sprite[i] = 128;
  return sprite;
}

// A font of 64 solid glyphs on one 128 x 128 page.
inline FontFileData FontData() {
  FontFileData font;
  font.textureWidth = font.textureHeight = 128;
  font.charWidth = 8;
  font.lineHeight = 16;
  font.pages.emplace_back();
  for (int i = 0; i < 64; ++i) {
    int x = (i % 16) * 8, y = (i / 16) * 12;
    font.pages[0].push_back({static_cast<std::uint16_t>(32 + i), x, y, x + 7, y + 11, 0, 10, 8});
  }
  return font;
}

inline Assets WriteAssets(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder / "Textures", ec);
  Assets assets{(folder / "bench_bg.png").string(), (folder / "bench_sprite.png").string(),
                (folder / "bench_font.fnt").string()};
  SavePngRgba(assets.background, 640, 480, BackgroundPixels().data());
  SavePngRgba(assets.sprite, 32, 32, SpritePixels().data());
  std::vector<std::uint8_t> page(128 * 128 * 4, 255);
  SavePngRgba((folder / "Textures" / "bench_font0.png").string(), 128, 128, page.data());
  BinaryWriter w;
  std::vector<std::uint8_t> bytes = WriteFontFile(FontData());
  w.Raw(std::span<const std::uint8_t>(bytes));
  w.SaveTo(assets.font);
  return assets;
}

// The wave's height at a grid point.
inline float WaveHeight(float x, float y) {
  return std::sin(x) * std::cos(y);
}

inline float GridCoordinate(int i) {
  return (static_cast<float>(i) - kGridQuads / 2.0f) * 0.2f;
}

// Where each glyph and each sprite goes.
inline float GlyphX(int i) {
  return static_cast<float>((i % 70) * 9);
}
inline float GlyphY(int i) {
  return static_cast<float>(20 + (i / 70) * 16);
}
inline std::uint16_t GlyphCode(int i) {
  return static_cast<std::uint16_t>(32 + i % 64);
}
inline float SpriteX(int i) {
  return static_cast<float>((i % 20) * 32);
}
inline float SpriteY(int i) {
  return static_cast<float>(300 + (i / 20) * 32);
}

// The scene on a started engine.
class Scene {
 public:
  // False when a part failed to load or the engine is not ready.
  bool Build(Engine* engine, const Assets& assets) {
    engine_ = engine;
    if (!engine || !engine->IsReady()) return false;
    background_ = engine->LoadImage(assets.background);
    sprite_ = engine->LoadSprite(assets.sprite);
    font_ = engine->LoadFont(assets.font);
    camera_ = CreateDriverCamera();
    if (!background_ || !sprite_ || !font_ || !camera_) return false;
    camera_->GetFrame()->SetPosition({0, 0, -30});
    light_ = engine->GetLights()->CreateLight(kLightDirectional);
    light_->SetEnabled(true);
    light_->SetColour({1, 1, 1, 1});
    engine->GetLights()->SetAmbient({0.2f, 0.2f, 0.2f, 1});

    // 20,000 lit triangles: a 100 x 100 grid of quads, bent into a wave.
    mesh_ = engine->CreateVertexBuffer();
    const int n = kGridQuads + 1;
    mesh_->Create(n * n, kGridQuads * kGridQuads * 6);
    mesh_->SetPrimitiveType(kTriangleList);
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        float x = GridCoordinate(i), y = GridCoordinate(j);
        mesh_->AddVertex({x, y, WaveHeight(x, y)}, {0.8f, 0.6f, 0.3f, 1});
      }
    }
    for (int j = 0; j < kGridQuads; ++j) {
      for (int i = 0; i < kGridQuads; ++i) {
        std::uint32_t a = static_cast<std::uint32_t>(j * n + i), b = a + 1,
                      c = a + static_cast<std::uint32_t>(n), d = c + 1;
        for (std::uint32_t k : {a, c, b, b, c, d}) mesh_->AddIndex(k);
      }
    }
    for (int i = 0; i < kGlyphs; ++i) {
      glyphs_.push_back({font_->GetGlyph(GlyphCode(i)), GlyphX(i), GlyphY(i), {1, 1, 1, 1}});
    }
    return true;
  }

  // One frame drawn and presented; read back first when asked (top row first).
  void Draw(std::vector<std::uint8_t>* rgba = nullptr) {
    engine_->BeginScene(camera_.get());
    engine_->Submit(background_);
    engine_->Submit(mesh_);
    engine_->AddScreenText(font_, glyphs_);
    for (int i = 0; i < kSprites; ++i) {
      engine_->AddScreenSprite(sprite_, {SpriteX(i), SpriteY(i), 0}, {1, 1, 1, 1});
    }
    engine_->RenderScene();
    int width = 0, height = 0;
    if (rgba) engine_->ReadFrame(rgba, &width, &height);
    engine_->Present();
  }

  ~Scene() {
    if (engine_ && mesh_) engine_->ReleaseVertexBuffer(mesh_);
    if (engine_ && light_) engine_->GetLights()->RemoveLight(light_);
  }

 private:
  Engine* engine_ = nullptr;
  Image* background_ = nullptr;
  Sprite* sprite_ = nullptr;
  Font* font_ = nullptr;
  VertexBuffer* mesh_ = nullptr;
  Light* light_ = nullptr;
  std::unique_ptr<Camera> camera_;
  std::vector<PlacedGlyph> glyphs_;
};

}  // namespace synthetic_frame
