// The scene manager's test bench: an engine that draws nothing but projects exactly
// like the OpenGL driver (its cameras are the driver's, whose matrices are pure math),
// a model store that hands out empty model instances, an entity the test moves by hand,
// and small scene files written with the project's own encoders.
#pragma once

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/module.h"
#include "databases/entity_manager.h"
#include "models/clump.h"
#include "render/null_engine.h"
#include "render/opengl/gl_resources.h"
#include "support/test_directory.h"
#include "world/depth_file.h"
#include "world/game_scene_manager.h"
#include "world/scene_data.h"

namespace scene_test {

// gluProject with the driver camera's own matrices (column-major, z mirrored).
inline Vector3 Project(const Camera& camera, const Vector3& world, double width, double height) {
  std::array<double, 16> view, projection;
  // The cast to a reference throws std::bad_cast for any other kind of camera, so the camera must
  // come from a driver that creates CameraOpenGL.
  dynamic_cast<const CameraOpenGL&>(camera).ComputeMatrices(&view, &projection);
  const double in[4] = {world.x, world.y, -world.z, 1};
  double eye[4], clip[4];
  for (int r = 0; r < 4; ++r) {
    eye[r] = 0;
    // Column-major storage puts row r, column c at c * 4 + r: row 1, column 2 is element 9.
    for (int c = 0; c < 4; ++c) eye[r] += view[static_cast<std::size_t>(c * 4 + r)] * in[c];
  }
  for (int r = 0; r < 4; ++r) {
    clip[r] = 0;
    for (int c = 0; c < 4; ++c) clip[r] += projection[static_cast<std::size_t>(c * 4 + r)] * eye[c];
  }
  // With w at zero the divisions below have no result, so a default vector is returned.
  if (clip[3] == 0) return {};
  // Maps -1..1 to pixels: an x of 0.5 on a 640 wide screen gives (0.5 + 1) / 2 * 640 = 480.
  const double x = (clip[0] / clip[3] + 1) / 2 * width, y = (clip[1] / clip[3] + 1) / 2 * height;
  // Screen y runs down while the projected y runs up, so 1 becomes row 0. Depth is mapped to 0..1.
  return {static_cast<float>(x), static_cast<float>(height - y),
          static_cast<float>((clip[2] / clip[3] + 1) / 2)};
}

class ProjectingDriver : public NullDriver {
 public:
  // Remembers the engine for its size; before this call ProjectToScreen gives a default vector.
  // The size is read again at each projection, so it is not cached here.
  bool Start(Engine& engine, const EngineSettings&, DriverCaps*) override {
    engine_ = &engine;
    return true;
  }
  void ProjectToScreen(Vector3* screen, const Vector3& world, Camera* camera) override {
    *screen =
        camera && engine_ ? Project(*camera, world, engine_->GetWidth(), engine_->GetHeight()) : Vector3{};
  }
  // Project depends on this type, as it casts the camera back to CameraOpenGL.
  std::unique_ptr<Camera> CreateCamera(Engine&) override { return std::make_unique<CameraOpenGL>(); }

 private:
  Engine* engine_ = nullptr;
};

class ProjectingEngine : public Engine {
 public:
  // Reports OpenGL although nothing is drawn, so code that asks for the driver type sees the one
  // whose projection is copied.
  ProjectingEngine() : Engine(std::make_unique<ProjectingDriver>()) { SetDriverType(DriverType::OpenGL); }
  // The driver's count of each kind of primitive drawn.
  std::map<std::string, int>& draws() { return static_cast<ProjectingDriver&>(GetDriver()).draws; }
};

// Owns each clump it hands out, keyed by the raw pointer the caller holds, so releasing one is an
// erase and destroys it. A pointer it does not know is ignored.
class TestModelStore : public ModelStore {
 public:
  // Lets a test see which clumps still exist without reaching the store. It is shared by the
  // class, so only one store may live at a time, and it is null when there is none.
  static inline std::map<Clump*, std::unique_ptr<Clump>>* live = nullptr;
  explicit TestModelStore(Engine& engine) : engine_(engine) { live = &clumps_; }
  ~TestModelStore() override { live = nullptr; }
  // Names containing "missing" do not load.
  Clump* LoadModel(const std::string& name) override {
    if (name.find("missing") != std::string::npos) return nullptr;
    auto clump = std::make_unique<Clump>(&engine_);
    clump->AddNode(0, std::make_unique<ModelNode>(&engine_));
    // Taken before the move, which leaves clump empty.
    Clump* raw = clump.get();
    clumps_[raw] = std::move(clump);
    return raw;
  }
  Animation* LoadAnimation(const std::string&) override { return nullptr; }
  void ReleaseAnimation(Animation*) override {}
  void ReleaseClump(Clump* clump) override { clumps_.erase(clump); }
  void UpdateModels() override {}
  void UpdateModels(float) override {}
  void Clear() override { clumps_.clear(); }

 private:
  Engine& engine_;
  std::map<Clump*, std::unique_ptr<Clump>> clumps_;
};

// An entity with a model instance of its own, on screen while active, whose state and
// position the test sets.
class TestEntity : public Entity {
 public:
  // Needs the engine module, so entities can be created only once the fixture has made the engine.
  TestEntity() { clump_.AddNode(0, std::make_unique<ModelNode>(GetEngine())); }
  // Null while inactive, so callers must check it. The clump itself stays, and MoveTo works on it
  // in either state.
  Clump* GetClump() const override { return active_ ? const_cast<Clump*>(&clump_) : nullptr; }
  bool IsOnScreen() const override { return active_; }
  void Activate() override {
    active_ = true;
    state_ = kEntityIdle;
    // Takes over the point's whole matrix; without a point the entity stays where it last was.
    if (point_) clump_.GetNode()->SetMatrix(point_->node());
  }
  void Deactivate() override {
    active_ = false;
    state_ = kEntityInactive;
  }
  void SetState(int state) { state_ = state; }
  void MoveTo(const Vector3& p) { clump_.GetNode()->SetPosition(p); }

 private:
  Clump clump_{GetEngine()};
};

// Names the files from the number: 3 gives Scenes/Cam3.png and Scenes/Cam3.zbf. It only fills in
// the paths; WriteBackground and WriteDepth create the files.
inline SceneData::Camera MakeCamera(std::uint32_t number, Vector3 position, float fovDegrees = 90,
                                    float farClip = 10000) {
  SceneData::Camera c;
  c.number = number;
  c.name = "Cam" + std::to_string(number);
  c.position = position;
  c.fieldOfView = fovDegrees;
  c.nearClip = 10;
  c.farClip = farClip;
  c.renderFile = "Scenes/Cam" + std::to_string(number) + ".png";
  c.depthFile = "Scenes/Cam" + std::to_string(number) + ".zbf";
  return c;
}

// A 2 x 1 row of 100-unit cells along x: cell 0 (x 0..100) and cell 1 (x 100..200).
inline SceneData::Network TwoCells(std::int32_t camera0, std::int32_t camera1) {
  SceneData::Network n;
  n.number = 0;
  n.name = "Floor";
  const float xs[] = {0, 100, 200};
  // Numbers run over z first, then x, so a point's number is 2 * column + row. The cells' corner
  // lists rely on this order.
  std::uint32_t id = 0;
  for (float x : xs) {
    for (float z : {0.0f, 100.0f}) {
      SceneData::Point p;
      p.number = id++;
      p.name = "P" + std::to_string(p.number);
      p.position = {x, 0, z};
      n.points.push_back(p);
    }
  }
  // Points: 0 (0,0) 1 (0,100) 2 (100,0) 3 (100,100) 4 (200,0) 5 (200,100).
  n.cells.push_back({0, camera0, {0, 1, 3, 2}});
  // Corners go round the edge: (100,0), (100,100), (200,100), (200,0). Points 2 and 3 also belong
  // to cell 0, which makes the two cells neighbours.
  n.cells.push_back({1, camera1, {2, 3, 5, 4}});
  return n;
}

inline void WriteScene(const std::string& path, const SceneData& scene) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  qmtest::WriteBytes(path, EncodeScene(scene));
}

inline void WriteDepth(const std::string& path, int width, int height, float value, float version = 1.0f) {
  DepthImage depth;
  depth.width = width;
  depth.height = height;
  depth.values.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), value);
  auto bytes = EncodeDepthFile(depth);
  // Overwrites the first four bytes of the encoded file, where the version is stored as a float,
  // so a test can write a file with another version. memcpy avoids any demand on the buffer's
  // alignment.
  std::memcpy(bytes.data(), &version, sizeof version);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  qmtest::WriteBytes(path, bytes);
}

inline void WriteBackground(const std::string& path, int width = 640, int height = 480) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Widened before multiplying, so a large size does not overflow int. The fill of 128 includes
  // alpha.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 128);
  SavePngRgba(path, width, height, rgba.data());
}

// Log, VFS, the projecting engine with the test model store, an entity manager of
// TestEntity records, and a scene manager that accepts project "Test".
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::StartLogAndVfs();
    // The factory is in place before the engine is created and initialised, so model stores made
    // for it are TestModelStore.
    SetModelStoreFactory(
        [](Engine& e) -> std::unique_ptr<ModelStore> { return std::make_unique<TestModelStore>(e); });
    // Drops an engine left by an earlier test before its replacement is made.
    ReleaseModule<Engine>();
    engine = static_cast<ProjectingEngine*>(CreateModule<Engine, ProjectingEngine>(nullptr, nullptr));
    engine->InitEngine(EngineSettings{});
    entities = &CreateEntityManager(modules);
    // Must come before any records are loaded, because GetEntity casts to TestEntity without
    // checking.
    entities->SetEntityFactory([] { return std::make_unique<TestEntity>(); });
    scenes = std::make_unique<GameSceneManager>();
    scenes->SetProjectName("Test");
    scenes->SetProgressReporter([this](int p) { progress.push_back(p); });
  }
  void TearDown() override {
    // Taken down against the order of creation: the scene manager uses the entities, and their
    // clumps were made with the engine, so the engine goes after both. The log goes last.
    scenes.reset();
    modules.ReleaseAll();
    ReleaseModule<Engine>();
    SetModelStoreFactory(nullptr);
    ReleaseVfs();
    ReleaseLog();
  }
  // Sends the records through the real encoder and loader. The ASSERT leaves only this helper, so
  // a caller that must stop on failure has to check for it.
  void LoadEntities(const std::vector<std::string>& names) {
    std::vector<EntityRecord> records;
    for (const auto& n : names) records.push_back({n, {}, n + ".qmm", 1, {}, "", 1});
    ASSERT_TRUE(entities->LoadFromMemory(EntityManager::Encode(records)));
  }
  TestEntity* GetEntity(int i) { return static_cast<TestEntity*>(entities->Get(i)); }
  SceneData BaseScene() {
    SceneData s;
    s.project = "Test";
    s.ambient = {0.25f, 0.25f, 0.25f, 1};
    return s;
  }

  // Declared first and so destroyed last, after the other members are gone.
  qmtest::TestDirectory directory;
  ModuleStack modules;
  // Neither this pointer nor entities owns its object; both are invalid once TearDown has released
  // the modules.
  ProjectingEngine* engine = nullptr;
  EntityManager* entities = nullptr;
  std::unique_ptr<GameSceneManager> scenes;
  std::vector<int> progress;
};

}  // namespace scene_test
