/*
 * Turns screen-space triangles, lines and points into pixels of a colour surface and a
 * depth-stencil surface, either of which may be absent. Triangle snaps its corners to subpixels,
 * sets up integer edges and attribute gradients, and passes the covered run of each row to a span
 * function. GenericSpan interpolates in floats and ends in ShadePixel, as Line and Point do;
 * FastSpan handles a narrower set of states in packed bytes and can hand plain textured rows on to
 * TextureSpan. The constructor and the first triangle examine the states once and keep the result,
 * so the states must not change during a Rasterizer's life. Fast and generic helpers repeat some
 * of the same formulas and need to be changed together.
 */
#include "render/d3d9/device/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace d3d9 {

namespace {

// Positions carry 8 fractional bits, so one pixel is 256 subpixels and x = 10.5 snaps to 2688.
// Coverage is then decided in integers, without rounding differences between neighbouring
// triangles.
constexpr int kSubpixelBits = 8;
constexpr std::int64_t kSubpixel = 1 << kSubpixelBits;

// Integer division truncates towards zero, so negatives are rounded by hand: -5 / 256 gives -(260
// / 256) = -1, not 0. The divisor must be positive.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
  // The ceiling is the floor mirrored: 300 / 256 becomes -FloorDiv(-300, 256) = 2.
  return -FloorDiv(-a, b);
}

// A position in subpixels, halves away from zero as llround does, without the call:
// inside the guard band a float times 256 plus a half is exact in double.
std::int64_t Snap(float f) {
  const double t = static_cast<double>(f) * kSubpixel;
  return static_cast<std::int64_t>(t + (t >= 0 ? 0.5 : -0.5));
}

// Keeps the conversions in Snap within range. A NaN x or y fails the comparisons by itself, while
// z and invW have no bound here and need isfinite. The extra 1 leaves slack for positions rounded
// just past the band.
bool InGuardBand(const ScreenVertex& v) {
  return std::fabs(v.x) <= kGuardBand + 1 && std::fabs(v.y) <= kGuardBand + 1 && std::isfinite(v.z) &&
         std::isfinite(v.invW);
}

std::uint32_t ToByte(float f) {
  // Negated so that NaN becomes 0 rather than reaching the integer conversion. In range, 0.5 gives
  // 127.5 + 0.5 = 128.
  if (!(f > 0)) return 0;
  if (f >= 1) return 255;
  return static_cast<std::uint32_t>(f * 255 + 0.5f);
}

float Clamp01(float f) {
  return f > 0 ? (f < 1 ? f : 1) : 0;
}

// Takes the stored stencil byte and returns the new one before the write mask is applied. The
// clamping forms stop at 0 and 255; Increment and Decrement wrap, so 255 goes to 0 and 0 to 255.
std::uint32_t ApplyStencilOp(StencilOp op, std::uint32_t value, std::uint32_t ref) {
  switch (op) {
    case StencilOp::Keep:
      return value;
    case StencilOp::Zero:
      return 0;
    case StencilOp::Replace:
      return ref & 0xFF;
    case StencilOp::IncrementClamp:
      return value < 255 ? value + 1 : 255;
    case StencilOp::DecrementClamp:
      return value > 0 ? value - 1 : 0;
    case StencilOp::Invert:
      return ~value & 0xFF;
    case StencilOp::Increment:
      return (value + 1) & 0xFF;
    case StencilOp::Decrement:
      return (value - 1) & 0xFF;
  }
  return value;
}

// Gives one factor per channel, alpha included: the colour factors use alpha itself in the alpha
// channel, the alpha factors repeat one alpha in all four.
Colour4 BlendFactor(Blend b, const Colour4& src, const Colour4& dst) {
  switch (b) {
    case Blend::Zero:
      return {0, 0, 0, 0};
    case Blend::One:
      return {1, 1, 1, 1};
    case Blend::SrcColour:
      return src;
    case Blend::InvSrcColour:
      return {1 - src.r, 1 - src.g, 1 - src.b, 1 - src.a};
    case Blend::SrcAlpha:
      return {src.a, src.a, src.a, src.a};
    case Blend::InvSrcAlpha:
      return {1 - src.a, 1 - src.a, 1 - src.a, 1 - src.a};
    case Blend::DestAlpha:
      return {dst.a, dst.a, dst.a, dst.a};
    case Blend::InvDestAlpha:
      return {1 - dst.a, 1 - dst.a, 1 - dst.a, 1 - dst.a};
    case Blend::DestColour:
      return dst;
    case Blend::InvDestColour:
      return {1 - dst.r, 1 - dst.g, 1 - dst.b, 1 - dst.a};
  }
  return {1, 1, 1, 1};
}

float BlendChannel(BlendOp op, float s, float fs, float d, float fd) {
  switch (op) {
    case BlendOp::Add:
      return s * fs + d * fd;
    case BlendOp::Subtract:
      return s * fs - d * fd;
    case BlendOp::ReverseSubtract:
      return d * fd - s * fs;
    // Min and Max compare the bare colours and ignore both factors.
    case BlendOp::Min:
      return std::min(s, d);
    case BlendOp::Max:
      return std::max(s, d);
  }
  return s;
}

float Combine(TextureOp op, float a, float b) {
  switch (op) {
    case TextureOp::Disable:
      return a;
    case TextureOp::SelectArg1:
      return a;
    case TextureOp::SelectArg2:
      return b;
    case TextureOp::Modulate:
      return a * b;
    case TextureOp::Modulate2x:
      // Doubling and adding can pass 1, so they are clamped before the next stage reads them: 2 x
      // 0.75 x 0.75 = 1.125 becomes 1.
      return Clamp01(2 * a * b);
    case TextureOp::Add:
      return Clamp01(a + b);
  }
  return a;
}

// Passes, inlined into the pixel loops.
[[gnu::always_inline]] inline bool Compares(Compare f, std::uint32_t value, std::uint32_t reference) {
  switch (f) {
    case Compare::Never:
      return false;
    case Compare::Less:
      return value < reference;
    case Compare::Equal:
      return value == reference;
    case Compare::LessEqual:
      return value <= reference;
    case Compare::Greater:
      return value > reference;
    case Compare::NotEqual:
      return value != reference;
    case Compare::GreaterEqual:
      return value >= reference;
    case Compare::Always:
      return true;
  }
  return true;
}

}  // namespace

std::uint32_t QuantizeDepth(float z) {
  // NaN and negative depths count as nearest. The result is compared as an integer with the upper
  // 24 bits of a depth-stencil word, so equal depths compare equal exactly.
  if (!(z > 0)) return 0;
  if (z >= 1) return kMaxDepth;
  // In double: a float cannot hold every 24-bit step near 1 plus the rounding half.
  return std::min(kMaxDepth, static_cast<std::uint32_t>(z * static_cast<double>(kMaxDepth) + 0.5));
}

bool Passes(Compare f, std::uint32_t value, std::uint32_t reference) {
  return Compares(f, value, reference);
}

// What a pixel's shading needs, already perspective-corrected; texture coordinate
// derivatives per screen pixel choose the mip level.
struct Rasterizer::Interpolated {
  Colour4 diffuse, specular;
  // Indexed by texture coordinate set. The derivatives stay zero unless GenericSpan fills them, so
  // lines and points sample with a footprint of 0.
  float u[2] = {0, 0}, v[2] = {0, 0};
  float dudx[2] = {0, 0}, dvdx[2] = {0, 0}, dudy[2] = {0, 0}, dvdy[2] = {0, 0};
};

Rasterizer::Rasterizer(Surface* colour, Surface* depth, const PixelSettings& settings, ClipRect clip)
    : colour_(colour), depth_(depth), s_(settings), clip_(clip) {
  // Nothing may land outside either surface, whatever rectangle the caller passed.
  for (const Surface* surface : {colour_, depth_}) {
    // Either surface may be null. With both set the clip shrinks to their common part: a 640 wide
    // target with a 512 wide depth surface draws 512 columns.
    if (!surface) continue;
    clip_.x1 = std::min(clip_.x1, surface->width());
    clip_.y1 = std::min(clip_.y1, surface->height());
  }
  clip_.x0 = std::max(clip_.x0, 0);
  clip_.y0 = std::max(clip_.y0, 0);
  // Work a pixel can skip: texture coordinates nobody samples, a specular nobody reads.
  needSpecular_ = s_.specularAdd;
  for (const StageSettings& st : s_.stages) {
    // Stages run up to the first disabled one, as in ShadePixel; later ones must not switch on
    // work that shading never uses.
    if (st.colourOp == TextureOp::Disable) break;
    textured_ = true;
    for (TextureArg a : {st.colourArg1, st.colourArg2, st.alphaArg1, st.alphaArg2})
      needSpecular_ = needSpecular_ || a == TextureArg::Specular;
    needFootprint_ = needFootprint_ || (st.texture && st.texture->NeedsFootprint(st.sampler));
  }
  // The fast path is chosen with the first triangle: points and lines never need it.
}

void Rasterizer::ChooseSpans() {
  spansChosen_ = true;
  fast_ = SetUpFastPath();
  if (fast_) {
    // Without a depth surface or with the test off, the variant chosen does not touch depth at
    // all, writes included. This matches ShadePixel, where a depth write also needs the test on.
    const bool depthTest = depth_ && s_.zEnable, sampled = fastStage_.sampled;
    static constexpr Span kSpans[2][2][2] = {
        {{&Rasterizer::FastSpan<false, false, false>, &Rasterizer::FastSpan<false, false, true>},
         {&Rasterizer::FastSpan<false, true, false>, &Rasterizer::FastSpan<false, true, true>}},
        {{&Rasterizer::FastSpan<true, false, false>, &Rasterizer::FastSpan<true, false, true>},
         {&Rasterizer::FastSpan<true, true, false>, &Rasterizer::FastSpan<true, true, true>}}};
    // The table is indexed by depth test, constant 1/w, then sampling. Both middle choices are
    // kept because 1/w can be constant in one triangle and vary in the next.
    perspectiveSpan_ = kSpans[depthTest][0][sampled];
    affineSpan_ = kSpans[depthTest][1][sampled];
  }
}

// Repeats the snapping, culling and bounding box of Triangle without drawing, so the two must stay
// in step: a smaller box here would leave out pixels that Triangle covers. A false return means
// that no pixel of the clip can be covered.
bool TriangleBounds(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, Cull cull,
                    ClipRect clip, ClipRect* bounds) {
  if (!InGuardBand(a) || !InGuardBand(b) || !InGuardBand(c)) return false;
  const ScreenVertex* v[3] = {&a, &b, &c};
  std::int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = Snap(v[i]->x);
    Y[i] = Snap(v[i]->y);
  }
  const std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  // Twice the signed area, measured after snapping: a sliver whose corners snap onto one line is
  // dropped.
  if (area == 0) return false;
  if (cull == Cull::CounterClockwise && area < 0) return false;
  if (cull == Cull::Clockwise && area > 0) return false;
  const std::int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  const std::int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  // The box is half-open and pixel centres lie on whole coordinates. A triangle from x = 10.25 to
  // 20.5 starts at column 11 and ends with x1 = 21, its last column being 20.
  bounds->x0 = static_cast<int>(std::max<std::int64_t>(clip.x0, CeilDiv(minX, kSubpixel)));
  bounds->x1 = static_cast<int>(std::min<std::int64_t>(clip.x1 - 1, FloorDiv(maxX, kSubpixel))) + 1;
  bounds->y0 = static_cast<int>(std::max<std::int64_t>(clip.y0, CeilDiv(minY, kSubpixel)));
  bounds->y1 = static_cast<int>(std::min<std::int64_t>(clip.y1 - 1, FloorDiv(maxY, kSubpixel))) + 1;
  return bounds->x0 < bounds->x1 && bounds->y0 < bounds->y1;
}

// Attribute planes of one triangle: a value at pixel (x, y) is its value at vertex 0
// plus the gradients times the distance from vertex 0. Every pixel is computed from
// its own position alone, never by stepping from a neighbour, so the bytes do not
// depend on where a tile or a span begins.
struct Rasterizer::Gradients {
  const ScreenVertex* v0;
  double x0, y0;  // vertex 0, snapped
  double z0, dzdx, dzdy;
  // q is 1/w. The attributes arrive already multiplied by their vertex's 1/w, which makes them
  // linear on screen; dividing by the interpolated q restores the true value.
  float q0, dqdx, dqdy;
  bool affine;  // 1/w the same everywhere: no divide per pixel
  std::array<float, kAttributeCount> ddx, ddy;
  // Edge values and their steps, in subpixel units.
  std::int64_t ex[3], ey[3], bias[3], px[3], py[3];
  double invArea;
};

void Rasterizer::Triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, Cull cull) {
  if (!InGuardBand(a) || !InGuardBand(b) || !InGuardBand(c)) return;
  // The choice is made once and kept, so later triangles of this Rasterizer skip it.
  if (!spansChosen_) ChooseSpans();
  const ScreenVertex* v[3] = {&a, &b, &c};
  std::int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = Snap(v[i]->x);
    Y[i] = Snap(v[i]->y);
  }
  std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return;
  // Positive area is clockwise on screen.
  if (cull == Cull::CounterClockwise && area < 0) return;
  if (cull == Cull::Clockwise && area > 0) return;
  if (area < 0) {
    // Reordering makes the area positive, so that inside is the non-negative side of all three
    // edges. The vertex pointers are swapped along with the positions to keep attributes with
    // their corners.
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }

  Gradients g;
  // Edge i runs from vertex i+1 to i+2 and is 0 on it, area at vertex i.
  for (int i = 0; i < 3; ++i) {
    const int p = (i + 1) % 3, q = (i + 2) % 3;
    g.ex[i] = X[q] - X[p];
    g.ey[i] = Y[q] - Y[p];
    g.px[i] = X[p];
    g.py[i] = Y[p];
    // The top-left rule. In clockwise order with y downwards, a left edge runs upwards and a top
    // edge runs to the right. A pixel exactly on an edge shared by two triangles belongs to one of
    // them only, so blending does not hit it twice and no gap opens.
    const bool top = g.ey[i] == 0 && g.ex[i] > 0, left = g.ey[i] < 0;
    // Edge values are integers, so the bias of -1 turns "at least 0" into "above 0" for right and
    // bottom edges.
    g.bias[i] = top || left ? 0 : -1;
  }

  const std::int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  const std::int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  // Unlike the box of TriangleBounds, both ends are inclusive here.
  const int x0 = static_cast<int>(std::max<std::int64_t>(clip_.x0, CeilDiv(minX, kSubpixel)));
  const int x1 = static_cast<int>(std::min<std::int64_t>(clip_.x1 - 1, FloorDiv(maxX, kSubpixel)));
  const int y0 = static_cast<int>(std::max<std::int64_t>(clip_.y0, CeilDiv(minY, kSubpixel)));
  const int y1 = static_cast<int>(std::min<std::int64_t>(clip_.y1 - 1, FloorDiv(maxY, kSubpixel)));
  if (x0 > x1 || y0 > y1) return;

  // Barycentric weights of vertices 1 and 2 are edge 1 and edge 2 over the area.
  g.invArea = 1.0 / static_cast<double>(area);
  // How much the weights change per pixel. For corners (0,0), (10,0), (0,10) in pixels, edge 1 has
  // ey = -2560 and the area is 2560 squared, so dl1dx = 2560 x 256 / 2560 squared = 0.1: the
  // weight of vertex 1 reaches 1 after ten pixels.
  const double dl1dx = static_cast<double>(-g.ey[1] * kSubpixel) * g.invArea,
               dl1dy = static_cast<double>(g.ex[1] * kSubpixel) * g.invArea;
  const double dl2dx = static_cast<double>(-g.ey[2] * kSubpixel) * g.invArea,
               dl2dy = static_cast<double>(g.ex[2] * kSubpixel) * g.invArea;
  const ScreenVertex& v0 = *v[0];
  const ScreenVertex& v1 = *v[1];
  const ScreenVertex& v2 = *v[2];
  g.v0 = &v0;
  g.x0 = static_cast<double>(X[0]) / kSubpixel;
  g.y0 = static_cast<double>(Y[0]) / kSubpixel;
  // Vertex 0's values belong to its snapped position.
  g.z0 = v0.z;
  const double dz1 = static_cast<double>(v1.z) - v0.z, dz2 = static_cast<double>(v2.z) - v0.z;
  g.dzdx = dl1dx * dz1 + dl2dx * dz2;
  g.dzdy = dl1dy * dz1 + dl2dy * dz2;
  const float dq1 = v1.invW - v0.invW, dq2 = v2.invW - v0.invW;
  g.q0 = v0.invW;
  g.dqdx = static_cast<float>(dl1dx * dq1 + dl2dx * dq2);
  g.dqdy = static_cast<float>(dl1dy * dq1 + dl2dy * dq2);
  // Exact equality is required, as for pre-transformed quads with one common 1/w; the slightest
  // difference takes the perspective path.
  g.affine = dq1 == 0 && dq2 == 0;
  for (int k = 0; k < kAttributeCount; ++k) {
    const double d1 = static_cast<double>(v1.attr[k]) - v0.attr[k],
                 d2 = static_cast<double>(v2.attr[k]) - v0.attr[k];
    g.ddx[k] = static_cast<float>(dl1dx * d1 + dl2dx * d2);
    g.ddy[k] = static_cast<float>(dl1dy * d1 + dl2dy * d2);
  }

  for (int y = y0; y <= y1; ++y) {
    // The covered run of this row: where all three edges are at least 0 (biased).
    const std::int64_t sy = static_cast<std::int64_t>(y) * kSubpixel;
    // Starts from the clipped box and lets each edge cut it from one side, so the row needs no
    // test per pixel.
    int xa = x0, xb = x1;
    bool empty = false;
    for (int i = 0; i < 3 && !empty; ++i) {
      // e(x) = ex (sy - py) - ey (x kSubpixel - px) + bias >= 0
      const std::int64_t atZero = g.ex[i] * (sy - g.py[i]) + g.ey[i] * g.px[i] + g.bias[i];
      // Moving one pixel right changes the edge value by this much.
      const std::int64_t step = -g.ey[i] * kSubpixel;
      if (step == 0) {
        // A horizontal edge has the same value along the row, so it accepts or rejects the row as
        // a whole.
        empty = atZero < 0;
      } else if (step > 0) {
        // A rising edge bounds the run on the left: from -600 in steps of 256 the first column is
        // 3, where the value is 168.
        xa = static_cast<int>(std::max<std::int64_t>(xa, CeilDiv(-atZero, step)));
      } else {
        // A falling edge bounds it on the right: from 600 in steps of -256 the last column is 2,
        // where the value is 88.
        xb = static_cast<int>(std::min<std::int64_t>(xb, FloorDiv(atZero, -step)));
      }
    }
    // A row inside the bounding box can still miss every pixel centre, as near a sharp corner.
    if (empty || xa > xb) continue;
    if (fast_)
      (this->*(g.affine ? affineSpan_ : perspectiveSpan_))(y, xa, xb, g);
    else
      GenericSpan(y, xa, xb, g);
  }
}

void Rasterizer::GenericSpan(int y, int xa, int xb, const Gradients& g) {
  const ScreenVertex& v0 = *g.v0;
  // Distances are measured from the snapped vertex 0, whose attributes are the base of the planes.
  // The y part is added once for the row, the x part per pixel.
  const float dy = static_cast<float>(y - g.y0);
  const double zRow = g.z0 + g.dzdy * (y - g.y0);
  const float qRow = g.q0 + g.dqdy * dy;
  std::array<float, kAttributeCount> row;
  for (int k = 0; k < kAttributeCount; ++k) row[k] = v0.attr[k] + g.ddy[k] * dy;
  Interpolated in;
  for (int x = xa; x <= xb; ++x) {
    const float dx = static_cast<float>(x - g.x0);
    const std::uint32_t zq = QuantizeDepth(static_cast<float>(zRow + g.dzdx * (x - g.x0)));
    const float q = qRow + g.dqdx * dx;
    // A zero q would divide by zero; w = 0 makes the attributes zero instead.
    const float w = q != 0 ? 1 / q : 0;
    auto at = [&](int k) { return (row[k] + g.ddx[k] * dx) * w; };
    in.diffuse = {at(kDiffuseAttr), at(kDiffuseAttr + 1), at(kDiffuseAttr + 2), at(kDiffuseAttr + 3)};
    if (needSpecular_)
      in.specular = {at(kSpecularAttr), at(kSpecularAttr + 1), at(kSpecularAttr + 2), at(kSpecularAttr + 3)};
    if (textured_) {
      for (int set = 0; set < 2; ++set) {
        const int ku = kTexAttr + 2 * set, kv = ku + 1;
        // U and V are still multiplied by 1/w; the derivative formula below needs them in that
        // form.
        const float U = row[ku] + g.ddx[ku] * dx, V = row[kv] + g.ddx[kv] * dx;
        in.u[set] = U * w;
        in.v[set] = V * w;
        if (!needFootprint_) continue;
        // d(U/q) = (dU q - U dq) / q^2
        const float w2 = w * w;
        in.dudx[set] = (g.ddx[ku] * q - U * g.dqdx) * w2;
        in.dvdx[set] = (g.ddx[kv] * q - V * g.dqdx) * w2;
        in.dudy[set] = (g.ddy[ku] * q - U * g.dqdy) * w2;
        in.dvdy[set] = (g.ddy[kv] * q - V * g.dqdy) * w2;
      }
    }
    ShadePixel(x, y, zq, in);
  }
}

namespace {

// Channel-wise a * b / 255, rounded, for bytes in the low 8 bits of each lane.
inline std::uint32_t MulByte(std::uint32_t a, std::uint32_t b) {
  // Multiplying by 0x8081 and shifting by 23 is an exact division by 255 for 16-bit values, and
  // the largest here is 65025 + 127. For 128 x 255 it gives 32767 / 255 = 128, so a factor of 255
  // changes nothing; the texture-only path in FastSpan relies on that.
  return ((a * b + 127) * 0x8081u) >> 23;
}

inline std::uint32_t ModulatePacked(std::uint32_t p, std::uint32_t q) {
  return MulByte(p >> 24, q >> 24) << 24 | MulByte((p >> 16) & 0xFF, (q >> 16) & 0xFF) << 16 |
         MulByte((p >> 8) & 0xFF, (q >> 8) & 0xFF) << 8 | MulByte(p & 0xFF, q & 0xFF);
}

// Two texels mixed by t / 256, t in 0..256, red and blue in one multiply, alpha and green in the other.
inline std::uint32_t LerpPacked(std::uint32_t a, std::uint32_t b, std::uint32_t t) {
  // The weights add up to 256, so t = 0 returns a unchanged and two equal texels give themselves.
  // A channel's sum is at most 255 x 256 and fits its 16-bit lane without carrying into the next.
  const std::uint32_t s = 256 - t;
  const std::uint32_t rb = (((a & 0x00FF00FFu) * s + (b & 0x00FF00FFu) * t) >> 8) & 0x00FF00FFu;
  // Alpha and green are shifted down before multiplying to make room; their results end up in the
  // high byte of each lane, already in place.
  const std::uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * s + ((b >> 8) & 0x00FF00FFu) * t)) & 0xFF00FF00u;
  return rb | ag;
}

// Four texels mixed by tx / 256 across and ty / 256 down: LerpPacked across the top
// and bottom pairs, then down, exactly.
[[gnu::always_inline]] inline std::uint32_t Bilinear(std::uint32_t t00, std::uint32_t t10, std::uint32_t t01,
                                                     std::uint32_t t11, std::uint32_t tx, std::uint32_t ty) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const auto sx = static_cast<short>(256 - tx), ax = static_cast<short>(tx);
  const auto sy = static_cast<short>(256 - ty), ay = static_cast<short>(ty);
  // 16-bit channels: each product is at most 255 x 256 and each pair's sum no more.
  __m128i top = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(t10), static_cast<int>(t00)), zero);
  __m128i bottom = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(t11), static_cast<int>(t01)), zero);
  // _mm_set_epi16 lists the highest lane first, so the four low lanes, the left texel, get the
  // weight sx.
  const __m128i wx = _mm_set_epi16(ax, ax, ax, ax, sx, sx, sx, sx);
  top = _mm_mullo_epi16(top, wx);
  bottom = _mm_mullo_epi16(bottom, wx);
  // Adds the right texel's half onto the left's and drops the fraction here, before the vertical
  // mix, just as nested LerpPacked calls do. Keeping the fraction would change the bytes.
  top = _mm_srli_epi16(_mm_add_epi16(top, _mm_srli_si128(top, 8)), 8);
  bottom = _mm_srli_epi16(_mm_add_epi16(bottom, _mm_srli_si128(bottom, 8)), 8);
  __m128i both =
      _mm_mullo_epi16(_mm_unpacklo_epi64(top, bottom), _mm_set_epi16(ay, ay, ay, ay, sy, sy, sy, sy));
  both = _mm_srli_epi16(_mm_add_epi16(both, _mm_srli_si128(both, 8)), 8);
  // The channels are at most 255 by now, so packing does not saturate.
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(both, both)));
#else
  return LerpPacked(LerpPacked(t00, t10, tx), LerpPacked(t01, t11, tx), ty);
#endif
}

// floor for texel addresses, NaN and huge values pinned far outside any texture.
[[gnu::always_inline]] inline int TexelFloor(float f) {
  // NaN fails the comparison and takes -1e8. The bounds also keep the conversion to int defined
  // and leave room for the + 1 that linear filtering adds.
  f = f > -1e8f ? f : -1e8f;
  f = f < 1e8f ? f : 1e8f;
  const int i = static_cast<int>(f);
  // Conversion truncates towards zero, so negative fractions step down once: -0.25 gives 0, then
  // -1, while -3 stays -3.
  return static_cast<float>(i) > f ? i - 1 : i;
}

// How a texel index outside the texture comes back in: a power-of-two wrap masks,
// a clamp pins, anything else (odd sizes, mirror, border) takes the general case.
enum class Addressing { WrapPow2, Clamp, General };

[[gnu::always_inline]] inline int Wrapped(int i, int size, Address mode, bool* border) {
  // As unsigned, a negative index is huge, so one comparison tests both ends. Indices already
  // inside skip the divisions below.
  if (static_cast<unsigned>(i) < static_cast<unsigned>(size)) return i;
  switch (mode) {
    case Address::Wrap: {
      // The remainder takes the sign of i: for size 5, index -1 gives -1 and then 4.
      const int r = i % size;
      return r < 0 ? r + size : r;
    }
    case Address::Mirror: {
      const int period = 2 * size;
      int r = i % period;
      if (r < 0) r += period;
      // The second half of the period runs backwards: for size 4, index 4 becomes 8 - 1 - 4 = 3,
      // and -1 becomes 7, then 0.
      return r < size ? r : period - 1 - r;
    }
    case Address::Clamp:
      return i < 0 ? 0 : size - 1;
    case Address::Border:
      *border = true;
      // Only a valid placeholder; the flag makes the fetchers return the border colour instead of
      // reading a texel.
      return 0;
  }
  return 0;
}

// Brings both indices into the texture, returning false only when the border colour applies. Just
// the general mode reads the sampler settings, so callers with the other two may pass default
// ones. The mask also handles negatives: -1 & 7 is 7.
template <Addressing kMode>
[[gnu::always_inline]] inline bool Address2(int* x, int* y, int w, int h, const SamplerSettings& s) {
  if constexpr (kMode == Addressing::WrapPow2) {
    *x &= w - 1;
    *y &= h - 1;
    return true;
  } else if constexpr (kMode == Addressing::Clamp) {
    *x = std::clamp(*x, 0, w - 1);
    *y = std::clamp(*y, 0, h - 1);
    return true;
  } else {
    bool border = false;
    *x = Wrapped(*x, w, s.u, &border);
    *y = Wrapped(*y, h, s.v, &border);
    return !border;
  }
}

// log2 from the float's bits and a cubic on its mantissa: the same answer on every
// machine, within 0.01 of the true value.
inline float Log2(float f) {
  // Expects a positive, normal value; the callers pass footprints above 1. For 8 the exponent
  // gives e = 3 and the mantissa m = 1, where the cubic is almost 0.
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  const float e = static_cast<float>(static_cast<int>((bits >> 23) & 0xFF) - 127);
  bits = (bits & 0x007FFFFFu) | 0x3F800000u;
  float m;
  std::memcpy(&m, &bits, sizeof m);
  // m in [1, 2)
  return e + ((0.15824871f * m - 1.05187502f) * m + 3.04788693f) * m - 2.15428808f;
}

template <Addressing kMode>
std::uint32_t FetchPoint(const FastStage& f, const SamplerSettings& s, int level, float u, float v) {
  const int w = f.width[level], h = f.height[level];
  int x = TexelFloor(u * static_cast<float>(w)), y = TexelFloor(v * static_cast<float>(h));
  // The border colour is returned as it is, without alphaOr.
  if (!Address2<kMode>(&x, &y, w, h, s)) return s.border;
  return f.texels[level]
                 [static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] |
         f.alphaOr;
}

template <Addressing kMode>
std::uint32_t FetchLinear(const FastStage& f, const SamplerSettings& s, int level, float u, float v) {
  const int w = f.width[level], h = f.height[level];
  const std::uint32_t* texels = f.texels[level];
  // Texel centres lie at half coordinates, hence the shift: u x w = 2.75 becomes 2.25, which mixes
  // texels 2 and 3 with a weight of 0.25, or tx = 64.
  const float fx = u * static_cast<float>(w) - 0.5f, fy = v * static_cast<float>(h) - 0.5f;
  const int ix = TexelFloor(fx), iy = TexelFloor(fy);
  float ax = fx - static_cast<float>(ix), ay = fy - static_cast<float>(iy);
  // NaN, or a coordinate pinned by TexelFloor, gives a difference outside 0..1; the weight then
  // falls back to the first texel.
  ax = ax >= 0 && ax <= 1 ? ax : 0;
  ay = ay >= 0 && ay <= 1 ? ay : 0;
  const auto tx = static_cast<std::uint32_t>(ax * 256), ty = static_cast<std::uint32_t>(ay * 256);
  auto texel = [&](int x, int y) -> std::uint32_t {
    // Addressed per texel, so at a border edge the border colour takes part in the mix.
    if (!Address2<kMode>(&x, &y, w, h, s)) return s.border;
    return texels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] |
           f.alphaOr;
  };
  return Bilinear(texel(ix, iy), texel(ix + 1, iy), texel(ix, iy + 1), texel(ix + 1, iy + 1), tx, ty);
}

#if defined(__SSE2__)
// TexelFloor of four values: NaN and the very negative to -1e8 first, then the very positive.
[[gnu::always_inline]] inline __m128i TexelFloor4(__m128 f) {
  // The order of operands matters: _mm_max_ps returns its second operand when one is NaN, which
  // turns NaN into -1e8.
  f = _mm_min_ps(_mm_max_ps(f, _mm_set1_ps(-1e8f)), _mm_set1_ps(1e8f));
  const __m128i t = _mm_cvttps_epi32(f);
  // A true comparison is all ones, that is -1 as an integer, so adding it steps down where
  // truncation went up.
  return _mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), f)));
}
#endif

// Four pixels' nearest texels, their addresses computed at once.
template <Addressing kMode>
void FetchPoint4(const FastStage& f, int level, const float* u, const float* v, std::uint32_t* out) {
  // The general mode needs the real sampler settings and a border colour, neither of which is
  // passed here.
  static_assert(kMode != Addressing::General);
  const int w = f.width[level], h = f.height[level];
  const std::uint32_t* texels = f.texels[level];
#if defined(__SSE2__)
  alignas(16) std::int32_t xs[4], ys[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(xs),
                  TexelFloor4(_mm_mul_ps(_mm_loadu_ps(u), _mm_set1_ps(static_cast<float>(w)))));
  _mm_store_si128(reinterpret_cast<__m128i*>(ys),
                  TexelFloor4(_mm_mul_ps(_mm_loadu_ps(v), _mm_set1_ps(static_cast<float>(h)))));
#else
  std::int32_t xs[4], ys[4];
  for (int k = 0; k < 4; ++k) {
    xs[k] = TexelFloor(u[k] * static_cast<float>(w));
    ys[k] = TexelFloor(v[k] * static_cast<float>(h));
  }
#endif
  for (int k = 0; k < 4; ++k) {
    int x = xs[k], y = ys[k];
    Address2<kMode>(&x, &y, w, h, SamplerSettings{});
    out[k] = texels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] |
             f.alphaOr;
  }
}

// Four pixels' texel addresses and weights at once; the texels are then mixed one
// pixel at a time, to the same bytes FetchLinear gives.
#if defined(__SSE2__)
// Four pixels' first texel indices and weights in 256ths for a bilinear fetch along
// one axis of size texels.
[[gnu::always_inline]] inline void LinearAxis4(const float* coordinate, int size, __m128i* index, __m128i* weight) {
  __m128 f = _mm_sub_ps(_mm_mul_ps(_mm_loadu_ps(coordinate), _mm_set1_ps(static_cast<float>(size))),
                        _mm_set1_ps(0.5f));
  // As TexelFloor: NaN and the very negative to -1e8 first, then the very positive.
  f = _mm_min_ps(_mm_max_ps(f, _mm_set1_ps(-1e8f)), _mm_set1_ps(1e8f));
  const __m128i t = _mm_cvttps_epi32(f);
  *index = _mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), f)));
  __m128 a = _mm_sub_ps(f, _mm_cvtepi32_ps(*index));
  // The comparison mask clears weights outside 0..1, NaN included, as the scalar fetcher's tests
  // do.
  a = _mm_and_ps(a, _mm_and_ps(_mm_cmpge_ps(a, _mm_setzero_ps()), _mm_cmple_ps(a, _mm_set1_ps(1))));
  *weight = _mm_cvttps_epi32(_mm_mul_ps(a, _mm_set1_ps(256)));
}
#endif

// Four pixels' texel addresses and weights at once; the texels are then mixed one
// pixel at a time, to the same bytes FetchLinear gives.
template <Addressing kMode>
void FetchLinear4(const FastStage& f, int level, const float* u, const float* v, std::uint32_t* out) {
  const int w = f.width[level], h = f.height[level];
  const std::uint32_t* texels = f.texels[level];
#if defined(__SSE2__)
  __m128i ix, iy, wx, wy;
  LinearAxis4(u, w, &ix, &wx);
  LinearAxis4(v, h, &iy, &wy);
  alignas(16) std::int32_t xs[4], ys[4], txs[4], tys[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(xs), ix);
  _mm_store_si128(reinterpret_cast<__m128i*>(ys), iy);
  _mm_store_si128(reinterpret_cast<__m128i*>(txs), wx);
  _mm_store_si128(reinterpret_cast<__m128i*>(tys), wy);
#else
  std::int32_t xs[4], ys[4], txs[4], tys[4];
  for (int k = 0; k < 4; ++k) {
    const float fx = u[k] * static_cast<float>(w) - 0.5f, fy = v[k] * static_cast<float>(h) - 0.5f;
    xs[k] = TexelFloor(fx);
    ys[k] = TexelFloor(fy);
    float ax = fx - static_cast<float>(xs[k]), ay = fy - static_cast<float>(ys[k]);
    ax = ax >= 0 && ax <= 1 ? ax : 0;
    ay = ay >= 0 && ay <= 1 ? ay : 0;
    txs[k] = static_cast<std::int32_t>(ax * 256);
    tys[k] = static_cast<std::int32_t>(ay * 256);
  }
#endif
  static_assert(kMode != Addressing::General);
  for (int k = 0; k < 4; ++k) {
    // The right and lower neighbours are addressed on their own, since they may land elsewhere: in
    // a wrapped texture 8 wide, x0 = 7 has x1 = 8, which becomes 0.
    int x0 = xs[k], y0 = ys[k], x1 = x0 + 1, y1 = y0 + 1;
    Address2<kMode>(&x0, &y0, w, h, SamplerSettings{});
    Address2<kMode>(&x1, &y1, w, h, SamplerSettings{});
    const std::uint32_t* r0 = texels + static_cast<std::size_t>(y0) * static_cast<std::size_t>(w);
    const std::uint32_t* r1 = texels + static_cast<std::size_t>(y1) * static_cast<std::size_t>(w);
    out[k] = Bilinear(r0[x0] | f.alphaOr, r0[x1] | f.alphaOr, r1[x0] | f.alphaOr, r1[x1] | f.alphaOr,
                      static_cast<std::uint32_t>(txs[k]), static_cast<std::uint32_t>(tys[k]));
  }
}

// dst[i] = src[i] | bits for count pixels.
inline void CopyOr(std::uint32_t* dst, const std::uint32_t* src, int count, std::uint32_t bits) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i b = _mm_set1_epi32(static_cast<int>(bits));
  for (; i + 4 <= count; i += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), b));
#endif
  // Takes the last zero to three pixels, or the whole run without SSE2.
  for (; i < count; ++i) dst[i] = src[i] | bits;
}

// Bytes of the rounded, clamped 0..1 value; NaN is 0.
[[gnu::always_inline]] inline std::uint32_t FastByte(float f) {
  // Rounds as ToByte does; the comparisons are arranged so that NaN ends as 0.
  float t = f * 255 + 0.5f;
  t = t > 0 ? t : 0;
  t = t < 255 ? t : 255;
  return static_cast<std::uint32_t>(t);
}

}  // namespace

// Accepts only states that FastSpan can carry out on packed bytes and records them in fastStage_
// and fastBlend_. A refusal can leave these partly filled; ChooseSpans then picks no fast span,
// and Triangle uses GenericSpan.
bool Rasterizer::SetUpFastPath() {
  const StageSettings& st = s_.stages[0];
  // One texture stage at most: a second active stage would need the first one's result as its
  // input.
  if (kMaxStages > 1 && st.colourOp != TextureOp::Disable && s_.stages[1].colourOp != TextureOp::Disable)
    return false;
  if (s_.specularAdd || s_.stencil || s_.colourWriteMask != 0xF) return false;
  if (!s_.blend) {
    fastBlend_ = FastBlend::Off;
  } else if (s_.blendOp == BlendOp::Add && s_.srcBlend == Blend::SrcAlpha &&
             s_.destBlend == Blend::InvSrcAlpha) {
    fastBlend_ = FastBlend::Alpha;
  } else if (s_.blendOp == BlendOp::Add && s_.srcBlend == Blend::One && s_.destBlend == Blend::One) {
    fastBlend_ = FastBlend::Add;
  } else if (s_.blendOp == BlendOp::Add && s_.srcBlend == Blend::One && s_.destBlend == Blend::Zero) {
    // One times source plus zero times destination is the source itself, so nothing needs to be
    // blended.
    fastBlend_ = FastBlend::Off;
  } else {
    return false;
  }
  FastStage& f = fastStage_;
  f.colourOp = st.colourOp;
  if (st.colourOp != TextureOp::Disable) {
    auto source = [&](TextureArg a, FastStage::Source* out) {
      // In the first stage no earlier result exists, so Current is still the diffuse colour, as in
      // ShadePixel.
      if (a == TextureArg::Current || a == TextureArg::Diffuse) {
        *out = FastStage::Source::Diffuse;
        return true;
      }
      if (a == TextureArg::Texture) {
        *out = FastStage::Source::Texture;
        // Without a bound texture the stage still works: nothing is sampled and the texel counts
        // as white.
        f.sampled = f.sampled || st.texture;
        return true;
      }
      return false;
    };
    auto op = [](TextureOp o) {
      return o == TextureOp::SelectArg1 || o == TextureOp::SelectArg2 || o == TextureOp::Modulate;
    };
    if (!op(st.colourOp) || !source(st.colourArg1, &f.colour1) || !source(st.colourArg2, &f.colour2))
      return false;
    f.alphaOp = st.alphaOp;
    // With alpha disabled the diffuse alpha passes through, so the alpha arguments are not
    // examined.
    if (st.alphaOp != TextureOp::Disable &&
        (!op(st.alphaOp) || !source(st.alphaArg1, &f.alpha1) || !source(st.alphaArg2, &f.alpha2)))
      return false;
    f.texCoordSet = st.texCoordIndex == 1 ? 1 : 0;
  }
  if (f.sampled) {
    const Texture& t = *st.texture;
    f.levels = std::min(t.levelCount(), kMaxTextureLevels);
    for (int i = 0; i < f.levels; ++i) {
      const Surface& level = t.Level(i);
      // The fetchers index from row 0 as y x width + x, so a level's rows must lie back to back.
      // The pointers are kept for the life of the Rasterizer and the texture must outlive that
      // use.
      f.texels[i] = level.RowInFlight(0);
      f.width[i] = level.width();
      f.height[i] = level.height();
    }
    // Ored into fetched texels, so a format without alpha reads as opaque.
    f.alphaOr = t.format() == Format::X8R8G8B8 ? 0xFF000000u : 0;
    // Testing the top level is enough, because halving a power of two down to 1 gives powers of
    // two again.
    const bool pow2 = (t.width() & (t.width() - 1)) == 0 && (t.height() & (t.height() - 1)) == 0;
    const SamplerSettings& sm = st.sampler;
    f.addressing = sm.u == Address::Wrap && sm.v == Address::Wrap && pow2
                       ? static_cast<int>(Addressing::WrapPow2)
                   : sm.u == Address::Clamp && sm.v == Address::Clamp ? static_cast<int>(Addressing::Clamp)
                                                                      : static_cast<int>(Addressing::General);
  }
  return true;
}

namespace {

// Texture::Sample's choice of level and filter, with the fetchers of one addressing.
template <Addressing kMode>
std::uint32_t SampleLevels(const FastStage& f, const SamplerSettings& s, float u, float v, float footprint) {
  auto fetch = [&](Filter filter, int level) {
    return filter == Filter::Linear ? FetchLinear<kMode>(f, s, level, u, v) : FetchPoint<kMode>(f, s, level, u, v);
  };
  // The footprint is the squared number of texels a pixel step crosses. Up to 1 the texture is
  // magnified; NaN and infinity fail the test as well and take the magnifying filter at level 0.
  if (!(footprint > 1 && footprint < 3e38f)) return fetch(s.mag, 0);
  if (s.mip == Filter::None || f.levels == 1) return fetch(s.min, 0);
  // Half the logarithm, because the footprint is squared: 16 means 4 texels per pixel and level 2.
  // The result stops at the smallest level.
  const float lod = std::min(0.5f * Log2(footprint), static_cast<float>(f.levels - 1));
  if (s.mip == Filter::Point) return fetch(s.min, static_cast<int>(lod + 0.5f));
  const int level = static_cast<int>(lod);
  // The fraction chooses the mix between two levels: an lod of 1.25 takes level 1 with a quarter,
  // 64 / 256, of level 2.
  const auto mix = static_cast<std::uint32_t>((lod - static_cast<float>(level)) * 256);
  const std::uint32_t a = fetch(s.min, level);
  if (mix == 0 || level + 1 >= f.levels) return a;
  return LerpPacked(a, fetch(s.min, level + 1), mix);
}

}  // namespace

std::uint32_t Rasterizer::FastSample(float u, float v, float footprint) const {
  const FastStage& f = fastStage_;
  const SamplerSettings& s = s_.stages[0].sampler;
  switch (static_cast<Addressing>(f.addressing)) {
    case Addressing::WrapPow2:
      return SampleLevels<Addressing::WrapPow2>(f, s, u, v, footprint);
    case Addressing::Clamp:
      return SampleLevels<Addressing::Clamp>(f, s, u, v, footprint);
    case Addressing::General:
      break;
  }
  return SampleLevels<Addressing::General>(f, s, u, v, footprint);
}

// Makes the choices of SampleLevels once for a footprint shared by a whole triangle, and must stay
// in step with it. False means that two levels have to be mixed, which a single-level span cannot
// do.
bool Rasterizer::ConstantLevel(float footprint, int* level, bool* linear) const {
  const FastStage& f = fastStage_;
  const SamplerSettings& s = s_.stages[0].sampler;
  *level = 0;
  if (!(footprint > 1 && footprint < 3e38f)) {
    *linear = s.mag == Filter::Linear;
    return true;
  }
  *linear = s.min == Filter::Linear;
  if (s.mip == Filter::None || f.levels == 1) return true;
  const float lod = std::min(0.5f * Log2(footprint), static_cast<float>(f.levels - 1));
  if (s.mip == Filter::Point) {
    *level = static_cast<int>(lod + 0.5f);
    return true;
  }
  *level = static_cast<int>(lod);
  const auto mix = static_cast<std::uint32_t>((lod - static_cast<float>(*level)) * 256);
  return mix == 0 || *level + 1 >= f.levels;
}

// Asks whether a span can be written without testing or blending its pixels. alphaBits are the
// bits ored into the texels, so a top byte of 0xFF means that all of them are opaque. When none is
// set, the alpha test rejects the whole span.
bool Rasterizer::PlainCopy(std::uint32_t alphaBits, bool* none) const {
  const bool opaque = (alphaBits >> 24) == 0xFF;
  const std::uint32_t ref = s_.alphaRef & 0xFF;
  *none = false;
  if (s_.alphaTest) {
    const Compare f = s_.alphaFunc;
    // These comparisons pass for any alpha byte, so the texels' alpha does not matter.
    const bool all = f == Compare::Always || (f == Compare::GreaterEqual && ref == 0) ||
                     (f == Compare::LessEqual && ref == 0xFF);
    if (!all && !opaque) return false;
    // One test decides for all pixels, since their alpha is 255: Greater with a reference of 128
    // passes, Less rejects them all.
    if (!all && !Compares(f, 0xFF, ref)) {
      *none = true;
      return true;
    }
  }
  // Alpha blending an opaque source gives the source, so it counts as a copy. Additive blending
  // depends on the destination.
  return fastBlend_ == FastBlend::Off || (fastBlend_ == FastBlend::Alpha && opaque);
}

std::uint32_t Rasterizer::BlendPixel(std::uint32_t out, std::uint32_t d) const {
  if (fastBlend_ == FastBlend::Alpha) {
    // Rounded as in MulByte. With alpha 128, source 200 and destination 100 the sum is 25600 +
    // 12700 = 38300, which gives 150. The weights add up to 255, so the sum stays within the range
    // of the exact division.
    const std::uint32_t a = out >> 24, ia = 255 - a;
    auto ch = [&](int shift) {
      const std::uint32_t sv = (out >> shift) & 0xFF, dv = (d >> shift) & 0xFF;
      return (((sv * a + dv * ia + 127) * 0x8081u) >> 23) << shift;
    };
    return ch(24) | ch(16) | ch(8) | ch(0);
  }
  if (fastBlend_ == FastBlend::Add) {
    auto ch = [&](int shift) {
      // Additive channels saturate instead of spilling into their neighbour: 200 + 100 gives 255.
      return std::min(((out >> shift) & 0xFF) + ((d >> shift) & 0xFF), 255u) << shift;
    };
    return ch(24) | ch(16) | ch(8) | ch(0);
  }
  return out;
}

template <int kAddressing>
void Rasterizer::PointRowSpan(const TextureRun& run, int xa, int xb) {
  constexpr auto kMode = static_cast<Addressing>(kAddressing);
  const FastStage& f = fastStage_;
  const int w = f.width[run.level], h = f.height[run.level];
  ColumnMap& map = columnMap_;
  // The column map is kept from row to row and holds only while everything that decides a column
  // is the same. The texture row is left out, as it does not affect columns.
  const bool same = map.u == run.u && map.dudx == run.dudx && map.w == run.w && map.x0 == run.x0 &&
                    map.width == w && map.addressing == kAddressing;
  if (!same || xa < map.first || xb > map.last) {
    // With the same mapping the range grows to cover both the old and the new span, so rows of
    // varying width soon stop rebuilding; otherwise it starts afresh.
    const int first = same ? std::min(xa, map.first) : xa, last = same ? std::max(xb, map.last) : xb;
    // The vectors are moved through the new value so that their storage is reused.
    map = {run.u,       run.dudx, run.w, run.x0, w, kAddressing, first, last, std::move(map.columns),
           std::move(map.runEnds)};
    map.columns.resize(static_cast<std::size_t>(last - first + 1));
    map.runEnds.resize(map.columns.size());
    for (int x = first; x <= last; ++x) {
      // The same products as the fetchers', so the same texel.
      const float u = (run.u + run.dudx * static_cast<float>(x - run.x0)) * run.w;
      int column = TexelFloor(u * static_cast<float>(w)), row = 0;
      Address2<kMode>(&column, &row, w, h, SamplerSettings{});
      map.columns[static_cast<std::size_t>(x - first)] = column;
    }
    // Filled from the right: an entry holds the last x up to which the columns go up by one.
    // Columns 4, 5, 6, 6 starting at x = 10 give 12, 12, 12, 13.
    for (std::size_t i = map.columns.size(); i-- > 0;) {
      const bool follows = i + 1 < map.columns.size() && map.columns[i + 1] == map.columns[i] + 1;
      map.runEnds[i] = follows ? map.runEnds[i + 1] : first + static_cast<int>(i);
    }
  }
  // v does not change along this span, so the texture row is worked out once.
  int column = 0, row = TexelFloor(run.v * run.w * static_cast<float>(h));
  Address2<kMode>(&column, &row, w, h, SamplerSettings{});
  const std::uint32_t* texels =
      f.texels[run.level] + static_cast<std::size_t>(row) * static_cast<std::size_t>(w);
  const int* columns = map.columns.data() + (xa - map.first);
  const std::uint32_t alpha = f.alphaOr | run.alphaSet;
  const bool alphaTest = s_.alphaTest, blend = fastBlend_ != FastBlend::Off;
  bool none = false;
  if (PlainCopy(alpha, &none)) {
    if (none) return;
    // Texels and pixels match one to one over the whole span, as in an unscaled picture, so it
    // becomes a block copy.
    if (map.runEnds[static_cast<std::size_t>(xa - map.first)] >= xb) {
      CopyOr(run.target + xa, texels + columns[0], xb - xa + 1, alpha);
      return;
    }
    for (int x = xa; x <= xb; ++x) run.target[x] = texels[columns[x - xa]] | alpha;
    return;
  }
  for (int x = xa; x <= xb; ++x) {
    std::uint32_t out = texels[columns[x - xa]] | alpha;
    // A rejected pixel leaves the target as it was.
    if (alphaTest && !Compares(s_.alphaFunc, out >> 24, s_.alphaRef & 0xFF)) continue;
    if (blend) out = BlendPixel(out, run.target[x] | run.dstAlpha);
    run.target[x] = out;
  }
}

#if defined(__SSE2__)
template <int kAddressing>
void Rasterizer::LinearRowSpan(const TextureRun& run, int xa, int xb) {
  constexpr auto kMode = static_cast<Addressing>(kAddressing);
  const FastStage& f = fastStage_;
  const int w = f.width[run.level], h = f.height[run.level];
  const std::uint32_t* texels = f.texels[run.level];
  const bool alphaTest = s_.alphaTest, blend = fastBlend_ != FastBlend::Off;
  bool none = false;
  // Settles the alpha test and blending for the span where possible, before any texel is fetched.
  const bool plain = PlainCopy(f.alphaOr | run.alphaSet, &none);
  if (none) return;
  PrefetchNextRow<true>(run, xa, xb);
  // The coordinates as TextureSpan works them out; v is the same at every pixel.
  auto coordinates = [&](int x, float* u, float* v) {
    for (int k = 0; k < 4; ++k) {
      const float dx = static_cast<float>(x + k - run.x0);
      u[k] = (run.u + run.dudx * dx) * run.w;
      v[k] = (run.v + run.dvdx * dx) * run.w;
    }
  };
  float u[4], v[4];
  coordinates(xa, u, v);
  __m128i ix, wx, iy, wy;
  LinearAxis4(v, h, &iy, &wy);
  // Both texture rows and their weight are fixed for the span, so only the horizontal part is left
  // for the loop.
  int y0 = _mm_cvtsi128_si32(iy), y1 = y0 + 1, unused = 0;
  Address2<kMode>(&unused, &y0, w, h, SamplerSettings{});
  Address2<kMode>(&unused, &y1, w, h, SamplerSettings{});
  const std::uint32_t* r0 = texels + static_cast<std::size_t>(y0) * static_cast<std::size_t>(w);
  const std::uint32_t* r1 = texels + static_cast<std::size_t>(y1) * static_cast<std::size_t>(w);
  const auto ty = static_cast<std::uint32_t>(_mm_cvtsi128_si32(wy));
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256), alphaOr = _mm_set1_epi32(static_cast<int>(f.alphaOr));
  const __m128i ay = _mm_set1_epi16(static_cast<short>(ty)), sy = _mm_sub_epi16(full, ay);
  // Bilinear's sums for two pixels side by side, 16 bits a channel: each row's pair
  // across, then the two rows down.
  auto pair = [&](int xl, int xr, __m128i ax) {
    const __m128i sx = _mm_sub_epi16(full, ax);
    auto across = [&](const std::uint32_t* row) {
      // Loads two neighbouring texels at once, so xl + 1 and xr + 1 must lie inside the row; the
      // caller checks this before using pair.
      const __m128i l = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + xl));
      const __m128i r = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + xr));
      const __m128i both = _mm_or_si128(_mm_unpacklo_epi32(l, r), alphaOr);  // left, left, right, right
      return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(both, zero), sx),
                                          _mm_mullo_epi16(_mm_unpackhi_epi8(both, zero), ax)),
                            8);
    };
    const __m128i down =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(across(r0), sy), _mm_mullo_epi16(across(r1), ay)), 8);
    return _mm_packus_epi16(down, down);
  };
  std::uint32_t out[4];
  int x = xa;
  // Runs past xb on purpose: the last group works out four pixels but stores only those within the
  // span.
  for (; x <= xb; x += 4) {
    coordinates(x, u, v);
    LinearAxis4(u, w, &ix, &wx);
    alignas(16) std::int32_t xs[4], txs[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(xs), ix);
    _mm_store_si128(reinterpret_cast<__m128i*>(txs), wx);
    // Each pixel's weight in all four channels: pixels 0 and 1, then 2 and 3.
    const __m128i w16 = _mm_packs_epi32(wx, wx);
    // Repeats each 16-bit weight four times, once per channel: w0 w1 w2 w3 becomes four w0 and
    // four w1 in the first vector, then four w2 and four w3 in the second.
    const __m128i w2 = _mm_unpacklo_epi16(w16, w16);
    const __m128i weights[2] = {_mm_unpacklo_epi32(w2, w2), _mm_unpackhi_epi32(w2, w2)};
    for (int k = 0; k < 4; k += 2) {
      // Both pixels' texel pairs inside the row: no addressing to do.
      if (static_cast<unsigned>(xs[k]) < static_cast<unsigned>(w - 1) &&
          static_cast<unsigned>(xs[k + 1]) < static_cast<unsigned>(w - 1)) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), pair(xs[k], xs[k + 1], weights[k / 2]));
        continue;
      }
      // At an edge the right neighbour may wrap or clamp to another place, so these two pixels are
      // addressed singly, with the same arithmetic.
      for (int j = k; j < k + 2; ++j) {
        int x0 = xs[j], x1 = x0 + 1, row = 0;
        Address2<kMode>(&x0, &row, w, h, SamplerSettings{});
        Address2<kMode>(&x1, &row, w, h, SamplerSettings{});
        out[j] = Bilinear(r0[x0] | f.alphaOr, r0[x1] | f.alphaOr, r1[x0] | f.alphaOr, r1[x1] | f.alphaOr,
                          static_cast<std::uint32_t>(txs[j]), ty);
      }
    }
    // For xa = 0 and xb = 5 the second group starts at 4 and stores two pixels.
    const int n = std::min(4, xb - x + 1);
    if (plain) {
      for (int k = 0; k < n; ++k) run.target[x + k] = out[k] | run.alphaSet;
      continue;
    }
    for (int k = 0; k < n; ++k) {
      std::uint32_t pixel = out[k] | run.alphaSet;
      if (alphaTest && !Compares(s_.alphaFunc, pixel >> 24, s_.alphaRef & 0xFF)) continue;
      if (blend) pixel = BlendPixel(pixel, run.target[x + k] | run.dstAlpha);
      run.target[x + k] = pixel;
    }
  }
}
#endif

template <bool kLinear>
void Rasterizer::PrefetchNextRow(const TextureRun& run, int xa, int xb) const {
#if defined(__SSE2__)
  // The row below reads the texture row(s) below: asked for now, they arrive while
  // this row is drawn, instead of one cache miss after another.
  const FastStage& f = fastStage_;
  const int w = f.width[run.level], h = f.height[run.level];
  const float half = kLinear ? 0.5f : 0;
  const int t0 =
      std::clamp(TexelFloor((run.u + run.dudx * static_cast<float>(xa - run.x0)) * run.w * w - half), 0, w - 1);
  const int t1 = std::clamp(
      TexelFloor((run.u + run.dudx * static_cast<float>(xb - run.x0)) * run.w * w - half) + 1, 0, w - 1);
  // vNext is the coordinate one screen row down. Clamping keeps the requested addresses inside the
  // level; a wrapped texture may then be guessed wrongly, which costs time but changes no pixel.
  const int row = std::clamp(TexelFloor(run.vNext * run.w * h - half), 0, h - 1);
  for (int r = row; r <= std::min(row + (kLinear ? 1 : 0), h - 1); ++r) {
    const std::uint32_t* texels = f.texels[run.level] + static_cast<std::size_t>(r) * static_cast<std::size_t>(w);
    // Sixteen texels are 64 bytes, a usual cache line, so one request per step is enough.
    for (int i = std::min(t0, t1); i <= std::max(t0, t1); i += 16)
      _mm_prefetch(reinterpret_cast<const char*>(texels + i), _MM_HINT_T0);
  }
#else
  (void)run;
  (void)xa;
  (void)xb;
#endif
}

template <int kAddressing, bool kLinear>
void Rasterizer::TextureSpan(const TextureRun& run, int xa, int xb) {
  constexpr auto kMode = static_cast<Addressing>(kAddressing);
  const FastStage& f = fastStage_;
  const SamplerSettings& s = s_.stages[0].sampler;
  const bool alphaTest = s_.alphaTest, blend = fastBlend_ != FastBlend::Off;
  // The general mode is excluded because the row spans address texels with default sampler
  // settings.
  if constexpr (!kLinear && kMode != Addressing::General) {
    // Along a texel row (a picture drawn upright: the background, the interface) the
    // columns repeat from row to row.
    if (run.dvdx == 0) {
      PointRowSpan<kAddressing>(run, xa, xb);
      return;
    }
  }
#if defined(__SSE2__)
  if constexpr (kLinear && kMode != Addressing::General) {
    if (run.dvdx == 0) {
      LinearRowSpan<kAddressing>(run, xa, xb);
      return;
    }
  }
#endif
  int x = xa;
  if constexpr (kMode != Addressing::General) {
    PrefetchNextRow<kLinear>(run, xa, xb);
    // Whole groups of four only; x carries on into the loop below, which finishes the span.
    for (; x + 3 <= xb; x += 4) {
      float u[4], v[4];
      for (int k = 0; k < 4; ++k) {
        const float dx = static_cast<float>(x + k - run.x0);
        u[k] = (run.u + run.dudx * dx) * run.w;
        v[k] = (run.v + run.dvdx * dx) * run.w;
      }
      std::uint32_t texels[4];
      if constexpr (kLinear)
        FetchLinear4<kMode>(f, run.level, u, v, texels);
      else
        FetchPoint4<kMode>(f, run.level, u, v, texels);
      if (!alphaTest && !blend) {
        for (int k = 0; k < 4; ++k) run.target[x + k] = texels[k] | run.alphaSet;
        continue;
      }
      for (int k = 0; k < 4; ++k) {
        std::uint32_t out = texels[k] | run.alphaSet;
        if (alphaTest && !Compares(s_.alphaFunc, out >> 24, s_.alphaRef & 0xFF)) continue;
        if (blend) out = BlendPixel(out, run.target[x + k] | run.dstAlpha);
        run.target[x + k] = out;
      }
    }
  }
  // Takes the leftover pixels, or the whole span in the general mode. The coordinates come from
  // the same formula as above, so a pixel gets the same bytes whichever loop draws it.
  for (; x <= xb; ++x) {
    const float dx = static_cast<float>(x - run.x0);
    const float u = (run.u + run.dudx * dx) * run.w, v = (run.v + run.dvdx * dx) * run.w;
    std::uint32_t out =
        (kLinear ? FetchLinear<kMode>(f, s, run.level, u, v) : FetchPoint<kMode>(f, s, run.level, u, v)) |
        run.alphaSet;
    if (alphaTest && !Compares(s_.alphaFunc, out >> 24, s_.alphaRef & 0xFF)) continue;
    if (blend) out = BlendPixel(out, run.target[x] | run.dstAlpha);
    run.target[x] = out;
  }
}

// Shades a row for the states SetUpFastPath accepted. The template flags remove the depth test,
// the divide per pixel and the sampling when they are not needed. Where white diffuse leaves only
// the texture, with no depth test and a single level, the row goes to TextureSpan; otherwise the
// loop at the end shades pixel by pixel.
template <bool kDepthTest, bool kAffine, bool kSampled>
void Rasterizer::FastSpan(int y, int xa, int xb, const Gradients& g) {
  const ScreenVertex& v0 = *g.v0;
  const FastStage& f = fastStage_;
  const float dy = static_cast<float>(y - g.y0);
  const double zRow = g.z0 + g.dzdy * (y - g.y0);
  const float qRow = g.q0 + g.dqdy * dy;
  const int ku = kTexAttr + 2 * f.texCoordSet, kv = ku + 1;
  float row[4], step[4];
  for (int k = 0; k < 4; ++k) {
    row[k] = v0.attr[kDiffuseAttr + k] + g.ddy[kDiffuseAttr + k] * dy;
    step[k] = g.ddx[kDiffuseAttr + k];
  }
  const float uRow = v0.attr[ku] + g.ddy[ku] * dy, vRow = v0.attr[kv] + g.ddy[kv] * dy;
  const float dUdx = g.ddx[ku], dVdx = g.ddx[kv], dUdy = g.ddy[ku], dVdy = g.ddy[kv];
  const float tw = kSampled ? static_cast<float>(f.width[0]) : 0,
              th = kSampled ? static_cast<float>(f.height[0]) : 0;
  const bool footprintPerPixel = kSampled && needFootprint_ && !kAffine;
  // With constant 1/w the value of vertex 0 serves for the whole triangle.
  const float affineW = g.q0 != 0 ? 1 / g.q0 : 0;
  float footprint = 0;
  if (kSampled && needFootprint_ && kAffine) {
    // Without perspective the texture's footprint is the same over the whole triangle.
    const float ux = dUdx * affineW * tw, vx = dVdx * affineW * th, uy = dUdy * affineW * tw,
                vy = dVdy * affineW * th;
    // The longer of the two pixel steps, squared: 2 texels across and 3 down give 9.
    footprint = std::max(ux * ux + vx * vx, uy * uy + vy * vy);
  }
  const bool depthWrite = kDepthTest && s_.zWrite;
  std::uint32_t* dRow = kDepthTest ? depth_->RowInFlight(y) : nullptr;
  std::uint32_t* cRow = colour_ ? colour_->RowInFlight(y) : nullptr;
  // An X8R8G8B8 target has no alpha of its own, so blending reads it as opaque.
  const std::uint32_t dstAlpha = colour_ && colour_->format() == Format::X8R8G8B8 ? 0xFF000000u : 0;
  const Compare zFunc = s_.zFunc;

  // Flat, unlit quads (backgrounds, glyphs, sprites) have one diffuse colour, and
  // modulating by white changes nothing.
  bool flatDiffuse = kAffine;
  // Both gradients of all four channels must be zero; with perspective the flag starts false, so
  // the colour is then worked out per pixel.
  for (int k = 0; k < 4; ++k) flatDiffuse = flatDiffuse && step[k] == 0 && g.ddy[kDiffuseAttr + k] == 0;
  const std::uint32_t flatColour = FastByte(row[3] * affineW) << 24 | FastByte(row[0] * affineW) << 16 |
                                   FastByte(row[1] * affineW) << 8 | FastByte(row[2] * affineW);
  const bool white = flatDiffuse && flatColour == 0xFFFFFFFFu;
  // What the stage gives when the diffuse is white: the texel, its alpha or opaque.
  using Src = FastStage::Source;
  auto selects = [](TextureOp op, Src a, Src b, Src which) {
    return (op == TextureOp::SelectArg1 && a == which) || (op == TextureOp::SelectArg2 && b == which);
  };
  // Only two sources exist, so differing arguments mean texture times diffuse, which is the texel
  // itself when the diffuse is white.
  const bool colourIsTexel = (f.colourOp == TextureOp::Modulate && f.colour1 != f.colour2) ||
                             selects(f.colourOp, f.colour1, f.colour2, Src::Texture);
  const bool alphaIsTexel = (f.alphaOp == TextureOp::Modulate && f.alpha1 != f.alpha2) ||
                            selects(f.alphaOp, f.alpha1, f.alpha2, Src::Texture);
  const bool alphaIsOpaque =
      f.alphaOp == TextureOp::Disable ||
      (f.alphaOp == TextureOp::Modulate && f.alpha1 == Src::Diffuse && f.alpha2 == Src::Diffuse) ||
      selects(f.alphaOp, f.alpha1, f.alpha2, Src::Diffuse);
  const bool textureOnly = white && colourIsTexel && (alphaIsTexel || alphaIsOpaque);
  // With white diffuse, alpha not taken from the texel is 255.
  const std::uint32_t alphaSet = alphaIsTexel ? 0 : 0xFF000000u;
  if constexpr (kAffine && kSampled && !kDepthTest) {
    int level;
    bool linear;
    // Needs a colour row to write to and one mip level for the whole triangle; otherwise the loop
    // below handles the row.
    if (textureOnly && cRow && ConstantLevel(footprint, &level, &linear)) {
      const TextureRun run{cRow,    g.x0,        uRow,  vRow,     dUdx,    dVdx,
                           affineW, vRow + dVdy, level, alphaSet, dstAlpha};
      // Turns run-time choices into template arguments. The numbers follow the order of
      // Addressing: Clamp with linear filtering is 1 x 2 + 1 = 3. Reordering that enum would break
      // the cases.
      switch (f.addressing * 2 + (linear ? 1 : 0)) {
        case 0:
          TextureSpan<0, false>(run, xa, xb);
          break;
        case 1:
          TextureSpan<0, true>(run, xa, xb);
          break;
        case 2:
          TextureSpan<1, false>(run, xa, xb);
          break;
        case 3:
          TextureSpan<1, true>(run, xa, xb);
          break;
        case 4:
          TextureSpan<2, false>(run, xa, xb);
          break;
        default:
          TextureSpan<2, true>(run, xa, xb);
          break;
      }
      return;
    }
  }

  for (int x = xa; x <= xb; ++x) {
    std::uint32_t zq = 0;
    if constexpr (kDepthTest) {
      zq = QuantizeDepth(static_cast<float>(zRow + g.dzdx * (x - g.x0)));
      // Depth fills the upper 24 bits of the word and stencil the low 8. Testing first saves the
      // shading of hidden pixels.
      if (!Compares(zFunc, zq, dRow[x] >> 8)) continue;
    }
    const float dx = static_cast<float>(x - g.x0);
    float w = affineW, q = g.q0;
    if constexpr (!kAffine) {
      q = qRow + g.dqdx * dx;
      w = q != 0 ? 1 / q : 0;
    }
    const std::uint32_t diffuse = flatDiffuse ? flatColour
                                              : FastByte((row[3] + step[3] * dx) * w) << 24 |
                                                    FastByte((row[0] + step[0] * dx) * w) << 16 |
                                                    FastByte((row[1] + step[1] * dx) * w) << 8 |
                                                    FastByte((row[2] + step[2] * dx) * w);
    std::uint32_t out = diffuse;
    // White diffuse is only detected with constant 1/w, so the footprint worked out before the
    // loop holds here.
    if (kSampled && textureOnly) {
      out = FastSample((uRow + dUdx * dx) * w, (vRow + dVdx * dx) * w, footprint) | alphaSet;
    } else if (f.colourOp != TextureOp::Disable) {
      // Stands in for the texel when no texture is bound.
      std::uint32_t texel = 0xFFFFFFFFu;
      if constexpr (kSampled) {
        const float U = uRow + dUdx * dx, V = vRow + dVdx * dx;
        if (footprintPerPixel) {
          const float w2 = w * w;
          const float ux = (dUdx * q - U * g.dqdx) * w2 * tw, vx = (dVdx * q - V * g.dqdx) * w2 * th;
          const float uy = (dUdy * q - U * g.dqdy) * w2 * tw, vy = (dVdy * q - V * g.dqdy) * w2 * th;
          footprint = std::max(ux * ux + vx * vx, uy * uy + vy * vy);
        }
        texel = FastSample(U * w, V * w, footprint);
      }
      auto pick = [&](FastStage::Source src) { return src == FastStage::Source::Texture ? texel : diffuse; };
      auto combine = [&](TextureOp op, FastStage::Source a, FastStage::Source b) {
        if (op == TextureOp::SelectArg1) return pick(a);
        if (op == TextureOp::SelectArg2) return pick(b);
        return ModulatePacked(pick(a), pick(b));
      };
      const std::uint32_t rgb = combine(f.colourOp, f.colour1, f.colour2);
      const std::uint32_t alpha =
          f.alphaOp == TextureOp::Disable ? diffuse : combine(f.alphaOp, f.alpha1, f.alpha2);
      // Colour and alpha are combined separately over all four channels, then joined from the
      // parts that count.
      out = (rgb & 0x00FFFFFFu) | (alpha & 0xFF000000u);
    }
    // Comes before the depth write, so a pixel cut out by its alpha does not hide what is drawn
    // behind it later.
    if (s_.alphaTest && !Compares(s_.alphaFunc, out >> 24, s_.alphaRef & 0xFF)) continue;
    // Keeps the stencil byte. This happens even without a colour surface, for passes that only lay
    // down depth.
    if (depthWrite) dRow[x] = zq << 8 | (dRow[x] & 0xFF);
    if (!cRow) continue;
    if (fastBlend_ != FastBlend::Off) out = BlendPixel(out, cRow[x] | dstAlpha);
    cRow[x] = out;
  }
}

void Rasterizer::Line(const ScreenVertex& a, const ScreenVertex& b, bool lastPixel) {
  if (!InGuardBand(a) || !InGuardBand(b)) return;
  const float dx = b.x - a.x, dy = b.y - a.y;
  // Stepping along the longer axis gives one pixel per column or row and leaves no gaps in the
  // line.
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  const float start = xMajor ? a.x : a.y, end = xMajor ? b.x : b.y;
  const float length = end - start;
  // The longer axis has no length, so both ends coincide and the line is at most a point.
  if (length == 0) {
    if (lastPixel) Point(a);
    return;
  }
  // One pixel per column (or row) whose centre the line crosses, ending before the last.
  const int dir = length > 0 ? 1 : -1;
  // The rounding follows the direction, so that the half-way case falls consistently. From 2.2 to
  // 5.2, first is 2 and last is 5: pixels 2, 3 and 4 are drawn, and 5 only with lastPixel. Joined
  // lines can thus avoid drawing a shared end twice.
  const int first = static_cast<int>(dir > 0 ? std::ceil(start - 0.5f) : std::floor(start + 0.5f));
  const int last = static_cast<int>(dir > 0 ? std::ceil(end - 0.5f) : std::floor(end + 0.5f));
  const int count = (last - first) * dir + (lastPixel ? 1 : 0);
  Interpolated in;
  for (int i = 0; i < count; ++i) {
    const int major = first + i * dir;
    // The first pixel may lie a little before the start, as 2 does for 2.2; clamping keeps
    // attributes from going beyond the ends.
    const float t = Clamp01((static_cast<float>(major) - start) / length);
    const float minor = (xMajor ? a.y + dy * t : a.x + dx * t);
    const int m = static_cast<int>(std::floor(minor + 0.5f));
    const int x = xMajor ? major : m, y = xMajor ? m : major;
    // Clipped per pixel rather than by shortening the line, so the remaining pixels are the same
    // whatever the clip rectangle is.
    if (x < clip_.x0 || x >= clip_.x1 || y < clip_.y0 || y >= clip_.y1) continue;
    const float q = a.invW + (b.invW - a.invW) * t;
    const float w = q != 0 ? 1 / q : 0;
    auto at = [&](int k) { return (a.attr[k] + (b.attr[k] - a.attr[k]) * t) * w; };
    in.diffuse = {at(kDiffuseAttr), at(kDiffuseAttr + 1), at(kDiffuseAttr + 2), at(kDiffuseAttr + 3)};
    in.specular = {at(kSpecularAttr), at(kSpecularAttr + 1), at(kSpecularAttr + 2), at(kSpecularAttr + 3)};
    for (int set = 0; set < 2; ++set) {
      in.u[set] = at(kTexAttr + 2 * set);
      in.v[set] = at(kTexAttr + 2 * set + 1);
    }
    ShadePixel(x, y, QuantizeDepth(a.z + (b.z - a.z) * t), in);
  }
}

void Rasterizer::Point(const ScreenVertex& p) {
  if (!InGuardBand(p)) return;
  // A one-pixel square centred on the point covers the pixel whose centre it holds,
  // top-left edges included.
  const int x = static_cast<int>(std::ceil(p.x - 0.5f)), y = static_cast<int>(std::ceil(p.y - 0.5f));
  if (x < clip_.x0 || x >= clip_.x1 || y < clip_.y0 || y >= clip_.y1) return;
  const float w = p.invW != 0 ? 1 / p.invW : 0;
  Interpolated in;
  auto at = [&](int k) { return p.attr[k] * w; };
  in.diffuse = {at(kDiffuseAttr), at(kDiffuseAttr + 1), at(kDiffuseAttr + 2), at(kDiffuseAttr + 3)};
  in.specular = {at(kSpecularAttr), at(kSpecularAttr + 1), at(kSpecularAttr + 2), at(kSpecularAttr + 3)};
  for (int set = 0; set < 2; ++set) {
    in.u[set] = at(kTexAttr + 2 * set);
    in.v[set] = at(kTexAttr + 2 * set + 1);
  }
  ShadePixel(x, y, QuantizeDepth(p.z), in);
}

// The full pixel pipeline in floats: texture stages, specular, alpha test, stencil, depth, then
// blending and the colour write mask. The order of the tests decides which of them may leave a
// trace in the depth-stencil word. The caller has already clipped x and y.
void Rasterizer::ShadePixel(int x, int y, std::uint32_t zq, const Interpolated& in) {
  std::uint32_t* dp = depth_ ? depth_->RowInFlight(y) + x : nullptr;
  const bool depthTest = dp && s_.zEnable;
  const bool stencil = dp && s_.stencil;
  // Without stencil side effects a failed depth test can skip the shading.
  if (depthTest && !stencil && !Compares(s_.zFunc, zq, *dp >> 8)) return;

  Colour4 current = in.diffuse;
  for (int i = 0; i < kMaxStages; ++i) {
    const StageSettings& st = s_.stages[static_cast<std::size_t>(i)];
    if (st.colourOp == TextureOp::Disable) break;
    // A stage without a texture reads white, so modulating by it changes nothing.
    Colour4 tex{1, 1, 1, 1};
    if (st.texture) {
      const int set = st.texCoordIndex == 1 ? 1 : 0;
      const float tw = static_cast<float>(st.texture->width()), th = static_cast<float>(st.texture->height());
      float footprint = 0;
      if (st.texture->NeedsFootprint(st.sampler)) {
        const float ux = in.dudx[set] * tw, vx = in.dvdx[set] * th, uy = in.dudy[set] * tw,
                    vy = in.dvdy[set] * th;
        footprint = std::max(ux * ux + vx * vx, uy * uy + vy * vy);
      }
      tex = st.texture->Sample(in.u[set], in.v[set], footprint, st.sampler);
    }
    auto arg = [&](TextureArg a) -> Colour4 {
      switch (a) {
        case TextureArg::Current:
          return current;
        case TextureArg::Diffuse:
          return in.diffuse;
        case TextureArg::Texture:
          return tex;
        case TextureArg::TFactor:
          return UnpackColour(s_.textureFactor);
        case TextureArg::Specular:
          return in.specular;
        case TextureArg::Constant:
          return UnpackColour(st.constant);
      }
      return current;
    };
    const Colour4 c1 = arg(st.colourArg1), c2 = arg(st.colourArg2);
    // Built apart from current, because the alpha arguments below must still read the previous
    // stage's result. With the alpha operation disabled, that result's alpha carries over.
    Colour4 next{Combine(st.colourOp, c1.r, c2.r), Combine(st.colourOp, c1.g, c2.g),
                 Combine(st.colourOp, c1.b, c2.b), current.a};
    if (st.alphaOp != TextureOp::Disable)
      next.a = Combine(st.alphaOp, arg(st.alphaArg1).a, arg(st.alphaArg2).a);
    current = next;
  }
  // Added after all stages, so textures do not darken highlights; alpha is left alone.
  if (s_.specularAdd) {
    current.r += in.specular.r;
    current.g += in.specular.g;
    current.b += in.specular.b;
  }
  current = {Clamp01(current.r), Clamp01(current.g), Clamp01(current.b), Clamp01(current.a)};

  // Comes before stencil and depth, so a rejected pixel changes neither.
  if (s_.alphaTest && !Compares(s_.alphaFunc, ToByte(current.a), s_.alphaRef & 0xFF)) return;

  if (depthTest || stencil) {
    // Only the write mask's bits of the stencil change.
    auto Masked = [&](std::uint32_t old, std::uint32_t next) {
      // With mask 0x0F, old 0xA5 and new 0x3C this gives 0xA0 | 0x0C = 0xAC.
      return ((old & ~s_.stencilWriteMask) | (next & s_.stencilWriteMask)) & 0xFFu;
    };
    std::uint32_t depthValue = *dp >> 8, stencilValue = *dp & 0xFF;
    // The reference is the left operand: Less passes when the masked reference is below the masked
    // stored value. The depth test below likewise puts the new value on the left.
    if (stencil && !Compares(s_.stencilFunc, s_.stencilRef & s_.stencilMask, stencilValue & s_.stencilMask)) {
      *dp =
          depthValue << 8 | Masked(stencilValue, ApplyStencilOp(s_.stencilFail, stencilValue, s_.stencilRef));
      return;
    }
    // Repeated here because the early test is skipped with stencil on: a pixel hidden by depth
    // must still apply the stencilZFail operation.
    if (depthTest && !Compares(s_.zFunc, zq, depthValue)) {
      if (stencil) {
        *dp = depthValue << 8 |
              Masked(stencilValue, ApplyStencilOp(s_.stencilZFail, stencilValue, s_.stencilRef));
      }
      return;
    }
    if (stencil) {
      stencilValue = Masked(stencilValue, ApplyStencilOp(s_.stencilPass, stencilValue, s_.stencilRef));
    }
    // The old depth is written back unless both test and write are on, while the stencil result is
    // stored either way.
    if (depthTest && s_.zWrite) depthValue = zq;
    *dp = depthValue << 8 | stencilValue;
  }

  // Depth and stencil are already updated, so drawing without a colour surface still takes effect
  // there.
  if (!colour_) return;
  std::uint32_t* cp = colour_->RowInFlight(y) + x;
  Colour4 out = current;
  if (s_.blend) {
    Colour4 dst = UnpackColour(*cp);
    if (colour_->format() == Format::X8R8G8B8) dst.a = 1;
    // Both factors are taken from the colours before blending, so no channel sees another's
    // result.
    const Colour4 fs = BlendFactor(s_.srcBlend, current, dst), fd = BlendFactor(s_.destBlend, current, dst);
    out = {BlendChannel(s_.blendOp, current.r, fs.r, dst.r, fd.r),
           BlendChannel(s_.blendOp, current.g, fs.g, dst.g, fd.g),
           BlendChannel(s_.blendOp, current.b, fs.b, dst.b, fd.b),
           BlendChannel(s_.blendOp, current.a, fs.a, dst.a, fd.a)};
  }
  const std::uint32_t packed = PackColour(out);
  if (s_.colourWriteMask == 0xF) {
    *cp = packed;
    return;
  }
  // Collects the channels to preserve; mask bits 1, 2, 4 and 8 are red, green, blue and alpha. A
  // mask of 7 gives keep = 0xFF000000 and leaves the target's alpha as it was.
  std::uint32_t keep = 0;
  if (!(s_.colourWriteMask & 1)) keep |= 0x00FF0000u;
  if (!(s_.colourWriteMask & 2)) keep |= 0x0000FF00u;
  if (!(s_.colourWriteMask & 4)) keep |= 0x000000FFu;
  if (!(s_.colourWriteMask & 8)) keep |= 0xFF000000u;
  *cp = (*cp & keep) | (packed & ~keep);
}

}  // namespace d3d9
