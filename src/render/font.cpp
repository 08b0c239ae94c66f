/*
 * Parses a binary glyph table into a map of glyph rectangles and draws placed glyphs as textured
 * quads. Load fetches the bytes and passes them to LoadFromMemory, which checks them, commits the
 * result and then asks the engine for the page textures. DrawGlyphs goes page by page, filling
 * batch_ through AddGlyphQuad and flushing it with DrawBatch; batchCount_ links the three.
 * WriteFontFile emits the fields in the order the parser reads them, so the two have to change
 * together.
 */
#include "render/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/binary_reader.h"
#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"
#include "render/engine.h"

namespace {

constexpr char kSignature[] = "FontWapa";  // compared with its terminating zero
constexpr std::size_t kSignatureBlock = 16;
// Two code bytes plus ten 32-bit values: 2 + 10 * 4 = 42.
constexpr std::size_t kGlyphRecordBytes = 42;
// Four skipped bytes and the glyph count, which is all an empty page holds.
constexpr std::size_t kPageRecordMinBytes = 8;
constexpr std::size_t kBaseNameCapacity = 254;
constexpr std::uint16_t kCapitalM = 77;

// Keeps the trailing slash, so "fonts/a.fnt" gives "fonts/" and a bare file name gives an empty
// string; either can be prefixed directly.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Clamps before the cast because converting an out-of-range float to an integer is undefined. The
// fraction is dropped: 0.5 gives 127.
std::uint8_t ToByte(float v) {
  v = v < 0 ? 0 : v > 1 ? 1 : v;
  return static_cast<std::uint8_t>(v * 255.0f);
}

}  // namespace

Font::~Font() {
  ReleasePages();
}

// Null slots are pages without a texture. Clearing the list keeps a later call from releasing the
// same textures twice.
void Font::ReleasePages() {
  for (Texture* page : pages_) {
    if (page && engine_) engine_->ReleaseTexture(page);
  }
  pages_.clear();
}

bool Font::Load() {
  glyphs_.clear();
  ReleasePages();
  scaleX_ = scaleY_ = 1.0f;
  std::vector<unsigned char> bytes;
  bool opened = false;
  // When a Vfs exists it is the sole source: a failed ReadAll does not fall back to the plain
  // file.
  if (Vfs* vfs = GetVfs()) {
    opened = vfs->ReadAll(path_, &bytes);
  } else if (std::FILE* f = std::fopen(path_.c_str(), "rb")) {
    unsigned char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    opened = true;
  }
  if (!opened) {
    WriteLog(L"FONT", L"Unable to open file: %hs", path_.c_str());
    return false;
  }
  return LoadFromMemory(bytes, true);
}

// Clears the old state itself because tools call it without Load. A refused file therefore leaves
// no glyphs and no pages, while a missing page texture does not make the load fail.
bool Font::LoadFromMemory(std::span<const std::uint8_t> data, bool loadPages) {
  glyphs_.clear();
  ReleasePages();
  scaleX_ = scaleY_ = 1.0f;
  BinaryReader in(data);
  char signature[kSignatureBlock] = {};
  if (!in.Bytes(signature, kSignatureBlock) || std::memcmp(signature, kSignature, sizeof kSignature) != 0) {
    WriteLog(L"FONT", L"File %hs is not a valid font file.", path_.c_str());
    return false;
  }
  std::int32_t version = in.I32();
  if (!in.ok()) {
    WriteLog(L"FONT", L"File %hs is not a valid font file.", path_.c_str());
    return false;
  }
  if (version != 1 && version != 2) {
    WriteLog(L"FONT", L"File %hs: Version %d not supported.", path_.c_str(), version);
    return false;
  }
  std::int32_t reserved0 = in.I32();
  in.I32();  // reserved1
  std::int32_t textureWidth = in.I32();
  std::int32_t textureHeight = in.I32();
  in.I32();  // reserved2
  std::uint32_t pageCount = in.Count(kPageRecordMinBytes);
  std::int32_t charWidth = in.I32();
  std::int32_t lineHeight = in.I32();
  in.U8();  // flags
  // Version 2 adds five bytes here; without consuming them every later field would be read from
  // the wrong offset.
  if (version == 2) {
    in.U8();
    in.I32();
  }
  // The texture sizes become divisors below, so zero has to be refused here.
  if (!in.ok() || textureWidth <= 0 || textureHeight <= 0 ||
      pageCount > static_cast<std::uint32_t>(kMaxPages)) {
    WriteLog(L"FONT", L"File %hs is not a valid font file.", path_.c_str());
    return false;
  }
  // Built aside and committed at the end, so a refused file leaves nothing behind.
  std::map<std::uint16_t, Glyph> glyphs;
  for (std::uint32_t page = 0; page < pageCount; ++page) {
    in.Skip(4);  // two 16-bit values
    std::uint32_t glyphCount = in.Count(kGlyphRecordBytes);
    for (std::uint32_t i = 0; i < glyphCount && in.ok(); ++i) {
      std::uint8_t codeBytes[2] = {};
      in.Bytes(codeBytes, 2);
      Glyph g;
      // The low byte comes first: 0x4D, 0x00 gives 77.
      g.code = static_cast<std::uint16_t>(codeBytes[0] | (codeBytes[1] << 8));
      g.page = static_cast<int>(page);
      std::int32_t x0 = in.I32(), y0 = in.I32(), x1 = in.I32(), y1 = in.I32();
      g.offsetX = in.I32();
      g.offsetY = in.I32();
      g.advance = in.I32();
      in.I32();  // reserved3
      in.I32();  // reserved4
      g.reserved5 = in.I32();
      if (!in.ok()) break;
      // The right and bottom edges are exclusive, so they may equal the texture size, and an empty
      // rectangle is accepted. Passing this test keeps the texture coordinates within 0 to 1.
      if (x0 < 0 || y0 < 0 || x1 < x0 || y1 < y0 || x1 > textureWidth || y1 > textureHeight) {
        WriteLog(L"FONT", L"File %hs: glyph %d lies outside its page.", path_.c_str(),
                 static_cast<int>(g.code));
        return false;
      }
      // With a 256 pixel wide texture, x0 = 64 gives 0.25.
      g.uLeft = static_cast<float>(x0) / static_cast<float>(textureWidth);
      g.vTop = static_cast<float>(y0) / static_cast<float>(textureHeight);
      g.uRight = static_cast<float>(x1) / static_cast<float>(textureWidth);
      g.vBottom = static_cast<float>(y1) / static_cast<float>(textureHeight);
      g.width = x1 - x0;
      g.height = y1 - y0;
      g.offsetX2 = g.offsetX;
      g.offsetY2 = g.offsetY;
      glyphs.emplace(g.code, g);  // a second definition of a code is ignored
    }
  }
  if (!in.ok()) {
    WriteLog(L"FONT", L"File %hs is not a valid font file.", path_.c_str());
    return false;
  }
  glyphs_ = std::move(glyphs);
  charWidth_ = charWidth;
  lineHeight_ = lineHeight;
  reserved0_ = reserved0;
  // Every page gets a slot even when textures are not loaded, so Glyph::page stays a valid index
  // and pageCount() matches the file.
  pages_.assign(pageCount, nullptr);
  if (loadPages) {
    std::string prefix = DirectoryOf(path_) + "Textures/" + TextureBaseName(path_, kBaseNameCapacity);
    for (std::uint32_t i = 0; i < pageCount; ++i) {
      std::string pagePath = prefix + std::to_string(i) + ".png";
      pages_[i] = engine_ ? engine_->LoadTexture(pagePath) : nullptr;
      if (!pages_[i]) WriteLog(L"FONT", L"Unable to load font texture: %hs", pagePath.c_str());
    }
  }
  return true;
}

// The pointer refers into glyphs_, so the next load invalidates it, and any PlacedGlyph holding
// it.
const Glyph* Font::GetGlyph(std::uint16_t code) const {
  auto it = glyphs_.find(code);
  if (it == glyphs_.end()) {
    WriteLog(L"FONT", L"The character %d is not defined in font %hs", static_cast<int>(code), path_.c_str());
    return nullptr;
  }
  return &it->second;
}

Texture* Font::GetPageTexture(int page) const {
  if (page < 0 || page >= static_cast<int>(pages_.size())) return nullptr;
  return pages_[static_cast<std::size_t>(page)];
}

// Scaled metrics are truncated: a height of 15 at scale 1.5 gives 22.
int Font::GetLineHeight() const {
  return static_cast<int>(static_cast<float>(lineHeight_) * scaleY_);
}
int Font::GetCharWidth() const {
  return static_cast<int>(static_cast<float>(charWidth_) * scaleX_);
}

// Searches the map directly, so a font without this glyph yields -1 without the log line GetGlyph
// would write.
int Font::GetCapitalHeight() const {
  auto it = glyphs_.find(kCapitalM);
  if (it == glyphs_.end()) return -1;
  return static_cast<int>(static_cast<float>(it->second.height) * scaleY_);
}

// Glyphs stay in file units; the scale is applied when metrics are read or quads built. Loading
// sets it back to 1.
void Font::SetScale(float x, float y) {
  if (x != scaleX_ || y != scaleY_) {
    scaleX_ = x;
    scaleY_ = y;
  }
}

void Font::AddGlyphQuad(const PlacedGlyph& placed) {
  if (batchCount_ >= kBatchGlyphs || !placed.glyph) return;
  const Glyph& g = *placed.glyph;
  float left = placed.x + static_cast<float>(g.offsetX) * scaleX_;
  // The baseline lies 0.8 of the scaled line height below the line's top, cut to whole pixels. For
  // line height 20, scale 1 and offsetY 12 the glyph starts at y + 16 - 12 = y + 4.
  float top = placed.y + std::trunc(static_cast<float>(lineHeight_) * scaleY_ * kBaseline) -
              static_cast<float>(g.offsetY) * scaleY_;
  float right = left + static_cast<float>(g.width) * scaleX_;
  float bottom = top + static_cast<float>(g.height) * scaleY_;
  GlyphVertex v{};
  v.rgba[0] = ToByte(placed.colour.r);
  v.rgba[1] = ToByte(placed.colour.g);
  v.rgba[2] = ToByte(placed.colour.b);
  v.rgba[3] = ToByte(placed.colour.a);
  v.z = 0;
  auto put = [&](int k, float x, float y, float u, float tv) {
    // Glyph n owns vertices 6n to 6n + 5, so the third glyph fills 12 to 17.
    GlyphVertex& out = batch_[static_cast<std::size_t>(batchCount_ * 6 + k)];
    out = v;
    out.x = x;
    out.y = y;
    out.u = u;
    out.v = tv;
  };
  // Two triangles share the diagonal from bottom left to top right and wind the same way.
  put(0, left, top, g.uLeft, g.vTop);
  put(1, left, bottom, g.uLeft, g.vBottom);
  put(2, right, top, g.uRight, g.vTop);
  put(3, right, top, g.uRight, g.vTop);
  put(4, left, bottom, g.uLeft, g.vBottom);
  put(5, right, bottom, g.uRight, g.vBottom);
  ++batchCount_;
}

// Pages are drawn in order of first use, so glyphs on different pages may be drawn in another
// order than the list's. Null glyphs are skipped.
void Font::DrawGlyphs(std::span<const PlacedGlyph> glyphs) {
  std::vector<int> pages;
  for (const PlacedGlyph& p : glyphs) {
    if (!p.glyph) continue;
    if (std::find(pages.begin(), pages.end(), p.glyph->page) == pages.end()) pages.push_back(p.glyph->page);
  }
  for (int page : pages) {
    if (engine_) engine_->SetTextureOnly(GetPageTexture(page));
    std::size_t i = 0;
    // The index carries on from where a full batch stopped: 300 glyphs on one page go out as 128,
    // 128 and 44.
    while (i < glyphs.size()) {
      batchCount_ = 0;
      for (; i < glyphs.size() && batchCount_ < kBatchGlyphs; ++i) {
        // AddGlyphQuad advances batchCount_, which ends this loop and triggers the draw; an
        // override has to keep doing so.
        if (glyphs[i].glyph && glyphs[i].glyph->page == page) AddGlyphQuad(glyphs[i]);
      }
      // After a full batch the rest of the list may hold nothing for this page, which leaves an
      // empty batch.
      if (batchCount_ > 0) DrawBatch();
    }
  }
}

// Writes the data unchecked: versions other than 1 and 2, or rectangles outside the texture, are
// written here but refused on loading.
std::vector<std::uint8_t> WriteFontFile(const FontFileData& data) {
  BinaryWriter out;
  char signature[kSignatureBlock] = {};
  std::memcpy(signature, kSignature, sizeof kSignature);
  out.Raw(std::string_view(signature, kSignatureBlock));
  out.I32(data.version);
  out.I32(0);  // reserved0
  out.I32(0);  // reserved1
  out.I32(data.textureWidth);
  out.I32(data.textureHeight);
  out.I32(0);  // reserved2
  out.I32(static_cast<std::int32_t>(data.pages.size()));
  out.I32(data.charWidth);
  out.I32(data.lineHeight);
  out.U8(0);  // flags
  if (data.version == 2) {
    out.U8(0);
    out.I32(0);
  }
  for (const auto& page : data.pages) {
    out.U32(0);  // two 16-bit values
    out.I32(static_cast<std::int32_t>(page.size()));
    for (const FontFileGlyph& g : page) {
      out.U8(static_cast<std::uint8_t>(g.code & 0xff));
      out.U8(static_cast<std::uint8_t>(g.code >> 8));
      // The three zeros fill the reserved fields, completing the 42-byte record.
      for (int v : {g.x0, g.y0, g.x1, g.y1, g.offsetX, g.offsetY, g.advance, 0, 0, 0}) out.I32(v);
    }
  }
  return out.bytes();
}
