#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "core/binary_reader.h"
#include "core/module.h"
#include "databases/animation_database.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "databases/string_manager.h"
#include "support/test_directory.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class Databases : public ::testing::Test {
 protected:
  void SetUp() override { qmtest::StartLogAndVfs(); }
  qmtest::TestDirectory dir;
  void TearDown() override {
    modules.ReleaseAll();
    ReleaseVfs();
    ReleaseLog();
  }
  ModuleStack modules;
};

std::vector<StringRecord> SampleStrings() {
  return {{"UIVB01", "look"}, {"UIVB02", "walk to"}, {"ENGU01", "Guard"}, {"UIVB03", ""}};
}

std::vector<EntityRecord> SampleEntities() {
  EntityRecord guard{
      "Guard", TextRef::FromId("ENGU01"), "Actors/Guard.qmm", 1, {1, 0.5f, 0.25f, 1}, "Gfx/guard.png", 1};
  EntityRecord key{"Key", TextRef::FromId("ENKY01"), "", 2, {}, "", 2};
  EntityRecord guard2{"guard", TextRef::FromId("ENGU02"), "", 1, {}, "", 1};
  return {guard, key, guard2};
}

std::vector<AnimationSet> SampleAnimations() {
  return {
      {"Actors/Man.qmm",
       {{"IDLE", "Anims/idle.anm", true}, {"WALK", "Anims/walk.anm", true}, {"idle", "Anims/x.anm", false}}},
      {"Actors/Guard.qmm", {}}};
}

std::vector<ScriptRecord> SampleScripts() {
  return {{kScriptScene, "Hall", "Hall.sc"},   {kScriptLook, "Guard", "Guard_look.sc"},
          {kScriptLook, "GUARD", "second.sc"}, {kScriptVerbDefault, "LOOK", "Default_look.sc"},
          {kScriptTalk, "", "empty_name.sc"},  {9, "Other", "other.sc"}};
}

// Every database refuses every proper prefix of a valid file and keeps nothing.
struct Format {
  const char* name;
  Bytes valid;
  std::function<bool(const Bytes&)> load;  // true when loaded
  std::function<bool()> empty;             // true when no half-built state remains
};

TEST_F(Databases, EveryTruncationIsRefusedCleanly) {
  StringManager strings;
  EntityManager entities;
  AnimationDatabase animations;
  ScriptDatabase scripts;
  const Format formats[] = {
      {"strings", StringManager::Encode(SampleStrings()),
       [&](const Bytes& b) {
         qmtest::WriteBytes("t.fli", b);
         return strings.Open("t.fli");
       },
       [&] { return strings.sections().empty() && strings.path().empty(); }},
      {"entities", EntityManager::Encode(SampleEntities()),
       [&](const Bytes& b) { return entities.LoadFromMemory(b); }, [&] { return entities.Count() == 0; }},
      {"animations", AnimationDatabase::Encode(SampleAnimations()),
       [&](const Bytes& b) { return animations.LoadFromMemory(b); },
       [&] { return animations.sets().empty(); }},
      {"scripts", ScriptDatabase::Encode(SampleScripts()),
       [&](const Bytes& b) {
         qmtest::WriteBytes("Scripts.sdb", b);
         return scripts.OpenDatabase("Scripts.sdb");
       },
       [&] { return scripts.records().empty(); }},
  };
  for (const Format& f : formats) {
    ASSERT_TRUE(f.load(f.valid)) << f.name << ": the valid file loads";
    for (std::size_t n = 0; n < f.valid.size(); ++n) {
      Bytes cut(f.valid.begin(), f.valid.begin() + static_cast<std::ptrdiff_t>(n));
      // The string database's texts lie after the index, so a cut inside them is
      // caught by the offsets check.
      EXPECT_FALSE(f.load(cut)) << f.name << " cut at " << n << " of " << f.valid.size();
      EXPECT_TRUE(f.empty()) << f.name << " cut at " << n << " left state behind";
    }
  }
}

TEST_F(Databases, ADamagedFileIsNamedInItsMessage) {
  StringManager strings;
  EntityManager entities;
  AnimationDatabase animations;
  ScriptDatabase scripts;
  const struct {
    const char* file;
    Bytes bytes;
    std::function<bool(const std::string&)> load;
    const char* message;
  } cases[] = {
      {"Text.fli", StringManager::Encode(SampleStrings()), [&](const std::string& p) { return strings.Open(p); },
       "[STRING_MANAGER]: ERROR The FLI file is damaged. (Text.fli)\r\n"},
      {"Entities.edb", EntityManager::Encode(SampleEntities()),
       [&](const std::string& p) { return entities.Load(p); },
       "[ENTITY_MANAGER]: ERROR: The entity data base file is damaged. (Entities.edb)\r\n"},
      {"Anims.adb", AnimationDatabase::Encode(SampleAnimations()),
       [&](const std::string& p) { return animations.Load(p); },
       "[BDD_ANIMS]: ERROR: The animation data base file is damaged. (Anims.adb)\r\n"},
      {"Scripts.sdb", ScriptDatabase::Encode(SampleScripts()),
       [&](const std::string& p) { return scripts.OpenDatabase(p); },
       "[SCRIPT_MANAGER]: ERROR The script data base file is damaged. (Scripts.sdb)\r\n"},
  };
  for (const auto& c : cases) {
    Bytes half(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(c.bytes.size() / 2));
    qmtest::WriteBytes(c.file, half);
    qmtest::ClearLogText();
    EXPECT_FALSE(c.load(c.file)) << c.file;
    EXPECT_NE(qmtest::LogText().find(c.message), std::string::npos) << qmtest::LogText();
  }
}

TEST_F(Databases, WrongMagicAndVersion2AreRefusedWithTheirMessages) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::size_t magicSize;
    std::function<bool(const Bytes&)> load;
    const char* magicMessage;
    const char* versionMessage;
  };
  StringManager strings;
  EntityManager entities;
  AnimationDatabase animations;
  ScriptDatabase scripts;
  Case cases[] = {
      {"strings", StringManager::Encode(SampleStrings()), 5,
       [&](const Bytes& b) {
         qmtest::WriteBytes("t.fli", b);
         return strings.Open("t.fli");
       },
       "[STRING_MANAGER]: ERROR Not a valid FLI file.",
       "[STRING_MANAGER]: ERROR The version of the file is not valid."},
      {"entities", EntityManager::Encode(SampleEntities()), 11,
       [&](const Bytes& b) { return entities.LoadFromMemory(b); },
       "[ENTITY_MANAGER]: ERROR: The file is not a valid EDB file.",
       "[ENTITY_MANAGER]: ERROR: The version of the file is not valid."},
      {"animations", AnimationDatabase::Encode(SampleAnimations()), 11,
       [&](const Bytes& b) { return animations.LoadFromMemory(b); },
       "[BDD_ANIMS]: ERROR: The file is not a valid ADB file.",
       "[BDD_ANIMS]: ERROR: The version of the file is not valid."},
      {"scripts", ScriptDatabase::Encode(SampleScripts()), 11,
       [&](const Bytes& b) { return scripts.OpenFromMemory(b); },
       "[SCRIPT_MANAGER]: ERROR The file is not a valid",
       "[SCRIPT_MANAGER]: The version of the file is not valid."},
  };
  for (Case& c : cases) {
    Bytes badMagic = c.bytes;
    badMagic[c.magicSize - 1] ^= 0x20;
    qmtest::ClearLogText();
    EXPECT_FALSE(c.load(badMagic)) << c.name;
    EXPECT_NE(qmtest::LogText().find(c.magicMessage), std::string::npos) << c.name << "\n"
                                                                         << qmtest::LogText();

    Bytes version2 = c.bytes;
    version2[c.magicSize] = 2;
    qmtest::ClearLogText();
    EXPECT_FALSE(c.load(version2)) << c.name;
    EXPECT_NE(qmtest::LogText().find(c.versionMessage), std::string::npos) << c.name << "\n"
                                                                           << qmtest::LogText();
  }
  EXPECT_TRUE(scripts.records().empty());
  EXPECT_EQ(entities.Count(), 0);
}

// A count the rest of the file cannot hold is refused before anything is allocated;
// a text of 1024 bytes (512 in the script database) is refused.
TEST_F(Databases, AbsurdCountsAndLongTextsAreRefused) {
  auto withCount = [](std::string_view magic, std::uint32_t count) {
    BinaryWriter w;
    w.Raw(magic);
    w.U32(1);
    w.U32(count);
    return w.bytes();
  };
  StringManager strings;
  EntityManager entities;
  AnimationDatabase animations;
  ScriptDatabase scripts;
  for (std::uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu, 1000000u}) {
    qmtest::WriteBytes("t.fli", withCount("QMFLI", count));
    EXPECT_FALSE(strings.Open("t.fli")) << count;
    EXPECT_FALSE(entities.LoadFromMemory(withCount("QMENTITYBDD", count))) << count;
    EXPECT_FALSE(animations.LoadFromMemory(withCount("QMANIMATBDD", count))) << count;
    EXPECT_FALSE(scripts.OpenFromMemory(withCount("QMSCRIPTBDD", count))) << count;
  }

  std::vector<EntityRecord> longName = SampleEntities();
  longName[1].icon = std::string(1024, 'x');
  EXPECT_FALSE(entities.LoadFromMemory(EntityManager::Encode(longName)));
  longName[1].icon = std::string(1023, 'x');
  EXPECT_TRUE(entities.LoadFromMemory(EntityManager::Encode(longName)));

  std::vector<AnimationSet> longAnim = SampleAnimations();
  longAnim[0].entries[1].file = std::string(1024, 'a');
  EXPECT_FALSE(animations.LoadFromMemory(AnimationDatabase::Encode(longAnim)));

  std::vector<StringRecord> longText = SampleStrings();
  longText[0].text = std::string(1024, 't');
  qmtest::WriteBytes("t.fli", StringManager::Encode(longText));
  EXPECT_FALSE(strings.Open("t.fli"));
  longText[0].text = std::string(1023, 't');
  qmtest::WriteBytes("t.fli", StringManager::Encode(longText));
  EXPECT_TRUE(strings.Open("t.fli"));

  std::vector<ScriptRecord> longScript = SampleScripts();
  longScript[2].file = std::string(512, 's');
  EXPECT_FALSE(scripts.OpenFromMemory(ScriptDatabase::Encode(longScript)));
  EXPECT_TRUE(scripts.records().empty());
  longScript[2].file = std::string(511, 's');
  EXPECT_TRUE(scripts.OpenFromMemory(ScriptDatabase::Encode(longScript)));
  EXPECT_EQ(scripts.records().size(), longScript.size());
}

TEST_F(Databases, StringLookupCachesAndCorrectsStaleIndices) {
  qmtest::WriteBytes("Text.fli", StringManager::Encode(SampleStrings()));
  StringManager strings;
  ASSERT_TRUE(strings.Open("Text.fli"));

  TextRef none;
  qmtest::ClearLogText();
  EXPECT_EQ(strings.Lookup(none), nullptr);
  EXPECT_EQ(qmtest::LogText(), "") << "a reference with a first byte of 0 logs nothing";

  TextRef guard = TextRef::FromId("ENGU01");
  ASSERT_STREQ(strings.Lookup(guard), "Guard");
  EXPECT_EQ(guard.cacheIndex, 0);
  EXPECT_EQ(qmtest::CountOf(qmtest::LogText(), "Opening file"), 1u) << qmtest::LogText();

  // A second reference to the same text shares the cache entry without a file read.
  qmtest::ClearLogText();
  TextRef again = TextRef::FromId("ENGU01");
  ASSERT_STREQ(strings.Lookup(again), "Guard");
  EXPECT_EQ(again.cacheIndex, 0);
  EXPECT_EQ(strings.cachedCount(), 1u);
  EXPECT_EQ(qmtest::LogText(), "") << "the second look-up touched the file";

  // A stored index that points at another text is corrected by the search.
  TextRef walk = TextRef::FromId("UIVB02");
  walk.cacheIndex = 0;
  ASSERT_STREQ(strings.Lookup(walk), "walk to");
  EXPECT_EQ(walk.cacheIndex, 1);
  TextRef wild = TextRef::FromId("UIVB02");
  wild.cacheIndex = -7;
  ASSERT_STREQ(strings.Lookup(wild), "walk to");
  EXPECT_EQ(wild.cacheIndex, 1);

  TextRef empty = TextRef::FromId("UIVB03");
  EXPECT_STREQ(strings.Lookup(empty), "");

  qmtest::ClearLogText();
  TextRef badSection = TextRef::FromId("XXVB01");
  TextRef badString = TextRef::FromId("UIVB99");
  EXPECT_EQ(strings.Lookup(badSection), nullptr);
  EXPECT_EQ(strings.Lookup(badString), nullptr);
  EXPECT_NE(qmtest::LogText().find("[STRING_MANAGER]: WARNING Section XX not found."), std::string::npos);
  EXPECT_NE(qmtest::LogText().find("[STRING_MANAGER]: WARNING String VB99 not found."), std::string::npos);

  // A second database forgets every text: old references are searched again.
  qmtest::WriteBytes("Other.fli", StringManager::Encode(std::vector<StringRecord>{{"ENGU01", "Wache"}}));
  ASSERT_TRUE(strings.Open("Other.fli"));
  EXPECT_STREQ(strings.Lookup(guard), "Wache");
}

TEST_F(Databases, StringManagerWithACacheSizeNeverReadsOnDemand) {
  qmtest::WriteBytes("Text.fli", StringManager::Encode(SampleStrings()));
  StringManager strings(16);
  ASSERT_TRUE(strings.Open("Text.fli"));
  TextRef guard = TextRef::FromId("ENGU01");
  qmtest::ClearLogText();
  EXPECT_EQ(strings.Lookup(guard), nullptr);
  EXPECT_NE(qmtest::LogText().find("Cache miss for string ENGU01."), std::string::npos);
}

TEST_F(Databases, MissingStringFileAndFileGoneAfterOpen) {
  StringManager strings;
  qmtest::ClearLogText();
  EXPECT_FALSE(strings.Open("Missing.fli"));
  EXPECT_NE(qmtest::LogText().find("[STRING_MANAGER]: Unable to open file: Missing.fli"), std::string::npos);

  qmtest::WriteBytes("Gone.fli", StringManager::Encode(SampleStrings()));
  ASSERT_TRUE(strings.Open("Gone.fli"));
  std::filesystem::remove("Gone.fli");
  TextRef guard = TextRef::FromId("ENGU01");
  qmtest::ClearLogText();
  EXPECT_EQ(strings.Lookup(guard), nullptr);
  EXPECT_NE(qmtest::LogText().find("ERROR Unable to open string databse file: Gone.fli"), std::string::npos);
}

TEST_F(Databases, EntityRecordsFindAndFlags) {
  CreateAnimationDatabase(modules);
  ASSERT_TRUE(GetAnimationDatabase()->LoadFromMemory(AnimationDatabase::Encode(SampleAnimations())));
  qmtest::WriteBytes("Entities.edb", EntityManager::Encode(SampleEntities()));
  EntityManager entities;
  qmtest::ClearLogText();
  ASSERT_TRUE(entities.Load("Entities.edb"));
  EXPECT_NE(qmtest::LogText().find("[ENTITY_MANAGER]: Set entities file: Entities.edb"), std::string::npos);
  ASSERT_EQ(entities.Count(), 3);
  EXPECT_EQ(entities.fileName(), "Entities.edb");

  EXPECT_EQ(entities.Find("GUARD"), 0) << "the first of two equal names wins";
  EXPECT_EQ(entities.Find("key"), 1);
  EXPECT_EQ(entities.Find("Nobody"), -1);
  EXPECT_TRUE(entities.IsPickable(0));
  EXPECT_FALSE(entities.IsPickable(1)) << "pickable 2 is not pickable";
  EXPECT_EQ(entities.GetTextId(0).Id(), "ENGU01");
  EXPECT_EQ(entities.GetTextId(0).cacheIndex, -1);
  EXPECT_EQ(entities.GetTextColour(0), (Rgba{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(entities.GetIconName(0), "Gfx/guard.png");
  EXPECT_EQ(entities.GetUseOps(1), 2u);
  EXPECT_EQ(entities.GetModelName(1), "");
  EXPECT_EQ(entities.Get(0)->GetAnimationSet(), 1) << "the model selects its animation set";
  EXPECT_EQ(entities.Get(1)->GetAnimationSet(), -1);
  EXPECT_EQ(entities.GetState(0), kEntityInactive);
  EXPECT_EQ(entities.Get(3), nullptr);
  EXPECT_EQ(entities.GetName(-1), "");

  // List operations.
  entities.Activate(0);
  EXPECT_EQ(entities.CountActive(), 1);
  entities.PickEntity(0, "KEY");
  EXPECT_EQ(entities.OwnedCount(0), 1);
  EXPECT_EQ(entities.OwnedName(0, 0), "Key");
  EXPECT_EQ(entities.GetOwner(1), "Guard");
  entities.RemoveOwned(0, "kEY");
  EXPECT_EQ(entities.OwnedCount(0), 0);
  entities.DeactivateAll();
  EXPECT_EQ(entities.CountActive(), 0);
  EXPECT_EQ(entities.Add("Lamp"), 3);
  entities.Remove("guard");
  EXPECT_EQ(entities.Count(), 3);
  EXPECT_EQ(entities.Find("guard"), 1) << "removing moves later indices down";

  // Save writes the current values in the same layout.
  ASSERT_TRUE(entities.Save("Saved.edb"));
  EntityManager reread;
  ASSERT_TRUE(reread.Load("Saved.edb"));
  ASSERT_EQ(reread.Count(), 3);
  EXPECT_EQ(reread.GetName(2), "Lamp");
  EXPECT_EQ(reread.Find("Key"), 0);

  EXPECT_TRUE(entities.LoadFromMemory(EntityManager::Encode({}))) << "N = 0 loads";
  EXPECT_EQ(entities.Count(), 0);
  qmtest::ClearLogText();
  EXPECT_FALSE(entities.Load("Missing.edb"));
  EXPECT_NE(qmtest::LogText().find("ERROR: Cannot open entity data base file."), std::string::npos);
}

TEST_F(Databases, EntityFactoryAndSetModel) {
  struct Counting : Entity {
    int* activations;
    explicit Counting(int* a) : activations(a) {}
    void Activate() override {
      ++*activations;
      Entity::Activate();
    }
  };
  int activations = 0;
  EntityManager entities;
  entities.SetEntityFactory([&] { return std::make_unique<Counting>(&activations); });
  ASSERT_TRUE(entities.LoadFromMemory(EntityManager::Encode(SampleEntities())));
  entities.Activate(0);
  entities.SetModel(0, "actors/GUARD.qmm");  // the same name ignoring case: nothing happens
  EXPECT_EQ(activations, 1);
  entities.SetModel(0, "Actors/Other.qmm");
  EXPECT_EQ(activations, 2) << "an active entity is re-activated with its new model";
  EXPECT_EQ(entities.GetModelName(0), "Actors/Other.qmm");
  entities.SetModel(1, "Actors/Key.qmm");
  EXPECT_EQ(activations, 2);
  EXPECT_FALSE(entities.IsActive(1));

  // A new game: what the last one's story changed goes back to the file's records.
  entities.SetUseOps(0, 2);
  entities.Remove("Key");
  entities.Get(1)->SetTextColour({0, 0, 0, 1});
  entities.ResetToRecords();
  EXPECT_FALSE(entities.IsActive(0));
  EXPECT_EQ(entities.GetModelName(0), "Actors/Guard.qmm");
  EXPECT_EQ(entities.GetUseOps(0), 1u);
  EXPECT_EQ(entities.GetName(1), "guard") << "the records follow a removal";
  EXPECT_EQ(entities.GetTextColour(1), Rgba{});
}

// The names are indexed per load: the first of equal names wins, and a later load,
// good or damaged, answers from its own content only.
TEST_F(Databases, NameLookUpsFollowEveryLoad) {
  AnimationDatabase animations;
  ASSERT_TRUE(animations.LoadFromMemory(
      AnimationDatabase::Encode(std::vector<AnimationSet>{{"A.qmm", {}}, {"B.qmm", {}}, {"a.QMM", {}}})));
  EXPECT_EQ(animations.FindSet("a.qmm"), 0);
  EXPECT_EQ(animations.FindSet("b.qmm"), 1);
  ASSERT_TRUE(animations.LoadFromMemory(AnimationDatabase::Encode(std::vector<AnimationSet>{{"B.qmm", {}}})));
  EXPECT_EQ(animations.FindSet("A.qmm"), -1);
  EXPECT_EQ(animations.FindSet("B.qmm"), 0);
  Bytes damaged = AnimationDatabase::Encode(std::vector<AnimationSet>{{"B.qmm", {}}});
  damaged.pop_back();
  EXPECT_FALSE(animations.LoadFromMemory(damaged));
  EXPECT_EQ(animations.FindSet("B.qmm"), -1);

  EntityManager entities;
  ASSERT_TRUE(entities.LoadFromMemory(EntityManager::Encode(
      std::vector<EntityRecord>{{"Guard", {}, "", 1, {}, "", 1}, {"GUARD", {}, "", 1, {}, "", 1}})));
  EXPECT_EQ(entities.Add("guard"), 2);
  EXPECT_EQ(entities.Find("guard"), 0);
  entities.Remove("Guard");
  EXPECT_EQ(entities.Find("guard"), 0) << "the second Guard moved down to 0";
  EXPECT_EQ(entities.GetName(0), "GUARD");
  entities.Remove("Guard");
  EXPECT_EQ(entities.Find("GUARD"), 0) << "the added one is the last left";
  entities.Clear();
  EXPECT_EQ(entities.Find("Guard"), -1);
}

TEST_F(Databases, AnimationSetsAndEntries) {
  qmtest::WriteBytes("Anims.adb", AnimationDatabase::Encode(SampleAnimations()));
  AnimationDatabase animations;
  ASSERT_TRUE(animations.Load("Anims.adb"));
  int man = animations.FindSet("actors/man.qmm");
  ASSERT_EQ(man, 0);
  EXPECT_EQ(animations.FindSet("Actors/Nobody.qmm"), -1);
  EXPECT_EQ(animations.FindAnimation(man, "idle"), 0) << "the first of two equal names wins";
  EXPECT_EQ(animations.FindAnimation(man, "RUN"), -1);
  EXPECT_EQ(animations.FindAnimation(7, "IDLE"), -1);
  ASSERT_NE(animations.Entry(man, 1), nullptr);
  EXPECT_EQ(animations.Entry(man, 1)->file, "Anims/walk.anm");
  EXPECT_EQ(animations.Entry(man, 3), nullptr);

  // Loop is true only for exactly 1.
  Bytes bytes = AnimationDatabase::Encode(SampleAnimations());
  std::vector<AnimationSet> sets;
  ASSERT_TRUE(AnimationDatabase::Decode(bytes, &sets));
  // The loop flag of the first entry sits right after its file name.
  std::size_t loopAt = 11 + 4 + 4 + 4 + sets[0].model.size() + 4 + 4 + 4 + 4 + sets[0].entries[0].file.size();
  ASSERT_EQ(bytes[loopAt], 1);
  bytes[loopAt] = 2;
  ASSERT_TRUE(animations.LoadFromMemory(bytes));
  EXPECT_FALSE(animations.Entry(0, 0)->loop) << "loop 2 does not loop";
  EXPECT_TRUE(animations.Entry(0, 1)->loop);

  ASSERT_TRUE(animations.Save("Saved.adb"));
  AnimationDatabase reread;
  ASSERT_TRUE(reread.Load("Saved.adb"));
  EXPECT_EQ(reread.sets().size(), 2u);
  qmtest::ClearLogText();
  EXPECT_FALSE(reread.Load("Missing.adb"));
  EXPECT_NE(qmtest::LogText().find("[BDD_ANIMS]: ERROR: Cannot open animation data base file."),
            std::string::npos);
  EXPECT_TRUE(reread.fileName().empty());
}

TEST_F(Databases, ScriptLookupsAndEarlyEnd) {
  qmtest::WriteBytes("Scripts.sdb", ScriptDatabase::Encode(SampleScripts()));
  ScriptDatabase scripts;
  qmtest::ClearLogText();
  ASSERT_TRUE(scripts.OpenDatabase("Scripts.sdb"));
  EXPECT_NE(qmtest::LogText().find("[SCRIPT_MANAGER]: Set scripts database: Scripts.sdb"), std::string::npos);

  auto find = [&](std::uint32_t kind, const char* name) {
    const std::string* f = scripts.FindScriptFile(kind, name);
    return f ? *f : std::string("<none>");
  };
  EXPECT_EQ(find(kScriptScene, "HALL"), "Hall.sc");
  EXPECT_EQ(find(kScriptLook, "guard"), "Guard_look.sc") << "the first record wins";
  EXPECT_EQ(find(kScriptWalk, "Guard"), "<none>") << "kinds must match";
  EXPECT_EQ(find(kScriptVerbDefault, "look"), "Default_look.sc");
  EXPECT_EQ(find(kScriptTalk, ""), "empty_name.sc");
  EXPECT_EQ(find(kScriptTalk, "x"), "<none>");
  EXPECT_EQ(find(9, "other"), "other.sc");

  ASSERT_TRUE(scripts.SaveDatabase("Saved.sdb"));
  ScriptDatabase reread;
  ASSERT_TRUE(reread.OpenDatabase("Saved.sdb"));
  EXPECT_EQ(reread.records().size(), SampleScripts().size());

  EXPECT_TRUE(scripts.OpenFromMemory(ScriptDatabase::Encode({})));
  EXPECT_EQ(scripts.FindScriptFile(kScriptScene, "Hall"), nullptr);

  qmtest::ClearLogText();
  Bytes cut = ScriptDatabase::Encode(SampleScripts());
  cut.pop_back();
  qmtest::WriteBytes("Cut.sdb", cut);
  EXPECT_FALSE(scripts.OpenDatabase("Cut.sdb"));
  EXPECT_NE(qmtest::LogText().find("[SCRIPT_MANAGER]: ERROR The script data base file is damaged. (Cut.sdb)"),
            std::string::npos)
      << qmtest::LogText();

  qmtest::ClearLogText();
  EXPECT_FALSE(scripts.OpenDatabase("Missing.sdb"));
  EXPECT_NE(qmtest::LogText().find("[SCRIPT_MANAGER]: ERROR Unable to open file."), std::string::npos);
}

TEST_F(Databases, ModulesLogTheirStart) {
  qmtest::ClearLogText();
  StringManager& strings = CreateStringManager(modules, 0);
  EXPECT_EQ(&CreateStringManager(modules, 5), &strings) << "a second creation changes nothing";
  EXPECT_EQ(strings.cacheSize(), 0);
  AnimationDatabase& animations = CreateAnimationDatabase(modules);
  EntityManager& entities = CreateEntityManager(modules);
  EXPECT_EQ(GetStringManager(), &strings);
  EXPECT_EQ(GetAnimationDatabase(), &animations);
  EXPECT_EQ(GetEntityManager(), &entities);
  modules.ReleaseAll();
  std::string log = qmtest::LogText();
  EXPECT_NE(log.find("[STRING_MANAGER]: Init. Cache Size: 0"), std::string::npos);
  // Released in reverse: the entities go before the animation sets they name.
  std::size_t entitiesGone = log.find("[ENTITY_MANAGER]: ShutDown.");
  std::size_t animationsGone = log.find("[BDD_ANIMS]: ShutDown.");
  ASSERT_NE(entitiesGone, std::string::npos) << log;
  ASSERT_NE(animationsGone, std::string::npos) << log;
  EXPECT_LT(entitiesGone, animationsGone);
  EXPECT_EQ(GetEntityManager(), nullptr);
  EXPECT_EQ(GetAnimationDatabase(), nullptr);
  EXPECT_EQ(GetStringManager(), nullptr);
}

}  // namespace
