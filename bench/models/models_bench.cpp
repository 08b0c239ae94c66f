// Skinning, skeleton update and loading the imported character.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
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
#include "support/scratch_dir.h"

namespace {

// CPU skinning with four influences per vertex, position and normal, one thread.
void BM_SkinFourInfluences(benchmark::State& state) {
  const int vertices = static_cast<int>(state.range(0));
  constexpr int kBones = 64;
  Skin skin(vertices, kBones);
  // The fixed seed gives the same bone choices on every run, so timings of different builds
  // compare the same work.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> bone(0, kBones - 1);
  for (int v = 0; v < vertices; ++v) {
    const std::uint32_t index = static_cast<std::uint32_t>(v);
    // The weights sum to 1, so a vertex ends at a weighted average of its four transformed
    // positions. Each influence is registered by a call of its own, with a count of 1.
    const float weights[4] = {0.4f, 0.3f, 0.2f, 0.1f};
    // -1 matches no bone, since the draws lie in 0 to 63, so the first draw is always accepted.
    // Later draws repeat until they differ from the slots already filled, which gives each vertex
    // four distinct bones.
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
    // The conversion to the skin's own matrix form is done once, ahead of the loop, so its cost is
    // not in the measured time.
    ToSkinMatrix(m.r, m.t.x, m.t.y, m.t.z, &matrices[b]);
  }
  std::vector<MeshVertex> source(static_cast<std::size_t>(vertices)), destination(source.size());
  for (int v = 0; v < vertices; ++v) {
    // The three remainders together repeat only after 17 x 23 x 29 = 11339 vertices: all positions
    // differ in the run of 6000, while the run of 50000 reuses some.
    source[v] = MeshVertex{{float(v % 17), float(v % 23), float(v % 29)}, {0, 1, 0}, {0, 0}, {0, 0}};
  }
  for (auto _ : state) {
    skin.Update(matrices.data(), source.data(), destination.data());
    // Passing the pointer out and then clobbering memory makes the compiler treat the skinned
    // vertices as read, so it cannot drop the writes as dead.
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * vertices);
  // kIsRate divides the total by the measured time: 1000 iterations over 6000 vertices count as
  // 6000000 vertices before the division.
  state.counters["vertices/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * vertices, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkinFourInfluences)->Arg(6000)->Arg(50000);

// The anchor for the above: each vertex visits its four bones, matrix by matrix, as
// written plainly.
void BM_SkinFourInfluencesPlainLoop(benchmark::State& state) {
  const int vertices = static_cast<int>(state.range(0));
  constexpr int kBones = 64;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> bone(0, kBones - 1);
  struct Influence {
    int bone[4];
    float weight[4];
  };
  std::vector<Influence> influences(static_cast<std::size_t>(vertices));
  for (Influence& in : influences) {
    for (int s = 0; s < 4; ++s) {
      // Unlike in the skin above, a vertex may draw the same bone twice here. The work stays the
      // same, because the loop does four transforms per vertex whichever bones they name.
      in.bone[s] = bone(random);
      // Gives 0.4, 0.3, 0.2 and 0.1 for slots 0 to 3, the same weights as the engine's run.
      in.weight[s] = 0.4f - 0.1f * static_cast<float>(s);
    }
  }
  std::vector<Matrix> matrices(kBones);
  for (int b = 0; b < kBones; ++b) {
    matrices[b].Rotate({0.2f, 1, 0.1f}, 0.01f * static_cast<float>(b), TransformMode::Set);
    matrices[b].t = {1, 2, 3};
  }
  std::vector<Vector3> positions(influences.size()), normals(influences.size(), {0, 1, 0});
  for (int v = 0; v < vertices; ++v) positions[v] = {float(v % 17), float(v % 23), float(v % 29)};
  std::vector<Vector3> outPositions(positions.size()), outNormals(positions.size());
  for (auto _ : state) {
    for (std::size_t v = 0; v < influences.size(); ++v) {
      Vector3 p{}, n{};
      for (int s = 0; s < 4; ++s) {
        const Matrix& m = matrices[influences[v].bone[s]];
        const float w = influences[v].weight[s];
        p = p + m.TransformPoint(positions[v]) * w;
        // The blended normal is stored as summed, without being normalised again, so it can come
        // out shorter than 1 where the four bones are turned differently.
        n = n + m.TransformVector(normals[v]) * w;
      }
      outPositions[v] = p;
      outNormals[v] = n;
    }
    benchmark::DoNotOptimize(outPositions.data());
    benchmark::DoNotOptimize(outNormals.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * vertices);
  state.counters["vertices/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * vertices, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkinFourInfluencesPlainLoop)->Arg(6000)->Arg(50000);

constexpr int kSkeletonBones = 64;

// A 64-bone chain-and-fan skeleton, every bone animated by 21 keyframes over 2 s.
void BuildBenchSkeleton(Skeleton* skeleton, Animation* animation) {
  // Matches the last keyframe: k = 20 falls at 0.1 x 20 = 2 s, so the keys cover the whole
  // animation.
  animation->SetLength(2.0f);
  for (int i = 0; i < kSkeletonBones; ++i) {
    Bone* bone = skeleton->AddBone(std::make_unique<Bone>("Bone" + std::to_string(i)));
    bone->localTransform.Translate({0, 1, 0}, TransformMode::Set);
    // Bones 1 to 7 form a chain below bone 0. From 8 on, the parent is i % 8, so bone 8 hangs from
    // bone 0 and bone 63 from bone 7, and each chain bone gets seven such children. A parent's
    // index is always lower than its child's; the plain loop below depends on that.
    if (i > 0) skeleton->GetBone(i < 8 ? i - 1 : (i % 8))->AddChild(bone);
    animation->AddBasePose({0, 1, 0}, {0, 0, 0}, 0);
    // The track is tied to its bone by name, so the bone names must stay unique.
    const int track = animation->AddTrack(bone->GetName());
    for (int k = 0; k <= 20; ++k) {
      animation->AddKeyframe(track, 0.1f * static_cast<float>(k), {0, 0.01f * static_cast<float>(k), 0},
                             {0.3f, 1, 0.2f}, 0.05f * static_cast<float>(k));
    }
  }
  // The pose is worked out and saved as the bind pose before the animation is attached, so no
  // keyframe has a part in it. Keep these three calls in this order.
  skeleton->UpdatePose();
  skeleton->SaveBindPose();
  skeleton->SetAnimation(animation, true);
}

// The anchor for the skeleton below: the same skeleton and animation posed by a plain
// loop: a keyframe search from the start, spherical interpolation with the library's
// sines, a matrix from the quaternion, then animation x local x parent world.
void BM_SkeletonUpdateAndPose64PlainLoop(benchmark::State& state) {
  Skeleton skeleton;
  Animation animation;
  BuildBenchSkeleton(&skeleton, &animation);
  // A flat copy of what posing needs from a bone. parent is an index into the same vector, or -1
  // for the root.
  struct PlainBone {
    int parent;
    int track;
    Matrix local, world;
  };
  std::vector<PlainBone> bones;
  for (int i = 0; i < skeleton.BoneCount(); ++i) {
    const Bone* b = skeleton.GetBone(i);
    bones.push_back({b->GetParent() ? skeleton.FindBoneIndex(b->GetParent()->GetName()) : -1,
                     b->trackIndex,
                     b->localTransform,
                     {}});
  }
  float time = 0;
  for (auto _ : state) {
    time += 0.016f;
    // One subtraction is enough because a step is far shorter than the animation: 1.999 + 0.016 =
    // 2.015 wraps to 0.015.
    if (time >= animation.GetLength()) time -= animation.GetLength();
    // Going by rising index means a parent's world matrix already belongs to this frame when its
    // children multiply by it.
    for (PlainBone& bone : bones) {
      const auto& keys = animation.GetTrack(bone.track).keyframes;
      // Stops at the first key that is not before the current time. At 0.25 s that is key 3 (0.3
      // s), so the pose lies between keys 2 and 3 with u = 0.5.
      std::size_t next = 0;
      while (next < keys.size() && keys[next].time < time) ++next;
      Quaternion q;
      Vector3 t;
      if (next == keys.size()) {
        q = keys.back().rotation;
        t = keys.back().translation;
      } else if (next > 0) {
        const auto& k0 = keys[next - 1];
        const auto& k1 = keys[next];
        const float u = (time - k0.time) / (k1.time - k0.time);
        t = k0.translation + (k1.translation - k0.translation) * u;
        Quaternion a = k0.rotation, b = k1.rotation;
        float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
        // A quaternion and its negative are the same rotation. Flipping one when the dot product
        // is negative makes the blend take the shorter way round.
        if (dot < 0) {
          b = {-b.x, -b.y, -b.z, -b.w};
          dot = -dot;
        }
        float wa = 1 - u, wb = u;
        // For nearly equal rotations sin(arc) approaches 0 and the division would lose its
        // meaning, so the linear weights stay. Otherwise, with dot = 0.5 and u = 0.5, the arc is
        // 60 degrees and both weights are sin 30 / sin 60 = 0.577, which keeps the result at unit
        // length.
        if (1 - dot >= 1e-6f) {
          const float arc = std::acos(std::min(dot, 1.0f));
          wa = std::sin((1 - u) * arc) / std::sin(arc);
          wb = std::sin(u * arc) / std::sin(arc);
        }
        q = {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
      }
      Matrix animationTransform = RotationFromQuaternion(q);
      animationTransform.t = t;
      bone.world = Matrix::Multiply(animationTransform, bone.local);
      if (bone.parent >= 0) bone.world = Matrix::Multiply(bone.world, bones[bone.parent].world);
    }
    benchmark::DoNotOptimize(bones.back().world.t);
  }
}
BENCHMARK(BM_SkeletonUpdateAndPose64PlainLoop);

// The engine's skeleton: one Update plus UpdatePose.
void BM_SkeletonUpdateAndPose64(benchmark::State& state) {
  constexpr int kBones = kSkeletonBones;
  Skeleton skeleton;
  Animation animation;
  BuildBenchSkeleton(&skeleton, &animation);
  for (auto _ : state) {
    // The same time step as in the plain loop, so both runs move through the keyframes at the same
    // pace.
    skeleton.Update(0.016f);
    skeleton.UpdatePose();
    // Bone 63 hangs from the end of the chain, so its world transform depends on bones 0 to 7 as
    // well.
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
    // A new dictionary in each iteration keeps models and animations of the previous one from
    // being reused. Its destruction at the end of the body is part of the measured time.
    Model3DDictionary dictionary(GetEngine());
    Clump* clump = dictionary.CreateClump(models + "Hero.qmm");
    Animation* a = dictionary.AddAnimation(models + "Anims/Hero_Idle.anm");
    Animation* b = dictionary.AddAnimation(models + "Anims/Hero_Walk.anm");
    Animation* c = dictionary.AddAnimation(models + "Anims/Hero_Talk.anm");
    if (!clump || !a || !b || !c) {
      state.SkipWithError("the imported character is missing (build demo_models)");
      // Leaves the loop instead of returning, so the engine and the file system are still released
      // below, in the reverse order of their creation.
      break;
    }
    benchmark::DoNotOptimize(clump);
  }
  ReleaseModule<Engine>();
  ReleaseVfs();
}
BENCHMARK(BM_LoadCharacter)->Unit(benchmark::kMillisecond);

void WriteText(const std::string& path, const std::string& text) {
  // Binary mode writes the bytes unchanged, and an existing file is replaced, so the second
  // argument's document takes the place of the first's under the same path.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Crafted files of a few megabytes whose cost grew with the square of their size: an
// animation of n tracks, and a model of n bones in one chain, each bone skinning one
// vertex of a single sub-mesh.
std::string ManyTracksAnimation(int n) {
  std::string text =
      "[ .Version 1 .Name Bench .Length 10 .FrameRate 10 .Skeleton [ .NumBones 0 .Bones ( ) ]\n";
  text += ".Tracks (\n";
  for (int i = 0; i < n; ++i) {
    // Every track has a distinct name and a single keyframe, so the file grows in the number of
    // tracks and not in the keys of each.
    text += "[ .Name Track" + std::to_string(i) +
            " .Keyframes ( [ .Time 1 .Translate ( 0 0 0 ) .Rotate ( 0 1 0 0.5 ) ] ) ]\n";
  }
  return text + ") ]\n";
}

// Writes the model as text, with counts that match the lists: n vertices, n bones, no faces and no
// materials. Vertex i is assigned to bone i with weight 1.
std::string ManyBonesModel(int n) {
  std::string text = "[ .Version 1 .NumSubMeshes 1 .NumMaterials 0 .Materials ( )\n";
  text += ".Mesh ( [ .Material none .NumFaces 0 .NumVertices " + std::to_string(n) +
          " .TexCoordsSets 0 .Faces ( )\n";
  text += ".Vertices (\n";
  for (int i = 0; i < n; ++i) text += "( " + std::to_string(i) + " 0 0 0 1 0 )\n";
  text += ") .BoneAssignments (\n";
  for (int i = 0; i < n; ++i) text += "( " + std::to_string(i) + " " + std::to_string(i) + " 1 )\n";
  text += ") ] )\n.Skeleton [ .NumBones " + std::to_string(n) + " .Bones (\n";
  for (int i = 0; i < n; ++i) {
    text += "[ .BoneId " + std::to_string(i) + " .Name Bone" + std::to_string(i) +
            " .Position ( 0 1 0 ) .Rotation ( 0 0 0 0 ) ]\n";
  }
  text += ") .BoneHierarchy (\n";
  // Starts at 1 because bone 0 has no parent, so n bones give n - 1 pairs: for n = 3, "( Bone1
  // Bone0 )" and "( Bone2 Bone1 )".
  for (int i = 1; i < n; ++i) text += "( Bone" + std::to_string(i) + " Bone" + std::to_string(i - 1) + " )\n";
  return text + ") ] ]\n";
}

void BM_LoadAnimationOfManyTracks(benchmark::State& state) {
  CreateVfs();
  const std::string path = bench_scratch::File("qm_bench_tracks.anm");
  const std::string text = ManyTracksAnimation(static_cast<int>(state.range(0)));
  // The document is built and written before the loop, so only loading it is timed.
  WriteText(path, text);
  for (auto _ : state) {
    Model3DDictionary dictionary(GetEngine());
    if (!dictionary.AddAnimation(path)) state.SkipWithError("load failed");
  }
  state.counters["file_MB"] = static_cast<double>(text.size()) / (1 << 20);
  ReleaseVfs();
}
// The second size is four times the first: a load that grows linearly takes about 4 times as long,
// a quadratic one about 16 times.
BENCHMARK(BM_LoadAnimationOfManyTracks)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_LoadModelOfManyBones(benchmark::State& state) {
  CreateVfs();
  // The engine must exist before the loop, where each dictionary is given it, and it is released
  // only after the last dictionary is gone.
  StartHeadlessEngine();
  const std::string path = bench_scratch::File("qm_bench_bones.qmm");
  const std::string text = ManyBonesModel(static_cast<int>(state.range(0)));
  WriteText(path, text);
  for (auto _ : state) {
    Model3DDictionary dictionary(GetEngine());
    if (!dictionary.CreateClump(path)) state.SkipWithError("load failed");
  }
  state.counters["file_MB"] = static_cast<double>(text.size()) / (1 << 20);
  ReleaseModule<Engine>();
  ReleaseVfs();
}
// Sizes again a factor of four apart, so the ratio of the two times shows how the cost grows with
// the length of the bone chain.
BENCHMARK(BM_LoadModelOfManyBones)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
