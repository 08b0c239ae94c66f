// The dictionary's work after the readers: the bind skeleton from the model's bones and
// hierarchy, level-of-detail files, an animation built from its reader and played on
// the model. The input is split at NUL bytes into the model, its level 1 and level 2
// files and the animation, written beside each other and loaded by name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/module.h"
#include "core/vfs.h"
#include "models/animation.h"
#include "models/clump.h"
#include "models/model_dictionary.h"
#include "models/skeleton.h"
#include "render/engine.h"

#include "models/headless_engine.h"  // tests/models

namespace {

void Write(const char* path, std::string_view text, bool present) {
  if (!present) {
    std::remove(path);
    return;
  }
  if (std::FILE* f = std::fopen(path, "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    CreateVfs();
    StartHeadlessEngine();
    return true;
  }();
  (void)ready;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const char* files[] = {"Fuzz.qmm", "Fuzz_l1.qmm", "Fuzz_l2.qmm", "Fuzz.anm"};
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < std::size(files)) {
    const std::size_t end = input.find('\0');
    if (end == std::string_view::npos) break;
    parts.push_back(input.substr(0, end));
    input = input.substr(end + 1);
  }
  parts.push_back(input);
  for (std::size_t i = 0; i < std::size(files); ++i) {
    // A missing part leaves no file behind from an earlier input.
    Write(files[i], i < parts.size() ? parts[i] : std::string_view(), i < parts.size());
  }

  Model3DDictionary dictionary(GetEngine());
  Clump* clump = dictionary.CreateClump("Fuzz.qmm");
  Clump* second = dictionary.CreateClump("FUZZ.QMM");
  Animation* animation = dictionary.AddAnimation("Fuzz.anm");
  if (clump && animation) {
    clump->SetAnimation(animation, true);
    dictionary.UpdateAnimations(0.25f);
    dictionary.UpdatePoses();
    if (Skeleton* s = clump->GetSkeleton()) {
      std::vector<Matrix> skin(static_cast<std::size_t>(s->BoneCount()));
      s->GetSkinMatrices(skin.data());
    }
  }
  if (second) dictionary.ReleaseClump(second);
  if (animation) dictionary.RemoveAnimation(animation);
  dictionary.Clear();
  return 0;
}
