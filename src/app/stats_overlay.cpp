/*
 * Samples the engine's frame rate and counters in Update and prints the kept values in Draw, so a
 * Draw without a fresh Update repeats the old numbers. A part is sampled and printed only while it
 * is switched on. Without an engine both steps do nothing.
 */
#include "app/stats_overlay.h"

#include <cwchar>

#include "core/module.h"

namespace {

constexpr Colour kTextColour{1, 1, 0, 1};
constexpr Colour kShadowColour{0, 0, 0, 1};
constexpr int kLeft = 1;
constexpr int kTop = 1;
constexpr std::size_t kLineCapacity = 256;
constexpr const wchar_t* kRule = L"-------------------------";

}  // namespace

void StatsOverlay::Update() {
  if (!engine_) return;
  if (showFps_) fps_ = engine_->GetFramesPerSecond();
  if (showEngine_) engine_->GetStats(&counters_);
}

void StatsOverlay::PrintShadowed(int y, const wchar_t* text) const {
  // The text is passed as an argument of %ls, so a percent sign in it is printed and not read as a
  // format.
  engine_->PrintW(kLeft + 1, y + 1, kShadowColour, L"%ls", text);
  engine_->PrintW(kLeft, y, kTextColour, L"%ls", text);
}

void StatsOverlay::Draw() {
  if (!engine_ || (!showFps_ && !showEngine_)) return;
  int charWidth = 0, g = 0;
  engine_->GetSystemCharSize(&charWidth, &g);
  wchar_t line[kLineCapacity];
  int y = kTop;
  if (showFps_) {
    std::swprintf(line, kLineCapacity, L"FPS %.2f", static_cast<double>(fps_));
    PrintShadowed(y, line);
    PrintShadowed(y + g, kRule);
    // The rate and the rule take two rows: with g at 16 the engine part starts at 1 + 32 = 33, and
    // without the rate at 1.
    y += 2 * g;
  }
  if (!showEngine_) return;
  const auto& c = counters_;
  // Drawn over queued, pass by pass.
  const struct {
    // Serves as the swprintf format, so it must hold exactly two %d, the drawn count first.
    const wchar_t* label;
    // Indices into the counters, not the counts themselves.
    int drawn, queued;
  } passes[] = {
      {L"  Opaque objects:        %d / %d", kStatOpaqueDrawn, kStatOpaqueQueued},
      {L"  Alpha objects:         %d / %d", kStatAlphaDrawn, kStatAlphaQueued},
      {L"  Sky objects:           %d / %d", kStatSkyDrawn, kStatSkyQueued},
      {L"  Glow pools:            %d / %d", kStatGlowDrawn, kStatGlowQueued},
      {L"  Screen objects:        %d / %d", kStatScreenDrawn, kStatScreenQueued},
      {L"  Vertex buffer objects: %d / %d", kStatVertexBufferDrawn, kStatVertexBufferQueued},
  };
  PrintShadowed(
      y, engine_->GetDriverType() == DriverType::OpenGL ? L"- Engine [OpenGL] -" : L"- Engine [DirectX] -");
  y += g;
  std::swprintf(line, kLineCapacity, L"Objects send:            %d", static_cast<int>(c[kStatSubmitted]));
  PrintShadowed(y, line);
  y += g;
  for (const auto& pass : passes) {
    std::swprintf(line, kLineCapacity, pass.label, static_cast<int>(c[pass.drawn]),
                  static_cast<int>(c[pass.queued]));
    PrintShadowed(y, line);
    y += g;
  }
  PrintShadowed(y, kRule);
}

StatsOverlay* GetStatsOverlay() {
  return GetModule<StatsOverlay>();
}

StatsOverlay& CreateStatsOverlay(ModuleStack& owner, Engine* engine) {
  return owner.Start<StatsOverlay>({}, engine);
}
