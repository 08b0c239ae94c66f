// A file of sound alone: it plays without a picture, ends when its sound does, and what
// the speakers got (OpenAL Soft's wave backend, mix.wav) holds the whole tone.
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/audio_fixtures.h"
#include "video/video_fixture.h"

namespace {

using SoundOnly = qmtest::VideoTest;

TEST_F(SoundOnly, SoundAloneEndsWhenItsSoundDoes) {
  constexpr double kSeconds = 1.5;
  constexpr int kRate = 44100;
  qmtest::MediaRecipe recipe;
  recipe.muxer = "wav";
  recipe.audioRate = kRate;
  recipe.audioSeconds = kSeconds;
  ASSERT_TRUE(qmtest::WriteMedia("tone.wav", recipe));
  StartSound();

  const qmtest::PlayResult r = Play("tone.wav");
  ASSERT_TRUE(r.started);
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(r.stats.audio);
  EXPECT_FALSE(r.stats.cutOff) << "ended by the length cap instead of its sound";
  EXPECT_FALSE(r.lastShown) << "a file of sound showed a picture";
  // The sound plays in real time: its end cannot come sooner.
  EXPECT_GE(r.elapsed.count(), kSeconds * 0.9);

  audio.reset();  // closes the device: the recording is complete
  const std::vector<int> mix = qmtest::RecordedMix();
  const auto sounding = std::count_if(mix.begin(), mix.end(), [](int v) { return v > 1000; });
  EXPECT_GE(sounding, static_cast<long>(kSeconds * kRate * 0.6)) << "of " << mix.size() << " recorded frames";
  EXPECT_LE(sounding, static_cast<long>(kSeconds * kRate * 1.05)) << "the tone played more than once";
  EXPECT_GE(*std::max_element(mix.begin(), mix.end()), 10000);
}

TEST_F(SoundOnly, SoundAloneWithoutADeviceIsSkipped) {
  qmtest::MediaRecipe recipe;
  recipe.muxer = "wav";
  recipe.audioRate = 22050;
  recipe.audioSeconds = 0.5;
  ASSERT_TRUE(qmtest::WriteMedia("tone.wav", recipe));
  // No context: nothing could be heard, so nothing waits for it.
  EXPECT_FALSE(Play("tone.wav").started);
}

}  // namespace
