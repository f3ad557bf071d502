/*
 * Holds the run's process-wide values and fills those that come from the command line. Without a
 * second argument linkage_path is left as it was, so it is empty only if it was empty before the
 * call.
 */
#include "core/process.h"

#include "core/bounded_text.h"
#include "core/fresh_start.h"
#include "core/sjis_text.h"

#include <cstring>

namespace core {

ProcessValues process;

void reset_process_values() {
    start_afresh(process);
}

void keep_arguments(int argc, const char* const* argv) {
    process.arg_count = static_cast<std::int16_t>(argc > INT16_MAX ? INT16_MAX : argc);
    const char* program = argc >= 1 && argv[0] != nullptr ? argv[0] : "";

    copy_text(process.program_path, sizeof process.program_path, program);
    core::upper_case(process.program_path);

    copy_text(process.program_dir, sizeof process.program_dir, program);
    const auto length = static_cast<std::uint16_t>(std::strlen(process.program_dir));
    const std::uint16_t cut = core::name_start(process.program_dir, length);
    clear_bytes(process.program_dir + cut, sizeof process.program_dir - cut);
    core::upper_case(process.program_dir);

    if (argc >= 2 && argv[1] != nullptr) {
        copy_text(process.linkage_path, sizeof process.linkage_path, argv[1]);
        core::upper_case(process.linkage_path);
    }
}

} // namespace core
