/*
 * Answers what display adapters can do and creates the drawing device from them. A Direct3D object
 * copies its adapter list once, when it is constructed: either the list the tests have set or a
 * single software adapter built here. Its queries then read that private copy, look the adapter up
 * by ordinal first, and answer false, zero or null for an ordinal outside the list. The format
 * helpers return 0 for a format of the wrong sort, which the queries use as their validity test.
 */
#include "render/d3d9/device/adapter.h"

#include <cstdio>
#include <mutex>

#include "render/d3d9/device/rasterizer.h"

namespace d3d9 {

namespace {

// Held both when the test list is replaced and when a new Direct3D copies it, so a constructor
// never sees a half-moved vector.
std::mutex gTestAdaptersLock;
std::vector<AdapterInfo> gTestAdapters;

// Members not assigned here keep the zero their declaration gives them, so both shader versions
// and the user clip plane count are reported as 0.
Caps SoftwareCaps() {
  Caps c;
  c.DeviceType = static_cast<std::uint32_t>(DeviceKind::Hardware);
  c.PresentationIntervals = 0x80000000u;  // immediate
  c.DevCaps = 0;                          // transform and lighting run on the CPU
  c.PrimitiveMiscCaps = 0x2 | 0x10 | 0x20 | 0x40 | 0x80 | caps::kMiscPerStageConstant;
  c.RasterCaps = 0x1 | 0x10;
  c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
  c.SrcBlendCaps = c.DestBlendCaps = 0x3FF;
  c.ShadeCaps = 0x8 | 0x200 | 0x4000;  // no fog
  c.TextureCaps = 0x1 | 0x4 | 0x4000;
  c.TextureFilterCaps = 0x100 | 0x200 | 0x10000 | 0x20000 | 0x1000000 | 0x2000000;
  c.TextureAddressCaps = 0x1 | 0x2 | 0x4 | 0x8;
  c.LineCaps = 0x2 | 0x4 | 0x8 | 0x10;
  c.MaxTextureWidth = c.MaxTextureHeight = kMaxTextureSize;
  c.MaxTextureRepeat = 8192;
  c.MaxTextureAspectRatio = kMaxTextureSize;
  c.MaxAnisotropy = 1;
  c.MaxVertexW = 1e10f;
  c.GuardBandLeft = -kGuardBand;
  c.GuardBandTop = -kGuardBand;
  c.GuardBandRight = kGuardBand;
  c.GuardBandBottom = kGuardBand;
  c.StencilCaps = 0xFF;
  c.FVFCaps = 2;
  c.TextureOpCaps = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x40;
  c.MaxTextureBlendStages = kMaxStages;
  c.MaxSimultaneousTextures = kMaxStages;
  c.VertexProcessingCaps = 0x8;
  c.MaxActiveLights = kMaxLights;
  c.MaxPointSize = 1;
  c.MaxPrimitiveCount = 1u << 24;
  c.MaxVertexIndex = 0xFFFFFF;
  c.MaxStreams = 1;
  c.MaxStreamStride = 255;
  c.DevCaps2 = caps::kDev2StreamOffset | caps::kDev2CanStretchRectFromTextures;
  c.NumberOfAdaptersInGroup = 1;
  c.NumSimultaneousRTs = 1;
  return c;
}

}  // namespace

// The 0 doubles as "not a colour format": depth formats and Unknown land there, and the device
// checks and CreateDevice refuse them on it.
int FormatBits(DisplayFormat format) {
  switch (format) {
    case DisplayFormat::A8R8G8B8:
    case DisplayFormat::X8R8G8B8:
    case DisplayFormat::A2R10G10B10:
      return 32;
    case DisplayFormat::R5G6B5:
    case DisplayFormat::X1R5G5B5:
    case DisplayFormat::A1R5G5B5:
      return 16;
    default:
      return 0;
  }
}

// Counts depth bits only, without stencil or unused bits: D24X8 gives 24 although it fills 32, and
// D15S1 gives 15.
int DepthFormatBits(DisplayFormat format) {
  switch (format) {
    case DisplayFormat::D24S8:
    case DisplayFormat::D24X4S4:
    case DisplayFormat::D24X8:
      return 24;
    case DisplayFormat::D32:
      return 32;
    case DisplayFormat::D15S1:
      return 15;
    case DisplayFormat::D16:
      return 16;
    default:
      return 0;
  }
}

std::vector<std::string> DescribeCaps(const Caps& caps) {
  std::vector<std::string> lines;
  char buffer[160];
  // Each format string takes the name first, then the value. The buffer is reused for the next
  // line because emplace_back copies it into a string.
  auto line = [&](const char* name, const char* format, auto value) {
    std::snprintf(buffer, sizeof buffer, format, name, value);
    lines.emplace_back(buffer);
  };
  auto bits = [&](const char* name, std::uint32_t v) { line(name, "  %s: %X", v); };
  auto count = [&](const char* name, std::uint32_t v) { line(name, "  %s: %u", v); };
  auto limit = [&](const char* name, float v) { line(name, "  %s: %f", static_cast<double>(v)); };
  // The macro below uses the kind from the capability list as the function to call, so these names
  // must match the list's spelling. X(Bits, DevCaps) becomes Bits("DevCaps", caps.DevCaps), which
  // gives "  DevCaps: 0" for the software adapter.
  auto Bits = bits;
  auto Count = count;
  auto Limit = limit;
#define QM_D3D9_CAPS_LINE(kind, name) kind(#name, caps.name);
  QM_D3D9_CAPS(QM_D3D9_CAPS_LINE)
#undef QM_D3D9_CAPS_LINE
  return lines;
}

AdapterInfo SoftwareAdapter() {
  AdapterInfo a;
  a.caps = SoftwareCaps();
  for (DisplayFormat f : {DisplayFormat::R5G6B5, DisplayFormat::X8R8G8B8, DisplayFormat::A2R10G10B10}) {
    // Three fixed sizes plus the desktop size make four entries per format, twelve in all.
    for (auto [w, h] : {std::pair{640, 480}, std::pair{800, 600}, std::pair{1024, 768}}) {
      a.modes.push_back({w, h, 60, f});
    }
    a.modes.push_back({a.desktop.width, a.desktop.height, a.desktop.refreshRate, f});
  }
  return a;
}

// Affects only objects constructed afterwards; an existing Direct3D keeps the list it copied.
void Direct3D::SetTestAdapters(std::vector<AdapterInfo> adapters) {
  std::lock_guard<std::mutex> lock(gTestAdaptersLock);
  gTestAdapters = std::move(adapters);
}

Direct3D::Direct3D() {
  std::lock_guard<std::mutex> lock(gTestAdaptersLock);
  adapters_ = gTestAdapters.empty() ? std::vector<AdapterInfo>{SoftwareAdapter()} : gTestAdapters;
  // Ordinals follow the position in the list, replacing whatever a test put in its caps.
  for (std::size_t i = 0; i < adapters_.size(); ++i)
    adapters_[i].caps.AdapterOrdinal = static_cast<std::uint32_t>(i);
}

// The returned pointer refers into adapters_, so it must not outlive this object.
const AdapterInfo* Direct3D::GetAdapterIdentifier(int adapter) const {
  if (adapter < 0 || adapter >= GetAdapterCount()) return nullptr;
  return &adapters_[static_cast<std::size_t>(adapter)];
}

bool Direct3D::GetDeviceCaps(int adapter, DeviceKind kind, Caps* out) const {
  const AdapterInfo* a = GetAdapterIdentifier(adapter);
  if (!a) return false;
  *out = a->caps;
  // Both device kinds share one capability record; only this member reflects the kind asked for.
  out->DeviceType = static_cast<std::uint32_t>(kind);
  return true;
}

int Direct3D::GetAdapterModeCount(int adapter, DisplayFormat format) const {
  const AdapterInfo* a = GetAdapterIdentifier(adapter);
  if (!a) return 0;
  int n = 0;
  for (const DisplayMode& m : a->modes) n += m.format == format;
  return n;
}

bool Direct3D::EnumAdapterModes(int adapter, DisplayFormat format, int index, DisplayMode* out) const {
  const AdapterInfo* a = GetAdapterIdentifier(adapter);
  if (!a || index < 0) return false;
  for (const DisplayMode& m : a->modes) {
    if (m.format != format) continue;
    // The index counts only modes of the requested format. On the software adapter, X8R8G8B8 with
    // index 1 skips the four R5G6B5 modes, passes 640 x 480 and returns 800 x 600; index 4 runs
    // off the end and gives false.
    if (index-- == 0) {
      *out = m;
      return true;
    }
  }
  return false;
}

bool Direct3D::GetAdapterDisplayMode(int adapter, DisplayMode* out) const {
  const AdapterInfo* a = GetAdapterIdentifier(adapter);
  if (!a) return false;
  *out = a->desktop;
  return true;
}

bool Direct3D::CheckDeviceMultiSampleType(int adapter, DisplayFormat format, bool, int samples,
                                          std::uint32_t* qualityLevels) const {
  const AdapterInfo* a = GetAdapterIdentifier(adapter);
  if (!a || FormatBits(format) == 0) return false;
  if (samples <= 1) {
    if (qualityLevels) *qualityLevels = 1;
    return true;
  }
  // The upper limit is tested first, which keeps the shift within 32 bits. With multisampleTypes
  // 0x14, bits 2 and 4 are set, so 2 and 4 samples pass and 3 is refused.
  if (samples > 16 || !(a->multisampleTypes & (1u << samples))) return false;
  if (qualityLevels) *qualityLevels = 1;
  return true;
}

std::uint32_t Direct3D::NonMaskableQualityLevels(int adapter) const {
  const AdapterInfo* a = GetAdapterIdentifier(adapter);
  // The stored level count defaults to 1 even without multisampling, so the type mask has to be
  // checked before it is reported.
  return a && a->multisampleTypes ? a->nonMaskableQualityLevels : 0;
}

bool Direct3D::CheckDeviceType(int adapter, DisplayFormat display, DisplayFormat backBuffer, bool) const {
  const AdapterInfo* a = GetAdapterIdentifier(adapter);
  if (!a || FormatBits(display) == 0) return false;
  // An alpha back buffer is accepted only over an X8R8G8B8 display; any other back buffer must
  // equal the display format.
  if (backBuffer == DisplayFormat::A8R8G8B8)
    return a->acceptsAlphaBackBuffer && display == DisplayFormat::X8R8G8B8;
  return backBuffer == display;
}

bool Direct3D::CheckDepthFormat(int adapter, DisplayFormat depth) const {
  const AdapterInfo* a = GetAdapterIdentifier(adapter);
  if (!a) return false;
  for (DisplayFormat f : a->depthFormats) {
    if (f == depth) return true;
  }
  return false;
}

bool Direct3D::CheckDepthStencilMatch(int adapter, DisplayFormat backBuffer, DisplayFormat depth) const {
  return CheckDepthFormat(adapter, depth) && FormatBits(backBuffer) != 0;
}

std::unique_ptr<Device> Direct3D::CreateDevice(int adapter, DeviceKind, const PresentParameters& p) const {
  if (!GetAdapterIdentifier(adapter) || FormatBits(p.backBufferFormat) == 0) return nullptr;
  // The depth format is checked only when a depth buffer is requested, so without one its value
  // cannot cause a refusal.
  if (p.autoDepthStencil && !CheckDepthFormat(adapter, p.depthFormat)) return nullptr;
  DeviceSettings settings;
  settings.width = p.width;
  settings.height = p.height;
  // Every colour format is drawn in 32 bits; only the alpha channel's presence differs.
  settings.backBufferFormat =
      p.backBufferFormat == DisplayFormat::A8R8G8B8 ? Format::A8R8G8B8 : Format::X8R8G8B8;
  // Every depth format is kept as 24-bit depth with an 8-bit stencil.
  settings.depthFormat = p.autoDepthStencil ? Format::D24S8 : Format::Unknown;
  return Device::Create(settings);
}

}  // namespace d3d9
