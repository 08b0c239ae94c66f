/*
 * Scales ticks since construction to milliseconds. Without a positive frequency it assumes 1000
 * ticks per second, making one tick one millisecond.
 */
#include "core/clock.h"

#include "platform/system.h"

Clock::Clock()
    : useCounter_(platform::MonotonicFrequency() > 0),
      frequency_(useCounter_ ? platform::MonotonicFrequency() : 1000),
      start_(platform::MonotonicTicks()) {}

Clock::~Clock() = default;

long double Clock::ElapsedMs() const {
  long double ticks = static_cast<long double>(platform::MonotonicTicks() - start_);
  return ticks * 1000.0L / static_cast<long double>(frequency_);
}
