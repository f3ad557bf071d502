#pragma once
// A run asked to stop from outside (a signal to the zorvelt command): the
// signal handler only notes it here; the window system and DOS look at it
// where they can end the run as a cancel does.

namespace terminal {

// Safe to call from a signal handler. The first signal noted is kept.
void note_interruption(int signal_number);
// The signal that asked the run to stop, 0 for none.
int interruption();
// Tests: no interruption again.
void clear_interruption();

} // namespace terminal
