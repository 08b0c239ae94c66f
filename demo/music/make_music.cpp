// Synthesises the demo's music and encodes it to OGG Vorbis with libavcodec: one piece
// for the main menu and one for each place of the farm (the yard, the barn, the lane).
// Each piece is a few bars of chords, a bass, an arpeggio and a tune, rendered round a
// circle of exactly its length (a note ringing past the end sounds on at the start), so
// it loops without a seam.
//   qm_make_music <folder>   writes Menu.ogg, Yard.ogg, Barn.ogg, Lane.ogg
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kTau = 2.0 * std::numbers::pi;

enum class Timbre { Pluck, Pad, Flute, Bass, Bell };

struct Chord {
  int root;  // MIDI note
  bool minor;
};

struct Piece {
  const char* file;
  double bpm;
  int beatsPerChord;
  std::vector<Chord> chords;
  // The tune: steps of the piece's scale, one per half beat (R rests, H holds).
  std::vector<int> tune;
  Timbre tuneTimbre;
  Timbre chordTimbre;
  bool arpeggio;
  double level;  // the loudest sample, full scale 1
};

double Hz(double midi) {
  return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

// One note's sample at t seconds after it starts, for a note held for length seconds.
double Voice(Timbre timbre, double hz, double t, double length) {
  const double p = kTau * hz * t;
  switch (timbre) {
    case Timbre::Pluck: {
      const double e = std::exp(-4.0 * t) * std::min(1.0, t * 400.0);
      return e * (std::sin(p) + 0.5 * std::exp(-6.0 * t) * std::sin(2 * p) +
                  0.25 * std::exp(-9.0 * t) * std::sin(3 * p));
    }
    case Timbre::Bass: {
      const double e = std::exp(-2.5 * t) * std::min(1.0, t * 200.0);
      return e * (std::sin(p) + 0.3 * std::sin(2 * p));
    }
    case Timbre::Bell: {
      const double e = std::exp(-1.6 * t) * std::min(1.0, t * 300.0);
      return e * (std::sin(p) + 0.4 * std::sin(2.76 * p) * std::exp(-3.0 * t) +
                  0.2 * std::sin(5.4 * p) * std::exp(-5.0 * t));
    }
    case Timbre::Pad: {
      const double attack = std::min(1.0, t / 0.6);
      const double release = t > length ? std::exp(-3.0 * (t - length)) : 1.0;
      const double detune = kTau * hz * 1.004 * t;
      return 0.5 * attack * release * (std::sin(p) + std::sin(detune) + 0.3 * std::sin(2 * p));
    }
    case Timbre::Flute: {
      const double attack = std::min(1.0, t / 0.06);
      const double release = t > length ? std::exp(-12.0 * (t - length)) : 1.0;
      const double vibrato = 0.004 * std::sin(kTau * 5.0 * t) * std::min(1.0, t / 0.4);
      const double q = kTau * hz * t * (1.0 + vibrato);
      return attack * release * (std::sin(q) + 0.15 * std::sin(2 * q));
    }
  }
  return 0.0;
}

// How long a note rings on after it is let go (seconds).
double Tail(Timbre timbre) {
  switch (timbre) {
    case Timbre::Pad:
      return 1.5;
    case Timbre::Flute:
      return 0.4;
    default:
      return 2.5;
  }
}

class Circle {
 public:
  explicit Circle(std::size_t frames) : left_(frames), right_(frames) {}
  // pan: -1 left to 1 right.
  void Note(Timbre timbre, double midi, double start, double length, double level, double pan) {
    const double hz = Hz(midi);
    const auto first = static_cast<std::size_t>(start * kRate);
    const auto count = static_cast<std::size_t>((length + Tail(timbre)) * kRate);
    const double l = level * std::sqrt(0.5 * (1.0 - pan)), r = level * std::sqrt(0.5 * (1.0 + pan));
    for (std::size_t i = 0; i < count; ++i) {
      const double v = Voice(timbre, hz, static_cast<double>(i) / kRate, length);
      const std::size_t at = (first + i) % left_.size();
      left_[at] += l * v;
      right_[at] += r * v;
    }
  }
  void Normalise(double level) {
    double peak = 1e-9;
    for (std::size_t i = 0; i < left_.size(); ++i)
      peak = std::max({peak, std::fabs(left_[i]), std::fabs(right_[i])});
    for (std::size_t i = 0; i < left_.size(); ++i) {
      left_[i] *= level / peak;
      right_[i] *= level / peak;
    }
  }
  const std::vector<double>& left() const { return left_; }
  const std::vector<double>& right() const { return right_; }

 private:
  std::vector<double> left_, right_;
};

// Scale steps (0 the root) as semitones in the chord's major or minor scale.
double Step(const Chord& chord, int step) {
  static constexpr int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
  static constexpr int kMinor[] = {0, 2, 3, 5, 7, 8, 10};
  const int octave = step >= 0 ? step / 7 : -((6 - step) / 7);
  const int degree = step - octave * 7;
  return chord.root + 12 * octave + (chord.minor ? kMinor : kMajor)[degree];
}

constexpr int R = -99;  // a rest
constexpr int H = -98;  // the note before held on

Circle Render(const Piece& piece) {
  const double beat = 60.0 / piece.bpm;
  const double chordSeconds = beat * piece.beatsPerChord;
  const double total = chordSeconds * static_cast<double>(piece.chords.size());
  Circle circle(static_cast<std::size_t>(std::lround(total * kRate)));
  for (std::size_t c = 0; c < piece.chords.size(); ++c) {
    const Chord& chord = piece.chords[c];
    const double at = chordSeconds * static_cast<double>(c);
    const int third = chord.minor ? 3 : 4;
    for (int interval : {0, third, 7})
      circle.Note(piece.chordTimbre, chord.root + interval, at, chordSeconds, 0.25, 0.0);
    for (int b = 0; b < piece.beatsPerChord; b += 2)
      circle.Note(Timbre::Bass, chord.root - 12, at + b * beat, beat, 0.5, -0.2);
    if (piece.arpeggio) {
      const int pattern[] = {0, third, 7, 12, 7, third};
      for (int h = 0; h < piece.beatsPerChord * 2; ++h)
        circle.Note(Timbre::Pluck, chord.root + 12 + pattern[h % 6], at + h * beat / 2, beat / 2, 0.18, 0.4);
    }
  }
  // The tune over the chords, its steps in the piece's key (its first chord's).
  const std::size_t halves = piece.tune.size();
  for (std::size_t h = 0; h < halves; ++h) {
    if (piece.tune[h] == R) continue;
    std::size_t held = 1;
    while (h + held < halves && piece.tune[h + held] == H) ++held;
    const double start = beat / 2 * static_cast<double>(h);
    if (piece.tune[h] == H) continue;
    circle.Note(piece.tuneTimbre, Step(piece.chords[0], piece.tune[h]) + 12, start,
                beat / 2 * static_cast<double>(held) * 0.9, 0.35, -0.3);
  }
  circle.Normalise(piece.level);
  return circle;
}

const Piece kPieces[] = {
    // The menu: slow chords and a bell, A minor.
    {"Menu.ogg",
     66,
     4,
     {{57, true}, {53, false}, {48, false}, {55, false}},
     {4, H, H, H, 2, H, 0, H, 3, H, H, H, 2, H, R, R, 2, H, H, H, 4, H, 2, H, 1, H, H, H, R, R, R, R},
     Timbre::Bell,
     Timbre::Pad,
     false,
     0.6},
    // The yard: a bright tune over plucked chords, G major.
    {"Yard.ogg",
     100,
     4,
     {{55, false}, {52, true}, {48, false}, {50, false}, {55, false}, {48, false}, {50, false}, {55, false}},
     {0, 2, 4, H, 4, 5, 4, 2, 2, H, 0, H, 2, 4, 2, H, 0, 2, 3, H, 4, H, 3, 2, 1, H, H, H, R, R, R, R,
      4, 5, 7, H, 7, 5, 4, H, 5, H, 4, 2, 0, H, 2, H, 1, 2, 4, H, 2, H, 1, H, 0, H, H, H, R, R, R, R},
     Timbre::Flute,
     Timbre::Pad,
     true,
     0.6},
    // The barn: low and warm, A minor, slow.
    {"Barn.ogg",
     70,
     4,
     {{45, true}, {41, false}, {50, true}, {52, false}},
     {R, R, 0, H, H, H, 2, H, 4, H, H, H, 3, H, 2, H, R, R, 0, H, 2, H, 3, H, 1, H, H, H, H, H, R, R},
     Timbre::Pluck,
     Timbre::Pad,
     false,
     0.55},
    // The lane: a wandering flute, D major.
    {"Lane.ogg",
     84,
     4,
     {{50, false}, {47, true}, {43, false}, {45, false}},
     {4, H, 2, H, 4, 5, 7, H, H, H, 5, 4, 2, H, H, H, 0, H, 2, 4, 5, H, 4, 2, 4, H, H, H, R, R, R, R},
     Timbre::Flute,
     Timbre::Pad,
     true,
     0.55},
};

bool Encode(const Circle& circle, const std::string& path) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libvorbis");
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_VORBIS);
  if (!codec) {
    std::fprintf(stderr, "qm_make_music: libavcodec has no Vorbis encoder\n");
    return false;
  }
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, "ogg", path.c_str()) < 0 || !format) return false;
  AVStream* stream = avformat_new_stream(format, nullptr);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  bool ok = stream && context && frame && packet;
  if (ok) {
    context->sample_rate = kRate;
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    context->bit_rate = 96000;
    context->time_base = {1, kRate};
    // The same bytes from every build.
    context->flags |= AV_CODEC_FLAG_BITEXACT;
    format->flags |= AVFMT_FLAG_BITEXACT;
    if (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL)
      context->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    ok = avcodec_open2(context, codec, nullptr) >= 0 &&
         avcodec_parameters_from_context(stream->codecpar, context) >= 0;
  }
  if (ok) {
    stream->time_base = context->time_base;
    ok = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         avformat_write_header(format, nullptr) >= 0;
  }
  const auto drain = [&]() {
    while (avcodec_receive_packet(context, packet) == 0) {
      av_packet_rescale_ts(packet, context->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(format, packet) < 0) ok = false;
    }
  };
  const std::size_t total = circle.left().size();
  const int chunk = context && context->frame_size > 0 ? context->frame_size : 1024;
  for (std::size_t at = 0; ok && at < total; at += static_cast<std::size_t>(chunk)) {
    const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(chunk), total - at));
    av_frame_unref(frame);
    frame->nb_samples = n;
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = kRate;
    av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
    frame->pts = static_cast<std::int64_t>(at);
    if (av_frame_get_buffer(frame, 0) < 0) {
      ok = false;
      break;
    }
    auto* l = reinterpret_cast<float*>(frame->data[0]);
    auto* r = reinterpret_cast<float*>(frame->data[1]);
    for (int i = 0; i < n; ++i) {
      l[i] = static_cast<float>(circle.left()[at + static_cast<std::size_t>(i)]);
      r[i] = static_cast<float>(circle.right()[at + static_cast<std::size_t>(i)]);
    }
    if (avcodec_send_frame(context, frame) < 0) ok = false;
    drain();
  }
  if (ok) {
    avcodec_send_frame(context, nullptr);
    drain();
    ok = av_write_trailer(format) >= 0 && ok;
  }
  if (format && format->pb) avio_closep(&format->pb);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  avformat_free_context(format);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qm_make_music <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (const Piece& piece : kPieces) {
    const std::string path = (folder / piece.file).string();
    if (!Encode(Render(piece), path)) {
      std::fprintf(stderr, "qm_make_music: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
