/*
 * Brings up the engine's software Direct3D 9 device, draws frames and simple shapes through it,
 * and makes the driver's resource objects. Start picks an adapter, a display mode and a
 * multisample setting before it creates the device; CreateRenderResources needs that device and
 * Stop releases it all. BeginFrame binds the selected view's surfaces, or the device's own, then
 * clears them and opens the scene that EndScreen closes. sceneOpen_ records that scene, so a
 * primitive drawn outside a frame opens and closes one for itself. currentView_ decides which
 * surface is drawn to, shown and read back, with -1 standing for the device's back buffer.
 */
#include "render/d3d9/engine_directx.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/system_info.h"
#include "core/text.h"
#include "platform/software_surface.h"
#include "platform/window.h"
#include "render/d3d9/d3dx.h"
#include "render/d3d9/device/math.h"
#include "render/d3d9/mesh_directx.h"
#include "render/model_node.h"
#include "render/primitives.h"

using d3d9::DisplayFormat;
using d3d9::RenderState;
using d3d9::StageState;

namespace {

constexpr const wchar_t* kTag = L"ENGINE_DIRECTX";
constexpr int kFallbackWidth = 640, kFallbackHeight = 480;
constexpr std::size_t kNarrowTextCapacity = 1024;
constexpr float kShadowAlpha = 0.5f;
// The marker's shaded corners: each colour component x 32, truncated.
constexpr float kMarkerShade = 32.0f;
// The adapter the performance-analysis arrangement runs on.
constexpr const char* kPerfHudAdapter = "NVIDIA NVPerfHUD";
// The adapter that reports a stream offset it does not have.
constexpr std::uint32_t kStreamOffsetVendor = 0x1002, kStreamOffsetDevice = 0x5157;

// BuildModeList asks the adapter for its modes in these formats, in this order, so full-screen
// modes in other formats are not found.
constexpr DisplayFormat kListFormats[] = {DisplayFormat::R5G6B5, DisplayFormat::X8R8G8B8,
                                          DisplayFormat::A2R10G10B10};

// The fields of the vertex structs follow the order the matching FVF flags imply: position, then
// normal, then diffuse. The device reads them as raw bytes, so a field moved here without a change
// of flags would be misread.
struct ColourVertex {  // XYZ | DIFFUSE, 16 bytes
  float x, y, z;
  std::uint32_t colour;
};
struct ScreenColourVertex {  // XYZRHW | DIFFUSE, 20 bytes
  float x, y, z, rhw;
  std::uint32_t colour;
};
struct MarkerVertex {  // XYZ | NORMAL | DIFFUSE, 28 bytes
  float x, y, z, nx, ny, nz;
  std::uint32_t colour;
};
struct DepthPoint {  // XYZRHW, 16 bytes
  float x, y, z, rhw;
};
// The struct sizes are passed to the device as strides, so padding that crept in would shift each
// vertex after the first. The build stops here instead.
static_assert(sizeof(ColourVertex) == 16 && sizeof(ScreenColourVertex) == 20 && sizeof(MarkerVertex) == 28 &&
              sizeof(DepthPoint) == 16);

// Clamps first, so an out-of-range component cannot spill into its neighbour's bits, then
// truncates: 0.5 gives 127.5 and so 127. BeginFrame rounds its clear colour instead and would get
// 128.
std::uint32_t Byte(float v) {
  return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}

template <class V, std::size_t N>
std::span<const std::byte> Bytes(const V (&v)[N]) {
  return std::as_bytes(std::span<const V, N>(v));
}

// Pre-transformed vertices in the engine's pixel frame, whose pixel centres lie half a
// pixel in from the whole coordinates; ours lie on them.
ScreenColourVertex ScreenPoint(float x, float y, std::uint32_t colour) {
  // A rectangle from x = 10 to x = 12 becomes 9.5 to 11.5, which covers the device's pixel centres
  // 10 and 11 and no others. The 0 and 1 are the depth and the reciprocal w of a vertex that skips
  // the transforms.
  return {x - 0.5f, y - 0.5f, 0, 1, colour};
}

// Decides whether the desktop's mode may enter the mode list. The formats searched for full-screen
// modes come from kListFormats instead, which is shorter.
bool FormatInModeList(DisplayFormat f) {
  switch (f) {
    case DisplayFormat::A8R8G8B8:
    case DisplayFormat::X8R8G8B8:
    case DisplayFormat::R5G6B5:
    case DisplayFormat::X1R5G5B5:
    case DisplayFormat::A1R5G5B5:
    case DisplayFormat::A2R10G10B10:
      return true;
    default:
      return false;
  }
}

}  // namespace

EngineDirectX::EngineDirectX() = default;
EngineDirectX::~EngineDirectX() {
  // Stop can follow an earlier Stop or a failed Start, since clearing an empty list and resetting
  // an empty pointer do nothing.
  Stop();
}

// ---------------------------------------------------------------------------- start-up

bool EngineDirectX::Start(Engine& engine, const EngineSettings& settings, DriverCaps* caps) {
  // The engine pointer is borrowed and is used by later calls for size, camera, filter and clear
  // colour, so the engine must outlive its use here. A failure after Open leaves direct3d_ in
  // place until Stop or the destructor releases it.
  engine_ = &engine;
  window_ = settings.window;
  windowed_ = !settings.fullscreen;
  caps->depthImageOverlay = false;
  caps->cpu = cpu_ = DetectCpuFeatures();
  caps->systemCharWidth = d3dx::SystemFont::kCellWidth;
  caps->systemCharHeight = d3dx::SystemFont::kCellHeight;
  if (!Open(settings, caps)) {
    WriteLog(kTag, L"ERROR: OpenEngine() failed.");
    return false;
  }
  EngineSettings chosen = settings;
  // The mode check: in full screen a listed mode of the asked size and bits, windowed
  // the desktop entry.
  auto matching = [&](const EngineSettings& s) {
    // Returns an index into modes_, or -1. In a window the asked size plays no part: the unlisted
    // desktop entry matches whatever s.width and s.height are.
    for (std::size_t i = 0; i < modes_.size(); ++i) {
      const ModeEntry& m = modes_[i];
      if (s.fullscreen) {
        if (m.listed && m.mode.width == static_cast<int>(s.width) &&
            m.mode.height == static_cast<int>(s.height) &&
            d3d9::FormatBits(m.mode.format) == static_cast<int>(s.colorBits))
          return static_cast<int>(i);
      } else if (!m.listed) {
        return static_cast<int>(i);
      }
    }
    return -1;
  };
  if (matching(chosen) < 0) {
    // The fallback changes only the size, in both the local copy and the engine, and keeps the
    // colour depth and the windowed choice. A windowed start without a desktop entry therefore
    // fails the second lookup too, and Start returns false.
    ShowError(L"Video mode not supported. Switching to %d x %d", kFallbackWidth, kFallbackHeight);
    chosen.width = kFallbackWidth;
    chosen.height = kFallbackHeight;
    engine.SetScreenSize(kFallbackWidth, kFallbackHeight);
  }
  currentMode_ = matching(chosen);
  if (currentMode_ < 0) {
    WriteLog(kTag, L"ERROR: Video mode not supported.");
    return false;
  }
  const d3d9::DisplayMode mode = modes_[static_cast<std::size_t>(currentMode_)].mode;
  // Must come before ChooseMultisample, which limits and scales the request by the maxima found
  // here.
  EnumerateMultisample(mode.format, windowed_);
  samples_ = quality_ = 1;
  if (settings.multisample > 1)
    ChooseMultisample(static_cast<int>(settings.multisample), mode.format, windowed_);
  if (!CreateDevice(chosen, caps)) {
    WriteLog(kTag, L"ERROR: StartEngine() failed.");
    return false;
  }
  caps->windowed = windowed_;
  caps->multitextureSupported = caps_.MaxSimultaneousTextures > 1;
  return true;
}

bool EngineDirectX::Open(const EngineSettings&, DriverCaps*) {
  // Takes the first adapter that reports hardware capabilities. CreateDevice may still replace
  // adapter_ with the performance-analysis one. With no such adapter the Direct3D object is
  // dropped again, so a failed Open leaves nothing behind.
  direct3d_ = std::make_unique<d3d9::Direct3D>();
  adapter_ = -1;
  for (int i = 0; i < direct3d_->GetAdapterCount(); ++i) {
    d3d9::Caps probe;
    if (direct3d_->GetDeviceCaps(i, d3d9::DeviceKind::Hardware, &probe)) {
      adapter_ = i;
      break;
    }
  }
  if (adapter_ < 0) {
    direct3d_.reset();
    return false;
  }
  BuildModeList(adapter_);
  return true;
}

void EngineDirectX::BuildModeList(int adapter) {
  // The list starts with the desktop's mode, marked as not listed, when its format is accepted;
  // the modes the adapter enumerates follow, marked as listed. Start tells windowed from
  // full-screen candidates by that mark. Rebuilding the list makes an older currentMode_
  // meaningless.
  modes_.clear();
  d3d9::DisplayMode desktop;
  if (direct3d_->GetAdapterDisplayMode(adapter, &desktop) && FormatInModeList(desktop.format)) {
    modes_.push_back({desktop, false});
  }
  for (DisplayFormat f : kListFormats) {
    const int count = direct3d_->GetAdapterModeCount(adapter, f);
    for (int i = 0; i < count; ++i) {
      d3d9::DisplayMode m;
      if (!direct3d_->EnumAdapterModes(adapter, f, i, &m)) continue;
      // Modes that differ only in refresh rate are folded into one entry with the highest rate:
      // 1024 x 768 at 60 and at 85 Hz in one format leaves a single entry at 85. The test on
      // e.listed keeps the desktop entry out of this, so its rate stays the desktop's own.
      auto same = std::find_if(modes_.begin(), modes_.end(), [&](const ModeEntry& e) {
        return e.listed && e.mode.width == m.width && e.mode.height == m.height && e.mode.format == m.format;
      });
      if (same != modes_.end()) {
        same->mode.refreshRate = std::max(same->mode.refreshRate, m.refreshRate);
      } else {
        modes_.push_back({m, true});
      }
    }
  }
}

void EngineDirectX::EnumerateMultisample(DisplayFormat format, bool windowed) {
  // Ends as the highest supported sample count from 2 to 16, and gaps are possible: with 2 and 8
  // supported it is 8 although 4 is not available. ChooseMultisample has to step over such gaps.
  maxSamples_ = 1;
  for (int n = 2; n <= 16; ++n) {
    if (direct3d_->CheckDeviceMultiSampleType(adapter_, format, windowed, n, nullptr)) maxSamples_ = n;
  }
  // The added one keeps the value at 1 when the adapter has no non-maskable levels. Both maxima
  // are then at least 1, so the division in ChooseMultisample has no zero divisor.
  maxQualityLevels_ = static_cast<int>(direct3d_->NonMaskableQualityLevels(adapter_)) + 1;
  maxSamples_ = std::max(maxSamples_, maxQualityLevels_);
}

void EngineDirectX::ChooseMultisample(int requested, DisplayFormat format, bool windowed) {
  // Steps down from the capped request to a supported count. The loop stops at 2 without asking
  // about it; CreateDevice checks the final count again and turns to the non-maskable type if it
  // is refused.
  int n = std::min(requested, maxSamples_);
  while (n > 2 && !direct3d_->CheckDeviceMultiSampleType(adapter_, format, windowed, n, nullptr)) --n;
  if (n <= 1) {
    samples_ = quality_ = 1;
    return;
  }
  samples_ = n;
  // Scales the quality with the share of the maximum count in use, rounding down. With maxSamples_
  // 8 and maxQualityLevels_ 4, a count of 4 gives 4 * 4 / 8 = 2.
  quality_ = n * maxQualityLevels_ / maxSamples_;
}

bool EngineDirectX::CreateDevice(const EngineSettings& settings, DriverCaps* caps) {
  // Needs currentMode_ to be a valid index and samples_ and quality_ to be chosen, so Start calls
  // it last. It fills caps_ and present_, writes the report, then creates the device and, when
  // there is a window, the surface that frames are shown on.
  const d3d9::DisplayMode mode = modes_[static_cast<std::size_t>(currentMode_)].mode;
  // The performance-analysis adapter, when present, is the one used, as a reference device.
  deviceKind_ = d3d9::DeviceKind::Hardware;
  for (int i = 0; i < direct3d_->GetAdapterCount(); ++i) {
    const d3d9::AdapterInfo* info = direct3d_->GetAdapterIdentifier(i);
    if (info && info->description == kPerfHudAdapter) {
      adapter_ = i;
      deviceKind_ = d3d9::DeviceKind::Reference;
      break;
    }
  }
  // Read after the adapter search, because both the adapter and the device kind may have just
  // changed.
  direct3d_->GetDeviceCaps(adapter_, deviceKind_, &caps_);
  const d3d9::AdapterInfo* identifier = direct3d_->GetAdapterIdentifier(adapter_);
  if (identifier && identifier->vendorId == kStreamOffsetVendor &&
      identifier->deviceId == kStreamOffsetDevice) {
    // Clears the one capability bit in the stored copy, so the report and later readers of caps_
    // see the corrected value.
    caps_.DevCaps2 &= ~d3d9::caps::kDev2StreamOffset;
  }

  present_ = {};
  present_.windowed = windowed_;
  // The frame every module sees (the window's client size, or the matched mode's).
  present_.width = static_cast<int>(settings.width);
  present_.height = static_cast<int>(settings.height);
  present_.backBufferFormat = mode.format;
  // A desktop format without alpha gets a back buffer with alpha when the adapter accepts that
  // pair. CreateView looks at the result to give its own targets the same choice.
  if (mode.format == DisplayFormat::X8R8G8B8 &&
      direct3d_->CheckDeviceType(adapter_, mode.format, DisplayFormat::A8R8G8B8, windowed_)) {
    present_.backBufferFormat = DisplayFormat::A8R8G8B8;
  }
  present_.autoDepthStencil = true;
  // Unknown doubles as the mark for "nothing found yet", which the fallback after the loop tests.
  present_.depthFormat = DisplayFormat::Unknown;
  if (d3d9::FormatBits(present_.backBufferFormat) == 32) {
    // The order is the preference: the first format that the adapter has and that matches the back
    // buffer wins, so the formats with stencil bits are tried before those without.
    for (DisplayFormat d :
         {DisplayFormat::D24S8, DisplayFormat::D24X4S4, DisplayFormat::D32, DisplayFormat::D24X8}) {
      if (direct3d_->CheckDepthFormat(adapter_, d) &&
          direct3d_->CheckDepthStencilMatch(adapter_, present_.backBufferFormat, d)) {
        present_.depthFormat = d;
        break;
      }
    }
  }
  // Reached by back buffers that are not 32 bits deep and by 32-bit ones with no match above. D16
  // is the last resort and is taken without a check.
  if (present_.depthFormat == DisplayFormat::Unknown) {
    present_.depthFormat = direct3d_->CheckDepthFormat(adapter_, DisplayFormat::D15S1) ? DisplayFormat::D15S1
                                                                                       : DisplayFormat::D16;
  }
  hasStencil_ = present_.depthFormat == DisplayFormat::D24S8 ||
                present_.depthFormat == DisplayFormat::D24X4S4 ||
                present_.depthFormat == DisplayFormat::D15S1;
  caps->multisampleActive = false;
  // Both values are 1 when no multisampling was asked for or possible, and present_ then keeps its
  // default sample settings.
  if (samples_ > 1 || quality_ > 1) {
    std::uint32_t levels = 0;
    if (direct3d_->CheckDeviceMultiSampleType(adapter_, present_.backBufferFormat, windowed_, samples_,
                                              &levels) &&
        levels >= 1) {
      present_.samples = samples_;
      // Quality counts from zero, so the highest usable one is a step below the number of levels:
      // 4 levels give quality 3.
      present_.quality = static_cast<int>(levels) - 1;
    } else {
      present_.samples = 0;  // the non-maskable type
      present_.quality =
          std::min(static_cast<int>(direct3d_->NonMaskableQualityLevels(adapter_)) - 1, quality_ - 2);
    }
    caps->multisampleActive = true;
  }

  // Written before the device is created, so the log holds the chosen setup even when creation
  // fails. It reads present_, caps_ and the adapter, which must be final by now.
  WriteDeviceReport();
  device_ = direct3d_->CreateDevice(adapter_, deviceKind_, present_);
  if (!device_) {
    WriteLog(kTag, L"ERROR: CreateDevice() failed.");
    return false;
  }
  // Without a window there is no surface, and Present does nothing; frames can still be drawn and
  // fetched with ReadFrame.
  if (window_) {
    surface_ = platform::SoftwareSurface::Create(*window_, present_.width, present_.height);
    if (!surface_) {
      WriteLog(kTag, L"ERROR: CreateDevice() failed.");
      WriteLogTextA("ENGINE_DIRECTX", platform::SoftwareSurface::LastError());
      // Most methods take a non-null device_ as the sign that the driver is running, so a device
      // without its surface must not stay behind.
      device_.reset();
      return false;
    }
  }
  return true;
}

void EngineDirectX::WriteDeviceReport() {
  // The system part is logged even if the adapter has no identifier; the device part is then left
  // out.
  LogSystemInfo(cpu_);
  const d3d9::AdapterInfo* id = direct3d_->GetAdapterIdentifier(adapter_);
  if (!id) return;
  const d3d9::DisplayMode mode = modes_[static_cast<std::size_t>(currentMode_)].mode;
  WriteLogA("SYSTEM", "D3D9 Device Info: %s", id->description.c_str());
  WriteLogA("SYSTEM", "  VendorID: 0x%08X", id->vendorId);
  WriteLogA("SYSTEM", "  DeviceID: 0x%08X", id->deviceId);
  WriteLogA("SYSTEM", "  Driver version: %u.%u.%u.%u", id->driverVersion[0], id->driverVersion[1],
            id->driverVersion[2], id->driverVersion[3]);
  WriteLogA("SYSTEM", "  Windowed: %u", windowed_ ? 1u : 0u);
  WriteLogA("SYSTEM", "  Resolution: %ux%ux%u %uHz", static_cast<unsigned>(present_.width),
            static_cast<unsigned>(present_.height), static_cast<unsigned>(d3d9::FormatBits(mode.format)),
            static_cast<unsigned>(mode.refreshRate));
  WriteLogA("SYSTEM", "  MultiSample Levels: %u", static_cast<unsigned>(present_.samples));
  WriteLogA("SYSTEM", "  MultiSample Quality: %u", static_cast<unsigned>(present_.quality));
  WriteLogA("SYSTEM", "  BackBuffer format: %u (%u bits)", static_cast<unsigned>(present_.backBufferFormat),
            static_cast<unsigned>(d3d9::FormatBits(present_.backBufferFormat)));
  WriteLogA("SYSTEM", "  ZBuffer format: %u (%u bits)", static_cast<unsigned>(present_.depthFormat),
            static_cast<unsigned>(d3d9::DepthFormatBits(present_.depthFormat)));
  WriteLogA("SYSTEM", "  Hardware T&L: %u", (caps_.DevCaps & d3d9::caps::kDevHwTransformAndLight) ? 1u : 0u);
  WriteLogA("SYSTEM", "  Pure Device: %u", (caps_.DevCaps & d3d9::caps::kDevPureDevice) ? 1u : 0u);
  for (const std::string& line : d3d9::DescribeCaps(caps_)) WriteLogTextA("SYSTEM", line);
}

bool EngineDirectX::CreateRenderResources() {
  // Runs after Start has succeeded: SetTextureQuality returns without effect when there is no
  // device, and the engine's filter setting would then not reach the samplers.
  systemFont_ = d3dx::SystemFont::Create();
  if (!systemFont_) {
    WriteLog(kTag, L"ERROR: Cannot create system font.");
    return false;
  }
  SetTextureQuality(engine_->GetTextureFilter());
  return true;
}

void EngineDirectX::Stop() {
  // Releases in reverse order of creation: the surfaces and the font made for the device go first,
  // then the device, then the Direct3D object it came from.
  views_.clear();
  currentView_ = -1;
  refDepth_.reset();
  systemFont_.reset();
  device_.reset();
  surface_.reset();
  direct3d_.reset();
  sceneOpen_ = false;
}

// ---------------------------------------------------------------------------- views

bool EngineDirectX::CreateView(const std::string&) {
  // Extra views exist only in windowed mode. Each gets a colour target of the back buffer's size
  // and its own depth surface.
  if (!device_ || !windowed_) return false;
  View view;
  // View targets are 32-bit in either case: a back buffer in another format, such as R5G6B5, gets
  // an X8R8G8B8 view.
  view.backBuffer = device_->CreateRenderTarget(
      present_.width, present_.height,
      present_.backBufferFormat == DisplayFormat::A8R8G8B8 ? d3d9::Format::A8R8G8B8 : d3d9::Format::X8R8G8B8);
  if (!view.backBuffer) return false;
  view.depth = device_->CreateDepthStencilSurface(view.backBuffer->width(), view.backBuffer->height());
  // The view is still local here, so returning frees its colour target and views_ keeps complete
  // pairs only.
  if (!view.depth) return false;
  views_.push_back(std::move(view));
  return true;
}

void EngineDirectX::DestroyView(int index) {
  if (index < 0 || index >= static_cast<int>(views_.size())) return;
  // Flushes while the view's surfaces still exist, since they are freed by the erase below.
  if (device_) device_->Flush();
  const bool current = index == currentView_;
  views_.erase(views_.begin() + index);
  // Erasing moves later views down by one, so a kept index could name a different view. The
  // selection is dropped whichever view went, and the caller has to select again.
  currentView_ = -1;
  // The device was given bare pointers to the surfaces just freed, so it is pointed at its own
  // buffers at once.
  if (current && device_) ApplyRenderTarget();
}

void EngineDirectX::SelectView(int index) {
  // An index out of range selects the device's own back buffer. Presenting and reading back follow
  // the new selection at once, but the device keeps drawing to the old target until
  // ApplyRenderTarget runs, for instance in the next BeginFrame.
  currentView_ = index >= 0 && index < static_cast<int>(views_.size()) ? index : -1;
}

d3d9::Surface* EngineDirectX::CurrentTarget() const {
  if (currentView_ >= 0) return views_[static_cast<std::size_t>(currentView_)].backBuffer.get();
  // The surface belongs to the view or to the device, and the pointer is lent. With no view
  // selected device_ is used unchecked, so callers test it first.
  return &device_->backBuffer();
}

d3d9::Surface* EngineDirectX::CurrentDepth() const {
  if (currentView_ >= 0) return views_[static_cast<std::size_t>(currentView_)].depth.get();
  return device_->autoDepthStencil();
}

void EngineDirectX::ApplyRenderTarget() {
  // Target and depth are switched together, so that depth tests run against the surface that goes
  // with the colour target.
  device_->SetRenderTarget(CurrentTarget());
  device_->SetDepthStencilSurface(CurrentDepth());
}

// ---------------------------------------------------------------------------- frame

void EngineDirectX::BeginFrame() {
  if (!device_) return;
  // Closes a scene left open by a frame that never reached EndScreen. The depth copy below also
  // has to happen outside a scene, as Direct3D 9 does not allow StretchRect on depth surfaces
  // within one.
  if (sceneOpen_) {
    device_->EndScene();
    sceneOpen_ = false;
  }
  ApplyRenderTarget();
  bool copied = false;
  if (engine_->GetZBufferImageEnabled() && refDepth_ && engine_->GetRefZBufferEnabled()) {
    d3d9::Surface* depth = CurrentDepth();
    copied = depth && device_->StretchRect(*refDepth_, *depth);
    // Turns the reference depth off after a failed copy, so later frames clear their depth
    // normally instead of trying again each time.
    if (!copied) engine_->SetRefZBufferEnabled(false);
  }
  const Colour c = engine_->GetClearColor();
  auto rounded = [](float v) {
    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
  };
  const std::uint32_t argb = 0xFF000000u | rounded(c.r) << 16 | rounded(c.g) << 8 | rounded(c.b);
  // A copied reference depth must survive the clear, so the depth flag is left out then. Otherwise
  // depth starts at 1.0, the far end. The stencil flag is passed in both cases.
  device_->Clear(d3d9::clear::kTarget | d3d9::clear::kStencil | (copied ? 0 : d3d9::clear::kZBuffer), argb,
                 1.0f, 0);
  sceneOpen_ = device_->BeginScene();
}

void EngineDirectX::EndScreen() {
  if (device_ && sceneOpen_) device_->EndScene();
  sceneOpen_ = false;
}

bool EngineDirectX::EnsureScene() {
  // Returns true only when this call opened a scene, and the caller hands that value to
  // CloseScene. Inside a frame it returns false, so the frame's scene is neither nested nor closed
  // early. sceneOpen_ is left alone, as it stands for the frame's scene.
  if (!device_ || sceneOpen_) return false;
  return device_->BeginScene();
}

void EngineDirectX::CloseScene(bool opened) {
  if (opened && device_) device_->EndScene();
}

void EngineDirectX::SetFillMode(bool wireframe) {
  if (device_)
    device_->SetRenderState(
        RenderState::FillMode,
        static_cast<std::uint32_t>(wireframe ? d3d9::Fill::Wireframe : d3d9::Fill::Solid));
}

void EngineDirectX::SetMultisample(bool) {
  // The device draws one sample per pixel; the antialiasing switch has nothing to change.
}

void EngineDirectX::Present() {
  if (!device_ || !surface_) return;
  // Drawing is completed before the picture is copied to the window's surface. The selected view
  // is shown in place of the back buffer.
  device_->Flush();
  if (currentView_ >= 0) {
    device_->Present(*views_[static_cast<std::size_t>(currentView_)].backBuffer, *surface_);
  } else {
    device_->Present(*surface_);
  }
}

void EngineDirectX::ClearAndPresent() {
  if (!device_) return;
  if (sceneOpen_) {
    device_->EndScene();
    sceneOpen_ = false;
  }
  ApplyRenderTarget();
  device_->Clear(d3d9::clear::kTarget | d3d9::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
  Present();
  // Clears again after showing, so the next drawing starts from black and far depth whatever the
  // present left in the buffers.
  device_->Clear(d3d9::clear::kTarget | d3d9::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
}

bool EngineDirectX::ReadFrame(std::vector<std::uint8_t>* rgba, int* width, int* height) {
  if (!device_) return false;
  // Completes pending drawing, so the pixels include what was drawn last. The selected view is
  // read if there is one. The output arguments are left as they were when there is no device.
  device_->Flush();
  const d3d9::Surface* target = CurrentTarget();
  // The frame as shown: alpha plays no part on screen.
  device_->ReadSurface(*target, rgba, true);
  *width = target->width();
  *height = target->height();
  return true;
}

// ---------------------------------------------------------------------------- projection

namespace {

void CameraMatrices(Camera* camera, d3d9::Matrix* view, d3d9::Matrix* projection) {
  // A camera of this driver computes its matrices on request, without changing the device. Another
  // kind hands over 16 values that are taken row by row: element 6 lands in row 1, column 2.
  if (auto* dx = dynamic_cast<CameraDirectX*>(camera)) {
    dx->ComputeMatrices(view, projection);
    return;
  }
  for (int i = 0; i < 16; ++i) {
    view->m[i / 4][i % 4] = camera->GetViewMatrix()[static_cast<std::size_t>(i)];
    projection->m[i / 4][i % 4] = camera->GetProjectionMatrix()[static_cast<std::size_t>(i)];
  }
}

}  // namespace

void EngineDirectX::ProjectToScreen(Vector3* screen, const Vector3& world, Camera* camera) {
  *screen = {};
  // A null camera yields a zero vector, which callers cannot tell from a real result of zero.
  if (!camera) return;
  d3d9::Matrix view, projection;
  CameraMatrices(camera, &view, &projection);
  // Uses the engine's size rather than a view's, so the results are in the engine's pixels. The
  // depth range 0 to 1 makes z come out as a depth buffer value.
  const d3d9::Viewport vp{0, 0, static_cast<int>(engine_->GetWidth()), static_cast<int>(engine_->GetHeight()),
                          0, 1};
  const d3d9::Vec3 s = d3d9::Vec3Project({world.x, world.y, world.z}, vp, projection, view, d3d9::Matrix{});
  *screen = {s.x, s.y, s.z};
}

void EngineDirectX::UnprojectFromScreen(Vector3* world, const Vector3& screen, float depth, Camera* camera) {
  *world = {};
  if (!camera) return;
  d3d9::Matrix view, projection;
  CameraMatrices(camera, &view, &projection);
  const d3d9::Viewport vp{0, 0, static_cast<int>(engine_->GetWidth()), static_cast<int>(engine_->GetHeight()),
                          0, 1};
  // The depth argument replaces screen.z, which is ignored. On the viewport's range, 0 is the near
  // plane and 1 the far plane.
  const d3d9::Vec3 w = d3d9::Vec3Unproject({screen.x, screen.y, depth}, vp, projection, view, d3d9::Matrix{});
  *world = {w.x, w.y, w.z};
}

bool EngineDirectX::SetRefZBuffer(const float* depthValues, Camera* camera) {
  if (!device_) return false;
  // BeginFrame brings the stored depth into a frame with StretchRect, so a device that cannot do
  // this is refused before anything is made.
  if (!(caps_.DevCaps2 & d3d9::caps::kDev2CanStretchRectFromTextures)) {
    WriteLog(kTag, L"Device not support StretchRect from textures.");
    return false;
  }
  // The array must hold one float per back buffer pixel, row by row from the top; its length
  // cannot be checked here.
  if (!depthValues) return false;
  const d3d9::Surface& back = device_->backBuffer();
  // Made once at the back buffer's size and then reused, so a later call only overwrites the
  // contents.
  if (!refDepth_) {
    refDepth_ = device_->CreateDepthStencilSurface(back.width(), back.height());
    if (!refDepth_) {
      WriteLog(kTag, L"ERROR: SetRefZBuffer - CreateDepthStencilSurface() failed.");
      return false;
    }
  }
  engine_->SetRefZBufferEnabled(true);
  SetWorldTransform(nullptr);
  if (camera) {
    camera->Apply();
    camera->Finish();
  }
  const int width = back.width(), height = back.height();
  // One row of points is enough, because the loop below refills the buffer for each row. A width
  // of 640 takes 640 * 16 = 10240 bytes instead of a whole frame's worth.
  auto points = d3d9::VertexBuffer::Create(static_cast<std::size_t>(width) * sizeof(DepthPoint));
  if (!points) {
    WriteLog(kTag, L"CreateVertexBuffer() failed.");
    return false;
  }
  // Targets are about to change, so the frame's scene is closed first and is not reopened.
  // Primitives drawn afterwards open scenes of their own through EnsureScene.
  if (sceneOpen_) {
    device_->EndScene();
    sceneOpen_ = false;
  }
  device_->SetRenderTarget(&device_->backBuffer());
  device_->SetDepthStencilSurface(refDepth_.get());
  device_->Clear(d3d9::clear::kTarget | d3d9::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
  if (!device_->BeginScene()) {
    ApplyRenderTarget();
    return false;
  }
  // Reset comes before the settings below, since it could otherwise undo them.
  if (RenderStates* states = engine_->GetRenderStates()) states->Reset();
  device_->SetRenderState(RenderState::ZEnable, 1);
  device_->SetRenderState(RenderState::ZWriteEnable, 1);
  device_->SetRenderState(RenderState::LastPixel, 0);
  device_->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(d3d9::Cull::None));
  // The points write depth only.
  const std::uint32_t colourWrite = device_->GetRenderState(RenderState::ColourWriteEnable);
  device_->SetRenderState(RenderState::ColourWriteEnable, 0);
  device_->SetFvf(d3d9::fvf::kXyzRhw);
  device_->SetStreamSource(points.get(), 0, sizeof(DepthPoint));
  for (int y = 0; y < height; ++y) {
    std::span<std::byte> bytes = points->Lock();
    for (int x = 0; x < width; ++x) {
      // Whole coordinates hit the device's pixel centres, so the half-pixel shift of ScreenPoint
      // is not wanted here. Values outside 0 to 1 are clamped to the depth range.
      const DepthPoint p{
          static_cast<float>(x), static_cast<float>(y),
          std::clamp(depthValues[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                 static_cast<std::size_t>(x)],
                     0.0f, 1.0f),
          1};
      std::memcpy(bytes.data() + static_cast<std::size_t>(x) * sizeof(DepthPoint), &p, sizeof p);
    }
    device_->DrawPrimitive(d3d9::Primitive::PointList, 0, width);
  }
  // The point buffer is freed when this method returns, so the device must let go of it first.
  device_->SetStreamSource(nullptr, 0, 0);
  device_->SetRenderState(RenderState::ColourWriteEnable, colourWrite);
  device_->SetRenderState(RenderState::LastPixel, 1);
  device_->EndScene();
  // Goes back to the selected view or the back buffer. The clear that follows acts on those
  // surfaces and leaves refDepth_ with the new depths.
  ApplyRenderTarget();
  device_->Clear(d3d9::clear::kTarget | d3d9::clear::kZBuffer, 0xFF000000u, 1.0f, 0);
  return true;
}

void EngineDirectX::SetTextureQuality(int level) {
  if (!device_) return;
  using d3d9::Filter;
  using d3d9::SamplerState;
  // Level 1 smooths within a mip level but picks the nearest one; level 2 and above also blends
  // between levels; 0 and below sets None throughout. Both texture stages get the same filters.
  Filter mip = Filter::None, min = Filter::None, mag = Filter::None;
  if (level == 1) mip = Filter::Point, min = mag = Filter::Linear;
  if (level >= 2) mip = min = mag = Filter::Linear;
  for (int stage = 0; stage < 2; ++stage) {
    device_->SetSamplerState(stage, SamplerState::MipFilter, static_cast<std::uint32_t>(mip));
    device_->SetSamplerState(stage, SamplerState::MinFilter, static_cast<std::uint32_t>(min));
    device_->SetSamplerState(stage, SamplerState::MagFilter, static_cast<std::uint32_t>(mag));
  }
}

void EngineDirectX::SetWorldTransform(Frame* frame) {
  if (!device_) return;
  device_->SetTransform(d3d9::TransformKind::World,
                        frame ? ToDeviceMatrix(frame->GetWorldMatrix()) : d3d9::Matrix{});
}

void EngineDirectX::SetWorldMatrix(const float matrix[16]) {
  if (!device_) return;
  d3d9::Matrix m;
  // The 16 values are read as rows, with the translation in elements 12 to 14, as the row-vector
  // form needs. Null sets a default matrix, as SetWorldTransform does for a null frame.
  if (matrix) {
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = matrix[i];
  }
  device_->SetTransform(d3d9::TransformKind::World, m);
}

void EngineDirectX::SetMaterial(Material* material) {
  if (!device_) return;
  static const MaterialDirectX kDefault;
  // The cast is unchecked, so the material must be one this driver's CreateMaterial made. Null
  // selects a shared default, built on first use.
  const auto& m = material ? static_cast<const MaterialDirectX&>(*material) : kDefault;
  const Colour s = m.GetSpecular();
  // Highlights are switched on only for a given material whose specular components add up to more
  // than zero, so the default material never turns them on.
  device_->SetRenderState(RenderState::SpecularEnable, s.r + s.g + s.b > 0 && material ? 1 : 0);
  device_->SetMaterial(m.DeviceMaterial());
}

void EngineDirectX::SetTexture(Texture* texture) {
  if (!device_) return;
  // Unchecked cast: the texture must come from this driver's factory. A texture object that holds
  // no picture is treated like null below.
  const auto* dx = static_cast<TextureDirectX*>(texture);
  const auto disable = static_cast<std::uint32_t>(d3d9::TextureOp::Disable);
  const auto modulate = static_cast<std::uint32_t>(d3d9::TextureOp::Modulate);
  device_->SetTextureStageState(0, StageState::TexCoordIndex, 0);
  if (!dx || !dx->texture()) {
    // With the first stage disabled, surfaces show their vertex or lighting colour alone. The old
    // texture is unbound too, so the device keeps no pointer to one that may be deleted.
    device_->SetTexture(0, nullptr);
    device_->SetTextureStageState(0, StageState::ColourOp, disable);
    device_->SetTextureStageState(0, StageState::AlphaOp, disable);
    return;
  }
  device_->SetTexture(0, dx->texture());
  device_->SetTextureStageState(0, StageState::ColourOp, modulate);
  device_->SetTextureStageState(0, StageState::ColourArg1,
                                static_cast<std::uint32_t>(d3d9::TextureArg::Texture));
  device_->SetTextureStageState(0, StageState::ColourArg2,
                                static_cast<std::uint32_t>(d3d9::TextureArg::Diffuse));
  // The stage settings persist on the device, so both branches must write AlphaOp; otherwise a
  // texture without alpha would inherit the mode of the one before.
  if (dx->HasAlpha()) {
    device_->SetTextureStageState(0, StageState::AlphaOp, modulate);
    device_->SetTextureStageState(0, StageState::AlphaArg1,
                                  static_cast<std::uint32_t>(d3d9::TextureArg::Texture));
    device_->SetTextureStageState(0, StageState::AlphaArg2,
                                  static_cast<std::uint32_t>(d3d9::TextureArg::Diffuse));
  } else {
    device_->SetTextureStageState(0, StageState::AlphaOp, disable);
  }
}

// ---------------------------------------------------------------------------- primitives

void EngineDirectX::DrawScreenVertices(d3d9::Primitive type, int count, const void* vertices, int stride,
                                       std::uint32_t fvf) {
  // Shared by the shapes below, in screen or world coordinates according to fvf. It uses device_
  // unchecked, so they test it first.
  const bool opened = EnsureScene();
  device_->SetFvf(fvf);
  // count is in primitives and the device needs the bytes behind them, so this finds the number of
  // vertices. A strip of 2 triangles takes 4 vertices, 80 bytes at a stride of 20; 12 separate
  // lines take 24. The array passed in must hold at least that many.
  const int needed = type == d3d9::Primitive::LineStrip ? count + 1
                     : type == d3d9::Primitive::TriangleStrip || type == d3d9::Primitive::TriangleFan
                         ? count + 2
                     : type == d3d9::Primitive::LineList     ? count * 2
                     : type == d3d9::Primitive::TriangleList ? count * 3
                                                             : count;
  device_->DrawPrimitiveUp(type, count,
                           std::span(static_cast<const std::byte*>(vertices),
                                     static_cast<std::size_t>(needed) * static_cast<std::size_t>(stride)),
                           stride);
  CloseScene(opened);
}

void EngineDirectX::DrawFilledRect(const ScreenRectObject& o) {
  if (!device_) return;
  const std::uint32_t c = PackArgb(o.colour);
  // Corners run in a Z, top left, top right, bottom left, bottom right, so the strip's two
  // triangles share the diagonal and fill the rectangle.
  const ScreenColourVertex v[4] = {
      ScreenPoint(o.topLeft.x, o.topLeft.y, c), ScreenPoint(o.bottomRight.x, o.topLeft.y, c),
      ScreenPoint(o.topLeft.x, o.bottomRight.y, c), ScreenPoint(o.bottomRight.x, o.bottomRight.y, c)};
  DrawScreenVertices(d3d9::Primitive::TriangleStrip, 2, v, sizeof(ScreenColourVertex),
                     d3d9::fvf::kXyzRhw | d3d9::fvf::kDiffuse);
}

void EngineDirectX::DrawRectOutline(const ScreenRectObject& o) {
  if (!device_) return;
  const std::uint32_t c = PackArgb(o.colour);
  // Four connected lines need five points; the last repeats the first to close the outline.
  const ScreenColourVertex v[5] = {
      ScreenPoint(o.topLeft.x, o.topLeft.y, c), ScreenPoint(o.bottomRight.x, o.topLeft.y, c),
      ScreenPoint(o.bottomRight.x, o.bottomRight.y, c), ScreenPoint(o.topLeft.x, o.bottomRight.y, c),
      ScreenPoint(o.topLeft.x, o.topLeft.y, c)};
  DrawScreenVertices(d3d9::Primitive::LineStrip, 4, v, sizeof(ScreenColourVertex),
                     d3d9::fvf::kXyzRhw | d3d9::fvf::kDiffuse);
}

void EngineDirectX::DrawMarker(const MarkerObject& o) {
  if (!device_ || !o.frame) return;
  d3d9::Vec3 p[4] = {{0, 0, 0.5f * o.size.z},
                     {-0.5f * o.size.x, 0, -0.5f * o.size.z},
                     {0.5f * o.size.x, 0, -0.5f * o.size.z},
                     {0, o.size.y, -0.5f * o.size.z}};
  // The four corners of the pyramid are moved into world space here. A world matrix still set on
  // the device would be applied on top of that.
  d3d9::TransformCoordArray(p, ToDeviceMatrix(o.frame->GetWorldMatrix()));
  const int faces[4][3] = {{0, 1, 2}, {0, 3, 1}, {3, 0, 2}, {1, 3, 2}};
  auto shade = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * kMarkerShade); };
  const std::uint32_t first = PackArgb(o.colour);
  const std::uint32_t other =
      (first & 0xFF000000u) | shade(o.colour.r) << 16 | shade(o.colour.g) << 8 | shade(o.colour.b);
  MarkerVertex v[12];
  for (int f = 0; f < 4; ++f) {
    const d3d9::Vec3 &a = p[faces[f][0]], &b = p[faces[f][1]], &c = p[faces[f][2]];
    // The cross product of two edges gives the face normal, and its sign depends on the order of
    // the corners in faces. Corners are not shared between faces, hence 12 vertices, so each face
    // can carry its own normal.
    const d3d9::Vec3 n =
        d3d9::Normalize(d3d9::Cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z}));
    for (int k = 0; k < 3; ++k) {
      const d3d9::Vec3& q = p[faces[f][k]];
      // The first corner of each face has the full colour and the other two the dark one, which
      // shades the marker without a light. A component of 1.0 becomes 32 out of 255 in the dark
      // colour; alpha is kept.
      v[f * 3 + k] = {q.x, q.y, q.z, n.x, n.y, n.z, k == 0 ? first : other};
    }
  }
  DrawScreenVertices(d3d9::Primitive::TriangleList, 4, v, sizeof(MarkerVertex),
                     d3d9::fvf::kXyz | d3d9::fvf::kNormal | d3d9::fvf::kDiffuse);
}

void EngineDirectX::DrawBox(const BoxObject& o) {
  if (!device_) return;
  // Pairs of corner indices: the ring 0 to 3, the ring 4 to 7, then the four edges joining them.
  // Corner i + 4 must therefore lie across from corner i.
  static constexpr int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                        {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  const std::uint32_t c = PackArgb(o.colour);
  ColourVertex v[24];
  for (int e = 0; e < 12; ++e) {
    for (int k = 0; k < 2; ++k) {
      const Vector3& p = o.corners[static_cast<std::size_t>(kEdges[e][k])];
      v[e * 2 + k] = {p.x, p.y, p.z, c};
    }
  }
  DrawScreenVertices(d3d9::Primitive::LineList, 12, v, sizeof(ColourVertex),
                     d3d9::fvf::kXyz | d3d9::fvf::kDiffuse);
}

void EngineDirectX::DrawLine(const LineObject& o) {
  if (!device_) return;
  const ColourVertex v[2] = {{o.p0.x, o.p0.y, o.p0.z, PackArgb(o.colour0)},
                             {o.p1.x, o.p1.y, o.p1.z, PackArgb(o.colour1)}};
  DrawScreenVertices(d3d9::Primitive::LineList, 1, v, sizeof(ColourVertex),
                     d3d9::fvf::kXyz | d3d9::fvf::kDiffuse);
}

void EngineDirectX::DrawCircle(const CircleObject& o) {
  if (!device_) return;
  Matrix rotation;
  // Turning the points with the camera keeps the circle facing the viewer. The camera's
  // translation is removed, as only o.centre may place it.
  if (Camera* camera = engine_->GetCamera()) rotation = camera->GetFrame()->GetWorldMatrix();
  rotation.SetTranslation({0, 0, 0});
  // Opaque, as the OpenGL driver's circle is.
  const std::uint32_t c = 0xFF000000u | (PackArgb(o.colour) & 0xFFFFFFu);
  ColourVertex v[CircleObject::kPoints];
  for (int i = 0; i < CircleObject::kPoints; ++i) {
    const Vector3 q = rotation.TransformVector(o.points[static_cast<std::size_t>(i)]) + o.centre;
    v[i] = {q.x, q.y, q.z, c};
  }
  DrawScreenVertices(d3d9::Primitive::LineStrip, CircleObject::kPoints - 1, v, sizeof(ColourVertex),
                     d3d9::fvf::kXyz | d3d9::fvf::kDiffuse);
}

void EngineDirectX::DrawQuad(const QuadObject& o) {
  if (!device_) return;
  const std::uint32_t c = PackArgb(o.colour);
  ColourVertex v[4];
  for (int i = 0; i < 4; ++i) {
    const Vector3& p = o.corners[static_cast<std::size_t>(i)];
    v[i] = {p.x, p.y, p.z, c};
  }
  // Unlit, in its own colour.
  const std::uint32_t lighting = device_->GetRenderState(RenderState::Lighting);
  // These vertices have no normals for lighting to work with. The earlier setting is put back
  // after the draw, so later shapes are not affected.
  device_->SetRenderState(RenderState::Lighting, 0);
  // The fan starts at corner 0 and makes triangles 0-1-2 and 0-2-3, so the corners must go round
  // the quad in order.
  DrawScreenVertices(d3d9::Primitive::TriangleFan, 2, v, sizeof(ColourVertex),
                     d3d9::fvf::kXyz | d3d9::fvf::kDiffuse);
  device_->SetRenderState(RenderState::Lighting, lighting);
}

void EngineDirectX::DrawShadow(RenderModelNode* node, Light* light) {
  if (!device_ || !node || !light || !node->GetFrame()) return;
  const Matrix nodeWorld = node->GetFrame()->GetWorldMatrix();
  const Vector3 nodePos = nodeWorld.GetTranslation();
  const Matrix lightWorld = light->GetFrame()->GetWorldMatrix();
  float L[4];
  if (light->GetType() == kLightDirectional) {
    // A directional light shines along the third row of its world matrix. The fourth component 0
    // marks a direction, which has no position.
    const Vector3 d = lightWorld.GetRow(2).Normalized();
    L[0] = d.x, L[1] = d.y, L[2] = d.z, L[3] = 0;
  } else {
    const Vector3 d = nodePos - lightWorld.GetTranslation();
    L[0] = d.x, L[1] = d.y, L[2] = d.z, L[3] = 1;
  }
  // The horizontal plane through the node: normal (0, -1, 0).
  const float P[4] = {0, -1, 0, nodePos.y};
  // Builds the matrix that flattens geometry onto the plane: dot on the diagonal minus P[i] *
  // L[j]. With a light straight down, L = (0, -1, 0, 0), and a node at height 2, P = (0, -1, 0, 2)
  // and dot is 1. The y column becomes 0, 0, 0, 2, so each point ends at height 2 with x and z
  // unchanged.
  const float dot = P[0] * L[0] + P[1] * L[1] + P[2] * L[2] + P[3] * L[3];
  float shadow[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) shadow[i * 4 + j] = (i == j ? dot : 0.0f) - P[i] * L[j];
  }
  const std::array<float, 16> w = nodeWorld.To4x4();
  float m[16];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      // With row vectors the left factor acts first, so points go to world space and are then
      // flattened. The other order would flatten in the model's own space.
      for (int k = 0; k < 4; ++k) s += w[static_cast<std::size_t>(i * 4 + k)] * shadow[k * 4 + j];
      m[i * 4 + j] = s;
    }
  }
  SetWorldMatrix(m);
  SetTexture(nullptr);
  // The shadow pass takes its colour from the material: black, half transparent.
  d3d9::Material dark;
  dark.diffuse = {0, 0, 0, kShadowAlpha};
  dark.ambient = {0, 0, 0, kShadowAlpha};
  device_->SetRenderState(RenderState::SpecularEnable, 0);
  device_->SetMaterial(dark);
  for (Mesh* mesh : node->GetMeshes()) {
    if (mesh) mesh->DrawPositionsOnly();
  }
  // Only the world transform is put back. The dark material, the empty texture and the specular
  // setting stay on the device, so the next object has to set its own.
  SetWorldTransform(nullptr);
}

void EngineDirectX::DrawSystemTextW(const wchar_t* text, const Colour& colour, int x, int y) {
  // The narrow copy lives until the end of this method, which covers the draw call that reads it.
  // The check for a device is left to DrawSystemText.
  const std::string narrow = Narrow(text ? text : L"", kNarrowTextCapacity);
  DrawSystemText(narrow.c_str(), colour, x, y);
}

void EngineDirectX::DrawSystemText(const char* text, const Colour& colour, int x, int y) {
  if (!device_ || !systemFont_ || !text) return;
  SetWorldTransform(nullptr);
  const bool opened = EnsureScene();
  // The colour is passed as three bytes, red highest, and the top byte stays zero, so the caller's
  // alpha has no effect on the text.
  systemFont_->DrawText(*device_, text, x, y, Byte(colour.r) << 16 | Byte(colour.g) << 8 | Byte(colour.b));
  CloseScene(opened);
}

// ---------------------------------------------------------------------------- factories

std::unique_ptr<Image> EngineDirectX::CreateImage(Engine& engine) {
  // These factories hand ownership to the caller. What they make belongs with this driver, since
  // SetMaterial and SetTexture cast back to its classes without a check.
  return std::make_unique<ImageDirectX>(&engine);
}
std::unique_ptr<Sprite> EngineDirectX::CreateSprite(Engine& engine) {
  return std::make_unique<SpriteDirectX>(&engine);
}
std::unique_ptr<Font> EngineDirectX::CreateFont(Engine& engine) {
  return std::make_unique<FontDirectX>(&engine);
}
std::unique_ptr<Mesh> EngineDirectX::CreateMesh(Engine& engine) {
  return std::make_unique<MeshDirectX>(&engine);
}
std::unique_ptr<VertexBuffer> EngineDirectX::CreateVertexBuffer(Engine& engine) {
  return std::make_unique<VertexBufferDirectX>(&engine);
}
std::unique_ptr<Texture> EngineDirectX::CreateTexture(Engine& engine) {
  return std::make_unique<TextureDirectX>(&engine);
}
std::unique_ptr<Material> EngineDirectX::CreateMaterial(Engine& engine) {
  return std::make_unique<MaterialDirectX>(&engine);
}
std::unique_ptr<Light> EngineDirectX::CreateLight(Engine& engine) {
  return std::make_unique<LightDirectX>(&engine);
}
std::unique_ptr<LightSet> EngineDirectX::CreateLightSet(Engine& engine) {
  return std::make_unique<LightSetDirectX>(&engine);
}
std::unique_ptr<RenderStates> EngineDirectX::CreateRenderStates(Engine& engine) {
  return std::make_unique<RenderStatesDirectX>(&engine);
}
std::unique_ptr<Camera> EngineDirectX::CreateCamera(Engine& engine) {
  // The camera stores the engine's address and does not own it, so the engine must outlive the
  // camera.
  return std::make_unique<CameraDirectX>(&engine);
}
