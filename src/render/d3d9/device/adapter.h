// The adapter side of the software device: what a plain desktop adapter answers about
// itself before a device exists (identifier, capabilities, display modes, the
// multisample types and formats it accepts), and the device it creates.
//
// The process sees one adapter, "Quenmoor software device". Tests replace the list
// (SetTestAdapters) to stand for adapters that lack a mode, refuse a format, accept
// more samples or carry another description.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/d3d9/device/device.h"

namespace d3d9 {

// Formats an adapter names for display modes, back buffers and depth buffers. Only the
// 32-bit colour formats and D24S8 have pixels in the device; the rest are answered.
enum class DisplayFormat : std::uint32_t {
  Unknown = 0,
  A8R8G8B8 = 1,
  X8R8G8B8 = 2,
  R5G6B5 = 3,
  X1R5G5B5 = 4,
  A1R5G5B5 = 5,
  A2R10G10B10 = 6,
  D24S8 = 20,
  D24X4S4 = 21,
  D32 = 22,
  D24X8 = 23,
  D15S1 = 24,
  D16 = 25,
};

// 32 for the 8-bit and 10-bit colour formats, 16 for the 5- and 6-bit ones, else 0.
int FormatBits(DisplayFormat format);
// Depth bits of a depth format, 0 for others.
int DepthFormatBits(DisplayFormat format);

enum class DeviceKind : std::uint32_t { Hardware = 1, Reference = 2 };

struct DisplayMode {
  int width = 0, height = 0, refreshRate = 0;
  DisplayFormat format = DisplayFormat::Unknown;
};

// Capability bits.
namespace caps {
constexpr std::uint32_t kDevHwTransformAndLight = 1u << 16;
constexpr std::uint32_t kDevPureDevice = 1u << 20;
constexpr std::uint32_t kMiscPerStageConstant = 1u << 15;
constexpr std::uint32_t kRasterScissorTest = 1u << 24;
constexpr std::uint32_t kShadeFogGouraud = 1u << 19;
constexpr std::uint32_t kVertexLocalViewer = 1u << 5;
constexpr std::uint32_t kDev2StreamOffset = 1u << 0;
constexpr std::uint32_t kDev2CanStretchRectFromTextures = 1u << 4;
}  // namespace caps

// Every member of the capability record, in declaration order: kind (Bits printed
// "%X", Count "%u", Limit "%f"), name. The record and its report are built from it.
#define QM_D3D9_CAPS(X)                    \
  X(Count, DeviceType)                     \
  X(Count, AdapterOrdinal)                 \
  X(Bits, Caps)                            \
  X(Bits, Caps2)                           \
  X(Bits, Caps3)                           \
  X(Bits, PresentationIntervals)           \
  X(Bits, CursorCaps)                      \
  X(Bits, DevCaps)                         \
  X(Bits, PrimitiveMiscCaps)               \
  X(Bits, RasterCaps)                      \
  X(Bits, ZCmpCaps)                        \
  X(Bits, SrcBlendCaps)                    \
  X(Bits, DestBlendCaps)                   \
  X(Bits, AlphaCmpCaps)                    \
  X(Bits, ShadeCaps)                       \
  X(Bits, TextureCaps)                     \
  X(Bits, TextureFilterCaps)               \
  X(Bits, CubeTextureFilterCaps)           \
  X(Bits, VolumeTextureFilterCaps)         \
  X(Bits, TextureAddressCaps)              \
  X(Bits, VolumeTextureAddressCaps)        \
  X(Bits, LineCaps)                        \
  X(Count, MaxTextureWidth)                \
  X(Count, MaxTextureHeight)               \
  X(Count, MaxVolumeExtent)                \
  X(Count, MaxTextureRepeat)               \
  X(Count, MaxTextureAspectRatio)          \
  X(Count, MaxAnisotropy)                  \
  X(Limit, MaxVertexW)                     \
  X(Limit, GuardBandLeft)                  \
  X(Limit, GuardBandTop)                   \
  X(Limit, GuardBandRight)                 \
  X(Limit, GuardBandBottom)                \
  X(Limit, ExtentsAdjust)                  \
  X(Bits, StencilCaps)                     \
  X(Bits, FVFCaps)                         \
  X(Bits, TextureOpCaps)                   \
  X(Count, MaxTextureBlendStages)          \
  X(Count, MaxSimultaneousTextures)        \
  X(Bits, VertexProcessingCaps)            \
  X(Count, MaxActiveLights)                \
  X(Count, MaxUserClipPlanes)              \
  X(Count, MaxVertexBlendMatrices)         \
  X(Count, MaxVertexBlendMatrixIndex)      \
  X(Limit, MaxPointSize)                   \
  X(Count, MaxPrimitiveCount)              \
  X(Count, MaxVertexIndex)                 \
  X(Count, MaxStreams)                     \
  X(Count, MaxStreamStride)                \
  X(Count, VertexShaderVersion)            \
  X(Count, MaxVertexShaderConst)           \
  X(Count, PixelShaderVersion)             \
  X(Limit, PixelShader1xMaxValue)          \
  X(Bits, DevCaps2)                        \
  X(Limit, MaxNpatchTessellationLevel)     \
  X(Count, MasterAdapterOrdinal)           \
  X(Count, AdapterOrdinalInGroup)          \
  X(Count, NumberOfAdaptersInGroup)        \
  X(Bits, DeclTypes)                       \
  X(Count, NumSimultaneousRTs)             \
  X(Bits, StretchRectFilterCaps)           \
  X(Count, MaxVShaderInstructionsExecuted) \
  X(Count, MaxPShaderInstructionsExecuted)

namespace capsfield {
using Bits = std::uint32_t;
using Count = std::uint32_t;
using Limit = float;
}  // namespace capsfield

struct Caps {
#define QM_D3D9_CAPS_MEMBER(kind, name) capsfield::kind name{};
  QM_D3D9_CAPS(QM_D3D9_CAPS_MEMBER)
#undef QM_D3D9_CAPS_MEMBER
};

// One report line per member, in declaration order: "  Name: value".
std::vector<std::string> DescribeCaps(const Caps& caps);

struct AdapterInfo {
  std::string description = "Quenmoor software device";
  std::string driver = "qm_d3d9_device";
  std::uint32_t vendorId = 0, deviceId = 0;
  std::uint16_t driverVersion[4] = {1, 0, 0, 0};
  DisplayMode desktop{640, 480, 60, DisplayFormat::X8R8G8B8};
  std::vector<DisplayMode> modes;  // every mode in every format it offers
  // Bit n set: n samples accepted (n from 2 to 16); the non-maskable type's quality levels.
  std::uint32_t multisampleTypes = 0;
  std::uint32_t nonMaskableQualityLevels = 1;
  bool acceptsAlphaBackBuffer = true;
  std::vector<DisplayFormat> depthFormats{DisplayFormat::D24S8};
  Caps caps;
};

// Our device's own adapter: 640 x 480, 800 x 600, 1024 x 768 and the desktop in the three
// listed formats; no multisampling (the device draws one sample per pixel).
AdapterInfo SoftwareAdapter();

struct PresentParameters {
  int width = 0, height = 0;  // 0: the window's
  DisplayFormat backBufferFormat = DisplayFormat::A8R8G8B8;
  bool windowed = true;
  bool autoDepthStencil = true;
  DisplayFormat depthFormat = DisplayFormat::D24S8;
  int samples = 0, quality = 0;
};

class Direct3D {
 public:
  Direct3D();
  int GetAdapterCount() const { return static_cast<int>(adapters_.size()); }
  // Null for an ordinal outside the list.
  const AdapterInfo* GetAdapterIdentifier(int adapter) const;
  bool GetDeviceCaps(int adapter, DeviceKind kind, Caps* out) const;
  int GetAdapterModeCount(int adapter, DisplayFormat format) const;
  bool EnumAdapterModes(int adapter, DisplayFormat format, int index, DisplayMode* out) const;
  bool GetAdapterDisplayMode(int adapter, DisplayMode* out) const;
  // samples 0 or 1: the plain type, always accepted. qualityLevels may be null.
  bool CheckDeviceMultiSampleType(int adapter, DisplayFormat format, bool windowed, int samples,
                                  std::uint32_t* qualityLevels) const;
  // Non-maskable multisampling: the quality levels the adapter has (0: none).
  std::uint32_t NonMaskableQualityLevels(int adapter) const;
  bool CheckDeviceType(int adapter, DisplayFormat display, DisplayFormat backBuffer, bool windowed) const;
  bool CheckDepthFormat(int adapter, DisplayFormat depth) const;
  bool CheckDepthStencilMatch(int adapter, DisplayFormat backBuffer, DisplayFormat depth) const;
  // A device drawing into 32-bit surfaces of the parameters' size; null when the
  // adapter refuses the parameters.
  std::unique_ptr<Device> CreateDevice(int adapter, DeviceKind kind, const PresentParameters& p) const;

  // Tests: the adapter list every Direct3D made from now on answers; empty restores ours.
  static void SetTestAdapters(std::vector<AdapterInfo> adapters);

 private:
  std::vector<AdapterInfo> adapters_;
};

}  // namespace d3d9
