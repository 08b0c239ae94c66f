#include "video/ffmpeg_video_player.h"

#include <AL/al.h>
#include <AL/alc.h>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/text.h"
#include "platform/software_surface.h"
#include "platform/window.h"
#include "render/driver_type.h"

namespace {

// Frames decoded ahead of the one on screen; the decoder may run further ahead (up to
// the hard limit) only while the sound still needs packets that lie behind them.
constexpr std::size_t kQueuedFrames = 4;
constexpr std::size_t kMaxQueuedFrames = 32;
constexpr int kAudioBuffers = 4;
constexpr int kAudioBuffersPerSecond = 20;  // 50 ms a buffer
constexpr double kAudioAheadSeconds = 0.5;  // decoded sound kept ready beyond the buffers
// OpenAL says nothing when a buffer has played: the worker looks this often.
constexpr auto kFeedInterval = std::chrono::milliseconds(5);
// A frame this close to its time is shown now rather than at the next heartbeat.
constexpr double kEarlySeconds = 0.005;
constexpr double kCapMarginSeconds = 3.0;
constexpr double kCapMarginShare = 0.25;
// A file that does not state its length still ends.
constexpr double kUnknownLengthCapSeconds = 120.0;
// The wall clock's cap, far beyond the file's: a busy or slow machine may take several
// times as long as the file lasts.
constexpr double kStallShare = 4.0;
constexpr double kStallMarginSeconds = 30.0;

}  // namespace

FfmpegVideoPlayer::FfmpegVideoPlayer() = default;

FfmpegVideoPlayer::~FfmpegVideoPlayer() {
  Stop();
}

bool FfmpegVideoPlayer::Init() {
  // FFmpeg's own lines stay off the terminal; what is wrong with a file is logged once,
  // naming it.
  av_log_set_level(AV_LOG_QUIET);
  return true;
}

double FfmpegVideoPlayer::PlaybackCap(double duration) {
  if (duration <= 0.0) return kUnknownLengthCapSeconds;
  return duration * (1.0 + kCapMarginShare) + kCapMarginSeconds;
}

bool FfmpegVideoPlayer::Play(const std::string& file, platform::Window* window) {
  Stop();
  if (!window) return false;
  surface_ = window->softwareSurface();
  if (!surface_) {
    // An OpenGL window cannot take a CPU surface without losing its context.
    if (window->surface() == platform::WindowSurface::OpenGl) return false;
    ownSurface_ = platform::SoftwareSurface::Create(*window);
    if (!ownSurface_) return false;
    surface_ = ownSurface_.get();
  }
  cancel_ = false;
  file_ = file;
  damage_.clear();
  damageReported_ = false;
  media_ = video::MediaFile::Open(video::OpenFileSource(file), file, surface_->width(), surface_->height(),
                                  &cancel_);
  bool sound = false;
  if (media_ && media_->hasAudio()) {
    sound = OpenAudio(media_->audioRate());
    if (!sound) media_->DropAudio();
  }
  if (!media_ || (!media_->hasVideo() && !sound)) {
    Stop();
    return false;
  }
  hasVideo_ = media_->hasVideo();
  audioOn_ = sound;
  stats_ = Stats{};
  stats_.audio = sound;
  stop_ = false;
  ended_ = false;
  wallRunning_ = false;
  capSeconds_ = PlaybackCap(media_->duration());
  decodedAudioFrames_ = 0;
  const auto stall = std::chrono::duration<double>(capSeconds_ * kStallShare + kStallMarginSeconds);
  deadline_ = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(stall);
  playing_ = true;
  worker_ = std::thread(&FfmpegVideoPlayer::Run, this);
  window->Show();
  return true;
}

bool FfmpegVideoPlayer::OpenAudio(int rate) {
  ALCcontext* context = alcGetCurrentContext();
  if (!context || rate <= 0) return false;
  alGetError();
  alGenSources(1, &source_);
  if (alGetError() != AL_NO_ERROR) {
    source_ = 0;
    return false;
  }
  buffers_.assign(kAudioBuffers, 0);
  alGenBuffers(kAudioBuffers, buffers_.data());
  if (alGetError() != AL_NO_ERROR) {
    alDeleteSources(1, &source_);
    source_ = 0;
    buffers_.clear();
    return false;
  }
  // The intro plays where the listener is, whatever the game's sounds did to it.
  alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(source_, AL_GAIN, 1.0f);
  context_ = context;
  freeBuffers_ = buffers_;
  queued_.clear();
  pcm_.clear();
  rate_ = rate;
  audioStarted_ = false;
  audioStartKnown_ = false;
  audioBase_ = 0.0;
  playedFrames_ = 0;
  return true;
}

void FfmpegVideoPlayer::Stop() {
  if (worker_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    cancel_ = true;
    wake_.notify_all();
    worker_.join();
  }
  ReportDamage();
  if (source_ && alcGetCurrentContext() == context_) {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
  }
  source_ = 0;
  context_ = nullptr;
  buffers_.clear();
  freeBuffers_.clear();
  queued_.clear();
  pcm_.clear();
  audioOn_ = false;
  shown_ = {};
  media_.reset();
  frames_.clear();
  ownSurface_.reset();
  surface_ = nullptr;
  playing_ = false;
}

FfmpegVideoPlayer::Stats FfmpegVideoPlayer::stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

void FfmpegVideoPlayer::Run() {
  std::vector<video::VideoFrame> frames;
  std::vector<std::int16_t> samples;
  const std::size_t audioAhead = static_cast<std::size_t>(rate_ * kAudioAheadSeconds) * video::kAudioChannels;
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (audioOn_) FeedAudioLocked();
    const bool videoRoom = hasVideo_ && frames_.size() < kQueuedFrames;
    const bool audioHungry = audioOn_ && pcm_.size() < audioAhead;
    if (!ended_ && frames_.size() < kMaxQueuedFrames && (videoRoom || audioHungry)) {
      frames.clear();
      samples.clear();
      lock.unlock();
      const bool more = media_->Step(&frames, &samples);
      const bool soundLost = !media_->hasAudio();
      const bool damaged = !media_->damage().empty();
      lock.lock();
      if (damaged && damage_.empty()) damage_ = media_->damage();
      double reached = 0.0;
      for (auto& f : frames) {
        reached = std::max(reached, f.seconds);
        frames_.push_back(std::move(f));
      }
      if (audioOn_) {
        if (!audioStartKnown_ && !samples.empty()) {
          audioStartKnown_ = true;
          audioBase_ = media_->audioStart();
        }
        pcm_.insert(pcm_.end(), samples.begin(), samples.end());
        decodedAudioFrames_ += static_cast<std::int64_t>(samples.size() / video::kAudioChannels);
        reached = std::max(reached, audioBase_ + static_cast<double>(decodedAudioFrames_) / rate_);
        if (soundLost) EndAudioLocked();
      }
      if (!more) {
        ended_ = true;
      } else if (reached > capSeconds_) {
        // What is decoded still plays; nothing after it.
        ended_ = true;
        stats_.cutOff = true;
      }
      continue;
    }
    if (audioOn_ && frames_.size() >= kMaxQueuedFrames && pcm_.empty() && queued_.empty()) {
      // The sound lies too far behind the picture in the file to be reached: the
      // picture goes on alone rather than wait for it.
      EndAudioLocked();
      continue;
    }
    if (audioOn_) {
      wake_.wait_for(lock, kFeedInterval);
    } else {
      wake_.wait(lock);
    }
  }
}

void FfmpegVideoPlayer::FeedAudioLocked() {
  // The state first: a source found stopped has played everything it holds, so what it
  // reports as processed next is all of it and nothing plays twice on the restart.
  ALint state = AL_INITIAL;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  ALint processed = 0;
  alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
  while (processed-- > 0 && !queued_.empty()) {
    ALuint id = queued_.front().id;
    alSourceUnqueueBuffers(source_, 1, &id);
    playedFrames_ += queued_.front().frames;
    queued_.pop_front();
    freeBuffers_.push_back(id);
  }
  const std::size_t chunk =
      static_cast<std::size_t>(std::max(1, rate_ / kAudioBuffersPerSecond)) * video::kAudioChannels;
  while (!freeBuffers_.empty() && (pcm_.size() >= chunk || (ended_ && !pcm_.empty()))) {
    const std::size_t n = std::min(chunk, pcm_.size());
    chunk_.assign(pcm_.begin(), pcm_.begin() + static_cast<std::ptrdiff_t>(n));
    pcm_.erase(pcm_.begin(), pcm_.begin() + static_cast<std::ptrdiff_t>(n));
    const ALuint id = freeBuffers_.back();
    freeBuffers_.pop_back();
    alBufferData(id, AL_FORMAT_STEREO16, chunk_.data(), static_cast<ALsizei>(n * sizeof(std::int16_t)),
                 rate_);
    alSourceQueueBuffers(source_, 1, &id);
    queued_.push_back({id, static_cast<std::int64_t>(n / video::kAudioChannels)});
  }
  if (state != AL_PLAYING && !queued_.empty()) {
    // Start with every buffer full (or once the picture cannot wait any longer), and
    // again after running dry.
    if (audioStarted_ || freeBuffers_.empty() || ended_ || frames_.size() >= kMaxQueuedFrames) {
      alSourcePlay(source_);
      audioStarted_ = true;
    }
  } else if (queued_.empty() && ended_ && pcm_.empty()) {
    EndAudioLocked();
  }
}

void FfmpegVideoPlayer::EndAudioLocked() {
  // The picture goes on from where the sound left off.
  wallBase_ = ClockLocked();
  wallStart_ = SteadyClock::now();
  wallRunning_ = true;
  audioOn_ = false;
  if (source_) alSourceStop(source_);
  pcm_.clear();
  wake_.notify_all();
}

void FfmpegVideoPlayer::ReportDamage() {
  if (damage_.empty() || damageReported_) return;
  damageReported_ = true;
  WriteLog(L"VIDEO", L"WARNING %ls is damaged: %ls", Widen(file_, 1024).c_str(),
           Widen(damage_, 1024).c_str());
}

double FfmpegVideoPlayer::WallSeconds() const {
  return wallBase_ + std::chrono::duration<double>(SteadyClock::now() - wallStart_).count();
}

double FfmpegVideoPlayer::ClockLocked() {
  if (!audioOn_) return wallRunning_ ? WallSeconds() : 0.0;
  if (!audioStarted_) return audioBase_;
  ALint state = AL_INITIAL;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  std::int64_t frames = playedFrames_;
  if (state == AL_STOPPED) {
    // A stopped source reports no offset: everything it still holds has played.
    for (const QueuedBuffer& b : queued_) frames += b.frames;
  } else {
    ALint offset = 0;
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    frames += offset;
  }
  return audioBase_ + static_cast<double>(frames) / rate_;
}

bool FfmpegVideoPlayer::IsFinished() {
  std::unique_lock lock(mutex_);
  if (!playing_) return true;
  if (SteadyClock::now() >= deadline_) {
    stats_.cutOff = true;
    return true;
  }
  // Without sound the clock starts with the first picture, so decoding it costs no frames.
  if (!audioOn_ && !wallRunning_ && !frames_.empty()) {
    wallBase_ = frames_.front().seconds;
    wallStart_ = SteadyClock::now();
    wallRunning_ = true;
  }
  const double clock = ClockLocked();
  bool due = false;
  video::VideoFrame frame;
  while (!frames_.empty() && frames_.front().seconds <= clock + kEarlySeconds) {
    if (due) ++stats_.framesDropped;
    frame = std::move(frames_.front());
    frames_.pop_front();
    due = true;
  }
  if (due) {
    if (stats_.audio && audioOn_)
      stats_.maxAudioDrift = std::max(stats_.maxAudioDrift, std::fabs(clock - frame.seconds));
    lock.unlock();
    wake_.notify_all();
    const bool shown = surface_->PresentFilled([&](std::uint8_t* pixels, int pitch, bool holdsLast) {
      return media_->ConvertInto(frame, pixels, pitch, holdsLast && shown_.picture ? &shown_ : nullptr);
    });
    if (observer_) observer_({frame.seconds, clock, *surface_});
    // Kept while it is on screen: the next picture converts only the rows it changes.
    shown_ = shown ? std::move(frame) : video::VideoFrame{};
    lock.lock();
    ++stats_.framesShown;
  }
  ReportDamage();
  const bool videoDone = !hasVideo_ || (ended_ && frames_.empty());
  return videoDone && !audioOn_;
}

std::unique_ptr<VideoPlayer> CreateVideoPlayer(int driverType) {
  if (driverType != static_cast<int>(DriverType::DirectX)) return nullptr;
  return std::make_unique<FfmpegVideoPlayer>();
}
