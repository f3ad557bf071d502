#pragma once
// Guarded closing of files that may lie on the card: a close that fails
// for a card power failure is retried once with the card drive's special
// access mode switched on, and the disk buffers are reset.

#include "platform/dos.h"

#include <cstdint>

namespace storage {

void close_file_guarded(platform::FileHandle file);

// Drive A's special access mode (generic block request 440Dh, 08h/6Ch).
void set_card_access_mode(std::uint16_t on);

// Flushes buffers and resets the disks (DOS 0Dh).
void reset_disks();

} // namespace storage
