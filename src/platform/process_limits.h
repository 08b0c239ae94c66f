// Limits a tool sets on its own process, so that a hostile input fails cleanly instead
// of taking the machine's memory.
#pragma once

#include <cstdint>

namespace platform {

// Caps the process's address space at bytes (allocations beyond fail with
// std::bad_alloc). False when the system refuses, or in sanitizer builds, whose shadow
// memory needs far more address space than any real limit.
bool LimitAddressSpace(std::uint64_t bytes);

}  // namespace platform
