// The runtime's single source of time: monotonic milliseconds since construction.
#pragma once

#include <cstdint>

class Clock {
 public:
  Clock();
  virtual ~Clock();

  long double ElapsedMs() const;

  bool useCounter() const { return useCounter_; }
  std::int64_t frequency() const { return frequency_; }

 private:
  bool useCounter_;
  std::int64_t frequency_;
  std::int64_t start_;
};
