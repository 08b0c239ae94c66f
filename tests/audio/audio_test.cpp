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

// Builds wave files byte by byte in memory, saves them and passes them to the wave check, the
// sound dictionary and the audio front end. Fmt or Extensible makes a format body, Riff wraps
// bodies into a file, and WaveCases pairs each file with its expected outcome. The fixture opens
// the device before its tests run, since a dictionary needs one to create its buffers. Results are
// read from return values, dictionary and playing list sizes, and the log text. Two tests start a
// front end themselves: one to give it a file system, the other to see its owner release it.
const std::string kClick = std::string(QM_GAME_DIR) + "/Sounds/Click.wav";

// RIFF files chunk by chunk, each size given or taken from the chunk's bytes.
struct Chunk {
  std::string id;
  std::vector<std::uint8_t> bytes;
  // When set, written in place of the true byte count, so a header can claim more than the file
  // holds.
  std::optional<std::uint32_t> size = {};
};

// The body of a "fmt " chunk, little-endian: 16 bytes plus extra zero bytes. Channels and bits are
// written as one byte and a zero, so both must stay below 256.
std::vector<std::uint8_t> Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                              std::uint16_t bits, std::size_t extra = 0) {
  BinaryWriter w;
  w.U8(tag & 0xff), w.U8(tag >> 8);
  w.U8(static_cast<std::uint8_t>(channels)), w.U8(0);
  w.U32(rate);
  // Unsigned arithmetic: at the 2000000000 Hz of AbsurdRate the product wraps, which does no harm
  // as that file is to be refused for its rate.
  w.U32(rate * channels * bits / 8);
  // Bytes per sample frame: 4 for 16-bit stereo, but 0 for 4-bit mono, where the division rounds
  // down.
  w.U8(static_cast<std::uint8_t>(channels * bits / 8)), w.U8(0);
  w.U8(static_cast<std::uint8_t>(bits)), w.U8(0);
  for (std::size_t i = 0; i < extra; ++i) w.U8(0);
  return w.bytes();
}

std::vector<std::uint8_t> Samples(std::size_t count) {
  std::vector<std::uint8_t> s(count);
  // The step is odd, so the bytes run through all 256 values before repeating: 0, 37, 74, 111,
  // 148, 185, 222, 3 and so on.
  for (std::size_t i = 0; i < count; ++i) s[i] = static_cast<std::uint8_t>(i * 37);
  return s;
}

// Writes the chunks in the order given, without checking them, so that missing, misplaced and
// wrongly sized chunks can be built. An unset riffSize gives the true count of bytes after the
// first eight.
std::vector<std::uint8_t> Riff(const std::vector<Chunk>& chunks, std::optional<std::uint32_t> riffSize = {}) {
  BinaryWriter body;
  body.Raw("WAVE");
  for (const Chunk& c : chunks) {
    body.Raw(c.id);
    body.U32(c.size.value_or(static_cast<std::uint32_t>(c.bytes.size())));
    body.Raw(c.bytes);
    // The pad after an odd chunk is left out of the chunk's own size but counted in the RIFF size.
    if (c.bytes.size() & 1) body.U8(0);
  }
  BinaryWriter out;
  out.Raw("RIFF");
  out.U32(riffSize.value_or(static_cast<std::uint32_t>(body.bytes().size())));
  out.Raw(body.bytes());
  return out.bytes();
}

// A well-formed file of 64 sample frames: 16-bit mono has 128 data bytes, and the RIFF size is 4 +
// 8 + 16 + 8 + 128 = 164.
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

  // Declared before the front end, so it is constructed first and destroyed only after the sounds
  // and the device are gone.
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
  // Compared as the beginning of the logged reason, so a case may give just the part that matters
  // to it, such as "6 channels".
  const char* refusal;  // the reason logged, or null when the file is accepted
  std::size_t samples = 0;  // bytes handed to the mixer when accepted (0: all of them)
};

// The extensible header as encoders write it above 48 kHz: cbSize 22, the valid bits,
// a channel mask and the sub-format GUID, whose first two bytes are the plain tag.
std::vector<std::uint8_t> Extensible(std::uint16_t subTag, std::uint16_t channels, std::uint32_t rate,
                                     std::uint16_t bits, bool standardGuid = true) {
  std::vector<std::uint8_t> f = Fmt(0xfffe, channels, rate, bits);
  const std::uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  // These 8 bytes, the 2 of the sub-format tag and the 14 of the tail bring the 16-byte body to
  // 40, the least an extensible chunk may have.
  f.insert(f.end(), {22, 0, static_cast<std::uint8_t>(bits), 0, 3, 0, 0, 0});
  f.insert(f.end(), {static_cast<std::uint8_t>(subTag & 0xff), static_cast<std::uint8_t>(subTag >> 8)});
  f.insert(f.end(), std::begin(tail), std::end(tail));
  // Changes only the GUID's last byte, so the tag still reads as plain PCM and the refusal must
  // come from comparing the rest.
  if (!standardGuid) f.back() ^= 1;
  return f;
}

// Each refused file is meant to break one rule and keep the others, so its reason is predictable.
// Where frames are cut, the expected size is rounded down to whole ones: 63 bytes of 16-bit mono
// give 62, and 66 bytes of 16-bit stereo give 64. The size 0xFFFFFFFF is accepted as unknown and
// the data then runs to the end of the file, while 0xfffffff0 is an ordinary size that is too
// large; added to a chunk's position in 32 bits it would wrap to a small number.
std::vector<WaveCase> WaveCases() {
  const auto data = [](std::size_t n) { return Chunk{"data", Samples(n)}; };
  const auto fmt16 = Chunk{"fmt ", Fmt(1, 1, 22050, 16)};
  constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
  return {
      {"Pcm8Mono", Pcm(1, 22050, 8), nullptr},
      {"Pcm8Stereo", Pcm(2, 11025, 8), nullptr},
      {"Pcm16Mono", Pcm(1, 44100, 16), nullptr},
      {"Pcm16Stereo", Pcm(2, 48000, 16), nullptr},
      {"LowRate", Pcm(1, kMinWaveRate, 16), nullptr},
      {"HighRate", Pcm(2, kMaxWaveRate, 16), nullptr},
      {"ChunksAroundTheFormat",
       Riff({{"LIST", Samples(7)}, {"fmt ", Fmt(1, 1, 22050, 8, 2)}, {"fact", Samples(4)}, data(33)}), nullptr},
      {"Extensible16", Riff({{"fmt ", Extensible(1, 2, 96000, 16)}, data(64)}), nullptr},
      {"Extensible8", Riff({{"fmt ", Extensible(1, 1, 88200, 8)}, data(33)}), nullptr},
      {"OddDataWithItsPad", Riff({fmt16, data(63)}), nullptr, 62},
      {"Streamed", Riff({{"fmt ", Fmt(1, 2, 44100, 16)}, {"data", Samples(66), kUnknown}}, kUnknown), nullptr, 64},
      {"NotRiff",
       [] {
         auto b = Pcm(1, 22050, 16);
         b[0] = 'X';
         return b;
       }(),
       "not a RIFF file"},
      {"NotWave",
       [] {
         auto b = Pcm(1, 22050, 16);
         b[8] = 'X';
         return b;
       }(),
       "a RIFF file that is not WAVE"},
      {"Float", Riff({{"fmt ", Fmt(3, 1, 22050, 32)}, data(64)}), "floating-point data (8- or 16-bit PCM is played)"},
      {"ImaAdpcm", Riff({{"fmt ", Fmt(0x11, 1, 22050, 4)}, data(64)}), "ADPCM data"},
      {"Mp3", Riff({{"fmt ", Fmt(0x55, 2, 44100, 0)}, data(64)}), "MP3 data"},
      {"MuLaw", Riff({{"fmt ", Fmt(7, 1, 8000, 8)}, data(64)}), "mu-law data"},
      {"ExtensibleFloat", Riff({{"fmt ", Extensible(3, 2, 96000, 32)}, data(64)}), "floating-point data"},
      {"ExtensibleOtherGuid", Riff({{"fmt ", Extensible(1, 2, 96000, 16, false)}, data(64)}),
       "an extensible format whose sub-format is not a standard one"},
      {"ExtensibleTooShort", Riff({{"fmt ", Fmt(0xfffe, 2, 44100, 16, 2)}, data(64)}),
       "an extensible \"fmt \" chunk shorter than 40 bytes"},
      {"Pcm24", Riff({{"fmt ", Fmt(1, 1, 44100, 24)}, data(66)}), "24-bit samples (8- or 16-bit PCM is played)"},
      {"ZeroChannels", Riff({{"fmt ", Fmt(1, 0, 22050, 16)}, data(64)}), "0 channels (mono or stereo are played)"},
      {"SixChannels", Riff({{"fmt ", Fmt(1, 6, 22050, 16)}, data(72)}), "6 channels"},
      {"ZeroRate", Pcm(1, 0, 16), "a rate of 0 Hz (1000 to 384000 Hz is played)"},
      {"AbsurdRate", Pcm(1, 2000000000, 16), "a rate of 2000000000 Hz"},
      {"DataPastTheEnd", Riff({fmt16, {"data", Samples(64), 0x7ffffff0}}),
       "the data chunk gives 2147483632 bytes, the file holds 64 (a truncated file)"},
      {"FormatPastTheEnd", Riff({{"fmt ", Fmt(1, 1, 22050, 16), 0xfffffff0}}),
       "the \"fmt \" chunk runs past the end of the file"},
      {"OtherChunkPastTheEnd", Riff({{"LIST", Samples(8), 1000}, fmt16, data(64)}),
       "the \"LIST\" chunk runs past the end of the file"},
      {"RiffPastTheEnd", Riff({fmt16, data(64)}, 0x7fffffff), "the RIFF header gives 2147483647 bytes"},
      {"ShortFormat", Riff({{"fmt ", Samples(14)}, data(64)}), "the \"fmt \" chunk is shorter than 16 bytes"},
      {"DataBeforeFormat", Riff({data(64), fmt16}), "the data chunk comes before the \"fmt \" chunk"},
      {"NoData", Riff({fmt16}), "no data chunk"},
      {"NoFormat", Riff({{"LIST", Samples(8)}}), "no \"fmt \" chunk"},
      {"EmptyData", Riff({fmt16, data(0)}), "the data chunk holds no whole sample frame"},
      {"LessThanAFrame", Riff({fmt16, data(1)}), "the data chunk holds no whole sample frame"},
      {"TruncatedHeader",
       [] {
         auto b = Pcm(1, 22050, 16);
         // Cuts inside the "fmt " body. The header still gives 164, while 30 - 8 = 22 bytes follow
         // it.
         b.resize(30);
         return b;
       }(),
       "the RIFF header gives 164 bytes, the file holds 22 (a truncated file)"},
      {"Empty", {}, "not a RIFF file"},
  };
}

// Runs every case twice, through CheckWave on the bytes and through a dictionary loading the saved
// file, so the two must agree on what is accepted and the log must carry the reason.
TEST_F(AudioTest, OnlyWellFormedPcmWavesBecomeBuffersAndARefusalSaysWhy) {
  for (const WaveCase& c : WaveCases()) {
    SCOPED_TRACE(c.name);
    // Leaves only this case's lines in the log, so a message from an earlier case cannot satisfy
    // the search below.
    qmtest::ClearLogText();
    WaveInfo info;
    std::string why;
    // Fatal on a mismatch, because the info read below means something only for an accepted file.
    ASSERT_EQ(CheckWave(c.bytes, &info, &why), c.refusal == nullptr) << why;
    if (!c.refusal) {
      EXPECT_LE(info.dataOffset + info.dataSize, c.bytes.size());
      // Zero marks a case without an expected size; only the bounds check above applies to it.
      if (c.samples) {
        EXPECT_EQ(info.dataSize, c.samples);
      }
    }

    const std::string path = Save(std::string(c.name) + ".wav", c.bytes);
    // New for each case, so its size is exactly 0 or 1. It creates its buffers on the device the
    // fixture opened.
    SoundDictionary dictionary;
    EXPECT_EQ(dictionary.Load(path), c.refusal == nullptr);
    EXPECT_EQ(dictionary.size(), c.refusal ? 0u : 1u);
    const std::string log = LogText();
    if (!c.refusal) {
      EXPECT_NE(log.find("[SOUNDDICT]: Sound added to dictionary: " + path + "\r\n"), std::string::npos)
          << log;
    } else {
      EXPECT_NE(log.find("[SOUNDDICT]: ERROR failed to load " + path + ": " + c.refusal), std::string::npos)
          << log;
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
  // The root is the current directory with a closing slash, and the object is declared before the
  // front end that is given its address, so it outlives it.
  Vfs vfs(std::filesystem::current_path().string() + "/");
  AudioOpenAL audio(&vfs);
  ASSERT_TRUE(audio.Initialize(nullptr));
  EXPECT_TRUE(audio.PlaySound("Sounds/Click.wav", false));
  // Differs from the first name in both letter case and separator, and must still reach the same
  // entry.
  EXPECT_TRUE(audio.PlaySound("SOUNDS\\click.WAV", false));
  EXPECT_EQ(audio.dictionary()->size(), 1u);
  EXPECT_EQ(audio.playing().size(), 2u) << "each play is an instance of its own";
}

TEST_F(AudioTest, AMissingFileFailsEveryTimeAndIsNeverCached) {
  // One good sound first: the counts of 1 below then show that the failed plays added nothing and
  // removed nothing.
  EXPECT_TRUE(audio_.PlaySound(kClick, false)) << LogText();
  qmtest::ClearLogText();
  EXPECT_FALSE(audio_.PlaySound("Sounds/Nothing.wav", false));
  EXPECT_FALSE(audio_.PlaySound("Sounds/Nothing.wav", false));
  EXPECT_EQ(audio_.dictionary()->size(), 1u);
  EXPECT_EQ(audio_.playing().size(), 1u);
  EXPECT_EQ(qmtest::CountOf(LogText(), "[SOUNDDICT]: ERROR failed to load Sounds/Nothing.wav: the file cannot be read"),
            2u)
      << "a failed file is tried again at each request:\n"
      << LogText();
}

// The short sound starts between two that outlast it, one of five seconds and one looping, so the
// update has to take out the middle entry and leave its neighbours in order.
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
  // Polls the sound without calling Update, which would drop the entry while the pointer to it is
  // still in use.
  ASSERT_TRUE(WaitFor([&] { return !finishing->IsPlaying(); }));
  audio_.Update(0.016f);
  ASSERT_EQ(audio_.playing().size(), 2u);
  EXPECT_EQ(audio_.playing()[0].get(), first);
  EXPECT_EQ(audio_.playing()[1].get(), last);

  // Stopping silences the sounds but leaves forgetting them to the next Update, which needs no
  // elapsed time to do it.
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
  // Matched as one string, so the module's own line must come directly before the OpenAL one.
  EXPECT_NE(log.find("[AUDIO]: Init\r\n[AUDIO_OPENAL]: Init\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[AUDIO]: ShutDown\r\n"), std::string::npos) << log;
}

}  // namespace
