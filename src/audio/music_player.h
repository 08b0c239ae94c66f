// The music: pieces streamed through OpenAL's buffer queues as they play, at most one
// current and any number fading out behind it. A new piece cross-fades from the current
// one over the seconds asked; the same piece asked again plays on undisturbed. Fades run
// on the wall clock, so they go on as set through loading screens and menus. Every
// piece plays on the music channel: its gain times its fade. Log tag "MUSIC".
//
// Nothing here decodes more than a few buffers ahead: Update (once a frame, and from
// the loading screen) refills what OpenAL has played. A piece that ran dry between two
// updates (a long load) starts again where it was once refilled.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/music_decoder.h"

class Vfs;

class MusicPlayer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kBuffers = 6;
  static constexpr double kBufferSeconds = 0.2;
  // Longer fades are cut to this.
  static constexpr float kMaxFadeSeconds = 60.0f;

  // Files are found through vfs (borrowed; null: the names as given). The back end's
  // context must be current.
  explicit MusicPlayer(Vfs* vfs);
  ~MusicPlayer();
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // The current piece fades out over fadeSeconds (0 or less: at once) while name fades
  // in; loop plays it round without a gap. A file that is missing, outside the game
  // folder or no music logs one WARNING and false: the old piece still fades out and
  // the music is silent.
  bool Play(const std::string& name, float fadeSeconds, bool loop);
  // The current piece fades out; nothing follows it.
  void Stop(float fadeSeconds);
  // Refills the queues, moves the fades on and lets go of pieces that have ended.
  void Update();
  // The music channel's gain, 0 to 1.
  void SetGain(float gain);

  // The piece playing and not fading out; empty when none.
  std::string current() const;
  // Every piece still sounding, the current one last.
  std::size_t pieceCount() const { return pieces_.size(); }

 private:
  struct Piece;
  void Apply(Piece& piece, Clock::time_point now);
  bool Fill(Piece& piece);
  static void Release(Piece& piece);

  Vfs* vfs_;
  float gain_ = 1.0f;
  std::vector<std::unique_ptr<Piece>> pieces_;
  std::vector<std::int16_t> chunk_;
};
