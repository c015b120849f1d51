// The wait for the keyboard at one of the driver's prompts, which Ctrl-C ends: the run
// then stops as it does when a program ends by Ctrl-C (driver.h's StoppedByCtrlC), so
// that what the run keeps is ended and removed on the way out (the kept emulator and its
// private folder), and the driver ends by SIGINT as before. Platform code:
// keyboard_wait_posix.cpp.
#pragma once

namespace korvanel {

enum class KeyboardWait {
  Ready,        // something to read, the end of the input, or a failure: read on
  Interrupted,  // Ctrl-C (SIGINT) came while waiting
};

// Waits until the open file `descriptor` has something to read, or SIGINT comes. A
// SIGINT that was ignored stays ignored (the wait is then only for the input); one that
// comes at any moment of the wait, its very start included, is never lost.
KeyboardWait wait_for_keyboard(int descriptor);

}  // namespace korvanel
