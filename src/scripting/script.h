// One running story script: a Lua state of its own whose main chunk is driven as a
// coroutine, resumed once per frame by the script manager until its chunk returns.
//
// Every state is created with an allocator that caps its memory, and every resume
// runs under an instruction budget (the pattern functions under a budget of steps as
// large); running out of either is an ordinary script error, so a runaway script stops
// without taking the game with it.
//
// A game folder is untrusted, so a state holds only what a story needs and nothing
// that reaches outside the game: the base functions without dofile, loadfile and
// newproxy (whose finalizers would run without the budget), load and loadstring for
// source text only, string, table, math, coroutine, and of os only clock, date, time
// and difftime. No io, package, require or debug. A compiled (binary) chunk is refused
// wherever it comes from: Lua 5.1 does not verify its bytecode.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "scripting/script_strings.h"

struct lua_State;

class Script {
 public:
  static constexpr std::size_t kDefaultMemoryLimit = 64u << 20;
  static constexpr int kDefaultInstructionBudget = 50'000'000;

  Script();
  virtual ~Script();  // closes the state
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  // A fresh state with the libraries above; false only when the memory limit does not
  // even hold them.
  bool Open();
  // Compiles the file and leaves its main chunk for the first resume. On failure
  // lastMessage is the error with "[Syntax Error]: ", "[Memory Allocation Error]: " or
  // "[Unknown Error]: " (a file that cannot be opened included) in front; a compiled
  // chunk is a syntax error.
  bool Load(const std::string& path);
  void SetEntityName(const std::string& name) { entityName_ = name; }
  // The file as the manager was asked to run it (inside the script folder).
  void SetFileName(const std::string& name) { fileName_ = name; }
  const std::string& GetFileName() const { return fileName_; }
  bool Start();
  // Waits out a delay first (the overshoot is dropped), then one step of the chunk.
  // A run-time error is logged once under "SCRIPT_MANAGER"; the dead script stays
  // running, keeping that error, until it is closed.
  void Resume(float dt);
  // Returns the script to closed; the name is kept. Asked from inside the script's
  // own resume, the state is closed once that resume has returned.
  void Close();
  void SetDelay(float seconds) {
    delay_ = seconds;
    elapsed_ = 0.0f;
  }

  void SetLimits(std::size_t memoryLimit, int instructionBudget);

  // True while some state is being closed: its finalizers may call the API, which then
  // must not start, stop or replace scripts.
  static bool IsAnyClosing();

  bool IsRunning() const { return running_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetEntityName() const { return entityName_; }
  lua_State* GetState() const { return state_; }
  const std::string& GetLastMessage() const;
  bool IsOk() const { return ok_; }
  // Ended by an error (its message is GetLastMessage).
  bool HasFailed() const { return dead_; }
  float GetDelay() const { return delay_; }
  bool IsResuming() const { return resuming_; }
  // Closed from inside its own resume, waiting for the resume to return.
  bool IsClosePending() const { return closePending_; }
  std::size_t GetMemoryUsed() const { return memory_.used; }
  int GetInstructionBudget() const { return instructionBudget_; }

 private:
  struct MemoryBudget {
    std::size_t used = 0;
    std::size_t limit = kDefaultMemoryLimit;
  };
  static void* Allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize);
  static int OpenLibraries(lua_State* state);
  void CloseState();

  void SetMessage(std::string text) {
    lastMessage_ = std::move(text);
    yieldedNumber_ = false;
  }

  // What a resume reads first, side by side: a frame resumes every script.
  lua_State* state_ = nullptr;
  bool running_ = false;
  bool ok_ = false;
  bool resuming_ = false;
  bool closePending_ = false;
  bool dead_ = false;
  // The last resume yielded this number; lastMessage_ is its text once asked for.
  mutable bool yieldedNumber_ = false;
  float delay_ = 0.0f;
  float elapsed_ = 0.0f;
  int instructionBudget_ = kDefaultInstructionBudget;
  double yielded_ = 0.0;
  mutable std::string lastMessage_;
  std::string name_;
  std::string entityName_;
  std::string fileName_;
  MemoryBudget memory_;
  StringBudget strings_;
};

// The base name a script is known by: no folder, no extension, built in a buffer of
// 256 characters (a longer name gives an empty key).
std::string ScriptKey(const std::string& path);
