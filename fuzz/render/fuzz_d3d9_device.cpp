// Random states, vertices and indices drawn through the software device. The input
// is read as: a state block, then draws until the bytes run out. Whatever it holds,
// nothing may be written outside the surfaces (the sanitizers watch).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "render/d3d9/device/device.h"
#include "render/d3d9/device/math.h"

namespace {

// Input hands out the fuzz bytes in order and gives zeros once they run out, so a short input
// still gets a complete setup. The entry point spends them on the back buffer format and the
// texture, then on up to 23 state changes and a light type, and last on up to 16 draws between
// BeginScene and EndScene. Each value depends on how many bytes were read before it, so adding or
// moving a read changes what saved inputs mean.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    // Lowest byte first: 01 02 00 00 gives 0x0201, or 513.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return v;
  }
  std::span<const std::byte> Take(std::size_t n) {
    // Cuts the request to the bytes left, so the span may be shorter than n and callers must use
    // its own size.
    n = std::min(n, size_ - std::min(pos_, size_));
    std::span<const std::byte> s(reinterpret_cast<const std::byte*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_, pos_ = 0;
};

constexpr std::uint32_t kLayouts[] = {
    d3d9::fvf::kXyzRhw | d3d9::fvf::kDiffuse,
    d3d9::fvf::kXyzRhw | d3d9::fvf::kDiffuse | d3d9::fvf::kTex1,
    d3d9::fvf::kXyzRhw,
    d3d9::fvf::kXyz | d3d9::fvf::kDiffuse,
    d3d9::fvf::kXyz | d3d9::fvf::kNormal | d3d9::fvf::kTex2,
    d3d9::fvf::kXyz | d3d9::fvf::kNormal | d3d9::fvf::kDiffuse | d3d9::fvf::kSpecular | d3d9::fvf::kTex1,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  auto device = d3d9::Device::Create(
      {48, 32, in.Byte() & 1 ? d3d9::Format::X8R8G8B8 : d3d9::Format::A8R8G8B8, d3d9::Format::D24S8});
  auto texture = d3d9::Texture::Create(1 + in.Byte() % 16, 1 + in.Byte() % 16, 0, d3d9::Format::A8R8G8B8);
  // Level 0 has to be filled before GenerateMipLevels, which works from it. A 16 by 16 texture
  // uses up 1024 input bytes.
  for (std::uint32_t& p : texture->Level(0).pixels()) p = in.U32();
  texture->GenerateMipLevels();
  device->SetTexture(0, texture.get());
  device->SetTexture(1, texture.get());

  const int states = in.Byte() % 24;
  for (int i = 0; i < states; ++i) {
    const std::uint8_t kind = in.Byte();
    const std::uint8_t which = in.Byte();
    // The first byte's top bit chooses between a full 32-bit value and a small one: 0x05 then 0x13
    // gives 19 % 16 = 3, which is likelier to hit a real enum value.
    const std::uint32_t value = in.Byte() & 0x80 ? in.U32() : in.Byte() % 16;
    switch (kind % 4) {
      case 0:
        device->SetRenderState(
            static_cast<d3d9::RenderState>(which % static_cast<int>(d3d9::RenderState::Count)), value);
        break;
      case 1:
        // The low bit picks stage 0 or 1, the two with a texture bound, and the remaining bits
        // pick the state.
        device->SetTextureStageState(
            which & 1,
            static_cast<d3d9::StageState>((which >> 1) % static_cast<int>(d3d9::StageState::Count)), value);
        break;
      case 2:
        device->SetSamplerState(
            which & 1,
            static_cast<d3d9::SamplerState>((which >> 1) % static_cast<int>(d3d9::SamplerState::Count)),
            value);
        break;
      default: {
        // The origin and size are each bounded by the 48 by 32 target but not their sum, so a
        // viewport can reach past its edge: x 47 with width 48 ends at 95.
        d3d9::Viewport vp{which % 48, (which >> 4) % 32, 1 + static_cast<int>(value % 48),
                          1 + static_cast<int>(value % 32)};
        device->SetViewport(vp);
        break;
      }
    }
  }
  d3d9::Light light;
  light.type = static_cast<d3d9::LightType>(in.Byte() % 3);
  light.range = 100;
  light.attenuation0 = 1;
  light.theta = 0.5f;
  light.phi = 1;
  light.falloff = 1;
  device->SetLight(0, light);
  device->LightEnable(0, true);
  // These matter only to the kXyz layouts, as kXyzRhw positions are already in screen space.
  device->SetTransform(d3d9::TransformKind::Projection, d3d9::PerspectiveFovLH(1, 1.5f, 0.1f, 100));
  device->SetTransform(d3d9::TransformKind::View, d3d9::LookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
  device->BeginScene();

  for (int draw = 0; draw < 16 && !in.empty(); ++draw) {
    const std::uint32_t layout = kLayouts[in.Byte() % std::size(kLayouts)];
    const auto type = static_cast<d3d9::Primitive>(in.Byte() % 6);
    const int count = 1 + in.Byte() % 32;
    const int stride = d3d9::FvfStride(layout);
    // Chosen independently of count, so a draw can ask for more than the buffer holds: 32 separate
    // triangles need 96 vertices, against 64 at most.
    const std::size_t vertexCount = 1 + in.Byte() % 64;
    std::vector<std::byte> vertices(vertexCount * static_cast<std::size_t>(stride));
    const std::span<const std::byte> raw = in.Take(vertices.size());
    // Only the bytes that were left are copied; the rest of the buffer stays zero.
    std::memcpy(vertices.data(), raw.data(), raw.size());
    device->SetFvf(layout);
    if (in.Byte() & 1) {
      std::vector<std::uint32_t> indices(1 + in.Byte() % 96);
      // A set top bit gives a raw 32-bit index, which may lie far outside the vertices; otherwise
      // the index stays below vertexCount.
      for (std::uint32_t& i : indices) i = in.Byte() & 0x80 ? in.U32() : in.Byte() % vertexCount;
      device->DrawIndexedPrimitiveUp(type, count, indices, vertices, stride);
    } else {
      device->DrawPrimitiveUp(type, count, vertices, stride);
    }
  }
  device->EndScene();
  std::vector<std::uint8_t> rgba;
  device->ReadBackBuffer(&rgba);
  return 0;
}
