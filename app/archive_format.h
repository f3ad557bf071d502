#pragma once
// What kind of archive a file is, from its first bytes, and which of the
// terminal's decompress programs reads which kind.

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

enum class ArchiveFormat { Unknown, Lzh, Zip, Uuencoded };

// The bytes from a file's start that archive_format_of looks at, at most.
inline constexpr std::size_t kFormatSniffBytes = 64 * 1024;

ArchiveFormat archive_format_of(std::string_view bytes);
// The kind a decompress program ("LHA.EXE", "PKUNZIP.EXE", "UUDX.EXE") reads.
ArchiveFormat format_read_by(std::string_view program);
// "an LZH archive", or "LZH archives" in the plural.
std::string format_name(ArchiveFormat format, bool plural = false);
// The `zorvelt config --decompress` value that reads the kind.
std::string decompress_program_for(ArchiveFormat format);

} // namespace app
