// qmtool import on the demo's Clonk: what it writes reads back through the runtime's
// own readers, and follows the runtime's conventions (upright, feet on y = 0, facing +z).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "databases/animation_database.h"
#include "model_fixtures.h"
#include "models/animation_reader.h"
#include "models/collision_model.h"
#include "models/model_reader.h"

using namespace models_test;

namespace {

// Runs the built tool once as a separate process, then opens each kind of file it wrote in turn;
// the later checks compare bone names, indices and counts against the model read first.
TEST(ImportTest, ClonkReadsBackUprightAndFacingForward) {
  StartLogAndVfs();
  // Files left by an earlier run would otherwise satisfy the checks below even if the import wrote
  // nothing.
  std::filesystem::remove_all("out");
  const std::string assets = std::string(QM_SOURCE_DIR) + "/demo/assets/clonk/";
  const std::string command =
      std::string(QMTOOL_PATH) + " import " + assets + "Graphics.mesh out --name Clonk" +
      " --model-path Actors/Clonk.qmm --texture " + assets + "ClonkHero.png --flip-v" +
      " --clip IDLE=Stand --clip WALK=Walk --clip TALK=IdleLookAround --clip DIE=Dead:once";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  ModelReader model;
  ASSERT_TRUE(model.Open("out/Clonk.qmm")) << LogText();
  ASSERT_GT(model.GetBoneCount(), 50);
  EXPECT_EQ(model.GetBone(0).parent, "") << "one root carries every source root";
  EXPECT_TRUE(std::filesystem::exists("out/Textures/ClonkHero.png"));
  EXPECT_EQ(model.GetMaterial(0).texture, "ClonkHero.png");
  // The bounds start inverted, so the first vertex replaces both.
  float lo = 1e9f, hi = -1e9f;
  for (int v = 0; v < model.GetVertexCount(0); ++v) {
    lo = std::min(lo, model.GetVertexPosition(0, v).y);
    hi = std::max(hi, model.GetVertexPosition(0, v).y);
  }
  EXPECT_NEAR(lo, 0.0f, 0.01f) << "feet on the floor";
  EXPECT_NEAR(hi, 180.0f, 0.01f) << "scaled to the default height";
  // The frontmost vertex of the head region lies at +z, with the face's texels.
  int front = 0;
  // Only vertices above 140 of the 180 units of height compete, so a hand or foot reaching further
  // forward is not taken for the face. Vertex 0 is just the starting mark to beat.
  for (int v = 0; v < model.GetVertexCount(0); ++v) {
    const Vector3 p = model.GetVertexPosition(0, v);
    if (p.y > 140 && p.z > model.GetVertexPosition(0, front).z) front = v;
  }
  EXPECT_GT(model.GetVertexPosition(0, front).z, 20.0f) << "the face looks along +z";
  float u, v;
  model.GetTexCoord(0, front, 0, &u, &v);
  // A wrong vertical flip would show here: a v of 0.2 would come out as 0.8.
  EXPECT_LT(v, 0.3f) << "the face is at the top of the texture";

  // Every animation has a track for every bone of the model, in the model's order.
  for (const char* file :
       {"out/Clonk_Idle.qma", "out/Clonk_Walk.qma", "out/Clonk_Talk.qma", "out/Clonk_Die.qma"}) {
    AnimationReader anim;
    ASSERT_TRUE(anim.Open(file)) << file;
    ASSERT_EQ(anim.GetBoneCount(), model.GetBoneCount()) << file;
    ASSERT_EQ(anim.GetTrackCount(), model.GetBoneCount()) << file;
    // Names are compared index by index, so the same bones in another order fail too. The counts
    // asserted above keep b in range for both files.
    for (int b = 0; b < model.GetBoneCount(); ++b) {
      EXPECT_EQ(anim.GetBasePose(b).name, model.GetBone(b).name);
      EXPECT_EQ(anim.GetTrackName(b), model.GetBone(b).name);
    }
    EXPECT_GT(anim.GetLength(), 0u) << file;
  }

  CollisionModel collision;
  ASSERT_TRUE(collision.Load("out/Clonk.cmo"));
  EXPECT_GE(collision.GetPrimitiveCount(), 5) << "a primitive per major bone";
  for (int i = 0; i < collision.GetPrimitiveCount(); ++i) {
    EXPECT_LT(collision.GetPrimitive(i).bone, model.GetBoneCount());
  }

  std::ifstream in("out/Clonk.adb", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  AnimationDatabase db;
  ASSERT_TRUE(db.LoadFromMemory(bytes));
  // The import was given Actors/Clonk.qmm, so finding the set in lower case shows that the lookup
  // does not depend on case.
  const int set = db.FindSet("actors/clonk.qmm");
  ASSERT_GE(set, 0);
  for (const char* name : {"IDLE", "WALK", "TALK"}) {
    const int entry = db.FindAnimation(set, name);
    ASSERT_GE(entry, 0) << name;
    EXPECT_TRUE(db.Entry(set, entry)->loop) << name;
  }
  const AnimationEntry* walk = db.Entry(set, db.FindAnimation(set, "WALK"));
  // The stored path takes its folder from --model-path, not from the output folder out.
  EXPECT_EQ(walk->file, "Actors/Clonk_Walk.qma");
  EXPECT_FALSE(db.Entry(set, db.FindAnimation(set, "DIE"))->loop) << ":once does not loop";
}

}  // namespace
