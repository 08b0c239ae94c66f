/*
 * Supplies helpers on top of the d3d9 device: texture creation with resizing, mesh optimisation
 * and drawing, software skinning, sprites and a fixed-cell font. Optimize groups faces by
 * attribute, orders them for vertex reuse and returns the ranges in the form Mesh::DrawSubset
 * looks up. Sprite and SystemFont share one pre-transformed vertex format and one list of render
 * states to restore. Sprite spreads saving and restoring over Begin and End, so its draws belong
 * between the two, while SystemFont::DrawText does both within one call.
 */
#include "render/d3d9/d3dx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

#include "system_font_table.inc"

namespace d3dx {

using d3d9::RenderState;
using d3d9::SamplerState;
using d3d9::StageState;

namespace {

// Optimize models a first-in, first-out vertex cache of this many entries.
constexpr int kCacheSize = 16;

// The device gets these as raw bytes, so the field order must follow kScreenFvf: position with
// rhw, then colour, then one texture coordinate pair.
struct ScreenVertex {  // XYZRHW | DIFFUSE | TEX1
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
constexpr std::uint32_t kScreenFvf = d3d9::fvf::kXyzRhw | d3d9::fvf::kDiffuse | d3d9::fvf::kTex1;

// Two triangles of a strip over a pixel-aligned rectangle: our pixel centres lie on
// whole coordinates, so the corners move half a pixel up and left.
void DrawQuad(d3d9::Device& device, float x0, float y0, float x1, float y1, float u1, float v1,
              std::uint32_t argb) {
  // The corners run top-left, top-right, bottom-left, bottom-right, as a strip needs. A rectangle
  // from 0 to 16 spans -0.5 to 15.5 and so covers the pixel centres 0 to 15, exactly 16 pixels.
  // With rhw at 1 there is no perspective.
  const ScreenVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, 0, 1, argb, 0, 0},
                             {x1 - 0.5f, y0 - 0.5f, 0, 1, argb, u1, 0},
                             {x0 - 0.5f, y1 - 0.5f, 0, 1, argb, 0, v1},
                             {x1 - 0.5f, y1 - 0.5f, 0, 1, argb, u1, v1}};
  device.SetFvf(kScreenFvf);
  device.DrawPrimitiveUp(d3d9::Primitive::TriangleStrip, 2, std::as_bytes(std::span(v)),
                         sizeof(ScreenVertex));
}

// The render and stage states the sprite and the font change, saved and put back.
constexpr RenderState kSavedStates[] = {RenderState::AlphaBlendEnable, RenderState::SrcBlend,
                                        RenderState::DestBlend,        RenderState::CullMode,
                                        RenderState::Lighting,         RenderState::ZEnable};
// SystemFont::DrawText saves and restores these; Sprite::End puts back only kSavedStates.
constexpr StageState kSavedStage[] = {StageState::ColourOp, StageState::ColourArg1, StageState::ColourArg2,
                                      StageState::AlphaOp,  StageState::AlphaArg1,  StageState::AlphaArg2};

}  // namespace

// Nearest is judged on a logarithmic scale, with the border at the geometric mean of the two
// powers. Between 64 and 128 that is about 90.5, so 90 gives 64 and 91 gives 128. Sizes of 1 or
// less give 1, and an exact power stays as it is.
int RoundToPowerOfTwo(int size, Rounding rounding) {
  if (size <= 1) return 1;
  int up = 1;
  while (up < size && up < (1 << 30)) up <<= 1;
  if (rounding == Rounding::Up) return up;
  const int down = up >> 1;
  // Halfway rounds up, as log2 rounded to the nearest integer does.
  return static_cast<double>(size) >= std::sqrt(static_cast<double>(up) * down) ? up : down;
}

// Takes tightly packed rows of four bytes in R, G, B, A order and fills a texture whose sides are
// powers of two, capped at kMaxTextureSize. The picture is stretched to the new size, not padded,
// so texture coordinates from 0 to 1 still span all of it. Returns null for missing pixels, an
// empty size or a texture that cannot be made.
std::unique_ptr<d3d9::Texture> CreateTexture(const std::uint8_t* rgba, int width, int height,
                                             Rounding rounding, bool pointResample, int levels,
                                             d3d9::Format format) {
  if (!rgba || width < 1 || height < 1) return nullptr;
  const int tw = std::min(RoundToPowerOfTwo(width, rounding), d3d9::kMaxTextureSize);
  const int th = std::min(RoundToPowerOfTwo(height, rounding), d3d9::kMaxTextureSize);
  auto texture = d3d9::Texture::Create(tw, th, levels, format);
  if (!texture) return nullptr;
  d3d9::Surface& level = texture->Level(0);
  auto source = [&](int x, int y) {
    const std::uint8_t* p = rgba + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
    return p;
  };
  // Turns R, G, B, A values into one word with alpha in the top byte, rounding to the nearest
  // integer after the clamp.
  auto pack = [](float r, float g, float b, float a) {
    auto byte = [](float f) { return static_cast<std::uint32_t>(std::clamp(f, 0.0f, 255.0f) + 0.5f); };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
  };
  // Source pixels per texel: above 1 the picture shrinks, below 1 it grows.
  const float sx = static_cast<float>(width) / static_cast<float>(tw);
  const float sy = static_cast<float>(height) / static_cast<float>(th);
  for (int y = 0; y < th; ++y) {
    std::uint32_t* row = level.Row(y);
    for (int x = 0; x < tw; ++x) {
      // With equal sizes the pixels are copied as integers and no filter touches them.
      if (tw == width && th == height) {
        const std::uint8_t* p = source(x, y);
        row[x] = static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
                 static_cast<std::uint32_t>(p[1]) << 8 | p[2];
        continue;
      }
      // The half-texel offset maps texel centre to source position, which keeps the picture from
      // shifting when it is resized.
      const float fx = (static_cast<float>(x) + 0.5f) * sx, fy = (static_cast<float>(y) + 0.5f) * sy;
      if (pointResample) {
        const std::uint8_t* p =
            source(std::min(static_cast<int>(fx), width - 1), std::min(static_cast<int>(fy), height - 1));
        row[x] = pack(p[0], p[1], p[2], p[3]);
        continue;
      }
      // The source area under the texel, averaged (at least one pixel wide).
      const float halfX = std::max(sx, 1.0f) * 0.5f, halfY = std::max(sy, 1.0f) * 0.5f;
      // The upper end is exclusive before the -1. Shrinking 90 pixels to 64 makes sx 1.40625;
      // texel 0 then spans 0 to 1.406 and averages pixels 0 and 1, each with full weight. Clamping
      // x1 to at least x0 guarantees one pixel, so n is never 0.
      const int x0 = std::clamp(static_cast<int>(std::floor(fx - halfX)), 0, width - 1);
      const int x1 = std::clamp(static_cast<int>(std::ceil(fx + halfX)) - 1, x0, width - 1);
      const int y0 = std::clamp(static_cast<int>(std::floor(fy - halfY)), 0, height - 1);
      const int y1 = std::clamp(static_cast<int>(std::ceil(fy + halfY)) - 1, y0, height - 1);
      float sum[4] = {};
      for (int yy = y0; yy <= y1; ++yy) {
        for (int xx = x0; xx <= x1; ++xx) {
          const std::uint8_t* p = source(xx, yy);
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      }
      const float n = static_cast<float>((x1 - x0 + 1) * (y1 - y0 + 1));
      row[x] = pack(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n);
    }
  }
  // The smaller levels are derived from level 0, so it must be complete by now.
  texture->GenerateMipLevels();
  return texture;
}

// ---------------------------------------------------------------------------- optimisation

OptimizedMesh Optimize(std::span<const std::uint32_t> indices, std::span<const std::uint32_t> faceAttributes,
                       std::uint32_t vertexCount) {
  // Works in four steps: sort the faces by attribute, reorder each attribute's faces for the
  // vertex cache, renumber the vertices by first use, and record one range per attribute. Faces
  // move whole, so the corner order and with it the winding survive.
  OptimizedMesh out;
  // A trailing incomplete triangle, or a face without an attribute, is left out.
  const std::size_t faces = std::min(indices.size() / 3, faceAttributes.size());
  std::vector<std::uint32_t> order(faces);
  for (std::size_t f = 0; f < faces; ++f) order[f] = static_cast<std::uint32_t>(f);
  // The stable sort keeps the original order inside an attribute, which the fallback of the walk
  // below relies on to pick the earliest face.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return faceAttributes[a] < faceAttributes[b]; });

  // Faces of each vertex, for the cache walk.
  std::vector<std::uint32_t> firstFace(static_cast<std::size_t>(vertexCount) + 1, 0), faceList;
  // Counts are stored one slot up, so that after the running sum the faces of vertex v lie in
  // faceList from firstFace[v] up to firstFace[v + 1]. Faces (0, 1, 2) and (2, 1, 3) give
  // firstFace 0, 1, 3, 5, 6 and faceList 0, 0, 1, 0, 1, 1.
  for (std::size_t f = 0; f < faces; ++f) {
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t v = indices[f * 3 + k];
      if (v < vertexCount) ++firstFace[v + 1];
    }
  }
  for (std::size_t v = 0; v < vertexCount; ++v) firstFace[v + 1] += firstFace[v];
  faceList.resize(firstFace[vertexCount]);
  {
    // A moving write position for each vertex; firstFace itself must stay intact for the lookups
    // in the walk.
    std::vector<std::uint32_t> fill(firstFace.begin(), firstFace.end() - 1);
    for (std::size_t f = 0; f < faces; ++f) {
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t v = indices[f * 3 + k];
        if (v < vertexCount) faceList[fill[v]++] = static_cast<std::uint32_t>(f);
      }
    }
  }

  std::vector<std::uint32_t> sorted;
  sorted.reserve(faces);
  std::vector<char> emitted(faces, 0);
  std::size_t start = 0;
  while (start < faces) {
    // Each pass handles one run of equal attributes, from start up to but not including end.
    std::size_t end = start;
    const std::uint32_t attrib = faceAttributes[order[start]];
    while (end < faces && faceAttributes[order[end]] == attrib) ++end;
    // Greedy walk: next the face of this subset that reuses most of the cached vertices,
    // else the first face not yet emitted.
    std::deque<std::uint32_t> cache;
    // The cache starts empty for each subset. The cursor only moves forward, since all faces
    // before it have been emitted, so the fallback search passes over the subset once in total.
    std::size_t cursor = start;
    for (std::size_t emittedCount = 0; emittedCount < end - start; ++emittedCount) {
      std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
      int bestScore = 0;
      // Only faces touching a cached vertex are looked at, as any other face would score 0.
      // faceList covers the whole mesh, so faces of other attributes have to be skipped.
      for (std::uint32_t v : cache) {
        for (std::uint32_t i = firstFace[v]; i < firstFace[v + 1]; ++i) {
          const std::uint32_t f = faceList[i];
          if (emitted[f] || faceAttributes[f] != attrib) continue;
          // The score is the number of corners already cached, up to 3 for a face that loads
          // nothing new. Equal scores go to the lower face number, which makes the result
          // repeatable.
          int score = 0;
          for (int k = 0; k < 3; ++k) {
            score += std::find(cache.begin(), cache.end(), indices[f * 3 + k]) != cache.end();
          }
          if (score > bestScore || (score == bestScore && f < best)) best = f, bestScore = score;
        }
      }
      // No unemitted face of this subset shares a cached vertex, as at the start or after a
      // separate piece of the mesh ends. The loop count guarantees that one face is still left for
      // the cursor to find.
      if (bestScore == 0) {
        while (emitted[order[cursor]]) ++cursor;
        best = order[cursor];
      }
      emitted[best] = 1;
      sorted.push_back(best);
      // A hit does not move the vertex to the back: entries leave in the order they came, as in
      // AverageCacheMissRatio.
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t v = indices[best * 3 + k];
        if (std::find(cache.begin(), cache.end(), v) != cache.end()) continue;
        cache.push_back(v);
        if (cache.size() > kCacheSize) cache.pop_front();
      }
    }
    start = end;
  }

  // Renumber the vertices by first use; the subsets then cover contiguous vertex ranges
  // as far as they do not share vertices.
  constexpr std::uint32_t kUnused = std::numeric_limits<std::uint32_t>::max();
  // Maps old numbers to new ones, while out.vertexRemap maps new to old. Corners 7, 3, 9, 3, 9, 5
  // become 0, 1, 2, 1, 2, 3 with vertexRemap 7, 3, 9, 5. Vertices that no face uses get no new
  // number and drop out.
  std::vector<std::uint32_t> newIndex(vertexCount, kUnused);
  out.indices.reserve(sorted.size() * 3);
  out.faceAttributes.reserve(sorted.size());
  for (std::uint32_t f : sorted) {
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t v = indices[f * 3 + k];
      if (newIndex[v] == kUnused) {
        newIndex[v] = static_cast<std::uint32_t>(out.vertexRemap.size());
        out.vertexRemap.push_back(v);
      }
      out.indices.push_back(newIndex[v]);
    }
    out.faceAttributes.push_back(faceAttributes[f]);
  }
  // Equal attributes are adjacent by now, so a change of attribute starts a new range and each
  // attribute gets exactly one.
  for (std::size_t f = 0; f < out.faceAttributes.size(); ++f) {
    const std::uint32_t a = out.faceAttributes[f];
    if (out.attributes.empty() || out.attributes.back().attribId != a) {
      out.attributes.push_back(
          {a, static_cast<std::uint32_t>(f), 0, std::numeric_limits<std::uint32_t>::max(), 0});
    }
    AttributeRange& r = out.attributes.back();
    ++r.faceCount;
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t v = out.indices[f * 3 + k];
      // Widens the range to include v; a vertexCount of 0 marks it as still empty. Corners 4, 6, 5
      // give start 4 with counts 1, 3 and 3. The initial maximum in vertexStart lets the first
      // corner win the min.
      const std::uint32_t endV = r.vertexCount ? r.vertexStart + r.vertexCount : 0;
      const std::uint32_t lo = std::min(r.vertexStart, v);
      const std::uint32_t hi = std::max(endV, v + 1);
      r.vertexStart = lo;
      r.vertexCount = hi - lo;
    }
  }
  return out;
}

// Cache misses per triangle: 3 when nothing is reused, 2 for two triangles that share an edge (4
// misses over 2 faces). Lower is better. Fewer than three indices give 0, which also avoids
// dividing by zero.
double AverageCacheMissRatio(std::span<const std::uint32_t> indices, int cacheSize) {
  if (indices.size() < 3) return 0;
  std::deque<std::uint32_t> cache;
  std::size_t misses = 0;
  for (std::uint32_t v : indices) {
    if (std::find(cache.begin(), cache.end(), v) != cache.end()) continue;
    ++misses;
    cache.push_back(v);
    if (static_cast<int>(cache.size()) > cacheSize) cache.pop_front();
  }
  return static_cast<double>(misses) / static_cast<double>(indices.size() / 3);
}

// ---------------------------------------------------------------------------- mesh

std::unique_ptr<Mesh> Mesh::Create(std::uint32_t faces, std::uint32_t vertices) {
  // An empty mesh is refused. The attribute table is not filled here, and DrawSubset draws only
  // what that table lists.
  if (faces == 0 || vertices == 0) return nullptr;
  std::unique_ptr<Mesh> m(new Mesh);
  m->faces_ = faces;
  m->vertices_ = vertices;
  m->vb_ = d3d9::VertexBuffer::Create(static_cast<std::size_t>(vertices) * sizeof(MeshVertex));
  m->ib_ = d3d9::IndexBuffer::Create(static_cast<std::size_t>(faces) * 3, true);
  if (!m->vb_ || !m->ib_) return nullptr;
  return m;
}

// Copies the vertex and index contents into new buffers, so later changes to one mesh leave the
// other alone. Both copies fit because Create gets the same counts.
std::unique_ptr<Mesh> Mesh::Clone() const {
  auto m = Create(faces_, vertices_);
  if (!m) return nullptr;
  std::span<std::byte> to = m->vb_->Lock();
  std::span<const std::byte> from = vb_->data();
  std::copy(from.begin(), from.end(), to.begin());
  std::span<std::uint32_t> toIndices = m->ib_->Lock32();
  std::span<std::uint32_t> fromIndices = ib_->Lock32();
  std::copy(fromIndices.begin(), fromIndices.end(), toIndices.begin());
  m->table_ = table_;
  return m;
}

// An attribute with no range, or only empty ones, draws nothing and still returns true. faceStart
// counts triangles, hence the factor 3: face 10 begins at index 30.
bool Mesh::DrawSubset(d3d9::Device& device, std::uint32_t attribId) const {
  bool drawn = true;
  for (const AttributeRange& r : table_) {
    if (r.attribId != attribId || r.faceCount == 0) continue;
    device.SetFvf(kFvf);
    device.SetStreamSource(vb_.get(), 0, sizeof(MeshVertex));
    device.SetIndices(ib_.get());
    // The draw call stands left of the && so that it still runs after an earlier range has failed;
    // one failure makes the result false.
    drawn = device.DrawIndexedPrimitive(d3d9::Primitive::TriangleList, 0, static_cast<int>(r.faceStart * 3),
                                        static_cast<int>(r.faceCount)) &&
            drawn;
  }
  return drawn;
}

// Skins from source into destination through the scratch arrays from_ and to_, which are members
// so that their memory can be reused between calls. If either buffer is too small for the skin's
// vertex count, nothing is changed.
void SkinInfo::UpdateSkinnedMesh(const SkinMatrix* boneMatrices, const d3d9::VertexBuffer& source,
                                 d3d9::VertexBuffer& destination) {
  const std::size_t count = static_cast<std::size_t>(skin_.GetVertexCount());
  const std::size_t bytes = count * sizeof(MeshVertex);
  if (source.data().size() < bytes || destination.data().size() < bytes) return;
  from_.resize(count);
  to_.resize(count);
  std::memcpy(from_.data(), source.data().data(), bytes);
  // to_ starts as a copy of the source, so whatever the skin update does not write keeps its
  // source value.
  std::memcpy(to_.data(), from_.data(), bytes);
  skin_.Update(boneMatrices, from_.data(), to_.data());
  std::memcpy(destination.Lock().data(), to_.data(), bytes);
}

// ---------------------------------------------------------------------------- sprite

void Sprite::Begin(bool alphaBlend) {
  // The slots of saved_ follow the order of kSavedStates, and End reads them back in that order. A
  // second Begin before End would overwrite the saved values with the sprite's own.
  int i = 0;
  for (RenderState s : kSavedStates) saved_[i++] = device_.GetRenderState(s);
  device_.SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(d3d9::Cull::None));
  device_.SetRenderState(RenderState::Lighting, 0);
  device_.SetRenderState(RenderState::ZEnable, 0);
  // Without alphaBlend the blend states stay as the caller had them; blending is not switched off.
  if (alphaBlend) {
    device_.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device_.SetRenderState(RenderState::SrcBlend, static_cast<std::uint32_t>(d3d9::Blend::SrcAlpha));
    device_.SetRenderState(RenderState::DestBlend, static_cast<std::uint32_t>(d3d9::Blend::InvSrcAlpha));
  }
}

// Stretches the whole texture over the rectangle and multiplies it by argb, so 0xFFFFFFFF shows it
// unchanged and a lower alpha fades it. The texture and the stage states stay set afterwards.
void Sprite::Draw(const d3d9::Texture* texture, float x, float y, float width, float height,
                  std::uint32_t argb) {
  const auto modulate = static_cast<std::uint32_t>(d3d9::TextureOp::Modulate);
  device_.SetTexture(0, texture);
  device_.SetTextureStageState(0, StageState::ColourOp, modulate);
  device_.SetTextureStageState(0, StageState::ColourArg1,
                               static_cast<std::uint32_t>(d3d9::TextureArg::Texture));
  device_.SetTextureStageState(0, StageState::ColourArg2,
                               static_cast<std::uint32_t>(d3d9::TextureArg::Diffuse));
  device_.SetTextureStageState(0, StageState::AlphaOp, modulate);
  device_.SetTextureStageState(0, StageState::AlphaArg1,
                               static_cast<std::uint32_t>(d3d9::TextureArg::Texture));
  device_.SetTextureStageState(0, StageState::AlphaArg2,
                               static_cast<std::uint32_t>(d3d9::TextureArg::Diffuse));
  DrawQuad(device_, x, y, x + width, y + height, 1, 1, argb);
}

void Sprite::End() {
  // Must walk kSavedStates in the same order as Begin, or the values would land in the wrong
  // states.
  int i = 0;
  for (RenderState s : kSavedStates) device_.SetRenderState(s, saved_[i++]);
}

// ---------------------------------------------------------------------------- system font

std::unique_ptr<SystemFont> SystemFont::Create() {
  // 16 x 16 cells; a cell's set bits are opaque white.
  auto texture = d3d9::Texture::Create(16 * kCellWidth, 16 * kCellHeight, 1, d3d9::Format::A8R8G8B8);
  if (!texture) return nullptr;
  d3d9::Surface& level = texture->Level(0);
  for (int code = 0; code < 256; ++code) {
    // The code's low four bits choose the column and the high four the row: 65 lands in column 1
    // of row 4.
    const int cx = (code % 16) * kCellWidth, cy = (code / 16) * kCellHeight;
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        // Bit 7 is the leftmost pixel, so one byte holds a row of at most 8 pixels.
        const bool on = (kSystemFontCells[code][y] >> (7 - x)) & 1;
        // Clear bits stay white with zero alpha, so glyph and background differ in alpha only and
        // the text colour comes from the vertices.
        level.Row(cy + y)[cx + x] = on ? 0xFFFFFFFFu : 0x00FFFFFFu;
      }
    }
  }
  std::unique_ptr<SystemFont> font(new SystemFont);
  font->texture_ = std::move(texture);
  return font;
}

// Draws the whole string in one call and puts back the render, stage and sampler states it
// changed. The vertex format stays set to kScreenFvf and texture stage 0 ends up empty, so later
// drawing has to set its own, as Mesh::DrawSubset does for the format. Null or empty text returns
// before any state is touched.
void SystemFont::DrawText(d3d9::Device& device, const char* text, int x, int y, std::uint32_t rgb) const {
  if (!text || !*text) return;
  std::uint32_t saved[std::size(kSavedStates)], savedStage[std::size(kSavedStage)];
  std::uint32_t savedSampler[3];
  for (std::size_t i = 0; i < std::size(kSavedStates); ++i) saved[i] = device.GetRenderState(kSavedStates[i]);
  for (std::size_t i = 0; i < std::size(kSavedStage); ++i)
    savedStage[i] = device.GetTextureStageState(0, kSavedStage[i]);
  const SamplerState samplers[3] = {SamplerState::MagFilter, SamplerState::MinFilter,
                                    SamplerState::MipFilter};
  for (int i = 0; i < 3; ++i) savedSampler[i] = device.GetSamplerState(0, samplers[i]);
  device.SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(d3d9::Cull::None));
  device.SetRenderState(RenderState::Lighting, 0);
  device.SetRenderState(RenderState::ZEnable, 0);
  device.SetRenderState(RenderState::AlphaBlendEnable, 1);
  device.SetRenderState(RenderState::SrcBlend, static_cast<std::uint32_t>(d3d9::Blend::SrcAlpha));
  device.SetRenderState(RenderState::DestBlend, static_cast<std::uint32_t>(d3d9::Blend::InvSrcAlpha));
  // Cells are drawn texel for pixel.
  for (SamplerState s : samplers)
    device.SetSamplerState(0, s, static_cast<std::uint32_t>(d3d9::Filter::Point));
  const auto modulate = static_cast<std::uint32_t>(d3d9::TextureOp::Modulate);
  device.SetTexture(0, texture_.get());
  device.SetTextureStageState(0, StageState::ColourOp, modulate);
  device.SetTextureStageState(0, StageState::ColourArg1,
                              static_cast<std::uint32_t>(d3d9::TextureArg::Texture));
  device.SetTextureStageState(0, StageState::ColourArg2,
                              static_cast<std::uint32_t>(d3d9::TextureArg::Diffuse));
  device.SetTextureStageState(0, StageState::AlphaOp, modulate);
  device.SetTextureStageState(0, StageState::AlphaArg1,
                              static_cast<std::uint32_t>(d3d9::TextureArg::Texture));
  device.SetTextureStageState(0, StageState::AlphaArg2,
                              static_cast<std::uint32_t>(d3d9::TextureArg::Diffuse));
  // The top byte of rgb is ignored and the text is opaque: 0x00FF0000 becomes 0xFFFF0000.
  const std::uint32_t argb = 0xFF000000u | (rgb & 0xFFFFFFu);
  std::vector<ScreenVertex> v;
  const float tw = static_cast<float>(texture_->width()), th = static_cast<float>(texture_->height());
  // The same half-pixel shift as in DrawQuad; with point filtering each texel then lands on
  // exactly one pixel.
  float px = static_cast<float>(x) - 0.5f;
  const float py = static_cast<float>(y) - 0.5f;
  for (const char* c = text; *c; ++c, px += kCellWidth) {
    // The cast keeps bytes above 127 from turning negative where char is signed. Control codes get
    // no special treatment: a newline takes up a cell like any other character.
    const int code = static_cast<unsigned char>(*c);
    // Code 65 gives u0 = 1/16 = 0.0625 and v0 = 4/16 = 0.25; each cell spans 1/16 of the texture
    // both ways.
    const float u0 = static_cast<float>((code % 16) * kCellWidth) / tw;
    const float v0 = static_cast<float>((code / 16) * kCellHeight) / th;
    const float u1 = u0 + kCellWidth / tw, v1 = v0 + kCellHeight / th;
    const float x1 = px + kCellWidth, y1 = py + kCellHeight;
    // A list, unlike a strip, needs six vertices per cell, but it keeps neighbouring cells
    // unconnected and lets all of them share one draw call.
    const ScreenVertex quad[6] = {{px, py, 0, 1, argb, u0, v0}, {x1, py, 0, 1, argb, u1, v0},
                                  {px, y1, 0, 1, argb, u0, v1}, {x1, py, 0, 1, argb, u1, v0},
                                  {x1, y1, 0, 1, argb, u1, v1}, {px, y1, 0, 1, argb, u0, v1}};
    v.insert(v.end(), std::begin(quad), std::end(quad));
  }
  device.SetFvf(kScreenFvf);
  device.DrawPrimitiveUp(d3d9::Primitive::TriangleList, static_cast<int>(v.size() / 3),
                         std::as_bytes(std::span(v)), sizeof(ScreenVertex));
  // Stage 0 is emptied, not given back its earlier texture, so the device is not left holding the
  // font's.
  device.SetTexture(0, nullptr);
  for (std::size_t i = 0; i < std::size(kSavedStates); ++i) device.SetRenderState(kSavedStates[i], saved[i]);
  for (std::size_t i = 0; i < std::size(kSavedStage); ++i)
    device.SetTextureStageState(0, kSavedStage[i], savedStage[i]);
  for (int i = 0; i < 3; ++i) device.SetSamplerState(0, samplers[i], savedSampler[i]);
}

}  // namespace d3dx
