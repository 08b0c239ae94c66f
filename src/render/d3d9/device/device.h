// The software Direct3D 9 device: the fixed-function pipeline the Direct3D driver
// draws with, on the CPU. One thread calls it. Filled triangles are queued per screen
// tile and rasterised on worker threads once anything reads or replaces the pixels
// they touch (a surface's pixels, Clear, StretchRect, Present, destroying a surface or
// texture); to the caller every draw looks finished when it returns.
//
// States are set one at a time and stay until changed. Draws read vertices through
// the FVF set last, transform them by world x view x projection (pre-transformed
// XYZRHW vertices skip that and lighting), clip them against the near and far planes
// and a guard band, and rasterise into the render target and depth-stencil surface
// set last, inside the viewport. A draw whose buffer, index or count does not fit is
// refused (false) and draws nothing; a primitive with a non-finite position is dropped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "render/d3d9/device/buffers.h"
#include "render/d3d9/device/rasterizer.h"
#include "render/d3d9/device/surface.h"
#include "render/d3d9/device/tile_queue.h"
#include "render/d3d9/device/types.h"

namespace platform {
class SoftwareSurface;
}

namespace d3d9 {

// Bytes per vertex of a layout; 0 when it has no position or both kinds.
int FvfStride(std::uint32_t fvf);

struct DeviceSettings {
  int width = 640, height = 480;
  Format backBufferFormat = Format::A8R8G8B8;
  Format depthFormat = Format::D24S8;  // Unknown: no automatic depth-stencil surface
  // Threads rasterising queued triangles; 0: the calling thread does it. The bytes
  // drawn are the same for any number.
  int workerThreads = 2;
};

class Device {
 public:
  // Null for a size or format a surface cannot have.
  static std::unique_ptr<Device> Create(const DeviceSettings& settings);

  Surface& backBuffer() { return *backBuffer_; }
  Surface* autoDepthStencil() { return autoDepth_.get(); }
  std::unique_ptr<Surface> CreateRenderTarget(int width, int height, Format format);
  std::unique_ptr<Surface> CreateDepthStencilSurface(int width, int height);

  // The target must stay alive while it is set; the viewport becomes the whole target.
  bool SetRenderTarget(Surface* colour);
  bool SetDepthStencilSurface(Surface* depth);  // null: no depth or stencil
  Surface* renderTarget() const { return target_; }
  Surface* depthStencilSurface() const { return depth_; }

  bool BeginScene();
  bool EndScene();
  // Fills the viewport of the target and/or the depth-stencil surface.
  bool Clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil);

  void SetTransform(TransformKind kind, const Matrix& m);
  const Matrix& GetTransform(TransformKind kind) const { return transforms_[static_cast<int>(kind)]; }
  bool SetViewport(const Viewport& vp);  // false when it does not fit the render target
  const Viewport& viewport() const { return viewport_; }

  // Values are the enums' numbers (or colours, references, masks); a value out of range is refused.
  bool SetRenderState(RenderState state, std::uint32_t value);
  std::uint32_t GetRenderState(RenderState state) const { return renderStates_[static_cast<int>(state)]; }
  bool SetTextureStageState(int stage, StageState state, std::uint32_t value);
  bool SetSamplerState(int stage, SamplerState state, std::uint32_t value);
  bool SetTexture(int stage, const Texture* texture);
  // 0 / null for a stage or state out of range.
  std::uint32_t GetTextureStageState(int stage, StageState state) const;
  std::uint32_t GetSamplerState(int stage, SamplerState state) const;
  const Texture* GetTexture(int stage) const;

  void SetMaterial(const Material& m) { material_ = m; }
  const Material& GetMaterial() const { return material_; }
  bool SetLight(int index, const Light& light);
  bool LightEnable(int index, bool enable);
  // False (and a default light) for an index out of range.
  bool GetLight(int index, Light* light) const;
  bool IsLightEnabled(int index) const;

  void SetFvf(std::uint32_t fvf) { fvf_ = fvf; }
  // The buffer must stay alive while it is set.
  void SetStreamSource(const VertexBuffer* buffer, std::size_t offsetBytes, int stride);
  void SetIndices(const IndexBuffer* indices) { indices_ = indices; }

  bool DrawPrimitive(Primitive type, int startVertex, int primitiveCount);
  // Index i of the draw reads vertex baseVertex + indices[startIndex + i].
  bool DrawIndexedPrimitive(Primitive type, int baseVertex, int startIndex, int primitiveCount);
  bool DrawPrimitiveUp(Primitive type, int primitiveCount, std::span<const std::byte> vertices, int stride);
  bool DrawIndexedPrimitiveUp(Primitive type, int primitiveCount, std::span<const std::uint32_t> indices,
                              std::span<const std::byte> vertices, int stride);

  // Whole-surface copy between surfaces of one size and kind (depth to depth, colour to colour).
  bool StretchRect(const Surface& source, Surface& destination);

  // The back buffer into a window surface of its size; ReadBackBuffer gives it as RGBA
  // bytes, rows top first.
  bool Present(platform::SoftwareSurface& surface);
  void ReadBackBuffer(std::vector<std::uint8_t>* rgba) const;
  // The same for another colour surface (an additional swap chain's back buffer). opaque
  // reads alpha as 255 whatever the format, as the frame looks on screen.
  bool Present(const Surface& source, platform::SoftwareSurface& surface);
  void ReadSurface(const Surface& source, std::vector<std::uint8_t>* rgba, bool opaque = false) const;
  // Finishes every draw before the caller reads or writes a surface or texture itself.
  void Flush() { queue_->Finish(); }

 private:
  Device() = default;
  struct Source;
  struct ClipVertex;
  bool Draw(Primitive type, int primitiveCount, const Source& source);
  bool ProcessVertex(const Source& source, std::uint32_t index, ClipVertex* out) const;
  void PrepareFrame();
  void DrawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c);
  void DrawLine(const ClipVertex& a, const ClipVertex& b);
  void DrawPoint(const ClipVertex& p);
  ScreenVertex ToScreen(const ClipVertex& v) const;

  std::unique_ptr<Surface> backBuffer_, autoDepth_;
  Surface* target_ = nullptr;
  Surface* depth_ = nullptr;
  Viewport viewport_;
  std::array<Matrix, 3> transforms_{};
  std::array<std::uint32_t, static_cast<int>(RenderState::Count)> renderStates_{};
  std::array<std::array<std::uint32_t, static_cast<int>(StageState::Count)>, kMaxStages> stageStates_{};
  std::array<std::array<std::uint32_t, static_cast<int>(SamplerState::Count)>, kMaxStages> samplerStates_{};
  std::array<const Texture*, kMaxStages> textures_{};
  Material material_;
  std::array<Light, kMaxLights> lights_{};
  std::array<bool, kMaxLights> lightEnabled_{};
  std::uint32_t fvf_ = 0;
  const VertexBuffer* stream_ = nullptr;
  std::size_t streamOffset_ = 0;
  int streamStride_ = 0;
  const IndexBuffer* indices_ = nullptr;
  bool inScene_ = false;

  // Per draw, derived from the states above.
  PixelSettings pixel_;
  Matrix worldView_, worldViewProjection_;
  Matrix normalMatrix_;  // the inverse transpose of worldView_ (its 3 x 3 part)
  bool pretransformed_ = false;
  // What lighting needs that no vertex changes: each enabled light in view space.
  struct LightInView {
    const Light* light;
    Vec3 toLight;        // directional: towards the light
    Vec4 position;       // point and spot
    Vec3 spotDirection;  // spot
    float cosInner, cosOuter;
  };
  std::array<LightInView, kMaxLights> lightsInView_{};
  int lightsInViewCount_ = 0;
  Cull cull_ = Cull::CounterClockwise;
  Fill fill_ = Fill::Solid;
  bool lastPixel_ = true;
  // Last, so it finishes into the surfaces above before they go.
  std::unique_ptr<TileQueue> queue_;
};

}  // namespace d3d9
