// What reaches the speakers, recorded by OpenAL Soft's wave backend into mix.wav (see
// wave_backend.conf): the file is complete once the device is closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_fixtures.h"
#include "audio/audio_openal.h"
#include "core/binary_reader.h"
#include "support/test_directory.h"

namespace {

using qmtest::RecordedMix;
using qmtest::WaitFor;

const std::string kClick = std::string(QM_GAME_DIR) + "/Sounds/Click.wav";
constexpr int kMixRate = 44100;

int Peak(const std::vector<int>& frames) {
  return frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
}

std::size_t SoundingFrames(const std::vector<int>& frames) {
  return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), [](int v) { return v > 0; }));
}

// Plays each sound once at the same moment, waits until all have ended and closes the
// device; answers the recorded mix.
std::vector<int> Record(const std::vector<std::string>& sounds, float volume = 1.0f) {
  auto audio = std::make_unique<AudioOpenAL>();
  EXPECT_TRUE(audio->Initialize(nullptr));
  audio->SetVolume(volume);
  for (const std::string& sound : sounds) EXPECT_TRUE(audio->PlaySound(sound, false));
  EXPECT_EQ(audio->playing().size(), sounds.size());
  EXPECT_TRUE(WaitFor([&] {
    audio->Update(0.0f);
    return audio->playing().empty();
  }));
  audio.reset();
  return RecordedMix();
}

class AudioMixTest : public ::testing::Test {
 protected:
  void SetUp() override { qmtest::StartLogAndVfs(VfsNames::Any); }  // the demo's built sounds
  qmtest::TestDirectory dir_;
};

TEST_F(AudioMixTest, TheClickIsHeard) {
  const std::vector<int> mix = Record({kClick});
  EXPECT_GT(Peak(mix), 1000) << qmtest::LogText();
  // 60 ms of sound: most of it rises above the noise floor.
  EXPECT_GT(SoundingFrames(mix), static_cast<std::size_t>(kMixRate / 50));
}

TEST_F(AudioMixTest, TwoPlaysOfOneFileSoundTogether) {
  // A constant level: two instances playing at once add up to twice one alone,
  // wherever in the mixer's period each started.
  const std::string level = qmtest::WriteLevelWave("Level.wav", 1.0, 4000);
  const int alone = Peak(Record({level}));
  ASSERT_GT(alone, 1000);
  const int together = Peak(Record({level, level}));
  EXPECT_NEAR(static_cast<double>(together) / alone, 2.0, 0.2)
      << "alone " << alone << ", together " << together;
}

TEST_F(AudioMixTest, TheMasterVolumeScalesEverySoundAndZeroIsSilence) {
  const std::string level = qmtest::WriteLevelWave("Level.wav", 0.5, 8000);
  const int full = Peak(Record({level}));
  ASSERT_GT(full, 4000);
  struct Case {
    float volume;
    double share;  // of the full level
  };
  for (const Case c : {Case{0.5f, 0.5}, Case{0.25f, 0.25}, Case{0.0f, 0.0}, Case{3.0f, 1.0}}) {
    const int peak = Peak(Record({level, level}, c.volume));
    EXPECT_NEAR(static_cast<double>(peak) / (2 * full), c.share, 0.05) << "volume " << c.volume;
  }
}

// The level a recording holds longest: a constant sound's, whatever its first moments were.
int Plateau(const std::vector<int>& frames) {
  std::map<int, std::size_t> counts;
  for (int v : frames) {
    if (v > 0) ++counts[v];
  }
  std::pair<int, std::size_t> best{0, 0};
  for (const auto& [value, count] : counts) {
    if (count > best.second) best = {value, count};
  }
  return best.first;
}

TEST_F(AudioMixTest, EachChannelsGainScalesItsOwnSoundsUnderTheMasterAndReachesWhatPlays) {
  const std::string level = qmtest::WriteLevelWave("Level.wav", 0.5, 8000);
  const int full = Plateau(Record({level}));
  ASSERT_GT(full, 4000);
  struct Case {
    AudioChannel on;
    float master;
    std::array<float, kAudioChannels> gains;  // sounds, music, voices
    double share;                             // of the full level
  };
  const Case cases[] = {
      {AudioChannel::Sounds, 1.0f, {0.5f, 1.0f, 1.0f}, 0.5},
      {AudioChannel::Voices, 1.0f, {1.0f, 1.0f, 0.25f}, 0.25},
      {AudioChannel::Voices, 0.5f, {1.0f, 1.0f, 0.5f}, 0.25},
      {AudioChannel::Sounds, 1.0f, {1.0f, 0.0f, 0.0f}, 1.0},
      {AudioChannel::Music, 1.0f, {1.0f, 0.0f, 1.0f}, 0.0},
      {AudioChannel::Sounds, 1.0f, {2.0f, 1.0f, 1.0f}, 1.0},
  };
  for (const Case& c : cases) {
    auto audio = std::make_unique<AudioOpenAL>();
    ASSERT_TRUE(audio->Initialize(nullptr));
    audio->SetVolume(c.master);
    ASSERT_NE(audio->PlaySound(level, false, c.on), nullptr);
    // Set while it plays: the sound takes its channel's new gain at once.
    for (int i = 0; i < kAudioChannels; ++i) audio->SetChannelGain(static_cast<AudioChannel>(i), c.gains[i]);
    EXPECT_TRUE(WaitFor([&] {
      audio->Update(0.0f);
      return audio->playing().empty();
    }));
    audio.reset();
    EXPECT_NEAR(static_cast<double>(Plateau(RecordedMix())) / full, c.share, 0.02)
        << "channel " << static_cast<int>(c.on) << ", master " << c.master;
  }
}

TEST_F(AudioMixTest, ALoopingSoundPlaysOnUntilStopAll) {
  const std::string loop = qmtest::WriteLevelWave("Loop.wav", 0.1, 4000);
  // Silence that ends by itself: the test's clock, in the mixer's own time.
  const std::string timer = qmtest::WriteLevelWave("Timer.wav", 0.6, 0);
  auto audio = std::make_unique<AudioOpenAL>();
  ASSERT_TRUE(audio->Initialize(nullptr));
  ASSERT_TRUE(audio->PlaySound(loop, true));
  ASSERT_TRUE(audio->PlaySound(timer, false));
  EXPECT_EQ(audio->Looping(), std::vector<std::string>{loop}) << "the timer does not loop";
  const Sound* looping = audio->playing()[0].get();
  ASSERT_TRUE(WaitFor([&] {
    audio->Update(0.0f);
    return audio->playing().size() == 1;
  }));
  EXPECT_EQ(audio->playing()[0].get(), looping);
  EXPECT_TRUE(looping->IsPlaying()) << "six times its length later it still plays";
  EXPECT_EQ(audio->Looping(), std::vector<std::string>{loop}) << "by the name it was started with";

  audio->StopAll();
  EXPECT_TRUE(audio->Looping().empty()) << "stopped, before the update forgets it";
  audio->Update(0.0f);
  EXPECT_TRUE(audio->playing().empty());
  audio.reset();
  const std::vector<int> mix = RecordedMix();
  EXPECT_GT(SoundingFrames(mix), static_cast<std::size_t>(kMixRate * 0.5))
      << "the loop sounded across its repeats";
}

}  // namespace
