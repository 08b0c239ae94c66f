// The audio front end and its dictionary on OpenAL Soft's null device: which files are
// accepted, one buffer per path, fire-and-forget sounds and what Update keeps.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "audio/audio_fixtures.h"
#include "audio/audio_openal.h"
#include "audio/sound_dictionary.h"
#include "audio/wave_file.h"
#include "core/binary_reader.h"
#include "core/module.h"
#include "support/test_directory.h"

namespace {

using qmtest::LogText;
using qmtest::WaitFor;

const std::string kClick = std::string(QM_GAME_DIR) + "/Sounds/Click.wav";

// RIFF files chunk by chunk, each size given or taken from the chunk's bytes.
struct Chunk {
  std::string id;
  std::vector<std::uint8_t> bytes;
  std::optional<std::uint32_t> size = {};
};

std::vector<std::uint8_t> Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                              std::uint16_t bits, std::size_t extra = 0) {
  BinaryWriter w;
  w.U8(tag & 0xff), w.U8(tag >> 8);
  w.U8(static_cast<std::uint8_t>(channels)), w.U8(0);
  w.U32(rate);
  w.U32(rate * channels * bits / 8);
  w.U8(static_cast<std::uint8_t>(channels * bits / 8)), w.U8(0);
  w.U8(static_cast<std::uint8_t>(bits)), w.U8(0);
  for (std::size_t i = 0; i < extra; ++i) w.U8(0);
  return w.bytes();
}

std::vector<std::uint8_t> Samples(std::size_t count) {
  std::vector<std::uint8_t> s(count);
  for (std::size_t i = 0; i < count; ++i) s[i] = static_cast<std::uint8_t>(i * 37);
  return s;
}

std::vector<std::uint8_t> Riff(const std::vector<Chunk>& chunks, std::optional<std::uint32_t> riffSize = {}) {
  BinaryWriter body;
  body.Raw("WAVE");
  for (const Chunk& c : chunks) {
    body.Raw(c.id);
    body.U32(c.size.value_or(static_cast<std::uint32_t>(c.bytes.size())));
    body.Raw(c.bytes);
    if (c.bytes.size() & 1) body.U8(0);
  }
  BinaryWriter out;
  out.Raw("RIFF");
  out.U32(riffSize.value_or(static_cast<std::uint32_t>(body.bytes().size())));
  out.Raw(body.bytes());
  return out.bytes();
}

std::vector<std::uint8_t> Pcm(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  return Riff({{"fmt ", Fmt(1, channels, rate, bits)}, {"data", Samples(64u * channels * bits / 8)}});
}

std::string Save(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  qmtest::WriteBytes(name, bytes);
  return name;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::StartLogAndVfs();
    ASSERT_TRUE(audio_.Initialize(nullptr)) << LogText();
  }

  qmtest::TestDirectory dir_;
  AudioOpenAL audio_;
};

TEST_F(AudioTest, InitializeOpensTheDefaultDeviceAndLogsWhatItGot) {
  EXPECT_TRUE(audio_.hasDevice());
  const std::string log = LogText();
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\[AUDIO_OPENAL\]: OpenAL Version \d+\.\d+\r\n)"))) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\[AUDIO_OPENAL\]: Renderer: \S.*\r\n)"))) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\[AUDIO_OPENAL\]: Vendor: \S.*\r\n)"))) << log;
}

struct WaveCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  bool accepted;
};

std::vector<WaveCase> WaveCases() {
  const auto data = [](std::size_t n) { return Chunk{"data", Samples(n)}; };
  const auto fmt16 = Chunk{"fmt ", Fmt(1, 1, 22050, 16)};
  return {
      {"Pcm8Mono", Pcm(1, 22050, 8), true},
      {"Pcm8Stereo", Pcm(2, 11025, 8), true},
      {"Pcm16Mono", Pcm(1, 44100, 16), true},
      {"Pcm16Stereo", Pcm(2, 48000, 16), true},
      {"LowRate", Pcm(1, kMinWaveRate, 16), true},
      {"HighRate", Pcm(2, kMaxWaveRate, 16), true},
      {"ChunksAroundTheFormat",
       Riff({{"LIST", Samples(7)}, {"fmt ", Fmt(1, 1, 22050, 8, 2)}, {"fact", Samples(4)}, data(33)}), true},
      {"NotRiff",
       [] {
         auto b = Pcm(1, 22050, 16);
         b[0] = 'X';
         return b;
       }(),
       false},
      {"NotWave",
       [] {
         auto b = Pcm(1, 22050, 16);
         b[8] = 'X';
         return b;
       }(),
       false},
      {"Float", Riff({{"fmt ", Fmt(3, 1, 22050, 32)}, data(64)}), false},
      {"ImaAdpcm", Riff({{"fmt ", Fmt(0x11, 1, 22050, 4)}, data(64)}), false},
      {"Mp3", Riff({{"fmt ", Fmt(0x55, 2, 44100, 0)}, data(64)}), false},
      {"MuLaw", Riff({{"fmt ", Fmt(7, 1, 8000, 8)}, data(64)}), false},
      {"Extensible", Riff({{"fmt ", Fmt(0xfffe, 2, 44100, 16, 24)}, data(64)}), false},
      {"Pcm24", Riff({{"fmt ", Fmt(1, 1, 44100, 24)}, data(66)}), false},
      {"ZeroChannels", Riff({{"fmt ", Fmt(1, 0, 22050, 16)}, data(64)}), false},
      {"SixChannels", Riff({{"fmt ", Fmt(1, 6, 22050, 16)}, data(72)}), false},
      {"ZeroRate", Pcm(1, 0, 16), false},
      {"AbsurdRate", Pcm(1, 2000000000, 16), false},
      {"DataPastTheEnd", Riff({fmt16, {"data", Samples(64), 0x7ffffff0}}), false},
      {"FormatPastTheEnd", Riff({{"fmt ", Fmt(1, 1, 22050, 16), 0xfffffff0}}), false},
      {"OtherChunkPastTheEnd", Riff({{"LIST", Samples(8), 1000}, fmt16, data(64)}), false},
      {"RiffPastTheEnd", Riff({fmt16, data(64)}, 0x7fffffff), false},
      {"ShortFormat", Riff({{"fmt ", Samples(14)}, data(64)}), false},
      {"DataBeforeFormat", Riff({data(64), fmt16}), false},
      {"NoData", Riff({fmt16}), false},
      {"EmptyData", Riff({fmt16, data(0)}), false},
      {"PartFrame", Riff({fmt16, data(63)}), false},
      {"TruncatedHeader",
       [] {
         auto b = Pcm(1, 22050, 16);
         b.resize(30);
         return b;
       }(),
       false},
      {"Empty", {}, false},
  };
}

TEST_F(AudioTest, OnlyWellFormedPcmWavesBecomeBuffers) {
  for (const WaveCase& c : WaveCases()) {
    SCOPED_TRACE(c.name);
    qmtest::ClearLogText();
    WaveInfo info;
    ASSERT_EQ(CheckWave(c.bytes, &info), c.accepted);
    if (c.accepted) {
      EXPECT_LE(info.dataOffset + info.dataSize, c.bytes.size());
    }

    const std::string path = Save(std::string(c.name) + ".wav", c.bytes);
    SoundDictionary dictionary;
    EXPECT_EQ(dictionary.Load(path), c.accepted);
    EXPECT_EQ(dictionary.size(), c.accepted ? 1u : 0u);
    const std::string log = LogText();
    if (c.accepted) {
      EXPECT_NE(log.find("[SOUNDDICT]: Sound added to dictionary: " + path + "\r\n"), std::string::npos)
          << log;
    } else {
      EXPECT_NE(log.find("[SOUNDDICT]: ERROR failed to load " + path + "\r\n"), std::string::npos) << log;
    }
  }
}

TEST_F(AudioTest, OnePathOneBufferWhateverTheLetterCase) {
  SoundDictionary dictionary;
  const std::string path = qmtest::WriteLevelWave("Beep.wav", 0.05, 1000);
  EXPECT_EQ(dictionary.Find(path), -1);
  auto first = dictionary.CreateSound(path);
  auto second = dictionary.CreateSound("BEEP.WAV");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(dictionary.size(), 1u);
  EXPECT_EQ(dictionary.Find("bEeP.wAv"), 0);
  EXPECT_EQ(qmtest::CountOf(LogText(), "Sound added"), 1u) << "decoded once:\n" << LogText();
}

// A front end of its own: each makes its context the current one.
TEST(AudioNamesTest, NamesGoThroughTheFileSystemSoCaseVariantsShareAnEntry) {
  qmtest::TestDirectory dir;
  qmtest::StartLogAndVfs();
  std::filesystem::create_directory("Sounds");
  qmtest::WriteLevelWave("Sounds/Click.wav", 0.05, 1000);
  Vfs vfs(std::filesystem::current_path().string() + "/");
  AudioOpenAL audio(&vfs);
  ASSERT_TRUE(audio.Initialize(nullptr));
  EXPECT_TRUE(audio.PlaySound("Sounds/Click.wav", false));
  EXPECT_TRUE(audio.PlaySound("SOUNDS\\click.WAV", false));
  EXPECT_EQ(audio.dictionary()->size(), 1u);
  EXPECT_EQ(audio.playing().size(), 2u) << "each play is an instance of its own";
}

TEST_F(AudioTest, AMissingFileFailsEveryTimeAndIsNeverCached) {
  EXPECT_TRUE(audio_.PlaySound(kClick, false)) << LogText();
  qmtest::ClearLogText();
  EXPECT_FALSE(audio_.PlaySound("Sounds/Nothing.wav", false));
  EXPECT_FALSE(audio_.PlaySound("Sounds/Nothing.wav", false));
  EXPECT_EQ(audio_.dictionary()->size(), 1u);
  EXPECT_EQ(audio_.playing().size(), 1u);
  EXPECT_EQ(qmtest::CountOf(LogText(), "[SOUNDDICT]: ERROR failed to load Sounds/Nothing.wav\r\n"), 2u)
      << "a failed file is tried again at each request:\n"
      << LogText();
}

TEST_F(AudioTest, UpdateForgetsFinishedSoundsAndKeepsTheOrderOfTheRest) {
  const std::string shortOne = qmtest::WriteLevelWave("Short.wav", 0.02, 1000);
  const std::string longOne = qmtest::WriteLevelWave("Long.wav", 5.0, 1000);
  ASSERT_TRUE(audio_.PlaySound(longOne, false));
  ASSERT_TRUE(audio_.PlaySound(shortOne, false));
  ASSERT_TRUE(audio_.PlaySound(longOne, true));
  ASSERT_EQ(audio_.playing().size(), 3u);
  const Sound* first = audio_.playing()[0].get();
  const Sound* last = audio_.playing()[2].get();
  const Sound* finishing = audio_.playing()[1].get();
  ASSERT_TRUE(WaitFor([&] { return !finishing->IsPlaying(); }));
  audio_.Update(0.016f);
  ASSERT_EQ(audio_.playing().size(), 2u);
  EXPECT_EQ(audio_.playing()[0].get(), first);
  EXPECT_EQ(audio_.playing()[1].get(), last);

  audio_.StopAll();
  for (const auto& sound : audio_.playing()) EXPECT_FALSE(sound->IsPlaying());
  audio_.Update(0.0f);
  EXPECT_TRUE(audio_.playing().empty());
}

TEST(AudioModuleTest, StartsOnceLogsItsTextsAndIsReleasedByItsOwner) {
  qmtest::TestDirectory dir;
  qmtest::StartLogAndVfs(VfsNames::Any);  // the demo's built click
  {
    ModuleStack owner;
    GameAudio& started = StartAudio(owner, nullptr);
    EXPECT_EQ(&started, static_cast<GameAudio*>(GetAudio()));
    EXPECT_EQ(&CreateAudio(owner, nullptr), GetAudio()) << "a second start changes nothing";
    EXPECT_TRUE(started.PlaySound(kClick, false)) << LogText();
  }
  EXPECT_EQ(GetAudio(), nullptr);
  const std::string log = LogText();
  EXPECT_NE(log.find("[AUDIO]: Init\r\n[AUDIO_OPENAL]: Init\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[AUDIO]: ShutDown\r\n"), std::string::npos) << log;
}

}  // namespace
