// The time the bridge waits by: the real clock in the program, a clock of their own in
// the tests, so that a timeout of seconds is tried in no time at all.
#pragma once

#include <chrono>
#include <thread>

namespace dosbox {

class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual time_point now() = 0;
  // Waits `wait`, or about that long: the bridge's polls take no more precision.
  virtual void sleep_for(std::chrono::milliseconds wait) = 0;
};

class RealClock final : public Clock {
 public:
  time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(std::chrono::milliseconds wait) override { std::this_thread::sleep_for(wait); }
};

// The one real clock, for whoever is given none.
inline Clock& real_clock() {
  static RealClock clock;
  return clock;
}

}  // namespace dosbox
