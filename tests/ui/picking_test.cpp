// Which entity the cursor's pick ray finds, with the demo's character and its
// collision model on the engine that draws nothing: that driver unprojects a pixel to
// the ray along +z from (x, y, 0), in front of a camera at the origin looking down +z.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/module.h"
#include "core/vfs.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "models/clump.h"
#include "models/collision_model.h"
#include "models/headless_engine.h"
#include "models/model_dictionary.h"
#include "ui/user_interface.h"
#include "world/game_entity.h"
#include "world/game_scene_manager.h"
#include "world/project.h"

namespace {

constexpr int kX = 10, kY = 10;

class PickingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateVfs(VfsNames::Any);  // the demo's built models
    CreateAnimationDatabase(modules);
    RegisterModel3DDictionary();
    engine = StartHeadlessEngine();
    EntityServices services;
    services.engine = engine;
    services.animations = GetAnimationDatabase();
    InstallGameEntities(entities, services);
    scenes = &CreateGameSceneManager(modules);
  }
  void TearDown() override {
    ui.reset();
    entities.DeactivateAll();
    entities.Clear();
    ReleaseModule<Engine>();
    modules.ReleaseAll();
    ReleaseVfs();
  }

  // Active entities named after the cases, each with its bounding sphere's centre at
  // (kX + side, kY, depth), side and depth in units of the character's radius.
  struct Placed {
    const char* name;
    float depth;
    float side = 0;
    bool pickable = true;
    bool owned = false;
  };
  void Place(const std::vector<Placed>& placed) {
    std::vector<EntityRecord> records;
    for (const Placed& p : placed)
      records.push_back(
          {p.name, {}, std::string(QM_GAME_DIR) + "/Models/Hero.qmm", p.pickable ? 1u : 0u, {}, "", 1});
    ASSERT_TRUE(entities.LoadFromMemory(EntityManager::Encode(records)));
    for (std::size_t i = 0; i < placed.size(); ++i) {
      const int index = static_cast<int>(i);
      entities.Activate(index);
      Clump* clump = entities.GetClump(index);
      ASSERT_NE(clump, nullptr) << "the demo character is missing (build demo_models)";
      ASSERT_NE(clump->GetCollisionModel(), nullptr);
      const Sphere sphere = clump->GetBoundingSphere();
      ASSERT_GT(sphere.radius, 0.0f);
      const Vector3 offset = sphere.centre - clump->GetNode()->GetPosition();
      Matrix place;
      place.SetTranslation(Vector3{kX + placed[i].side * sphere.radius, kY, placed[i].depth * sphere.radius} -
                           offset);
      clump->GetNode()->SetMatrix(place);
      if (placed[i].owned) entities.SetOwner(index, "Somebody");
    }
    ui = std::make_unique<UserInterface>(*engine, project, 640, 480);
    ui->SetServices({&entities, scenes, nullptr});
  }
  std::string Picked() {
    bool fromInventory = true;
    const int entity = ui->EntityAt(kX, kY, &fromInventory);
    EXPECT_FALSE(fromInventory);
    return entity >= 0 ? entities.GetName(entity) : "none";
  }
  float Radius(int entity) { return entities.GetClump(entity)->GetBoundingSphere().radius; }

  ModuleStack modules;
  Engine* engine = nullptr;
  EntityManager entities;
  GameSceneManager* scenes = nullptr;
  Project project;
  std::unique_ptr<UserInterface> ui;
};

TEST_F(PickingTest, TheNearestActivePickableUnownedEntityInFrontOfTheCameraIsPicked) {
  // The one behind holds the ray's start inside its sphere, so only the look
  // direction rules it out.
  Place({{"Far", 9},
         {"Near", 4},
         {"Behind", -0.05f},
         {"Unpickable", 3, 0, false},
         {"Owned", 2.5f, 0, true, true},
         {"Beside", 2, 50},
         {"AlsoNear", 4}});
  Clump* behind = entities.GetClump(entities.Find("Behind"));
  const Segment ray{{kX, kY, 0}, {kX, kY, 1}};
  float distance = 0;
  ASSERT_TRUE(ray.IntersectSphere(behind->GetBoundingSphere(), &distance) &&
              behind->GetCollisionModel()->IsHitBy(ray))
      << "the ray starts inside the one behind";
  EXPECT_EQ(Picked(), "Near") << "on equal distances the first in manager order";
  entities.Deactivate(entities.Find("Near"));
  EXPECT_EQ(Picked(), "AlsoNear");
  entities.Deactivate(entities.Find("AlsoNear"));
  EXPECT_EQ(Picked(), "Far");
}

TEST_F(PickingTest, ARayThroughTheBoundingSphereThatMissesTheCollisionModelPicksNothing) {
  Place({{"Grazed", 4}});
  Clump* clump = entities.GetClump(0);
  const float radius = clump->GetBoundingSphere().radius;
  ASSERT_GT(clump->GetCollisionModel()->GetPrimitiveCount(), 0);
  // Somewhere inside the sphere's rim the body is not: move the character sideways
  // until the ray only grazes its sphere.
  const Matrix start = clump->GetNode()->GetMatrix();
  const Segment ray{{kX, kY, 0}, {kX, kY, 1}};
  bool found = false;
  for (int step = 1; step < 50 && !found; ++step) {
    Matrix place = start;
    place.SetTranslation(start.GetTranslation() + Vector3{radius * static_cast<float>(step) / 50, 0, 0});
    clump->GetNode()->SetMatrix(place);
    float distance = 0;
    found = ray.IntersectSphere(clump->GetBoundingSphere(), &distance) &&
            !clump->GetCollisionModel()->IsHitBy(ray);
  }
  ASSERT_TRUE(found) << "the character fills its bounding sphere";
  EXPECT_EQ(Picked(), "none");
}

}  // namespace
