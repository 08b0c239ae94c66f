// Skinning, skeleton update and loading the imported character.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>

#include "core/module.h"
#include "core/vfs.h"
#include "models/animation.h"
#include "models/clump.h"
#include "models/model_dictionary.h"
#include "models/skeleton.h"
#include "render/engine.h"
#include "render/mesh.h"
#include "render/skin.h"

#include "models/headless_engine.h"  // tests/models

namespace {

// CPU skinning with four influences per vertex, position and normal, one thread.
void BM_SkinFourInfluences(benchmark::State& state) {
  const int vertices = static_cast<int>(state.range(0));
  constexpr int kBones = 64;
  Skin skin(vertices, kBones);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> bone(0, kBones - 1);
  for (int v = 0; v < vertices; ++v) {
    const std::uint32_t index = static_cast<std::uint32_t>(v);
    const float weights[4] = {0.4f, 0.3f, 0.2f, 0.1f};
    int used[4] = {-1, -1, -1, -1};
    for (int s = 0; s < 4; ++s) {
      int b;
      do b = bone(random);
      while (b == used[0] || b == used[1] || b == used[2]);
      used[s] = b;
      skin.SetBoneInfluences(b, 1, &index, &weights[s]);
    }
  }
  std::vector<SkinMatrix> matrices(kBones);
  for (int b = 0; b < kBones; ++b) {
    Matrix m;
    m.Rotate({0.2f, 1, 0.1f}, 0.01f * static_cast<float>(b), TransformMode::Set);
    m.t = {1, 2, 3};
    ToSkinMatrix(m.r, m.t.x, m.t.y, m.t.z, &matrices[b]);
  }
  std::vector<MeshVertex> source(static_cast<std::size_t>(vertices)), destination(source.size());
  for (int v = 0; v < vertices; ++v) {
    source[v] = MeshVertex{{float(v % 17), float(v % 23), float(v % 29)}, {0, 1, 0}, {0, 0}, {0, 0}};
  }
  for (auto _ : state) {
    skin.Update(matrices.data(), source.data(), destination.data());
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * vertices);
  state.counters["vertices/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * vertices, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkinFourInfluences)->Arg(6000)->Arg(50000);

// A 64-bone chain-and-fan skeleton, every bone animated: one Update plus UpdatePose.
void BM_SkeletonUpdateAndPose64(benchmark::State& state) {
  constexpr int kBones = 64;
  Skeleton skeleton;
  Animation animation;
  animation.SetLength(2.0f);
  for (int i = 0; i < kBones; ++i) {
    Bone* bone = skeleton.AddBone(std::make_unique<Bone>("Bone" + std::to_string(i)));
    bone->localTransform.Translate({0, 1, 0}, TransformMode::Set);
    if (i > 0) skeleton.GetBone(i < 8 ? i - 1 : (i % 8))->AddChild(bone);
    animation.AddBasePose({0, 1, 0}, {0, 0, 0}, 0);
    const int track = animation.AddTrack(bone->GetName());
    for (int k = 0; k <= 20; ++k) {
      animation.AddKeyframe(track, 0.1f * static_cast<float>(k), {0, 0.01f * static_cast<float>(k), 0},
                            {0.3f, 1, 0.2f}, 0.05f * static_cast<float>(k));
    }
  }
  skeleton.UpdatePose();
  skeleton.SaveBindPose();
  skeleton.SetAnimation(&animation, true);
  for (auto _ : state) {
    skeleton.Update(0.016f);
    skeleton.UpdatePose();
    benchmark::DoNotOptimize(skeleton.GetBone(kBones - 1)->worldTransform.t);
  }
}
BENCHMARK(BM_SkeletonUpdateAndPose64);

// The imported character from the game folder: model (with its skin) and three
// animations, read and built from disk, on the model tests' engine that draws nothing.
void BM_LoadCharacter(benchmark::State& state) {
  CreateVfs();
  CreateModule<Engine>(nullptr, nullptr, std::make_unique<Driver>());
  const std::string models = std::string(QM_GAME_DIR) + "/Models/";
  for (auto _ : state) {
    Model3DDictionary dictionary;
    Clump* clump = dictionary.CreateClump(models + "Hero.qmm");
    Animation* a = dictionary.AddAnimation(models + "Anims/Hero_Idle.anm");
    Animation* b = dictionary.AddAnimation(models + "Anims/Hero_Walk.anm");
    Animation* c = dictionary.AddAnimation(models + "Anims/Hero_Talk.anm");
    if (!clump || !a || !b || !c) {
      state.SkipWithError("the imported character is missing (build demo_models)");
      break;
    }
    benchmark::DoNotOptimize(clump);
  }
  ReleaseModule<Engine>();
  ReleaseVfs();
}
BENCHMARK(BM_LoadCharacter)->Unit(benchmark::kMillisecond);

}  // namespace
