// The console link's connection when the emulator stops taking what the driver sends:
// a DOS program that drives the UART itself and never reads it must not leave the
// driver blocked in a send, deaf to the terminal and to Ctrl-C.
#include "dosbox/console/loopback_socket.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace dosbox {
namespace {

TEST(LoopbackSend, ALinkThatTakesNothingIsGivenUpInsteadOfBlocking) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const int small = 4096;
  ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  LoopbackConnection driver(ends[0]);
  const std::string keys(1 << 20, 'k');  // far more than the buffers hold; never read
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(driver.send(keys));
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_LT(waited, std::chrono::seconds(10));
  ::close(ends[1]);
}

TEST(LoopbackSend, WhatTheOtherEndTakesIsAllSent) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  LoopbackConnection driver(ends[0]);
  EXPECT_TRUE(driver.send("kAb"));
  char got[8] = {};
  EXPECT_EQ(::read(ends[1], got, sizeof got), 3);
  EXPECT_EQ(std::string(got, 3), "kAb");
  ::close(ends[1]);
}

}  // namespace
}  // namespace dosbox
