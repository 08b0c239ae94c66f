// The functions that act on the scene: cameras, fades and flashes, walking and turning
// entities over the scene's path networks, and the movable objects.
#include <vector>

#include "core/log.h"
#include "databases/entity_manager.h"
#include "models/clump.h"
#include "render/frame.h"
#include "scripting/game_script_manager.h"
#include "scripting/script_api.h"
#include "world/game_scene_manager.h"
#include "world/path_network.h"

namespace script_api {

namespace {

// Reads three neighbouring arguments, beginning at first; one that is not numeric gives 0 for its
// component.
Vector3 PositionArgs(lua_State* state, int first) {
  return {Float(state, first), Float(state, first + 1), Float(state, first + 2)};
}

// Uses the order in which PositionArgs reads, so the results of qmObjectGetPosition can be passed
// straight on to qmObjectSetPosition.
void PushPosition(lua_State* state, const Vector3& p) {
  lua_pushnumber(state, p.x);
  lua_pushnumber(state, p.y);
  lua_pushnumber(state, p.z);
}

// The network the entity walks on, in the loaded scene.
PathNetwork* NetworkOf(const Entity& entity) {
  GameSceneManager* scene = GetGameSceneManager();
  // Without a scene this is null, which FindPathPoint reports as an invalid point and WalkTo as a
  // path not found.
  return scene ? scene->GetSceneLoader().FindNetwork(entity.GetNetworkId()) : nullptr;
}

// The named path point of the entity's network, or null after "Invalid path point
// name in <where>().".
PathPoint* FindPathPoint(lua_State* state, int index, const Entity& entity, const char* where) {
  std::string name;
  PathNetwork* network = NetworkOf(entity);
  PathPoint* point = network && Text(state, index, &name) ? network->FindPointByName(name) : nullptr;
  if (!point) WriteLog(kTag, L"Invalid path point name in %hs().", where);
  return point;
}

// A walk starts where the entity's model stands; an entity without a model has no
// start, so no path is found for it.
void WalkTo(Entity& entity, const Vector3& target, const char* where) {
  PathNetwork* network = NetworkOf(entity);
  Clump* clump = entity.GetClump();
  std::vector<Vector3> positions;
  // The tests run from left to right, so FindPath is reached only with a network and a node to
  // start from. On any failure the entity is given no new walk.
  if (!network || !clump || !clump->GetNode() ||
      !network->FindPath(clump->GetNode()->GetPosition(), target, &positions)) {
    WriteLog(kTag, L"ERROR Unable to find path in %hs().", where);
    return;
  }
  entity.WalkAlong(positions);
}

// Success also means that a scene manager exists, so callers go on to use GetGameSceneManager()
// without a null test.
bool ObjectName(lua_State* state, std::string* name) {
  return GetGameSceneManager() && Text(state, 1, name);
}

}  // namespace

int qmSceneSetCamera(lua_State* state) {
  if (!CountIs(state, 1, "qmSceneSetCamera")) return kAction;
  GameSceneManager* scene = GetGameSceneManager();
  int index = Integer(state, 1);
  // Without a scene the count is 0 and every index is refused, which is what makes the use of
  // scene below valid. With three cameras the indices 0 to 2 pass.
  int count = scene ? static_cast<int>(scene->GetSceneLoader().CameraCount()) : 0;
  if (index < 0 || index >= count) {
    WriteLog(kTag, L"ERROR Invalid camera index in qmSceneSetCamera().");
  } else {
    scene->SetCamera(index);
  }
  return kAction;
}

int qmSceneGetCamera(lua_State* state) {
  if (!CountIs(state, 0, "qmSceneGetCamera")) return kAction;
  GameSceneManager* scene = GetGameSceneManager();
  // Without a scene the script gets -1, which qmSceneSetCamera would refuse.
  lua_pushnumber(state, scene ? scene->GetCamera() : -1);
  return 1;
}

int qmSceneSetCameraEntity(lua_State* state) {
  if (!CountIs(state, 1, "qmSceneSetCameraEntity")) return kAction;
  // Turns a number into its text in place, before name exists, because the conversion can raise a
  // memory error. The same step opens several functions below.
  lua_tolstring(state, 1, nullptr);
  std::string name;
  bool clear = Text(state, 1, &name) && name.empty();
  // There are two ways to get -1 here. The empty text asks for it and it is passed on to the
  // scene; a failed lookup also gives it, but then clear is false and the scene's camera entity is
  // left alone.
  int entity = clear ? -1 : FindEntity(state, 1, "qmSceneSetCameraEntity");
  GameSceneManager* scene = GetGameSceneManager();
  if (scene && (clear || entity >= 0)) scene->SetCameraEntity(entity);
  return kAction;
}

// Returns without waiting for the end of the fade; a script polls qmSceneFadeIsEnded for that.
int qmSceneFadeout(lua_State* state) {
  if (CountIs(state, 0, "qmSceneFadeout")) {
    if (GameSceneManager* scene = GetGameSceneManager()) scene->FadeOut();
  }
  return kAction;
}

// With no scene the fade counts as ended, so a script waiting for it can go on. The flash query
// below follows the same rule.
int qmSceneFadeIsEnded(lua_State* state) {
  GameSceneManager* scene = GetGameSceneManager();
  lua_pushboolean(state, !scene || scene->IsFadeEnded());
  return 1;
}

int qmSceneReset(lua_State* state) {
  if (CountIs(state, 0, "qmSceneReset")) {
    if (GameSceneManager* scene = GetGameSceneManager()) scene->RequestReset();
  }
  return kAction;
}

// The four numbers are passed on in order, with no limits applied here.
int qmSceneFlash(lua_State* state) {
  if (CountIs(state, 4, "qmSceneFlash")) {
    if (GameSceneManager* scene = GetGameSceneManager())
      scene->Flash(Float(state, 1), Float(state, 2), Float(state, 3), Float(state, 4));
  }
  return kAction;
}

int qmSceneFlashIsEnded(lua_State* state) {
  GameSceneManager* scene = GetGameSceneManager();
  lua_pushboolean(state, !scene || scene->IsFlashEnded());
  return 1;
}

int qmEntityWalkToPos(lua_State* state) {
  if (!CountIs(state, 4, "qmEntityWalkToPos")) return kAction;
  // Log lines from this function carry the name WalkToPos, without the prefix, which matters when
  // searching the log.
  int entity = FindEntity(state, 1, "WalkToPos");
  if (entity >= 0) WalkTo(*GetEntity(entity), PositionArgs(state, 2), "WalkToPos");
  return kAction;
}

int qmEntityWalkToCursor(lua_State* state) {
  constexpr const char* kName = "qmEntityWalkToCursor";
  if (!CountIs(state, 1, kName)) return kAction;
  int entity = FindEntity(state, 1, kName);
  if (entity < 0) return kAction;
  ScriptUserInterface* ui = Manager(state).GetUserInterface();
  GameSceneManager* scene = GetGameSceneManager();
  int x = 0, y = 0;
  Vector3 target;
  if (ui) ui->GetMousePosition(&x, &y);
  // The mouse position is read once, so the entity walks to where the cursor was at the call and
  // does not follow it. Without an interface x and y stay 0, but the first test stops before they
  // are used.
  if (!ui || !scene || !scene->PickFloorPoint(static_cast<float>(x), static_cast<float>(y), &target)) {
    WriteLog(kTag, L"ERROR Cursor is not on a valid position in qmEntityWalkToCursor().");
    return kAction;
  }
  WalkTo(*GetEntity(entity), target, kName);
  return kAction;
}

int qmEntityWalkToPathPoint(lua_State* state) {
  constexpr const char* kName = "qmEntityWalkToPathPoint";
  if (!CountIs(state, 2, kName)) return kAction;
  lua_tolstring(state, 2, nullptr);
  int entity = FindEntity(state, 1, kName);
  if (entity < 0) return kAction;
  // The name is looked up only in the network of this entity; a point that exists just in another
  // network is not found.
  PathPoint* point = FindPathPoint(state, 2, *GetEntity(entity), kName);
  if (point) WalkTo(*GetEntity(entity), point->GetPosition(), kName);
  return kAction;
}

int qmEntityOrientToPoint(lua_State* state) {
  if (!CountIs(state, 4, "qmEntityOrientToPoint")) return kAction;
  int entity = FindEntity(state, 1, "qmEntityOrientToPoint");
  // Turning to a position needs no path network, unlike turning to a named path point.
  if (entity >= 0) GetEntity(entity)->OrientTo(PositionArgs(state, 2));
  return kAction;
}

int qmEntityOrientToEntity(lua_State* state) {
  constexpr const char* kName = "qmEntityOrientToEntity";
  if (!CountIs(state, 2, kName)) return kAction;
  // Activity is tested after both names are resolved, so a wrong name is reported first. If the
  // first lookup fails the second is skipped, and only one error is logged.
  int turning = FindEntity(state, 1, kName, false);
  int other = turning < 0 ? -1 : FindEntity(state, 2, kName, false);
  if (other < 0) return kAction;
  if (!GetEntity(turning)->IsActive() || !GetEntity(other)->IsActive()) {
    WriteLog(kTag, L"ERROR Entity is not active in %hs().", kName);
    return kAction;
  }
  Clump* clump = GetEntity(other)->GetClump();
  if (!clump || !clump->GetNode()) {
    WriteLog(kTag, L"ERROR Entity not have clump in qmEntityOrientToEntity().");
    return kAction;
  }
  // Uses the place where the other entity stands at this moment. Only that one needs a model here.
  GetEntity(turning)->OrientTo(clump->GetNode()->GetPosition());
  return kAction;
}

int qmEntityOrientToPathPoint(lua_State* state) {
  constexpr const char* kName = "qmEntityOrientToPathPoint";
  if (!CountIs(state, 2, kName)) return kAction;
  lua_tolstring(state, 2, nullptr);
  int entity = FindEntity(state, 1, kName);
  if (entity < 0) return kAction;
  // The entity only turns, but the point still comes from its network, so an entity without one
  // ends with the invalid point message.
  PathPoint* point = FindPathPoint(state, 2, *GetEntity(entity), kName);
  if (point) GetEntity(entity)->OrientTo(point->GetPosition());
  return kAction;
}

int qmObjectCreate(lua_State* state) {
  if (!CountIs(state, 5, "qmObjectCreate")) return kAction;
  lua_tolstring(state, 1, nullptr);
  lua_tolstring(state, 2, nullptr);
  std::string name, model;
  // The arguments are name, model, x, y, z. If the scene is missing or either text is unreadable,
  // nothing is created and nothing is logged here.
  if (ObjectName(state, &name) && Text(state, 2, &model))
    GetGameSceneManager()->CreateObject(name, model, PositionArgs(state, 3));
  return kAction;
}

int qmObjectDestroy(lua_State* state) {
  if (!CountIs(state, 1, "qmObjectDestroy")) return kAction;
  lua_tolstring(state, 1, nullptr);
  std::string name;
  if (ObjectName(state, &name)) GetGameSceneManager()->DestroyObject(name);
  return kAction;
}

int qmObjectSetPosition(lua_State* state) {
  if (!CountIs(state, 4, "qmObjectSetPosition")) return kAction;
  lua_tolstring(state, 1, nullptr);
  std::string name;
  if (ObjectName(state, &name)) GetGameSceneManager()->SetObjectPosition(name, PositionArgs(state, 2));
  return kAction;
}

int qmObjectGetPosition(lua_State* state) {
  if (!CountIs(state, 1, "qmObjectGetPosition")) return kAction;
  lua_tolstring(state, 1, nullptr);
  // Remains the default position when there is no scene or the name has no text form, so a call
  // with the right count always returns three numbers.
  Vector3 position;
  {
    // The inner block ends the life of name before anything is pushed to the script.
    std::string name;
    if (ObjectName(state, &name)) position = GetGameSceneManager()->GetObjectPosition(name);
  }
  PushPosition(state, position);
  return 3;
}

int qmObjectSetVelocity(lua_State* state) {
  if (!CountIs(state, 4, "qmObjectSetVelocity")) return kAction;
  lua_tolstring(state, 1, nullptr);
  std::string name;
  if (ObjectName(state, &name)) GetGameSceneManager()->SetObjectVelocity(name, PositionArgs(state, 2));
  return kAction;
}

// The arguments are the name, three components and a fifth number, which is handed over separately
// from the vector.
int qmObjectSetRotVelocity(lua_State* state) {
  if (!CountIs(state, 5, "qmObjectSetRotVelocity")) return kAction;
  lua_tolstring(state, 1, nullptr);
  std::string name;
  if (ObjectName(state, &name))
    GetGameSceneManager()->SetObjectRotVelocity(name, PositionArgs(state, 2), Float(state, 5));
  return kAction;
}

}  // namespace script_api
