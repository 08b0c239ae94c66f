// One skeletal animation as the dictionary shares it: a base pose per bone (in the bone
// order of the models it plays on) and one keyframe track per animated bone, times in
// seconds. Reference counted by the dictionary.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/math.h"
#include "core/name_index.h"

class Animation {
 public:
  struct Pose {
    Vector3 position;
    Vector3 axis;
    float angle = 0;
  };

  struct Keyframe {
    float time = 0;  // seconds
    Vector3 translation;
    Vector3 axis;
    float angle = 0;
    Quaternion rotation;  // axis and angle as a unit quaternion
    // The arc from the previous keyframe's rotation, worked out once when added.
    float arc = 0;
    float inverseSinArc = 0;
    float inverseSpan = 0;  // 1 / (time - the previous keyframe's time)
    bool linear = true;     // the two rotations are too close for the sine weights
    bool negated = false;   // this rotation is negated for the short way
  };

  struct Track {
    std::string name;
    std::vector<Keyframe> keyframes;
  };

  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& GetName() const { return name_; }
  void SetLength(float seconds) { length_ = seconds; }
  float GetLength() const { return length_; }

  void AddBasePose(const Vector3& position, const Vector3& axis, float angle);
  int GetBasePoseCount() const { return static_cast<int>(basePoses_.size()); }
  const Pose& BasePose(int boneIndex) const { return basePoses_[boneIndex]; }

  // The track of that name (without regard to case), appended when there is none.
  int AddTrack(std::string_view name);
  void AddKeyframe(int track, float time, const Vector3& translation, const Vector3& axis, float angle);
  int FindTrack(std::string_view name) const;
  int GetTrackCount() const { return static_cast<int>(tracks_.size()); }
  const Track& GetTrack(int track) const { return tracks_[track]; }

  // The track's pose at time: identity at or before the first keyframe, the last
  // keyframe after it, shortest-arc spherical interpolation in between.
  void Sample(int track, float time, Vector3* translation, Vector3* axis, float* angle) const;
  // The same with the rotation as a unit quaternion, which skips the round trip
  // through axis and angle on the per-frame path.
  // hint, when given, is where the previous search of this track ended.
  void SampleRotation(int track, float time, Vector3* translation, Quaternion* rotation,
                      int* hint = nullptr) const;
  // SampleRotation for count tracks at once (an index of -1 gives the identity), each
  // with its own search cursor.
  void SampleTracks(float time, int count, const int* tracks, int* cursors, Vector3* translations,
                    Quaternion* rotations) const;

  // A pose held while no keyframe pair applies: before a run's first keyframe (and for
  // an empty run).
  struct RestPose {
    Vector3 translation;
    Quaternion rotation;
  };

  // Four bones' pairs of keyframes side by side, one lane a bone, so that four bones are
  // sampled in one pass (GCC and Clang vector extensions). A lane interpolates between
  // the keyframes around the time it was set for, or holds a pose.
  typedef float Lanes __attribute__((vector_size(16)));
  typedef int LaneMask __attribute__((vector_size(16)));
  struct KeyPairLanes {
    Lanes start, inverseSpan;  // the first keyframe's time; 0 holds
    Lanes translation[3], step[3];
    Lanes from[4], to[4];  // the rotations, the second one negated for the short way
    Lanes arc, inverseSinArc;
    LaneMask linear, normalise;
  };
  // Sets the lane for time from a run of count keyframes: the pair around it (the first
  // keyframe whose time is not below time, looked for from cursor, and the one before),
  // rest at or before the first keyframe, the last keyframe after it. The lane stays
  // right for every time t with *from < t <= *until.
  static void SetKeyPairLane(const Keyframe* keys, int count, const RestPose& rest, float time, int* cursor,
                             KeyPairLanes* pairs, int lane, float* from, float* until);
  // What SampleRotation gives for each lane's keyframes at time.
  static void SampleKeyPairs(const KeyPairLanes& pairs, float time, Lanes translation[3], Lanes rotation[4]);

  int refCount = 1;

 private:
  std::string name_;
  float length_ = 0;
  std::vector<Pose> basePoses_;
  std::vector<Track> tracks_;
  NameIndex trackIndex_;  // first track of each name
};

// Rotation matrix of a unit quaternion in the row-vector form Matrix::Rotate builds for
// the same axis and angle.
Matrix RotationFromQuaternion(const Quaternion& q);
// The same into the rotation rows of out; its translation is left alone.
void SetRotationFromQuaternion(const Quaternion& q, Matrix* out);
// The unit quaternion of a rigid transform's rotation (inverse of the above).
Quaternion QuaternionFromRotation(const Matrix& m);
// Axis and angle of a unit quaternion; axis (1, 0, 0) for no rotation.
void QuaternionToAxisAngle(const Quaternion& q, Vector3* axis, float* angle);
