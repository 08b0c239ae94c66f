// The sample buffers of every sound file played so far, one per path (paths compare
// ignoring case), kept until Clear. A file that fails to load leaves nothing behind
// and is tried again next time. Log tag "SOUNDDICT".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/sound.h"

class SoundDictionary {
 public:
  SoundDictionary() = default;
  ~SoundDictionary();
  SoundDictionary(const SoundDictionary&) = delete;
  SoundDictionary& operator=(const SoundDictionary&) = delete;

  // The first entry for path, or -1.
  int Find(const std::string& path) const;
  // Decodes the file into a new buffer; false, logged, for a file that cannot be read
  // or is not an accepted WAVE file (audio/wave_file.h).
  bool Load(const std::string& path);
  // A sound on channel attached to path's buffer, loading the file first if needed;
  // null on failure.
  std::unique_ptr<Sound> CreateSound(const std::string& path, AudioChannel channel = AudioChannel::Sounds);
  // Deletes every buffer and entry.
  void Clear();

  std::size_t size() const { return entries_.size(); }
  const std::string& path(std::size_t i) const { return entries_[i].path; }

 private:
  struct Entry {
    std::string path;
    unsigned int buffer;
  };
  std::vector<Entry> entries_;
};
