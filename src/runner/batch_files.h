#pragma once
// The batch file and the work file of an archiver run: where they live
// (the tool's folder on the archiver's drive) and what they say, byte for
// byte. Both are written in text mode, so every "\n" reaches the disk as
// CR LF; the interpreter runs the batch file and the archiver reads the work
// file. A line that would not fit its buffer is never written: the file is
// then not made at all.

#include <cstddef>
#include <cstdint>

namespace runner {

inline constexpr std::size_t kRunnerPathBytes = 128;

// "D:\DATA\ZORVELT\ZORVLTBT.BAT" and "D:\DATA\ZORVELT\ZORVLTTP.$$$" with the
// drive letter of the archiver program.
void build_batch_path(char* path, std::size_t size);
void build_work_path(char* path, std::size_t size);

// Writes the extraction batch file; its path goes into `batch_path` (128
// bytes). 1: written and not empty; 0: not.
std::uint16_t write_extract_batch(char* batch_path);

// Writes the work file (LHA.EXE and PKZIP.EXE only; empty path otherwise)
// and the compression batch file. 1: both written and not empty; 0: not.
std::uint16_t write_compress_batch(char* batch_path, char* work_path);

} // namespace runner
