/*
 * Checks how a 640x480 frame is fitted into a drawable, first as plain arithmetic and then on live
 * SDL windows. The parameterised cases need no window. The fixture's tests each create their own
 * Window, change it and compare what it answers with what SDL reports for its native handle. The
 * current game window and the queue of pending input are reached through platform::detail and
 * outlive any one test, so tests that care about events drain first, and those that send input
 * clear the queue when done.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include "platform/sdl_internal.h"

namespace {

using platform::FitFrame;
using platform::Viewport;
using platform::Window;
using platform::WindowConfig;

struct FitCase {
  const char* name;
  int drawableWidth, drawableHeight;
  Viewport expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FitCase. A failing case then prints its name and not the raw bytes of the struct.
void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.name;
}

class FitFrameTest : public testing::TestWithParam<FitCase> {};

// The smaller of the two ratios sets the scale. For 1920x1080 they are 3 and 2.25, so the frame
// becomes 1440x1080 and x is (1920 - 1440) / 2 = 240.
TEST_P(FitFrameTest, KeepsRatioCentred) {
  const FitCase& c = GetParam();
  Viewport v = FitFrame(c.drawableWidth, c.drawableHeight, 640, 480);
  EXPECT_EQ(v.x, c.expected.x);
  EXPECT_EQ(v.y, c.expected.y);
  EXPECT_EQ(v.width, c.expected.width);
  EXPECT_EQ(v.height, c.expected.height);
}

// OddRemainder leaves 361 spare columns, and half of that rounds down to 180. Empty has no area to
// fit into, and the expected answer is the frame at its own size, not a zero-sized viewport. The
// names become part of the test names, so they must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(Drawables, FitFrameTest,
                         testing::Values(FitCase{"Exact", 640, 480, {0, 0, 640, 480}},
                                         FitCase{"Wide1080p", 1920, 1080, {240, 0, 1440, 1080}},
                                         FitCase{"Tall5by4", 1280, 1024, {0, 32, 1280, 960}},
                                         FitCase{"SameRatioLarger", 1024, 768, {0, 0, 1024, 768}},
                                         FitCase{"Ultrawide", 3440, 1440, {760, 0, 1920, 1440}},
                                         FitCase{"OddRemainder", 1001, 480, {180, 0, 640, 480}},
                                         FitCase{"Empty", 0, 0, {0, 0, 640, 480}}),
                         [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

class WindowTest : public testing::Test {
 protected:
  // Pumping moves input into the pending queue, so the queue can only be emptied after the last
  // event is handled.
  static void Drain() {
    while (platform::PumpOneEvent()) {
    }
    platform::detail::PendingInputEvents().clear();
  }
};

TEST_F(WindowTest, WindowedStarts640x480ResizableCentredAtTheTopAndHiddenUntilShown) {
  std::unique_ptr<Window> window = Window::Create(WindowConfig{});
  ASSERT_TRUE(window) << SDL_GetError();
  SDL_Window* native = static_cast<SDL_Window*>(window->native());
  EXPECT_EQ(platform::detail::GameWindow(), native);
  Uint32 flags = SDL_GetWindowFlags(native);
  EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
  EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE) << "the player may size the window";
  EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);
  EXPECT_FALSE(flags & SDL_WINDOW_OPENGL);
  EXPECT_FALSE(window->visible());
  EXPECT_TRUE(SDL_IsScreenSaverEnabled() == SDL_FALSE) << "the screen saver may start during play";

  int w = 0, h = 0;
  SDL_GetWindowSize(native, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);

  window->Show();
  EXPECT_TRUE(window->visible());
  EXPECT_FALSE(SDL_GetWindowFlags(native) & SDL_WINDOW_HIDDEN);
  // The display's origin need not be (0, 0) on a desktop with several screens, so the expected
  // position is taken relative to its bounds.
  SDL_Rect screen{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);
  int x = 0, y = 0;
  SDL_GetWindowPosition(native, &x, &y);
  EXPECT_EQ(x, screen.x + (screen.w - 640) / 2);
  EXPECT_EQ(y, screen.y);

  Viewport v = window->FrameViewport();
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.y, 0);
  EXPECT_EQ(v.width, 640);
  EXPECT_EQ(v.height, 480);
  // At scale 1 with no bars the mapping is the identity, and fractions of a pixel must survive it.
  float fx = 0, fy = 0;
  window->WindowToFrame(320.5f, 10.0f, &fx, &fy);
  EXPECT_FLOAT_EQ(fx, 320.5f);
  EXPECT_FLOAT_EQ(fy, 10.0f);

  window.reset();
  EXPECT_EQ(platform::detail::GameWindow(), nullptr);
}

TEST_F(WindowTest, FullScreenIsDesktopWideWithTheFrameFitted) {
  WindowConfig config;
  config.fullscreen = true;
  std::unique_ptr<Window> window = Window::Create(config);
  ASSERT_TRUE(window) << SDL_GetError();
  SDL_Window* native = static_cast<SDL_Window*>(window->native());
  // This SDL constant holds more than one bit, including the plain full-screen bit, so only
  // comparing the whole masked value tells the desktop mode from an exclusive one.
  EXPECT_EQ(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN_DESKTOP,
            Uint32(SDL_WINDOW_FULLSCREEN_DESKTOP));
  window->Show();
  Drain();

  int dw = 0, dh = 0;
  // Viewports are in pixels while WindowToFrame takes window units. The two differ on a scaled
  // display, hence both sizes are read here.
  SDL_GetWindowSizeInPixels(native, &dw, &dh);
  Viewport expected = FitFrame(dw, dh, 640, 480);
  Viewport v = window->FrameViewport();
  EXPECT_EQ(v.x, expected.x);
  EXPECT_EQ(v.y, expected.y);
  EXPECT_EQ(v.width, expected.width);
  EXPECT_EQ(v.height, expected.height);

  // The centre of the drawable is the centre of the frame; the frame's corner is (0, 0).
  int ww = 0, wh = 0;
  SDL_GetWindowSize(native, &ww, &wh);
  float fx = 0, fy = 0;
  window->WindowToFrame(ww / 2.0f, wh / 2.0f, &fx, &fy);
  EXPECT_NEAR(fx, 320.0f, 1.0f);
  EXPECT_NEAR(fy, 240.0f, 1.0f);
  // ww / dw and wh / dh turn the viewport's pixel corner back into window units.
  window->WindowToFrame(float(v.x) * ww / dw, float(v.y) * wh / dh, &fx, &fy);
  EXPECT_NEAR(fx, 0.0f, 0.01f);
  EXPECT_NEAR(fy, 0.0f, 0.01f);
}

TEST_F(WindowTest, AResizedWindowLetterboxesTheFrameAndMapsThePointerIntoIt) {
  std::unique_ptr<Window> window = Window::Create(WindowConfig{});
  ASSERT_TRUE(window);
  window->Show();
  // The ratios are 1000 / 640 = 1.5625 and 600 / 480 = 1.25. The smaller wins, giving 800x600 with
  // bars of 100 on the left and right.
  window->SetClientSize(1000, 600);
  Drain();
  const Viewport v = window->FrameViewport();
  EXPECT_EQ(v.x, 100);
  EXPECT_EQ(v.y, 0);
  EXPECT_EQ(v.width, 800);
  EXPECT_EQ(v.height, 600);
  float fx = 0, fy = 0;
  // (500 - 100) / 1.25 = 320 and 300 / 1.25 = 240.
  window->WindowToFrame(500, 300, &fx, &fy);
  EXPECT_FLOAT_EQ(fx, 320);
  EXPECT_FLOAT_EQ(fy, 240);
  window->WindowToFrame(100 + 1.25f * 17, 1.25f * 400, &fx, &fy);
  EXPECT_FLOAT_EQ(fx, 17) << "the same picture pixel at any size";
  EXPECT_FLOAT_EQ(fy, 400);
}

TEST_F(WindowTest, TheLiveWindowGoesFullScreenAndBackToTheFrameSize) {
  std::unique_ptr<Window> window = Window::Create(WindowConfig{});
  ASSERT_TRUE(window);
  window->Show();
  SDL_Window* native = static_cast<SDL_Window*>(window->native());
  ASSERT_TRUE(window->SetFullscreen(true));
  EXPECT_TRUE(window->IsFullscreen());
  EXPECT_EQ(window->native(), native) << "the same window, its surface kept";
  EXPECT_TRUE(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  ASSERT_TRUE(window->SetFullscreen(false));
  Drain();
  EXPECT_FALSE(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN);
  int w = 0, h = 0;
  SDL_GetWindowSize(native, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

TEST_F(WindowTest, RecreateReplacesTheNativeWindowAndKeepsItShown) {
  std::unique_ptr<Window> window = Window::Create(WindowConfig{});
  ASSERT_TRUE(window);
  window->Show();
  WindowConfig fullscreen;
  fullscreen.fullscreen = true;
  ASSERT_TRUE(window->Recreate(fullscreen));
  SDL_Window* native = static_cast<SDL_Window*>(window->native());
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(platform::detail::GameWindow(), native);
  EXPECT_TRUE(window->config().fullscreen);
  EXPECT_TRUE(window->visible());
  EXPECT_TRUE(SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  EXPECT_FALSE(SDL_GetWindowFlags(native) & SDL_WINDOW_HIDDEN);
}

TEST_F(WindowTest, PumpIgnoresQuitAndCloseAndQueuesInput) {
  std::unique_ptr<Window> window = Window::Create(WindowConfig{});
  ASSERT_TRUE(window);
  window->Show();
  Drain();
  EXPECT_FALSE(platform::PumpOneEvent()) << "an event waits although none was sent";

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window->native()));
  SDL_PushEvent(&close);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  SDL_PushEvent(&key);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.text[0] = 'a';
  SDL_PushEvent(&text);

  // All four events count as handled, though only the key and the text reach the pending queue.
  int handled = 0;
  while (platform::PumpOneEvent()) ++handled;
  EXPECT_EQ(handled, 4);
  auto& pending = platform::detail::PendingInputEvents();
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].type, Uint32(SDL_KEYDOWN));
  EXPECT_EQ(pending[0].key.keysym.scancode, SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(pending[1].type, Uint32(SDL_TEXTINPUT));
  EXPECT_NE(window->native(), nullptr) << "a close request destroyed the window";
  // With no buffer, peeking just counts the matching events, so 0 shows that the quit request has
  // left SDL's queue too.
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 0);
  pending.clear();
}

TEST_F(WindowTest, UntakenInputIsBoundedOldestDropped) {
  std::unique_ptr<Window> window = Window::Create(WindowConfig{});
  ASSERT_TRUE(window);
  Drain();
  constexpr int kSent = 5000;
  for (int i = 0; i < kSent; ++i) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = i;
    SDL_PushEvent(&motion);
    // Pumping after each push keeps SDL's own queue short, so the limit being measured is that of
    // the pending queue.
    while (platform::PumpOneEvent()) {
    }
  }
  auto& pending = platform::detail::PendingInputEvents();
  ASSERT_EQ(pending.size(), 4096u);
  // x carries the event's number: of 0 to 4999 the first 904 are gone, and 904 to 4999 remain in
  // order.
  EXPECT_EQ(pending.front().motion.x, kSent - 4096);
  EXPECT_EQ(pending.back().motion.x, kSent - 1);
  pending.clear();
}

}  // namespace
