#pragma once
// What an extraction would do, told without writing anything: LHA "l" and
// "t", PKUNZIP "-v" and "-t". Each member gets a row with its size, packed
// size, method, time and name, and what would become of it in the
// destination: written under its own name, under another (its own is
// taken), or skipped (its bytes are there already, or the name is the
// store's own), or refused and why. Members are judged as extract_archive
// judges them, by the same rules (member_plan.h, then landing.h), the run's
// earlier members included. A test also reads every
// member's data through, which checks its CRC and size; a list reads only
// the data of members whose name a file has, to tell whether they would be
// skipped. An earlier member of the run that the extraction would have
// written under a tried name holds the same bytes when the archive gives
// both the same size and CRC.

#include "archivers/console.h"
#include "archivers/extractor.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace terminal::archivers {

enum class ForecastMode { List, Test };

// Returns the exit code: 0 when the archive was read to its end (and, for a
// test, every member checked good).
std::uint8_t forecast_archive(platform::Dos& dos, Console& out, const std::string& archive_path,
                              const std::string& destination, const ExtractOptions& options,
                              ForecastMode mode);

// A forecast row: "    12345     6789 -lh5-    2027-01-04 22:04  NAME  fate".
// An unknown packed size shows as "?", a time the archive does not give as
// blanks.
std::string forecast_row(std::uint64_t size, std::optional<std::uint64_t> packed,
                         std::string_view method, std::optional<std::time_t> mtime,
                         std::string_view name, std::string_view fate);
// The heading above the rows.
std::string forecast_heading();

} // namespace terminal::archivers
