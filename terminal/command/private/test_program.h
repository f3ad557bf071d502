#pragma once
// ZVTEST, the terminal's small test program: prints its arguments, a file
// or its standard input through handle 1, and ends with a chosen code.
//   ZVTEST [/X:n] [/F:path | /I] [text]
// /X:n exit code n; /F:path the file's bytes; /I standard input copied to
// standard output; else the text and CR LF.

#include "programs/program.h"

#include <cstdint>

namespace terminal {

std::uint8_t test_program_main(ProgramRun& run);

} // namespace terminal
