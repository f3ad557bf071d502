#pragma once
// The terminal's archiver programs: LHA.EXE (LZH archives, -lh5-), PKZIP.EXE
// and PKUNZIP.EXE (ZIP archives), UUEX.EXE and UUDX.EXE (uuencode). Each runs
// as a built-in program started from its marker file, reaches files only
// through DOS and prints progress rows the console folds.

#include "programs/program.h"

#include <cstdint>

namespace terminal {

// Registers "LHA", "PKZIP", "PKUNZIP", "UUEX" and "UUDX".
void register_archivers(ProgramRegistry& registry);

// The programs' entries (exit code 0 = success).
std::uint8_t run_lha(ProgramRun& run);
std::uint8_t run_pkzip(ProgramRun& run);
std::uint8_t run_pkunzip(ProgramRun& run);
std::uint8_t run_uuex(ProgramRun& run);
std::uint8_t run_uudx(ProgramRun& run);

} // namespace terminal
