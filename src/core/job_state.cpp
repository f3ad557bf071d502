/*
 * Keeps the run's one job state, looks up entries in its file list and asks the DOS whether a path
 * exists.
 */
#include "core/job_state.h"

#include "core/fresh_start.h"
#include "platform/dos.h"

namespace core {

JobState job_state;

void reset_job_state() {
    start_afresh(job_state);
}

const char* file_list_entry(std::uint16_t index) {
    if (job_state.file_list == nullptr || index >= job_state.linkage.file_count) {
        return nullptr;
    }
    // Entries lie end to end: entry 2 starts at byte 26.
    return job_state.file_list + static_cast<std::size_t>(index) * kDosNameBytes;
}

std::uint16_t file_exists(const char* path) {
    std::uint8_t attributes = 0;
    return platform::dos().get_attributes(path, attributes) == platform::dos_error::kNone ? 1 : 0;
}

} // namespace core
