#pragma once
// The job runner: checks that the card, the selected files and the free
// space allow an archiver run, writes the batch (and work) file for the
// configured archiver, runs it with its output shown in the window, deletes
// the files again and reports the outcome as a user message.

#include <cstdint>

namespace runner {

// Direction 1 compresses, 2 extracts. 0: the archiver ran and succeeded;
// -1: a check refused the run (message shown); -2: the files could not be
// written or the run failed.
std::int16_t run_archiver_job(std::uint16_t direction);

// 1: go on; 0: stop (message shown). Missing selected files are dropped
// from the job by clearing their entry's first byte.
std::uint16_t check_job_inputs(std::uint16_t direction);

// Free clusters for the batch and work files on the archiver's drive and
// for the result on the destination drive. 1: go on; 0: stop.
std::uint16_t check_work_space(std::uint16_t direction);

// Write, run and delete the files. 1: success; 0: failure.
std::uint16_t extract_with_archiver();
std::uint16_t compress_with_archiver();

// Deletes each given file (null or empty: none), ignoring failures.
void delete_work_files(const char* batch_path, const char* work_path);

} // namespace runner
