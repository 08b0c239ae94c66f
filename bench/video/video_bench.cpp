// The demo's 640 x 480 intro: what FFmpeg's decoding alone costs, what the player's
// whole path costs (decode, convert to 32 bits into the window's surface, show), and how
// far picture and sound drift apart when it plays in real time with a soundtrack.
// Run from the build tree; SDL_VIDEODRIVER=offscreen (or dummy) and ALSOFT_DRIVERS=null
// without a display or a sound card.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <time.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_openal.h"
#include "platform/software_surface.h"
#include "platform/window.h"
#include "video/ffmpeg_video_player.h"
#include "video/media_file.h"
#include "video/media_writer.h"

namespace {

const std::string kIntro = QM_GAME_DIR "/Videos/Vennacre0001.mpg";

std::vector<std::uint8_t> ReadIntro() {
  std::ifstream in(kIntro, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One pass over the file: decoding alone without a surface, the player's whole path
// (each picture kept, converted into the window's surface and shown, the rows it
// shares with the one before left as they are) with one.
int Pass(const std::vector<std::uint8_t>& bytes, platform::SoftwareSurface* surface) {
  auto file = video::MediaFile::Open(video::OpenMemorySource(bytes), kIntro, 640, 480);
  if (!file) return -1;
  std::vector<video::VideoFrame> frames;
  std::vector<std::int16_t> samples;
  video::VideoFrame shown;
  int count = 0;
  while (file->Step(&frames, &samples, surface != nullptr)) {
    for (video::VideoFrame& f : frames) {
      surface->PresentFilled([&](std::uint8_t* pixels, int pitch, bool holdsLast) {
        return file->ConvertInto(f, pixels, pitch, holdsLast && shown.picture ? &shown : nullptr);
      });
      shown = std::move(f);
      ++count;
    }
    frames.clear();
    samples.clear();
  }
  return count;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The decoder runs on the calling thread: its CPU time is the pass's work, whatever else
// the machine is doing.
double ThreadCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Decoding alone and the whole path, each over the whole intro, in the same run.
void BM_IntroPlaybackCost(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = ReadIntro();
  auto window = platform::Window::Create(platform::WindowConfig{});
  auto surface = window ? platform::SoftwareSurface::Create(*window) : nullptr;
  if (bytes.empty() || !surface) {
    state.SkipWithError("no intro or no window surface");
    return;
  }
  double decodeMs = 0, playbackMs = 0, decodeCpuMs = 0, playbackCpuMs = 0;
  int frames = 0;
  for (auto _ : state) {
    const double c0 = ThreadCpuMilliseconds();
    auto t0 = std::chrono::steady_clock::now();
    Pass(bytes, nullptr);
    auto t1 = std::chrono::steady_clock::now();
    const double c1 = ThreadCpuMilliseconds();
    frames = Pass(bytes, surface.get());
    auto t2 = std::chrono::steady_clock::now();
    const double c2 = ThreadCpuMilliseconds();
    decodeMs += Milliseconds(t1 - t0);
    playbackMs += Milliseconds(t2 - t1);
    decodeCpuMs += c1 - c0;
    playbackCpuMs += c2 - c1;
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frames"] = frames;
  state.counters["decode_ms"] = decodeMs / n;
  state.counters["playback_ms"] = playbackMs / n;
  state.counters["playback_per_decode"] = playbackMs / decodeMs;
  state.counters["decode_cpu_ms"] = decodeCpuMs / n;
  state.counters["playback_cpu_ms"] = playbackCpuMs / n;
  state.counters["cpu_playback_per_decode"] = playbackCpuMs / decodeCpuMs;
}
BENCHMARK(BM_IntroPlaybackCost)->UseManualTime()->Unit(benchmark::kMillisecond);

// The intro's pictures again with a tone under them, encoded as the tests write files.
bool WriteIntroWithSound(const std::string& out) {
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, kIntro.c_str(), nullptr, nullptr) < 0) return false;
  std::vector<AVFrame*> pictures;
  if (avformat_find_stream_info(in, nullptr) >= 0) {
    const int vs = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = vs >= 0 ? avcodec_find_decoder(in->streams[vs]->codecpar->codec_id) : nullptr;
    AVCodecContext* dec = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (dec && avcodec_parameters_to_context(dec, in->streams[vs]->codecpar) >= 0 &&
        avcodec_open2(dec, codec, nullptr) >= 0) {
      auto receive = [&] {
        while (avcodec_receive_frame(dec, frame) == 0) pictures.push_back(av_frame_clone(frame));
      };
      while (av_read_frame(in, packet) >= 0) {
        if (packet->stream_index == vs && avcodec_send_packet(dec, packet) >= 0) receive();
        av_packet_unref(packet);
      }
      avcodec_send_packet(dec, nullptr);
      receive();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&dec);
  }
  avformat_close_input(&in);
  qmtest::MediaRecipe recipe;
  recipe.width = 640;
  recipe.height = 480;
  recipe.videoSeconds = static_cast<double>(pictures.size()) / qmtest::kTestFps;
  recipe.audioRate = 44100;
  recipe.audioSeconds = recipe.videoSeconds;
  recipe.toneHz = 330.0;
  recipe.paint = [&](int i, AVFrame* f) { av_frame_copy(f, pictures[static_cast<std::size_t>(i)]); };
  const bool ok = !pictures.empty() && qmtest::WriteMedia(out, recipe);
  for (AVFrame*& f : pictures) av_frame_free(&f);
  return ok;
}

// The intro with a soundtrack played in real time, as the game's loop does it: the
// largest distance between a frame's time and the sound's clock when it was shown.
void BM_IntroAudioVideoDrift(benchmark::State& state) {
  const std::string file = "intro_with_sound.mpg";
  auto window = platform::Window::Create(platform::WindowConfig{});
  auto audio = std::make_unique<AudioOpenAL>();
  if (!window || !audio->Initialize(nullptr)) {
    state.SkipWithError("no window or no sound device");
    return;
  }
  if (!WriteIntroWithSound(file)) {
    state.SkipWithError("the intro with a soundtrack could not be written");
    return;
  }
  FfmpegVideoPlayer player;
  player.Init();
  FfmpegVideoPlayer::Stats stats;
  for (auto _ : state) {
    if (!player.Play(file, window.get())) {
      state.SkipWithError("the intro did not play");
      return;
    }
    while (!player.IsFinished()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stats = player.stats();
    player.Stop();
  }
  state.counters["max_drift_ms"] = stats.maxAudioDrift * 1000.0;
  state.counters["frames_shown"] = stats.framesShown;
  state.counters["frames_dropped"] = stats.framesDropped;
  state.counters["sound"] = stats.audio ? 1 : 0;
}
BENCHMARK(BM_IntroAudioVideoDrift)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
