// Without any sound device (OpenAL Soft offered no driver it has): the front end says
// so once and every play fails quietly for the game.
#include <gtest/gtest.h>

#include <string>

#include "audio/audio_openal.h"
#include "support/test_directory.h"

namespace {

TEST(AudioNoDeviceTest, TheGameRunsSilent) {
  qmtest::TestDirectory dir;
  qmtest::StartLogAndVfs();
  AudioOpenAL audio;
  EXPECT_FALSE(audio.Initialize(nullptr));
  EXPECT_FALSE(audio.hasDevice());
  EXPECT_FALSE(audio.PlaySound(std::string(QM_GAME_DIR) + "/Sounds/Click.wav", false));
  EXPECT_TRUE(audio.playing().empty());
  EXPECT_EQ(audio.dictionary()->size(), 0u);
  audio.Update(0.016f);
  audio.StopAll();
  const std::string log = qmtest::LogText();
  EXPECT_NE(log.find("[AUDIO_OPENAL]: ERROR Unable to create device.\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[SOUNDDICT]: ERROR Unable to create sound buffer.\r\n"), std::string::npos) << log;
}

}  // namespace
