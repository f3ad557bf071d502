#pragma once
// `zorvelt config`: prints the tool table the tool will read (which copy of
// ZORVELT.INI and every value with its default), or sets the archivers in
// the main unit's copy (the card's with --on-card), keeping every other
// line of the file as it was.

#include "command_line.h"

#include <filesystem>
#include <ostream>

namespace app {

int run_config(const Request& request, const std::filesystem::path& store, std::ostream& out,
               std::ostream& err);

} // namespace app
