// qmtool video: a title-card intro video (MPEG-1 in an MPEG program stream, the format
// the intro player and Setup read) showing one or two lines of text that fade in and out.
#include <ft2build.h>
#include FT_FREETYPE_H

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command.h"

namespace {

// Renders a title card and encodes it as a short silent video. Parse fills an Options, Card draws
// the text once into a coverage map, and Encode then has Paint blend that map with the background
// for each frame at the brightness its time calls for. Only the brightness changes between frames,
// so the text is never laid out again. The card must be drawn before encoding starts, since Paint
// reads its pixels unchecked. Width and height have to stay even, because colour is stored at half
// resolution both ways.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFps = 25;
// Length of the fade in and, equally, of the fade out; Parse derives the shortest allowed video
// from it.
constexpr double kFadeSeconds = 0.8;

struct Options {
  std::string title, subtitle, font, out;
  double seconds = 4.0;
};

// An option that comes last without its value matches none of the first three branches and is then
// refused by the "--" test, as an unknown option is.
bool Parse(const std::vector<std::string>& args, Options* o) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--seconds" && hasValue) {
      o->seconds = std::atof(args[++i].c_str());
    } else if (a == "--subtitle" && hasValue) {
      o->subtitle = args[++i];
    } else if (a == "--font" && hasValue) {
      o->font = args[++i];
    } else if (a.rfind("--", 0) == 0) {
      return false;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2 || o->font.empty()) return false;
  o->title = positional[0];
  o->out = positional[1];
  // At least 1.6 s, so the two fades fit one after the other, and at most a minute. Text that is
  // no number reads as 0 and is refused here too.
  return o->seconds >= 2 * kFadeSeconds && o->seconds <= 60;
}

// Grey coverage of the text lines, centred, in a kWidth x kHeight picture.
class Card {
 public:
  // The map is cleared first, so a card can be drawn again. The face is released before the
  // library that owns it, and only if it was opened.
  bool Draw(const Options& o) {
    coverage_.assign(static_cast<std::size_t>(kWidth) * kHeight, 0);
    FT_Library library;
    if (FT_Init_FreeType(&library)) return false;
    FT_Face face;
    bool ok = FT_New_Face(library, o.font.c_str(), 0, &face) == 0;
    if (ok) {
      // The baselines lie at y 230 for the title and y 280 for the subtitle; an empty subtitle is
      // skipped.
      ok = DrawLine(face, o.title, 48, kHeight / 2 - 10);
      if (ok && !o.subtitle.empty()) ok = DrawLine(face, o.subtitle, 20, kHeight / 2 + 40);
      FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ok;
  }

  // Coverage from 0 (background) to 255 (text). There is no range check: x and y must lie inside
  // the picture, and Draw must have run, as the map is empty before that.
  unsigned char At(int x, int y) const { return coverage_[static_cast<std::size_t>(y) * kWidth + x]; }

 private:
  // Text is taken as Latin-1, like every text of the game.
  bool DrawLine(FT_Face face, const std::string& text, int pixels, int baseline) {
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels))) return false;
    // A first pass only adds up the advances, because the starting point of a centred line depends
    // on its full width. Advances come in 1/64 pixel, so the shift by 6 gives whole pixels: 1664
    // becomes 26.
    int width = 0;
    for (unsigned char c : text) {
      if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) width += static_cast<int>(face->glyph->advance.x >> 6);
    }
    int penX = (kWidth - width) / 2;
    for (unsigned char c : text) {
      // A glyph that does not load is left out here as in the measuring pass, so the line stays
      // centred.
      if (FT_Load_Char(face, c, FT_LOAD_RENDER)) continue;
      const FT_Bitmap& bm = face->glyph->bitmap;
      for (unsigned row = 0; row < bm.rows; ++row) {
        for (unsigned col = 0; col < bm.width; ++col) {
          int x = penX + face->glyph->bitmap_left + static_cast<int>(col);
          // bitmap_top counts upwards from the baseline while y grows downwards, hence the
          // subtraction: with the baseline at 230 and a top of 35, the first row lands on y 195.
          int y = baseline - face->glyph->bitmap_top + static_cast<int>(row);
          if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
          unsigned char& dst = coverage_[static_cast<std::size_t>(y) * kWidth + x];
          // Where neighbouring glyphs overlap the stronger coverage stays, so the empty edge of
          // one letter cannot erase part of the one before. Rows are stepped by pitch, which may
          // be larger than the width.
          dst = std::max(dst, bm.buffer[row * bm.pitch + col]);
        }
      }
      penX += static_cast<int>(face->glyph->advance.x >> 6);
    }
    return true;
  }

  std::vector<unsigned char> coverage_;
};

// One picture of the card at brightness 0..1: white text over a night-blue gradient.
void Paint(const Card& card, double brightness, AVFrame* frame) {
  for (int y = 0; y < kHeight; ++y) {
    double sky = 0.35 * (1.0 - static_cast<double>(y) / kHeight);
    for (int x = 0; x < kWidth; ++x) {
      double text = card.At(x, y) / 255.0;
      double r = (0.05 + 0.3 * sky) * (1 - text) + 0.95 * text;
      double g = (0.07 + 0.35 * sky) * (1 - text) + 0.92 * text;
      double b = (0.15 + 0.6 * sky) * (1 - text) + 0.80 * text;
      r *= brightness, g *= brightness, b *= brightness;
      // linesize is the distance between rows in memory and may exceed the width through padding,
      // so it must be used for stepping instead of kWidth.
      frame->data[0][y * frame->linesize[0] + x] =
          static_cast<std::uint8_t>(16 + 219 * (0.299 * r + 0.587 * g + 0.114 * b));
      // Only pixels with both coordinates even go on, giving one chroma sample per 2 x 2 block,
      // taken from its top left pixel.
      if ((x | y) & 1) continue;
      int cx = x / 2, cy = y / 2;
      frame->data[1][cy * frame->linesize[1] + cx] =
          static_cast<std::uint8_t>(128 + 224 * (-0.169 * r - 0.331 * g + 0.5 * b));
      frame->data[2][cy * frame->linesize[2] + cx] =
          static_cast<std::uint8_t>(128 + 224 * (0.5 * r - 0.419 * g - 0.081 * b));
    }
  }
}

// Each step runs only if the earlier ones worked, and failures after the format context exists
// lead to the one cleanup at the end, where the free functions accept pointers that are still
// null.
bool Encode(const Options& o, const Card& card) {
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "mpeg", o.out.c_str()) < 0) return false;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  AVStream* stream = codec ? avformat_new_stream(out, nullptr) : nullptr;
  AVCodecContext* c = stream ? avcodec_alloc_context3(codec) : nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  bool ok = c && frame && packet;
  if (ok) {
    c->width = kWidth;
    c->height = kHeight;
    // One tick per frame, so a frame's number can serve directly as its timestamp.
    c->time_base = AVRational{1, kFps};
    c->framerate = AVRational{kFps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->bit_rate = 1500000;
    c->gop_size = 12;
    // Must be set before the encoder is opened, since it decides where the encoder puts its
    // headers.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = avcodec_open2(c, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, c) >= 0;
  }
  if (ok) {
    stream->time_base = c->time_base;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kWidth;
    frame->height = kHeight;
    ok = av_frame_get_buffer(frame, 0) >= 0 && avio_open(&out->pb, o.out.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(out, nullptr) >= 0;
  }
  auto drain = [&] {
    while (avcodec_receive_packet(c, packet) >= 0) {
      // Writing the header may replace the time base asked for above, so packets are converted to
      // the one the stream really has. With a 90 kHz clock, frame 1 is stamped 3600.
      av_packet_rescale_ts(packet, c->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(out, packet) < 0) ok = false;
    }
  };
  const int frames = static_cast<int>(std::lround(o.seconds * kFps));
  for (int i = 0; ok && i < frames; ++i) {
    double t = static_cast<double>(i) / kFps;
    // Ramps up from the start and down to the end, whichever is lower. In a 4 s video frame 0 is
    // black, frame 10 (0.4 s) is at half brightness and frame 99 is black again; taking off one
    // frame's length is what brings the last frame to 0.
    double fade = std::clamp(std::min(t, o.seconds - t - 1.0 / kFps) / kFadeSeconds, 0.0, 1.0);
    // The encoder may still hold the previous picture's buffer; this gives the frame its own copy
    // in that case, so painting does not alter a picture awaiting encoding.
    ok = av_frame_make_writable(frame) >= 0;
    if (!ok) break;
    Paint(card, fade, frame);
    frame->pts = i;
    ok = avcodec_send_frame(c, frame) >= 0;
    drain();
  }
  if (ok) {
    // A null frame tells the encoder that the input is over. It then releases the packets it held
    // back, which have to be written before the trailer.
    avcodec_send_frame(c, nullptr);
    drain();
    ok = ok && av_write_trailer(out) >= 0;
  }
  if (out->pb) avio_closep(&out->pb);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&c);
  avformat_free_context(out);
  return ok;
}

int RunVideo(const std::vector<std::string>& args) {
  Options opt;
  if (!Parse(args, &opt)) {
    std::fprintf(stderr,
                 "usage: qmtool video <title> <out.mpg> --font <font.ttf> [--subtitle TEXT] [--seconds S]\n");
    return 2;
  }
  av_log_set_level(AV_LOG_ERROR);  // the muxer's advice on disc formats is noise here
  Card card;
  // Drawing comes before encoding, so an unusable font is reported before the output file is
  // opened.
  if (!card.Draw(opt)) {
    std::fprintf(stderr, "qmtool video: cannot draw the text with %s\n", opt.font.c_str());
    return 1;
  }
  if (!Encode(opt, card)) {
    std::fprintf(stderr, "qmtool video: cannot write %s\n", opt.out.c_str());
    // Encoding can fail halfway, and a partial video should not pass for a finished one.
    std::remove(opt.out.c_str());
    return 1;
  }
  std::printf("%s: %d x %d, %.1f s at %d fps\n", opt.out.c_str(), kWidth, kHeight, opt.seconds, kFps);
  return 0;
}

// Adds the command during static initialization, through the initializer of this variable.
const bool registered = RegisterCommand(
    {"video", "<title> <out.mpg> --font <font.ttf> [--subtitle TEXT] [--seconds S]: title-card intro video",
     &RunVideo});

}  // namespace
