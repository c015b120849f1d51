// The relay of one program over a connection whose other end the test writes as the
// resident link would, its time told by a clock of the test's own.
#include "dosbox/console/console_relay.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/manual_clock.h"

namespace dosbox {
namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;

// What is in a pipe whose writing end is closed.
std::string rest_of(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

// The end of a program's screen handed over another way joins the line's bytes at the
// byte where the line stopped, also inside a message; one that counts bytes the line
// never carried (the line lost step) is read afresh once the line has been quiet a
// quarter of a second, the message begun on the line given up, and ends the program.
TEST(ConsoleRelay, TheHandedOverEndFollowsTheLinesLastByte) {
  const struct {
    std::string tail;
    RelayEnd::Why why;
    const char* output;
  } cases[] = {
      {"\x06\x00" "ld" "X\x00\x00\x00"s, RelayEnd::Why::ended, "child"},
      {"\x09\x00" "ld" "X\x00\x00\x00"s, RelayEnd::Why::ended, ""},  // the part message never shows
      {"\x09\x00" "ld"s, RelayEnd::Why::link_lost, ""},  // read afresh, and no end in it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.why));
    int line[2], output[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line), 0);
    ASSERT_EQ(::pipe(output), 0);
    const int no_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    LoopbackConnection link(line[0]);
    // The line carries a program's output message only in part: six bytes.
    const std::string carried = "O\x01\x05" "chi"s;
    ASSERT_EQ(::write(line[1], carried.data(), carried.size()), static_cast<ssize_t>(carried.size()));

    testing::ManualClock clock;
    const auto started = clock.now();
    std::optional<testing::ManualClock::time_point> handed_at;
    ConsoleLinkState state;
    const RelayIo io{no_input, false, output[1], false, output[1]};
    const RelayEnd end = ConsoleRelay(link, state, io, clock)
                             .run(
                                 [&] {
                                   clock.advance(100ms);  // each turn of the relay
                                   return clock.now() - started > 10s;
                                 },
                                 [&]() -> std::optional<std::string> {
                                   // the answer comes a little after the program's last output
                                   if (clock.now() - started < 50ms) return std::nullopt;
                                   handed_at = clock.now();
                                   return c.tail;
                                 });
    ::close(output[1]);
    ::close(no_input);
    ::close(line[1]);
    EXPECT_EQ(end.why, c.why);
    ASSERT_TRUE(handed_at);
    if (c.output[0] == 0) {
      EXPECT_GE(clock.now() - *handed_at, 250ms);
      EXPECT_LE(clock.now() - *handed_at, 250ms + 100ms);
    }
    EXPECT_EQ(rest_of(output[0]), c.output);
    ::close(output[0]);
  }
}

// When the end is handed over, the line carries none: an end there is a program's own
// and the relay goes on to the real one; what the line brings before the program's
// begin is a former program's and shows nowhere.
TEST(ConsoleRelay, OnlyTheHandedOverEndEndsAndNothingBeforeTheBeginShows) {
  int line[2], output[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line), 0);
  ASSERT_EQ(::pipe(output), 0);
  const int no_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  LoopbackConnection link(line[0]);
  const std::string carried = "O\x01\x04" "late"s      // before the begin
                              "P\x03\x50\x19"s
                              "O\x01\x03" "one"s
                              "X\x07\x00\x00"s           // the program's own end
                              "O\x01\x03" "two"s;
  ASSERT_EQ(::write(line[1], carried.data(), carried.size()), static_cast<ssize_t>(carried.size()));
  testing::ManualClock clock;
  const auto started = clock.now();
  ConsoleLinkState state;
  const RelayIo io{no_input, false, output[1], false, output[1]};
  const RelayEnd end = ConsoleRelay(link, state, io, clock)
                           .run(
                               [&] {
                                 clock.advance(10ms);
                                 return clock.now() - started > 10s;
                               },
                               [&]() -> std::optional<std::string> {
                                 if (clock.now() - started < 50ms) return std::nullopt;
                                 const auto count = static_cast<char>(carried.size());
                                 return std::string{count, '\0'} + "O\x01\x05" "three" "X\x03\x00\x00"s;
                               });
  ::close(output[1]);
  ::close(no_input);
  ::close(line[1]);
  EXPECT_EQ(end.why, RelayEnd::Why::ended);
  EXPECT_EQ(end.exit_word, 3);
  EXPECT_EQ(rest_of(output[0]), "onetwothree");
  ::close(output[0]);
}

// Typeahead goes to the next reader: the relay sends the keys a program before left,
// as far as the keyboard buffer has room; at the end what the program left in the
// buffer, then what was sent after it ended (which the resident side drops), then what
// was never sent, go back, in the order typed, and nothing twice.
TEST(ConsoleRelay, KeysTheProgramDidNotReadGoBackInOrder) {
  // Into the terminal's typeahead, or with none (piped input) the link's own, for the next program.
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal);
    int line[2], output[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line), 0);
    ASSERT_EQ(::pipe(output), 0);
    const int no_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    LoopbackConnection link(line[0]);
    const std::string carried = "P\x03\x50\x19" "E\x00\x02"s;  // room for two keys
    ASSERT_EQ(::write(line[1], carried.data(), carried.size()), static_cast<ssize_t>(carried.size()));
    const PcKey y{0x15, 'Y', console_wire::kShift}, enter{0x1C, 0x0D}, f1{0x3B, 0};
    Typeahead own;
    ConsoleLinkState state;
    Typeahead& typeahead = terminal ? own : state.unread;
    typeahead.give_back({y, enter, f1});
    testing::ManualClock clock;
    const auto started = clock.now();
    RelayIo io{no_input, false, output[1], false, output[1]};
    if (terminal) io.typeahead = &own;
    const RelayEnd end =
        ConsoleRelay(link, state, io, clock)
            .run(
                [&] {
                  clock.advance(10ms);
                  return clock.now() - started > 10s;
                },
                [&]() -> std::optional<std::string> {
                  if (clock.now() - started < 50ms) return std::nullopt;
                  // Y reached the buffer and was not read; Enter came after the end.
                  return std::string{static_cast<char>(carried.size()), '\0'} + "L\x01\x03\x15Y\x02" "X\x00\x00\x00"s;
                });
    ::close(output[1]);
    ::close(no_input);
    EXPECT_EQ(end.why, RelayEnd::Why::ended);
    EXPECT_EQ(state.keys_sent, 2u);
    EXPECT_EQ(typeahead.take_all(), (std::vector<PcKey>{y, enter, f1}));
    std::string sent(64, '\0');
    const ssize_t got = ::read(line[1], sent.data(), sent.size());
    sent.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    EXPECT_NE(sent.find("k\x15Y\x02" "k\x1c\x0d\x00"s), std::string::npos) << testing::PrintToString(sent);
    EXPECT_EQ(sent.find("k\x3b"), std::string::npos);
    ::close(line[1]);
    ::close(output[0]);
  }
}

}  // namespace
}  // namespace dosbox
