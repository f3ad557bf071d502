#pragma once
// The process-wide values of one run: the command line as kept by the
// entry, the handles the terminal gave it and what the start-up allocated.
// Every area reads them; only the entry and the start-up write them.

#include "platform/types.h"

#include <cstddef>
#include <cstdint>

namespace core {

inline constexpr std::size_t kPathBytes = 128; // 127 characters and the NUL

struct ProcessValues {
    std::int16_t arg_count = 0;             // arguments as received, program name included
    char program_path[kPathBytes]{};        // first argument, upper-cased
    char program_dir[kPathBytes]{};         // program_path up to its last backslash
    char linkage_path[kPathBytes]{};        // second argument, upper-cased; empty without one
    std::uint16_t app_instance = 0;         // from service 97
    platform::WindowHandle main_window = 0; // owner of every box and dialog
    void* title_bitmap_buffer = nullptr;    // far block for the title bitmap
    std::uint16_t button_bar = 0;           // from service 128
};

extern ProcessValues process;

void reset_process_values();

// Keeps the arguments: program_path, program_dir and linkage_path (at most
// 127 characters each, upper-cased, Shift-JIS aware) and arg_count.
void keep_arguments(int argc, const char* const* argv);

} // namespace core
