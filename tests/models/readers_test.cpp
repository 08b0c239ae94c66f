// Model and animation documents: what the readers keep, convert and refuse.
#include <gtest/gtest.h>

#include <functional>

#include "model_fixtures.h"
#include "models/animation_reader.h"
#include "models/model_reader.h"

using namespace models_test;

namespace {

// SetUp runs StartLogAndVfs before each test, because the tests read the readers' messages back
// through LogText and some of them open documents by bare file name.
class ReadersTest : public ::testing::Test {
 protected:
  void SetUp() override { StartLogAndVfs(); }
};

TEST_F(ReadersTest, ReadsTheDocumentTheWriterWrites) {
  ModelDocument doc = TwoBoneBar();
  WriteText("bar.qmm", WriteModelDocument(doc));
  ModelReader reader;
  ASSERT_TRUE(reader.Open("bar.qmm")) << LogText();
  EXPECT_EQ(reader.GetVersion(), 1);
  ASSERT_EQ(reader.GetSubMeshCount(), 1);
  EXPECT_EQ(reader.GetVertexCount(0), 3);
  EXPECT_EQ(reader.GetIndexCount(0), 3);
  EXPECT_EQ(reader.GetVertexPosition(0, 1), (Vector3{0, 1.5f, 0}));
  EXPECT_EQ(reader.GetVertexNormal(0, 1), (Vector3{1, 0, 0}));
  EXPECT_TRUE(reader.HasBoneAssignments(0));
  std::vector<std::uint32_t> vertices;
  std::vector<float> weights;
  // The fixture lists assignments as vertex, bone, weight; this call gathers them by bone into two
  // parallel arrays. Bone 1 is named by {1, 1, 1.0} and {2, 1, 0.5}, hence vertices 1 and 2 with
  // weights 1 and 0.5.
  ASSERT_TRUE(reader.GetBoneInfluences(0, 1, &vertices, &weights));
  EXPECT_EQ(vertices, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(weights, (std::vector<float>{1.0f, 0.5f}));
  ASSERT_EQ(reader.GetBoneCount(), 2);
  EXPECT_EQ(reader.GetBone(1).parent, "Root");
  EXPECT_EQ(reader.GetBoneNameById(1), "Tip");
}

TEST_F(ReadersTest, MaterialDefaultsAndCrop) {
  // Each vertex lists position, normal, then u and v, so the first one has texture coordinates
  // (0.5, 0.25). The sub-mesh says "Plain" where the material says "plain", so the two names
  // differ in case.
  const std::string text = R"([ .Version 1 .NumSubMeshes 1 .NumMaterials 2
    .Mesh ( [ .Material "Plain" .NumFaces 1 .NumVertices 3 .TexCoordsSets 1 .Faces ( 0 1 2 )
      .Vertices ( ( 0 0 0 0 0 1 0.5 0.25 ) ( 1 0 0 0 0 1 1.0 0.0 ) ( 0 1 0 0 0 1 0.0 1.0 ) ) ] )
    .Materials ( [ .Name "plain" .Diffuse ( 0.5 0.25 0.125 ) ]
                 [ .Name "Cropped" .Diffuse ( 1.0 1.0 1.0 0.5 ) .Crop ( 0.5 0.25 2.0 4.0 ) ] ) ])";
  ModelReader reader;
  ASSERT_TRUE(reader.OpenFromMemory(text)) << LogText();
  EXPECT_EQ(reader.GetMaterial(0).diffuse[3], 1.0f) << "three diffuse values give an opaque alpha";
  EXPECT_EQ(reader.GetMaterial(1).diffuse[3], 0.5f);
  EXPECT_EQ(reader.GetBoneCount(), 0) << "a model without .Skeleton has no bones";
  float u, v;
  reader.GetTexCoord(0, 0, 0, &u, &v);
  EXPECT_EQ(u, 0.5f) << "no .Crop: set 0 unchanged";
  EXPECT_EQ(v, 0.25f);

  // The same vertex through the cropped material: u * 2 + 0.5, v * 4 + 0.25.
  std::string cropped = text;
  // The search includes the quotes, so 7 is five letters plus two, and the capital P makes it hit
  // the sub-mesh's name instead of the material's. The lower-case "cropped" has to match the
  // material "Cropped", or no crop would be applied.
  cropped.replace(cropped.find("\"Plain\""), 7, "\"cropped\"");
  ASSERT_TRUE(reader.OpenFromMemory(cropped));
  reader.GetTexCoord(0, 0, 0, &u, &v);
  // The first two .Crop numbers are offsets and the last two scales: 0.5 * 2 + 0.5 = 1.5 and 0.25
  // * 4 + 0.25 = 1.25.
  EXPECT_FLOAT_EQ(u, 1.5f);
  EXPECT_FLOAT_EQ(v, 1.25f);
}

TEST_F(ReadersTest, HierarchyNamingAnUnknownChildIsIgnored) {
  ModelDocument doc = TwoBoneBar();
  std::string text = WriteModelDocument(doc);
  // Sixteen is the length of ".BoneHierarchy (", so the pairs land just inside the list, ahead of
  // the writer's own. A pair is child then parent: "Nobody" matches no bone and is skipped, while
  // "root" finds bone 0 and gives it the parent "tip", kept as spelled in the pair.
  text.insert(text.find(".BoneHierarchy (") + 16, R"( ( "Nobody" "Tip" ) ( "root" "tip" ) )");
  ModelReader reader;
  ASSERT_TRUE(reader.OpenFromMemory(text)) << LogText();
  EXPECT_EQ(reader.GetBone(0).parent, "tip") << "names match without regard to case";
  EXPECT_EQ(reader.GetBone(1).parent, "Root");
}

TEST_F(ReadersTest, RefusesTheBinaryMagicSilently) {
  WriteText("binary.qmm", std::string("QMQMM") + WriteModelDocument(TwoBoneBar()));
  ClearLogText();
  ModelReader reader;
  EXPECT_FALSE(reader.Open("binary.qmm"));
  EXPECT_EQ(LogText().find("[QMMREADER]"), std::string::npos) << LogText();
  // A missing file does log, which shows that the silence above belongs to the prefix and not to
  // Open in general.
  EXPECT_FALSE(reader.Open("missing.qmm"));
  EXPECT_NE(LogText().find("[QMMREADER]: Unable to open file: missing.qmm"), std::string::npos) << LogText();
}

// One way to spoil a good document: damage edits the text in place, and message is what the log
// must then contain. The model and animation tables share this type.
struct BadModel {
  const char* name;
  std::function<void(std::string&)> damage;
  const char* message;
};

// Changes the first match only. A missing match fails the test, since otherwise a changed writer
// format would leave the document undamaged without notice.
void Replace(std::string& s, const std::string& from, const std::string& to) {
  std::size_t p = s.find(from);
  ASSERT_NE(p, std::string::npos) << from;
  s.replace(p, from.size(), to);
}

TEST_F(ReadersTest, RefusesWhatCannotBeDrawnSafely) {
  // Each entry damages a document that otherwise loads. With .NumFaces 2 six indices are needed
  // but three are listed; bone 2 and vertex 3 are the first values past the two bones and three
  // vertices. The short vertex loses z and its normal, leaving four numbers of eight.
  const BadModel cases[] = {
      {"missing .Mesh", [](std::string& s) { Replace(s, ".Mesh (", ".Meshes ("); },
       "Failed to read the fbs node: .Mesh"},
      {"missing .Materials", [](std::string& s) { Replace(s, ".Materials (", ".Stuff ("); },
       "Failed to read the fbs node: .Materials"},
      {"more sub-meshes than listed",
       [](std::string& s) { Replace(s, ".NumSubMeshes 1", ".NumSubMeshes 5"); },
       "Failed to read the submesh node."},
      {"more bones than listed", [](std::string& s) { Replace(s, ".NumBones 2", ".NumBones 900000"); },
       "Failed to read the bone node."},
      {"no hierarchy", [](std::string& s) { Replace(s, ".BoneHierarchy", ".Hierarchy"); },
       "Failed to read the fbs node: .BoneHierarchy"},
      {"more faces than listed", [](std::string& s) { Replace(s, ".NumFaces 1", ".NumFaces 2"); },
       "declares 2 faces but lists 3 indices"},
      {"more vertices than listed", [](std::string& s) { Replace(s, ".NumVertices 3", ".NumVertices 4"); },
       "declares 4 vertices but lists 3"},
      {"face index out of range", [](std::string& s) { Replace(s, "0 1 2 )", "0 1 7 )"); },
       "face index 7 is outside its 3 vertices"},
      {"negative face index", [](std::string& s) { Replace(s, "0 1 2 )", "0 -1 2 )"); },
       "is outside its 3 vertices"},
      {"bone index out of range", [](std::string& s) { Replace(s, "( 1 1 1.000000 )", "( 1 2 1.000000 )"); },
       "a bone assignment names vertex 1 and bone 2"},
      {"assignment vertex out of range",
       [](std::string& s) { Replace(s, "( 1 1 1.000000 )", "( 3 1 1.000000 )"); },
       "a bone assignment names vertex 3"},
      {"short vertex", [](std::string& s) { Replace(s, "0.500000 0.0 0.0 0.0 1.000000", "0.500000"); },
       "Failed to read a vertex node."},
      {"too many texture sets", [](std::string& s) { Replace(s, ".TexCoordsSets 1", ".TexCoordsSets 9"); },
       "texture coordinate sets"},
      {"cut short", [](std::string& s) { s.resize(s.size() / 2); }, ""},
  };
  for (const BadModel& c : cases) {
    std::string text = WriteModelDocument(TwoBoneBar());
    c.damage(text);
    // Without clearing, a message left by an earlier case could satisfy the check for this one.
    ClearLogText();
    ModelReader reader;
    EXPECT_FALSE(reader.OpenFromMemory(text)) << c.name;
    EXPECT_NE(LogText().find(c.message), std::string::npos) << c.name << ": " << LogText();
  }
}

TEST_F(ReadersTest, DropsAssignmentsWithInvalidWeights) {
  std::string text = WriteModelDocument(TwoBoneBar());
  // A negative weight costs only its own assignment: four are written, three remain, and the model
  // still opens.
  Replace(text, "( 0 0 1.000000 )", "( 0 0 -0.500000 )");
  ModelReader reader;
  ASSERT_TRUE(reader.OpenFromMemory(text));
  EXPECT_EQ(reader.GetBoneAssignmentCount(0), 3);
  EXPECT_NE(LogText().find("1 bone assignments with invalid weights were dropped"), std::string::npos);
}

TEST_F(ReadersTest, AnimationKeepsKeysUpToTheLengthAndExchangesTranslations) {
  AnimationDocument doc = BendTip();
  doc.tracks[1].keyframes.push_back({20, {1, 2, 3}, {0, 1, 0}, 0.5f});  // at the length: kept
  doc.tracks[1].keyframes.push_back({20.5f, {0, 0, 0}, {0, 1, 0}, 1});  // beyond: dropped
  // The edit that follows must reach the key at frame 10. Its axis is 0 0 1, while the key at
  // frame 0 has axis 0 0 0, so the axis in the search text tells the two zero translations apart.
  std::string text = WriteAnimationDocument(doc);
  // The writer stores translations in the modelling frame; write one by hand too.
  Replace(text, ".Translate ( 0.0 0.0 0.0 ) .Rotate ( 0.0 0.0 1.000000",
          ".Translate ( 1 2 3 ) .Rotate ( 0.0 0.0 1.000000");
  WriteText("bend.anim", text);
  AnimationReader reader;
  ASSERT_TRUE(reader.Open("bend.anim")) << LogText();
  EXPECT_EQ(reader.GetLength(), 20u);
  EXPECT_EQ(reader.GetFrameRate(), 10u);
  EXPECT_EQ(reader.GetBoneCount(), 2);
  ASSERT_EQ(reader.GetTrackCount(), 2);
  EXPECT_EQ(reader.GetKeyframeCount(0), 0) << "a track without keyframes is kept";
  // Tip was given keys at 0, 10, 20 and 20.5; the length of 20 is inclusive, so three remain.
  ASSERT_EQ(reader.GetKeyframeCount(1), 3);
  EXPECT_EQ(reader.GetKeyframe(1, 1).translation, (Vector3{1, 3, 2})) << "(1, 2, 3) is read as (1, 3, 2)";
  EXPECT_EQ(reader.GetKeyframe(1, 1).axis, (Vector3{0, 0, 1})) << "rotations are kept as stored";
  EXPECT_NEAR(reader.GetKeyframe(1, 1).angle, 1.5707964f, 1e-5f);
  EXPECT_EQ(reader.GetKeyframe(1, 2).time, 20.0f);
  EXPECT_EQ(reader.GetKeyframe(1, 2).translation, (Vector3{1, 2, 3})) << "the writer's exchange undone";
  // Swapping y and z would have turned (0, 1, 0) into (0, 0, 1), so this value shows the
  // difference.
  EXPECT_EQ(reader.GetBasePose(1).position, (Vector3{0, 1, 0})) << "base poses are not exchanged";
}

TEST_F(ReadersTest, AnimationBadInput) {
  // Replace touches the first match only, so one track without .Keyframes is enough to refuse the
  // whole animation.
  const BadModel cases[] = {
      {"no skeleton", [](std::string& s) { Replace(s, ".Skeleton [", ".Skel ["); },
       "Failed to read the fbs node: .Skeleton"},
      {"no version", [](std::string& s) { Replace(s, ".Version 1", ".Versio 1"); },
       "Failed to read the fbs node: .Version"},
      {"no tracks", [](std::string& s) { Replace(s, ".Tracks (", ".Track ("); },
       "Failed to read the fbs node: .Tracks"},
      {"no keyframes", [](std::string& s) { Replace(s, ".Keyframes (", ".Keys ("); },
       "Failed to read the fbs node: .Keyframes"},
      {"more bones than listed", [](std::string& s) { Replace(s, ".NumBones 2", ".NumBones 3"); },
       "Failed to read the bone node."},
      {"frame rate 0", [](std::string& s) { Replace(s, ".FrameRate 10", ".FrameRate 0"); },
       "ERROR Invalid frame rate: 0."},
      {"negative length", [](std::string& s) { Replace(s, ".Length 20", ".Length -4"); },
       "ERROR Invalid length: -4."},
  };
  for (const BadModel& c : cases) {
    std::string text = WriteAnimationDocument(BendTip());
    c.damage(text);
    ClearLogText();
    AnimationReader reader;
    EXPECT_FALSE(reader.OpenFromMemory(text)) << c.name;
    EXPECT_NE(LogText().find(std::string("[QMAREADER]: ") + c.message), std::string::npos)
        << c.name << ": " << LogText();
    EXPECT_EQ(reader.GetTrackCount(), 0) << "no partial animation is kept";
  }
}

TEST_F(ReadersTest, AnimationKeyframesOutOfOrderAreSorted) {
  AnimationDocument doc = BendTip();
  // The writer emits keys in the order given, so the text lists frame 10 before frame 0. The
  // reader sorts them and logs it instead of refusing.
  std::swap(doc.tracks[1].keyframes[0], doc.tracks[1].keyframes[1]);
  AnimationReader reader;
  ASSERT_TRUE(reader.OpenFromMemory(WriteAnimationDocument(doc)));
  EXPECT_EQ(reader.GetKeyframe(1, 0).time, 0.0f);
  EXPECT_EQ(reader.GetKeyframe(1, 1).time, 10.0f);
  EXPECT_NE(LogText().find("out of time order"), std::string::npos);
}

}  // namespace
