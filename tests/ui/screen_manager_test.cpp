// The screen stack on a null engine: screens opened during an update wait for the next
// one, only the top screen is drawn and gets the input, finished screens leave the
// stack; the main menu's focus wraps round its four entries.
#include <gtest/gtest.h>

#include "core/vfs.h"
#include "support/test_directory.h"
#include "ui/screen_manager.h"
#include "ui/screens.h"
#include "ui_fixture.h"
#include "world/game.h"

using uitest::At;

namespace {

// Counts what the manager passes on to it, and still runs the base update, so that focus and fades
// work as in a real screen.
class CountingScreen : public Screen {
 public:
  CountingScreen(Engine& engine, int id) : Screen(engine, id) {}
  void Update(float dt) override {
    Screen::Update(dt);
    ++updates;
    if (onUpdate) onUpdate();
  }
  void Render() override { ++renders; }
  void OnKeyDown(int, const std::uint8_t*) override { ++keys; }
  std::function<void()> onUpdate;
  int updates = 0, renders = 0, keys = 0;
};

class ScreenManagerTest : public uitest::UiTest {
 protected:
  // The manager owns the screen, and the reference stays good for the whole test. The id must be
  // new: Register answers null for one already taken, and the result is dereferenced here.
  CountingScreen& Add(int id) {
    return static_cast<CountingScreen&>(*manager.Register(std::make_unique<CountingScreen>(engine, id)));
  }
  // A member of the derived class, so its screens are destroyed before the base fixture's engine
  // they were built with.
  ScreenManager manager;
  const std::uint8_t keys[256] = {};
};

TEST_F(ScreenManagerTest, OpenedScreensJoinAtTheNextUpdateAndOnlyTheTopIsDrawnAndHearsKeys) {
  CountingScreen& game = Add(2);
  CountingScreen& credits = Add(4);
  EXPECT_EQ(manager.Register(std::make_unique<CountingScreen>(engine, 2)), nullptr) << "one screen per id";
  EXPECT_FALSE(manager.Open(9));

  ASSERT_TRUE(manager.Open(2));
  EXPECT_FALSE(manager.IsOpen(2)) << "pending until the next update";
  manager.Update(0.1f);
  EXPECT_TRUE(manager.IsOpen(2));

  // Opened from inside the game screen's update, as a script does.
  game.onUpdate = [&] {
    manager.Open(4);
    game.onUpdate = nullptr;
  };
  manager.Update(0.1f);
  // The request came in the middle of the second update, after the waiting screens had joined, so
  // it has to wait for the third.
  EXPECT_FALSE(manager.IsOpen(4));
  manager.Update(0.1f);
  ASSERT_TRUE(manager.IsOpen(4));
  EXPECT_EQ(manager.Top(), &credits);
  // Screen 2 joined and was updated in the same call, so three manager updates give it 3; screen 4
  // joined in the third and has 1.
  EXPECT_EQ(game.updates, 3) << "the screen below keeps updating";
  EXPECT_EQ(credits.updates, 1);

  manager.Render();
  manager.OnKeyDown(kKeyEnter, keys);
  EXPECT_EQ(credits.renders, 1);
  EXPECT_EQ(credits.keys, 1);
  EXPECT_EQ(game.renders, 0);
  EXPECT_EQ(game.keys, 0);

  ASSERT_TRUE(manager.Close(4));
  manager.Update(0.1f);
  EXPECT_FALSE(manager.IsOpen(4));
  EXPECT_EQ(manager.Top(), &game);
  EXPECT_NE(manager.Find(4), nullptr) << "still registered";
}

TEST_F(ScreenManagerTest, AnOpenedScreenHearsTheInputAtOnceAndStartsWhereThePointerIs) {
  CountingScreen& game = Add(2);
  CountingScreen& credits = Add(4);
  ASSERT_TRUE(manager.Open(2));
  manager.Update(0.1f);
  manager.OnMouseMoveX(At(300, 200));
  manager.OnMouseMoveY(At(300, 200));

  // Not on the stack before the next update, but what the player is about to see.
  ASSERT_TRUE(manager.Open(4));
  // Open handed the last pointer position to the waiting screen; no mouse event has come since.
  EXPECT_EQ(credits.mouseX(), 300) << "not at the top-left corner";
  EXPECT_EQ(credits.mouseY(), 200);
  manager.OnKeyDown(kKeyEscape, keys);
  EXPECT_EQ(credits.keys, 1);
  EXPECT_EQ(game.keys, 0);
  // Closed again before it joined: the input stays with the top.
  manager.Close(4);
  // With the waiting screen gone the key goes to screen 2, which did not get the first one: its
  // count goes from 0 to 1.
  manager.OnKeyDown(kKeyEscape, keys);
  EXPECT_EQ(game.keys, 1);
}

TEST_F(ScreenManagerTest, TheFirstEnabledControlUnderTheMouseTakesTheFocusAndKeepsItWhenTheMouseLeaves) {
  CountingScreen& screen = Add(1);
  Button* buttons[2];
  for (int i = 0; i < 2; ++i) {
    auto button = std::make_unique<Button>(engine);
    button->SetFont(font.get());
    button->SetCaption(L"Item");
    button->SetPosition(320, static_cast<float>(200 + 100 * i), 0);
    buttons[i] = static_cast<Button*>(&screen.AddControl(std::move(button)));
  }
  manager.Open(1);
  manager.Update(0);
  EXPECT_EQ(screen.focus(), buttons[0]) << "opening focuses the first control";
  manager.Update(0);
  screen.OnMouseMoveX(At(330, 305));
  screen.OnMouseMoveY(At(330, 305));
  manager.Update(0);
  EXPECT_EQ(screen.focus(), buttons[1]);
  EXPECT_FALSE(buttons[0]->focused());
  // Only the height changes: at y 5 the pointer is over neither button, and the focus must not
  // fall back to the first.
  screen.OnMouseMoveY(At(330, 5));
  manager.Update(0);
  EXPECT_EQ(screen.focus(), buttons[1]);
}

TEST_F(ScreenManagerTest, FadesReachTheirEndInHalfASecondAndStop) {
  CountingScreen& screen = Add(3);
  screen.FadeOut({1, 1, 1, 1});
  // The level moves by 2 a second: 0.25 s gives 0.5, and a further 0.3 s would give 1.1, so it is
  // held at 1 and the speed is cleared.
  screen.Update(0.25f);
  EXPECT_FLOAT_EQ(screen.fadeLevel(), 0.5f);
  screen.Update(0.3f);
  EXPECT_FLOAT_EQ(screen.fadeLevel(), 1.0f);
  EXPECT_FLOAT_EQ(screen.fadeSpeed(), 0.0f);
  screen.FadeIn({1, 1, 1, 1});
  // 0.6 s is more than the whole way back, 1.2 against 1, so the level stops at 0 instead of going
  // below it.
  screen.Update(0.6f);
  EXPECT_FLOAT_EQ(screen.fadeLevel(), 0.0f);
  EXPECT_FLOAT_EQ(screen.fadeSpeed(), 0.0f);
}

class MainMenuTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Rooted at the working directory, so the bare name "Menu.fnt" written below is found when the
    // menu loads its font.
    CreateModule<Vfs>(nullptr, nullptr, std::filesystem::current_path().string() + "/");
    FontFileData data;
    data.charWidth = uitest::kCharWidth;
    data.lineHeight = uitest::kLineHeight;
    data.pages.emplace_back();
    for (int c = 32; c < 127; ++c) {
      data.pages[0].push_back(
          FontFileGlyph{static_cast<std::uint16_t>(c), 0, 0, 10, 20, 0, 16, uitest::kCharWidth});
    }
    qmtest::WriteBytes("Menu.fnt", WriteFontFile(data));
  }
  void TearDown() override {
    ReleaseVfs();
    UiTest::TearDown();
  }
  qmtest::TestDirectory dir;
  Game game;
};

TEST_F(MainMenuTest, FocusWrapsBothWaysAndTheEntriesAreTheDefaults) {
  // Only the font is set in the project; the captions checked below are those the menu has by
  // itself.
  game.GetProject().mainMenuFont = "Menu.fnt";
  MainMenuScreen menu(engine, game);
  ASSERT_TRUE(menu.Init());
  const wchar_t* captions[] = {L"New game", L"Options", L"Credits", L"Exit"};
  for (int i = 0; i < MainMenuScreen::kButtons; ++i) {
    EXPECT_EQ(menu.button(i).GetCaption(), captions[i]);
    float x = 0, y = 0, z = 0;
    menu.button(i).GetPosition(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, 320);
    EXPECT_FLOAT_EQ(y, static_cast<float>(240 - 40 + 40 * i));
  }
  // Eight characters of the longest caption, 10 pixels each, either side of the middle.
  EXPECT_EQ(menu.panel().left, 240);
  EXPECT_EQ(menu.panel().right, 400);
  // The entries stand at y 200, 240, 280 and 320; the panel reaches 20 above the first and 20
  // below the last.
  EXPECT_EQ(menu.panel().top, 180);
  EXPECT_EQ(menu.panel().bottom, 340);

  const std::uint8_t keys[256] = {};
  ASSERT_TRUE(menu.Open());
  EXPECT_EQ(menu.focus(), &menu.button(0));
  menu.OnKeyDown(kKeyUp, keys);
  EXPECT_EQ(menu.focus(), &menu.button(3)) << "up from the first entry wraps to Exit";
  menu.OnKeyDown(kKeyDown, keys);
  EXPECT_EQ(menu.focus(), &menu.button(0)) << "down from Exit wraps to the first entry";
  menu.OnKeyDown(kKeyDown, keys);
  EXPECT_EQ(menu.focus(), &menu.button(1));
}

TEST_F(MainMenuTest, AMissingFontFailsTheStart) {
  game.GetProject().mainMenuFont = "Missing.fnt";
  MainMenuScreen menu(engine, game);
  // Init loads the font by the project's name for it, so the name has to be set before; a failed
  // load makes it answer false.
  EXPECT_FALSE(menu.Init());
}

}  // namespace
