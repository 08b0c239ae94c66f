// The options screen in the game on the demo: the master volume lowered there is heard
// lower in what OpenAL's wave backend recorded (wave_backend.conf), and the settings
// changed there are kept in the player's Settings.cfg (in a scratch data folder here)
// and are the next start's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/preferences.h"
#include "app/user_settings.h"
#include "audio/audio.h"
#include "audio/audio_fixtures.h"
#include "core/settings_file.h"
#include "core/vfs.h"
#include "models/model_dictionary.h"
#include "scripting/game_script_manager.h"
#include "support/demo_game.h"
#include "support/gl_leak_check.h"
#include "support/log_support.h"
#include "ui/screen_manager.h"
#include "ui/screens.h"
#include "world/game.h"

namespace {

constexpr std::int16_t kLevel = 8000;
constexpr int kMixRate = 44100;  // wave_backend.conf

class OptionsE2E : public qmtest::DemoGameTest {
 protected:
  void SetUp() override {
    DemoGameTest::SetUp();
    if (IsSkipped()) return;
    data = std::filesystem::current_path().string() + "/data";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    level = qmtest::WriteLevelWave(std::filesystem::current_path().string() + "/Level.wav", 0.5, kLevel);
    GetVfs()->AllowPlayerName(level);
  }
  void TearDown() override {
    ReleaseGame();
    DemoGameTest::TearDown();
  }

  // A start as the program makes one: "Game.cfg"'s values under the player's own file.
  void Start() {
    Preferences preferences;
    ASSERT_TRUE(preferences.LoadFromText("[ .TEXTSPEED 1.000000 ]"));
    RegisterModel3DDictionary();
    game = CreateGame();
    StartupParams params = DirectSceneRun("Farm");
    params.startWithMenu = true;
    params.startScripts = &StartGameScripts;
    params.startUserInterface = &StartUserInterface;
    params.startScreens = &StartGameScreens;
    params.startAudio = &StartAudio;
    params.settings = ReadUserSettings(UserSettingsPath(params.projectPath), preferences);
    params.fullscreen = params.settings.fullscreen;
    ASSERT_TRUE(game->InitGame(params)) << qmtest::LogText();
    KeepGlDriversLoaded();
    screens = static_cast<ScreenManager*>(game->GetScreenManager());
    screens->Update(0);
  }
  void Key(int code) {
    game->OnKeyDown(code, keys);
    game->OnKeyUp(code, keys);
  }
  // The constant level through the game's audio, to its end, with the music silenced;
  // the recording is whole once the game has let the device go.
  std::vector<int> RecordLevel() {
    game->GetAudio()->StopMusic(0.0f);  // the menu's: the level alone is measured
    EXPECT_TRUE(game->GetAudio()->PlaySound(level, false));
    EXPECT_TRUE(qmtest::WaitFor([] {
      GetAudio()->Update(0);
      return GetAudio()->playing().empty();
    }));
    ReleaseGame();
    game = nullptr;
    return qmtest::RecordedMix();
  }
  // The level the recording holds longest (the constant sound's), and for how long.
  static std::pair<int, double> Plateau(const std::vector<int>& mix) {
    std::map<int, int> counts;
    for (int v : mix) {
      if (v > 0) ++counts[v];
    }
    std::pair<int, int> best{0, 0};
    for (const auto& [value, count] : counts) {
      if (count > best.second) best = {value, count};
    }
    return {best.first, static_cast<double>(best.second) / kMixRate};
  }

  std::string data, level;
  Game* game = nullptr;
  ScreenManager* screens = nullptr;
  const std::uint8_t keys[256] = {};
};

TEST_F(OptionsE2E, TheVolumeLoweredThereIsHeardLowerAndEveryChangeIsTheNextStarts) {
  // As recorded, without a settings file.
  Start();
  const auto [full, fullSeconds] = Plateau(RecordLevel());
  ASSERT_GT(fullSeconds, 0.4);
  ASSERT_GT(full, 1000);

  Start();
  ASSERT_EQ(screens->Top()->id(), kScreenMainMenu);
  Key(kKeyDown);
  Key(kKeyEnter);
  screens->Update(0);
  for (int i = 0; i < 10; ++i) screens->Update(0.1f);
  ASSERT_EQ(screens->Top()->id(), kScreenOptions);
  ASSERT_EQ(screens->Top()->state(), kScreenOpen);
  auto& options = static_cast<OptionsScreen&>(*screens->Top());
  EXPECT_EQ(options.button(OptionsScreen::kVolume).GetCaption(), L"Volume: 100%");
  EXPECT_EQ(options.button(OptionsScreen::kMusicVolume).GetCaption(), L"Music: 100%");

  EXPECT_EQ(options.button(OptionsScreen::kSubtitles).GetCaption(), L"Subtitles: on");

  // Volume from 100 % down to 50 %, the music's to 70 % (and round past silence: up from
  // 100 % is 0 %, down from 0 % is 100 %), text speed up a step, full screen on,
  // subtitles off.
  for (int i = 0; i < 5; ++i) Key(kKeyLeft);
  Key(kKeyDown);
  Key(kKeyDown);
  Key(kKeyRight);
  EXPECT_FLOAT_EQ(game->GetSettings().channelVolume(AudioChannel::Music), 0.0f);
  for (int i = 0; i < 4; ++i) Key(kKeyLeft);
  Key(kKeyDown);
  Key(kKeyDown);
  Key(kKeyRight);
  Key(kKeyDown);
  Key(kKeyEnter);
  Key(kKeyDown);
  Key(kKeyEnter);
  screens->Update(0);
  EXPECT_FLOAT_EQ(game->GetSettings().volume, 0.5f);
  EXPECT_FLOAT_EQ(GetAudio()->volume(), 0.5f) << "applied at once";
  EXPECT_FLOAT_EQ(GetAudio()->channelGain(AudioChannel::Music), 0.7f) << "applied at once";
  EXPECT_FLOAT_EQ(GetAudio()->channelGain(AudioChannel::Sounds), 1.0f);
  EXPECT_FLOAT_EQ(game->GetSettings().textSpeed, 1.25f);
  EXPECT_TRUE(window->IsFullscreen());
  EXPECT_EQ(options.button(OptionsScreen::kVolume).GetCaption(), L"Volume: 50%");
  EXPECT_EQ(options.button(OptionsScreen::kMusicVolume).GetCaption(), L"Music: 70%");
  EXPECT_EQ(options.button(OptionsScreen::kVoicesVolume).GetCaption(), L"Voices: 100%");
  EXPECT_EQ(options.button(OptionsScreen::kTextSpeed).GetCaption(), L"Text speed: 1.25");
  EXPECT_EQ(options.button(OptionsScreen::kFullscreen).GetCaption(), L"Full screen: on");
  EXPECT_EQ(options.button(OptionsScreen::kSubtitles).GetCaption(), L"Subtitles: off");
  EXPECT_FALSE(game->GetSettings().subtitles);

  // "Back" (Up wraps from the first row to it) leaves for the menu.
  for (int row = OptionsScreen::kSubtitles; row >= 0; --row) Key(kKeyUp);
  Key(kKeyEnter);
  for (int i = 0; i < 10; ++i) screens->Update(0.1f);
  EXPECT_EQ(screens->Top()->id(), kScreenMainMenu);

  SettingsFile kept;
  ASSERT_TRUE(kept.Load(data + "/quenmoor/Demo/Settings.cfg"));
  EXPECT_FLOAT_EQ(kept.GetFloat(".VOLUME", 1), 0.5f);
  EXPECT_FLOAT_EQ(kept.GetFloat(".TEXTSPEED", 1), 1.25f);
  EXPECT_TRUE(kept.GetBool(".FULLSCREEN", false));
  EXPECT_FLOAT_EQ(kept.GetFloat(".MUSICVOLUME", 1), 0.7f);
  EXPECT_FALSE(kept.GetBool(".SUBTITLES", true));

  const auto [lowered, loweredSeconds] = Plateau(RecordLevel());
  EXPECT_GT(loweredSeconds, 0.4);
  EXPECT_NEAR(lowered, full / 2, 2) << "the level at half its height";

  // The next start has them, and plays at the kept volume.
  Start();
  EXPECT_FLOAT_EQ(game->GetSettings().volume, 0.5f);
  EXPECT_FLOAT_EQ(game->GetSettings().textSpeed, 1.25f);
  EXPECT_TRUE(game->GetSettings().fullscreen);
  EXPECT_FLOAT_EQ(GetAudio()->channelGain(AudioChannel::Music), 0.7f);
  EXPECT_FALSE(game->GetSettings().subtitles);
  const auto [next, nextSeconds] = Plateau(RecordLevel());
  EXPECT_GT(nextSeconds, 0.4);
  EXPECT_NEAR(next, full / 2, 2) << "the kept volume";
}

}  // namespace
