// Triangles, lines and points in screen space onto a colour and a depth-stencil
// surface. Pixel centres sit on integer coordinates; positions snap to 1/256 pixel and
// coverage follows the top-left rule, so triangles sharing an edge meet without gap or
// overlap. The rasteriser writes only inside its clip rectangle: the tile queue passes
// the viewport cut to one tile, lines and points the viewport.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/d3d9/device/surface.h"
#include "render/d3d9/device/types.h"

namespace d3d9 {

constexpr int kMaxTextureLevels = 16;

// Diffuse RGBA, specular RGBA, two texture coordinate pairs.
constexpr int kAttributeCount = 12;
constexpr int kDiffuseAttr = 0, kSpecularAttr = 4, kTexAttr = 8;

// A vertex ready for the rasteriser: pixel position, depth 0..1, 1/w, and its
// attributes already divided by w (multiplied by invW) for perspective correction.
struct ScreenVertex {
  float x = 0, y = 0, z = 0, invW = 1;
  std::array<float, kAttributeCount> attr{};
};

struct StageSettings {
  TextureOp colourOp = TextureOp::Disable, alphaOp = TextureOp::Disable;
  TextureArg colourArg1 = TextureArg::Texture, colourArg2 = TextureArg::Current;
  TextureArg alphaArg1 = TextureArg::Texture, alphaArg2 = TextureArg::Current;
  int texCoordIndex = 0;
  std::uint32_t constant = 0;
  const Texture* texture = nullptr;
  SamplerSettings sampler;
};

struct PixelSettings {
  bool zEnable = false, zWrite = false;
  Compare zFunc = Compare::LessEqual;
  bool alphaTest = false;
  Compare alphaFunc = Compare::Always;
  std::uint32_t alphaRef = 0;
  bool blend = false;
  Blend srcBlend = Blend::One, destBlend = Blend::Zero;
  BlendOp blendOp = BlendOp::Add;
  std::uint32_t colourWriteMask = 0xF;  // bit 0 red, 1 green, 2 blue, 3 alpha
  bool stencil = false;
  Compare stencilFunc = Compare::Always;
  std::uint32_t stencilRef = 0, stencilMask = 0xFF, stencilWriteMask = 0xFF;
  StencilOp stencilFail = StencilOp::Keep, stencilZFail = StencilOp::Keep, stencilPass = StencilOp::Keep;
  bool specularAdd = false;
  std::uint32_t textureFactor = 0xFFFFFFFF;
  std::array<StageSettings, kMaxStages> stages;
};

struct ClipRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 exclusive
};

// Most draws (one stage selecting or modulating texture and diffuse, no stencil,
// plain blending) shade in 8-bit integers; the rest take ShadePixel.
struct FastStage {
  enum class Source : std::uint8_t { Diffuse, Texture };
  TextureOp colourOp = TextureOp::Disable, alphaOp = TextureOp::Disable;
  Source colour1 = Source::Diffuse, colour2 = Source::Diffuse, alpha1 = Source::Diffuse,
         alpha2 = Source::Diffuse;
  bool sampled = false;
  int texCoordSet = 0;
  int levels = 0;
  const std::uint32_t* texels[kMaxTextureLevels] = {};
  int width[kMaxTextureLevels] = {}, height[kMaxTextureLevels] = {};
  std::uint32_t alphaOr = 0;  // X8R8G8B8 reads as opaque
  int addressing = 0;         // how texel indices come back into the texture
};

class Rasterizer {
 public:
  // Either surface may be null (no colour written / no depth or stencil test).
  Rasterizer(Surface* colour, Surface* depth, const PixelSettings& settings, ClipRect clip);

  // Cull decides on the winding as seen on screen (y down). Positions must lie within
  // the guard band; anything else is dropped.
  void Triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, Cull cull);
  void Line(const ScreenVertex& a, const ScreenVertex& b, bool lastPixel);
  void Point(const ScreenVertex& p);

 private:
  struct Interpolated;
  struct Gradients;
  enum class FastBlend : std::uint8_t { Off, Alpha, Add };

  void ShadePixel(int x, int y, std::uint32_t zq, const Interpolated& in);
  void GenericSpan(int y, int xa, int xb, const Gradients& g);
  template <bool kDepthTest, bool kAffine, bool kSampled>
  void FastSpan(int y, int xa, int xb, const Gradients& g);
  // Texels straight to the target: flat, white, unperspective quads (backgrounds).
  struct TextureRun {
    std::uint32_t* target;
    double x0;
    float u, v, dudx, dvdx, w;
    float vNext;  // v at the start of the row below, whose texels are fetched ahead
    int level;
    std::uint32_t alphaSet, dstAlpha;
  };
  template <int kAddressing, bool kLinear>
  void TextureSpan(const TextureRun& run, int xa, int xb);
  // A point-sampled span along one texel row: every pixel's texel column comes from the
  // same sums as the sampling's, worked out once for the rows that share them.
  template <int kAddressing>
  void PointRowSpan(const TextureRun& run, int xa, int xb);
  // A bilinear span along one texel row: its two texture rows and their weight hold for
  // the whole span, and neighbouring texels are read in pairs.
  template <int kAddressing>
  void LinearRowSpan(const TextureRun& run, int xa, int xb);
  template <bool kLinear>
  void PrefetchNextRow(const TextureRun& run, int xa, int xb) const;
  // The texel columns of pixels first..last for a triangle's u, as the point fetch finds
  // them; grown as the triangle's rows ask for more.
  struct ColumnMap {
    float u = 0, dudx = 0, w = 0;
    double x0 = 0;
    int width = 0, addressing = -1;
    int first = 0, last = -1;
    std::vector<int> columns;
    // For each pixel, the last pixel up to which the columns follow one another (a
    // picture drawn one texel a pixel), so that such a span is copied.
    std::vector<int> runEnds;
  };
  ColumnMap columnMap_;
  bool ConstantLevel(float footprint, int* level, bool* linear) const;
  // Whether the alpha test and blending leave a span's texels as they are, their alpha
  // bits ored with alphaBits: every pixel passes the test (or none does: *none) and an
  // opaque source blended over the target is the source.
  bool PlainCopy(std::uint32_t alphaBits, bool* none) const;
  std::uint32_t BlendPixel(std::uint32_t source, std::uint32_t target) const;
  // The fast span for perspective-correct and for affine triangles.
  using Span = void (Rasterizer::*)(int y, int xa, int xb, const Gradients& g);
  Span perspectiveSpan_ = nullptr, affineSpan_ = nullptr;
  std::uint32_t FastSample(float u, float v, float footprint) const;
  bool SetUpFastPath();
  void ChooseSpans();

  Surface* colour_;
  Surface* depth_;
  const PixelSettings& s_;
  ClipRect clip_;
  bool textured_ = false, needSpecular_ = false, needFootprint_ = false;
  bool fast_ = false, spansChosen_ = false;
  FastStage fastStage_;
  FastBlend fastBlend_ = FastBlend::Off;
};

// The pixels a triangle that survives the cull may cover, inside clip (x1, y1
// exclusive); false when it covers none or is culled or degenerate.
bool TriangleBounds(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, Cull cull,
                    ClipRect clip, ClipRect* bounds);

// Screen positions beyond this many pixels either side of the origin are clipped away
// before they reach the rasteriser; it keeps the fixed-point edge products in range.
constexpr float kGuardBand = 16384.0f;

bool Passes(Compare f, std::uint32_t value, std::uint32_t reference);
// Depth 0..1 (clamped, NaN as 0) to the 24-bit value the depth buffer holds.
std::uint32_t QuantizeDepth(float z);

}  // namespace d3d9
