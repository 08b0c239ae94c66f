// Animation documents of any shape through AnimationReader, then sampled as the
// dictionary builds and the skeleton plays them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "models/animation.h"
#include "models/animation_reader.h"

// Copies each track the reader accepts into an Animation, turning frame counts into times, then
// samples every track inside and outside its length. Input the reader refuses ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AnimationReader reader;
  if (!reader.OpenFromMemory(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  Animation animation;
  const float rate = static_cast<float>(reader.GetFrameRate());
  animation.SetLength(static_cast<float>(reader.GetLength()) / rate);
  for (int t = 0; t < reader.GetTrackCount(); ++t) {
    const int track = animation.AddTrack(reader.GetTrackName(t));
    for (const auto& key : reader.GetTrack(t).keyframes) {
      // Key times are divided by the same rate as the length, so both share one scale: key time 15
      // at rate 30 becomes 0.5.
      animation.AddKeyframe(track, key.time / rate, key.translation, key.axis, key.angle);
    }
  }
  for (int t = 0; t < animation.GetTrackCount(); ++t) {
    // Before the start, both ends, the middle and far past the end.
    for (float time : {-1.0f, 0.0f, 0.5f * animation.GetLength(), animation.GetLength(), 1e9f}) {
      Vector3 translation, axis;
      float angle;
      animation.Sample(t, time, &translation, &axis, &angle);
    }
  }
  return 0;
}
