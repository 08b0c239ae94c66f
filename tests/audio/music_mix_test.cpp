// Music as it reaches the speakers, recorded by OpenAL Soft's wave backend (see
// wave_backend.conf): pieces stream through their queues, cross-fade, loop and follow
// the music channel's gain; a file that cannot play says so once and leaves silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_fixtures.h"
#include "audio/audio_openal.h"
#include "audio/music_player.h"
#include "support/log_support.h"
#include "support/test_directory.h"

namespace {

using qmtest::WaitFor;
using Stereo = std::vector<std::array<int, 2>>;

constexpr int kMixRate = 44100;  // wave_backend.conf

class MusicMixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::StartLogAndVfs();
    std::filesystem::create_directories("Music");
  }
  std::unique_ptr<AudioOpenAL> Start() {
    auto audio = std::make_unique<AudioOpenAL>(GetVfs());
    EXPECT_TRUE(audio->Initialize(nullptr));
    return audio;
  }
  // Lets the mixer play on for seconds of its own time: a silent sound that ends by
  // itself, the music updated meanwhile as a frame would.
  static void PlayFor(AudioOpenAL& audio, double seconds) {
    Sound* timer =
        audio.PlaySound(qmtest::WriteLevelWave("Music/Timer.wav", seconds, 0), false, AudioChannel::Sounds);
    ASSERT_NE(timer, nullptr);
    // Update lets the sound go once it has ended: it is done when it has left the list.
    EXPECT_TRUE(WaitFor([&] {
      audio.Update(0.0f);
      return std::none_of(audio.playing().begin(), audio.playing().end(),
                          [&](const auto& sound) { return sound.get() == timer; });
    }));
    audio.Update(0.0f);
  }
  // The recording is whole once the device is closed.
  static Stereo Close(std::unique_ptr<AudioOpenAL>& audio) {
    audio.reset();
    return qmtest::RecordedStereo();
  }
  qmtest::TestDirectory dir_;
};

int WarningCount(const std::string& log) {
  int count = 0;
  for (std::size_t at = log.find("WARNING"); at != std::string::npos; at = log.find("WARNING", at + 1))
    ++count;
  return count;
}

// The level a channel holds longest: a constant piece's, whatever its first moments were.
int Plateau(const Stereo& frames, int channel) {
  std::vector<int> values;
  for (const auto& f : frames) {
    if (f[channel] > 0) values.push_back(f[channel]);
  }
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  int best = values[0], bestRun = 0;
  for (std::size_t i = 0, j = 0; i < values.size(); i = j) {
    while (j < values.size() && values[j] == values[i]) ++j;
    if (static_cast<int>(j - i) > bestRun) best = values[i], bestRun = static_cast<int>(j - i);
  }
  return best;
}

double Seconds(std::size_t frames) {
  return static_cast<double>(frames) / kMixRate;
}

TEST_F(MusicMixTest, APieceStreamsWholeAndTheMusicChannelsGainScalesItUnderTheMaster) {
  qmtest::WriteStereoLevelWave("Music/Level.wav", 0.7, 8000, 8000);
  struct Case {
    float master, sounds, music, voices;
    double share;  // of the level as recorded
  };
  const Case cases[] = {
      {1.0f, 1.0f, 1.0f, 1.0f, 1.0}, {1.0f, 1.0f, 0.5f, 1.0f, 0.5}, {0.5f, 1.0f, 0.5f, 1.0f, 0.25},
      {1.0f, 0.0f, 1.0f, 0.0f, 1.0}, {1.0f, 1.0f, 0.0f, 1.0f, 0.0},
  };
  int full = 0;
  for (const Case& c : cases) {
    auto audio = Start();
    audio->SetVolume(c.master);
    audio->SetChannelGain(AudioChannel::Sounds, c.sounds);
    audio->SetChannelGain(AudioChannel::Voices, c.voices);
    ASSERT_TRUE(audio->PlayMusic("Music/Level.wav", 0.0f, false)) << qmtest::LogText();
    // Set while it plays: the piece takes the channel's new gain at once.
    audio->SetChannelGain(AudioChannel::Music, c.music);
    ASSERT_TRUE(WaitFor([&] {
      audio->Update(0.0f);
      return audio->music()->pieceCount() == 0;
    }));
    const Stereo mix = Close(audio);
    const int level = Plateau(mix, 0);
    if (c.share == 1.0 && full == 0) {
      full = level;
      ASSERT_GT(full, 4000);
      const auto sounding =
          std::count_if(mix.begin(), mix.end(), [&](const auto& f) { return f[0] > full / 2; });
      EXPECT_NEAR(Seconds(static_cast<std::size_t>(sounding)), 0.7, 0.05) << "every buffer of it, once";
    }
    EXPECT_NEAR(static_cast<double>(level) / full, c.share, 0.02)
        << "master " << c.master << ", music " << c.music;
  }
}

TEST_F(MusicMixTest, ACrossFadeSoundsBothPiecesTogetherForItsLength) {
  // One piece on the left, the next on the right: where both are heard they overlap.
  qmtest::WriteStereoLevelWave("Music/Left.wav", 0.5, 6000, 0);
  qmtest::WriteStereoLevelWave("Music/Right.wav", 0.5, 0, 6000);
  constexpr float kFade = 1.0f;
  auto audio = Start();
  ASSERT_TRUE(audio->PlayMusic("Music/Left.wav", 0.0f, true));
  PlayFor(*audio, 0.6);
  ASSERT_TRUE(audio->PlayMusic("Music/Right.wav", kFade, true));
  EXPECT_EQ(audio->music()->current(), "Music/Right.wav");
  EXPECT_EQ(audio->music()->pieceCount(), 2u);
  ASSERT_TRUE(WaitFor([&] {
    audio->Update(0.0f);
    return audio->music()->pieceCount() == 1;
  }));
  EXPECT_TRUE(audio->PlayMusic("music/right.WAV", kFade, true)) << "the same piece plays on";
  EXPECT_EQ(audio->music()->pieceCount(), 1u);
  PlayFor(*audio, 0.6);
  const Stereo mix = Close(audio);

  constexpr int kHeard = 100;
  std::size_t leftOnly = 0, both = 0, rightOnly = 0;
  for (const auto& f : mix) {
    if (f[0] > kHeard && f[1] > kHeard) {
      ++both;
    } else if (f[0] > kHeard) {
      EXPECT_EQ(both + rightOnly, 0u) << "the first piece alone only before the fade";
      ++leftOnly;
    } else if (f[1] > kHeard) {
      ++rightOnly;
    }
  }
  EXPECT_GT(Seconds(leftOnly), 0.5) << "the first piece, looping, before the fade";
  EXPECT_NEAR(Seconds(both), kFade, 0.25) << "both, for the fade's length";
  EXPECT_GT(Seconds(rightOnly), 0.5) << "the second piece after it";
}

TEST_F(MusicMixTest, ALoopingPieceGoesRoundWithoutAGap) {
  // Shorter than one of the queue's buffers: it goes round inside every buffer.
  qmtest::WriteStereoLevelWave("Music/Short.wav", 0.15, 5000, 5000);
  auto audio = Start();
  ASSERT_TRUE(audio->PlayMusic("Music/Short.wav", 0.0f, true));
  PlayFor(*audio, 1.5);
  audio->StopMusic(0.0f);
  EXPECT_EQ(audio->music()->pieceCount(), 0u);
  const Stereo mix = Close(audio);
  const auto first = std::find_if(mix.begin(), mix.end(), [](const auto& f) { return f[0] > 0; });
  const auto last = std::find_if(mix.rbegin(), mix.rend(), [](const auto& f) { return f[0] > 0; });
  ASSERT_NE(first, mix.end());
  const auto sounded = static_cast<std::size_t>(std::distance(first, last.base()));
  EXPECT_GT(Seconds(sounded), 1.3) << "ten times round and more";
  const auto gaps = std::count_if(first, last.base(), [](const auto& f) { return f[0] < 4000; });
  EXPECT_EQ(gaps, 0) << "no silence where it goes round";
}

TEST_F(MusicMixTest, AFileThatCannotPlayLogsOneWarningNamingItAndLeavesSilence) {
  qmtest::WriteStereoLevelWave("Music/Level.wav", 0.5, 4000, 4000);
  std::ofstream("Music/Broken.ogg", std::ios::binary) << "OggS but nothing an ogg reader could take";
  std::ofstream("Music/Empty.ogg", std::ios::binary);
  // A WAVE header whose data never comes.
  std::ofstream("Music/Truncated.wav", std::ios::binary) << std::string("RIFF\x24\0\0\0WAVEfmt ", 16);
  for (const std::string name : {"Music/Missing.ogg", "Music/Broken.ogg", "Music/Empty.ogg",
                                 "Music/Truncated.wav", "../Outside.wav"}) {
    auto audio = Start();
    ASSERT_TRUE(audio->PlayMusic("Music/Level.wav", 0.0f, true));
    qmtest::ClearLogText();
    EXPECT_FALSE(audio->PlayMusic(name, 0.0f, true));
    const std::string log = qmtest::LogText();
    EXPECT_EQ(WarningCount(log), 1) << log;
    EXPECT_NE(log.find("WARNING Unable to play music " + name), std::string::npos) << log;
    EXPECT_EQ(audio->music()->pieceCount(), 0u) << "what played before was asked to give way";
    EXPECT_EQ(audio->music()->current(), "");
    audio->Update(0.0f);
  }
}

}  // namespace
