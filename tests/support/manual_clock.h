// A clock for the tests: time moves only when the code under test sleeps or the test
// advances it, so that a wait of seconds is tried at once and exactly.
#pragma once

#include <chrono>
#include <functional>

#include "dosbox/clock.h"

namespace testing {

class ManualClock final : public dosbox::Clock {
 public:
  time_point now() override { return now_; }
  void sleep_for(std::chrono::milliseconds wait) override {
    now_ += wait;
    if (on_sleep) on_sleep();
  }
  void advance(std::chrono::milliseconds by) { now_ += by; }
  // Called after each sleep of the code under test: where a test plays the other side.
  std::function<void()> on_sleep;

 private:
  time_point now_{};
};

}  // namespace testing
