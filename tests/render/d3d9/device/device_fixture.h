// A small device and vertex writers for the device tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "render/d3d9/device/device.h"
#include "render/d3d9/device/math.h"

namespace d3d9::testing_support {

// A pre-transformed vertex with a colour and one texture coordinate pair.
struct ScreenPoint {
  float x, y, z = 0, rhw = 1;
  std::uint32_t colour = 0xFFFFFFFF;
  float u = 0, v = 0;
};
constexpr std::uint32_t kScreenFvf = fvf::kXyzRhw | fvf::kDiffuse | fvf::kTex1;
static_assert(sizeof(ScreenPoint) == 28);

struct WorldPoint {
  float x, y, z;
  float nx = 0, ny = 0, nz = -1;
  std::uint32_t colour = 0xFFFFFFFF;
};
constexpr std::uint32_t kWorldFvf = fvf::kXyz | fvf::kNormal | fvf::kDiffuse;
static_assert(sizeof(WorldPoint) == 28);

template <typename T>
std::span<const std::byte> Bytes(const std::vector<T>& v) {
  return std::as_bytes(std::span<const T>(v));
}

// A device whose states make pixel counting simple: no lighting, no culling, depth
// off, stage 0 passing the vertex colour through, target cleared to black.
inline std::unique_ptr<Device> PlainDevice(int width = 64, int height = 64) {
  std::unique_ptr<Device> d = Device::Create({width, height, Format::A8R8G8B8, Format::D24S8});
  d->SetRenderState(RenderState::Lighting, 0);
  d->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(Cull::None));
  d->SetRenderState(RenderState::ZEnable, 0);
  d->SetTextureStageState(0, StageState::ColourOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
  d->SetTextureStageState(0, StageState::ColourArg1, static_cast<std::uint32_t>(TextureArg::Diffuse));
  d->SetTextureStageState(0, StageState::AlphaOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
  d->SetTextureStageState(0, StageState::AlphaArg1, static_cast<std::uint32_t>(TextureArg::Diffuse));
  d->Clear(clear::kTarget | clear::kZBuffer | clear::kStencil, 0xFF000000, 1, 0);
  d->BeginScene();
  return d;
}

// Adds each draw's colour to what is there, so a pixel drawn twice shows.
inline void CountCoverage(Device& d) {
  d.SetRenderState(RenderState::AlphaBlendEnable, 1);
  d.SetRenderState(RenderState::SrcBlend, static_cast<std::uint32_t>(Blend::One));
  d.SetRenderState(RenderState::DestBlend, static_cast<std::uint32_t>(Blend::One));
}

inline bool DrawScreen(Device& d, Primitive type, int count, const std::vector<ScreenPoint>& v) {
  d.SetFvf(kScreenFvf);
  return d.DrawPrimitiveUp(type, count, Bytes(v), sizeof(ScreenPoint));
}

inline std::uint32_t Red(std::uint32_t argb) {
  return (argb >> 16) & 0xFF;
}

inline int CountIf(const Surface& s, auto&& pred) {
  int n = 0;
  for (std::uint32_t p : s.pixels()) n += pred(p) ? 1 : 0;
  return n;
}

}  // namespace d3d9::testing_support
