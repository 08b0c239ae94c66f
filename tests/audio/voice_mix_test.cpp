// Spoken lines' voices as they reach the speakers, recorded by OpenAL Soft's wave
// backend (wave_backend.conf): a line lasts as long as its voice, a skip silences it at
// once, the voices' gain scales it, and a voice file that is missing, damaged or outside
// the game folder gives no voice.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_fixtures.h"
#include "audio/audio_openal.h"
#include "core/module.h"
#include "core/vfs.h"
#include "databases/entity_manager.h"
#include "databases/string_manager.h"
#include "support/test_directory.h"
#include "world/game_entity.h"

namespace {

using Clock = std::chrono::steady_clock;
using qmtest::RecordedMix;
using qmtest::WaitFor;

constexpr int kMixRate = 44100;
constexpr double kVoiceSeconds = 1.5;
// Forty bytes: by the text-speed rule the line would last 3.2 seconds.
const std::string kLine = "Forty bytes of a line the hero says here";

// Only samples above zero count, which fits the constant positive level these waves are written
// with: silence before, after or during a pause adds nothing.
std::size_t SoundingFrames(const std::vector<int>& frames) {
  return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), [](int v) { return v > 0; }));
}

int Peak(const std::vector<int>& frames) {
  // For an empty recording max_element gives end(), which must not be dereferenced, so no frames
  // count as level 0.
  return frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Every test gets its own text table, audio device and one active hero whose lines ask audio_ for
// their voice. Closing the device completes the recording, so a test does its playing first and
// calls Mix() afterwards.
class VoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::StartLogAndVfs();
    std::filesystem::create_directories("Speech/_EK");
    qmtest::WriteLevelWave("Speech/_EK/HEHI01.wav", kVoiceSeconds, 6000, 22050);
    // HEHI01 has a wave beside its text, HEHI02 only the text, so one table serves both the voiced
    // line and the missing voice.
    qmtest::WriteBytes("Texts.fli", StringManager::Encode(std::vector<StringRecord>{{"HEHI01", kLine},
                                                                                       {"HEHI02", kLine}}));
    CreateStringManager(modules_, 0);
    ASSERT_TRUE(GetStringManager()->Open("Texts.fli"));
    audio_ = std::make_unique<AudioOpenAL>(GetVfs());
    ASSERT_TRUE(audio_->Initialize(nullptr));
    EntityServices services;
    services.strings = GetStringManager();
    // The lambda looks audio_ up when a line starts, so no line may be started once Mix() has
    // reset it.
    services.startVoice = [this](const TextRef& id) { return audio_->PlayVoice("Speech/_EK/" + id.Id() + ".wav"); };
    InstallGameEntities(entities_, services);
    hero_ = entities_.Add("Hero");
    entities_.Activate(hero_);
  }
  void TearDown() override {
    entities_.Clear();
    audio_.reset();
  }
  // The mix, once the device is closed.
  std::vector<int> Mix() {
    // The entities go before the device, since a line still being spoken may hold a voice from it.
    // audio_ is null afterwards.
    entities_.Clear();
    audio_.reset();
    return RecordedMix();
  }
  GameEntity& Hero() { return *static_cast<GameEntity*>(entities_.Get(hero_)); }
  // Advances the hero in real time until his line ends; answers how long it took.
  double TalkToTheEnd() {
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    EXPECT_TRUE(WaitFor([&] {
      const Clock::time_point now = Clock::now();
      // Each poll passes just the time since the last one, so the steps add up to real time,
      // however uneven the polls are.
      entities_.Update(static_cast<float>(Seconds(now - last)));
      last = now;
      return entities_.GetState(hero_) != kEntityTalking;
    }));
    return Seconds(Clock::now() - start);
  }

  // Members are destroyed in reverse order, so the directory, declared first, outlasts whatever
  // may still use files in it.
  qmtest::TestDirectory dir_;
  ModuleStack modules_;
  std::unique_ptr<AudioOpenAL> audio_;
  EntityManager entities_;
  int hero_ = -1;
};

TEST_F(VoiceTest, AVoicedLineLastsAsLongAsItsVoiceAndIsHeardWhole) {
  entities_.Say(hero_, TextRef::FromId("HEHI01"));
  EXPECT_TRUE(Hero().IsSpeechVoiced());
  EXPECT_NEAR(Hero().GetTalkDuration(), kVoiceSeconds + GameEntity::kVoicePause, 0.01)
      << "the voice's length and a pause, not the text's 3.2 seconds";
  const double talked = TalkToTheEnd();
  // A lower bound only, because polling and a busy machine can lengthen the measured talk.
  EXPECT_GE(talked, kVoiceSeconds) << "the line outlasts its voice";
  EXPECT_FALSE(Hero().IsSpeechVoiced());

  const std::vector<int> mix = Mix();
  // 1.5 seconds are 66150 frames at kMixRate; the tolerance allows 4410 frames either way.
  EXPECT_NEAR(static_cast<double>(SoundingFrames(mix)) / kMixRate, kVoiceSeconds, 0.1)
      << "the voice was heard from its start to its end";
}

TEST_F(VoiceTest, SkippingAVoicedLineSilencesItAtOnce) {
  entities_.Say(hero_, TextRef::FromId("HEHI01"));
  const Clock::time_point start = Clock::now();
  ASSERT_TRUE(Hero().IsSpeechVoiced());
  // Wait until the mixer has played a little of the line.
  ASSERT_TRUE(WaitFor([&] { return Clock::now() - start > std::chrono::milliseconds(300); }));
  ASSERT_EQ(entities_.EndSpeech(), 1);
  // Taken after EndSpeech has returned, so it is an upper limit for the time the voice had to
  // sound.
  const double spoken = Seconds(Clock::now() - start);
  EXPECT_EQ(entities_.GetState(hero_), kEntityIdle);
  EXPECT_EQ(audio_->voiceCount(), 0u) << "the skipped voice is let go";

  const std::vector<int> mix = Mix();
  const double heardSeconds = static_cast<double>(SoundingFrames(mix)) / kMixRate;
  EXPECT_LT(heardSeconds, spoken + 0.1) << "nothing after the skip";
  EXPECT_LT(heardSeconds, kVoiceSeconds / 2);
}

TEST_F(VoiceTest, APausedGameHoldsTheVoiceAndItGoesOnWhereItStood) {
  qmtest::WriteLevelWave("Speech/_EK/SHORT1.wav", 0.4, 6000, 22050);
  // Paused before the voice exists, so the hold has to reach a voice that starts later.
  audio_->PauseVoices(true);
  std::shared_ptr<GameVoice> voice = audio_->PlayVoice("Speech/_EK/SHORT1.wav");
  ASSERT_TRUE(voice);
  // Held past its whole length, it has not ended.
  const Clock::time_point start = Clock::now();
  ASSERT_TRUE(WaitFor([&] { return Clock::now() - start > std::chrono::milliseconds(1000); }));
  EXPECT_TRUE(voice->IsPlaying());
  audio_->PauseVoices(false);
  ASSERT_TRUE(WaitFor([&] { return !voice->IsPlaying(); }));
  voice.reset();
  // The second spent waiting is silence and counts for nothing: the result stays near 0.4, not
  // 1.4.
  EXPECT_NEAR(static_cast<double>(SoundingFrames(Mix())) / kMixRate, 0.4, 0.05) << "heard once, whole";
}

TEST_F(VoiceTest, TheVoicesChannelScalesWhatIsHeardUnderTheMasterAndTheOthersDoNot) {
  struct Case {
    float master, voices, others;  // others: the sounds' and the music's
    // The expected peak relative to the first case: master times voices, as in 0.5 * 0.5 = 0.25,
    // whatever others is.
    double share;
  };
  qmtest::WriteLevelWave("Speech/_EK/LEVEL1.wav", 0.3, 6000, 22050);
  int full = 0;
  for (const Case c : {Case{1, 1, 1, 1}, Case{1, 0.5f, 1, 0.5}, Case{0.5f, 0.5f, 1, 0.25}, Case{1, 0, 1, 0},
                       Case{1, 1, 0, 1}}) {
    // Mix() closed the device at the end of the round before; the first round uses the one from
    // SetUp.
    if (!audio_) {
      audio_ = std::make_unique<AudioOpenAL>(GetVfs());
      ASSERT_TRUE(audio_->Initialize(nullptr));
    }
    audio_->SetVolume(c.master);
    audio_->SetChannelGain(AudioChannel::Voices, c.voices);
    audio_->SetChannelGain(AudioChannel::Sounds, c.others);
    audio_->SetChannelGain(AudioChannel::Music, c.others);
    std::shared_ptr<GameVoice> voice = audio_->PlayVoice("Speech/_EK/LEVEL1.wav");
    ASSERT_TRUE(voice);
    ASSERT_TRUE(WaitFor([&] { return !voice->IsPlaying(); }));
    voice.reset();
    const int peak = Peak(Mix());
    if (full == 0) full = peak;  // the first case, everything at full
    // Checked before the division below, so a silent first case stops the test here.
    ASSERT_GT(full, 3000);
    EXPECT_NEAR(static_cast<double>(peak) / full, c.share, 0.05)
        << "master " << c.master << ", voices " << c.voices << ", the others " << c.others;
  }
}

TEST_F(VoiceTest, AMissingVoiceLeavesTheTextsTimeADamagedOneIsNamedOnceAndNoNameLeavesTheGameFolder) {
  entities_.Say(hero_, TextRef::FromId("HEHI02"));
  EXPECT_FALSE(Hero().IsSpeechVoiced());
  // Forty bytes taking 3.2 seconds make 0.08 seconds a byte.
  EXPECT_NEAR(Hero().GetTalkDuration(), 40 * GameEntity::kTalkTimePerByte, 0.01) << "the text-speed rule";

  // Cut inside its header.
  const std::vector<std::uint8_t> whole = EncodeWave16({1, 16, 22050}, std::vector<std::int16_t>(100, 5));
  qmtest::WriteBytes("Speech/_EK/HEHI02.wav", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 30));
  // Said twice, so that a warning on each attempt would make the count below 2.
  for (int i = 0; i < 2; ++i) {
    entities_.Say(hero_, TextRef::FromId("HEHI02"));
    EXPECT_FALSE(Hero().IsSpeechVoiced());
    EXPECT_NEAR(Hero().GetTalkDuration(), 40 * GameEntity::kTalkTimePerByte, 0.01);
  }
  EXPECT_EQ(qmtest::CountOf(qmtest::LogText(), "WARNING The voice file Speech/_EK/HEHI02.wav"), 1u)
      << qmtest::LogText();

  std::filesystem::create_directories("../Outside");
  // The file is really there, so the null answers below, to a relative and to an absolute name, do
  // not come from a missing file.
  qmtest::WriteLevelWave("../Outside/Voice.wav", 0.1, 6000);
  EXPECT_EQ(audio_->PlayVoice("../Outside/Voice.wav"), nullptr);
  EXPECT_EQ(audio_->PlayVoice(std::filesystem::absolute("../Outside/Voice.wav").string()), nullptr);
  EXPECT_EQ(audio_->voiceCount(), 0u);
}

}  // namespace
