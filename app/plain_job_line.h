#pragma once
// The command lines that scripts give again and again - a compress or
// decompress job on a folder's documents, with the store, the answers file
// and the output options - read without building the whole parser, whose
// setup is a good part of a one-file job's start. Anything else (help, an
// option or form not listed here, a word that could be a command, a
// mistake) is left to the full parser, which answers it in its own words:
// a line read here gives the request the full parser gives.

#include "command_line.h"

#include <optional>

namespace app {

std::optional<Request> read_plain_job_line(int argc, const char* const* argv);

} // namespace app
