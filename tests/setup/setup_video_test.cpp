/*
 * Generates short MPEG clips with FFmpeg's encoders and uses them to test the video decoder and
 * the dialog that plays the intro. WriteVideo builds a clip whose picture count, length and colour
 * are known in advance, so the tests can compare exact or near values. Some tests read a clip
 * straight through VideoDecoder with DecodeAll; others place it at Videos/Vennacre0001.mpg and
 * press the main window's intro button through PlayThroughMain. Paths are relative to the scratch
 * folder that the fixture makes the current directory, except for the demo intro, which is read
 * from the built game folder.
 */
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "fm_main.h"
#include "fm_video.h"
#include "setup_support.h"
#include "video_decoder.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFps = 25;

constexpr int kSampleRate = 44100;

// The context belongs to the encoder and WriteVideo frees it; the stream belongs to the output
// context and goes with it. Two encoders may therefore point at one stream.
struct Encoder {
  AVStream* stream = nullptr;
  AVCodecContext* context = nullptr;
};

// A new stream, or with shareStream the stream of another encoder (a sound that
// changes its channels on the way).
bool AddStream(AVFormatContext* out, AVCodecID id, Encoder* encoder, int channels = 2,
               AVStream* shareStream = nullptr) {
  const AVCodec* codec = avcodec_find_encoder(id);
  encoder->stream = shareStream ? shareStream : avformat_new_stream(out, nullptr);
  if (!codec || !encoder->stream || !(encoder->context = avcodec_alloc_context3(codec))) return false;
  AVCodecContext* c = encoder->context;
  if (codec->type == AVMEDIA_TYPE_VIDEO) {
    c->width = kWidth;
    c->height = kHeight;
    c->time_base = AVRational{1, kFps};
    c->framerate = AVRational{kFps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->bit_rate = 400000;
    c->gop_size = 5;
  } else {
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = kSampleRate;
    c->time_base = AVRational{1, kSampleRate};
    c->bit_rate = 128000;
    av_channel_layout_default(&c->ch_layout, channels);
  }
  // Must be set before avcodec_open2, because the encoder decides while opening whether its
  // headers go into extradata or into the packets.
  if (out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(c, codec, nullptr) < 0) return false;
  // A shared stream keeps the parameters and time base its first encoder gave it; copying this
  // encoder's would relabel the whole stream as mono.
  if (shareStream) return true;
  if (avcodec_parameters_from_context(encoder->stream->codecpar, c) < 0) return false;
  // Only a hint: avformat_write_header may replace it with the container's own time base, which is
  // why packets are rescaled later.
  encoder->stream->time_base = c->time_base;
  return true;
}

// An MPEG-1 program stream of solid red frames, with an MP2 tone when asked, written
// with FFmpeg's own encoders. From the picture monoFrom on, the tone is mono.
bool WriteVideo(const char* path, int frames, bool withSound = false, int monoFrom = -1) {
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "mpeg", path) < 0) return false;
  Encoder video, sound, mono;
  AVFrame* frame = av_frame_alloc();
  AVFrame* samples = av_frame_alloc();
  AVFrame* monoSamples = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  // The order matters: the sound encoder comes before the mono one, whose stream argument is the
  // one the sound encoder has just made.
  bool ok = frame && samples && packet && AddStream(out, AV_CODEC_ID_MPEG1VIDEO, &video) &&
            (!withSound || AddStream(out, AV_CODEC_ID_MP2, &sound)) &&
            (monoFrom < 0 || AddStream(out, AV_CODEC_ID_MP2, &mono, 1, sound.stream));
  ok = ok && avio_open(&out->pb, path, AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
  // Moves every finished packet from an encoder to the file, until the encoder wants more input or
  // is at its end. Timestamps change from encoder ticks to stream ticks.
  // av_interleaved_write_frame takes over the packet's data and leaves it blank, so the one packet
  // serves all encoders.
  auto drain = [&](Encoder& e) {
    while (avcodec_receive_packet(e.context, packet) >= 0) {
      av_packet_rescale_ts(packet, e.context->time_base, e.stream->time_base);
      packet->stream_index = e.stream->index;
      av_interleaved_write_frame(out, packet);
    }
  };
  if (ok) {
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kWidth;
    frame->height = kHeight;
    ok = av_frame_get_buffer(frame, 0) >= 0;
  }
  auto allocSamples = [](AVFrame* f, const AVCodecContext* c) {
    f->format = AV_SAMPLE_FMT_S16;
    // The MP2 encoder takes blocks of exactly frame_size samples, so sound is produced in whole
    // blocks and never cut to a picture's length.
    f->nb_samples = c->frame_size;
    f->sample_rate = kSampleRate;
    av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
    return av_frame_get_buffer(f, 0) >= 0;
  };
  if (ok && withSound) ok = allocSamples(samples, sound.context);
  if (ok && monoFrom >= 0) ok = allocSamples(monoSamples, mono.context);
  int64_t sampleClock = 0;
  for (int i = 0; ok && i < frames; ++i) {
    // The encoder may still hold a reference to the buffer sent last time; this gives the frame
    // its own copy before the pixels are overwritten.
    ok = av_frame_make_writable(frame) >= 0;
    // Y 81, U 90, V 240 is pure red in limited-range YUV. The chroma planes of YUV420P are half as
    // wide and half as high, 80 x 60 here. Rows are addressed by linesize because FFmpeg may pad
    // them.
    for (int y = 0; y < kHeight; ++y) memset(frame->data[0] + y * frame->linesize[0], 81, kWidth);
    for (int y = 0; y < kHeight / 2; ++y) {
      memset(frame->data[1] + y * frame->linesize[1], 90, kWidth / 2);
      memset(frame->data[2] + y * frame->linesize[2], 240, kWidth / 2);
    }
    frame->pts = i;
    ok = ok && avcodec_send_frame(video.context, frame) >= 0;
    drain(video);
    // Sound up to the end of this picture.
    const bool inMono = monoFrom >= 0 && i >= monoFrom;
    Encoder& encoder = inMono ? mono : sound;
    AVFrame* block = inMono ? monoSamples : samples;
    const int channels = inMono ? 1 : 2;
    // Compares sampleClock / 44100 with (i + 1) / 25 in integers, so no rounding builds up.
    // Picture 0 needs 1764 samples: two blocks of 1152 bring the clock to 2304. Picture 1 needs
    // 3528, and two more bring it to 4608. Picture 2 needs 5292, so one block is enough.
    while (ok && withSound && sampleClock * kFps < int64_t(i + 1) * kSampleRate) {
      ok = av_frame_make_writable(block) >= 0;
      auto* pcm = reinterpret_cast<int16_t*>(block->data[0]);
      // A square wave that changes sign every 50 samples, which is 441 Hz at 44100. Counting from
      // sampleClock keeps it continuous across blocks and across the change to mono.
      for (int n = 0; n < block->nb_samples; ++n)
        for (int ch = 0; ch < channels; ++ch)
          pcm[channels * n + ch] = int16_t(8000 * ((sampleClock + n) / 50 % 2 ? 1 : -1));
      block->pts = sampleClock;
      sampleClock += block->nb_samples;
      ok = ok && avcodec_send_frame(encoder.context, block) >= 0;
      drain(encoder);
    }
  }
  if (ok) {
    // A null frame tells the encoder that no more input comes, so it releases the pictures it
    // still holds; draining then writes them before the trailer.
    avcodec_send_frame(video.context, nullptr);
    drain(video);
    if (withSound) {
      avcodec_send_frame(sound.context, nullptr);
      drain(sound);
    }
    if (monoFrom >= 0) {
      avcodec_send_frame(mono.context, nullptr);
      drain(mono);
    }
    ok = av_write_trailer(out) >= 0;
  }
  // Reached after failures too, so anything here may still be null, which the FFmpeg free
  // functions accept. The file is closed first because avformat_free_context does not close it.
  if (out && out->pb) avio_closep(&out->pb);
  av_packet_free(&packet);
  av_frame_free(&frame);
  av_frame_free(&samples);
  av_frame_free(&monoSamples);
  avcodec_free_context(&video.context);
  avcodec_free_context(&sound.context);
  avcodec_free_context(&mono.context);
  avformat_free_context(out);
  return ok;
}

// What a decoder gives of a whole file: its pictures, the timestamp of the last one,
// and the seconds of sound it held.
struct Decoded {
  int frames = 0;
  double seconds = 0;
  double soundSeconds = 0;
};

// Takes the sound after each picture and once more after the last, so that sound read while
// looking for a further picture is counted as well.
Decoded DecodeAll(VideoDecoder& decoder) {
  Decoded decoded;
  QImage image;
  qsizetype bytes = 0;
  while (decoder.NextFrame(&image, &decoded.seconds)) {
    ++decoded.frames;
    bytes += decoder.TakeAudio().size();
  }
  bytes += decoder.TakeAudio().size();
  // Bytes per second are rate x channels x 2 bytes a sample; with two channels that is 176400, so
  // 352800 bytes make 2 seconds.
  decoded.soundSeconds = double(bytes) / (kSampleRate * VideoDecoder::kAudioChannels * 2);
  return decoded;
}

class SetupVideoTest : public GameFolderTest {
 protected:
  // Plays through the main window's "Intro video"; true when the dialog closed by
  // itself within the time limit.
  bool PlayThroughMain(TfmMain& main, std::chrono::milliseconds limit) {
    bool forced = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      forced = true;
      main.videoForm()->reject();
    });
    guard.start(limit);
    // The result is read straight after click(), which relies on the click returning only once the
    // dialog has closed. The guard fires from the event loop running meanwhile, and its reject()
    // is what ends a showing that hangs.
    main.findChild<QPushButton*>(QStringLiteral("btnIntroVideo"))->click();
    return !forced;
  }
};

TEST_F(SetupVideoTest, PlaysMaximisedToTheEndAndCloses) {
  ASSERT_TRUE(QDir().mkpath("Videos"));
  ASSERT_TRUE(WriteVideo("Videos/Vennacre0001.mpg", 12));
  TfmMain main;
  bool maximised = false;
  // Twelve pictures at 25 a second last 480 ms, so a look after 100 ms falls within the showing.
  QTimer::singleShot(100, [&] { maximised = main.videoForm()->windowState() & Qt::WindowMaximized; });
  EXPECT_TRUE(PlayThroughMain(main, std::chrono::seconds(20))) << "the dialog did not close at the end";
  EXPECT_TRUE(maximised);
  EXPECT_EQ(main.videoForm()->FramesShown(), 12);
  EXPECT_FALSE(main.videoForm()->IsPlaying());
  EXPECT_FALSE(main.videoForm()->isVisible());

  // A second showing starts again from the beginning.
  EXPECT_TRUE(PlayThroughMain(main, std::chrono::seconds(20)));
  // 12 and not 24: the count starts anew with each showing.
  EXPECT_EQ(main.videoForm()->FramesShown(), 12);
}

TEST_F(SetupVideoTest, SoundIsDecodedAlongsideThePictures) {
  ASSERT_TRUE(WriteVideo("sound.mpg", 2 * kFps, true));
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(QStringLiteral("sound.mpg")));
  EXPECT_EQ(decoder.AudioRate(), kSampleRate);
  const Decoded decoded = DecodeAll(decoder);
  EXPECT_EQ(decoded.frames, 2 * kFps);
  // The last of 50 pictures starts at 49 / 25 = 1.96 seconds; a timestamp marks a picture's start,
  // not its end.
  EXPECT_NEAR(decoded.seconds, 2.0 - 1.0 / kFps, 0.05) << "timestamps of the last picture";
  EXPECT_NEAR(decoded.soundSeconds, 2.0, 0.2);

  // And the dialog plays such a file to its end, with or without a sound device.
  ASSERT_TRUE(QDir().mkpath("Videos"));
  ASSERT_TRUE(QFile::rename("sound.mpg", "Videos/Vennacre0001.mpg"));
  TfmMain main;
  EXPECT_TRUE(PlayThroughMain(main, std::chrono::seconds(20)));
  EXPECT_EQ(main.videoForm()->FramesShown(), 2 * kFps);
  EXPECT_FALSE(main.videoForm()->HasSound()) << "the sound stops with the video";
}

// MPEG audio may switch between stereo and mono from one block to the next; fed to a
// resampler set up for two planes, a mono block would be read past its one.
TEST_F(SetupVideoTest, SoundThatTurnsMonoHalfwayStillPlays) {
  // Pictures 0 to 24 carry stereo and 25 to 49 mono. Losing the mono half would leave about one
  // second of sound, far outside the tolerance below.
  ASSERT_TRUE(WriteVideo("turns_mono.mpg", 2 * kFps, true, kFps));
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(QStringLiteral("turns_mono.mpg")));
  EXPECT_EQ(decoder.AudioRate(), kSampleRate);
  const Decoded decoded = DecodeAll(decoder);
  EXPECT_EQ(decoded.frames, 2 * kFps);
  EXPECT_NEAR(decoded.soundSeconds, 2.0, 0.2) << "the mono half is played as stereo, not dropped";
}

TEST_F(SetupVideoTest, ClosingStopsTheVideo) {
  ASSERT_TRUE(QDir().mkpath("Videos"));
  ASSERT_TRUE(WriteVideo("Videos/Vennacre0001.mpg", 10 * kFps));
  TfmMain main;
  bool wasPlaying = false;
  QRgb centre = 0;
  // Closes once the first frame is shown: a busy machine may take a while to get there.
  QElapsedTimer waited;
  waited.start();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    TfmVideo& video = *main.videoForm();
    // Gives up after 15 seconds, before the 20 second guard, so a video that never starts fails on
    // wasPlaying and not on the time limit.
    if (video.FramesShown() == 0 && waited.elapsed() < 15000) return;
    poll.stop();
    // Read before close(), which ends the playing.
    wasPlaying = video.IsPlaying() && video.FramesShown() > 0;
    const QImage& frame = video.panel()->frame();
    if (!frame.isNull()) centre = frame.pixel(frame.width() / 2, frame.height() / 2);
    QDir().mkpath(QStringLiteral(QM_SCREENSHOT_DIR));
    video.grab().save(QStringLiteral(QM_SCREENSHOT_DIR "/intro_video.png"));
    video.close();
  });
  poll.start(20);
  EXPECT_TRUE(PlayThroughMain(main, std::chrono::seconds(20))) << "closed by the user, not the time limit";
  EXPECT_TRUE(wasPlaying);
  EXPECT_FALSE(main.videoForm()->IsPlaying()) << "closing stops the decoder";
  EXPECT_LT(main.videoForm()->FramesShown(), 5 * kFps) << "closed long before the end";
  // The tolerance leaves room for lossy compression and the conversion from YUV to RGB.
  EXPECT_NEAR(qRed(centre), 255, 24);
  EXPECT_NEAR(qGreen(centre), 0, 24);
  EXPECT_NEAR(qBlue(centre), 0, 24);
}

// The game folder's own intro, made at build time by qmtool video: a title card that
// fades in from black, holds, and fades out.
TEST_F(SetupVideoTest, TheDemoIntroFadesInAndOut) {
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(QStringLiteral(QM_GAME_DIR "/Videos/Vennacre0001.mpg")));
  // Mean grey level over every fourth pixel of every fourth row: 160 x 120 = 19200 samples for a
  // 640 x 480 picture. The divisor matches the samples taken only when both sides are multiples of
  // 4.
  auto brightness = [](const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); y += 4)
      for (int x = 0; x < image.width(); x += 4) sum += qGray(image.pixel(x, y));
    return sum / ((image.width() / 4) * (image.height() / 4));
  };
  QImage image;
  double seconds = 0;
  std::vector<double> levels;
  while (decoder.NextFrame(&image, &seconds)) {
    // Checked before the push, so this is the picture with index 50, two seconds in and the same
    // one that levels[50] measures below.
    if (levels.size() == 50) {
      QDir().mkpath(QStringLiteral(QM_SCREENSHOT_DIR));
      image.save(QStringLiteral(QM_SCREENSHOT_DIR "/demo_intro.png"));
    }
    levels.push_back(brightness(image));
  }
  ASSERT_EQ(levels.size(), 4u * kFps) << "four seconds at 25 pictures a second";
  EXPECT_EQ(image.width(), 640);
  EXPECT_EQ(image.height(), 480);
  EXPECT_LT(levels.front(), 20) << "starts black";
  EXPECT_LT(levels.back(), 20) << "ends black";
  EXPECT_GT(levels[50], levels.front() + 20) << "the card shows in between";
}

TEST_F(SetupVideoTest, MissingOrBrokenFilesCloseAtOnce) {
  ASSERT_TRUE(QDir().mkpath("Videos"));
  ASSERT_TRUE(WriteVideo("whole.mpg", 12));
  const std::string whole = ReadFile("whole.mpg");
  std::string noise(64 * 1024, '\0');
  // Computed from the index, not random, so every run feeds the decoder the same bytes.
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
  struct Case {
    const char* what;
    std::string bytes;  // "-" for no file
  };
  const Case cases[] = {
      {"missing", "-"},
      {"empty", ""},
      {"noise", noise},
      {"cut short", whole.substr(0, whole.size() / 3)},
      {"first half zeroed", std::string(whole.size() / 2, '\0') + whole.substr(whole.size() / 2)},
  };
  // One window serves all cases, so each also shows that the dialog can be opened again after the
  // file before it.
  TfmMain main;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove("Videos/Vennacre0001.mpg");
    if (c.bytes != "-") WriteFile("Videos/Vennacre0001.mpg", c.bytes);
    // The number of pictures shown is left open, since a damaged file may still hold some that
    // decode; what counts is that the dialog closes by itself.
    EXPECT_TRUE(PlayThroughMain(main, std::chrono::seconds(20)));
    EXPECT_FALSE(main.videoForm()->IsPlaying());
    EXPECT_FALSE(main.videoForm()->isVisible());
  }
}

}  // namespace
