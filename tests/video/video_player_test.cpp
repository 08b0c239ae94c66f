// The intro player on files the test writes with FFmpeg: pictures reach the window
// scaled into the frame, sound and picture end together, and broken files neither
// hang nor crash.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

extern "C" {
#include <libswscale/swscale.h>
}

#include "render/engine.h"
#include "video/media_file.h"
#include "video/video_fixture.h"

namespace {

using qmtest::MediaRecipe;
using qmtest::Near;
using qmtest::WriteMedia;

// Writes small media files and checks what the player and the media reader make of them. Tests on
// the fixture play a file in real time, then look at the result and at the last picture read back
// from the window. The others open a MediaFile themselves, step it until pictures come and convert
// these into plain memory, where filler bytes show a stray write. The damaged files are a table of
// cases whose expected log lines are compared to the letter, so a reworded warning has to be
// changed there too.
MediaRecipe Picture(int width, int height, double seconds) {
  MediaRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.videoSeconds = seconds;
  return recipe;
}

// Matroska states its length in its header: a file that says one second and holds many.
bool WriteLongerThanItSays(const std::string& path) {
  // Thirty seconds are written and the header is then patched to claim one, so playback has to be
  // ended by the length cap.
  MediaRecipe recipe = Picture(64, 48, 30.0);
  recipe.muxer = "matroska";
  if (!WriteMedia(path, recipe)) return false;
  std::vector<std::uint8_t> bytes = qmtest::ReadBytes(path);
  // The longest patch writes up to bytes[i + 10], which the bound i + 11 keeps inside the vector.
  // Only the start of the file is searched, as the header lies there.
  for (std::size_t i = 0; i + 11 < bytes.size() && i < 4096; ++i) {
    if (bytes[i] != 0x44 || bytes[i + 1] != 0x89) continue;  // the Duration element
    // The byte after the element's id is its size: 0x88 announces eight bytes, a double, and 0x84
    // four bytes, a float. Both are patched, so the helper does not depend on which one the muxer
    // writes.
    if (bytes[i + 2] == 0x88) {
      const double ms = 1000.0;
      std::uint64_t bits;
      std::memcpy(&bits, &ms, 8);
      // Matroska stores numbers with the highest byte first: 1000.0 is written as 40 8F 40 and
      // five zeros.
      for (int b = 0; b < 8; ++b) bytes[i + 3 + b] = static_cast<std::uint8_t>(bits >> (56 - 8 * b));
    } else if (bytes[i + 2] == 0x84) {
      const float ms = 1000.0f;
      std::uint32_t bits;
      std::memcpy(&bits, &ms, 4);
      for (int b = 0; b < 4; ++b) bytes[i + 3 + b] = static_cast<std::uint8_t>(bits >> (24 - 8 * b));
    } else {
      // The two id bytes may also occur by chance in other data; without a fitting size byte the
      // search goes on.
      continue;
    }
    qmtest::WriteBytes(path, bytes);
    return true;
  }
  // No length was found to patch; the caller's assertion on make then fails, so an unpatched file
  // is not played.
  return false;
}

class VideoPlayerTest : public qmtest::VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    // A skip in the base SetUp returns only from that function, so this one has to stop by itself
    // when there is no window.
    if (!window) return;
    StartSound();
  }
};

TEST_F(VideoPlayerTest, PlaysAPictureToItsLastFrame) {
  MediaRecipe recipe = Picture(160, 120, 1.0);
  ASSERT_TRUE(WriteMedia("green.mpg", recipe));
  const qmtest::PlayResult r = Play("green.mpg");
  ASSERT_TRUE(r.started);
  EXPECT_TRUE(r.finished);
  EXPECT_FALSE(r.stats.cutOff);
  ASSERT_TRUE(r.lastShown);
  // The 25 pictures start 0.04 s apart, the last at 0.96 s; only the last two reach 0.9.
  EXPECT_GE(*r.lastShown, 0.9) << "the last frame must be shown before the end";
  EXPECT_TRUE(Near(ShownAt(320, 240), recipe.colour));
}

TEST_F(VideoPlayerTest, PictureAndSoundEndTogether) {
  MediaRecipe recipe = Picture(160, 120, 2.0);
  recipe.audioRate = 44100;
  recipe.audioSeconds = 2.0;
  ASSERT_TRUE(WriteMedia("both.mpg", recipe));
  const qmtest::PlayResult r = Play("both.mpg");
  ASSERT_TRUE(r.started);
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(r.stats.audio);
  EXPECT_FALSE(r.stats.cutOff);
  ASSERT_TRUE(r.lastShown);
  // Of 50 pictures the last starts at 1.96 s.
  EXPECT_GE(*r.lastShown, 1.9);
  // The sound clock runs in real time: two seconds of it cannot be over sooner.
  EXPECT_GE(r.elapsed.count(), 1.8);
}

// One picture size and a point that its black bars must cover once it is fitted into 640 x 480.
struct ShapeCase {
  const char* name;
  int width, height;
  int barX, barY;  // a point of the frame that must stay black
};

class VideoShapeTest : public VideoPlayerTest, public testing::WithParamInterface<ShapeCase> {};

TEST_P(VideoShapeTest, ScalesIntoTheFrameKeepingItsShape) {
  const ShapeCase& c = GetParam();
  MediaRecipe recipe = Picture(c.width, c.height, 0.4);
  ASSERT_TRUE(WriteMedia("shape.mpg", recipe));
  ASSERT_TRUE(Play("shape.mpg").started);
  EXPECT_TRUE(Near(ShownAt(320, 240), recipe.colour));
  // The bars are not part of the coded picture, so they get a far smaller tolerance than the
  // colour, which went through the codec.
  EXPECT_TRUE(Near(ShownAt(c.barX, c.barY), {0, 0, 0}, 4)) << "no black bar at " << c.barX << "," << c.barY;
}

// Wide doubles to 640 x 240 and leaves bars of 120 rows, so y = 40 is in the upper one. Tall
// doubles to 320 x 480 with bars of 160 columns, which hold x = 40. Larger is halved to 640 x 240,
// and y = 60 is again above it.
INSTANTIATE_TEST_SUITE_P(Shapes, VideoShapeTest,
                         testing::Values(ShapeCase{"wide", 320, 120, 320, 40},
                                         ShapeCase{"tall", 160, 240, 40, 240},
                                         ShapeCase{"larger", 1280, 480, 320, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

// The scaler writes whole blocks of pixels. A small picture placed between bars, in a
// frame of exactly the frame's size, must leave every bar pixel black: a row's spill
// would land in the bar beside it.
TEST(MediaFileFrames, SmallPicturesLeaveTheirBarsBlack) {
  // Most of these have bars at the sides, where a row's spill would show: 10 x 6 in 30 x 6 has ten
  // columns on either side, 2 x 2 in 7 x 2 has two on the left and three on the right. Only 6 x 4
  // in 6 x 12 has them above and below, four rows each.
  struct Size {
    int sourceWidth, sourceHeight, frameWidth, frameHeight;
  } sizes[] = {{10, 6, 30, 6}, {2, 2, 7, 2}, {6, 4, 6, 12}, {14, 2, 71, 2}, {18, 6, 25, 6}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.sourceWidth << "x" << s.sourceHeight << " in " << s.frameWidth << "x"
                                    << s.frameHeight);
    MediaRecipe recipe = Picture(s.sourceWidth, s.sourceHeight, 0.2);
    ASSERT_TRUE(WriteMedia("small.mpg", recipe));
    auto file =
        video::MediaFile::Open(video::OpenFileSource("small.mpg"), "small.mpg", s.frameWidth, s.frameHeight);
    ASSERT_NE(file, nullptr);
    const double aspect = double(s.sourceWidth) / s.sourceHeight;
    // The expected place is worked out apart from the reader: fit the width first, and fit the
    // height if that is too tall. For 18 x 6 in 25 x 6 the full width would need 8 rows, so the
    // height rules and the picture is 18 wide, from column 3.
    int width = s.frameWidth, height = int(std::lround(s.frameWidth / aspect));
    if (height > s.frameHeight) {
      height = s.frameHeight;
      width = int(std::lround(s.frameHeight * aspect));
    }
    const int x0 = (s.frameWidth - width) / 2, y0 = (s.frameHeight - height) / 2;
    std::vector<video::VideoFrame> frames;
    std::vector<std::int16_t> samples;
    // Exactly the frame's size: a spill past the last row is a sanitizer's error.
    std::vector<std::uint8_t> pixels(std::size_t(s.frameWidth) * s.frameHeight * 4, 0xA5);
    int shown = 0;
    // Runs to the end of the file, so the bars are checked after each picture and not just the
    // first. The samples are required by Step but not looked at.
    while (file->Step(&frames, &samples)) {
      for (const video::VideoFrame& frame : frames) {
        ASSERT_TRUE(file->ConvertInto(frame, pixels.data(), s.frameWidth * 4));
        for (int y = 0; y < s.frameHeight; ++y) {
          for (int x = 0; x < s.frameWidth; ++x) {
            if (x >= x0 && x < x0 + width && y >= y0 && y < y0 + height) continue;
            const std::uint8_t* p = pixels.data() + (std::size_t(y) * s.frameWidth + x) * 4;
            // The three colour bytes OR to zero only if all are zero. The fourth byte carries no
            // colour and is left out.
            ASSERT_EQ(p[0] | p[1] | p[2], 0) << "bar pixel " << x << "," << y << " of frame " << shown;
          }
        }
        ++shown;
      }
      frames.clear();
    }
    // Without this a file that gave no pictures would pass, as no pixel would have been checked.
    EXPECT_GT(shown, 0);
  }
}

// A header's declared sizes are not the file's: a few bytes of WAVE whose tag list claims
// 2 GB once made the demuxer allocate and clear 1.6 GB before finding the file short.
TEST(MediaFileOpen, DeclaredSizesDoNotBecomeAllocations) {
  // RIFF numbers are stored lowest byte first.
  auto u32 = [](std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // Copies four letters without the terminating zero, as chunk names have none.
  auto tag = [](std::vector<std::uint8_t>& b, const char* t) { b.insert(b.end(), t, t + 4); };
  std::vector<std::uint8_t> wave;
  tag(wave, "RIFF");
  u32(wave, 0);  // patched below
  tag(wave, "WAVE");
  tag(wave, "fmt ");
  u32(wave, 16);
  // The format chunk: PCM, 2 channels, 8000 Hz, 32000 bytes a second, 4 bytes per sample pair, 16
  // bits.
  for (std::uint8_t b : {1, 0, 2, 0, 0x40, 0x1f, 0, 0, 0, 0x7d, 0, 0, 4, 0, 16, 0}) wave.push_back(b);
  tag(wave, "LIST");
  // The list claims about 2 GB and the tag inside it 1.5 GiB, while only 13 bytes of text follow.
  u32(wave, 0x8000001au);
  tag(wave, "INFO");
  tag(wave, "ISFT");
  u32(wave, 0x60000000u);
  for (char c : std::string("Lavf59.27.100")) wave.push_back(static_cast<std::uint8_t>(c));
  // The RIFF size leaves out the first eight bytes: 69 bytes in all give 61. This one is true, so
  // only the list and its tag claim too much.
  const std::uint32_t riffSize = static_cast<std::uint32_t>(wave.size() - 8);
  std::memcpy(wave.data() + 4, &riffSize, 4);

  // ru_maxrss is the peak of resident memory, in kilobytes on Linux, so the difference shows how
  // far opening the file pushed it up.
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  // Whether the file is opened or refused is not checked; the test is about the memory alone.
  auto file = video::MediaFile::Open(video::OpenMemorySource(wave), "tags.wav", 160, 120);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  const long grownMb = (after.ru_maxrss - before.ru_maxrss) / 1024;
  EXPECT_LT(grownMb, 256) << "opening a 60-byte file took " << grownMb << " MB";
}

// A picture converted where it is shown: the frame's rows only, whatever their pitch,
// with black bars round a picture of another shape, and nothing past the last row.
TEST(VideoConversion, FillsTheFrameRowsOnlyWithTheBarsBlack) {
  MediaRecipe recipe = Picture(320, 120, 0.2);
  ASSERT_TRUE(WriteMedia("wide.mpg", recipe));
  const std::vector<std::uint8_t> bytes = qmtest::ReadBytes("wide.mpg");
  auto file = video::MediaFile::Open(video::OpenMemorySource(bytes), "wide.mpg", 640, 480);
  ASSERT_TRUE(file);
  std::vector<video::VideoFrame> frames;
  std::vector<std::int16_t> samples;
  // A step may read a packet without completing a picture, so this repeats until one arrives or
  // the file ends.
  while (frames.empty() && file->Step(&frames, &samples)) {
  }
  ASSERT_FALSE(frames.empty());
  // The 64 bytes after each row's pixels stand for a surface whose pitch is wider than the frame.
  constexpr int kPitch = 640 * 4 + 64;
  constexpr std::uint8_t kUntouched = 0xA5;
  // One row more than the frame has, as a guard that must keep its filler.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kPitch) * 481, kUntouched);
  ASSERT_TRUE(file->ConvertInto(frames.front(), pixels.data(), kPitch));
  auto at = [&](int x, int y) { return pixels.data() + static_cast<std::size_t>(y) * kPitch + x * 4; };
  // Reads on from the row's first pixel into its padding: bytes 2560 to 2623 of each row.
  for (int y = 0; y < 480; ++y)
    for (int k = 640 * 4; k < kPitch; ++k) ASSERT_EQ(at(0, y)[k], kUntouched) << "row " << y << " padding";
  for (int k = 0; k < kPitch; ++k) ASSERT_EQ(at(0, 480)[k], kUntouched) << "past the last row";
  // Xrgb words: blue, green, red in memory order.
  const std::uint8_t* middle = at(320, 240);
  // Near expects red first, so the bytes are turned round here.
  EXPECT_TRUE(Near({middle[2], middle[1], middle[0]}, recipe.colour));
  // The picture doubles to 640 x 240 and starts at row 120, so row 40 is in the upper bar.
  const std::uint8_t* bar = at(320, 40);
  EXPECT_TRUE(Near({bar[2], bar[1], bar[0]}, {0, 0, 0}, 4)) << "no black bar above the picture";
}

// A picture of the frame's own size goes straight into the target at any row start and
// pitch, with the colours libswscale gives (to a few levels of rounding), and nothing
// written past a row's end.
TEST(VideoConversion, APictureOfTheFrameSizeConvertsAtAnyRowStart) {
  MediaRecipe recipe = Picture(640, 480, 0.2);
  // A slope with a different pattern in each plane: a shifted row or swapped colour planes would
  // change the result, which a plain colour would hide.
  recipe.paint = [](int, AVFrame* f) {
    for (int plane = 0; plane < 3; ++plane) {
      const int shift = plane ? 1 : 0;
      for (int y = 0; y < f->height >> shift; ++y)
        for (int x = 0; x < f->width >> shift; ++x)
          f->data[plane][y * f->linesize[plane] + x] =
              static_cast<std::uint8_t>(plane == 0 ? x + y : x * 3 + y * plane);
    }
  };
  ASSERT_TRUE(WriteMedia("full.mpg", recipe));
  const std::vector<std::uint8_t> bytes = qmtest::ReadBytes("full.mpg");
  auto file = video::MediaFile::Open(video::OpenMemorySource(bytes), "full.mpg", 640, 480);
  ASSERT_TRUE(file);
  std::vector<video::VideoFrame> frames;
  std::vector<std::int16_t> samples;
  while (frames.empty() && file->Step(&frames, &samples)) {
  }
  ASSERT_FALSE(frames.empty());
  // The reference is made from the same decoded picture that ConvertInto gets, so coding losses do
  // not enter the comparison.
  const AVFrame* picture = frames.front().picture.get();
  ASSERT_EQ(picture->width, 640);
  std::vector<std::uint8_t> expected(640 * 480 * 4);
  SwsContext* scaler = sws_getContext(640, 480, static_cast<AVPixelFormat>(picture->format), 640, 480,
                                      AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
  ASSERT_NE(scaler, nullptr);
  std::uint8_t* dst[4] = {expected.data()};
  const int dstStride[4] = {640 * 4};
  sws_scale(scaler, picture->data, picture->linesize, 0, 480, dst, dstStride);
  sws_freeContext(scaler);

  constexpr std::uint8_t kUntouched = 0xA5;
  // The last two pairs shift the row start against a 16-byte boundary from row to row. Offset 12
  // with pitch 2564 goes through 12, 0, 4 and 8 from the start of the buffer, so code that assumes
  // aligned rows is put to the test.
  for (const auto& [offset, pitch] :
       {std::pair{0, 640 * 4}, std::pair{4, 640 * 4 + 12}, std::pair{12, 640 * 4 + 4}}) {
    SCOPED_TRACE(testing::Message() << "row start +" << offset << ", pitch " << pitch);
    // The 481st row is the guard below the picture.
    std::vector<std::uint8_t> target(static_cast<std::size_t>(offset + pitch * 481), kUntouched);
    std::uint8_t* pixels = target.data() + offset;
    ASSERT_TRUE(file->ConvertInto(frames.front(), pixels, pitch));
    int worst = 0;
    for (int y = 0; y < 480; ++y) {
      const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * pitch;
      for (int k = 0; k < 640 * 4; ++k) {
        // Byte 3 of each pixel is unused in this format and may differ, so only blue, green and
        // red are compared.
        if (k % 4 != 3) worst = std::max(worst, std::abs(row[k] - expected[y * 640 * 4 + k]));
      }
      for (int k = 640 * 4; k < pitch; ++k) ASSERT_EQ(row[k], kUntouched) << "row " << y << " padding";
    }
    for (int k = 0; k < pitch; ++k) ASSERT_EQ(pixels[480 * pitch + k], kUntouched) << "past the last row";
    EXPECT_LE(worst, 4) << "the colours are not libswscale's";
  }
}

// Converted row by row over the picture shown before, every picture comes out as a whole
// conversion gives it: the rows that changed are written, the others and the bars were
// right already.
TEST(VideoConversion, OnlyTheChangedRowsGiveTheWholePicture) {
  // 480 rows fill the frame; 360 rows leave bars of 60 above and below, which must stay right
  // although they are not written again.
  for (const int height : {480, 360}) {
    SCOPED_TRACE(testing::Message() << "640 x " << height << " in 640 x 480");
    MediaRecipe recipe = Picture(640, height, 1.0);
    // A still upper half over a band that moves down the lower half.
    recipe.paint = [](int index, AVFrame* f) {
      for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane ? 1 : 0;
        for (int y = 0; y < f->height >> shift; ++y) {
          // Shifting y back to luma rows keeps the three planes in step. The band is 16 rows high,
          // repeats after 128 and moves on by 16 with each picture: at height 480, picture 1 has
          // it at rows 272 to 287 and 400 to 415, picture 2 sixteen rows lower.
          const bool band = (y << shift) > f->height / 2 && ((y << shift) / 16) % 8 == index % 8;
          for (int x = 0; x < f->width >> shift; ++x)
            f->data[plane][y * f->linesize[plane] + x] =
                static_cast<std::uint8_t>(band ? 40 + plane * 60 : (x + y * 2) * (plane + 1));
        }
      }
    };
    ASSERT_TRUE(WriteMedia("moving.mpg", recipe));
    const std::vector<std::uint8_t> bytes = qmtest::ReadBytes("moving.mpg");
    auto file = video::MediaFile::Open(video::OpenMemorySource(bytes), "moving.mpg", 640, 480);
    ASSERT_TRUE(file);
    constexpr int kPitch = 640 * 4 + 8;
    // The two buffers start with different filler, so a row that neither conversion writes fails
    // the comparison too.
    std::vector<std::uint8_t> byRows(static_cast<std::size_t>(kPitch) * 480, 0xA5);
    std::vector<std::uint8_t> whole(byRows.size(), 0x5A);
    std::vector<video::VideoFrame> frames;
    std::vector<std::int16_t> samples;
    // The picture byRows holds at the moment. It is empty at first, so the first conversion gets
    // no predecessor and has to write the whole frame.
    video::VideoFrame shown;
    int converted = 0;
    while (file->Step(&frames, &samples)) {
      for (video::VideoFrame& frame : frames) {
        // Naming the shown picture as the last argument is only right while the target still holds
        // it untouched; that is why byRows is kept from picture to picture and whole is converted
        // without it.
        ASSERT_TRUE(file->ConvertInto(frame, byRows.data(), kPitch, shown.picture ? &shown : nullptr));
        ASSERT_TRUE(file->ConvertInto(frame, whole.data(), kPitch));
        for (int y = 0; y < 480; ++y) {
          ASSERT_EQ(std::memcmp(&byRows[std::size_t(y) * kPitch], &whole[std::size_t(y) * kPitch], 640 * 4),
                    0)
              << "row " << y << " of picture " << converted;
        }
        // Moved only after both conversions, because the frame is still needed by them; what
        // remains in the vector is dropped by the clear below.
        shown = std::move(frame);
        ++converted;
      }
      frames.clear();
    }
    // 25 pictures are written; the test means little unless most of them came through.
    EXPECT_GT(converted, 20);
  }
}

// One damaged or odd file: how to make it, whether Play accepts it, how playback ends and what the
// log must say. The name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct BadFile {
  const char* name;
  const char* file;
  // Writes the file at the path and returns false if it could not, which fails the test before
  // anything is played.
  std::function<bool(const std::string& path)> make;
  bool plays;   // false: Play refuses it
  bool cutOff;  // it only ends through the length cap
  // The WARNING it gives from its file name on; empty: it plays without one.
  const char* warning;
  // Turned off where the picture is noise, which has no plain colour to compare with.
  bool rightPicture = true;  // what is shown is the picture written
};

// A picture of noise (its frames do not fit in a few packets) cut after size bytes.
bool WriteCutShort(const std::string& path, const char* muxer, std::size_t size) {
  MediaRecipe recipe = Picture(320, 240, 1.0);
  recipe.muxer = muxer;
  // A fixed seed gives the same noise on each run. The painter holds it by reference, which works
  // because the file is finished before this function returns.
  std::mt19937 random(5);
  recipe.paint = [&](int, AVFrame* f) {
    for (int plane = 0; plane < 3; ++plane) {
      const int rows = plane ? f->height / 2 : f->height;
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < f->linesize[plane]; ++x)
          f->data[plane][y * f->linesize[plane] + x] = static_cast<std::uint8_t>(random());
    }
  };
  if (!WriteMedia(path, recipe)) return false;
  std::vector<std::uint8_t> bytes = qmtest::ReadBytes(path);
  // A file no longer than the cut would stay whole and test nothing, so that counts as a failure.
  if (bytes.size() <= size) return false;
  bytes.resize(size);
  qmtest::WriteBytes(path, bytes);
  return true;
}

// GoogleTest finds this by its name and uses it to print the case; otherwise it would print the
// struct's raw bytes.
void PrintTo(const BadFile& c, std::ostream* os) {
  *os << c.name;
}

class VideoBadFileTest : public VideoPlayerTest, public testing::WithParamInterface<BadFile> {};

// Plays the file and holds the outcome against the case: accepted or not, the exact warning, the
// way it ended and the picture left on screen.
TEST_P(VideoBadFileTest, NeverHangsNorCrashes) {
  const BadFile& c = GetParam();
  ASSERT_TRUE(c.make(c.file));
  const qmtest::PlayResult r = Play(c.file);
  ASSERT_EQ(r.started, c.plays);
  const std::string log = qmtest::LogText();
  if (*c.warning) {
    // For the garbage file this gives "[VIDEO]: WARNING cannot play garbage.mpg: no demuxer reads
    // it" and a line end. A file that plays has the warning directly after its name.
    const std::string line =
        std::string("[VIDEO]: WARNING ") + (c.plays ? "" : "cannot play ") + c.file + c.warning + "\r\n";
    EXPECT_NE(log.find(line), std::string::npos) << "no line " << line << "in\n" << log;
    // The first and the last find agree only if the word occurs once in the whole log.
    EXPECT_EQ(log.find("WARNING"), log.rfind("WARNING")) << "said more than once:\n" << log;
  } else {
    EXPECT_EQ(log.find("[VIDEO]: WARNING"), std::string::npos) << log;
  }
  // A refused file shows no picture and has no end to check.
  if (!c.plays) return;
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(r.stats.cutOff, c.cutOff);
  ASSERT_TRUE(r.lastShown) << "no picture shown";
  // Matters most for the file with thirty seconds behind a header of one; the other files that
  // play are two seconds long or shorter.
  EXPECT_LT(*r.lastShown, 10.0) << "played past the length the file states";
  if (c.rightPicture) {
    EXPECT_TRUE(Near(ShownAt(320, 240), MediaRecipe{}.colour)) << "the picture was not shown";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, VideoBadFileTest,
    testing::Values(BadFile{"ZeroLength", "empty.mpg",
                            [](const std::string& p) { return qmtest::WriteBytes(p, {}), true; }, false,
                            false, ": the file is empty"},
                    BadFile{"Garbage", "garbage.mpg",
                            [](const std::string& p) {
                              std::string text;
                              while (text.size() < 64 * 1024) text += "This is the intro, honestly. ";
                              qmtest::WriteBytes(p, std::vector<std::uint8_t>(text.begin(), text.end()));
                              return true;
                            },
                            false, false, ": no demuxer reads it"},
                    BadFile{"RandomBytes", "random.mpg",
                            [](const std::string& p) {
                              std::mt19937 random(3);
                              std::vector<std::uint8_t> bytes(64 * 1024);
                              for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
                              qmtest::WriteBytes(p, bytes);
                              return true;
                            },
                            false, false, ": no demuxer reads it"},
                    BadFile{"Truncated", "truncated.mpg",
                            [](const std::string& p) {
                              MediaRecipe recipe = Picture(160, 120, 2.0);
                              recipe.audioRate = 44100;
                              recipe.audioSeconds = 2.0;
                              if (!WriteMedia(p, recipe)) return false;
                              std::vector<std::uint8_t> bytes = qmtest::ReadBytes(p);
                              // Multiplied before it is divided, so integer division does not turn
                              // 2 / 5 into zero.
                              bytes.resize(bytes.size() * 2 / 5);
                              qmtest::WriteBytes(p, bytes);
                              return true;
                            },
                            true, false, " is damaged: it ends inside a packet (the file is cut short)"},
                    BadFile{"WrongExtension", "intro.wav",
                            [](const std::string& p) { return WriteMedia(p, Picture(160, 120, 0.5)); }, true,
                            false, ""},
                    BadFile{"HugeResolution", "huge.mkv",
                            [](const std::string& p) {
                              // With no width set there is no encoder; the only stream is junk
                              // that declares its size, so no large picture has to be encoded.
                              MediaRecipe recipe;
                              recipe.muxer = "matroska";
                              recipe.declaredWidth = 8192;
                              recipe.declaredHeight = 8192;
                              return WriteMedia(p, recipe);
                            },
                            false, false, ": the picture is larger than 4096 x 4096"},
                    BadFile{"OneHugeSide", "side.mkv",
                            [](const std::string& p) {
                              MediaRecipe recipe;
                              recipe.muxer = "matroska";
                              // Only 80000 pixels in all, but one side is over 4096: the limit has
                              // to hold for each side, not for the area.
                              recipe.declaredWidth = 5000;
                              recipe.declaredHeight = 16;
                              return WriteMedia(p, recipe);
                            },
                            false, false, ": the picture is larger than 4096 x 4096"},
                    BadFile{"BrokenSoundGoodPicture", "broken_sound.mkv",
                            [](const std::string& p) {
                              MediaRecipe recipe = Picture(160, 120, 1.0);
                              recipe.muxer = "matroska";
                              recipe.audioRate = 44100;
                              recipe.audioSeconds = 1.0;
                              // The sound stream looks right in the header but its packets are
                              // random, so the fault shows only once decoding starts.
                              recipe.junkAudio = true;
                              return WriteMedia(p, recipe);
                            },
                            true, false, " is damaged: the sound does not decode (the picture plays alone)"},
                    BadFile{"LongerThanItSays", "forever.mkv", WriteLongerThanItSays, true, true, ""},
                    BadFile{"CutToOneKilobyte", "cut.mpg",
                            [](const std::string& p) { return WriteCutShort(p, "mpeg", 1024); }, true, false,
                            " is damaged: it ends inside a picture (the file is cut short)", false},
                    BadFile{"Mp4WithoutItsIndex", "cut.mp4",
                            [](const std::string& p) { return WriteCutShort(p, "mp4", 20000); }, false, false,
                            ": QuickTime / MOV: moov atom not found"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoPlayerTest, StopIsHarmlessTwiceAndAfterTheEnd) {
  ASSERT_TRUE(WriteMedia("short.mpg", Picture(64, 48, 0.3)));
  // Here nothing has been played yet.
  player.Stop();
  ASSERT_TRUE(player.Play("short.mpg", window.get()));
  // Stops straight after the start, while the file is still far from its end.
  player.Stop();
  player.Stop();
  EXPECT_TRUE(player.IsFinished());
  // Played to its end, then stopped, then played again from the start.
  ASSERT_TRUE(Play("short.mpg").finished);
  player.Stop();
  EXPECT_TRUE(Play("short.mpg").finished);
  // A surface left on the window would mean that Stop did not give it back.
  EXPECT_EQ(window->softwareSurface(), nullptr) << "the player's own surface outlived the playback";
}

TEST_F(VideoPlayerTest, MissingFileIsRefused) {
  EXPECT_FALSE(player.Play("Videos/none.mpg", window.get()));
  // A refused file must count as finished, or a loop waiting for the end would never leave.
  EXPECT_TRUE(player.IsFinished());
}

TEST(VideoEngine, ThePlayerComesWithTheDirectXDriverOnly) {
  // Registered before an engine is asked for its player.
  SetVideoPlayerFactory(&CreateVideoPlayer);
  for (DriverType type : {DriverType::DirectX, DriverType::OpenGL}) {
    // A new engine for each driver type, so the player made for the first cannot be handed out for
    // the second.
    Engine engine(std::make_unique<Driver>());
    engine.SetDriverType(type);
    VideoPlayer* first = engine.GetVideo();
    EXPECT_EQ(first != nullptr, type == DriverType::DirectX);
    // For OpenGL this checks that the second call gives null as well.
    EXPECT_EQ(engine.GetVideo(), first) << "made once, on first use";
    if (first) {
      EXPECT_NE(dynamic_cast<FfmpegVideoPlayer*>(first), nullptr);
    }
  }
}

}  // namespace
