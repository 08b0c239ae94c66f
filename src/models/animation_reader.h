// Reads an animation document (FBS) whole into memory: the base pose of the skeleton it
// was made for and one keyframe track per animated bone. Log tag "QMAREADER".
//
// Keyframe translations come from the modelling tool's z-up frame and have y and z
// exchanged on reading; rotations and the base pose are kept as stored. Keyframes later
// than the length are dropped. Beyond the document's own checks the reader refuses a
// frame rate of 0 or below and a negative length, drops keyframes with a non-finite
// time, and puts keyframes listed out of time order back in order (with a warning).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/math.h"

class FbsNode;

class AnimationReader {
 public:
  struct BasePose {
    int id = 0;
    std::string name;
    Vector3 position;
    Vector3 axis;
    float angle = 0;
  };

  struct Keyframe {
    float time = 0;  // in frames
    Vector3 translation;
    Vector3 axis;
    float angle = 0;
  };

  struct Track {
    std::string name;
    std::vector<Keyframe> keyframes;
  };

  bool Open(const std::string& fileName);
  bool OpenFromMemory(std::string_view text);
  void Clear();

  int GetVersion() const { return version_; }
  const std::string& GetName() const { return name_; }
  std::uint32_t GetLength() const { return length_; }
  std::uint32_t GetFrameRate() const { return frameRate_; }
  int GetBoneCount() const { return static_cast<int>(bones_.size()); }
  const BasePose& GetBasePose(int bone) const { return bones_[bone]; }
  int GetTrackCount() const { return static_cast<int>(tracks_.size()); }
  const Track& GetTrack(int track) const { return tracks_[track]; }
  const std::string& GetTrackName(int track) const { return tracks_[track].name; }
  int GetKeyframeCount(int track) const { return static_cast<int>(tracks_[track].keyframes.size()); }
  const Keyframe& GetKeyframe(int track, int key) const { return tracks_[track].keyframes[key]; }

 private:
  bool Read(const FbsNode* root);

  int version_ = -1;
  std::string name_;
  std::uint32_t length_ = 0;
  std::uint32_t frameRate_ = 0;
  std::vector<BasePose> bones_;
  std::vector<Track> tracks_;
};
