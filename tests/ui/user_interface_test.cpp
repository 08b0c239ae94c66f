// The in-game interface on a null engine, with real entity, string and script
// databases: verbs and use-with, what a click starts, the cursor it shows, the
// inventory bar's slide and layout, the choices and message boxes, the action line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/module.h"
#include "core/vfs.h"
#include "databases/entity_manager.h"
#include "databases/string_manager.h"
#include "scripting/script_manager.h"
#include "support/test_directory.h"
#include "ui/user_interface.h"
#include "ui_fixture.h"
#include "world/game_scene_manager.h"
#include "world/project.h"

using uitest::At;

namespace {

// Joins real string, entity and script databases to the interface on the null engine. SetUp writes
// the files these need and builds a 640 by 480 interface with the verb on "look"; the tests drive
// it by mouse and key events and read back its state, with Update() in between where a result is
// worked out per frame.
class UserInterfaceTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    CreateModule<Vfs>(nullptr, nullptr, std::filesystem::current_path().string() + "/");
    // Sprites and fonts come from the engine's dictionaries.
    ASSERT_TRUE(engine.InitEngine(EngineSettings{}));
    std::filesystem::create_directories("Fonts");
    FontFileData data;
    data.charWidth = uitest::kCharWidth;
    data.lineHeight = uitest::kLineHeight;
    data.pages.emplace_back();
    for (int c = 32; c < 127; ++c) {
      data.pages[0].push_back(FontFileGlyph{static_cast<std::uint16_t>(c), 0, 0, uitest::kCharWidth,
                                            uitest::kLineHeight, 0, 16, uitest::kCharWidth});
    }
    qmtest::WriteBytes("Fonts/Arial.fnt", WriteFontFile(data));
    qmtest::WriteBytes("Fonts/Speech.fnt", WriteFontFile(data));
    project.speechFont = "Fonts/Speech.fnt";

    std::vector<StringRecord> texts{{"ENKY01", "Key"},
                                    {"ENLA01", "Lamp"},
                                    {"ENRO01", "Rope"},
                                    {"ENLO01", "Old Farmer Joe"},
                                    {"ENLN01", "Abcdefghijklmnop"},
                                    {"DLGA01", "Yes"},
                                    {"DLGB01", "No"},
                                    {"MBOX01", "Sure?"},
                                    {"MBOK01", "OK"}};
    qmtest::WriteBytes("Text.fli", StringManager::Encode(texts));
    ASSERT_TRUE(CreateStringManager(modules, 0).Open("Text.fli"));

    std::vector<EntityRecord> records{
        {"Hero", {}, "", 1, {}, "", 1},
        {"Key", TextRef::FromId("ENKY01"), "", 1, {}, "Gfx/Key.png", 2},
        {"Lamp", TextRef::FromId("ENLA01"), "", 1, {}, "Gfx/Lamp.png", 1},
        {"Rope", TextRef::FromId("ENRO01"), "", 1, {}, "", 1},
        {"Joe", TextRef::FromId("ENLO01"), "", 1, {}, "", 1},
        {"Long", TextRef::FromId("ENLN01"), "", 1, {}, "", 1},
    };
    ASSERT_TRUE(entities.LoadFromMemory(EntityManager::Encode(records)));

    for (const char* file :
         {"Key_Use.sc", "Default_Look.sc", "Default_Walk.sc", "Default_Use.sc", "Default_Talk.sc"})
      std::ofstream(file) << "-- started by the interface\n";
    // "Key" has a use script and nothing else, so a look at it has to fall back to Default_Look.
    scripts.GetDatabase().records() = {{2, "Key", "Key_Use.sc"},
                                       {7, "LOOK", "Default_Look.sc"},
                                       {7, "WALK", "Default_Walk.sc"},
                                       {7, "USE", "Default_Use.sc"},
                                       {7, "TALK", "Default_Talk.sc"}};
    scripts.SetScriptFolder("");
    Start(640);
  }
  // The interface goes first, while the engine, the string module and the file system it was built
  // on still stand.
  void TearDown() override {
    ui.reset();
    engine.StopEngine();
    modules.ReleaseAll();
    ReleaseVfs();
    UiTest::TearDown();
  }

  // Replaces the interface with one of the given width over the same databases. The scene manager
  // is left null; tests with a scene call SetServices again with their own.
  void Start(int screenWidth) {
    ui = std::make_unique<UserInterface>(engine, project, screenWidth, 480);
    ui->SetServices({&entities, nullptr, &scripts});
    ASSERT_TRUE(ui->Init());
  }
  // Adds to what Hero already owns, so a second call with the same three names makes six items.
  // The owner is named after the adding, so the bar gets the full list.
  void Own(const std::vector<std::string>& items) {
    for (const std::string& item : items) entities.AddOwned(entities.Find("Hero"), item);
    ui->SetInventoryEntity("Hero");
  }
  void Move(int x, int y) {
    ui->OnMouseMoveX(At(x, y));
    ui->OnMouseMoveY(At(x, y));
  }
  // The position in the button events is a dummy: the click acts where the last Move left the
  // pointer.
  void Click() {
    ui->OnLeftButtonDown(At(0, 0));
    ui->OnLeftButtonUp(At(0, 0));
  }
  void RightClick() {
    ui->OnRightButtonDown(At(0, 0));
    ui->OnRightButtonUp(At(0, 0));
  }
  // The cursor on the top row until the bar is all the way down.
  void OpenBar() {
    Move(320, 0);
    // At most 100 steps of 0.05 s, five seconds, so that a bar that never opens ends in the failed
    // check below and not in an endless loop.
    for (int i = 0; i < 100 && (ui->GetInventoryBar().offset() < InventoryBar::kDepth ||
                                ui->GetInventoryBar().IsOpening());
         ++i)
      ui->Update(0.05f);
    ASSERT_FLOAT_EQ(ui->GetInventoryBar().offset(), InventoryBar::kDepth);
  }
  // The cursor on item i of the open bar, the hover seen by an update.
  void HoverItem(int i) {
    // The rectangles move with the bar, so OpenBar must have run to its end first.
    const ControlRect& r = ui->GetInventoryBar().items()[static_cast<std::size_t>(i)].rect;
    Move((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ui->Update(0.01f);
  }
  // Nothing in the tests runs the scripts, so those started stay in the list in the order of
  // starting; a later check has to name the earlier ones too.
  std::vector<std::string> Started() const {
    std::vector<std::string> names;
    for (const auto& script : scripts.GetScripts()) names.push_back(script->GetName());
    return names;
  }
  // The texture name a cursor file loads as; empty for no cursor.
  std::string Cursor(const char* file) {
    if (!file) return {};
    Sprite* sprite = engine.LoadSprite(file);
    std::string name = sprite && sprite->GetName() ? sprite->GetName() : "";
    engine.ReleaseSprite(sprite);
    return name;
  }
  std::string CurrentCursor() const {
    Sprite* sprite = ui->CurrentCursor();
    return sprite && sprite->GetName() ? sprite->GetName() : "";
  }

  qmtest::TestDirectory dir;
  ModuleStack modules;
  Project project;
  EntityManager entities;
  ScriptManager scripts;
  std::unique_ptr<UserInterface> ui;
  const std::uint8_t keys[256] = {};
};

TEST_F(UserInterfaceTest, FourRightClicksComeBackToTheVerbAndCancelAPendingUseWith) {
  std::vector<int> verbs;
  for (int i = 0; i < 4; ++i) {
    RightClick();
    verbs.push_back(ui->verb());
  }
  // The round is look, walk, use, talk: four clicks from "look" end on "look", and two give "use".
  EXPECT_EQ(verbs, (std::vector<int>{kVerbWalk, kVerbUse, kVerbTalk, kVerbLook}));

  Own({"Key"});
  OpenBar();
  RightClick();
  RightClick();
  HoverItem(0);
  Click();
  ASSERT_TRUE(ui->useWithPending());
  // A full round brings "use" back, but the key armed before it must not come back with it.
  for (int i = 0; i < 4; ++i) RightClick();
  EXPECT_EQ(ui->verb(), kVerbUse);
  EXPECT_FALSE(ui->useWithPending());
  EXPECT_EQ(ui->useWithIcon(), nullptr);
  EXPECT_EQ(CurrentCursor(), Cursor("Gfx/Cursor01.png")) << "the use cursor, not the item";
  RightClick();
  EXPECT_EQ(ui->verb(), kVerbTalk);
  // A script holding the input (a line being spoken) does not swallow the clicks: the
  // verb is the one clicked to once the line is over. A paused game keeps its verb.
  ui->SetInputEnabled(false);
  RightClick();
  EXPECT_EQ(ui->verb(), kVerbLook);
  ui->SetPaused(true);
  RightClick();
  EXPECT_EQ(ui->verb(), kVerbLook) << "no verb change while paused";
}

TEST_F(UserInterfaceTest, UseWithArmsOnTheFirstEntityWaitsOverTheFloorAndStartsItsScriptOnTheSecond) {
  Own({"Key", "Lamp"});
  OpenBar();
  RightClick();
  RightClick();
  HoverItem(0);
  Click();
  EXPECT_TRUE(ui->useWithPending());
  EXPECT_TRUE(Started().empty()) << "arming starts nothing";
  EXPECT_EQ(ui->useWithIcon(), ui->GetInventoryBar().items()[0].icon) << "the key's icon on the cursor";
  EXPECT_EQ(ui->CurrentCursor(), ui->useWithIcon());
  EXPECT_FLOAT_EQ(ui->CursorColour().a, UserInterface::kUseWithIconAlpha);
  EXPECT_EQ(ui->ActionText(), L"use Key con ");

  // Down on the floor: the bar goes up, a click there keeps the key waiting.
  Move(320, 300);
  // 40 steps of 0.05 s give the bar two seconds to go up, so the click lands on the floor and not
  // on the bar.
  for (int i = 0; i < 40; ++i) ui->Update(0.05f);
  ASSERT_FALSE(ui->GetInventoryBar().IsOpen());
  Click();
  EXPECT_TRUE(ui->useWithPending());
  EXPECT_TRUE(Started().empty()) << Started().front();

  OpenBar();
  HoverItem(1);
  EXPECT_EQ(ui->GetSecondEntity(), entities.Find("Lamp"));
  EXPECT_EQ(ui->ActionText(), L"use Key con Lamp");
  HoverItem(0);
  EXPECT_EQ(ui->GetSecondEntity(), -1) << "the first entity is no second one";
  HoverItem(1);
  Click();
  EXPECT_FALSE(ui->useWithPending());
  EXPECT_EQ(ui->GetSecondEntityName(), "Lamp");
  // It is the first entity's use script that starts; the second entity's name stays set after the
  // pending state is gone, so it can still be asked for.
  EXPECT_EQ(Started(), std::vector<std::string>{"Key_Use"});
}

TEST_F(UserInterfaceTest, AClickOnTheBarsBackgroundStartsNoDefaultScriptAClickOnTheFloorDoes) {
  Own({"Key"});
  OpenBar();
  // At y 40 the pointer is on the open bar but to the right of its one item, which starts at x
  // 100. No entity is hovered there, just as over the floor, so the bar itself has to stop the
  // click.
  Move(600, 40);
  ui->Update(0.01f);
  ASSERT_EQ(ui->GetHoverEntity(), -1);
  Click();
  EXPECT_TRUE(Started().empty()) << Started().front();
  Move(600, 300);
  ui->Update(0.01f);
  Click();
  EXPECT_EQ(Started(), std::vector<std::string>{"Default_Look"});
}

TEST_F(UserInterfaceTest, AnImageAreaOfTheCurrentCameraStartsItsVerbScriptOrTheVerbsDefault) {
  GameSceneManager scenes;
  SceneLoader& scene = scenes.GetSceneLoader();
  // Covers the whole picture and is added first, but belongs to camera 5; it shows that areas of
  // another camera are passed over.
  scene.NewImageArea("Other camera", 5, 0.0f, 0.0f, 1.0f, 1.0f);
  // On 640 by 480 the fractions 0.5 to 0.75 give x 320 to 480 and y 240 to 360; the cases try two
  // opposite corners and a point one pixel outside on each axis.
  ImageArea* door = scene.NewImageArea("Door", scenes.GetCamera(), 0.5f, 0.5f, 0.75f, 0.75f);
  door->actions[kVerbLook] = "Key";  // the look script of that name: there is none
  door->actions[kVerbUse] = "Key";
  ui->SetServices({&entities, &scenes, &scripts});
  struct Case {
    int x, y;
    bool hit;
  };
  for (const Case& c :
       {Case{320, 240, true}, Case{480, 360, true}, Case{319, 240, false}, Case{320, 361, false}}) {
    Move(c.x, c.y);
    ui->Update(0.01f);
    EXPECT_EQ(ui->GetHoverArea(), c.hit ? door : nullptr) << c.x << "," << c.y << ": edges included";
  }
  Move(400, 300);
  ui->Update(0.01f);
  Click();
  EXPECT_EQ(Started(), std::vector<std::string>{"Default_Look"})
      << "no look script for the action: the default";
  // Two clicks go from "look" by "walk" to "use"; the pointer has not moved, so the door is still
  // the hovered area.
  RightClick();
  RightClick();
  Click();
  EXPECT_EQ(Started(), (std::vector<std::string>{"Default_Look", "Key_Use"}))
      << "the use script of the action";
  EXPECT_GT(ui->cursorScale(), 0.0f);
  EXPECT_NE(ui->pulseSpeed(), 0.0f) << "the cursor pulses over an area";
}

TEST_F(UserInterfaceTest, AFadeInGivesThePlayerTheControlsBack) {
  GameSceneManager scenes;
  // The fades are asked of the scene manager alone; the interface learns of them through the
  // services set here.
  ui->SetServices({&entities, &scenes, &scripts});
  ui->SetInputEnabled(false);
  scenes.FadeOut();
  EXPECT_FALSE(ui->IsInputEnabled());
  scenes.FadeIn();
  EXPECT_TRUE(ui->IsInputEnabled());
}

TEST_F(UserInterfaceTest, TheCursorHidesWithoutInputButThePointerShowsOverABoxOrTheChoices) {
  struct Case {
    const char* name;
    bool input;
    int up;  // 0 nothing, 1 choices, 2 a message box
    const char* cursor;
  };
  const Case cases[] = {
      {"verb", true, 0, "Gfx/Cursor04.png"},           {"no input", false, 0, nullptr},
      {"choices", false, 1, "Gfx/Cursor05.png"},       {"box", false, 2, "Gfx/Cursor05.png"},
      {"box with input", true, 2, "Gfx/Cursor05.png"},
  };
  for (const Case& c : cases) {
    // Takes down the choices or box of the case before, so that each one starts with nothing up.
    ui->ResetState();
    ui->SetInputEnabled(c.input);
    if (c.up == 1) {
      ui->AddChoice(TextRef::FromId("DLGA01"));
      ui->SetMode(kModeChoosing);
    }
    if (c.up == 2) ui->ShowMessageBox({TextRef::FromId("MBOX01"), TextRef::FromId("MBOK01")});
    ui->Update(0.01f);
    EXPECT_EQ(CurrentCursor(), Cursor(c.cursor)) << c.name;
    EXPECT_EQ(!ui->ActionText().empty(), c.input && c.up == 0) << c.name << ": the action line";
  }
}

TEST_F(UserInterfaceTest, ThreeItemsSitAtTheirStepsWithoutArrowsSixScrollByOne) {
  Own({"Key", "Lamp", "Rope"});
  OpenBar();
  const auto& items = ui->GetInventoryBar().items();
  ASSERT_EQ(items.size(), 3u);
  std::vector<int> lefts;
  for (const auto& item : items) lefts.push_back(item.rect.left);
  EXPECT_EQ(lefts, (std::vector<int>{100, 174, 248}));
  EXPECT_EQ(items[0].rect.top, 10) << "items hang 10 pixels below the bar's top once it is down";
  EXPECT_FALSE(ui->GetInventoryBar().leftArrowShown());
  EXPECT_FALSE(ui->GetInventoryBar().rightArrowShown());
  EXPECT_NE(items[2].icon, items[0].icon) << "without an icon of its own an item shows the plain one";

  // The same three again: duplicates are kept as items of their own, which makes six, one more
  // than the bar shows.
  Own({"Key", "Lamp", "Rope"});
  InventoryBar& bar = ui->GetInventoryBar();
  ASSERT_EQ(bar.items().size(), 6u);
  EXPECT_FALSE(bar.leftArrowShown());
  EXPECT_TRUE(bar.rightArrowShown());
  // A short click on the right arrow scrolls one item; the last five stay in view.
  for (int click = 0; click < 2; ++click) {
    Move(478, 42);
    ui->Update(0.01f);
    ui->OnLeftButtonDown(At(478, 42));
    ui->Update(0.01f);
    ui->OnLeftButtonUp(At(478, 42));
    ui->Update(0.01f);
  }
  // Six items less the five in view leave 1 as the furthest start, so the second click changes
  // nothing.
  EXPECT_EQ(bar.firstVisible(), 1);
  EXPECT_TRUE(bar.leftArrowShown());
  EXPECT_FALSE(bar.rightArrowShown());
  // The sixth item stands in the fifth place: 100 + 74 * 4 = 396.
  EXPECT_EQ(bar.items()[5].rect.left, 100 + 74 * 4);
}

TEST_F(UserInterfaceTest, TheBarOpensOnlyOnTheTopRowSpeedsUpAndClosesBelowItsDepth) {
  InventoryBar& bar = ui->GetInventoryBar();
  Move(320, 1);
  ui->Update(0.1f);
  EXPECT_FALSE(bar.IsOpen());
  Move(320, 0);
  ui->Update(0.1f);
  EXPECT_TRUE(bar.IsOpening());
  EXPECT_FLOAT_EQ(bar.offset(), 1.0f) << "10 pixels a second at the start";
  ui->Update(0.1f);
  // The bar moves at the old speed and gains speed afterwards: the first step gives 0.1 * 10 = 1
  // and leaves the speed at 10 + 0.1 * 800 = 90, the second adds 9, to 10.
  EXPECT_FLOAT_EQ(bar.offset(), 1.0f + 0.1f * (10.0f + 80.0f)) << "800 pixels a second faster each second";
  OpenBar();
  Move(320, 84);
  ui->Update(0.1f);
  EXPECT_FALSE(bar.IsClosing());
  Move(320, 85);
  ui->Update(0.1f);
  EXPECT_TRUE(bar.IsClosing());
  for (int i = 0; i < 40; ++i) ui->Update(0.05f);
  EXPECT_FALSE(bar.IsOpen());
  EXPECT_EQ(bar.offset(), 0.0f);
}

TEST_F(UserInterfaceTest, ABoxOverTheChoicesReturnsToThemAndAPickEndsChoosing) {
  ui->AddChoice(TextRef::FromId("DLGA01"));
  ui->AddChoice(TextRef::FromId("DLGB01"));
  ui->SetMode(kModeChoosing);
  EXPECT_TRUE(ui->IsBusy());
  EXPECT_TRUE(ui->GetSelectedChoice().IsNone()) << "nothing picked yet";

  ui->ShowMessageBox({TextRef::FromId("MBOX01"), TextRef::FromId("MBOK01")});
  EXPECT_EQ(ui->mode(), kModeMessageBox);
  MessageBox* first = ui->messageBox();
  ui->ShowMessageBox({TextRef::FromId("MBOX01")});
  EXPECT_EQ(ui->messageBox(), first) << "the second box waits for the first";
  for (int box = 0; box < 2; ++box) {
    ASSERT_NE(ui->messageBox(), nullptr) << box;
    ui->OnKeyDown(kKeyEscape, keys);
    ui->Update(0.01f);
    EXPECT_EQ(ui->messageBox(), nullptr) << box;
    EXPECT_EQ(ui->mode(), kModeChoosing) << box << ": a box returns to the choices";
    // The waiting box comes up in an update after the one that removed the first, so the choices
    // have the mode in between. On the second round nothing is left to show.
    ui->Update(0.01f);
  }
  EXPECT_EQ(ui->mode(), kModeChoosing) << "both boxes were shown";

  // The first choice's line starts 10 pixels into the list, 40 from its left.
  Move(45, 480 - 1 - 480 / 4 + 15);
  // The pointer is at x 45, y 374. The list starts at y 359, so this is 5 pixels into the first
  // line's text both ways; the update makes that line the hovered one before the click.
  ui->Update(0.01f);
  Click();
  EXPECT_EQ(ui->mode(), kModeNormal);
  EXPECT_EQ(ui->GetSelectedChoice().Id(), "DLGA01");
  ui->SetMode(kModeChoosing);
  EXPECT_TRUE(ui->GetSelectedChoice().IsNone()) << "new choices forget the last pick";

  // Choices a script puts up under an open box come up when it closes.
  ui->SetMode(kModeNormal);
  ui->ShowMessageBox({TextRef::FromId("MBOX01")});
  ui->SetMode(kModeChoosing);
  EXPECT_EQ(ui->mode(), kModeMessageBox);
  ui->OnKeyDown(kKeyEscape, keys);
  ui->Update(0.01f);
  EXPECT_EQ(ui->mode(), kModeChoosing);
}

TEST_F(UserInterfaceTest, TheProjectsReplySpeakerSaysThePickedReplyAndWithoutOneNobodyDoes) {
  CreateLog(true, true);
  const int hero = entities.Find("Hero");
  entities.Activate(hero);
  struct Case {
    const char* speaker;
    const char* said;  // by the hero after the pick
    bool warned;
  };
  // No speaker, one written in another case than the entity "Hero", and one that no entity has;
  // only the last is worth a warning.
  for (const Case c : {Case{"", "", false}, Case{"hero", "DLGA01", false}, Case{"Ghost", "", true}}) {
    // The interface was built before this; it still sees the new speaker because it reads the
    // project when the reply is picked.
    project.replySpeaker = c.speaker;
    // Hero's line is emptied first, or DLGA01 from the second case would still be there in the
    // third, which expects nothing.
    entities.Say(hero, TextRef{});
    qmtest::ClearLogText();
    ui->ClearChoices();
    ui->AddChoice(TextRef::FromId("DLGA01"));
    ui->AddChoice(TextRef::FromId("DLGB01"));
    ui->SetMode(kModeChoosing);
    // The first choice's line.
    Move(45, 480 - 1 - 480 / 4 + 15);
    ui->Update(0.01f);
    Click();
    ASSERT_EQ(ui->GetSelectedChoice().Id(), "DLGA01") << c.speaker;
    EXPECT_EQ(entities.GetSpokenTextId(hero).Id(), c.said) << c.speaker;
    EXPECT_EQ(qmtest::LogText().find("WARNING The reply speaker Ghost") != std::string::npos, c.warned)
        << qmtest::LogText();
  }
  ReleaseLog();
}

TEST_F(UserInterfaceTest, AScriptsBoxWaitsBehindTheQuitBoxWhoseAnswerStaysThePlayers) {
  ASSERT_TRUE(ui->ShowQuitBox());
  ASSERT_EQ(ui->messageBox()->focusedIndex(), 1) << "the focus on \"stay\"";
  ui->ShowMessageBox({TextRef::FromId("MBOX01"), TextRef::FromId("MBOK01")});
  EXPECT_FALSE(ui->ShowQuitBox()) << "one quit box at a time";
  // Escape answers the quit box with "stay", button 1; the waiting box must take neither the key
  // nor the result.
  ui->OnKeyDown(kKeyEscape, keys);
  ui->Update(0.01f);
  EXPECT_EQ(ui->GetMessageBoxResult(), 1) << "the quit box closed on \"stay\"";
  ui->Update(0.01f);
  ASSERT_NE(ui->messageBox(), nullptr) << "then the script's box";
  EXPECT_EQ(ui->messageBox()->buttonCount(), 1);
  // Back to -1, no answer yet, so the quit box's 1 cannot be taken for an answer to the script's
  // box.
  EXPECT_EQ(ui->GetMessageBoxResult(), -1);
}

TEST_F(UserInterfaceTest, TheActionLineBreaksAfterTheLastSpaceOrBeforeTheCharacterThatOverflows) {
  struct Case {
    const char* entity;
    std::vector<std::wstring> lines;
  };
  // Ten characters fit. "look Old F" fills the line, so the break goes back to after the last
  // space; "Farmer Joe" fits exactly. The long word has no space, so its sixteen letters are cut
  // into ten and six.
  const Case cases[] = {
      {"Joe", {L"look Old ", L"Farmer Joe"}},
      {"Long", {L"look ", L"Abcdefghij", L"klmnop"}},
  };
  for (const Case& c : cases) {
    ui.reset();
    Start(100);  // ten characters a line
    entities.AddOwned(entities.Find("Hero"), c.entity);
    ui->SetInventoryEntity("Hero");
    OpenBar();
    HoverItem(0);
    ui->Render();
    std::map<float, std::wstring> rows;
    std::map<float, float> starts;
    for (const PlacedGlyph& g : ui->actionGlyphs()) {
      if (!rows.count(g.y)) starts[g.y] = g.x;
      rows[g.y] += static_cast<wchar_t>(g.glyph->code);
    }
    std::vector<std::wstring> lines;
    const int n = static_cast<int>(rows.size());
    int i = 0;
    for (const auto& [y, text] : rows) {
      lines.push_back(text);
      // With two rows the first is at 480 - 20 * 2 = 440 and the second at 460.
      EXPECT_EQ(y, 480.0f - uitest::kLineHeight * (n - i++)) << "the last line ends at the bottom";
      // The trailing space counts towards the width: "look Old " is 90 pixels and starts at 50 -
      // 45 = 5.
      EXPECT_EQ(starts[y], 50.0f - static_cast<float>(text.size() * uitest::kCharWidth) / 2) << "centred";
    }
    EXPECT_EQ(lines, c.lines) << c.entity;
    // The next case hovers item 0, which has to be its own entity.
    entities.RemoveOwned(entities.Find("Hero"), c.entity);
  }
}

}  // namespace
