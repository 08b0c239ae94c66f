/*
 * Builds scenes in memory, turns them into the binary format with EncodeScene, feeds the bytes to
 * a SceneLoader and checks the resulting objects, lights, start points, progress values and log
 * lines. Most cases start from SampleScene and change one field or a few bytes, so a new value
 * there can upset numbers expected much further down. The fixture shares one log, entity manager,
 * light set and loader per test; entities have to be loaded before a scene, because placements are
 * matched to them by name. Refused input must leave the loader as empty as a cleared one. Other
 * cases cover the text source format, the camera and geometry text documents, a running engine and
 * a built demo scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/log.h"
#include "core/module.h"
#include "core/vfs.h"
#include "databases/entity_manager.h"
#include "render/light.h"
#include "render/null_engine.h"
#include "render/vertex_buffer.h"
#include "world/obj_id.h"
#include "world/scene_data.h"
#include "world/scene_loader.h"
#include "world/scene_source.h"

namespace {

// A file that cannot be opened gives an empty string, since both iterators then compare equal at
// once. Binary mode keeps line ends as they are on disk.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before a loader opens it.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A scene with one of everything, two cells with a stored tree, lights of the two
// known types and an unknown one, and placements of every kind.
SceneData SampleScene(std::uint32_t version) {
  SceneData s;
  s.version = version;
  s.project = "Manor";
  s.ambient = {0.25f, 0.5f, 0.75f, 1};
  SceneData::Geometry floor;
  floor.name = "Floor";
  floor.colour = {1, 0, 0, 1};
  // The last vertex is raised to y = 5, so the bounds are not flat: (-10, 0, -10) to (10, 5, 10).
  floor.vertices = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 5, -10}};
  floor.faces = {{0, 1, 2}, {0, 2, 3}};
  s.geometry.push_back(floor);
  SceneData::Camera cam;
  // The numbers of cameras, areas, networks and points differ from their list positions, so a
  // lookup by number cannot pass by mistaking it for an index. The id counter test also relies on
  // them: camera 7 must raise its counter to 8.
  cam.number = 7;
  cam.name = "Hall";
  cam.position = {1, 2, 3};
  cam.axis = {0, 1, 0};
  cam.angle = 0.5f;
  cam.fieldOfView = 50;
  cam.renderFile = "Hall.png";
  cam.depthFile = "Hall.zbf";
  // Set to 0 because versions 1 and 2 do not store the flag and load it as true; the difference
  // shows which layout was read.
  cam.autoSelect = 0;
  s.cameras.push_back(cam);
  SceneData::Area area;
  area.number = 3;
  area.name = "Door";
  area.camera = 0;
  area.lowX = 0.1f, area.lowY = 0.2f, area.highX = 0.3f, area.highY = 0.4f;
  area.textId = TextRef::FromId("HA0001");
  // Only actions 0 and 3 are set, so the gap between them shows that empty slots keep their place.
  area.actions[0] = "look_door";
  area.actions[3] = "talk_door";
  s.areas.push_back(area);
  SceneData::Network net;
  net.number = 5;
  net.name = "Floor";
  // Points 10 to 13 are the corners of a square from x = 0 to 10, and points 12 to 15 those of the
  // next square from x = 10 to 20. The two share the edge between 12 and 13.
  const Vector3 corners[] = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}, {20, 0, 10}, {20, 0, 0}};
  for (std::uint32_t i = 0; i < 6; ++i)
    net.points.push_back({i + 10, "P" + std::to_string(i), corners[i], {}, 0});
  net.points[1].axis = {0, 1, 0};
  net.points[1].angle = 1.0f;
  net.cells.push_back({20, 0, {10, 11, 12, 13}});
  net.cells.push_back({21, 0, {13, 12, 14, 15, 15}});  // 15 twice: added once
  net.hasTree = true;
  SceneData::TreeNode split;
  // Kind 0 is a split and -1 a leaf. The plane lies at x = 10 with its normal along +x, on the
  // edge shared by the two cells.
  split.kind = 0;
  split.point = {10, 0, 0};
  split.normal = {1, 0, 0};
  split.right = true;
  split.left = true;
  // The tree is a flat list with each split followed by its right subtree, then its left one.
  // Right is behind the plane and left in front, so {20} serves x below 10 and {21, 20} the rest.
  net.tree = {split, {-1, {}, {}, false, false, {20}}, {-1, {}, {}, false, false, {21, 20}}};
  s.networks.push_back(net);
  SceneData::Light sun;
  sun.type = 0;
  sun.colour = {1, 1, 0.5f, 1};
  sun.axis = {1, 0, 0};
  sun.angle = 0.3f;
  sun.range = 500;
  // Gives 0.5, 1.5, 2.5, 3.5, 4.5 and 5.5. As no two are equal, a value read into the wrong light
  // property is noticed.
  for (int i = 0; i < 6; ++i) sun.extra[i] = 0.5f + i;
  SceneData::Light lamp = sun;
  lamp.type = 1;
  lamp.position = {4, 5, 6};
  // Placed between the two known types, so the loader must read past all of its fields to find the
  // lamp after it.
  SceneData::Light odd = sun;
  odd.type = 7;
  s.lights = {sun, odd, lamp};
  // Each entry is entity name, network number, point number, and 0xFFFFFFFF stands for none. Names
  // differ in letter case from the records on purpose.
  s.placements = {{"hero", 5, 11}, {"Ghost", 5, 10}, {"Maid", 0xFFFFFFFF, 0xFFFFFFFF},
                  {"", 5, 10},     {"cat", 99, 10},  {"Hero", 5, 999}};
  return s;
}

// Gives each test a fresh loader with a light set of its own, so lights can be counted with no
// engine running. SetUp creates the log first and TearDown releases it last.
class SceneLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateLog(true, true);
    CreateEntityManager(modules);
    std::vector<EntityRecord> records(3);
    records[0].name = "Hero";
    records[1].name = "Maid";
    records[2].name = "Cat";
    // Record order sets the entity indices used below: Hero 0, Maid 1, Cat 2. A failure here skips
    // the test body, but TearDown still runs.
    ASSERT_TRUE(GetEntityManager()->LoadFromMemory(EntityManager::Encode(records)));
    loader.SetLightSet(&lights);
    loader.SetProgressCallback([this](unsigned p) { progress.push_back(p); });
  }
  void TearDown() override {
    modules.ReleaseAll();
    // Runs after every test of the fixture, though only DemoFarmYard creates the file system.
    // Releasing it here also covers the case where that test skips early.
    ReleaseVfs();
    ReleaseLog();
  }
  // The default project differs from the sample's "Manor" in case only, so ordinary loads also
  // exercise the caseless comparison. Progress is cleared first and then holds the values of this
  // load alone; LoadBytes does not do that.
  bool Load(const SceneData& data, std::optional<std::string_view> project = "manor") {
    progress.clear();
    return loader.LoadSceneFromMemory(EncodeScene(data), "Manor.scn", project);
  }
  bool LoadBytes(const std::vector<std::uint8_t>& bytes) {
    return loader.LoadSceneFromMemory(bytes, "Manor.scn", std::nullopt);
  }
  // Searches the whole log, so a line from an earlier load in the same test matches too. Texts
  // that must be told apart need a distinguishing part, such as the version number.
  static bool Logged(const std::string& text) { return ReadText("Game.log").find(text) != std::string::npos; }
  // The state required after a refused load: version -1, no objects, and no light left behind in
  // the light set.
  void ExpectEmpty() {
    EXPECT_EQ(loader.version(), -1);
    EXPECT_EQ(loader.CameraCount(), 0u);
    EXPECT_EQ(loader.GeometryObjectCount(), 0u);
    EXPECT_EQ(loader.LightCount(), 0u);
    EXPECT_EQ(loader.networks().size(), 0u);
    EXPECT_EQ(loader.placements().size(), 0u);
    EXPECT_EQ(lights.directionalLights().size() + lights.pointLights().size(), 0u) << "lights handed back";
  }

  ModuleStack modules;
  // Declared before the loader because members are destroyed in reverse order: the loader hands
  // its lights back when it goes, and the set must still exist then.
  LightSet lights;
  SceneLoader loader;
  std::vector<unsigned> progress;
};

TEST_F(SceneLoaderTest, VersionsReadTheirOwnFields) {
  for (std::uint32_t version : {1u, 2u, 3u}) {
    SCOPED_TRACE("version " + std::to_string(version));
    ASSERT_TRUE(Load(SampleScene(version)));
    EXPECT_EQ(loader.version(), static_cast<int>(version));
    // The message is expected for versions 1 and 2 and must be absent for 3, so one comparison
    // covers both outcomes.
    EXPECT_EQ(Logged("Old SCN version: " + std::to_string(version) + ". Current version: 3."), version < 3);

    const SceneCamera* cam = loader.GetCamera(0);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->autoSelect, version < 3) << "the flag is stored (as 0) only in version 3";
    EXPECT_EQ(cam->id, ObjId(ObjKind::Camera, 7u));
    EXPECT_EQ(cam->renderFile, "Hall.png");

    PathNetwork* net = loader.networks().at(0);
    // The sample has a tree in all three runs, but version 1 has no room for it in its layout.
    EXPECT_EQ(net->tree() != nullptr, version >= 2);

    ASSERT_EQ(loader.LightCount(), 2u) << "type 7 names no light";
    Light* sun = loader.GetLight(0);
    EXPECT_EQ(sun->GetType(), kLightDirectional);
    EXPECT_EQ(loader.GetLight(1)->GetType(), kLightPoint);
    EXPECT_EQ(loader.GetLight(1)->GetFrame()->GetMatrix().GetTranslation(), Vector3(4, 5, 6));
    EXPECT_FLOAT_EQ(sun->GetRange(), 500);
    // Only version 3 carries the six extra values: index 0 is attenuation 0, index 1 attenuation 1
    // and index 5 the inner spot angle. For older versions the light keeps what it was constructed
    // with.
    if (version == 3) {
      EXPECT_FLOAT_EQ(sun->GetAttenuation0(), 0.5f);
      EXPECT_FLOAT_EQ(sun->GetAttenuation1(), 1.5f);
      EXPECT_FLOAT_EQ(sun->GetSpotInner(), 5.5f);
    } else {
      EXPECT_FLOAT_EQ(sun->GetAttenuation1(), -1) << "light defaults stay";
      EXPECT_FLOAT_EQ(sun->GetSpotInner(), 0);
    }
  }
}

TEST_F(SceneLoaderTest, ContentsOfAVersion3Scene) {
  ASSERT_TRUE(Load(SampleScene(3)));
  EXPECT_EQ(loader.projectName(), "Manor");
  EXPECT_EQ(loader.fileName(), "Manor.scn");
  EXPECT_EQ(loader.ambient(), Colour(0.25f, 0.5f, 0.75f, 1));
  EXPECT_EQ(loader.geometryCount(), 1u);
  EXPECT_EQ(loader.faceCount(), 2u);
  EXPECT_EQ(loader.vertexCount(), 4u);
  EXPECT_EQ(loader.boundsMin(), Vector3(-10, 0, -10));
  // Bounds are taken per axis over all vertices, so this corner need not be a vertex itself: y = 5
  // comes from the raised one and z = 10 from two others.
  EXPECT_EQ(loader.boundsMax(), Vector3(10, 5, 10));

  const ImageArea* area = loader.GetImageArea(0);
  ASSERT_NE(area, nullptr);
  EXPECT_FLOAT_EQ(area->lowX, 0.1f) << "the high corner comes first in the file";
  EXPECT_FLOAT_EQ(area->highY, 0.4f);
  EXPECT_EQ(area->textId.Id(), "HA0001");
  EXPECT_EQ(area->actions[0], "look_door");
  EXPECT_EQ(area->actions[1], "");
  // Pixels are compared as fractions of the image: 64 / 640 = 0.1 and 96 / 480 = 0.2 fall exactly
  // on the low corner. One row up, 95 / 480 is about 0.198 and misses.
  EXPECT_TRUE(area->Hits(64, 96, 640, 480)) << "edges included";
  EXPECT_FALSE(area->Hits(64, 95, 640, 480));
  EXPECT_FALSE(area->Hits(300, 48, 640, 480));

  PathNetwork* net = loader.FindNetwork(ObjId(ObjKind::PathNetwork, 5u));
  ASSERT_NE(net, nullptr);
  ASSERT_EQ(net->cells().size(), 2u);
  EXPECT_EQ(net->cells()[1]->CornerCount(), 4u) << "a repeated corner is added once";
  // The mean of the four corners: (0 + 0 + 10 + 10) / 4 = 5 in both x and z.
  EXPECT_EQ(net->cells()[0]->Centre(), Vector3(5, 0, 5));
  const PathPoint* turned = net->FindPoint(ObjId(ObjKind::PathPoint, 11u));
  EXPECT_EQ(turned->GetPosition(), Vector3(0, 0, 10));
  EXPECT_NE(turned->node().r[0], 1.0f) << "the point is turned by its axis and angle";
  // Names are matched without regard to case, so "p3" finds P3, whose number is 13.
  EXPECT_EQ(net->FindPointByName("p3"), net->FindPoint(ObjId(ObjKind::PathPoint, 13u)));
  // The stored tree: behind x = 10 is the first cell, in front both.
  EXPECT_EQ(net->FindCell(Vector3(5, 0, 5)), net->cells()[0].get());
  // This position lies on the split plane and on the edge of both cells. A point on the plane goes
  // to the front leaf {21, 20}, where cell 21 is tried first and wins.
  EXPECT_EQ(net->FindCell(Vector3(10, 0, 5)), net->cells()[1].get()) << "the leaf's own order";
  EXPECT_EQ(net->FindCell(Vector3(15, 0, 5)), net->cells()[1].get());

  // Placements: hero on P1, Ghost unknown, Maid without point, the empty name skipped,
  // cat on an unknown network and Hero on an unknown point are listed without a point.
  ASSERT_EQ(loader.placements().size(), 4u);
  EXPECT_EQ(loader.placements()[0].entityIndex, 0);
  EXPECT_EQ(loader.StartPoint(0), turned);
  // The last placement also names Hero but has no existing point. It must not erase the point that
  // the first one gave to the same entity.
  EXPECT_EQ(GetEntityManager()->GetPoint(0), turned);
  EXPECT_EQ(loader.placements()[1].entityIndex, 1);
  EXPECT_EQ(loader.StartPoint(1), nullptr);
  EXPECT_EQ(GetEntityManager()->GetPoint(1), nullptr);
  EXPECT_EQ(loader.placements()[2].entityIndex, 2);
  EXPECT_EQ(loader.StartPoint(2), nullptr);
  EXPECT_EQ(loader.StartPoint(3), nullptr);
  EXPECT_TRUE(Logged("[SCENELOADER]: Entity Ghost not found in data base."));
  EXPECT_TRUE(Logged("[SCENELOADER]: Loading scene file: Manor.scn"));
  // One geometry object makes four steps of 25.
  EXPECT_EQ(progress, (std::vector<unsigned>{0, 25, 50, 75, 100}));
}

TEST_F(SceneLoaderTest, ProjectAndVersionChecks) {
  EXPECT_TRUE(Load(SampleScene(3), "MANOR")) << "letter case does not matter";
  EXPECT_TRUE(Load(SampleScene(3), std::nullopt)) << "no project, no check";
  EXPECT_FALSE(Load(SampleScene(3), "Cellar"));
  EXPECT_TRUE(Logged("ERROR Scene file does not belongs to current project."));
  // Two good loads came before, so this also shows that a refused load removes the previous scene
  // and does not leave it standing.
  ExpectEmpty();

  for (std::uint32_t version : {0u, 4u, 0xFFFFFFFFu}) {
    auto bytes = EncodeScene(SampleScene(3));
    // Bytes 5 to 8 hold the version, lowest byte first. For 0 and 4 the upper three become 0, and
    // for 0xFFFFFFFF they become 0xFF.
    bytes[5] = static_cast<std::uint8_t>(version);
    bytes[6] = bytes[7] = bytes[8] = static_cast<std::uint8_t>(version >> 8);
    EXPECT_FALSE(LoadBytes(bytes)) << version;
    ExpectEmpty();
  }
  EXPECT_TRUE(Logged("Invalid SCN version: 4. Current version: 3."));
  EXPECT_TRUE(Logged("Old SCN version: 0. Current version: 3.")) << "0 is below 3, then has no layout";
  EXPECT_FALSE(Logged("Invalid SCN version: 0."));

  auto bytes = EncodeScene(SampleScene(3));
  // The first five bytes are the file signature; one wrong letter is enough for a refusal.
  bytes[0] = 'X';
  EXPECT_FALSE(LoadBytes(bytes));
}

TEST_F(SceneLoaderTest, ProgressWithoutGeometry) {
  SceneData s = SampleScene(3);
  s.geometry.clear();
  ASSERT_TRUE(Load(s));
  // Without geometry there are three steps, rounded down: 100 / 3 = 33 and 200 / 3 = 66. The last
  // value still has to be exactly 100.
  EXPECT_EQ(progress, (std::vector<unsigned>{0, 33, 66, 100}));
}

TEST_F(SceneLoaderTest, EveryTruncationIsRefusedCleanly) {
  auto bytes = EncodeScene(SampleScene(3));
  // Tries each length from 0 to one byte short of the full file, so the data ends once inside each
  // field. ASSERT stops at the first bad length, which keeps the output readable.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
    ASSERT_FALSE(LoadBytes(cut)) << "cut at " << size;
    ASSERT_EQ(loader.version(), -1);
    ASSERT_EQ(loader.networks().size(), 0u);
    ASSERT_EQ(lights.directionalLights().size(), 0u);
  }
  // The same loader has refused all the shorter inputs by now and must still accept the whole one.
  EXPECT_TRUE(LoadBytes(bytes));
}

TEST_F(SceneLoaderTest, AbsurdCountsAndLongStrings) {
  // The geometry count right after the project name.
  auto bytes = EncodeScene(SampleScene(3));
  // Signature 5, version 4, string length 4 and "Manor" 5 bytes, which puts the count at offset
  // 18. A longer project name would move it.
  std::size_t countAt = 5 + 4 + 4 + 5;
  // Makes the count 4294967295, far more objects than the remaining bytes could describe.
  for (int i = 0; i < 4; ++i) bytes[countAt + i] = 0xFF;
  EXPECT_FALSE(LoadBytes(bytes));
  ExpectEmpty();

  SceneData s = SampleScene(3);
  s.project = std::string(1023, 'm');
  EXPECT_TRUE(Load(s, std::nullopt)) << "1023 bytes is the longest string";
  s.project = std::string(1024, 'm');
  EXPECT_FALSE(Load(s, std::nullopt));
  s = SampleScene(3);
  // The same limit applies to strings deep in the file. By this point geometry has already been
  // read, so the check below also covers undoing a partial load.
  s.cameras[0].depthFile = std::string(5000, 'z');
  EXPECT_FALSE(Load(s));
  ExpectEmpty();
}

TEST_F(SceneLoaderTest, BadReferencesAreSkipped) {
  SceneData s = SampleScene(3);
  auto& net = s.networks[0];
  // Corner 999 is dropped and the other three stay, so the cell remains usable.
  net.cells.push_back({22, -1, {10, 999, 11, 12}});  // a corner that does not exist
  net.cells.push_back({23, -1, {10}});               // one corner: no area
  // Node 1 is the leaf behind the plane. Its unknown cell is left out and one entry remains.
  net.tree[1].cells = {20, 4242};                    // a leaf naming a missing cell
  // The whole face goes, not just the bad corner, which leaves two faces or 6 indices.
  s.geometry[0].faces.push_back({0, 1, 77});         // a face naming a missing vertex
  ASSERT_TRUE(Load(s));
  PathNetwork* loaded = loader.networks().at(0);
  EXPECT_EQ(loaded->cells()[2]->CornerCount(), 3u);
  EXPECT_EQ(loaded->cells()[3]->CornerCount(), 1u);
  EXPECT_FALSE(loaded->cells()[3]->Contains({0, 0, 0}));
  EXPECT_EQ(loaded->tree()->nodes()[1].cells.size(), 1u);
  EXPECT_EQ(loader.GetGeometryObject(0)->indices.size(), 6u);
  EXPECT_TRUE(Logged("cell corners name points that do not exist"));

  // A split without its left child: what lies in front of it is in no cell, even where
  // a cell of the network holds it.
  s = SampleScene(3);
  s.networks[0].tree[0].left = false;
  // The flag and the list have to agree: with the left child gone, its node at the end of the list
  // must go as well.
  s.networks[0].tree.pop_back();
  ASSERT_TRUE(Load(s));
  loaded = loader.networks().at(0);
  EXPECT_EQ(loaded->FindCell(Vector3(5, 0, 5)), loaded->cells()[0].get());
  EXPECT_TRUE(loaded->cells()[1]->Contains({15, 0, 5}));
  // The tree alone decides the answer. There is no fallback to searching the cell list, although
  // cell 21 contains this position.
  EXPECT_EQ(loaded->FindCell(Vector3(15, 0, 5)), nullptr);

  s = SampleScene(3);
  // An unknown node kind refuses the entire scene, unlike the bad references above, because the
  // reader needs the kind to know what follows.
  s.networks[0].tree[1].kind = 5;
  EXPECT_FALSE(Load(s));
  EXPECT_TRUE(Logged("ERROR Invalid cell tree node kind: 5."));
}

TEST_F(SceneLoaderTest, DeepStoredTreeNeedsNoDeepStack) {
  SceneData s = SampleScene(3);
  auto& tree = s.networks[0].tree;
  tree.clear();
  // Each split has only a right child, so the tree is one chain of 200000 nodes. Reading,
  // searching or destroying it with one call per level could exhaust the stack.
  const int depth = 200000;
  for (int i = 0; i < depth; ++i) {
    SceneData::TreeNode split;
    split.kind = 0;
    // Planes start at x = 1000, so the search from x = 5 is behind each one and has to walk the
    // full chain to the leaf.
    split.point = {1000.0f + i, 0, 0};  // every position is behind: go right
    split.normal = {1, 0, 0};
    split.right = true;
    tree.push_back(split);
  }
  tree.push_back({-1, {}, {}, false, false, {20, 21}});
  ASSERT_TRUE(Load(s));
  PathNetwork* net = loader.networks().at(0);
  EXPECT_EQ(net->tree()->nodes().size(), static_cast<std::size_t>(depth + 1));
  EXPECT_EQ(net->FindCell(Vector3(5, 0, 5)), net->cells()[0].get());
  loader.Clear();  // and destroying it does not recurse either
}

TEST_F(SceneLoaderTest, ObjIdCountersAndRunTimeObjects) {
  // The counters are shared by the whole process. Without a reset, numbers left by earlier tests
  // would make the exact values below depend on test order.
  ResetObjIds();
  ASSERT_TRUE(Load(SampleScene(3)));
  EXPECT_EQ(GetObjIdTable()->Counter(ObjKind::Camera), 8u) << "raised past the loaded number";
  // The highest point number in the sample is 15, so the next free one is 16.
  EXPECT_EQ(GetObjIdTable()->Counter(ObjKind::PathPoint), 16u);
  ImageArea* area = loader.NewImageArea("Window", 0, 0, 0, 1, 1);
  // The loaded area has number 3, so a new one continues with 4 and cannot collide with it. The
  // network below goes from 5 to 6 in the same way.
  EXPECT_EQ(area->id, ObjId(ObjKind::ImageArea, 4u));
  EXPECT_EQ(loader.FindImageArea(area->id), area);
  EXPECT_EQ(loader.FindImageArea(ObjId(ObjKind::ImageArea, 3u)), loader.GetImageArea(0));
  PathNetwork* net = loader.NewPathNetwork("Upstairs");
  EXPECT_EQ(net->id(), ObjId(ObjKind::PathNetwork, 6u));
  EXPECT_TRUE(loader.RemoveImageArea(area));
  EXPECT_EQ(loader.ImageAreaCount(), 1u);
  EXPECT_TRUE(loader.RemovePathNetwork(net));
  // Removing a network that is no longer in the list returns false.
  EXPECT_FALSE(loader.RemovePathNetwork(net));
  EXPECT_TRUE(loader.RemoveGeometryObject(loader.GetGeometryObject(0)));
  EXPECT_EQ(loader.FindCamera(ObjId(ObjKind::Camera, 7u)), loader.GetCamera(0));
  EXPECT_EQ(loader.FindCamera(ObjId(ObjKind::ImageArea, 7u)), nullptr) << "kinds must match";
  // A loaded 0xFFFFFFFF does not wrap the counter back.
  ObjIdTable table;
  // A table of its own keeps this extreme number out of the shared counters.
  table.Loaded(ObjKind::PathCell, 0xFFFFFFFF);
  EXPECT_EQ(table.Counter(ObjKind::PathCell), 0u);
}

TEST_F(SceneLoaderTest, SourceTextRoundTrip) {
  for (std::uint32_t version : {1u, 2u, 3u}) {
    SceneData s = SampleScene(version);
    std::string text = FormatSceneSource(s);
    SceneData back;
    std::string error;
    ASSERT_TRUE(ParseSceneSource(text, "", &back, &error)) << error;
    // Scenes are compared through their encoded bytes, which covers all that the given version
    // stores.
    EXPECT_EQ(EncodeScene(back), EncodeScene(s)) << "version " << version;
    SceneData decoded;
    ASSERT_TRUE(DecodeScene(EncodeScene(s), &decoded).ok());
    ASSERT_TRUE(ParseSceneSource(FormatSceneSource(decoded), "", &back, &error)) << error;
    EXPECT_EQ(EncodeScene(back), EncodeScene(s)) << "dump and build again";
    // The text is compared for version 3 only. Older layouts drop fields such as autoSelect and
    // the light extras, so a decoded scene carries defaults there and may print differently, while
    // its bytes still match.
    if (version == 3) {
      EXPECT_EQ(FormatSceneSource(decoded), text);
    }
  }
  // Floats in their shortest form: 0.3, not 0.300000012.
  SceneData s = SampleScene(3);
  s.ambient = {0.3f, 0.1f, 0.35f, 1};
  EXPECT_NE(FormatSceneSource(s).find("ambient = 0.3 0.1 0.35 1\n"), std::string::npos)
      << FormatSceneSource(s);
}

TEST_F(SceneLoaderTest, MusicIsAnOptionalBlockAtTheEndThatOlderFilesLackAndReadersMayIgnore) {
  for (std::uint32_t version : {1u, 3u}) {
    SCOPED_TRACE("version " + std::to_string(version));
    SceneData s = SampleScene(version);
    const std::vector<std::uint8_t> without = EncodeScene(s);
    ASSERT_TRUE(LoadBytes(without));
    EXPECT_EQ(loader.music(), "");
    EXPECT_EQ(loader.GetCamera(0)->music, "");

    s.music = "Music/Hall.ogg";
    s.cameras[0].music = "Music/Stairs.ogg";
    const std::vector<std::uint8_t> with = EncodeScene(s);
    // The music block is purely appended: the encoding without it must be an exact prefix of the
    // one with it.
    ASSERT_TRUE(std::equal(without.begin(), without.end(), with.begin())) << "the rest of the file as before";
    ASSERT_TRUE(LoadBytes(with));
    EXPECT_EQ(loader.music(), "Music/Hall.ogg");
    EXPECT_EQ(loader.GetCamera(0)->music, "Music/Stairs.ogg");
    for (std::size_t i = 1; i < loader.CameraCount(); ++i) EXPECT_EQ(loader.GetCamera(i)->music, "");

    // Cut inside the block, or naming more cameras than the scene has: refused whole.
    for (std::size_t size = without.size() + 4; size < with.size(); ++size) {
      // Cuts begin 4 bytes past the body, where the block's tag is complete. From there on the
      // data counts as a music block and has to be whole.
      ASSERT_FALSE(LoadBytes(std::vector<std::uint8_t>(with.begin(), with.begin() + static_cast<long>(size))))
          << "cut at " << size;
      ExpectEmpty();
    }
    std::vector<std::uint8_t> tooMany = with;
    // Skips the 4-byte tag, the 4-byte string length and the scene's music name to reach the
    // number of camera entries.
    const std::size_t countAt = without.size() + 4 + 4 + s.music.size();
    // Changes the lowest byte only, from 1 to 2, while the scene has a single camera.
    tooMany[countAt] = static_cast<std::uint8_t>(s.cameras.size() + 1);
    EXPECT_FALSE(LoadBytes(tooMany));
    // Bytes after the body that are no music block are ignored, as ever.
    std::vector<std::uint8_t> other = without;
    for (char c : std::string("XTRA\1\0\0\0")) other.push_back(static_cast<std::uint8_t>(c));
    ASSERT_TRUE(LoadBytes(other));
    EXPECT_EQ(loader.music(), "");

    // The source names them and builds the same bytes.
    const std::string text = FormatSceneSource(s);
    EXPECT_NE(text.find("music = \"Music/Hall.ogg\"\n"), std::string::npos) << text;
    SceneData back;
    std::string error;
    ASSERT_TRUE(ParseSceneSource(text, "", &back, &error)) << error;
    EXPECT_EQ(EncodeScene(back), with);
  }
}

TEST_F(SceneLoaderTest, SourceTextWithObjGeometryAndBuiltTree) {
  // OBJ indices start at 1, and negative ones count back from the last vertex. With four vertices,
  // -4 -2 -1 mean vertices 1, 3 and 4, stored as 0, 2 and 3.
  WriteText("box.obj",
            "# a quad\nv 0 0 0\nv 0 0 1\nv 1 0 1\nv 1 0 0\nvn 0 1 0\nf 1//1 2//1 3//1 4//1\nf -4 -2 -1\n");
  // No network number is given, and the placement below reaches this network as number 0. "tree =
  // build" has the parser compute the tree instead of reading nodes from the text.
  std::string text =
      "format = scene\nproject = Manor\n\n[geometry]\nname = Box\nobj = box.obj\n\n"
      "[network]\nname = Grid\ntree = build\n";
  // Two rows of nine points, 10 apart: numbers 0 to 8 at z = 0 and 9 to 17 at z = 10.
  for (int z = 0; z <= 1; ++z) {
    for (int x = 0; x <= 8; ++x) {
      text += "[point]\nnumber = " + std::to_string(z * 9 + x) + "\nposition = " + std::to_string(x * 10) +
              " 0 " + std::to_string(z * 10) + "\n";
    }
  }
  // Cell x joins points from both rows; cell 0 has corners 0, 9, 10 and 1, a square from x = 0 to
  // 10. Neighbours share two points.
  for (int x = 0; x < 8; ++x) {
    text += "[cell]\ncorners = " + std::to_string(x) + " " + std::to_string(9 + x) + " " +
            std::to_string(10 + x) + " " + std::to_string(x + 1) + "\n";
  }
  text += "[placement]\nentity = Hero\nnetwork = 0\npoint = 3\n[placement]\nentity = Maid\nnetwork = none\n";
  SceneData s;
  std::string error;
  ASSERT_TRUE(ParseSceneSource(text, "", &s, &error)) << error;
  ASSERT_EQ(s.geometry[0].vertices.size(), 4u);
  EXPECT_EQ(s.geometry[0].faces.size(), 3u) << "a quad is two triangles, then one more";
  EXPECT_EQ(s.geometry[0].faces[0], (std::array<std::uint32_t, 3>{0, 1, 2}));
  EXPECT_EQ(s.geometry[0].faces[2], (std::array<std::uint32_t, 3>{0, 2, 3}));
  ASSERT_TRUE(s.networks[0].hasTree);
  EXPECT_EQ(s.networks[0].tree[0].kind, 0) << "eight cells are split";
  EXPECT_TRUE(NonConvexCells(s.networks[0]).empty());
  ASSERT_TRUE(Load(s));
  // x = 75 lies between 70 and 80, which is cell 7. The search runs through the built tree, so
  // this checks that its splits put cells on the correct side.
  EXPECT_EQ(loader.networks().at(0)->FindCell(Vector3(75, 0, 5)), loader.networks().at(0)->cells()[7].get());
  EXPECT_EQ(loader.StartPoint(0)->GetPosition(), Vector3(30, 0, 0));
  EXPECT_EQ(loader.placements()[1].entityIndex, 1);

  // Pairs a faulty source with a piece of the error it must give. The number cases matter most:
  // nan and 1e20 can be parsed as floating point but do not fit an integer field.
  struct Bad {
    const char* text;
    const char* message;
  } bad[] = {
      {"format = model\n", "format = scene"},
      {"format = scene\n[cell]\ncorners = 1 2 3\n", "before any [network]"},
      {"format = scene\n[camera]\nname = A\nzoom = 2\n", "unknown key 'zoom'"},
      {"format = scene\n[geometry]\nobj = missing.obj\n", "cannot open OBJ file"},
      {"format = scene\n[area]\nlow = 0 0\nhigh = 1\n", "'high' takes 2 values"},
      {"format = scene\n[light]\nrange = far\n", "'far' is not a number"},
      {"format = scene\nversion = 4\n", "version is 1, 2 or 3"},
      {"format = scene\n[network]\n[cell]\ncorners = 0 nan 2\n", "'corners' must be an integer"},
      {"format = scene\n[area]\ncamera = 1e20\nlow = 0 0\nhigh = 1 1\n", "'camera' must be an integer"},
      {"format = scene\n[geometry]\nvertices = 0 0 0\nfaces = 0 0 0.5\n", "'faces' must be an integer"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(ParseSceneSource(b.text, "", &s, &error)) << b.text;
    EXPECT_NE(error.find(b.message), std::string::npos) << error;
  }
}

TEST_F(SceneLoaderTest, TextDocuments) {
  // The count of 2 limits what is read, so the third camera is ignored although it is in the list.
  WriteText("Hall.cam",
            "[\n .VERSION 1\n .SCENECAMERAS 2\n .CAMERAS (\n"
            "  [ .NAME Door .POSITION ( 1 2 3 ) .ROTATION ( 90 0 0 ) .FOV 45.0 .FARCLIP 5000.0\n"
            "    .RENDERFILENAME \"C:\\Art\\Door.png\" .ZBUFFERFILENAME \"C:\\Art\\Door.zbf\" ]\n"
            "  [ .NAME Stairs .POSITION ( 0 0 0 ) .ROTATION ( 30 40 50 ) .FOV 60.0 ]\n"
            "  [ .NAME Ignored ]\n ) ]\n");
  // The second face names vertex 9 of a mesh with three vertices, and the second light has a type
  // the loader does not know.
  WriteText("Hall.geo",
            "[\n .VERSION 1\n .GEOMETRYOBJECTS 1\n .SCENELIGHTS 3\n .LIGHTS (\n"
            "  [ .NAME Sun .TYPE FREEDIRECT .POSITION ( 1 2 3 ) .ROTATION ( 0 0 1 90.0 ) .COLOR ( 255 0 51 ) "
            ".RANGE 10.0 ]\n"
            "  [ .NAME Spot .TYPE spot ]\n"
            "  [ .NAME Bulb .TYPE omni .ROTATION ( 0 0 0 ) ]\n )\n"
            " .OBJECTS (\n  [ .NAME Floor .NUMVERTICES 3 .NUMFACES 2\n"
            "    .VERTICES ( 0 0 0 0 10 0 10 10 5 ) .FACES ( 0 1 2 0 2 9 ) ]\n ) ]\n");
  ASSERT_TRUE(loader.LoadTextScene("Hall.cam", "Hall.geo"));
  EXPECT_EQ(loader.version(), 0);
  ASSERT_EQ(loader.CameraCount(), 2u);
  const SceneCamera* door = loader.GetCamera(0);
  EXPECT_EQ(door->position, Vector3(1, 3, 2)) << "y and z exchanged";
  EXPECT_FLOAT_EQ(door->farClip, 5000);
  EXPECT_FLOAT_EQ(door->nearClip, 1) << "default kept";
  EXPECT_EQ(door->renderFile, "Door.png") << "the file name part, in the document's folder";
  EXPECT_EQ(door->depthFile, "Door.zbf");
  // Rotation (90, 0, 0) is Rx(0): no turn at all.
  EXPECT_NEAR(door->angle, 0, 1e-5);
  const SceneCamera* stairs = loader.GetCamera(1);
  // The document's (30, 40, 50) is passed on as 40, -50 and 90 - 30 = 60 degrees. The angles
  // differ from one another so that a swapped or unnegated one shows up.
  Quaternion q = Quaternion::FromEuler(DegToRad(40), DegToRad(-50), DegToRad(60));
  EXPECT_FLOAT_EQ(stairs->angle, q.Angle());
  EXPECT_EQ(stairs->axis, q.Axis());
  // The documents hold no object numbers, so the loader has to give each camera an id of its own.
  EXPECT_NE(door->id, stairs->id);

  ASSERT_EQ(loader.LightCount(), 2u) << "the spot is an unknown type";
  EXPECT_TRUE(Logged("Unknown light type: spot"));
  Light* sun = loader.GetLight(0);
  EXPECT_EQ(sun->GetType(), kLightDirectional);
  // Colour parts run from 0 to 255 in the document: 51 / 255 = 0.2. Alpha is not given and becomes
  // 1.
  EXPECT_EQ(sun->GetColour(), Colour(1, 0, 0.2f, 1));
  EXPECT_EQ(sun->GetFrame()->GetMatrix().GetTranslation(), Vector3(1, 3, 2));
  EXPECT_FLOAT_EQ(sun->GetRange(), 10);
  EXPECT_EQ(loader.GetLight(1)->GetType(), kLightPoint);

  ASSERT_EQ(loader.GeometryObjectCount(), 1u);
  const GeometryObject* floor = loader.GetGeometryObject(0);
  EXPECT_EQ(floor->positions[2], Vector3(10, 5, 10));
  EXPECT_EQ(floor->indices.size(), 3u) << "the face naming vertex 9 is dropped";
  // The total stays at the 2 faces the document declares, even though only one of them reached the
  // index list.
  EXPECT_EQ(loader.faceCount(), 2u);
  EXPECT_EQ(loader.vertexCount(), 3u);

  // The camera document is examined before the geometry one, so rows that test geometry errors
  // need a valid camera text.
  struct Bad {
    const char* camera;
    const char* geometry;
    const char* message;
  } bad[] = {
      {"[ .VERSION 2 .CAMERAS ( ) ]", "[ .VERSION 1 ]", "Invalid CAM version: 2. Current version: 1."},
      {"[ .CAMERAS ( ) ]", "[ ]", "Failed to read the fbs node: .VERSION"},
      {"[ .VERSION 1 ]", "[ ]", "Node .CAMERAS not found in file."},
      {"[ .VERSION 1 .CAMERAS ( ) ]", "[ .VERSION 1 .OBJECTS ( ) ]", "Node .LIGHTS not found in file."},
      {"[ .VERSION 1 .CAMERAS ( ) ]", "[ .VERSION 1 .LIGHTS ( ) ]", "Node .OBJECTS not found in file."},
      {"[ .VERSION 1 .CAMERAS ( ) ]", "[ .VERSION 3 ]", "Invalid GEO version: 3. Current version: 1."},
      {"[ .VERSION 1 .CAMERAS ( ) ]", "\"open", "Failed to read the fbs file."},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(loader.LoadTextSceneFromMemory(b.camera, b.geometry, "x.cam")) << b.message;
    EXPECT_TRUE(Logged(b.message)) << b.message;
    // The first row follows a successful load of two cameras, which must be gone after the
    // failure.
    EXPECT_EQ(loader.CameraCount(), 0u);
  }
  // Version 0 documents are accepted with a log line and need none of the lists that version 1
  // requires. This differs from the binary format, where 0 is refused.
  EXPECT_TRUE(loader.LoadTextSceneFromMemory("[ .VERSION 0 ]", "[ .VERSION 0 ]", "x.cam"));
  EXPECT_TRUE(Logged("Old CAM version: 0. Current version: 1."));
  EXPECT_TRUE(Logged("Old GEO version: 0. Current version: 1."));
}

// With an engine running, geometry becomes engine triangle lists and lights live in the
// engine's light set until the scene is cleared.
TEST(SceneLoaderEngine, GeometryAndLightsGoToTheEngine) {
  auto* engine = static_cast<NullEngine*>(CreateModule<Engine, NullEngine>(nullptr, nullptr));
  ASSERT_TRUE(engine->InitEngine(EngineSettings{}));
  {
    // No light set is given, so the lights go to the engine. The surrounding block destroys the
    // loader before the engine is stopped, while that set is still there.
    SceneLoader loader;
    ASSERT_TRUE(loader.LoadSceneFromMemory(EncodeScene(SampleScene(3)), "Manor.scn", std::nullopt));
    VertexBuffer* buffer = loader.GetGeometryObject(0)->buffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetPrimitiveType(), kTriangleList);
    EXPECT_EQ(buffer->GetVertexCount(), 4);
    // Two faces of three indices each; the four vertices are shared and not repeated per face.
    EXPECT_EQ(buffer->GetIndexCount(), 6);
    EXPECT_EQ(buffer->GetVertexPosition(3), Vector3(10, 5, -10));
    LightSet* set = engine->GetLights();
    // The sample holds three lights, but the one of unknown type never reaches the engine.
    EXPECT_EQ(set->directionalLights().size(), 1u);
    EXPECT_EQ(set->pointLights().size(), 1u);
    loader.Clear();
    EXPECT_EQ(set->directionalLights().size() + set->pointLights().size(), 0u) << "handed back on Clear";
    // Loaded again so that the loader is destroyed with lights still registered, which tests the
    // destructor separately from Clear.
    ASSERT_TRUE(loader.LoadSceneFromMemory(EncodeScene(SampleScene(3)), "Manor.scn", std::nullopt));
  }
  EXPECT_EQ(engine->GetLights()->pointLights().size(), 0u) << "and when the loader goes";
  engine->StopEngine();
  ReleaseModule<Engine>();
}

// The demo's farm yard as qmtool built it into the game folder: walking round the
// haystack from one side to the other takes a search.
TEST_F(SceneLoaderTest, DemoFarmYard) {
  const std::string file = std::string(QM_GAME_DIR) + "/Scenes/Farm.scn";
  CreateVfs();
  GetVfs()->AllowPlayerName(file);  // as a scene named on the command line
  if (!std::ifstream(file)) GTEST_SKIP() << "the demo scenes are not built";
  // Farmer is not among the fixture's records. Both names must be known before the load, since
  // placements of unknown entities are dropped and two are expected.
  std::vector<EntityRecord> records(2);
  records[0].name = "Hero";
  records[1].name = "Farmer";
  ASSERT_TRUE(GetEntityManager()->LoadFromMemory(EntityManager::Encode(records)));
  ASSERT_TRUE(loader.LoadScene(file, "Demo"));
  EXPECT_EQ(progress.back(), 100u);
  ASSERT_EQ(loader.placements().size(), 2u);
  EXPECT_EQ(loader.StartPoint(0)->name(), "Gate");
  PathNetwork* yard = loader.networks().at(0);
  ASSERT_NE(yard->tree(), nullptr) << "the tree is stored in the file";
  // Neighbour links between cells are computed here, before the path search.
  yard->ComputeNeighbours();
  std::vector<Vector3> path;
  ASSERT_TRUE(yard->FindPath({250, 0, 150}, {550, 0, 150}, &path));
  // More than two points means the route has at least one bend. A straight line at z = 150 would
  // run through the haystack, which covers x 300 to 500 and z 100 to 200.
  ASSERT_GT(path.size(), 2u);
  for (const Vector3& p : path) {
    // The box is shrunk by half a unit on each side, so path points may lie on the haystack's
    // edges and corners.
    bool inHaystack = p.x > 300.5f && p.x < 499.5f && p.z > 100.5f && p.z < 199.5f;
    EXPECT_FALSE(inHaystack) << p.x << ", " << p.z;
  }
}

}  // namespace
