#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "fm_main.h"
#include "fm_video.h"
#include "setup_support.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kFps = 25;

// An MPEG-1 program stream of solid red frames, written with FFmpeg's own encoder.
bool WriteVideo(const char* path, int frames) {
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "mpeg", path) < 0) return false;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  AVStream* stream = codec ? avformat_new_stream(out, nullptr) : nullptr;
  AVCodecContext* enc = codec ? avcodec_alloc_context3(codec) : nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  bool ok = stream && enc && frame && packet;
  if (ok) {
    enc->width = kWidth;
    enc->height = kHeight;
    enc->time_base = AVRational{1, kFps};
    enc->framerate = AVRational{kFps, 1};
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->bit_rate = 400000;
    enc->gop_size = 5;
    if (out->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, enc) >= 0;
  }
  if (ok) {
    stream->time_base = enc->time_base;
    ok = avio_open(&out->pb, path, AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
  }
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = kWidth;
  frame->height = kHeight;
  ok = ok && av_frame_get_buffer(frame, 0) >= 0;
  auto drain = [&] {
    while (avcodec_receive_packet(enc, packet) >= 0) {
      av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
      packet->stream_index = stream->index;
      av_interleaved_write_frame(out, packet);
    }
  };
  for (int i = 0; ok && i < frames; ++i) {
    ok = av_frame_make_writable(frame) >= 0;
    for (int y = 0; y < kHeight; ++y) memset(frame->data[0] + y * frame->linesize[0], 81, kWidth);
    for (int y = 0; y < kHeight / 2; ++y) {
      memset(frame->data[1] + y * frame->linesize[1], 90, kWidth / 2);
      memset(frame->data[2] + y * frame->linesize[2], 240, kWidth / 2);
    }
    frame->pts = i;
    ok = ok && avcodec_send_frame(enc, frame) >= 0;
    drain();
  }
  if (ok) {
    avcodec_send_frame(enc, nullptr);
    drain();
    ok = av_write_trailer(out) >= 0;
  }
  if (out && out->pb) avio_closep(&out->pb);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&enc);
  avformat_free_context(out);
  return ok;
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
    main.findChild<QPushButton*>(QStringLiteral("Button3"))->click();
    return !forced;
  }
};

TEST_F(SetupVideoTest, PlaysMaximisedToTheEndAndCloses) {
  ASSERT_TRUE(QDir().mkpath("Videos"));
  ASSERT_TRUE(WriteVideo("Videos/Vennacre0001.mpg", 12));
  TfmMain main;
  bool maximised = false;
  QTimer::singleShot(100, [&] { maximised = main.videoForm()->windowState() & Qt::WindowMaximized; });
  EXPECT_TRUE(PlayThroughMain(main, std::chrono::seconds(20))) << "the dialog did not close at the end";
  EXPECT_TRUE(maximised);
  EXPECT_EQ(main.videoForm()->FramesShown(), 12);
  EXPECT_FALSE(main.videoForm()->IsPlaying());
  EXPECT_FALSE(main.videoForm()->isVisible());

  // A second showing starts again from the beginning.
  EXPECT_TRUE(PlayThroughMain(main, std::chrono::seconds(20)));
  EXPECT_EQ(main.videoForm()->FramesShown(), 12);
}

TEST_F(SetupVideoTest, ClosingStopsTheVideo) {
  ASSERT_TRUE(QDir().mkpath("Videos"));
  ASSERT_TRUE(WriteVideo("Videos/Vennacre0001.mpg", 10 * kFps));
  TfmMain main;
  bool wasPlaying = false;
  QRgb centre = 0;
  QTimer::singleShot(400, [&] {
    TfmVideo& video = *main.videoForm();
    wasPlaying = video.IsPlaying() && video.FramesShown() > 0;
    const QImage& frame = video.panel()->frame();
    if (!frame.isNull()) centre = frame.pixel(frame.width() / 2, frame.height() / 2);
    video.close();
  });
  EXPECT_TRUE(PlayThroughMain(main, std::chrono::seconds(20))) << "closed by the user, not the time limit";
  EXPECT_TRUE(wasPlaying);
  EXPECT_FALSE(main.videoForm()->IsPlaying()) << "closing stops the decoder";
  EXPECT_LT(main.videoForm()->FramesShown(), 5 * kFps) << "closed long before the end";
  EXPECT_NEAR(qRed(centre), 255, 24);
  EXPECT_NEAR(qGreen(centre), 0, 24);
  EXPECT_NEAR(qBlue(centre), 0, 24);
}

TEST_F(SetupVideoTest, MissingOrBrokenFilesCloseAtOnce) {
  ASSERT_TRUE(QDir().mkpath("Videos"));
  ASSERT_TRUE(WriteVideo("whole.mpg", 12));
  const std::string whole = ReadFile("whole.mpg");
  std::string noise(64 * 1024, '\0');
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
  TfmMain main;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove("Videos/Vennacre0001.mpg");
    if (c.bytes != "-") WriteFile("Videos/Vennacre0001.mpg", c.bytes);
    EXPECT_TRUE(PlayThroughMain(main, std::chrono::seconds(20)));
    EXPECT_FALSE(main.videoForm()->IsPlaying());
    EXPECT_FALSE(main.videoForm()->isVisible());
  }
}

}  // namespace
