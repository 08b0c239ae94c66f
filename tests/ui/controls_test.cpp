// The controls on a null engine: when a button clicks, how a message box takes the
// focus and the keys, how a choice list shows its arrows and its hovered choice.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "core/module.h"
#include "core/vfs.h"
#include "databases/string_manager.h"
#include "support/test_directory.h"
#include "ui/control.h"
#include "ui/message_box.h"
#include "ui/text_layout.h"
#include "ui/text_list.h"
#include "ui_fixture.h"

using uitest::At;

namespace {

// A font's advances are its file's numbers: a hostile font's widths saturate instead of
// wrapping round, so its words still break onto lines of their own.
TEST(TextLayout, HugeAdvancesSaturateTheWidth) {
  FontFileData data;
  data.pages.emplace_back();
  // The range covers the literal's terminating zero too, so the page gets four glyphs, each with
  // the huge last number.
  for (char16_t c : u"ab ")
    data.pages[0].push_back(FontFileGlyph{static_cast<std::uint16_t>(c), 0, 0, 1, 1, 0, 0, 1600000000});
  Font font;
  ASSERT_TRUE(font.LoadFromMemory(WriteFontFile(data), false));
  // Two advances add up to 3200000000, past the int maximum of 2147483647, so a plain int sum
  // would overflow and could pass for a narrow word.
  EXPECT_EQ(TextWidth(font, L"ab"), std::numeric_limits<int>::max());
  // Each letter alone is already wider than 100, yet it is kept whole on its own line, and the
  // space at the break is dropped.
  EXPECT_EQ(WrapText(font, L"a b", 100), (std::vector<std::wstring>{L"a", L"b"}));
}

// A focusable button centred on (320, 240). The tests feed it input events, step it with Update,
// then read the click count and the sounds gathered by the base fixture.
class ButtonTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    button.SetFont(font.get());
    button.SetCaption(L"Start");
    button.SetPosition(320, 240, 0);
    button.SetOverSound("Sounds/Over.wav");
    button.SetClickSound("Sounds/MenuClick.wav");
    button.SetClickHandler([this](Button&) { ++clicks; });
  }
  Button button{engine};
  int clicks = 0;
};

TEST_F(ButtonTest, ClicksOnReleaseOnceAPressWhetherMouseOrEnterAndEvenWithinOneFrame) {
  button.SetFocus(true);
  button.Update(0.01f);
  EXPECT_EQ(sounds, std::vector<std::string>{"Sounds/Over.wav"});

  button.OnLeftButtonDown(At(320, 240));
  button.Update(0.01f);
  EXPECT_EQ(clicks, 0) << "a press alone does not click";
  // "Start" is five glyphs of 10 pixels, so centred on 320 it begins at 295, and at 297 while
  // pressed.
  EXPECT_FLOAT_EQ(button.glyphs()[0].x, 320 - 25 + 2) << "the pressed caption moves by (+2, +2)";
  button.OnLeftButtonUp(At(320, 240));
  button.Update(0.01f);
  EXPECT_EQ(clicks, 1);
  EXPECT_FLOAT_EQ(button.glyphs()[0].x, 320 - 25);

  const std::uint8_t keys[256] = {};
  button.OnKeyDown(kKeyEnter, keys);
  button.OnKeyUp(kKeyEnter, keys);
  button.Update(0.01f);
  // The second update would bring the count to 3 if the finished press were not forgotten after
  // its click.
  button.Update(0.01f);
  EXPECT_EQ(clicks, 2) << "Enter pressed and released between two updates clicks once";
  EXPECT_EQ(sounds,
            (std::vector<std::string>{"Sounds/Over.wav", "Sounds/MenuClick.wav", "Sounds/MenuClick.wav"}));

  button.OnKeyUp(kKeyEnter, keys);
  button.Update(0.01f);
  EXPECT_EQ(clicks, 2) << "a release without a press does nothing";
}

// The pointer is on the button's centre, so it is the missing focus, not the aim, that rejects the
// press.
TEST_F(ButtonTest, WithoutTheFocusNeitherKeysNorClicksPressIt) {
  const std::uint8_t keys[256] = {};
  button.OnKeyDown(kKeyEnter, keys);
  button.OnLeftButtonDown(At(320, 240));
  button.Update(0.01f);
  button.OnLeftButtonUp(At(320, 240));
  button.Update(0.01f);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(ButtonTest, HitRectangleSpansTheGlyphCountTimesTheCharacterWidthEachSideEdgesExcluded) {
  // The hit area is twice as wide as the drawn caption: 5 x 10 pixels to each side of 320, not 50
  // in all.
  button.Update(0);
  // Five glyphs of 10 pixels: 270..370 across, 220..260 down.
  EXPECT_TRUE(button.HitTest(271, 221));
  EXPECT_TRUE(button.HitTest(369, 259));
  EXPECT_FALSE(button.HitTest(270, 240));
  EXPECT_FALSE(button.HitTest(370, 240));
  EXPECT_FALSE(button.HitTest(320, 260));
  button.SetEnabled(false);
  EXPECT_FALSE(button.HitTest(320, 240));
}

TEST_F(ButtonTest, FocusBreathesTowardsAPalerTintAndStaysOpaque) {
  // An alpha pulse over a dark box fell to a dim olive, darker than the plain captions.
  button.SetFocusColour({1, 1, 0, 1});
  button.SetFocus(true);
  // Both start at the opposite end of the range, so the first sample replaces them. The 200 steps
  // make two seconds, which must take in both ends of the pulse.
  float low = 1, high = 0;
  for (int i = 0; i < 200; ++i) {
    button.Update(0.01f);
    const Colour c = button.glyphs()[0].colour;
    ASSERT_FLOAT_EQ(c.a, 1.0f) << "update " << i;
    ASSERT_FLOAT_EQ(c.r, 1.0f) << "update " << i;
    ASSERT_FLOAT_EQ(c.g, 1.0f) << "update " << i;
    low = std::min(low, c.b);
    high = std::max(high, c.b);
  }
  // The float comparison allows only a rounding error, so some update has to land on each end of
  // the swing, not just near it.
  EXPECT_FLOAT_EQ(low, 0.0f) << "the focus colour itself";
  EXPECT_FLOAT_EQ(high, 0.375f) << "the palest tint, still yellow beside white";
  button.SetFocus(false);
  button.Update(0.01f);
  EXPECT_EQ(button.glyphs()[0].colour, (Colour{1, 1, 1, 1})) << "the caption colour without the focus";
}

// Gives the message box a string manager to look its text up in, filled from a file that the
// set-up writes. TearDown releases in reverse: the modules, then the Vfs, then the base. The box
// itself is a member, so it is destroyed only after all of that.
class MessageBoxTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    CreateModule<Vfs>(nullptr, nullptr, std::filesystem::current_path().string() + "/");
    std::vector<StringRecord> texts{{"UIPA03", "Leave the game and go back to the menu now?"}};
    qmtest::WriteBytes("Text.fli", StringManager::Encode(texts));
    strings = &CreateStringManager(modules, 0);
    ASSERT_TRUE(strings->Open("Text.fli"));
  }
  void TearDown() override {
    modules.ReleaseAll();
    ReleaseVfs();
    UiTest::TearDown();
  }
  qmtest::TestDirectory dir;
  ModuleStack modules;
  StringManager* strings = nullptr;
  MessageBox box{engine};
  const std::uint8_t keys[256] = {};
};

TEST_F(MessageBoxTest, OneButtonTakesTheFocusWithoutTheMouseAndEscapeClosesWithIt) {
  box.Prepare(480, "UIPA03", font.get(), 1, 640, 480, nullptr);
  box.SetButtonCaption(0, L"OK");
  box.StartOpening();
  EXPECT_EQ(box.GetResult(), -1);
  // Opening takes a third of a second: 0.2 is short of it, and the next step reaches 0.4. The
  // focus is already set while the box is still growing.
  box.Update(0.2f);
  EXPECT_FALSE(box.shown());
  EXPECT_EQ(box.focusedIndex(), 0);
  box.Update(0.2f);
  EXPECT_TRUE(box.shown()) << "open after a third of a second";
  box.OnKeyDown(kKeyEscape, keys);
  EXPECT_TRUE(box.IsClosed());
  EXPECT_EQ(box.GetResult(), 0);
}

TEST_F(MessageBoxTest, ArrowsWrapRoundTheButtonsAndAClickClosesWithItsIndex) {
  box.Prepare(480, "UIPA03", font.get(), 2, 640, 480, nullptr);
  box.SetButtonCaption(0, L"Leave");
  box.SetButtonCaption(1, L"Stay");
  box.StartOpening();
  box.FocusButton(1);
  // With two buttons, right from 1 wraps to 0 and left from 0 wraps to 1. No update has run since
  // StartOpening, so the arrows work before the box is fully open.
  box.OnKeyDown(kKeyRight, keys);
  EXPECT_EQ(box.focusedIndex(), 0);
  box.OnKeyDown(kKeyLeft, keys);
  EXPECT_EQ(box.focusedIndex(), 1);
  box.OnKeyDown(kKeyLeft, keys);
  EXPECT_EQ(box.focusedIndex(), 0);
  box.OnKeyDown(kKeyEnter, keys);
  box.OnKeyUp(kKeyEnter, keys);
  // Enter goes through a press, a release and this update, whereas Escape in the test above closes
  // the box at once.
  box.Update(0.01f);
  EXPECT_TRUE(box.IsClosed());
  EXPECT_EQ(box.GetResult(), 0);
}

TEST_F(MessageBoxTest, TextWrapsInsideTheBoxAndTheBoxIsCentred) {
  box.Prepare(200, "UIPA03", font.get(), 2, 640, 480, nullptr);
  // 43 characters of 10 pixels in a 181-pixel line: several lines, none wider.
  const ControlRect& r = box.rect();
  // (640 - 200) / 2 = 220 on the left, and 220 + 200 = 420 on the right.
  EXPECT_EQ(r.left, 220);
  EXPECT_EQ(r.right, 420);
  EXPECT_EQ((r.top + r.bottom) / 2, 240);
  // At 18 characters a line the text breaks into "Leave the game and", "go back to the" and "menu
  // now?". The bound is those three lines, 20 pixels and two more line heights; the -1 lets an
  // exact fit pass.
  EXPECT_GT(r.bottom - r.top, 3 * uitest::kLineHeight + 20 + 2 * uitest::kLineHeight - 1);
  for (int i = 0; i < box.buttonCount(); ++i) {
    float x = 0, y = 0, z = 0;
    box.button(i).GetPosition(&x, &y, &z);
    EXPECT_GT(x, r.left);
    EXPECT_LT(x, r.right);
    EXPECT_FLOAT_EQ(y, static_cast<float>(r.bottom - uitest::kLineHeight));
  }
}

// Builds on the message box fixture for its Vfs and string manager; the box goes unused here.
class TextListTest : public MessageBoxTest {
 protected:
  void AddChoices(int count) {
    std::vector<StringRecord> texts;
    for (int i = 0; i < count; ++i)
      texts.push_back({"CH000" + std::to_string(i), "Choice " + std::to_string(i)});
    qmtest::WriteBytes("Choices.fli", StringManager::Encode(texts));
    // A failed assertion here returns from AddChoices only, so the calling test would run on with
    // an empty list.
    ASSERT_TRUE(strings->Open("Choices.fli"));
    list.SetFont(font.get());
    // The order is left, right, top, bottom: a strip 119 pixels high. Items start 10 below its top
    // and take 25 each, so three need 85 and fit, while eight need 210 and do not.
    list.SetRectangle(0, 640, 360, 479);
    for (int i = 0; i < count; ++i) list.AddItem("CH000" + std::to_string(i));
  }
  TextList list{engine};
};

TEST_F(TextListTest, ChoicesThatFitShowNoArrowsAndDoNotScroll) {
  AddChoices(3);
  list.Update(0.1f);
  EXPECT_FALSE(list.upShown());
  EXPECT_FALSE(list.downShown());
  EXPECT_FLOAT_EQ(list.scroll(), 0.0f);
}

TEST_F(TextListTest, TooManyChoicesShowTheDownArrow) {
  AddChoices(8);
  list.Update(0.1f);
  EXPECT_FALSE(list.upShown());
  EXPECT_TRUE(list.downShown());
}

TEST_F(TextListTest, TheHoveredChoiceIsYellowTheOthersGreenAndAClickPicksIt) {
  AddChoices(3);
  // The second item: top 360 + 10 + 20 + 5, one line high, from x = 40.
  list.OnMouseMoveX(At(60, 400));
  // The pointer's x and y arrive as separate events, so both are sent before the update. The
  // second item spans 395 to 415, which takes in y = 400.
  list.OnMouseMoveY(At(60, 400));
  list.Update(0.1f);
  ASSERT_EQ(list.hovered(), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.itemGlyphs(i)[0].colour, i == 1 ? TextList::kHovered : TextList::kNormal) << i;
  }
  EXPECT_EQ(sounds, std::vector<std::string>{"Sounds/Over.wav"});
  list.OnLeftButtonDown(At(60, 400));
  // The pick is there straight after the press, with no release or update, unlike a Button's
  // click.
  EXPECT_EQ(list.GetPicked(), 1);
  EXPECT_EQ(list.GetItem(1), "CH0001");
  EXPECT_EQ(sounds.back(), "Sounds/Click.wav");
  list.Clear();
  // Clearing drops the pick along with the items, so an old index cannot point into a list filled
  // later.
  EXPECT_EQ(list.GetPicked(), -1);
  EXPECT_EQ(list.itemCount(), 0u);
}

}  // namespace
