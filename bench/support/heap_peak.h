// Counts the program's heap bytes through the global allocation functions, so that a
// benchmark can report the peak a load reaches against the size of its input. Include
// in exactly one source file of a benchmark program: it replaces operator new/delete.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace heap_peak {

inline std::size_t gCurrent = 0;
inline std::size_t gPeak = 0;

// Starts a measurement at the current use; Peak() is then the highest use since, above it.
inline std::size_t Reset() {
  gPeak = gCurrent;
  return gCurrent;
}
inline std::size_t Peak(std::size_t base) {
  return gPeak - base;
}

inline void* Allocate(std::size_t size) {
  // The size sits in front of the block so that delete knows what to subtract.
  auto* p = static_cast<std::max_align_t*>(std::malloc(size + sizeof(std::max_align_t)));
  if (!p) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(p) = size;
  gCurrent += size;
  if (gCurrent > gPeak) gPeak = gCurrent;
  return p + 1;
}

inline void Free(void* block) {
  if (!block) return;
  auto* p = static_cast<std::max_align_t*>(block) - 1;
  gCurrent -= *reinterpret_cast<std::size_t*>(p);
  std::free(p);
}

}  // namespace heap_peak

void* operator new(std::size_t size) {
  return heap_peak::Allocate(size);
}
void* operator new[](std::size_t size) {
  return heap_peak::Allocate(size);
}
void operator delete(void* p) noexcept {
  heap_peak::Free(p);
}
void operator delete[](void* p) noexcept {
  heap_peak::Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  heap_peak::Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  heap_peak::Free(p);
}
