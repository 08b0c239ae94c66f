// The game script API's own plumbing, shared by the files that define its functions:
// how a function finds its manager, reads its arguments, checks them and ends.
//
// No function raises a Lua error. An action ends by pushing 0 and yielding it, so the
// script sleeps until the next frame; a query returns its values at once. Arguments
// are converted before any C++ text is built, so a conversion that runs out of script
// memory unwinds nothing of ours.
#pragma once

#include <lua.hpp>

#include <span>
#include <string>

class GameScriptManager;
class Entity;

namespace script_api {

inline constexpr const wchar_t* kTag = L"GAME_SCRIPT_MANAGER";

struct Function {
  const char* name;
  lua_CFunction call;
};

// The functions in registration order.
std::span<const Function> Functions();
// Registers every function as a global of state, in table order; for lua_cpcall with
// the manager as its light user data.
int Register(lua_State* state);

// The manager of the function being called (for the functions registered here only).
GameScriptManager& Manager(lua_State* state);

// Pushes 0 and yields it: the call evaluates to nothing in the script.
int Action(lua_State* state);

// What a function's body returns to end as an action; otherwise it returns how many
// results it pushed. The body returns before the yield, because a yield where none is
// allowed (inside pcall, a finalizer) raises an error that would skip the destructors
// of the body's texts.
inline constexpr int kAction = -1;
template <int (*Body)(lua_State*)>
int Entry(lua_State* state) {
  int results = Body(state);
  return results == kAction ? Action(state) : results;
}
// "<name>() - Wrong number of arguments." unless the count matches.
bool CountIs(lua_State* state, int count, const char* name);
bool CountAtLeast(lua_State* state, int count, const char* name);

// The text of an argument (a number becomes its text); false for a value with no
// text form (nil, boolean, table, function), which names nothing.
bool Text(lua_State* state, int index, std::string* out);
double Number(lua_State* state, int index);
// Toward zero, held to the 32-bit range (NaN reads as 0).
int Integer(lua_State* state, int index);
float Float(lua_State* state, int index);
bool Flag(lua_State* state, int index);

// The entity an argument names, or -1 after "ERROR Invalid entity name in <where>()."
// or, with mustBeActive, "ERROR Entity is not active in <where>().".
int FindEntity(lua_State* state, int index, const char* where, bool mustBeActive = true);
Entity* GetEntity(int index);

}  // namespace script_api
