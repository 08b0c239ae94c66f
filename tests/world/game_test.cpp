/*
 * Loads projects and checks the outcome without a window or an engine start, and tests the project
 * file format on bytes in memory. The loading tests share one order: write the databases and the
 * project file, create the modules, then call LoadProject, with the log cleared before a load
 * whose lines are searched. The result is read back from the log text and from the global
 * managers, so a log left uncleared would mix in lines of an earlier load.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "core/binary_reader.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "databases/string_manager.h"
#include "platform/input_events.h"
#include "platform/window.h"
#include "render/engine.h"
#include "support/test_directory.h"
#include "world/game.h"
#include "world/game_fixtures.h"
#include "world/project.h"

namespace {

// Runs three loads in one game: Spanish file missing, Spanish file present, and language 0. In the
// first, Data/Text.fli becomes Data/Text_SP.fli, that fails to open, and the base file is used;
// the three log positions prove the order.
TEST_F(GameTest, SpanishFallsBackToTheBaseStringDatabase) {
  WriteDatabases();
  SampleProject().Save("Projects/Demo.prj");
  CreateDatabaseModules();
  // The suffix is applied while the project loads, so the language must be set before.
  game->SetLanguage(2, &Suffix);
  qmtest::ClearLogText();
  ASSERT_TRUE(game->LoadProject("Projects/Demo.prj"));
  std::string log = qmtest::LogText();
  std::size_t asked = log.find("[STRING_MANAGER]: Set strings file: Data/Text_SP.fli");
  std::size_t fellBack =
      log.find("[GAME]: Unable to load string data base for current language. Swith to default data base...");
  std::size_t base = log.find("[STRING_MANAGER]: Set strings file: Data/Text.fli");
  ASSERT_NE(asked, std::string::npos) << log;
  ASSERT_NE(fellBack, std::string::npos) << log;
  ASSERT_NE(base, std::string::npos) << log;
  EXPECT_LT(asked, fellBack);
  EXPECT_LT(fellBack, base);
  EXPECT_EQ(log.find("Unable to load strings data base."), std::string::npos);
  EXPECT_EQ(GetStringManager()->path(), "Data/Text.fli");

  // With the Spanish file present it is the one opened.
  qmtest::WriteBytes("Data/Text_SP.fli",
                     StringManager::Encode(std::vector<StringRecord>{{"UIVB01", "mirar"}}));
  qmtest::ClearLogText();
  ASSERT_TRUE(game->LoadProject("Projects/Demo.prj"));
  EXPECT_EQ(qmtest::LogText().find("Swith to default"), std::string::npos);
  TextRef look = game->GetProject().verbTexts[0];
  EXPECT_STREQ(GetStringManager()->Lookup(look), "mirar");

  // "Development" has no suffix: the localised name is the database itself.
  game->SetLanguage(0, &Suffix);
  qmtest::ClearLogText();
  ASSERT_TRUE(game->LoadProject("Projects/Demo.prj"));
  EXPECT_EQ(qmtest::CountOf(qmtest::LogText(), "Set strings file: Data/Text.fli"), 1u);
}

TEST_F(GameTest, AVoiceLiesInItsLanguagesSpeechFolderAndOnlyAPlainIdNamesOne) {
  struct Case {
    int language;
    const char* id;
    const char* file;
  };
  // ENFA02 in language 1 gives Speech/_EK/ENFA02.wav: the suffix becomes a folder, not a part of
  // the file name as with the string database. Language 9 has a null suffix and uses Speech
  // itself. Ids with dots, slashes or a backslash give an empty name, so these cannot lead into
  // another folder.
  for (const Case c : {Case{1, "ENFA02", "Speech/_EK/ENFA02.wav"}, Case{2, "st0001", "Speech/_SP/st0001.wav"},
                       Case{0, "ENFA02", "Speech/ENFA02.wav"}, Case{9, "ENFA02", "Speech/ENFA02.wav"},
                       Case{1, "../../", ""}, Case{1, "AB/C.D", ""}, Case{1, "AB\\CDE", ""}, Case{1, "", ""}}) {
    game->SetLanguage(c.language, &Suffix);
    TextRef id;
    // The first two characters go to section and up to four more to string. The lengths are capped
    // so that a short id is not read past its end.
    std::memcpy(id.section, c.id, std::min<std::size_t>(2, std::strlen(c.id)));
    if (std::strlen(c.id) > 2) std::memcpy(id.string, c.id + 2, std::min<std::size_t>(4, std::strlen(c.id) - 2));
    EXPECT_EQ(game->VoiceFileFor(id), c.file) << c.language << " " << c.id;
  }
}

TEST_F(GameTest, MissingDatabasesAreReportedAndTheGameGoesOn) {
  WriteDatabases(false);
  std::filesystem::remove("Data/Text.fli");
  SampleProject().Save("Projects/Demo.prj");
  CreateDatabaseModules();
  qmtest::ClearLogText();
  ASSERT_TRUE(game->LoadProject("Projects/Demo.prj"));
  std::string log = qmtest::LogText();
  EXPECT_NE(log.find("[ERROR]: Unable to load strings data base."), std::string::npos) << log;
  EXPECT_NE(log.find("[ERROR]: Unable to load entity data base."), std::string::npos) << log;
  EXPECT_EQ(log.find("Unable to load animation data base."), std::string::npos);
  EXPECT_EQ(log.find("Unable to load script data base."), std::string::npos);
  // The script database comes after the two that fail, so finding "hall", stored as "Hall", shows
  // that the load went on past them.
  EXPECT_NE(GetScriptDatabase()->FindScriptFile(kScriptScene, "hall"), nullptr);

  // A project naming no databases skips them without a word.
  Project bare = SampleProject();
  bare.stringDatabase.clear();
  bare.entityDatabase.clear();
  bare.scriptDatabase.clear();
  bare.animationDatabase.clear();
  bare.Save("Projects/Bare.prj");
  qmtest::ClearLogText();
  ASSERT_TRUE(game->LoadProject("Projects/Bare.prj"));
  log = qmtest::LogText();
  EXPECT_EQ(log.find("Unable"), std::string::npos) << log;
  EXPECT_EQ(log.find("Set entities file"), std::string::npos) << log;
  EXPECT_EQ(log.find("Set scripts database"), std::string::npos) << log;

  qmtest::ClearLogText();
  EXPECT_FALSE(game->LoadProject(""));
  EXPECT_NE(qmtest::LogText().find("[ERROR]: No project specified."), std::string::npos);
  EXPECT_FALSE(game->LoadProject("Projects/Missing.prj"));
}

// The file ends in optional parts in a fixed order: three quit-box texts, three interface texts,
// the reply speaker, the menu music. Writing a later part brings the parts before it along, empty
// if unset, so that position alone tells the reader what it has. A file may end between parts but
// not inside one; the loops below cut encoded projects at successive lengths to prove it.
TEST_F(GameTest, ProjectFileFields) {
  Project p = SampleProject();
  Bytes bytes = p.Encode();
  Project read;
  read.name = "Demo";
  ASSERT_TRUE(read.LoadFromMemory(bytes));
  EXPECT_EQ(read.GetName(), "Demo") << "the name is not stored in the file";
  EXPECT_EQ(read.menuColour, (Rgba{0.5f, 0.25f, 1.0f, 1.0f})) << "alpha 0.5 is used as 1.0";
  EXPECT_EQ(read.menuHighlightColour.a, 1.0f);
  EXPECT_EQ(read.pauseTexts[2].Id(), "UIPA03");
  EXPECT_TRUE(read.hasPauseTexts());
  EXPECT_EQ(read.mainMenuFont, "Fonts/Menu.fnt");
  EXPECT_TRUE(read.introVideo.empty());

  // Ending right after optionsImage: no quit-box texts. Every other cut is refused and
  // leaves the project as it was.
  const std::size_t withoutPause = bytes.size() - 3 * kTextRefFileSize;
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    Project q;
    // A mark that must survive: a refused load may not leave fields half read.
    q.title = "untouched";
    bool ok = q.LoadFromMemory(cut);
    if (n == withoutPause) {
      ASSERT_TRUE(ok);
      EXPECT_FALSE(q.hasPauseTexts());
      for (const TextRef& t : q.pauseTexts) EXPECT_TRUE(t.IsNone());
      EXPECT_EQ(q.optionsImage, "Gfx/Options.png");
    } else {
      EXPECT_FALSE(ok) << "cut at " << n;
      EXPECT_EQ(q.title, "untouched") << "cut at " << n;
    }
  }
  // The interface texts follow the quit-box texts: a file may end before either block,
  // not inside one; a project that names them brings "none" quit-box texts along.
  Project texts = SampleProject();
  texts.pauseTexts = {};
  texts.connectorText = TextRef::FromId("UICO01");
  texts.creditsText = TextRef::FromId("UICR01");
  const Bytes withTexts = texts.Encode();
  ASSERT_EQ(withTexts.size(), withoutPause + 6 * kTextRefFileSize);
  ASSERT_TRUE(read.LoadFromMemory(withTexts));
  // True although all three texts are none: it tells that the file holds the block, not that a
  // text is set.
  EXPECT_TRUE(read.hasPauseTexts());
  EXPECT_TRUE(read.pauseTexts[0].IsNone());
  EXPECT_TRUE(read.hasInterfaceTexts());
  EXPECT_EQ(read.connectorText.Id(), "UICO01");
  EXPECT_TRUE(read.pausedText.IsNone());
  EXPECT_EQ(read.creditsText.Id(), "UICR01");
  for (std::size_t n = withoutPause; n < withTexts.size(); ++n) {
    Project q;
    const bool ok =
        q.LoadFromMemory(Bytes(withTexts.begin(), withTexts.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_EQ(ok, n == withoutPause || n == withoutPause + 3 * kTextRefFileSize) << "cut at " << n;
    if (ok) EXPECT_FALSE(q.hasInterfaceTexts()) << "cut at " << n;
  }
  EXPECT_EQ(bytes.size(), withoutPause + 3 * kTextRefFileSize) << "without them, nothing more is written";

  // The reply speaker after them brings both blocks along; a file may end before it.
  Project speaking = SampleProject();
  speaking.pauseTexts = {};
  speaking.replySpeaker = "Hero";
  const Bytes withSpeaker = speaking.Encode();
  // A string takes a four-byte length and then its characters: 4 + 4 for "Hero".
  ASSERT_EQ(withSpeaker.size(), withoutPause + 6 * kTextRefFileSize + 4 + 4);
  ASSERT_TRUE(read.LoadFromMemory(withSpeaker));
  EXPECT_EQ(read.replySpeaker, "Hero");
  // The same object still holds "Hero" from the load before, so reading an older file must clear
  // the field, not just leave it.
  ASSERT_TRUE(read.LoadFromMemory(withTexts));
  EXPECT_TRUE(read.replySpeaker.empty()) << "an older file has none";
  // Starts one byte past the end of the interface texts, since a file ending exactly there is
  // valid.
  for (std::size_t n = withoutPause + 6 * kTextRefFileSize + 1; n < withSpeaker.size(); ++n) {
    Project q;
    EXPECT_FALSE(q.LoadFromMemory(Bytes(withSpeaker.begin(), withSpeaker.begin() + static_cast<std::ptrdiff_t>(n))))
        << "cut at " << n;
  }
  // The menu's music follows the reply speaker and brings it (empty) and both blocks
  // along; a file may end before either string, not inside one.
  Project music = SampleProject();
  music.menuMusic = "Music/Menu.ogg";
  const Bytes withMusic = music.Encode();
  const std::size_t withoutMusic = withoutPause + 6 * kTextRefFileSize;
  // The empty speaker costs its 4 length bytes, the music 4 more and its 14 characters: 22 bytes
  // after the interface texts.
  ASSERT_EQ(withMusic.size(), withoutMusic + 4 + 4 + music.menuMusic.size());
  ASSERT_TRUE(read.LoadFromMemory(withMusic));
  EXPECT_EQ(read.menuMusic, "Music/Menu.ogg");
  EXPECT_TRUE(read.replySpeaker.empty());
  EXPECT_EQ(read.pauseTexts[2].Id(), "UIPA03");
  EXPECT_TRUE(read.hasInterfaceTexts());
  for (std::size_t n = withoutMusic; n < withMusic.size(); ++n) {
    Project q;
    const bool ok =
        q.LoadFromMemory(Bytes(withMusic.begin(), withMusic.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_EQ(ok, n == withoutMusic || n == withoutMusic + 4) << "cut at " << n;
    EXPECT_TRUE(q.menuMusic.empty()) << "cut at " << n;
  }
  ASSERT_TRUE(read.LoadFromMemory(withTexts));
  EXPECT_TRUE(read.menuMusic.empty()) << "an older file has no menu music";

  // A string of 1024 bytes is refused.
  Project longName = SampleProject();
  longName.speechFont = std::string(1024, 'f');
  EXPECT_FALSE(read.LoadFromMemory(longName.Encode()));
}

// Plants a chosen cache index in the encoded bytes. Loading keeps it as it stands; it is for
// Lookup to find the right text despite it and to store the index in the reference it was given.
TEST_F(GameTest, StaleCacheIndexInTheProjectIsCorrected) {
  WriteDatabases();
  Bytes bytes = SampleProject().Encode();
  // The first verb's index sits after five strings and its eight characters.
  std::size_t at = 0;
  BinaryReader r(bytes);
  // Strings vary in length, so the offset is found by reading past them, not by a constant.
  for (int i = 0; i < 5; ++i) r.String();
  at = r.position() + 8;
  const std::int32_t stale = 2;  // the cache position of another text
  // Copied bytewise because the offset need not be a multiple of four.
  std::memcpy(&bytes[at], &stale, 4);
  qmtest::WriteBytes("Projects/Demo.prj", bytes);
  CreateDatabaseModules();
  ASSERT_TRUE(game->LoadProject("Projects/Demo.prj"));
  Project& p = game->GetProject();
  EXPECT_EQ(p.verbTexts[0].cacheIndex, stale) << "the stored index is kept";

  StringManager* strings = GetStringManager();
  // Copies, so what Lookup stores in them stays out of the project's own references.
  TextRef menu = p.menuTexts[0], walk = p.verbTexts[1];
  ASSERT_STREQ(strings->Lookup(menu), "New game");
  ASSERT_STREQ(strings->Lookup(walk), "walk to");
  ASSERT_STREQ(strings->Lookup(p.verbTexts[0]), "look");
  EXPECT_EQ(p.verbTexts[0].cacheIndex, 2) << "the search found the text and stored its own index";
  ASSERT_STREQ(strings->Lookup(p.verbTexts[0]), "look");
}

}  // namespace
