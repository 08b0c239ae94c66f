// The player's own settings file: read over "Game.cfg", written only when the player
// changes something, in the player's data folder (here a scratch one), with whatever
// else the file holds kept.
#include "app/user_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/preferences.h"
#include "support/log_support.h"
#include "support/test_directory.h"

namespace {

// Binary mode keeps the bytes as they are for the exact comparison below. A file that cannot be
// opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UserSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    qmtest::StartLogAndVfs();
    // Only the path is made, not the folder, so a test can tell whether the code under test
    // created it.
    data = std::filesystem::current_path().string() + "/data";
    // Replaces any value already set, so the settings path leads into the scratch folder and not
    // to the real player's data.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // Plays the part of "Game.cfg". It names no volume, which is why the tests expect 1.0 for it.
    ASSERT_TRUE(preferences.LoadFromText("[ .FULLSCREEN 0 .TEXTSPEED 1.5 ]"));
  }
  void TearDown() override {
    ReleaseVfs();
    ReleaseLog();
  }
  qmtest::TestDirectory dir;
  std::string data;
  Preferences preferences;
};

TEST_F(UserSettingsTest, WithoutAFileTheRunHasGameCfgsValuesAndWritesNothing) {
  const std::string path = UserSettingsPath("Projects/Demo.prj");
  EXPECT_EQ(path, data + "/quenmoor/Demo/Settings.cfg") << "beside the project's saves";
  const PlayerSettings settings = ReadUserSettings(path, preferences);
  EXPECT_FLOAT_EQ(settings.volume, 1.0f);
  EXPECT_FLOAT_EQ(settings.textSpeed, 1.5f);
  EXPECT_FALSE(settings.fullscreen);
  // Covers both calls above: neither working out the path nor reading from it creates a folder.
  EXPECT_FALSE(std::filesystem::exists(data)) << "nothing was changed, nothing is written";
}

TEST_F(UserSettingsTest, KeptSettingsGoOverGameCfgAtTheNextStartAndOtherValuesStay) {
  const std::string path = UserSettingsPath("Projects/Demo.prj");
  PlayerSettings settings = ReadUserSettings(path, preferences);
  settings.volume = 0.4f;
  settings.channelVolume(AudioChannel::Music) = 0.3f;
  settings.fullscreen = true;
  EXPECT_TRUE(settings.subtitles) << "subtitles are on until the player turns them off";
  settings.subtitles = false;
  // Nothing exists under the data folder yet, so Keep also has to create the folders on the way.
  ASSERT_TRUE(settings.Keep()) << qmtest::LogText();
  // The mask leaves the permission bits for owner, group and others, which must be exactly 0700.
  EXPECT_EQ(std::filesystem::status(data + "/quenmoor").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all)
      << "the player's folder is the player's alone";

  // What another part of the game keeps in the same file survives the next keep.
  std::string text = ReadFile(path);
  // The file ends in "]" and a newline, so two characters before the end is just in front of the
  // bracket, and the new line lands inside the list.
  text.insert(text.size() - 2, "  .LASTSLOT 2\n");
  std::ofstream(path, std::ios::binary) << text;

  // Reading again with the same preferences stands for the next start of the game.
  const PlayerSettings next = ReadUserSettings(path, preferences);
  EXPECT_FLOAT_EQ(next.volume, 0.4f);
  EXPECT_FLOAT_EQ(next.textSpeed, 1.5f);
  EXPECT_TRUE(next.fullscreen) << "the player's choice goes over Game.cfg's";
  EXPECT_FLOAT_EQ(next.channelVolume(AudioChannel::Music), 0.3f);
  EXPECT_FLOAT_EQ(next.channelVolume(AudioChannel::Voices), 1.0f);
  EXPECT_FALSE(next.subtitles);
  PlayerSettings changed = next;
  changed.textSpeed = 2.0f;
  ASSERT_TRUE(changed.Keep());
  // Compared byte for byte, so this fixes the order, the six decimals and the place of the foreign
  // value after the known ones. A new setting changes this text.
  EXPECT_EQ(ReadFile(path),
            "[\n  .VOLUME 0.400000\n  .TEXTSPEED 2.000000\n  .FULLSCREEN 1\n  .SOUNDSVOLUME 1.000000\n"
            "  .MUSICVOLUME 0.300000\n  .VOICESVOLUME 1.000000\n  .SUBTITLES 0\n  .LASTSLOT 2\n]\n");
}

TEST_F(UserSettingsTest, AnUnreadableFileLeavesGameCfgsValuesAndIsWrittenAnewOnTheNextChange) {
  const std::string path = UserSettingsPath("Projects/Demo.prj");
  // An ofstream creates a file but not its folders.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The text breaks off after a complete volume of 0.2, yet 1.0 is expected: a file that does not
  // parse to its end gives none of its values.
  std::ofstream(path) << "[ .VOLUME 0.2 (";
  PlayerSettings settings = ReadUserSettings(path, preferences);
  EXPECT_FLOAT_EQ(settings.volume, 1.0f);
  EXPECT_FLOAT_EQ(settings.textSpeed, 1.5f);
  settings.volume = 0.7f;
  ASSERT_TRUE(settings.Keep());
  // Had the broken text stayed in the file, this read would fall back to 1.0 again.
  EXPECT_FLOAT_EQ(ReadUserSettings(path, preferences).volume, 0.7f);
}

}  // namespace
