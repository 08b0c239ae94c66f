// Bitmap fonts: a ".fnt" file describing glyph rectangles on texture pages, plus the
// pages as "Textures/<base><i>.png" next to it. Text layout lives in the UI code,
// which hands the font a list of placed glyphs to draw.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "render/shared_resource.h"
#include "render/types.h"

class Engine;
class Texture;

struct Glyph {
  std::uint16_t code = 0;
  int page = 0;
  float uLeft = 0, vTop = 0, uRight = 0, vBottom = 0;
  int width = 0, height = 0;
  int offsetX = 0;
  int offsetY = 0;  // top of the glyph above the baseline
  int advance = 0;
  int offsetX2 = 0, offsetY2 = 0;
  int reserved5 = 0;
};

// x: pen position at the glyph's left; y: top of the line (pixels).
struct PlacedGlyph {
  const Glyph* glyph = nullptr;
  float x = 0, y = 0;
  Colour colour;
};

// One batch vertex, laid out as GL_T2F_C4UB_V3F.
struct GlyphVertex {
  float u, v;
  std::uint8_t rgba[4];
  float x, y, z;
};

class Font : public SharedResource {
 public:
  explicit Font(Engine* engine = nullptr) : engine_(engine) {}
  ~Font() override;  // releases the page textures through the engine

  // Reads the file named by GetPath; a missing page texture is logged and left null.
  bool Load();
  void SetPath(const std::string& path) { path_ = path; }
  const std::string& GetPath() const { return path_; }
  // Null (logged) when the code is not defined.
  const Glyph* GetGlyph(std::uint16_t code) const;
  Texture* GetPageTexture(int page) const;
  int GetLineHeight() const;
  int GetCharWidth() const;
  int GetCapitalHeight() const;  // -1 without "M"
  void SetScale(float x, float y);
  void GetScale(float* x, float* y) const {
    *x = scaleX_;
    *y = scaleY_;
  }
  // One texture change per page, at most kBatchGlyphs glyphs per draw call.
  virtual void DrawGlyphs(std::span<const PlacedGlyph> glyphs);
  // Appends six vertices; ignored when the batch is full.
  virtual void AddGlyphQuad(const PlacedGlyph& placed);

  // Load from bytes already in memory (fuzzing, tools). Page textures are loaded only
  // with loadPages.
  bool LoadFromMemory(std::span<const std::uint8_t> data, bool loadPages);

  int pageCount() const { return static_cast<int>(pages_.size()); }
  std::size_t glyphCount() const { return glyphs_.size(); }
  const std::map<std::uint16_t, Glyph>& glyphs() const { return glyphs_; }
  int batchCount() const { return batchCount_; }
  const GlyphVertex* batch() const { return batch_.data(); }

  static constexpr int kBatchGlyphs = 128;
  static constexpr int kMaxPages = 256;
  static constexpr float kBaseline = 0.8f;

 protected:
  // Draws batchCount() glyphs (6 vertices each) with the current texture.
  virtual void DrawBatch() {}
  void ReleasePages();

  Engine* engine_;  // the creator's
  std::string path_;
  std::map<std::uint16_t, Glyph> glyphs_;
  std::vector<Texture*> pages_;
  int charWidth_ = 0;
  int lineHeight_ = 0;
  int reserved0_ = 0;
  float scaleX_ = 1.0f;
  float scaleY_ = 1.0f;
  std::vector<GlyphVertex> batch_ = std::vector<GlyphVertex>(kBatchGlyphs * 6);
  int batchCount_ = 0;
};

// The font file layout (version 1 or 2), for the tools that write it.
struct FontFileGlyph {
  std::uint16_t code = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int offsetX = 0, offsetY = 0, advance = 0;
};
struct FontFileData {
  int version = 2;
  int textureWidth = 256, textureHeight = 256;
  int charWidth = 0, lineHeight = 0;
  std::vector<std::vector<FontFileGlyph>> pages;
};
std::vector<std::uint8_t> WriteFontFile(const FontFileData& data);
