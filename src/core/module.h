// The process-wide modules: one object each, reached through a global accessor that
// returns the instance or null.
//
// Whoever starts a module owns it and hands it by reference to the modules that need
// it; the accessor (GetModule<T>() under each module's GetX()) is only for code that
// must look a module up. Two owners exist:
// - the game owns its modules in a ModuleStack, in start order, released newest first
//   when the game stops;
// - the process owns the shell's modules (VFS, preferences, the game itself), created
//   with CreateModule<T>() before any game exists and released by the exit sequence.
//
// Both start the same way: the module's start text is logged under its tag, and the
// instance is created only when none is published yet (a second start changes nothing
// and succeeds). Releasing logs the shut-down text, deletes the instance through its
// virtual destructor and nulls the accessor.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "core/log.h"

template <class T>
struct ModuleSlot {
  static inline T* instance = nullptr;  // what the accessor answers; borrowed
  static inline std::unique_ptr<T> processOwned;
};

template <class T>
T* GetModule() {
  return ModuleSlot<T>::instance;
}

// What a module logs when it starts and when it is released; null logs nothing.
struct ModuleTexts {
  const wchar_t* tag = nullptr;
  const wchar_t* start = nullptr;
  const wchar_t* shutDown = nullptr;
};

// Modules owned in the order they were started, released in reverse.
class ModuleStack {
 public:
  ModuleStack() = default;
  ~ModuleStack() { ReleaseAll(); }
  ModuleStack(const ModuleStack&) = delete;
  ModuleStack& operator=(const ModuleStack&) = delete;

  // Base is the accessor's type; Impl the class created (a driver, a test double).
  // When a module of that type is already published, it is answered and nothing is
  // created or owned here.
  template <class Base, class Impl = Base, class... Args>
  Base& Start(const ModuleTexts& texts, Args&&... args) {
    if (texts.tag && texts.start) WriteLog(texts.tag, L"%ls", texts.start);
    if (Base* existing = ModuleSlot<Base>::instance) return *existing;
    return *Adopt<Base>(std::make_unique<Impl>(std::forward<Args>(args)...), texts);
  }

  // Takes over a module created elsewhere (an engine from its driver's factory) and
  // publishes it; its start was logged by whoever created it. stop, when given, runs
  // before the shut-down text at release. Without a module, the one published (if
  // any) is answered and nothing is owned.
  template <class Base>
  Base* Adopt(std::unique_ptr<Base> module, const ModuleTexts& texts, void (*stop)(Base&) = nullptr) {
    if (!module) return ModuleSlot<Base>::instance;
    Base* published = module.get();
    ModuleSlot<Base>::instance = published;
    owned_.push_back(std::make_unique<Owned<Base>>(std::move(module), texts, stop));
    return published;
  }

  bool empty() const { return owned_.empty(); }

  // Newest first.
  void ReleaseAll() {
    while (!owned_.empty()) owned_.pop_back();
  }

 private:
  struct Entry {
    virtual ~Entry() = default;
  };
  template <class Base>
  struct Owned : Entry {
    Owned(std::unique_ptr<Base> m, const ModuleTexts& t, void (*s)(Base&))
        : module(std::move(m)), texts(t), stop(s) {}
    ~Owned() override {
      if (stop) stop(*module);
      if (texts.tag && texts.shutDown) WriteLog(texts.tag, L"%ls", texts.shutDown);
      if (ModuleSlot<Base>::instance == module.get()) ModuleSlot<Base>::instance = nullptr;
      module.reset();
    }
    std::unique_ptr<Base> module;
    ModuleTexts texts;
    void (*stop)(Base&);
  };

  std::vector<std::unique_ptr<Entry>> owned_;
};

// The process's own modules.
template <class Base, class Impl = Base, class... Args>
Base* CreateModule(const wchar_t* tag, const wchar_t* startText, Args&&... args) {
  if (tag && startText) WriteLog(tag, L"%ls", startText);
  if (!ModuleSlot<Base>::instance) {
    ModuleSlot<Base>::processOwned = std::make_unique<Impl>(std::forward<Args>(args)...);
    ModuleSlot<Base>::instance = ModuleSlot<Base>::processOwned.get();
  }
  return ModuleSlot<Base>::instance;
}

// Releases a module the process owns; one another owner holds stays as it is.
template <class T>
void ReleaseModule(const wchar_t* tag = nullptr, const wchar_t* shutDownText = nullptr) {
  if (tag && shutDownText) WriteLog(tag, L"%ls", shutDownText);
  if (ModuleSlot<T>::instance == ModuleSlot<T>::processOwned.get()) ModuleSlot<T>::instance = nullptr;
  ModuleSlot<T>::processOwned.reset();
}

// Hands a module the process created over to another owner (which then releases it);
// it stays published.
template <class T>
std::unique_ptr<T> TakeModule() {
  return std::move(ModuleSlot<T>::processOwned);
}
