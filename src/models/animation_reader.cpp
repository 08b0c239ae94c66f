/*
 * Parses a keyframe animation from an FBS tree into plain vectors that the getters then serve.
 * Both entry points clear the object, load a document and hand its root to Read; if Read refuses
 * it they clear again, so a failed open leaves the reader empty rather than half filled. Read
 * takes the bones first, then the header values, then the tracks, and the length must be known
 * before the tracks because it decides which keyframes are kept.
 */
#include "models/animation_reader.h"

#include <algorithm>
#include <cmath>

#include "core/fbs.h"
#include "core/log.h"
#include "core/text.h"
#include "models/fbs_values.h"

namespace {

constexpr const wchar_t* kTag = L"QMAREADER";
constexpr std::size_t kNameCapacity = 512;

// Returns false so that a caller can log the missing node and fail in one return statement.
bool MissingNode(const char* name) {
  WriteLog(kTag, L"Failed to read the fbs node: %hs", name);
  return false;
}

}  // namespace

using namespace fbs_values;

void AnimationReader::Clear() {
  version_ = -1;
  name_.clear();
  length_ = frameRate_ = 0;
  bones_.clear();
  tracks_.clear();
}

bool AnimationReader::Open(const std::string& fileName) {
  Clear();
  FbsFile document;
  if (!document.Load(fileName)) {
    WriteLog(kTag, L"Failed to read the fbs file.");
    return false;
  }
  if (Read(document.GetRoot())) return true;
  Clear();
  return false;
}

bool AnimationReader::OpenFromMemory(std::string_view text) {
  Clear();
  FbsFile document;
  if (!document.LoadFromMemory(text)) {
    WriteLog(kTag, L"Failed to read the fbs file.");
    return false;
  }
  if (Read(document.GetRoot())) return true;
  Clear();
  return false;
}

// Fills the members as it goes, so a false return can leave bones or tracks behind; the callers
// must clear after it.
bool AnimationReader::Read(const FbsNode* root) {
  const FbsNode* skeleton = root ? root->Find(".Skeleton") : nullptr;
  if (!skeleton) return MissingNode(".Skeleton");
  const FbsNode* bones = skeleton->Find(".Bones");
  if (!bones) return MissingNode(".Bones");
  const int boneCount = Int(skeleton, ".NumBones");
  if (boneCount < 0) {
    WriteLog(kTag, L"ERROR Invalid bone count: %d.", boneCount);
    return false;
  }
  // The stored count rules, not the number of children: children past it are not read.
  for (int i = 0; i < boneCount; ++i) {
    const FbsNode* b = bones->GetChild(static_cast<std::size_t>(i));
    if (!b || b->GetType() != FbsType::Block) {
      WriteLog(kTag, L"Failed to read the bone node.");
      return false;
    }
    BasePose pose;
    BonePose(b, kNameCapacity, &pose);
    bones_.push_back(std::move(pose));
  }

  if (!root->Find(".Version")) return MissingNode(".Version");
  version_ = Int(root, ".Version", -1);
  name_ = Text(root, ".Name", kNameCapacity);
  const int length = Int(root, ".Length");
  const int frameRate = Int(root, ".FrameRate");
  if (length < 0) {
    WriteLog(kTag, L"ERROR Invalid length: %d.", length);
    return false;
  }
  if (frameRate <= 0) {
    WriteLog(kTag, L"ERROR Invalid frame rate: %d.", frameRate);
    return false;
  }
  length_ = static_cast<std::uint32_t>(length);
  frameRate_ = static_cast<std::uint32_t>(frameRate);

  const FbsNode* tracks = root->Find(".Tracks");
  if (!tracks) return MissingNode(".Tracks");
  for (std::size_t t = 0; t < tracks->GetChildCount(); ++t) {
    const FbsNode* node = tracks->GetChild(t);
    if (!node || node->GetType() != FbsType::Block) {
      WriteLog(kTag, L"Failed to read the bone node.");
      return false;
    }
    Track track;
    track.name = Text(node, ".Name", kNameCapacity);
    const FbsNode* keys = node->Find(".Keyframes");
    if (!keys) return MissingNode(".Keyframes");
    int badTimes = 0;
    bool ordered = true;
    for (std::size_t k = 0; k < keys->GetChildCount(); ++k) {
      const FbsNode* key = keys->GetChild(k);
      if (!key || key->GetType() != FbsType::Block) {
        WriteLog(kTag, L"Failed to read the keyframe node.");
        return false;
      }
      Keyframe frame;
      frame.time = Real(key->Find(".Time"));
      // This test has to come before the length test: a NaN compares false there, would be kept,
      // and would break the ordering that the sort relies on.
      if (!std::isfinite(frame.time)) {
        ++badTimes;
        continue;
      }
      // A key exactly at the end stays: with length 30, time 30 is kept and 30.5 is dropped
      // without a warning.
      if (frame.time > static_cast<float>(length_)) continue;
      float translate[3] = {0, 0, 0};
      float rotate[4] = {0, 0, 0, 0};
      Reals(key, ".Translate", translate, 3);
      Reals(key, ".Rotate", rotate, 4);
      frame.translation = {translate[0], translate[2], translate[1]};
      frame.axis = {rotate[0], rotate[1], rotate[2]};
      frame.angle = rotate[3];
      // Compares with the last key kept, so times 0, 10, 5 clear the flag while 0, 10, 10 do not.
      if (!track.keyframes.empty() && frame.time < track.keyframes.back().time) ordered = false;
      track.keyframes.push_back(frame);
    }
    if (badTimes) {
      WriteLog(kTag, L"WARNING Track %ls: %d keyframes without a valid time were dropped.",
               Widen(track.name).c_str(), badTimes);
    }
    if (!ordered) {
      WriteLog(kTag, L"WARNING Track %ls: keyframes out of time order were sorted.",
               Widen(track.name).c_str());
      // The stable sort leaves keys of equal time in document order.
      std::stable_sort(track.keyframes.begin(), track.keyframes.end(),
                       [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    }
    // A track whose keys were all dropped is still added, with an empty keyframe list.
    tracks_.push_back(std::move(track));
  }
  return true;
}
