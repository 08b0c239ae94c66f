// Saved games as files: what is written reads back field for field, damaged and foreign
// saves are refused with a reason and change nothing, and a failed write keeps the old
// save whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/test_directory.h"
#include "support/write_failures.h"
#include "world/save_game.h"

namespace {

// The file's common input, built anew by value on each call, so a test can compare against a
// second Sample() instead of keeping a copy. The round trip compares its fields, the refusal test
// searches its encoded text for exact pieces such as .USEOPS 2 or 12.5, and the file tests write
// it to disk. Changing a value here can therefore make a replacement further down find nothing.
SaveRecord Sample() {
  SaveRecord r;
  r.project = "Demo";
  r.scene = "Scenes/Yard.scn";
  r.place = "Yard";
  r.camera = 2;
  r.followed = "Hero";
  r.verb = 3;
  r.timeScale = 0.5f;
  r.language = 1;
  r.time = 1799999999;
  // False because a save without this field reads as true; a writer or reader that dropped the
  // field would then show as a difference.
  r.render = false;
  // The percent sign would be mangled if the text were ever used as a printf format.
  r.sounds = {"Sounds/Rain.wav", "Sounds/100%.wav"};
  // The first position mixes plain numbers with 1e-7, so the text must keep enough digits, or an
  // exponent, to give back the same float.
  SavedEntity hero{"Hero",
                   true,
                   true,
                   {12.5f, -0.25f, 1e-7f},
                   {0, 2.75f, 0},
                   "",
                   {"Key", "Rope"},
                   "Models/Hero.mdl",
                   "WALK",
                   {1, 0.5f, 0.25f, 1},
                   2};
  // The Hero's list names the key and the key's record names the Hero, so both sides of the link
  // are stored. The last member is left out and takes its default, unlike the Hero's 2.
  SavedEntity key{"Key", true, false, {}, {}, "Hero", {}, "Models/Key.mdl", "", {}};
  SavedEntity farmer{"Farmer", false, false, {}, {}, "", {}, "Models/Farmer.mdl", "", {}};
  r.entities = {hero, key, farmer};
  r.objects = {
      {"Bucket", "Models/Bucket.mdl", {1e20f, 2, 3}, {0.1f, 0.2f, 0.3f}, {0, -1, 0}, {0, 1, 0}, 1.5f}};
  // The text holds a quote, a percent sign and a newline, which must not end the string early. "12
  // apples" starts with digits but has to come back as text, and 0.1 has no exact binary form, so
  // too few printed digits would change it.
  r.values = {{"door", {false, 0, ".say \"hi\" 100%\n"}},
              {"count", {false, 0, "12 apples"}},
              {"coins", {true, 0.1, ""}}};
  r.scripts = {{"Farmer_Idle.lua", "Farmer"}, {"Yard.lua", ""}};
  return r;
}

TEST(SaveGame, WhatIsWrittenReadsBackFieldForField) {
  const SaveRecord written = Sample();
  SaveRecord read;
  std::string error;
  ASSERT_TRUE(DecodeSave(EncodeSave(written), "Demo", &read, &error)) << error;
  EXPECT_EQ(read.scene, written.scene);
  EXPECT_EQ(read.camera, written.camera);
  EXPECT_EQ(read.followed, written.followed);
  // Stops the test on a different count, because the loop below indexes both lists by the written
  // size.
  ASSERT_EQ(read.entities.size(), written.entities.size());
  for (std::size_t i = 0; i < written.entities.size(); ++i)
    EXPECT_TRUE(read.entities[i] == written.entities[i]) << written.entities[i].name;
  EXPECT_TRUE(read.objects == written.objects);
  EXPECT_TRUE(read.values == written.values);
  EXPECT_TRUE(read.scripts == written.scripts);
  // The whole record comes last: it also covers fields not checked singly above, such as the verb
  // and the time, while the earlier checks tell which part differs.
  EXPECT_TRUE(read == written);
}

TEST(SaveGame, AnOlderSaveReadsWithDefaultsAndIgnoresUnknownFields) {
  SaveRecord read;
  std::string error;
  // Written by hand, since the encoder could not leave fields out. .WEATHER is unknown to the
  // record and .MOOD to the entity, so skipping is tested at both levels.
  ASSERT_TRUE(
      DecodeSave("[ .FORMAT \"QMSAVE\" .VERSION 1 .PROJECT \"Demo\" .SCENE \"Scenes/Yard.scn\" "
                 ".WEATHER \"rain\" .ENTITIES ( [ .NAME \"Hero\" .ACTIVE 1 .MOOD 3 ] ) ]",
                 "Demo", &read, &error))
      << error;
  EXPECT_EQ(read.camera, -1);
  EXPECT_EQ(read.timeScale, 1.0f);
  EXPECT_TRUE(read.render);
  EXPECT_TRUE(read.sounds.empty());
  ASSERT_EQ(read.entities.size(), 1u);
  EXPECT_EQ(read.entities[0].useOps, -1) << "the entity's own record decides";
  EXPECT_TRUE(read.entities[0].active);
  EXPECT_FALSE(read.entities[0].placed);
  EXPECT_EQ(read.entities[0].textColour, Rgba{});
}

TEST(SaveGame, BadSavesAreRefusedWithAReasonAndChangeNothing) {
  const std::string good = EncodeSave(Sample());
  // Works on a copy of the good text and changes the first match only, so each case carries a
  // single fault. A piece that is not found fails here and returns the text unchanged, because
  // replace would throw on npos.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  std::string manyItems =
      "[ .FORMAT \"QMSAVE\" .VERSION 1 .PROJECT \"Demo\" .SCENE \"S.scn\" .ENTITIES ( [ .NAME "
      "\"Hero\" .INVENTORY (";
  // The <= writes one item more than the limit: with the 4096 that the expected reason names, 4097
  // keys.
  for (std::size_t i = 0; i <= kMaxSavedInventory; ++i) manyItems += " \"Key\"";
  manyItems += " ) ] ) ]";
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"truncated", good.substr(0, good.size() / 2), "damaged"},
      {"empty", "", "damaged"},
      {"another game's", replaced(".PROJECT \"Demo\"", ".PROJECT \"Other\""), "another game"},
      {"a future format", replaced(".VERSION 1", ".VERSION 2"), "newer version"},
      {"not a save", replaced(".FORMAT \"QMSAVE\"", ".FORMAT \"QMSCENE\""), "not a saved game"},
      {"absurd inventory", manyItems, "more than 4096"},
      {"a NaN position", replaced("12.5", "nan"), "not a number"},
      {"an infinite position", replaced("12.5", "-inf"), "not a finite number"},
      {"a position of two numbers", replaced("( 12.5 -0.25", "( 12.5"), "not three numbers"},
      {"a scene outside the game", replaced("Scenes/Yard.scn", "Scenes/../../x.scn"),
       "leaves the game folder"},
      {"an absolute script", replaced("Farmer_Idle.lua", "/tmp/x.lua"), "leaves the game folder"},
      {"a name as a list", replaced(".NAME \"Hero\"", ".NAME ( 7 )"), "not a text"},
      {"absurd use operations", replaced(".USEOPS 2", ".USEOPS 99999"), "out of range"},
      {"a sound outside the game", replaced("Sounds/Rain.wav", "../Rain.wav"), "outside the game folder"},
      {"a sound as a block", replaced("\"Sounds/Rain.wav\"", "[ ]"), "not a name"},
  };
  for (const Case& c : cases) {
    SaveRecord read;
    // A marker that Sample() never holds, its place being "Yard". It survives only if the decoder
    // leaves the caller's record alone until the whole text is accepted.
    read.place = "untouched";
    std::string error;
    EXPECT_FALSE(DecodeSave(c.text, "Demo", &read, &error)) << c.name;
    // Looks for a part of the message, so the wording around the reason may change.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(read.place, "untouched") << c.name;
  }
}

// The members are built before SetUp runs, so home_ comes from the working directory as it stands
// once directory_ exists. The variable has to be set before a test asks for a save path, and is
// removed afterwards so that it does not reach later tests.
class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::StartLogAndVfs();
    home_ = std::filesystem::current_path() / "data";
    setenv("XDG_DATA_HOME", home_.c_str(), 1);
  }
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }
  std::filesystem::path home_;
  qmtest::TestDirectory directory_;
};

TEST_F(SaveFileTest, SlotsLiveInThePlayersDataFolder) {
  const std::string path = SaveFilePath("Demo", "Quick");
  EXPECT_EQ(path, (home_ / "quenmoor" / "Demo" / "Quick.sav").string());
  std::string error;
  ASSERT_TRUE(WriteSaveFile(path, Sample(), &error)) << error;
  SaveRecord read;
  ASSERT_TRUE(ReadSaveFile(path, "Demo", &read, &error)) << error;
  EXPECT_TRUE(read == Sample());
  // The same intact file is refused for another project's name; the log line checked next comes
  // from this refusal.
  EXPECT_FALSE(ReadSaveFile(path, "Other", &read, &error));
  EXPECT_NE(qmtest::LogText().find("[SAVEGAME]: ERROR The saved game"), std::string::npos);
}

TEST_F(SaveFileTest, AFailedWriteLeavesTheOldSaveWhole) {
  const std::string path = SaveFilePath("Demo", "Slot1");
  std::string error;
  ASSERT_TRUE(WriteSaveFile(path, Sample(), &error)) << error;
  SaveRecord bigger = Sample();
  // Keeps the three entities and appends 1997 copies of the Hero. The 64 KiB limit leaves about 32
  // bytes for each of 2000 entities, less than a Hero's names and field labels need, so the write
  // must fail partway.
  bigger.entities.resize(2000, bigger.entities[0]);
  {
    qmtest::FileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(limit.applied());
    EXPECT_FALSE(WriteSaveFile(path, bigger, &error));
  }
  SaveRecord read;
  ASSERT_TRUE(ReadSaveFile(path, "Demo", &read, &error)) << error;
  EXPECT_TRUE(read == Sample());
  // The save was written without a picture, so the slot's own file is the only one that may be in
  // the folder.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u) << "no temporary left behind";
}

TEST_F(SaveFileTest, APictureIsShownOnlyWhenItIsWholeAndTheSavesOwn) {
  const std::string path = SaveFilePath("Demo", "Slot2");
  std::vector<std::uint8_t> frame(640 * 480 * 4);
  // Sets only the red byte of each pixel: i / 4 % 640 is the column, so columns 0 to 319 get 0 and
  // the rest 240.
  for (std::size_t i = 0; i < frame.size(); i += 4) frame[i] = static_cast<std::uint8_t>(i / 4 % 640 < 320 ? 0 : 240);
  // From 640 x 480 to 160 x 120 each result pixel averages a 4 x 4 box. The colour edge at column
  // 320 falls between two boxes, so none mixes both values; pixel 159 of the first row covers
  // columns 636 to 639 and stays 240.
  const SaveThumbnail picture = ShrinkFrame(frame.data(), 640, 480, 160, 120);
  EXPECT_EQ(picture.rgba[0], 0);
  EXPECT_EQ(picture.rgba[159 * 4], 240) << "each pixel the average of its box";
  std::string error;
  ASSERT_TRUE(WriteSaveFile(path, Sample(), &error, &picture)) << error;
  SaveRecord record;
  ASSERT_TRUE(ReadSaveFile(path, "Demo", &record, &error)) << error;
  ASSERT_FALSE(record.thumbnail.empty());
  const std::string file = ThumbnailFilePath(path);
  SaveThumbnail read;
  ASSERT_TRUE(ReadThumbnailFile(file, record.thumbnail, &read, &error)) << error;
  EXPECT_EQ(read.rgba, picture.rgba);

  // The good bytes are taken before the loop overwrites the file, because the cases below are cut
  // from them.
  std::ifstream in(file, std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  struct Bad {
    const char* what;
    std::string bytes;
    std::string check;
    const char* reason;
  };
  // The other save's picture has intact bytes, so only the check text can refuse it. The oversized
  // file is one byte past the limit.
  const Bad bad[] = {
      {"truncated", png.substr(0, png.size() / 2), "", "it is damaged"},
      {"not a picture", "GIF89a", "", "it is damaged"},
      {"another save's", png, "0123456789abcdef", "it is the picture of another save"},
      {"too large a file", std::string(kMaxThumbnailBytes + 1, 'x'), "", "the file is too large"},
  };
  for (const Bad& b : bad) {
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // read below.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << b.bytes;
    // Starts as the good picture, so a reader that filled it before refusing would be noticed.
    SaveThumbnail kept = picture;
    EXPECT_FALSE(ReadThumbnailFile(file, b.check, &kept, &error)) << b.what;
    EXPECT_EQ(error, b.reason) << b.what;
    EXPECT_EQ(kept.rgba, picture.rgba) << b.what << " changed the picture";
  }
  std::filesystem::remove(file);
  EXPECT_FALSE(ReadThumbnailFile(file, "", &read, &error));
  // What the list makes of it: the save still there, the tile blank.
  const SaveSlot slot = ReadSaveSlot("Demo", "Slot2");
  EXPECT_EQ(slot.state, SaveSlot::State::kReady);
  EXPECT_TRUE(slot.thumbnail.empty());
  EXPECT_EQ(NewestSaveSlot("Demo"), "Slot2");
  EXPECT_EQ(ReadSaveSlot("Demo", "Slot3").state, SaveSlot::State::kEmpty);
}

TEST_F(SaveFileTest, APictureThatCannotBeWrittenLeavesNoOlderOneAndTheSaveStands) {
  const std::string path = SaveFilePath("Demo", "Slot1");
  std::string error;
  // The temporary vector lives until the end of this statement, long enough for ShrinkFrame to
  // read its pixels.
  SaveThumbnail picture = ShrinkFrame(std::vector<std::uint8_t>(8 * 6 * 4, 90).data(), 8, 6, 160, 120);
  ASSERT_TRUE(WriteSaveFile(path, Sample(), &error, &picture)) << error;
  const std::string file = ThumbnailFilePath(path);
  ASSERT_TRUE(std::filesystem::exists(file));
  // The save fits under the limit, the picture does not.
  const auto saveSize = std::filesystem::file_size(path);
  {
    // Measured from the first save, so the limit follows any change to Sample(); the 64 spare
    // bytes allow for small differences in the second one.
    qmtest::FileSizeLimit limit(saveSize + 64);
    ASSERT_TRUE(limit.applied());
    // Starts from a fixed value, so each run makes the same noise. It must not be zero, as shifts
    // and exclusive-ors would keep it zero.
    std::uint32_t noise = 2463534242u;  // a picture that does not compress
    for (std::uint8_t& byte : picture.rgba) {
      noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
      byte = static_cast<std::uint8_t>(noise);
    }
    // Losing the picture still counts as success, which is why the evidence is sought in the
    // missing file and the logged warning.
    EXPECT_TRUE(WriteSaveFile(path, Sample(), &error, &picture)) << error;
  }
  EXPECT_FALSE(std::filesystem::exists(file)) << "the older save's picture is gone";
  EXPECT_NE(qmtest::LogText().find("[SAVEGAME]: WARNING The saved game's picture could not be written"),
            std::string::npos);
  const SaveSlot slot = ReadSaveSlot("Demo", "Slot1");
  EXPECT_EQ(slot.state, SaveSlot::State::kReady);
  EXPECT_TRUE(slot.thumbnail.empty());
}

}  // namespace
