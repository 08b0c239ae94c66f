// The process-wide modules: one heap object each, reached through a global accessor
// that returns the instance or null.
//
// CreateModule<T>() logs the module's start text under its tag and creates the
// instance only when none exists (a second call changes nothing and succeeds).
// ReleaseModule<T>() logs the shut-down text (if any), deletes the instance through
// its virtual destructor and nulls the global.
#pragma once

#include <memory>
#include <utility>

#include "core/log.h"

template <class T>
struct ModuleSlot {
  static inline std::unique_ptr<T> instance;
};

template <class T>
T* GetModule() {
  return ModuleSlot<T>::instance.get();
}

// Base is the accessor's type; Impl the class created (a driver, a test double).
template <class Base, class Impl = Base, class... Args>
Base* CreateModule(const wchar_t* tag, const wchar_t* startText, Args&&... args) {
  if (tag && startText) WriteLog(tag, L"%ls", startText);
  if (!ModuleSlot<Base>::instance) {
    ModuleSlot<Base>::instance = std::make_unique<Impl>(std::forward<Args>(args)...);
  }
  return ModuleSlot<Base>::instance.get();
}

template <class T>
void ReleaseModule(const wchar_t* tag = nullptr, const wchar_t* shutDownText = nullptr) {
  if (tag && shutDownText) WriteLog(tag, L"%ls", shutDownText);
  ModuleSlot<T>::instance.reset();
}
