#include "render/d3d9/device/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace d3d9 {

namespace {

constexpr int kSubpixelBits = 8;
constexpr std::int64_t kSubpixel = 1 << kSubpixelBits;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
  return -FloorDiv(-a, b);
}

bool InGuardBand(const ScreenVertex& v) {
  return std::fabs(v.x) <= kGuardBand + 1 && std::fabs(v.y) <= kGuardBand + 1 && std::isfinite(v.z) &&
         std::isfinite(v.invW);
}

std::uint32_t ToByte(float f) {
  if (!(f > 0)) return 0;
  if (f >= 1) return 255;
  return static_cast<std::uint32_t>(f * 255 + 0.5f);
}

float Clamp01(float f) {
  return f > 0 ? (f < 1 ? f : 1) : 0;
}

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
      return Clamp01(2 * a * b);
    case TextureOp::Add:
      return Clamp01(a + b);
  }
  return a;
}

}  // namespace

std::uint32_t QuantizeDepth(float z) {
  if (!(z > 0)) return 0;
  if (z >= 1) return kMaxDepth;
  // In double: a float cannot hold every 24-bit step near 1 plus the rounding half.
  return std::min(kMaxDepth, static_cast<std::uint32_t>(z * static_cast<double>(kMaxDepth) + 0.5));
}

bool Passes(Compare f, std::uint32_t value, std::uint32_t reference) {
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

// What a pixel's shading needs, already perspective-corrected; texture coordinate
// derivatives per screen pixel choose the mip level.
struct Rasterizer::Interpolated {
  Colour4 diffuse, specular;
  float u[2] = {0, 0}, v[2] = {0, 0};
  float dudx[2] = {0, 0}, dvdx[2] = {0, 0}, dudy[2] = {0, 0}, dvdy[2] = {0, 0};
};

Rasterizer::Rasterizer(Surface* colour, Surface* depth, const PixelSettings& settings, ClipRect clip)
    : colour_(colour), depth_(depth), s_(settings), clip_(clip) {
  // Nothing may land outside either surface, whatever rectangle the caller passed.
  for (const Surface* surface : {colour_, depth_}) {
    if (!surface) continue;
    clip_.x1 = std::min(clip_.x1, surface->width());
    clip_.y1 = std::min(clip_.y1, surface->height());
  }
  clip_.x0 = std::max(clip_.x0, 0);
  clip_.y0 = std::max(clip_.y0, 0);
  // Work a pixel can skip: texture coordinates nobody samples, a specular nobody reads.
  needSpecular_ = s_.specularAdd;
  for (const StageSettings& st : s_.stages) {
    if (st.colourOp == TextureOp::Disable) break;
    textured_ = true;
    for (TextureArg a : {st.colourArg1, st.colourArg2, st.alphaArg1, st.alphaArg2})
      needSpecular_ = needSpecular_ || a == TextureArg::Specular;
    needFootprint_ = needFootprint_ || (st.texture && st.texture->NeedsFootprint(st.sampler));
  }
}

bool TriangleBounds(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, Cull cull,
                    ClipRect clip, ClipRect* bounds) {
  if (!InGuardBand(a) || !InGuardBand(b) || !InGuardBand(c)) return false;
  const ScreenVertex* v[3] = {&a, &b, &c};
  std::int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = std::llround(static_cast<double>(v[i]->x) * kSubpixel);
    Y[i] = std::llround(static_cast<double>(v[i]->y) * kSubpixel);
  }
  const std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return false;
  if (cull == Cull::CounterClockwise && area < 0) return false;
  if (cull == Cull::Clockwise && area > 0) return false;
  const std::int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  const std::int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  bounds->x0 = static_cast<int>(std::max<std::int64_t>(clip.x0, CeilDiv(minX, kSubpixel)));
  bounds->x1 = static_cast<int>(std::min<std::int64_t>(clip.x1 - 1, FloorDiv(maxX, kSubpixel))) + 1;
  bounds->y0 = static_cast<int>(std::max<std::int64_t>(clip.y0, CeilDiv(minY, kSubpixel)));
  bounds->y1 = static_cast<int>(std::min<std::int64_t>(clip.y1 - 1, FloorDiv(maxY, kSubpixel))) + 1;
  return bounds->x0 < bounds->x1 && bounds->y0 < bounds->y1;
}

void Rasterizer::Triangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, Cull cull) {
  if (!InGuardBand(a) || !InGuardBand(b) || !InGuardBand(c)) return;
  const ScreenVertex* v[3] = {&a, &b, &c};
  std::int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = std::llround(static_cast<double>(v[i]->x) * kSubpixel);
    Y[i] = std::llround(static_cast<double>(v[i]->y) * kSubpixel);
  }
  std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return;
  // Positive area is clockwise on screen.
  if (cull == Cull::CounterClockwise && area < 0) return;
  if (cull == Cull::Clockwise && area > 0) return;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }

  // Edge i runs from vertex i+1 to i+2 and is 0 on it, area at vertex i.
  std::int64_t ex[3], ey[3], bias[3];
  for (int i = 0; i < 3; ++i) {
    const int p = (i + 1) % 3, q = (i + 2) % 3;
    ex[i] = X[q] - X[p];
    ey[i] = Y[q] - Y[p];
    const bool top = ey[i] == 0 && ex[i] > 0, left = ey[i] < 0;
    bias[i] = top || left ? 0 : -1;
  }
  auto edgeAt = [&](int i, std::int64_t px, std::int64_t py) {
    const int p = (i + 1) % 3;
    return ex[i] * (py - Y[p]) - ey[i] * (px - X[p]) + bias[i];
  };

  const std::int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  const std::int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  const int x0 = static_cast<int>(std::max<std::int64_t>(clip_.x0, CeilDiv(minX, kSubpixel)));
  const int x1 = static_cast<int>(std::min<std::int64_t>(clip_.x1 - 1, FloorDiv(maxX, kSubpixel)));
  const int y0 = static_cast<int>(std::max<std::int64_t>(clip_.y0, CeilDiv(minY, kSubpixel)));
  const int y1 = static_cast<int>(std::min<std::int64_t>(clip_.y1 - 1, FloorDiv(maxY, kSubpixel)));
  if (x0 > x1 || y0 > y1) return;

  // Barycentric weights of vertices 1 and 2 are edge 1 and edge 2 over the area.
  const double invArea = 1.0 / static_cast<double>(area);
  const float dl1dx = static_cast<float>(-ey[1] * kSubpixel * invArea),
              dl1dy = static_cast<float>(ex[1] * kSubpixel * invArea);
  const float dl2dx = static_cast<float>(-ey[2] * kSubpixel * invArea),
              dl2dy = static_cast<float>(ex[2] * kSubpixel * invArea);
  const ScreenVertex& v0 = *v[0];
  const ScreenVertex& v1 = *v[1];
  const ScreenVertex& v2 = *v[2];
  const float dz1 = v1.z - v0.z, dz2 = v2.z - v0.z;
  const float dq1 = v1.invW - v0.invW, dq2 = v2.invW - v0.invW;
  std::array<float, kAttributeCount> d1, d2;
  for (int k = 0; k < kAttributeCount; ++k) {
    d1[k] = v1.attr[k] - v0.attr[k];
    d2[k] = v2.attr[k] - v0.attr[k];
  }
  const float dqdx = dl1dx * dq1 + dl2dx * dq2, dqdy = dl1dy * dq1 + dl2dy * dq2;

  Interpolated in;
  for (int y = y0; y <= y1; ++y) {
    const std::int64_t py = static_cast<std::int64_t>(y) * kSubpixel;
    std::int64_t e0 = edgeAt(0, x0 * kSubpixel, py), e1 = edgeAt(1, x0 * kSubpixel, py),
                 e2 = edgeAt(2, x0 * kSubpixel, py);
    const std::int64_t s0 = -ey[0] * kSubpixel, s1 = -ey[1] * kSubpixel, s2 = -ey[2] * kSubpixel;
    for (int x = x0; x <= x1; ++x, e0 += s0, e1 += s1, e2 += s2) {
      if ((e0 | e1 | e2) < 0) continue;
      // The biases only decide coverage; weights come from the true edge values.
      const float l1 = static_cast<float>((e1 - bias[1]) * invArea),
                  l2 = static_cast<float>((e2 - bias[2]) * invArea);
      const float z = v0.z + l1 * dz1 + l2 * dz2;
      const float q = v0.invW + l1 * dq1 + l2 * dq2;
      const float w = q != 0 ? 1 / q : 0;
      auto at = [&](int k) { return (v0.attr[k] + l1 * d1[k] + l2 * d2[k]) * w; };
      in.diffuse = {at(kDiffuseAttr), at(kDiffuseAttr + 1), at(kDiffuseAttr + 2), at(kDiffuseAttr + 3)};
      if (needSpecular_)
        in.specular = {at(kSpecularAttr), at(kSpecularAttr + 1), at(kSpecularAttr + 2),
                       at(kSpecularAttr + 3)};
      if (textured_) {
        for (int set = 0; set < 2; ++set) {
          const int ku = kTexAttr + 2 * set, kv = ku + 1;
          const float U = v0.attr[ku] + l1 * d1[ku] + l2 * d2[ku],
                      V = v0.attr[kv] + l1 * d1[kv] + l2 * d2[kv];
          in.u[set] = U * w;
          in.v[set] = V * w;
          if (!needFootprint_) continue;
          // d(U/q) = (dU q - U dq) / q^2
          const float w2 = w * w;
          in.dudx[set] = ((dl1dx * d1[ku] + dl2dx * d2[ku]) * q - U * dqdx) * w2;
          in.dvdx[set] = ((dl1dx * d1[kv] + dl2dx * d2[kv]) * q - V * dqdx) * w2;
          in.dudy[set] = ((dl1dy * d1[ku] + dl2dy * d2[ku]) * q - U * dqdy) * w2;
          in.dvdy[set] = ((dl1dy * d1[kv] + dl2dy * d2[kv]) * q - V * dqdy) * w2;
        }
      }
      ShadePixel(x, y, z, in);
    }
  }
}

void Rasterizer::Line(const ScreenVertex& a, const ScreenVertex& b, bool lastPixel) {
  if (!InGuardBand(a) || !InGuardBand(b)) return;
  const float dx = b.x - a.x, dy = b.y - a.y;
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  const float start = xMajor ? a.x : a.y, end = xMajor ? b.x : b.y;
  const float length = end - start;
  if (length == 0) {
    if (lastPixel) Point(a);
    return;
  }
  // One pixel per column (or row) whose centre the line crosses, ending before the last.
  const int dir = length > 0 ? 1 : -1;
  const int first = static_cast<int>(dir > 0 ? std::ceil(start - 0.5f) : std::floor(start + 0.5f));
  const int last = static_cast<int>(dir > 0 ? std::ceil(end - 0.5f) : std::floor(end + 0.5f));
  const int count = (last - first) * dir + (lastPixel ? 1 : 0);
  Interpolated in;
  for (int i = 0; i < count; ++i) {
    const int major = first + i * dir;
    const float t = Clamp01((static_cast<float>(major) - start) / length);
    const float minor = (xMajor ? a.y + dy * t : a.x + dx * t);
    const int m = static_cast<int>(std::floor(minor + 0.5f));
    const int x = xMajor ? major : m, y = xMajor ? m : major;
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
    ShadePixel(x, y, a.z + (b.z - a.z) * t, in);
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
  ShadePixel(x, y, p.z, in);
}

void Rasterizer::ShadePixel(int x, int y, float z, const Interpolated& in) {
  std::uint32_t* dp = depth_ ? depth_->RowInFlight(y) + x : nullptr;
  const std::uint32_t zq = QuantizeDepth(z);
  const bool depthTest = dp && s_.zEnable;
  const bool stencil = dp && s_.stencil;
  // Without stencil side effects a failed depth test can skip the shading.
  if (depthTest && !stencil && !Passes(s_.zFunc, zq, *dp >> 8)) return;

  Colour4 current = in.diffuse;
  for (int i = 0; i < kMaxStages; ++i) {
    const StageSettings& st = s_.stages[static_cast<std::size_t>(i)];
    if (st.colourOp == TextureOp::Disable) break;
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
    Colour4 next{Combine(st.colourOp, c1.r, c2.r), Combine(st.colourOp, c1.g, c2.g),
                 Combine(st.colourOp, c1.b, c2.b), current.a};
    if (st.alphaOp != TextureOp::Disable)
      next.a = Combine(st.alphaOp, arg(st.alphaArg1).a, arg(st.alphaArg2).a);
    current = next;
  }
  if (s_.specularAdd) {
    current.r += in.specular.r;
    current.g += in.specular.g;
    current.b += in.specular.b;
  }
  current = {Clamp01(current.r), Clamp01(current.g), Clamp01(current.b), Clamp01(current.a)};

  if (s_.alphaTest && !Passes(s_.alphaFunc, ToByte(current.a), s_.alphaRef & 0xFF)) return;

  if (depthTest || stencil) {
    // Only the write mask's bits of the stencil change.
    auto Masked = [&](std::uint32_t old, std::uint32_t next) {
      return ((old & ~s_.stencilWriteMask) | (next & s_.stencilWriteMask)) & 0xFFu;
    };
    std::uint32_t depthValue = *dp >> 8, stencilValue = *dp & 0xFF;
    if (stencil && !Passes(s_.stencilFunc, s_.stencilRef & s_.stencilMask, stencilValue & s_.stencilMask)) {
      *dp =
          depthValue << 8 | Masked(stencilValue, ApplyStencilOp(s_.stencilFail, stencilValue, s_.stencilRef));
      return;
    }
    if (depthTest && !Passes(s_.zFunc, zq, depthValue)) {
      if (stencil) {
        *dp = depthValue << 8 |
              Masked(stencilValue, ApplyStencilOp(s_.stencilZFail, stencilValue, s_.stencilRef));
      }
      return;
    }
    if (stencil) {
      stencilValue = Masked(stencilValue, ApplyStencilOp(s_.stencilPass, stencilValue, s_.stencilRef));
    }
    if (depthTest && s_.zWrite) depthValue = zq;
    *dp = depthValue << 8 | stencilValue;
  }

  if (!colour_) return;
  std::uint32_t* cp = colour_->RowInFlight(y) + x;
  Colour4 out = current;
  if (s_.blend) {
    Colour4 dst = UnpackColour(*cp);
    if (colour_->format() == Format::X8R8G8B8) dst.a = 1;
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
  std::uint32_t keep = 0;
  if (!(s_.colourWriteMask & 1)) keep |= 0x00FF0000u;
  if (!(s_.colourWriteMask & 2)) keep |= 0x0000FF00u;
  if (!(s_.colourWriteMask & 4)) keep |= 0x000000FFu;
  if (!(s_.colourWriteMask & 8)) keep |= 0xFF000000u;
  *cp = (*cp & keep) | (packed & ~keep);
}

}  // namespace d3d9
