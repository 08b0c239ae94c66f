/*
 * Turns a running game into a text save and back. CaptureSave gathers the state into a SaveRecord,
 * EncodeSave writes that as an FBS block, and WriteSaveFile puts it on disk, with a PNG beside it
 * when a picture is given. ReadSaveFile and DecodeSave go the other way and hand out a record once
 * the whole text has passed, and RestoreSave rebuilds the game from it in a fixed order. Scripts
 * are stored without their progress, so SafePointProblem should be asked before a capture. A hash
 * of the PNG, kept in the save, ties the two files together.
 */
#include "world/save_game.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

#include "core/fbs.h"
#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"
#include "databases/entity_manager.h"
#include "databases/script_database.h"
#include "world/game_audio.h"
#include "platform/user_folders.h"
#include "render/engine.h"
#include "render/image.h"

namespace {

constexpr const wchar_t* kTag = L"SAVEGAME";
constexpr const char* kFormat = "QMSAVE";
constexpr std::size_t kMessageCapacity = 1024;

// FBS strings have no escapes: a quote, a percent sign, control bytes and a leading dot
// (which would read as a field name) are written as %XX, everything else as it is.
std::string Escape(std::string_view text) {
  // The surrounding quotes are part of the result. The text .a"b comes out as "%2Ea%22b": the dot
  // is first and the inner quote is 0x22.
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative, count as a control byte and
    // print as more than two hex digits. As unsigned it passes through unchanged, which keeps
    // UTF-8 text intact.
    const auto byte = static_cast<unsigned char>(c);
    // A size of 1 means that out holds just the opening quote, so this dot is the text's first
    // character.
    if (byte == '"' || byte == '%' || byte < 0x20 || byte == 0x7f || (byte == '.' && out.size() == 1)) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// Gives -1 for anything that is no hex digit, which Unescape uses as its test. Lower case is
// accepted too, although Escape writes upper case.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes Escape on a value without its quotes: 50%25 becomes 50%. A percent sign without two hex
// digits behind it is kept as it stands instead of being an error.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// digits counts significant digits, not decimals. 1e20 is printed as "1e+20" and stored as "1e20";
// a negative exponent such as "1e-05" needs no change.
std::string Number(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  // '+' is no word character in FBS; strtod reads "1e20" as well.
  std::string number = text;
  if (const std::size_t plus = number.find("e+"); plus != std::string::npos) number.erase(plus + 1, 1);
  return number;
}

// Nine significant digits are enough for a float to come back with exactly the same value.
std::string Float(float value) {
  return Number(value, 9);
}

std::string Vector(const Vector3& v) {
  return "( " + Float(v.x) + " " + Float(v.y) + " " + Float(v.z) + " )";
}

// Reads fail once, with the first reason; later reads only give defaults.
class Reader {
 public:
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  void Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
  }

  // A missing field, or a null block, gives an empty text and is no failure; a caller that needs
  // the field has to test for empty itself. The length limit applies to the unescaped text.
  std::string Text(const FbsNode* block, const char* name) {
    const FbsNode* node = block ? block->Find(name) : nullptr;
    if (!node) return {};
    // A quoted text that starts with a digit or a dot is typed as a number.
    const FbsType type = node->GetType();
    if (type != FbsType::String && type != FbsType::Integer && type != FbsType::Float) {
      Fail(std::string(name) + " is not a text");
      return {};
    }
    std::string text = Unescape(node->value());
    if (text.size() > kMaxSavedName) Fail(std::string(name) + " is too long");
    return text;
  }
  // A file or model inside the game folder.
  std::string Path(const FbsNode* block, const char* name) {
    // The path is returned as it was written; the folded form serves just for the check. An empty
    // path passes, since a model may be absent, so callers that need a file test for that.
    std::string path = Text(block, name);
    std::string folded;
    if (!path.empty() && !FoldInside(path, &folded)) Fail(std::string(name) + " leaves the game folder");
    return path;
  }
  // The fallback is for a missing field. A field that is there but holds no usable number is a
  // failure and gives 0.
  double Real(const FbsNode* block, const char* name, double fallback) {
    const FbsNode* node = block ? block->Find(name) : nullptr;
    if (!node) return fallback;
    return Finite(node, name);
  }
  int Int(const FbsNode* block, const char* name, int fallback) {
    const FbsNode* node = block ? block->Find(name) : nullptr;
    if (!node) return fallback;
    // A number with a fraction or exponent is accepted as well and goes through AsInt.
    if (node->GetType() != FbsType::Integer && node->GetType() != FbsType::Float) {
      Fail(std::string(name) + " is not a number");
      return fallback;
    }
    return node->AsInt();
  }
  // A missing vector gives the default one without a failure, while a list of any other length
  // than three is refused.
  Vector3 Vec(const FbsNode* block, const char* name) {
    const FbsNode* node = block ? block->Find(name) : nullptr;
    if (!node) return {};
    if (node->GetType() != FbsType::List || node->GetChildCount() != 3) {
      Fail(std::string(name) + " is not three numbers");
      return {};
    }
    return {static_cast<float>(Finite(node->GetChild(0), name)),
            static_cast<float>(Finite(node->GetChild(1), name)),
            static_cast<float>(Finite(node->GetChild(2), name))};
  }
  // The list's children, or null after a failure (a list past limit is absurd).
  const FbsNode* List(const FbsNode* block, const char* name, std::size_t limit) {
    const FbsNode* node = block ? block->Find(name) : nullptr;
    if (!node) return nullptr;
    if (node->GetType() != FbsType::List) {
      Fail(std::string(name) + " is not a list");
      return nullptr;
    }
    // Checked before the caller reserves memory or loops, so the limit bounds the work a file can
    // ask for.
    if (node->GetChildCount() > limit) {
      Fail(std::string(name) + " holds more than " + std::to_string(limit) + " entries");
      return nullptr;
    }
    return node;
  }
  // Also within what a float holds.
  double Finite(const FbsNode* node, const char* name) {
    // GetChild may hand in a null node, which counts as a failure here.
    if (!node || (node->GetType() != FbsType::Integer && node->GetType() != FbsType::Float)) {
      Fail(std::string(name) + " is not a number");
      return 0;
    }
    const double value = node->AsFloat();
    // The largest float is about 3.4e38, so a value within 1e30 can be narrowed to float by the
    // callers without overflowing.
    if (!std::isfinite(value) || std::fabs(value) > 1e30) {
      Fail(std::string(name) + " is not a finite number");
      return 0;
    }
    return value;
  }
  // After a failure the callers carry on with the null block for the rest of that entry. That
  // works because the other readers treat a null block as one with no fields, and the loops stop
  // at the next failed() test.
  const FbsNode* Block(const FbsNode* list, std::size_t i, const char* name) {
    const FbsNode* node = list->GetChild(i);
    if (!node || node->GetType() != FbsType::Block) {
      Fail(std::string(name) + " holds an entry that is not a block");
      return nullptr;
    }
    return node;
  }

 private:
  std::string error_;
};

}  // namespace

// DecodeSave looks the fields up by name, so a name changed here must change there too. Flags are
// written as 1 or 0. Fields that may be left out need a default on the reading side that means
// "not stored".
std::string EncodeSave(const SaveRecord& r) {
  std::string t = "[\n";
  t += "  .FORMAT " + Escape(kFormat) + "\n";
  t += "  .VERSION " + std::to_string(r.version) + "\n";
  t += "  .PROJECT " + Escape(r.project) + "\n";
  t += "  .SCENE " + Escape(r.scene) + "\n";
  t += "  .PLACE " + Escape(r.place) + "\n";
  t += "  .TIME " + std::to_string(r.time) + "\n";
  if (!r.thumbnail.empty()) t += "  .THUMBNAIL " + Escape(r.thumbnail) + "\n";
  t += "  .CAMERA " + std::to_string(r.camera) + "\n";
  t += "  .FOLLOW " + Escape(r.followed) + "\n";
  t += "  .VERB " + std::to_string(r.verb) + "\n";
  t += "  .INVENTORYOWNER " + Escape(r.inventoryOwner) + "\n";
  t += "  .TIMESCALE " + Float(r.timeScale) + "\n";
  t += "  .LANGUAGE " + std::to_string(r.language) + "\n";
  t += std::string("  .RENDER ") + (r.render ? "1" : "0") + "\n";
  t += "  .SOUNDS (";
  for (const std::string& sound : r.sounds) t += " " + Escape(sound);
  t += " )\n";
  t += "  .ENTITIES (\n";
  for (const SavedEntity& e : r.entities) {
    t += "    [ .NAME " + Escape(e.name) + " .ACTIVE " + (e.active ? "1" : "0");
    t += std::string(" .PLACED ") + (e.placed ? "1" : "0") + " .POSITION " + Vector(e.position);
    t += " .ORIENTATION " + Vector(e.orientation) + " .OWNER " + Escape(e.owner) + " .INVENTORY (";
    for (const std::string& item : e.inventory) t += " " + Escape(item);
    t += " ) .MODEL " + Escape(e.model) + " .ANIMATION " + Escape(e.animation);
    t += " .COLOUR ( " + Float(e.textColour.r) + " " + Float(e.textColour.g) + " " + Float(e.textColour.b) +
         " " + Float(e.textColour.a) + " )";
    // A negative count means unknown. It is left out, DecodeSave gives -1 for it again, and
    // RestoreSave then leaves the entity's own count alone.
    if (e.useOps >= 0) t += " .USEOPS " + std::to_string(e.useOps);
    t += " ]\n";
  }
  t += "  )\n  .OBJECTS (\n";
  for (const GameSceneManager::ObjectState& o : r.objects) {
    t += "    [ .NAME " + Escape(o.name) + " .MODEL " + Escape(o.modelFile) + " .POSITION " +
         Vector(o.position);
    t += " .ORIENTATION " + Vector(o.orientation) + " .VELOCITY " + Vector(o.velocity) + " .AXIS " +
         Vector(o.rotationAxis) + " .SPEED " + Float(o.rotationSpeed) + " ]\n";
  }
  t += "  )\n  .VALUES (\n";
  for (const auto& [key, value] : r.values) {
    t += "    [ .KEY " + Escape(key);
    // The field's name records the kind of value, because a quoted text such as "12" would be
    // typed as a number when read. Seventeen significant digits bring a double back exactly.
    t += value.isNumber ? " .NUMBER " + Number(value.number, 17) : " .TEXT " + Escape(value.text);
    t += " ]\n";
  }
  t += "  )\n  .SCRIPTS (\n";
  for (const GameScripts::Running& s : r.scripts)
    t += "    [ .FILE " + Escape(s.file) + " .ENTITY " + Escape(s.entity) + " ]\n";
  t += "  )\n]\n";
  return t;
}

// Parses and checks a save without touching the game. The fields collect in a local record that is
// moved to *out at the very end, so a refused text leaves *out as it was. The size, format,
// version and project are tested first, in that order, so that the reason given is the real one
// and not some later field that does not fit. error may be null.
bool DecodeSave(std::string_view text, std::string_view project, SaveRecord* out, std::string* error) {
  auto refuse = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (text.size() > kMaxSaveBytes) return refuse("the file is too large");
  FbsFile file;
  if (!file.LoadFromMemory(text, "save")) return refuse("the file is damaged");
  const FbsNode* root = file.GetRoot();
  if (!root || root->GetType() != FbsType::Block) return refuse("the file is not a saved game");

  Reader in;
  // A missing .FORMAT, or one that is no text, comes back empty and so differs from kFormat;
  // failed() need not be asked here.
  if (in.Text(root, ".FORMAT") != kFormat) return refuse("the file is not a saved game");
  SaveRecord r;
  // A missing version becomes 0, which the next test refuses.
  r.version = in.Int(root, ".VERSION", 0);
  if (in.failed() || r.version < 1) return refuse("the file is not a saved game");
  // Tested before the remaining fields, whose meaning may differ in a later format.
  if (r.version > SaveRecord::kFormatVersion)
    return refuse("it was written by a newer version (format " + std::to_string(r.version) + ")");
  r.project = in.Text(root, ".PROJECT");
  if (!in.failed() && r.project != project) return refuse("it belongs to another game (" + r.project + ")");
  r.scene = in.Path(root, ".SCENE");
  if (!in.failed() && r.scene.empty()) in.Fail(".SCENE is missing");
  r.place = in.Text(root, ".PLACE");
  // Read as a double because Int is limited to the range of an int. Values below 1e15 are under
  // 2^53, where a double holds whole numbers exactly. A time outside the range becomes 0 and does
  // not spoil the save.
  const double time = in.Real(root, ".TIME", 0);
  r.time = time > 0 && time < 1e15 ? static_cast<std::int64_t>(time) : 0;
  r.thumbnail = in.Text(root, ".THUMBNAIL");
  // From here on, a missing field takes the default given in its call: no camera (-1), time scale
  // 1, rendering on.
  r.camera = in.Int(root, ".CAMERA", -1);
  r.followed = in.Text(root, ".FOLLOW");
  r.verb = in.Int(root, ".VERB", 0);
  r.inventoryOwner = in.Text(root, ".INVENTORYOWNER");
  r.timeScale = static_cast<float>(in.Real(root, ".TIMESCALE", 1.0));
  r.language = in.Int(root, ".LANGUAGE", 0);
  r.render = in.Int(root, ".RENDER", 1) != 0;
  if (const FbsNode* list = in.List(root, ".SOUNDS", kMaxSavedSounds)) {
    for (std::size_t i = 0; i < list->GetChildCount() && !in.failed(); ++i) {
      // List entries have no field name, so Text cannot read them. Numbers are let through as
      // well, since a quoted name that starts with a digit is typed as one.
      const FbsNode* sound = list->GetChild(i);
      if (sound->GetType() == FbsType::Block || sound->GetType() == FbsType::List) {
        in.Fail(".SOUNDS holds an entry that is not a name");
        break;
      }
      std::string name = Unescape(sound->value());
      std::string folded;
      if (name.empty() || name.size() > kMaxSavedName || !FoldInside(name, &folded))
        in.Fail(".SOUNDS holds a sound outside the game folder");
      // May still add a bad name after a failure; the whole record is dropped at the final
      // failed() test.
      r.sounds.push_back(std::move(name));
    }
  }

  if (const FbsNode* list = in.List(root, ".ENTITIES", kMaxSavedEntities)) {
    // The count is already within kMaxSavedEntities here, so the reservation stays bounded.
    r.entities.reserve(list->GetChildCount());
    for (std::size_t i = 0; i < list->GetChildCount() && !in.failed(); ++i) {
      const FbsNode* b = in.Block(list, i, ".ENTITIES");
      SavedEntity e;
      e.name = in.Text(b, ".NAME");
      // Exactly 1 counts as true; a missing field or another number is false.
      e.active = in.Int(b, ".ACTIVE", 0) == 1;
      e.placed = in.Int(b, ".PLACED", 0) == 1;
      e.position = in.Vec(b, ".POSITION");
      e.orientation = in.Vec(b, ".ORIENTATION");
      e.owner = in.Text(b, ".OWNER");
      if (const FbsNode* items = in.List(b, ".INVENTORY", kMaxSavedInventory)) {
        for (std::size_t k = 0; k < items->GetChildCount() && !in.failed(); ++k) {
          const FbsNode* item = items->GetChild(k);
          if (item->GetType() == FbsType::Block || item->GetType() == FbsType::List)
            in.Fail(".INVENTORY holds an entry that is not a name");
          e.inventory.push_back(Unescape(item->value()));
        }
      }
      e.model = in.Path(b, ".MODEL");
      e.animation = in.Text(b, ".ANIMATION");
      // Without a .COLOUR field the entity keeps the colour a new SavedEntity starts with.
      if (const FbsNode* colour = b ? b->Find(".COLOUR") : nullptr) {
        if (colour->GetType() != FbsType::List || colour->GetChildCount() != 4) {
          in.Fail(".COLOUR is not four numbers");
        } else {
          // Red, green, blue, alpha: the order in which EncodeSave writes them.
          float* channels[4] = {&e.textColour.r, &e.textColour.g, &e.textColour.b, &e.textColour.a};
          for (std::size_t c = 0; c < 4; ++c)
            *channels[c] = static_cast<float>(in.Finite(colour->GetChild(c), ".COLOUR"));
        }
      }
      e.useOps = in.Int(b, ".USEOPS", -1);
      // -1 stands for "not stored". The upper bound is the one CaptureSave clamps to, so a
      // captured count fits.
      if (!in.failed() && (e.useOps < -1 || e.useOps > kMaxSavedUseOps)) in.Fail(".USEOPS is out of range");
      // RestoreSave finds entities by name, so an entry without one could not be applied to
      // anything.
      if (!in.failed() && e.name.empty()) in.Fail("an entity has no name");
      r.entities.push_back(std::move(e));
    }
  }
  if (const FbsNode* list = in.List(root, ".OBJECTS", kMaxSavedObjects)) {
    for (std::size_t i = 0; i < list->GetChildCount() && !in.failed(); ++i) {
      const FbsNode* b = in.Block(list, i, ".OBJECTS");
      GameSceneManager::ObjectState o;
      o.name = in.Text(b, ".NAME");
      o.modelFile = in.Path(b, ".MODEL");
      o.position = in.Vec(b, ".POSITION");
      o.orientation = in.Vec(b, ".ORIENTATION");
      o.velocity = in.Vec(b, ".VELOCITY");
      o.rotationAxis = in.Vec(b, ".AXIS");
      o.rotationSpeed = static_cast<float>(in.Real(b, ".SPEED", 0));
      r.objects.push_back(std::move(o));
    }
  }
  if (const FbsNode* list = in.List(root, ".VALUES", Game::kMaxValues)) {
    for (std::size_t i = 0; i < list->GetChildCount() && !in.failed(); ++i) {
      const FbsNode* b = in.Block(list, i, ".VALUES");
      std::string key = in.Text(b, ".KEY");
      GameValue value;
      // Whichever field is present decides the kind. If both are there, .NUMBER wins and .TEXT is
      // not read.
      if (b && b->Find(".NUMBER")) {
        value.isNumber = true;
        value.number = in.Real(b, ".NUMBER", 0);
      } else {
        value.text = in.Text(b, ".TEXT");
      }
      // Holds the values to the limits that Game declares for keys and texts, before any of them
      // reaches SetValue.
      if (!in.failed() &&
          (key.empty() || key.size() > Game::kMaxValueKey || value.text.size() > Game::kMaxValueText))
        in.Fail("a value has an empty or over-long key or text");
      r.values.emplace_back(std::move(key), std::move(value));
    }
  }
  if (const FbsNode* list = in.List(root, ".SCRIPTS", kMaxSavedScripts)) {
    for (std::size_t i = 0; i < list->GetChildCount() && !in.failed(); ++i) {
      const FbsNode* b = in.Block(list, i, ".SCRIPTS");
      // Braces evaluate from left to right, so when both fields are bad the reason names .FILE.
      GameScripts::Running s{in.Path(b, ".FILE"), in.Text(b, ".ENTITY")};
      if (!in.failed() && s.file.empty()) in.Fail("a script has no file");
      r.scripts.push_back(std::move(s));
    }
  }
  // The list loops just stop at a failure, so this is where a half-read record is turned away.
  if (in.failed()) return refuse("it is damaged: " + in.error());
  *out = std::move(r);
  return true;
}

// Gives an empty string when the game can be saved now, otherwise the reason why not. It looks for
// things a SaveRecord has no field for: a running fade, a line being spoken, and a script partway
// through its work.
std::string SafePointProblem(Game& game) {
  GameSceneManager* scenes = game.GetSceneManager();
  if (!scenes || scenes->sceneName().empty()) return "no scene is playing";
  if (!scenes->IsFadeEnded()) return "the scene is fading";
  if (EntityManager* entities = game.GetEntityManager()) {
    for (int i = 0; i < entities->Count(); ++i) {
      if (entities->IsActive(i) && entities->GetState(i) == kEntityTalking) return "a line is being said";
    }
  }
  if (GameScripts* scripts = game.GetScripts()) {
    const ScriptDatabase* database = game.GetScriptDatabase();
    // Without a database or a script for this scene the pointer stays null, and then just the
    // scripts tied to an entity count as waiting.
    const std::string* sceneScript =
        database ? database->FindScriptFile(kScriptScene, scenes->sceneName()) : nullptr;
    for (const GameScripts::Running& running : scripts->GetRunning()) {
      // Only the scripts that wait start again from their beginning unharmed.
      const bool waits = !running.entity.empty() || (sceneScript && EqualsNoCase(running.file, *sceneScript));
      if (!waits) return "a script is at work (" + running.file + ")";
    }
  }
  return {};
}

// Managers the game does not have are skipped, leaving their part of the record at its defaults.
// The selected verb comes from the caller. The picture's hash is not set here; WriteSaveFile adds
// it.
SaveRecord CaptureSave(Game& game, int verb) {
  SaveRecord r;
  r.project = game.GetProject().name;
  GameSceneManager* scenes = game.GetSceneManager();
  EntityManager* entities = game.GetEntityManager();
  if (scenes) {
    r.scene = scenes->GetSceneLoader().fileName();
    r.camera = scenes->GetCamera();
    // The sign is tested first because -1 cast to size_t would become a huge index. With no
    // camera, or one without a name, the place falls back to the scene's name.
    const SceneCamera* camera =
        r.camera >= 0 ? scenes->GetSceneLoader().GetCamera(static_cast<std::size_t>(r.camera)) : nullptr;
    r.place = camera && !camera->name.empty() ? camera->name : scenes->sceneName();
    // Stored by name, not index, so that it can still be found after entities were added to or
    // removed from the game's data.
    if (entities && scenes->GetCameraEntity() >= 0) r.followed = entities->GetName(scenes->GetCameraEntity());
    r.objects = scenes->GetObjectStates();
  }
  r.verb = verb;
  r.timeScale = game.GetTimeScale();
  r.language = game.GetLanguage();
  r.render = game.renderEnabled();
  if (GameAudio* audio = game.GetAudio()) r.sounds = audio->Looping();
  r.time = static_cast<std::int64_t>(std::time(nullptr));
  for (int i = 0; entities && i < entities->Count(); ++i) {
    const Entity* entity = entities->Get(i);
    SavedEntity e;
    e.name = entity->GetName();
    e.active = entity->IsActive();
    // An inactive entity is not asked for its placement, so placed stays false.
    e.placed = e.active && entity->GetPlacement(&e.position, &e.orientation);
    e.owner = entity->GetOwner();
    for (std::size_t k = 0; k < entity->OwnedCount(); ++k) e.inventory.push_back(entity->OwnedName(k));
    e.model = entity->GetModelName();
    e.animation = entity->GetAnimationName();
    e.textColour = entity->GetTextColour();
    // Clamped while still unsigned: a count above the range of int would otherwise turn negative
    // and read as "not stored".
    e.useOps = static_cast<int>(std::min<std::uint32_t>(entity->GetUseOps(), kMaxSavedUseOps));
    r.entities.push_back(std::move(e));
  }
  for (const auto& [key, value] : game.values()) r.values.emplace_back(key, value);
  if (GameScripts* scripts = game.GetScripts()) r.scripts = scripts->GetRunning();
  return r;
}

// Clears what the story has changed so that nothing of it leaks into the next one. Time scale and
// sounds are not touched here; RestoreSave sets them itself. Rendering is switched on because the
// story being left may have turned it off.
void ResetStory(Game& game) {
  game.ClearValues();
  if (GameSceneManager* scenes = game.GetSceneManager()) scenes->ClearScene();
  if (GameScripts* scripts = game.GetScripts()) scripts->StopScripts();
  if (EntityManager* entities = game.GetEntityManager()) entities->ResetToRecords();
  game.SetRenderEnabled(true);
}

// Replaces the running story with the saved one. A missing entity, sound or script is logged and
// skipped; a scene that does not load is the one failure after the reset, and by then the old
// story is gone. The verb and the language in the record are not applied here.
bool RestoreSave(Game& game, const SaveRecord& r) {
  GameSceneManager* scenes = game.GetSceneManager();
  EntityManager* entities = game.GetEntityManager();
  GameScripts* scripts = game.GetScripts();
  // Tested before ResetStory, so a game without these managers keeps its state.
  if (!scenes || !entities) return false;
  WriteLog(kTag, L"Loading saved game: %ls", Widen(r.scene, kMessageCapacity).c_str());
  ResetStory(game);
  if (!scenes->LoadScene(r.scene, false)) {
    WriteLog(kTag, L"ERROR The saved game's scene does not load: %ls",
             Widen(r.scene, kMessageCapacity).c_str());
    return false;
  }

  for (const SavedEntity& e : r.entities) {
    const int index = entities->Find(e.name);
    Entity* entity = entities->Get(index);
    if (!entity) {
      // The game's entities changed since the save: the rest still plays.
      WriteLog(kTag, L"WARNING The saved entity %ls no longer exists.",
               Widen(e.name, kMessageCapacity).c_str());
      continue;
    }
    // Done before the test for active, so that inactive entities get their count back too.
    if (e.useOps >= 0) entity->SetUseOps(static_cast<std::uint32_t>(e.useOps));
    if (!e.active) {
      if (entity->IsActive()) entity->Deactivate();
      // For an inactive entity the rest of the record, such as its items and colour, is not
      // applied.
      continue;
    }
    // Set before the activation below, and just when the name differs, so an entity that already
    // has the right model is not given it again.
    if (!EqualsNoCase(entity->GetModelName(), e.model)) entities->SetModel(index, e.model);
    // Cleared with the scene: an owner given now would take the instance away.
    if (!entity->IsActive()) entity->Activate();
    while (entity->OwnedCount() > 0) entity->RemoveOwned(entity->OwnedName(0));
    // The entity was emptied just above; otherwise items it already held would stay beside the
    // saved ones.
    for (const std::string& item : e.inventory) entity->AddOwned(item);
    entity->SetTextColour(e.textColour);
    if (e.placed) entity->SetPlacement(e.position, e.orientation);
    if (!e.animation.empty()) entity->PlayAnimation(e.animation);
    // Last of the steps for an entity, because the model, placement and animation above need the
    // instance that an owner takes away.
    if (!e.owner.empty()) entity->SetOwner(e.owner);
  }
  for (const GameSceneManager::ObjectState& object : r.objects) scenes->RestoreObject(object);
  for (const auto& [key, value] : r.values) game.SetValue(key, value);
  // The values are in place before the scripts start further down, so a script that reads them at
  // its beginning finds the saved ones.
  game.SetTimeScale(r.timeScale);
  game.SetRenderEnabled(r.render);
  if (GameAudio* audio = game.GetAudio()) {
    // What plays now belongs to the moment being left.
    audio->StopAll();
    for (const std::string& sound : r.sounds) {
      if (!audio->PlaySound(sound, true))
        WriteLog(kTag, L"WARNING The saved sound %ls does not play.", Widen(sound, kMessageCapacity).c_str());
    }
  }
  scenes->SetCamera(r.camera);
  // -1 means that the camera follows nobody. The name is looked up again because the index may
  // have changed since the save.
  scenes->SetCameraEntity(r.followed.empty() ? -1 : entities->Find(r.followed));
  // Scripts start once the entities, objects, values and camera are back, since they run from
  // their first line and may act on any of these.
  if (scripts) {
    for (const GameScripts::Running& running : r.scripts) {
      if (!scripts->RunFor(running.file, running.entity))
        WriteLog(kTag, L"WARNING The saved script %ls does not start.",
                 Widen(running.file, kMessageCapacity).c_str());
    }
  }
  // Comes at the end so that the picture appears with everything already in its place.
  scenes->FadeIn();
  return true;
}

std::string SaveSlotName(int slot) {
  return "Slot" + std::to_string(slot);
}

// Gives an empty path when there is no user folder; WriteSaveFile refuses that and the slot
// functions treat it as no save. The slot name is appended directly, so the folder has to end with
// a separator.
std::string SaveFilePath(const std::string& project, const std::string& slot) {
  const std::string folder = platform::UserFolder(platform::UserFolderKind::Data, project);
  return folder.empty() ? std::string() : folder + slot + ".sav";
}

// The picture shares the save's name: Slot3.sav goes with Slot3.png.
std::string ThumbnailFilePath(const std::string& savePath) {
  return ChangeExtension(savePath, ".png");
}

// Writes the save first and the picture second. The result speaks for the save alone: a picture
// that fails costs a warning at most. error and thumbnail may be null.
bool WriteSaveFile(const std::string& path, const SaveRecord& record, std::string* error,
                   const SaveThumbnail* thumbnail) {
  auto refuse = [&](const std::string& why) {
    WriteLog(kTag, L"ERROR The game could not be saved to %ls: %ls", Widen(path, kMessageCapacity).c_str(),
             Widen(why, kMessageCapacity).c_str());
    if (error) *error = why;
    return false;
  };
  if (path.empty()) return refuse("there is no data folder (HOME is not set)");
  std::string why;
  if (!platform::MakeUserFolder(GetDirectory(path), &why)) return refuse(why);
  std::vector<std::uint8_t> png;
  SaveRecord kept;
  // The caller's record is const, so it is copied only when a picture's hash has to be added;
  // otherwise it is encoded directly.
  const SaveRecord* written = &record;
  if (thumbnail && !thumbnail->empty() &&
      EncodePng(thumbnail->width, thumbnail->height, thumbnail->rgba.data(), false, &png)) {
    kept = record;
    kept.thumbnail = ThumbnailCheck(png);
    written = &kept;
  }
  // The hash is part of this text, which is why the PNG has to be encoded before the save is
  // written, although it goes to disk after it.
  const std::string text = EncodeSave(*written);
  WriteFailure failure;
  if (!WriteFileReplacing(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                          &failure))
    return refuse(failure.reason);
  WriteLog(kTag, L"Game saved: %ls", Widen(path, kMessageCapacity).c_str());
  // The save stands from here on; its picture is a nicety.
  const std::string picture = ThumbnailFilePath(path);
  // With no new picture, or one that could not be written, a picture left from an earlier save in
  // this slot is removed, so it is not shown for this one. The warning is for a failed write, not
  // for a missing picture.
  if (png.empty() || !WriteFileReplacing(picture, png, &failure)) {
    std::error_code ignored;
    std::filesystem::remove(picture, ignored);
    if (!png.empty())
      WriteLog(kTag, L"WARNING The saved game's picture could not be written to %ls: %ls",
               Widen(picture, kMessageCapacity).c_str(), Widen(failure.reason, kMessageCapacity).c_str());
  }
  return true;
}

// Brings every refusal, from opening, reading or decoding, to the one log message at the end. *out
// is changed on success only, and error may be null.
bool ReadSaveFile(const std::string& path, std::string_view project, SaveRecord* out, std::string* error) {
  std::string why;
  std::ifstream file(path, std::ios::binary);
  std::string text;
  if (!file) {
    why = "it cannot be opened";
  } else {
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0);
    // The size is known before any memory is taken for the text. tellg gives -1 when it fails, and
    // that is refused here too.
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxSaveBytes) {
      why = "the file is too large";
    } else {
      text.resize(static_cast<std::size_t>(size));
      file.read(text.data(), size);
      if (!file) why = "it cannot be read";
    }
  }
  // The decoder runs just when reading left no reason behind, and it puts its own reason in the
  // same string.
  if (why.empty() && DecodeSave(text, project, out, &why)) return true;
  WriteLog(kTag, L"ERROR The saved game %ls is refused: %ls", Widen(path, kMessageCapacity).c_str(),
           Widen(why, kMessageCapacity).c_str());
  if (error) *error = why;
  return false;
}

namespace {

// Reads at most limit bytes of a regular file; false with the reason otherwise.
bool ReadSmallFile(const std::string& path, std::size_t limit, std::string* out, std::string* why) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *why = "it cannot be opened";
    return false;
  }
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  file.seekg(0);
  // Also catches the -1 that tellg returns on failure.
  if (size < 0 || static_cast<std::uint64_t>(size) > limit) {
    *why = "the file is too large";
    return false;
  }
  out->resize(static_cast<std::size_t>(size));
  file.read(out->data(), size);
  if (!file) {
    *why = "it cannot be read";
    return false;
  }
  return true;
}

}  // namespace

std::string ThumbnailCheck(const std::vector<std::uint8_t>& png) {
  // FNV-1a, 64 bits: it tells pictures apart, it guards against no one.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::uint8_t byte : png) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  // Sixteen hex digits and the closing zero. Leading zeros are kept, so the text has the same
  // length for any hash.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Scales by averaging: a target pixel is the mean of the block of source pixels it covers. Invalid
// sizes or a null frame give an empty thumbnail. The source is expected to hold four bytes a
// pixel, with no padding between rows.
SaveThumbnail ShrinkFrame(const std::uint8_t* rgba, int width, int height, int toWidth, int toHeight) {
  SaveThumbnail out;
  if (!rgba || width <= 0 || height <= 0 || toWidth <= 0 || toHeight <= 0) return out;
  out.width = toWidth;
  out.height = toHeight;
  out.rgba.resize(static_cast<std::size_t>(toWidth) * static_cast<std::size_t>(toHeight) * 4);
  const auto w = static_cast<std::int64_t>(width), h = static_cast<std::int64_t>(height);
  for (std::int64_t ty = 0; ty < toHeight; ++ty) {
    const std::int64_t y0 = ty * h / toHeight;
    const std::int64_t y1 = std::max(y0 + 1, (ty + 1) * h / toHeight);
    for (std::int64_t tx = 0; tx < toWidth; ++tx) {
      // Blocks meet without gaps or overlaps when shrinking. From 10 columns to 4 they start at 0,
      // 2, 5 and 7 and are 2, 3, 2 and 3 wide.
      const std::int64_t x0 = tx * w / toWidth;
      // The block is at least one pixel wide, so enlarging repeats pixels and count is never 0.
      // From 2 columns to 4, target 0 would otherwise cover 0 to 0.
      const std::int64_t x1 = std::max(x0 + 1, (tx + 1) * w / toWidth);
      std::uint64_t sum[3] = {0, 0, 0};
      for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint8_t* row = rgba + (y * w + x0) * 4;
        for (std::int64_t x = x0; x < x1; ++x, row += 4) {
          sum[0] += row[0];
          sum[1] += row[1];
          sum[2] += row[2];
        }
      }
      const auto count = static_cast<std::uint64_t>((y1 - y0) * (x1 - x0));
      std::uint8_t* to = &out.rgba[static_cast<std::size_t>((ty * toWidth + tx) * 4)];
      // Adding half the count rounds to the nearest value: a sum of 10 over 4 pixels gives (10 +
      // 2) / 4 = 3, where plain division would give 2.
      for (int c = 0; c < 3; ++c) to[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
      // The source's alpha is ignored and the thumbnail is fully opaque.
      to[3] = 255;
    }
  }
  return out;
}

bool CaptureThumbnail(Game& game, SaveThumbnail* out) {
  Engine* engine = game.GetEngine();
  GameSceneManager* scenes = game.GetSceneManager();
  // A frame already under way is left alone, as this function begins one of its own.
  if (!engine || !scenes || engine->InScene()) return false;
  // Into the frame being built, never presented: the next frame clears it again.
  if (!engine->BeginScene(scenes->GetRenderCamera())) return false;
  scenes->Render();
  engine->RenderScene();
  std::vector<std::uint8_t> frame;
  int width = 0, height = 0;
  // The buffer must really hold four bytes for each pixel, because ShrinkFrame reads that many
  // without checking. *out stays untouched on failure.
  if (!engine->ReadFrame(&frame, &width, &height) || width <= 0 || height <= 0 ||
      frame.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return false;
  *out = ShrinkFrame(frame.data(), width, height, SaveThumbnail::kWidth, SaveThumbnail::kHeight);
  return true;
}

// Turns PNG bytes into a thumbnail if they belong to the save whose hash is in check. *out is
// written only after the last test, and error may be null.
bool DecodeThumbnail(const std::vector<std::uint8_t>& bytes, const std::string& check, SaveThumbnail* out,
                     std::string* error) {
  auto refuse = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (bytes.size() > kMaxThumbnailBytes) return refuse("the file is too large");
  // The hash is compared before decoding, so the picture of an earlier save is recognised from its
  // bytes. An empty check, from a save that recorded no picture, skips the comparison.
  if (!check.empty() && ThumbnailCheck(bytes) != check) return refuse("it is the picture of another save");
  Image picture;
  if (!LoadPngFromMemory(bytes.data(), bytes.size(), &picture)) return refuse("it is damaged");
  // A small file can still unpack to a large picture, so the sides have their own limit besides
  // the one on bytes.
  if (picture.GetWidth() > kMaxThumbnailSide || picture.GetHeight() > kMaxThumbnailSide)
    return refuse("it is too large");
  std::vector<std::uint8_t> rgba = picture.ToRgba();
  if (rgba.empty()) return refuse("it is damaged");
  out->width = picture.GetWidth();
  out->height = picture.GetHeight();
  out->rgba = std::move(rgba);
  return true;
}

// A failure here is logged as a warning, not an error, because the save itself can still be loaded
// without its picture.
bool ReadThumbnailFile(const std::string& path, const std::string& check, SaveThumbnail* out,
                       std::string* error) {
  std::string bytes, why;
  if (ReadSmallFile(path, kMaxThumbnailBytes, &bytes, &why)) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (DecodeThumbnail(std::vector<std::uint8_t>(data, data + bytes.size()), check, out, &why)) return true;
  }
  WriteLog(kTag, L"WARNING The saved game's picture %ls is not shown: %ls", Widen(path, kMessageCapacity).c_str(),
           Widen(why, kMessageCapacity).c_str());
  if (error) *error = why;
  return false;
}

// Describes one slot. With no file, the state stays as a new SaveSlot has it. The save is read and
// decoded in full, so kReady means that it passed the same checks as a load.
SaveSlot ReadSaveSlot(const std::string& project, const std::string& slot) {
  SaveSlot out;
  out.slot = slot;
  const std::string path = SaveFilePath(project, slot);
  std::error_code missing;
  // With the error code, exists reports false instead of throwing when the path cannot be
  // examined.
  if (path.empty() || !std::filesystem::exists(path, missing)) return out;
  SaveRecord record;
  std::string error;
  if (!ReadSaveFile(path, project, &record, &error)) {
    out.state = SaveSlot::State::kDamaged;
    return out;
  }
  out.state = SaveSlot::State::kReady;
  out.place = record.place;
  out.time = record.time;
  const std::string picture = ThumbnailFilePath(path);
  // The result is not used: a picture that is refused leaves the slot ready, just without a
  // thumbnail.
  if (std::filesystem::exists(picture, missing)) ReadThumbnailFile(picture, record.thumbnail, &out.thumbnail, &error);
  return out;
}

// Gives the slot with the latest time stored inside its save, or an empty string when none can be
// read. Damaged saves and those of another project are passed over, so they cannot hide an older
// good one.
std::string NewestSaveSlot(const std::string& project) {
  std::vector<std::string> slots = {"Quick", "Auto"};
  for (int i = 1; i <= kSaveSlotCount; ++i) slots.push_back(SaveSlotName(i));
  std::string newest;
  // Starts below 0 so that a save whose time was decoded as 0 can still be chosen.
  std::int64_t newestTime = -1;
  std::filesystem::file_time_type newestWrite{};
  for (const std::string& slot : slots) {
    const std::string path = SaveFilePath(project, slot);
    std::error_code missing;
    if (path.empty() || !std::filesystem::exists(path, missing)) continue;
    SaveRecord record;
    std::string error;
    if (!ReadSaveFile(path, project, &record, &error)) continue;
    // Saves of the same second are told apart by their files.
    const auto written = std::filesystem::last_write_time(path, missing);
    // The stored time counts in whole seconds, so a quick save and an automatic one can be equal;
    // the later file then wins. If the file times match as well, the slot that comes first in the
    // list stays.
    if (record.time > newestTime || (record.time == newestTime && written > newestWrite)) {
      newest = slot;
      newestTime = record.time;
      newestWrite = written;
    }
  }
  return newest;
}
