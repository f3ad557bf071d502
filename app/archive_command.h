#pragma once
// `archive list FOLDER ARCHIVE` and `archive test FOLDER ARCHIVE`: what an
// archive of the store holds and what a decompress into FOLDER (or the
// folder given with --to) would make of each member, told by the terminal's
// own decompress program for its kind (LHA l/t, PKUNZIP -v/-t, UUDX -V/-T)
// so that it reads the archive exactly as a decompress would. Nothing is
// written.

#include "command_line.h"

#include <filesystem>
#include <ostream>

namespace app {

int run_archive_command(const Request& request, const std::filesystem::path& store,
                        std::ostream& out, std::ostream& err);

} // namespace app
