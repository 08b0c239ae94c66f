/*
 * Implements the story functions that scripts call as Lua globals, apart from those that act on
 * the scene, together with the argument helpers shared by both groups. Register binds the rows of
 * one table to a script manager, and a call then goes through Entry to a body that checks its
 * argument count, reads its values and acts on the game, the entity manager or the manager's
 * interface, screens and audio. Bad input is logged and the call does nothing more. A body ends by
 * returning either its number of results, and the script runs on, or kAction, and the script
 * sleeps. Bodies that build texts from several arguments call ConvertTexts first, while no C++
 * string exists yet.
 */
#include "scripting/script_api.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/log.h"
#include "core/text.h"
#include "databases/entity_manager.h"
#include "models/clump.h"
#include "models/skeleton.h"
#include "render/frame.h"
#include "scripting/game_script_manager.h"
#include "world/game.h"

namespace script_api {

namespace {

// Handed to Widen for one argument at a time, so it does not bound the joined message.
constexpr std::size_t kDebugTextCapacity = 1024;
constexpr std::size_t kTextIdLength = 6;
// Opening, closing and polling must all use this same number, or a script would wait on a
// different screen from the one it opened.
constexpr int kCreditsScreen = 4;
constexpr int kChoosingMode = 1;

// Leaves three separate numbers with x deepest, so a caller has to return 3 to hand them over as
// x, y, z.
void PushPosition(lua_State* state, const Vector3& p) {
  lua_pushnumber(state, p.x);
  lua_pushnumber(state, p.y);
  lua_pushnumber(state, p.z);
}

// A string identifier is a text of exactly six characters.
bool TextId(lua_State* state, int index, TextRef* out) {
  std::string text;
  // The size is counted in bytes, so an accented letter in UTF-8 counts as two. A number may serve
  // as well: 123456 becomes "123456" and passes, while 1234567 has seven characters and fails.
  if (!Text(state, index, &text) || text.size() != kTextIdLength) return false;
  *out = TextRef::FromId(text);
  return true;
}

// Replaces each number on the stack by its text, in place, so 42 becomes "42". The conversion
// allocates in the script's state and can raise a memory error, which is why it runs before the
// caller builds any string; later Text calls then find finished strings. Other types are left
// alone, so booleans still reach Flag unchanged, and Float still reads a converted number because
// Lua turns numeric text back into a number.
void ConvertTexts(lua_State* state) {
  for (int i = 1, n = lua_gettop(state); i <= n; ++i) {
    if (lua_type(state, i) == LUA_TNUMBER) lua_tolstring(state, i, nullptr);
  }
}

}  // namespace

// Works only inside a function that Register has bound, as the pointer is that closure's first
// upvalue. It is used without a null test, so Register must be given a real manager.
GameScriptManager& Manager(lua_State* state) {
  return *static_cast<GameScriptManager*>(lua_touserdata(state, lua_upvalueindex(1)));
}

// The 0 goes to whoever resumes the coroutine, not to the script. In Lua 5.1 lua_yield has to be
// the return expression of the C function, so nothing may be done after it.
int Action(lua_State* state) {
  lua_pushnumber(state, 0);
  return lua_yield(state, 1);
}

// Reads the height of the stack, so it must run before the body pushes anything. An explicit nil
// counts as an argument: f(nil) has one, f() has none.
bool CountIs(lua_State* state, int count, const char* name) {
  if (lua_gettop(state) == count) return true;
  WriteLog(kTag, L"%hs() - Wrong number of arguments.", name);
  return false;
}

// Sets no upper bound; the callers loop over however many arguments came.
bool CountAtLeast(lua_State* state, int count, const char* name) {
  if (lua_gettop(state) >= count) return true;
  WriteLog(kTag, L"%hs() - Wrong number of arguments.", name);
  return false;
}

// The type is tested first because lua_tolstring returns null for other types, and there would be
// nothing to assign. The length is taken from Lua, so a text with zero bytes inside is kept whole.
// A number is converted in its stack slot, which changes its type for later reads.
bool Text(lua_State* state, int index, std::string* out) {
  int type = lua_type(state, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return false;
  std::size_t length = 0;
  const char* text = lua_tolstring(state, index, &length);
  out->assign(text, length);
  return true;
}

// A value that is neither a number nor numeric text reads as 0, with no error; Integer and Float
// share this.
double Number(lua_State* state, int index) {
  return lua_tonumber(state, index);
}

// The fraction is dropped, so 2.9 gives 2 and -2.9 gives -2. NaN has to be caught before the
// limits, since it compares false with both and would reach the cast.
int Integer(lua_State* state, int index) {
  double value = std::trunc(lua_tonumber(state, index));
  if (std::isnan(value)) return 0;
  // Casting a double outside the range of int is undefined, so the limits are applied first: 3e9
  // gives 2147483647, and the infinities end at the two bounds.
  if (value <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

// Does not test for infinity or NaN; a caller that cares does so itself, as FadeArgument does.
float Float(lua_State* state, int index) {
  return static_cast<float>(lua_tonumber(state, index));
}

// Follows Lua's idea of truth: only nil and false are false. The number 0 and the empty text are
// true, so qmEnableRender(0) turns rendering on.
bool Flag(lua_State* state, int index) {
  return lua_toboolean(state, index) != 0;
}

// The functions here pass an index that FindEntity has just accepted, and on that ground use the
// result without a null test.
Entity* GetEntity(int index) {
  EntityManager* entities = GetEntityManager();
  return entities ? entities->Get(index) : nullptr;
}

int FindEntity(lua_State* state, int index, const char* where, bool mustBeActive) {
  std::string name;
  EntityManager* entities = GetEntityManager();
  // A missing entity manager, an argument with no text form and an unknown name all end as -1 and
  // share one log line.
  int found = entities && Text(state, index, &name) ? entities->Find(name) : -1;
  if (found < 0) {
    WriteLog(kTag, L"ERROR Invalid entity name in %hs().", where);
    return -1;
  }
  // The manager cannot be null here, because without it found would have been -1.
  if (mustBeActive && !entities->IsActive(found)) {
    WriteLog(kTag, L"ERROR Entity is not active in %hs().", where);
    return -1;
  }
  return found;
}

// Joins its arguments with nothing between them: ("hp ", 5, true) logs "hp 5true". A value that is
// neither text, number nor boolean appears as its type name, such as "nil" or "table".
int qmShowDebugMsg(lua_State* state) {
  ConvertTexts(state);
  std::wstring message;
  for (int i = 1, n = lua_gettop(state); i <= n; ++i) {
    std::string text;
    if (!Text(state, i, &text))
      text = lua_isboolean(state, i) ? (Flag(state, i) ? "true" : "false") : luaL_typename(state, i);
    message += Widen(text, kDebugTextCapacity);
  }
  WriteLogText(L"SCRIPT_DEBUGMSG", message);
  return kAction;
}

// Nothing blocks here: the seconds go to the manager and the script yields like after any action.
// With a wrong count no delay is set, yet the script still yields once.
int qmDelayScript(lua_State* state) {
  if (CountIs(state, 1, "qmDelayScript")) Manager(state).DelayCurrentScript(Float(state, 1));
  return kAction;
}

int qmEnableRender(lua_State* state) {
  if (CountIs(state, 1, "qmEnableRender")) {
    if (Game* game = GetGame()) game->SetRenderEnabled(Flag(state, 1));
  }
  return kAction;
}

// A query, so it answers without yielding; a wrong count answers 0.
int qmRandomNumber(lua_State* state) {
  if (!CountIs(state, 2, "qmRandomNumber")) {
    lua_pushnumber(state, 0);
    return 1;
  }
  // The bounds are widened to 64 bits because their difference may not fit in 32: 2147483647 minus
  // -2147483648 is 4294967295.
  std::int64_t low = Integer(state, 1);
  std::int64_t high = Integer(state, 2);
  std::int64_t range = high - low;
  std::int64_t r = Manager(state).NextRandom();
  // An empty range gives low. Reversed bounds take the remainder with the sign of the
  // range, so the result stays between the bounds: (6, 1) gives 2 to 6.
  std::int64_t offset = 0;
  // The upper bound is not reached. For (1, 6) the range is 5, so r = 13 gives the offset 3 and
  // the result 4, and the largest possible result is 5.
  if (range > 0) offset = r % range;
  // For (6, 1) the range is -5, so r = 13 gives the offset -3 and the result 3.
  if (range < 0) offset = -(r % -range);
  lua_pushnumber(state, static_cast<lua_Number>(low + offset));
  return 1;
}

// Arguments that are not identifiers are skipped without a log line, and the box gets the
// remaining ones in their order. The call does not wait for the box; a script that must wait polls
// qmUserInterfaceIsReady.
int qmMessageBox(lua_State* state) {
  if (!CountAtLeast(state, 1, "qmMessageBox")) return kAction;
  ConvertTexts(state);
  std::vector<TextRef> ids;
  for (int i = 1, n = lua_gettop(state); i <= n; ++i) {
    TextRef id;
    if (TextId(state, i, &id)) ids.push_back(id);
  }
  ScriptUserInterface* ui = Manager(state).GetUserInterface();
  // Tested before the interface, so a call without a usable identifier is logged even when no
  // interface is attached.
  if (ids.empty()) {
    WriteLog(kTag, L"WARNING qmMessageBox() - No string ID for the text of the box.");
  } else if (ui) {
    ui->ShowMessageBox(ids);
  }
  return kAction;
}

int qmOpenScreenCredits(lua_State* state) {
  if (CountIs(state, 0, "qmOpenScreenCredits")) {
    if (Game* game = GetGame()) game->OpenScreen(kCreditsScreen, false);
  }
  return kAction;
}

int qmCloseScreenCredits(lua_State* state) {
  if (CountIs(state, 0, "qmCloseScreenCredits")) {
    if (Game* game = GetGame()) game->CloseScreen(kCreditsScreen);
  }
  return kAction;
}

// Meant to be polled. With no screens attached the credits count as ended, so a waiting loop
// finishes. The answer comes without a yield, so such a loop needs an action of its own to let a
// frame pass.
int qmScreenCreditsIsEnded(lua_State* state) {
  if (!CountIs(state, 0, "qmScreenCreditsIsEnded")) {
    lua_pushnumber(state, 0);
    return 1;
  }
  ScriptScreens* screens = Manager(state).GetScreens();
  lua_pushboolean(state, !(screens && screens->IsOpen(kCreditsScreen)));
  return 1;
}

// Only a successful lookup answers at once. On a wrong count or a missing or inactive entity the
// script yields and the call evaluates to nothing, which a condition reads as false.
int qmEntityIsReady(lua_State* state) {
  if (!CountIs(state, 1, "qmEntityIsReady")) return kAction;
  int entity = FindEntity(state, 1, "qmEntityIsReady");
  if (entity < 0) return kAction;
  lua_pushboolean(state, GetEntityManager()->GetState(entity) == kEntityIdle);
  return 1;
}

int qmEntitySetScript(lua_State* state) {
  if (!CountIs(state, 2, "qmEntitysetScript")) return kAction;
  ConvertTexts(state);
  std::string entity, script;
  Text(state, 1, &entity);
  // Scripts name the file without its extension: "intro" is passed on as "intro.sc". The entity
  // name is not looked up here but goes to the manager as given.
  if (Text(state, 2, &script)) Manager(state).ReplaceEntityScript(entity, script + ".sc");
  return kAction;
}

int qmEntitySay(lua_State* state) {
  if (!CountIs(state, 2, "qmEntitySay")) return kAction;
  ConvertTexts(state);
  TextRef id;
  // The identifier is checked before the entity, so when both are wrong only the identifier is
  // logged.
  if (!TextId(state, 2, &id)) {
    WriteLog(kTag, L"qmEntitySay() - The string ID is not valid.");
    return kAction;
  }
  int entity = FindEntity(state, 1, "qmEntitySay");
  if (entity >= 0) GetEntityManager()->Say(entity, id);
  return kAction;
}

int qmEntityPickEntity(lua_State* state) {
  constexpr const char* kName = "qmEntityPickEntity";
  if (!CountIs(state, 2, kName)) return kAction;
  ConvertTexts(state);
  // Both names are resolved with the activity test off, for two reasons: the item is allowed to be
  // inactive, and a wrong item name is reported before an inactive taker.
  int taker = FindEntity(state, 1, kName, false);
  if (taker < 0) return kAction;
  int item = FindEntity(state, 2, kName, false);
  if (item < 0) return kAction;
  EntityManager* entities = GetEntityManager();
  if (!entities->IsActive(taker)) {
    WriteLog(kTag, L"ERROR Entity is not active in %hs().", kName);
    return kAction;
  }
  // The item is activated only after every check has passed, so a refused call leaves it as it
  // was.
  if (!entities->IsActive(item)) entities->Activate(item);
  entities->PickEntity(taker, entities->GetName(item));
  return kAction;
}

// Neither yields: a story reads and writes its values in the middle of its work.
int qmGameSetValue(lua_State* state) {
  constexpr const char* kName = "qmGameSetValue";
  if (!CountIs(state, 2, kName)) return 0;
  std::string key;
  // A numeric key is read as its text, so 7 and "7" name the same value.
  if (!Text(state, 1, &key)) {
    WriteLog(kTag, L"ERROR Invalid key in %hs().", kName);
    return 0;
  }
  GameValue value;
  // The raw type decides how the value is kept: 5 stays a number and "5" stays a text. For that
  // reason ConvertTexts must not be called in this function, as it would turn every number into
  // text.
  if (lua_type(state, 2) == LUA_TNUMBER) {
    value.isNumber = true;
    value.number = lua_tonumber(state, 2);
  } else if (lua_type(state, 2) != LUA_TSTRING || !Text(state, 2, &value.text)) {
    WriteLog(kTag, L"ERROR Invalid value in %hs(): a string or a number.", kName);
    return 0;
  }
  Game* game = GetGame();
  if (!game || !game->SetValue(key, value))
    WriteLog(kTag,
             L"ERROR Value not kept in %hs(): key or text too long, number not finite or too many keys.",
             kName);
  return 0;
}

int qmGameGetValue(lua_State* state) {
  constexpr const char* kName = "qmGameGetValue";
  if (!CountIs(state, 1, kName)) return 0;
  std::string key;
  if (!Text(state, 1, &key)) {
    WriteLog(kTag, L"ERROR Invalid key in %hs().", kName);
    return 0;
  }
  const Game* game = GetGame();
  // No game and an unknown key both give nil. A wrong count or key returns no result at all, which
  // also reads as nil when assigned to a variable.
  const GameValue* value = game ? game->GetValue(key) : nullptr;
  if (!value) {
    lua_pushnil(state);
  } else if (value->isNumber) {
    lua_pushnumber(state, value->number);
  } else {
    // Lua makes its own copy, so the script keeps its text when the stored value changes later.
    lua_pushlstring(state, value->text.data(), value->text.size());
  }
  return 1;
}

int qmEntityGetOwner(lua_State* state) {
  if (!CountIs(state, 1, "qmEntityGetOwner")) return kAction;
  int entity = FindEntity(state, 1, "qmEntityGetOwner");
  if (entity < 0) return kAction;
  const std::string& owner = GetEntity(entity)->GetOwner();
  lua_pushlstring(state, owner.data(), owner.size());
  return 1;
}

int qmEntitySetUseOps(lua_State* state) {
  if (!CountIs(state, 2, "qmEntitySetUseOps")) return kAction;
  int entity = FindEntity(state, 1, "qmEntitySetUseOps");
  if (entity >= 0) {
    // A negative count is raised to 0, since the unsigned cast would turn -1 into 4294967295.
    int count = Integer(state, 2);
    GetEntity(entity)->SetUseOps(static_cast<std::uint32_t>(count < 0 ? 0 : count));
  }
  return kAction;
}

int qmEntityGetPosition(lua_State* state) {
  constexpr const char* kName = "qmEntityGetPosition";
  if (!CountIs(state, 1, kName)) return kAction;
  int entity = FindEntity(state, 1, kName);
  if (entity < 0) return kAction;
  Clump* clump = GetEntity(entity)->GetClump();
  if (!clump || !clump->GetNode()) {
    WriteLog(kTag, L"ERROR Entity not have clump defined qmEntityGetPosition().");
    return kAction;
  }
  // Three results, so a script writes x, y, z = qmEntityGetPosition(name); without a model it gets
  // none and yields instead.
  PushPosition(state, clump->GetNode()->GetPosition());
  return 3;
}

int qmEntityGetBonePosition(lua_State* state) {
  constexpr const char* kName = "qmEntityGetBonePosition";
  if (!CountIs(state, 2, kName)) return kAction;
  ConvertTexts(state);
  int entity = FindEntity(state, 1, kName);
  if (entity < 0) return kAction;
  Clump* clump = GetEntity(entity)->GetClump();
  if (!clump || !clump->GetNode()) {
    WriteLog(kTag, L"ERROR Entity not have clump defined qmEntityGetBonePosition().");
    return kAction;
  }
  Skeleton* skeleton = clump->GetSkeleton();
  if (!skeleton) {
    WriteLog(kTag, L"ERROR Entity not have skeleton defined qmEntityGetBonePosition().");
    return kAction;
  }
  std::string boneName;
  Bone* bone = Text(state, 2, &boneName) ? skeleton->FindBone(boneName) : nullptr;
  if (!bone) {
    WriteLog(kTag, L"ERROR Bone not found in qmEntityGetBonePosition().");
    return kAction;
  }
  // Despite the field's name, the bone's position is treated as relative to the model, and the
  // node's world matrix then carries it into the scene.
  Vector3 local = bone->worldTransform.GetTranslation();
  PushPosition(state, clump->GetNode()->GetWorldMatrix().TransformPoint(local));
  return 3;
}

int qmEntitySetAnimation(lua_State* state) {
  if (!CountIs(state, 2, "qmEntitySetAnimation")) return kAction;
  ConvertTexts(state);
  int entity = FindEntity(state, 1, "qmEntitySetAnimation");
  std::string animation;
  // A second argument with no text form is passed over without a log line.
  if (entity >= 0 && Text(state, 2, &animation)) GetEntityManager()->PlayAnimation(entity, animation);
  return kAction;
}

// Ignores its arguments and takes a missing interface as ready, so a script that waits on it does
// not wait forever.
int qmUserInterfaceIsReady(lua_State* state) {
  ScriptUserInterface* ui = Manager(state).GetUserInterface();
  lua_pushboolean(state, !(ui && ui->IsBusy()));
  return 1;
}

int qmUserSelectText(lua_State* state) {
  if (!CountAtLeast(state, 1, "qmUserSelectText")) return kAction;
  ConvertTexts(state);
  std::vector<TextRef> ids;
  for (int i = 1, n = lua_gettop(state); i <= n; ++i) {
    TextRef id;
    if (TextId(state, i, &id)) ids.push_back(id);
  }
  if (ScriptUserInterface* ui = Manager(state).GetUserInterface()) {
    // The old choices are cleared first so that they do not mix with the new ones, and the mode
    // changes only once the list is complete. The pick is read later through
    // qmUserGetSelectedText.
    ui->ClearChoices();
    for (const TextRef& id : ids) ui->AddChoice(id);
    ui->SetMode(kChoosingMode);
  }
  return kAction;
}

int qmUserGetSelectedText(lua_State* state) {
  ScriptUserInterface* ui = Manager(state).GetUserInterface();
  // Before any pick there is no identifier: the empty text.
  std::string id = ui ? ui->GetSelectedChoice().Id() : std::string();
  lua_pushlstring(state, id.data(), id.size());
  return 1;
}

int qmUserEnableInput(lua_State* state) {
  if (CountIs(state, 1, "qmUserEnableInput")) {
    if (ScriptUserInterface* ui = Manager(state).GetUserInterface()) ui->SetInputEnabled(Flag(state, 1));
  }
  return kAction;
}

int qmUserGetSecondEntity(lua_State* state) {
  if (!CountIs(state, 0, "qmUserGetSecondEntity")) return kAction;
  ScriptUserInterface* ui = Manager(state).GetUserInterface();
  // Without an interface the script gets the empty text, not nil.
  std::string name = ui ? ui->GetSecondEntityName() : std::string();
  lua_pushlstring(state, name.data(), name.size());
  return 1;
}

int qmInventorySetEntity(lua_State* state) {
  if (!CountIs(state, 1, "qmInventorySetEntity")) return kAction;
  ConvertTexts(state);
  int entity = FindEntity(state, 1, "qmInventorySetEntity");
  if (entity >= 0) {
    if (ScriptUserInterface* ui = Manager(state).GetUserInterface())
      ui->SetInventoryEntity(GetEntity(entity)->GetName());
  }
  return kAction;
}

int qmSoundPlay(lua_State* state) {
  if (!CountIs(state, 2, "qmSoundPlay")) return kAction;
  ConvertTexts(state);
  std::string name;
  ScriptAudio* audio = Manager(state).GetAudio();
  // The chain stops at the first failure, so missing audio, a name with no text form and a sound
  // that does not play all lead to the same log line.
  bool played = audio && Text(state, 1, &name) && audio->PlaySound(name, Flag(state, 2));
  if (!played) WriteLog(kTag, L"qmSoundPlay() - Unable to play sound.");
  return kAction;
}

// Optional arguments: a script gives the file alone, or with a fade, or with a fade and
// the loop flag; the music answers at once and the script goes on without yielding.
constexpr float kMusicFadeSeconds = 1.0f;

// An absent or nil argument gives the default of one second, so ("theme", nil, false) keeps that
// fade and still sets the loop flag. Zero, negative, infinite and NaN values, and text that is no
// number, give 0.
float FadeArgument(lua_State* state, int index) {
  // The count is tested as well because lua_isnil is false for an argument that was not passed.
  if (lua_gettop(state) < index || lua_isnil(state, index)) return kMusicFadeSeconds;
  const float seconds = Float(state, index);
  return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

int qmMusicPlay(lua_State* state) {
  const int count = lua_gettop(state);
  if (count < 1 || count > 3) {
    WriteLog(kTag, L"qmMusicPlay() - Wrong number of arguments.");
    return 0;
  }
  ConvertTexts(state);
  std::string file;
  if (!Text(state, 1, &file) || file.empty()) {
    WriteLog(kTag, L"qmMusicPlay() - The file name is not valid.");
    return 0;
  }
  // Looping is the default only when the third argument is left out; an explicit nil there reads
  // as false, unlike the fade, where nil means the default.
  const bool loop = count < 3 || Flag(state, 3);
  if (ScriptAudio* audio = Manager(state).GetAudio()) audio->PlayMusic(file, FadeArgument(state, 2), loop);
  return 0;
}

int qmMusicStop(lua_State* state) {
  if (lua_gettop(state) > 1) {
    WriteLog(kTag, L"qmMusicStop() - Wrong number of arguments.");
    return 0;
  }
  // The fade is the first argument here, but the second in qmMusicPlay.
  if (ScriptAudio* audio = Manager(state).GetAudio()) audio->StopMusic(FadeArgument(state, 1));
  return 0;
}

// Defined with the scene.
int qmSceneSetCamera(lua_State* state);
// The table below needs these names as template arguments to Entry. A new scene function needs a
// declaration here as well as its row.
int qmSceneGetCamera(lua_State* state);
int qmSceneSetCameraEntity(lua_State* state);
int qmSceneFadeout(lua_State* state);
int qmSceneFadeIsEnded(lua_State* state);
int qmSceneReset(lua_State* state);
int qmSceneFlash(lua_State* state);
int qmSceneFlashIsEnded(lua_State* state);
int qmEntityWalkToPos(lua_State* state);
int qmEntityWalkToCursor(lua_State* state);
int qmEntityWalkToPathPoint(lua_State* state);
int qmEntityOrientToPoint(lua_State* state);
int qmEntityOrientToEntity(lua_State* state);
int qmEntityOrientToPathPoint(lua_State* state);
int qmObjectCreate(lua_State* state);
int qmObjectDestroy(lua_State* state);
int qmObjectSetPosition(lua_State* state);
int qmObjectGetPosition(lua_State* state);
int qmObjectSetVelocity(lua_State* state);
int qmObjectSetRotVelocity(lua_State* state);

namespace {

// One name supplies both the Lua global and the C++ body, so the two cannot drift apart. Each row
// gets its own Entry, which performs the yield after the body has returned.
#define QM_FUNCTION(name) \
  { #name, Entry < name> }
const Function kFunctions[] = {
    QM_FUNCTION(qmShowDebugMsg),
    QM_FUNCTION(qmDelayScript),
    QM_FUNCTION(qmEnableRender),
    QM_FUNCTION(qmRandomNumber),
    QM_FUNCTION(qmMessageBox),
    QM_FUNCTION(qmOpenScreenCredits),
    QM_FUNCTION(qmCloseScreenCredits),
    QM_FUNCTION(qmScreenCreditsIsEnded),
    QM_FUNCTION(qmSceneSetCamera),
    QM_FUNCTION(qmSceneGetCamera),
    QM_FUNCTION(qmSceneSetCameraEntity),
    QM_FUNCTION(qmSceneFadeout),
    QM_FUNCTION(qmSceneFadeIsEnded),
    QM_FUNCTION(qmSceneReset),
    QM_FUNCTION(qmSceneFlash),
    QM_FUNCTION(qmSceneFlashIsEnded),
    QM_FUNCTION(qmEntityIsReady),
    QM_FUNCTION(qmEntitySetScript),
    QM_FUNCTION(qmEntityWalkToPos),
    QM_FUNCTION(qmEntityWalkToCursor),
    QM_FUNCTION(qmEntityWalkToPathPoint),
    QM_FUNCTION(qmEntitySay),
    QM_FUNCTION(qmEntityPickEntity),
    QM_FUNCTION(qmEntityGetOwner),
    QM_FUNCTION(qmEntitySetUseOps),
    QM_FUNCTION(qmEntityOrientToPoint),
    QM_FUNCTION(qmEntityOrientToEntity),
    QM_FUNCTION(qmEntityOrientToPathPoint),
    QM_FUNCTION(qmEntityGetPosition),
    QM_FUNCTION(qmEntityGetBonePosition),
    QM_FUNCTION(qmEntitySetAnimation),
    QM_FUNCTION(qmUserInterfaceIsReady),
    QM_FUNCTION(qmUserSelectText),
    QM_FUNCTION(qmUserGetSelectedText),
    QM_FUNCTION(qmUserEnableInput),
    QM_FUNCTION(qmUserGetSecondEntity),
    QM_FUNCTION(qmInventorySetEntity),
    QM_FUNCTION(qmObjectCreate),
    QM_FUNCTION(qmObjectDestroy),
    QM_FUNCTION(qmObjectSetPosition),
    QM_FUNCTION(qmObjectGetPosition),
    QM_FUNCTION(qmObjectSetVelocity),
    QM_FUNCTION(qmObjectSetRotVelocity),
    QM_FUNCTION(qmSoundPlay),
    QM_FUNCTION(qmMusicPlay),
    QM_FUNCTION(qmMusicStop),
    QM_FUNCTION(qmGameSetValue),
    QM_FUNCTION(qmGameGetValue),
};
#undef QM_FUNCTION

}  // namespace

// Adding or removing a row means changing this number too, or the build stops.
static_assert(std::size(kFunctions) == 48);

// The view refers to a static array, so it stays valid for the whole run.
std::span<const Function> Functions() {
  return kFunctions;
}

// Creating closures and setting globals can raise a memory error, so this runs as a protected
// call, which passes the manager as the single argument.
int Register(lua_State* state) {
  void* manager = lua_touserdata(state, 1);
  // Each function carries its manager as an upvalue: found in one step on every call.
  for (const Function& f : kFunctions) {
    // Light user data is a bare pointer that the state does not own, so the manager must outlive
    // every state registered with it. The closure takes this value off the stack and lua_setfield
    // takes the closure, so the stack does not grow over the loop.
    lua_pushlightuserdata(state, manager);
    lua_pushcclosure(state, f.call, 1);
    lua_setfield(state, LUA_GLOBALSINDEX, f.name);
  }
  return 0;
}

}  // namespace script_api
