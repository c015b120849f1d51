// The wait for the keyboard on Windows. Ctrl-C at a prompt reaches the console's control
// handler (process/signals_windows.cpp), which ends what the run keeps (the termination
// list: the kept emulator, its private folder) and then the driver, by Ctrl-C's own exit
// code: the read itself need not be woken, so the input is ready to be read as it is.
#include "driver/keyboard_wait.h"

namespace korvanel {

KeyboardWait wait_for_keyboard(int /*descriptor*/) { return KeyboardWait::Ready; }

}  // namespace korvanel
