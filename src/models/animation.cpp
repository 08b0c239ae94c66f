/*
 * Builds animation tracks from keyframes and samples them at a given time, with conversions
 * between quaternions, matrices and axis-angle. AddKeyframe does the costly work once: each key
 * stores the arc that leads to it from its predecessor, so sampling only has to find the pair
 * around a time and weight it. Two paths do that, one track at a time through SampleKeys and
 * Blend, or four lanes at once through SetKeyPairLane and SampleKeyPairs, and a change to the
 * arithmetic of one must be made in the other. Keys must be added in rising time order, as the
 * search is binary.
 */
#include "models/animation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

constexpr float kLinearBlendThreshold = 1e-6f;

// The axis may have any length, since s divides it out: axis (0, 0, 2) with angle pi/2 gives s =
// 0.7071 / 2, so z = 0.7071 and w = 0.7071.
Quaternion MakeQuaternion(const Vector3& axis, float angle) {
  const double length =
      std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
  if (length == 0 || !std::isfinite(length) || !std::isfinite(angle)) return {};
  const double s = std::sin(angle * 0.5) / length;
  return {float(axis.x * s), float(axis.y * s), float(axis.z * s), float(std::cos(angle * 0.5))};
}

using Lanes = Animation::Lanes;
using LaneMask = Animation::LaneMask;

// Lanes of a where mask is set, of b elsewhere.
inline Lanes Select(LaneMask mask, Lanes a, Lanes b) {
  // The casts reinterpret bits, they convert no values. Each mask lane must be all ones (-1) or
  // all zeros, or the bits of a and b would mix.
  return (Lanes)(((LaneMask)a & mask) | ((LaneMask)b & ~mask));
}

// The correctly rounded square root of every lane, as std::sqrt gives it.
inline Lanes SquareRoot(Lanes x) {
#if defined(__SSE__)
  return (Lanes)_mm_sqrt_ps((__m128)x);
#else
  for (int i = 0; i < 4; ++i) x[i] = std::sqrt(x[i]);
  return x;
#endif
}

// sin of every lane, each in [0, pi/2], the only range the blend weights need: the odd
// series up to x^11, whose error there (below 6e-8) is under single precision's step.
inline Lanes SineOfArc(Lanes x) {
  const Lanes x2 = x * x;
  return x * (1.0f +
              x2 * (-1.0f / 6 + x2 * (1.0f / 120 +
                                      x2 * (-1.0f / 5040 + x2 * (1.0f / 362880 + x2 * (-1.0f / 39916800))))));
}

// Spherical interpolation from k0 to k1 (whose arc fields describe the pair): the
// short way, linear weights when the rotations nearly agree.
inline Quaternion Blend(const Animation::Keyframe& k0, const Animation::Keyframe& k1, float u) {
  const Quaternion& a = k0.rotation;
  // q and -q are the same rotation; flipping b when the dot product was negative keeps the arc
  // within a quarter circle.
  const float sign = k1.negated ? -1.0f : 1.0f;
  float wa, wb;
  if (k1.linear) {
    wa = 1.0f - u;
    wb = u;
  } else {
    // The arc lies in [0, pi/2] (the short way) and u in [0, 1].
    const Lanes w = SineOfArc(Lanes{(1.0f - u) * k1.arc, u * k1.arc, 0, 0}) * k1.inverseSinArc;
    // The weights are sin((1 - u) * arc) / sin(arc) and sin(u * arc) / sin(arc). For an arc of
    // pi/2 and u = 0.5 both are 0.7071.
    wa = w[0];
    wb = w[1];
  }
  wb *= sign;
  const Quaternion& b = k1.rotation;
  Quaternion q{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
  // Sine weights of two unit quaternions give a unit quaternion already (to a few parts
  // in ten million); the linear blend shortens it and is normalised.
  if (k1.linear) {
    const float n2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (n2 > 0) {
      const float inverse = 1.0f / std::sqrt(n2);
      q = {q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
    }
  }
  return q;
}

// The first keyframe whose time is not below time (count when there is none); cursor,
// when given, is where the previous search ended, and playback mostly finds the
// keyframe there or just after.
inline int FindNext(const Animation::Keyframe* keys, int count, float time, int* cursor) {
  int found = -1;
  if (cursor) {
    const int h = *cursor;
    // Both shortcuts test the interval (previous key, this key], which is what lower_bound would
    // answer, so a stale or out-of-range cursor costs a search but never changes the result. With
    // times 0, 1, 2, cursor 1 and time 1.5, the second test gives 2.
    if (h >= 1 && h < count && keys[h - 1].time < time && time <= keys[h].time) {
      found = h;
    } else if (h >= 0 && h + 1 < count && keys[h].time < time && time <= keys[h + 1].time) {
      found = h + 1;
    }
  }
  if (found < 0) {
    found =
        static_cast<int>(std::lower_bound(keys, keys + count, time,
                                          [](const Animation::Keyframe& k, float t) { return k.time < t; }) -
                         keys);
  }
  if (cursor) *cursor = found;
  return found;
}

inline void SampleKeys(const Animation::Keyframe* keys, int count, float time, int* cursor,
                       Vector3* translation, Quaternion* rotation) {
  if (count == 0) {
    *translation = {};
    *rotation = {};
    return;
  }
  // 0 means time is at or before the first key, which yields the default pose and not that key's;
  // count means it is past the last key, whose pose is held.
  const int next = FindNext(keys, count, time, cursor);
  if (next == 0) {
    *translation = {};
    *rotation = {};
  } else if (next == count) {
    *translation = keys[count - 1].translation;
    *rotation = keys[count - 1].rotation;
  } else {
    const Animation::Keyframe& k0 = keys[next - 1];
    const Animation::Keyframe& k1 = keys[next];
    // Keys at 2 and 4 have inverseSpan 0.5, so time 3.5 gives u = 0.75.
    const float u = (time - k0.time) * k1.inverseSpan;
    *translation = k0.translation + (k1.translation - k0.translation) * u;
    *rotation = Blend(k0, k1, u);
  }
}

}  // namespace

Matrix RotationFromQuaternion(const Quaternion& q) {
  Matrix m;
  SetRotationFromQuaternion(q, &m);
  // SetRotationFromQuaternion writes only r, so the translation has to be cleared here.
  m.t = {};
  return m;
}

// Expects a unit quaternion; another length would not give a pure rotation. Rows are the images of
// the axes: a quarter turn about z, (0, 0, 0.7071, 0.7071), makes the first row (0, 1, 0).
void SetRotationFromQuaternion(const Quaternion& q, Matrix* out) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  Matrix& m = *out;
  m.r[0] = 1 - 2 * (y * y + z * z);
  m.r[1] = 2 * (x * y + z * w);
  m.r[2] = 2 * (x * z - y * w);
  m.r[3] = 2 * (x * y - z * w);
  m.r[4] = 1 - 2 * (x * x + z * z);
  m.r[5] = 2 * (y * z + x * w);
  m.r[6] = 2 * (x * z + y * w);
  m.r[7] = 2 * (y * z - x * w);
  m.r[8] = 1 - 2 * (x * x + y * y);
}

Quaternion QuaternionFromRotation(const Matrix& m) {
  const double m00 = m.r[0], m01 = m.r[1], m02 = m.r[2];
  const double m10 = m.r[3], m11 = m.r[4], m12 = m.r[5];
  const double m20 = m.r[6], m21 = m.r[7], m22 = m.r[8];
  const double trace = m00 + m11 + m22;
  double x, y, z, w;
  // Each branch takes the root for a component that is sure to be large and divides by s, four
  // times that component, so s stays well away from 0 for a rotation matrix. A half turn about x
  // has diagonal (1, -1, -1) and trace -1: the second branch gets s = 4 and x = 1.
  if (trace > 0) {
    const double s = std::sqrt(trace + 1.0) * 2;
    w = 0.25 * s;
    x = (m12 - m21) / s;
    y = (m20 - m02) / s;
    z = (m01 - m10) / s;
  } else if (m00 > m11 && m00 > m22) {
    const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2;
    w = (m12 - m21) / s;
    x = 0.25 * s;
    y = (m01 + m10) / s;
    z = (m20 + m02) / s;
  } else if (m11 > m22) {
    const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2;
    w = (m20 - m02) / s;
    x = (m01 + m10) / s;
    y = 0.25 * s;
    z = (m12 + m21) / s;
  } else {
    const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2;
    w = (m01 - m10) / s;
    x = (m20 + m02) / s;
    y = (m12 + m21) / s;
    z = 0.25 * s;
  }
  const double n = std::sqrt(x * x + y * y + z * z + w * w);
  // Written as a negation so that NaN from a bad matrix also ends here.
  if (!(n > 0)) return {};
  return {float(x / n), float(y / n), float(z / n), float(w / n)};
}

void QuaternionToAxisAngle(const Quaternion& q, Vector3* axis, float* angle) {
  // w can stray a hair past 1 after blending; acos would give NaN there.
  const double w = std::clamp(double(q.w), -1.0, 1.0);
  const double half = std::acos(w);
  const double s = std::sin(half);
  *angle = float(2 * half);
  // With w = 1 there is no rotation and so no axis; any unit vector will do, and the division is
  // avoided.
  if (s == 0) {
    *axis = {1, 0, 0};
  } else {
    *axis = {float(q.x / s), float(q.y / s), float(q.z / s)};
  }
}

void Animation::AddBasePose(const Vector3& position, const Vector3& axis, float angle) {
  basePoses_.push_back({position, axis, angle});
}

// A name already present returns its existing index, so adding a track twice extends the same one.
int Animation::AddTrack(std::string_view name) {
  int found = FindTrack(name);
  if (found >= 0) return found;
  tracks_.push_back({std::string(name), {}});
  trackIndex_.Add(name, static_cast<int>(tracks_.size()) - 1);
  return static_cast<int>(tracks_.size()) - 1;
}

void Animation::AddKeyframe(int track, float time, const Vector3& translation, const Vector3& axis,
                            float angle) {
  if (track < 0 || track >= GetTrackCount()) return;
  std::vector<Keyframe>& keys = tracks_[track].keyframes;
  Keyframe key{time, translation, axis, angle, MakeQuaternion(axis, angle)};
  // The pair fields describe the step from the previous key, so inserting or editing a key later
  // would leave its successor's fields stale. The first key has none set, and samplers don't read
  // them there, as they use only those of the later key of a pair.
  if (!keys.empty()) {
    const Quaternion& a = keys.back().rotation;
    const Quaternion& b = key.rotation;
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    key.negated = dot < 0;
    if (key.negated) dot = -dot;
    key.linear = 1.0f - dot < kLinearBlendThreshold;
    const float span = time - keys.back().time;
    // A search never lands between two keyframes of one time.
    key.inverseSpan = span > 0 ? 1.0f / span : 0.0f;
    if (!key.linear) {
      // Two keys a quarter turn apart about one axis have dot 0.7071, hence arc 0.7854 and
      // inverseSinArc 1.4142: quaternion arcs are half the turn.
      key.arc = std::acos(std::min(dot, 1.0f));
      key.inverseSinArc = 1.0f / std::sin(key.arc);
    }
  }
  keys.push_back(key);
}

int Animation::FindTrack(std::string_view name) const {
  return trackIndex_.Find(name);
}

void Animation::SampleRotation(int track, float time, Vector3* translation, Quaternion* rotation,
                               int* hint) const {
  if (track < 0 || track >= GetTrackCount()) {
    *translation = {};
    *rotation = {};
    return;
  }
  const std::vector<Keyframe>& keys = tracks_[track].keyframes;
  SampleKeys(keys.data(), static_cast<int>(keys.size()), time, hint, translation, rotation);
}

// Entry i of every array belongs together. An invalid track index gives the default pose and
// leaves its cursor alone; the others need a cursor each, which carries the search position to the
// next call.
void Animation::SampleTracks(float time, int count, const int* tracks, int* cursors, Vector3* translations,
                             Quaternion* rotations) const {
  const int trackCount = GetTrackCount();
  for (int i = 0; i < count; ++i) {
    const int track = tracks[i];
    if (track < 0 || track >= trackCount) {
      translations[i] = {};
      rotations[i] = {};
      continue;
    }
    const std::vector<Keyframe>& keys = tracks_[track].keyframes;
    SampleKeys(keys.data(), static_cast<int>(keys.size()), time, &cursors[i], &translations[i],
               &rotations[i]);
  }
}

// Loads one track into one lane. The lane stays valid for times above *from and up to *until
// inclusive, so it needs refilling only when time leaves that range. Before the first key, or with
// no keys, it holds the rest pose, where SampleKeys gives the default one.
void Animation::SetKeyPairLane(const Keyframe* keys, int count, const RestPose& rest, float time, int* cursor,
                               KeyPairLanes* pairs, int lane, float* from, float* until) {
  constexpr float kForever = std::numeric_limits<float>::infinity();
  const int next = count == 0 ? 0 : FindNext(keys, count, time, cursor);
  KeyPairLanes& p = *pairs;
  auto hold = [&](const Vector3& t, const Quaternion& q) {
    // Weights 1 and 0 against a zero rotation give q itself, not normalised again.
    p.start[lane] = 0;
    p.inverseSpan[lane] = 0;
    const float tr[3] = {t.x, t.y, t.z}, rot[4] = {q.x, q.y, q.z, q.w};
    for (int c = 0; c < 3; ++c) {
      p.translation[c][lane] = tr[c];
      p.step[c][lane] = 0;
    }
    for (int c = 0; c < 4; ++c) {
      p.from[c][lane] = rot[c];
      p.to[c][lane] = 0;
    }
    p.arc[lane] = 0;
    p.inverseSinArc[lane] = 0;
    // With inverseSpan 0, u is 0 at any finite time, and the linear choice then makes the weights
    // exactly 1 and 0.
    p.linear[lane] = -1;
    p.normalise[lane] = 0;
  };
  if (next == 0) {
    hold(rest.translation, rest.rotation);
    *from = -kForever;
    *until = count == 0 ? kForever : keys[0].time;
  } else if (next == count) {
    hold(keys[count - 1].translation, keys[count - 1].rotation);
    *from = keys[count - 1].time;
    *until = kForever;
  } else {
    const Keyframe& k0 = keys[next - 1];
    const Keyframe& k1 = keys[next];
    p.start[lane] = k0.time;
    p.inverseSpan[lane] = k1.inverseSpan;
    const Vector3 step = k1.translation - k0.translation;
    const float tr[3] = {k0.translation.x, k0.translation.y, k0.translation.z}, st[3] = {step.x, step.y, step.z};
    for (int c = 0; c < 3; ++c) {
      p.translation[c][lane] = tr[c];
      p.step[c][lane] = st[c];
    }
    const Quaternion& a = k0.rotation;
    const Quaternion& b = k1.rotation;
    const float sign = k1.negated ? -1.0f : 1.0f;
    const float ra[4] = {a.x, a.y, a.z, a.w}, rb[4] = {b.x, b.y, b.z, b.w};
    for (int c = 0; c < 4; ++c) {
      p.from[c][lane] = ra[c];
      // The sign is folded into the target here, so SampleKeyPairs needs no negated flag.
      p.to[c][lane] = sign * rb[c];
    }
    // A linear key has no arc computed; zeros keep the sine weights, which are worked out for
    // every lane and then discarded, finite.
    p.arc[lane] = k1.linear ? 0 : k1.arc;
    p.inverseSinArc[lane] = k1.linear ? 0 : k1.inverseSinArc;
    p.linear[lane] = k1.linear ? -1 : 0;
    p.normalise[lane] = p.linear[lane];
    *from = k0.time;
    *until = k1.time;
  }
}

void Animation::SampleKeyPairs(const KeyPairLanes& p, float time, Lanes translation[3], Lanes rotation[4]) {
  // Lane by lane the same operations in the same order as Blend, so the same results.
  const Lanes u = (time - p.start) * p.inverseSpan;
  for (int c = 0; c < 3; ++c) translation[c] = p.translation[c] + p.step[c] * u;
  const Lanes rest = 1.0f - u;
  const Lanes sineFrom = SineOfArc(rest * p.arc) * p.inverseSinArc;
  const Lanes sineTo = SineOfArc(u * p.arc) * p.inverseSinArc;
  const Lanes wa = Select(p.linear, rest, sineFrom);
  const Lanes wb = Select(p.linear, u, sineTo);
  Lanes q[4];
  for (int c = 0; c < 4; ++c) q[c] = wa * p.from[c] + wb * p.to[c];
  std::uint64_t normalise[2];
  // Reads the four mask lanes as two 64-bit words, to test them all at once.
  std::memcpy(normalise, &p.normalise, sizeof normalise);
  if (!(normalise[0] | normalise[1])) {
    // No lane blends linearly: the square root and division below are most of the cost.
    for (int c = 0; c < 4; ++c) rotation[c] = q[c];
    return;
  }
  const Lanes n2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
  // A lane with n2 = 0 still divides by zero below, but this mask keeps its unscaled value
  // instead.
  const LaneMask scale = p.normalise & (n2 > 0);
  const Lanes inverse = 1.0f / SquareRoot(n2);
  for (int c = 0; c < 4; ++c) rotation[c] = Select(scale, q[c] * inverse, q[c]);
}

// The axis comes back as a unit vector with the angle in 0 to 2 pi, not as it was added: -pi/2
// about z returns as pi/2 about -z.
void Animation::Sample(int track, float time, Vector3* translation, Vector3* axis, float* angle) const {
  Quaternion q;
  SampleRotation(track, time, translation, &q);
  QuaternionToAxisAngle(q, axis, angle);
}
