// Saved games. A save is taken only at a safe point, where nothing is half done (no
// line being said, no script at work other than those that wait: entity scripts and
// the scene's own), so the game's whole state is data: the record below. It is kept
// as an FBS document with named fields, a format version and the project's name, so a
// newer runtime reads an older save (unknown fields ignored, missing ones defaulted).
//
// Loading puts the world back as a new game would start it, then the scene without
// its start-up script, then every saved value; the saved scripts start again from
// their beginning. Log tag "SAVEGAME".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/math.h"
#include "databases/entity.h"
#include "world/game.h"
#include "world/game_scene_manager.h"
#include "world/game_scripts.h"

struct SavedEntity {
  std::string name;
  bool active = false;
  bool placed = false;  // has a model instance whose place is kept
  Vector3 position;
  Vector3 orientation;  // pitch, yaw, roll
  std::string owner;
  std::vector<std::string> inventory;  // in the order the items were taken
  std::string model;
  std::string animation;
  Rgba textColour;
  // How many entities "use" takes with it; -1 (an older save) keeps the record's.
  int useOps = -1;
  bool operator==(const SavedEntity&) const = default;
};

struct SaveRecord {
  static constexpr int kFormatVersion = 1;

  int version = kFormatVersion;
  std::string project;
  std::string scene;  // the scene file, as the game loaded it
  std::string place;  // shown in the slot list: the camera's name, else the scene's
  int camera = -1;
  std::string followed;  // the entity the camera follows, empty for none
  int verb = 0;
  std::string inventoryOwner;  // whose inventory the bar shows
  float timeScale = 1.0f;
  int language = 0;
  bool render = true;  // a story may have turned drawing off (qmEnableRender)
  std::vector<std::string> sounds;  // the looping sounds playing, started again on load
  std::int64_t time = 0;  // seconds since 1970, when it was taken
  // Identifies the picture written beside it (hex digits, empty for none): a picture
  // left from another save, by a kill between the two files, is not shown for this one.
  std::string thumbnail;
  std::vector<SavedEntity> entities;
  std::vector<GameSceneManager::ObjectState> objects;
  std::vector<std::pair<std::string, GameValue>> values;
  std::vector<GameScripts::Running> scripts;
  bool operator==(const SaveRecord&) const = default;
};

// Limits a save must keep; past them it is refused as damaged.
inline constexpr std::size_t kMaxSaveBytes = 16u << 20;
inline constexpr std::size_t kMaxSavedEntities = 65536;
inline constexpr std::size_t kMaxSavedObjects = 4096;
inline constexpr std::size_t kMaxSavedScripts = 1024;
inline constexpr std::size_t kMaxSavedSounds = 256;
inline constexpr std::size_t kMaxSavedInventory = 4096;
inline constexpr std::size_t kMaxSavedName = 1024;
inline constexpr int kMaxSavedUseOps = 1024;

std::string EncodeSave(const SaveRecord& record);
// False, with the reason in *error and *out untouched, for a document that is not a
// save, a save of another project (project is compared exactly), a newer format, or
// one with absurd counts, over-long names, numbers that are not finite or paths that
// leave the game folder.
bool DecodeSave(std::string_view text, std::string_view project, SaveRecord* out, std::string* error);

// Empty when the game is at a safe point, else why not (for the log and the note).
std::string SafePointProblem(Game& game);
// The world as a new game finds it: no scene, no script, no story value, every entity
// inactive and back to its record, drawing on.
void ResetStory(Game& game);
// The game's state now; verb is the caller's (the user interface keeps it).
SaveRecord CaptureSave(Game& game, int verb);
// Clears the world, loads the record's scene without its start-up script and puts
// every saved value back, then fades in. False (after a log line) when the scene does
// not load; the world is then empty, as after a failed new game.
bool RestoreSave(Game& game, const SaveRecord& record);

// The small picture of the moment beside each save ("<slot>.png", RGB rows top first).
struct SaveThumbnail {
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 120;
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  bool empty() const { return rgba.empty(); }
};
// A thumbnail file is refused past these.
inline constexpr std::size_t kMaxThumbnailBytes = 1u << 20;
inline constexpr int kMaxThumbnailSide = 1024;

// The scene as the player sees it, without the interface (no note, box, line or
// cursor): drawn once more and read back through the engine, shrunk to the thumbnail's
// size. False without an engine, a scene or a frame that can be read back.
bool CaptureThumbnail(Game& game, SaveThumbnail* out);
// Each pixel the average of the box of the frame it covers; opaque.
SaveThumbnail ShrinkFrame(const std::uint8_t* rgba, int width, int height, int toWidth, int toHeight);
// The identity of a thumbnail file's bytes as the save keeps it.
std::string ThumbnailCheck(const std::vector<std::uint8_t>& png);

// The slots: "Quick", "Auto", or "Slot1".."Slot10".
inline constexpr int kSaveSlotCount = 10;
std::string SaveSlotName(int slot);  // 1..kSaveSlotCount
// "<data folder>/<slot>.sav"; empty without a data folder.
std::string SaveFilePath(const std::string& project, const std::string& slot);
// "<slot>.png" beside "<slot>.sav".
std::string ThumbnailFilePath(const std::string& savePath);
// Written whole or not at all: a full disk or a kill leaves the old save as it was.
// The thumbnail, when given, goes beside it after the save has landed; one that cannot
// be written leaves no picture of an older save behind, and the save still stands.
bool WriteSaveFile(const std::string& path, const SaveRecord& record, std::string* error,
                   const SaveThumbnail* thumbnail = nullptr);
bool ReadSaveFile(const std::string& path, std::string_view project, SaveRecord* out, std::string* error);
// False, with the reason and *out untouched, for a missing, damaged or over-large
// picture, or one whose bytes are not those check names (a non-empty check).
bool ReadThumbnailFile(const std::string& path, const std::string& check, SaveThumbnail* out,
                       std::string* error);
// The same from the file's bytes, without a log line.
bool DecodeThumbnail(const std::vector<std::uint8_t>& bytes, const std::string& check, SaveThumbnail* out,
                     std::string* error);

// What the slot list shows of a slot.
struct SaveSlot {
  enum class State { kEmpty, kDamaged, kReady };
  std::string slot;
  State state = State::kEmpty;
  std::string place;
  std::int64_t time = 0;
  SaveThumbnail thumbnail;  // empty when missing, damaged or another save's
};
SaveSlot ReadSaveSlot(const std::string& project, const std::string& slot);
// Of the quick, auto and numbered slots, the one whose save that reads was taken last;
// empty when there is none.
std::string NewestSaveSlot(const std::string& project);
