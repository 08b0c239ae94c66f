#include "scripting/script.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/log.h"
#include "core/text.h"
#include "core/vfs.h"

namespace {

constexpr const wchar_t* kTag = L"SCRIPT_MANAGER";
constexpr std::size_t kKeyCapacity = 256;
constexpr std::size_t kMessageCapacity = 2048;

// States being closed right now: their finalizers still run Lua code, API calls
// included, while the manager may be in the middle of changing its list.
int closingStates = 0;

// Reads without converting in place: the state may have no memory left to convert.
std::string TopText(lua_State* state) {
  if (lua_gettop(state) == 0) return {};
  if (lua_type(state, -1) == LUA_TSTRING) {
    std::size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    return std::string(text, length);
  }
  if (lua_type(state, -1) == LUA_TNUMBER) {
    char text[32];
    std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(state, -1));
    return text;
  }
  return std::string("(error object is a ") + luaL_typename(state, -1) + " value)";
}

int Panic(lua_State* state) {
  WriteLog(kTag, L"ERROR Unprotected error in a script: %ls",
           Widen(TopText(state), kMessageCapacity).c_str());
  return 0;
}

// From here on every Lua instruction fails, in the script's main thread and in the
// coroutine that ran out alike, so neither a protected call nor a fresh coroutine
// can swallow the error and loop on.
void BudgetHook(lua_State* state, lua_Debug*) {
  void* ud = nullptr;
  lua_getallocf(state, &ud);
  const Script* script = static_cast<Script*>(ud);
  int budget = script->GetInstructionBudget();
  lua_sethook(state, BudgetHook, LUA_MASKCOUNT, 1);
  if (script->GetState() && script->GetState() != state)
    lua_sethook(script->GetState(), BudgetHook, LUA_MASKCOUNT, 1);
  // Level 0 inside a hook is the Lua function that was running: its file and line.
  luaL_where(state, 0);
  lua_pushfstring(state, "ran %d instructions without yielding", budget);
  lua_concat(state, 2);
  lua_error(state);
}

constexpr const char* kBinaryRefused = "attempt to load a binary chunk (only source text is accepted)";

bool IsBinaryChunk(const char* text, std::size_t length) {
  return length > 0 && text[0] == LUA_SIGNATURE[0];
}

int LoadResult(lua_State* state, int status) {
  if (status == 0) return 1;
  lua_pushnil(state);
  lua_insert(state, -2);  // nil, then the message
  return 2;
}

int LoadSourceString(lua_State* state) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(state, 1, &length);
  const char* chunkName = luaL_optstring(state, 2, text);
  if (IsBinaryChunk(text, length)) {
    lua_pushnil(state);
    lua_pushstring(state, kBinaryRefused);
    return 2;
  }
  return LoadResult(state, luaL_loadbuffer(state, text, length, chunkName));
}

// load's pieces come from a function; the first byte of the first non-empty one tells a
// compiled chunk, as the loader itself decides.
struct PieceReader {
  bool started = false;
};

const char* ReadPiece(lua_State* state, void* ud, std::size_t* size) {
  PieceReader* reader = static_cast<PieceReader*>(ud);
  luaL_checkstack(state, 2, "too many nested functions");
  lua_pushvalue(state, 1);
  lua_call(state, 0, 1);
  if (lua_isnil(state, -1)) {
    *size = 0;
    return nullptr;
  }
  if (!lua_isstring(state, -1)) luaL_error(state, "reader function must return a string");
  lua_replace(state, 3);  // kept in a reserved slot while the loader reads it
  const char* piece = lua_tolstring(state, 3, size);
  if (!reader->started && *size > 0) {
    if (IsBinaryChunk(piece, *size)) luaL_error(state, "%s", kBinaryRefused);
    reader->started = true;
  }
  return piece;
}

int LoadSourceFunction(lua_State* state) {
  const char* chunkName = luaL_optstring(state, 2, "=(load)");
  luaL_checktype(state, 1, LUA_TFUNCTION);
  lua_settop(state, 3);
  PieceReader reader;
  return LoadResult(state, lua_load(state, ReadPiece, &reader, chunkName));
}

}  // namespace

std::string ScriptKey(const std::string& path) {
  char key[kKeyCapacity] = "";
  GetFileTitle(path.c_str(), key, sizeof key);
  return key;
}

Script::Script() = default;

Script::~Script() {
  CloseState();
}

void Script::SetLimits(std::size_t memoryLimit, int instructionBudget) {
  memory_.limit = memoryLimit;
  instructionBudget_ = instructionBudget > 0 ? instructionBudget : 1;
}

void* Script::Allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
  MemoryBudget& memory = static_cast<Script*>(ud)->memory_;
  if (newSize == 0) {
    std::free(block);
    memory.used -= oldSize;
    return nullptr;
  }
  if (newSize > oldSize && memory.used - oldSize + newSize > memory.limit) return nullptr;
  void* grown = std::realloc(block, newSize);
  if (grown) memory.used = memory.used - oldSize + newSize;
  return grown;
}

int Script::OpenLibraries(lua_State* state) {
  Script* script = static_cast<Script*>(lua_touserdata(state, 1));
  static const luaL_Reg kLibraries[] = {{"", luaopen_base},
                                        {LUA_TABLIBNAME, luaopen_table},
                                        {LUA_STRLIBNAME, luaopen_string},
                                        {LUA_MATHLIBNAME, luaopen_math},
                                        {LUA_OSLIBNAME, luaopen_os}};
  for (const luaL_Reg& library : kLibraries) {
    lua_pushcfunction(state, library.func);
    lua_pushstring(state, library.name);
    lua_call(state, 1, 0);
  }
  for (const char* name : {"dofile", "loadfile", "newproxy"}) {
    lua_pushnil(state);
    lua_setglobal(state, name);
  }
  lua_register(state, "load", LoadSourceFunction);
  lua_register(state, "loadstring", LoadSourceString);

  lua_getglobal(state, LUA_OSLIBNAME);
  lua_newtable(state);
  for (const char* name : {"clock", "date", "time", "difftime"}) {
    lua_getfield(state, -2, name);
    lua_setfield(state, -2, name);
  }
  lua_setglobal(state, LUA_OSLIBNAME);
  lua_pop(state, 1);

  OpenBoundedStrings(state, &script->strings_);
  return 0;
}

bool Script::Open() {
  if (resuming_) return false;
  CloseState();
  running_ = false;
  ok_ = true;
  delay_ = 0.0f;
  elapsed_ = 0.0f;
  dead_ = false;
  memory_.used = 0;
  state_ = lua_newstate(Allocate, this);
  if (!state_) return false;
  lua_atpanic(state_, Panic);
  if (lua_cpcall(state_, OpenLibraries, this) != 0) {
    SetMessage("[Memory Allocation Error]: " + TopText(state_));
    CloseState();
    return false;
  }
  return true;
}

bool Script::Load(const std::string& path) {
  name_ = ScriptKey(path);
  if (!state_) {
    SetMessage("[Unknown Error]: the script is not open");
    return false;
  }
  // Read through the VFS and named by the game's own path, so messages say
  // "./Scripts/Demo/Door.sc:3:" rather than where the game happens to be installed.
  std::vector<unsigned char> source;
  Vfs* vfs = GetVfs();
  int result = 0;
  if (!vfs || !vfs->ReadAll(path, &source)) {
    lua_pushfstring(state_, "cannot open %s", path.c_str());
    result = LUA_ERRFILE;
  } else {
    // A first line starting with '#' is skipped, as the stand-alone interpreter does,
    // keeping the line count.
    std::size_t start = 0;
    if (!source.empty() && source[0] == '#') {
      while (start < source.size() && source[start] != '\n') ++start;
    }
    const char* text = reinterpret_cast<const char*>(source.data()) + start;
    if (IsBinaryChunk(text, source.size() - start)) {
      lua_pushfstring(state_, "%s: %s", path.c_str(), kBinaryRefused);
      result = LUA_ERRSYNTAX;
    } else {
      const std::string chunkName = "@" + path;
      result = luaL_loadbuffer(state_, text, source.size() - start, chunkName.c_str());
    }
  }
  if (result == 0) return true;
  const char* prefix = result == LUA_ERRSYNTAX ? "[Syntax Error]: "
                       : result == LUA_ERRMEM  ? "[Memory Allocation Error]: "
                                               : "[Unknown Error]: ";
  SetMessage(prefix + TopText(state_));
  lua_pop(state_, 1);
  return false;
}

bool Script::Start() {
  running_ = true;
  ok_ = true;
  delay_ = 0.0f;
  elapsed_ = 0.0f;
  return true;
}

void Script::Resume(float dt) {
  if (!state_) {
    running_ = false;
    return;
  }
  // A dead script would only fail again, and a state that ran out of memory could not
  // even say so: it keeps its first error and waits to be closed.
  if (dead_) return;
  if (delay_ > 0.0f) {
    elapsed_ += dt;
    if (elapsed_ < delay_) return;
    delay_ = 0.0f;
  }
  // Setting the hook again restarts its count: the budget is per resume.
  lua_sethook(state_, BudgetHook, LUA_MASKCOUNT, instructionBudget_);
  strings_.stepsLeft = instructionBudget_;
  strings_.steps = instructionBudget_;
  strings_.maxResult = memory_.limit;
  resuming_ = true;
  int result = lua_resume(state_, 0);
  resuming_ = false;
  // The chunk's return ends the script, whatever values it left behind; a yield of
  // no values does not.
  if (result == 0) running_ = false;
  if (result != 0) {
    ok_ = false;
    // Every action yields a number, every frame: its text is made only when asked for.
    const int top = lua_gettop(state_);
    yieldedNumber_ = result == LUA_YIELD && top > 0 && lua_type(state_, top) == LUA_TNUMBER;
    if (yieldedNumber_) {
      yielded_ = lua_tonumber(state_, top);
    } else {
      lastMessage_ = TopText(state_);
    }
    if (top > 0) lua_settop(state_, top - 1);
    if (result != LUA_YIELD) {
      dead_ = true;
      WriteLog(kTag, L"ERROR Script %ls: %ls", Widen(name_, kMessageCapacity).c_str(),
               Widen(lastMessage_, kMessageCapacity).c_str());
    }
  }
  if (closePending_) {
    closePending_ = false;
    running_ = false;
    CloseState();
  }
}

const std::string& Script::GetLastMessage() const {
  if (yieldedNumber_) {
    char text[32];
    std::snprintf(text, sizeof text, LUA_NUMBER_FMT, yielded_);
    lastMessage_ = text;
    yieldedNumber_ = false;
  }
  return lastMessage_;
}

void Script::Close() {
  entityName_.clear();
  running_ = false;
  delay_ = 0.0f;
  elapsed_ = 0.0f;
  if (resuming_) {
    closePending_ = true;
    return;
  }
  CloseState();
}

void Script::CloseState() {
  if (!state_) return;
  ++closingStates;
  lua_close(state_);
  --closingStates;
  state_ = nullptr;
}

bool Script::IsAnyClosing() {
  return closingStates > 0;
}
