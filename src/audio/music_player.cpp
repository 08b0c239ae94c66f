/*
 * Streams music through OpenAL sources, each piece with its own decoder, source and ring of
 * buffers. Play starts a piece and pushes it to the back of pieces_, after Stop has set the
 * previous one fading; the back entry is the current piece unless it is fading out. Update then
 * has to be called regularly: for each piece it sets the gain through Apply and refills the queue
 * through Fill, and it drops the piece once its fade is over or its queue is empty. All pieces
 * share chunk_ as scratch space for decoded samples.
 */
#include "audio/music_player.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "core/log.h"
#include "core/text.h"

namespace {

constexpr const wchar_t* kTag = L"MUSIC";
// A piece shorter than a buffer is wound back this often at most to fill one.
constexpr int kMaxRewindsPerBuffer = 64;

bool SameName(const std::string& a, const std::string& b) {
  // The cast matters because tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

float FadeSeconds(float seconds) {
  // NaN and infinity become 0, an immediate change; -1 also gives 0, and 90 gives 60.
  return std::isfinite(seconds) ? std::clamp(seconds, 0.0f, MusicPlayer::kMaxFadeSeconds) : 0.0f;
}

}  // namespace

// One piece and its OpenAL objects: buffers holds every id it owns, free those not queued on the
// source. Nothing frees these ids on destruction, so Release must run before a piece is dropped.
struct MusicPlayer::Piece {
  std::string name;
  std::unique_ptr<MusicDecoder> decoder;
  bool loop = false;
  bool fadingOut = false;
  ALuint source = 0;
  bool hasSource = false;
  std::vector<ALuint> buffers;
  std::vector<ALuint> free;
  // The fade: from fromLevel at fadeStart to toLevel at fadeEnd, a quarter sine, so two
  // pieces crossing keep the loudness of one.
  float fromLevel = 0.0f, toLevel = 1.0f, level = 0.0f;
  Clock::time_point fadeStart, fadeEnd;
};

MusicPlayer::MusicPlayer(Vfs* vfs) : vfs_(vfs) {}

MusicPlayer::~MusicPlayer() {
  for (auto& piece : pieces_) Release(*piece);
}

void MusicPlayer::Release(Piece& piece) {
  // OpenAL will not delete a buffer that is still queued, so the source is stopped, emptied and
  // deleted before the buffers. A second call finds nothing left to do.
  if (piece.hasSource) {
    alSourceStop(piece.source);
    alSourcei(piece.source, AL_BUFFER, 0);
    alDeleteSources(1, &piece.source);
    piece.hasSource = false;
  }
  if (!piece.buffers.empty())
    alDeleteBuffers(static_cast<ALsizei>(piece.buffers.size()), piece.buffers.data());
  piece.buffers.clear();
  piece.free.clear();
}

std::string MusicPlayer::current() const {
  if (pieces_.empty() || pieces_.back()->fadingOut) return {};
  return pieces_.back()->name;
}

void MusicPlayer::Stop(float fadeSeconds) {
  // A fade-out already running keeps its own end time, whatever a later call asks.
  if (pieces_.empty() || pieces_.back()->fadingOut) return;
  Piece& piece = *pieces_.back();
  const float seconds = FadeSeconds(fadeSeconds);
  piece.fadingOut = true;
  if (seconds == 0.0f) {
    Release(piece);
    pieces_.pop_back();
    return;
  }
  const Clock::time_point now = Clock::now();
  // Starting from the level reached so far avoids a jump when a piece is stopped while still
  // fading in.
  piece.fromLevel = piece.level;
  piece.toLevel = 0.0f;
  piece.fadeStart = now;
  piece.fadeEnd = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(seconds));
}

bool MusicPlayer::Play(const std::string& name, float fadeSeconds, bool loop) {
  const float seconds = FadeSeconds(fadeSeconds);
  // Only the current piece matches. One that is fading out does not, so asking for it again opens
  // it afresh beside the old one.
  if (!current().empty() && SameName(current(), name)) {
    pieces_.back()->loop = loop;
    return true;
  }
  Stop(seconds);

  std::unique_ptr<MusicDecoder> decoder = MusicDecoder::Open(media::OpenFileSource(name, vfs_), name);
  if (!decoder) return false;
  auto piece = std::make_unique<Piece>();
  piece->name = name;
  piece->decoder = std::move(decoder);
  piece->loop = loop;
  // Clears any older error, so that the check after the next call speaks of that call alone.
  alGetError();
  alGenSources(1, &piece->source);
  if (alGetError() != AL_NO_ERROR) {
    WriteLog(kTag, L"WARNING Unable to play music %ls: no sound source", Widen(name).c_str());
    return false;
  }
  piece->hasSource = true;
  piece->buffers.assign(kBuffers, 0);
  alGenBuffers(kBuffers, piece->buffers.data());
  if (alGetError() != AL_NO_ERROR) {
    // No buffers were made, so the list is emptied before Release can pass its zeros to OpenAL;
    // the source still has to go.
    piece->buffers.clear();
    Release(*piece);
    WriteLog(kTag, L"WARNING Unable to play music %ls: no sound buffers", Widen(name).c_str());
    return false;
  }
  piece->free = piece->buffers;
  // Music is heard as it was mixed: beside the listener, its channels straight to the
  // speakers'.
  alSourcei(piece->source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(piece->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(piece->source, AL_ROLLOFF_FACTOR, 0.0f);
  if (alIsExtensionPresent("AL_SOFT_direct_channels"))
    alSourcei(piece->source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
  const Clock::time_point now = Clock::now();
  piece->fromLevel = seconds == 0.0f ? 1.0f : 0.0f;
  piece->toLevel = 1.0f;
  piece->fadeStart = now;
  piece->fadeEnd = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(seconds));
  // The level must be set before Fill, which starts the source; otherwise a fade-in would begin at
  // full gain.
  Apply(*piece, now);
  if (!Fill(*piece)) {
    Release(*piece);
    return false;  // broken at once: the decoder said why
  }
  pieces_.push_back(std::move(piece));
  return true;
}

void MusicPlayer::Apply(Piece& piece, Clock::time_point now) {
  // A fade that is over or has no length keeps t at 1, which also avoids dividing by zero.
  float t = 1.0f;
  if (piece.fadeEnd > piece.fadeStart && now < piece.fadeEnd) {
    t = std::max(0.0f, std::chrono::duration<float>(now - piece.fadeStart).count() /
                           std::chrono::duration<float>(piece.fadeEnd - piece.fadeStart).count());
  }
  // Halfway through a full cross-fade both sine and cosine give about 0.707, and their squares add
  // up to 1. A piece stopped at level 0.5 is at about 0.354 halfway out.
  const float quarter = static_cast<float>(std::numbers::pi / 2);
  if (piece.toLevel >= piece.fromLevel) {
    piece.level = piece.fromLevel + (piece.toLevel - piece.fromLevel) * std::sin(t * quarter);
  } else {
    piece.level = piece.toLevel + (piece.fromLevel - piece.toLevel) * std::cos(t * quarter);
  }
  if (piece.hasSource) alSourcef(piece.source, AL_GAIN, gain_ * piece.level);
}

bool MusicPlayer::Fill(Piece& piece) {
  ALint processed = 0;
  alGetSourcei(piece.source, AL_BUFFERS_PROCESSED, &processed);
  for (; processed > 0; --processed) {
    ALuint id = 0;
    alSourceUnqueueBuffers(piece.source, 1, &id);
    piece.free.push_back(id);
  }
  MusicDecoder& decoder = *piece.decoder;
  // Frames for one buffer: at 44100 Hz this is 8820, so six full buffers hold 1.2 seconds.
  const auto want = static_cast<std::size_t>(decoder.rate() * kBufferSeconds);
  while (!piece.free.empty() && !decoder.ended()) {
    chunk_.clear();
    std::size_t got = decoder.Read(want, &chunk_);
    for (int rewinds = 0;
         got < want && piece.loop && decoder.ended() && !decoder.broken() && rewinds < kMaxRewindsPerBuffer;
         ++rewinds) {
      // For a looping piece of 1000 frames and a want of 8820, eight rewinds fill the buffer:
      // seven whole rounds and then 820 frames. The next buffer goes on from there, so the loop
      // has no gap.
      if (!decoder.Rewind()) break;
      const std::size_t more = decoder.Read(want - got, &chunk_);
      if (more == 0) break;  // nothing to go round
      got += more;
    }
    if (got == 0) break;
    const ALuint id = piece.free.back();
    piece.free.pop_back();
    alBufferData(id, AL_FORMAT_STEREO16, chunk_.data(),
                 static_cast<ALsizei>(chunk_.size() * sizeof(std::int16_t)), decoder.rate());
    alSourceQueueBuffers(piece.source, 1, &id);
  }
  ALint queued = 0, state = AL_STOPPED;
  alGetSourcei(piece.source, AL_BUFFERS_QUEUED, &queued);
  alGetSourcei(piece.source, AL_SOURCE_STATE, &state);
  // Not started yet, or ran dry (its played buffers were taken back above): what is
  // queued plays now.
  if (queued > 0 && state != AL_PLAYING) alSourcePlay(piece.source);
  // The decoder may have ended already; the piece lives on until its last queued buffer has been
  // played and taken back.
  return queued > 0;
}

void MusicPlayer::Update() {
  const Clock::time_point now = Clock::now();
  // Going backwards lets a piece be erased without shifting those still to be visited.
  for (std::size_t i = pieces_.size(); i-- > 0;) {
    Piece& piece = *pieces_[i];
    Apply(piece, now);
    const bool fadedOut = piece.fadingOut && now >= piece.fadeEnd;
    if (fadedOut || !Fill(piece)) {
      Release(piece);
      pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void MusicPlayer::SetGain(float gain) {
  gain_ = std::clamp(gain, 0.0f, 1.0f);
  const Clock::time_point now = Clock::now();
  // Applied at once, so a volume change does not wait for the next Update.
  for (auto& piece : pieces_) Apply(*piece, now);
}
