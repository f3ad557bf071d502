#pragma once
// Records of an open information file read a block at a time: one DOS read
// brings as many of the records that follow as the block holds, and each is
// then handed out from it. A record is handed out only when the read
// brought the bytes asked for, so a file that is cut short fails at the
// same record as reading each record by itself would.

#include "platform/dos.h"

#include <cstdint>

namespace docstore::detail {

inline constexpr std::uint32_t kReaderBlockBytes = 8192;

struct RecordReader {
    platform::FileHandle file = 0;
    std::uint32_t stride = 0; // bytes of one record
    std::uint32_t count = 0;  // records the file counts: no read goes past them
    std::uint32_t first = 0;  // index of the block's first record
    std::uint32_t bytes = 0;  // bytes the block holds
    std::uint8_t block[kReaderBlockBytes] = {};
};

// A reader of `count` records of `stride` bytes (at most the block's size)
// after the header of `file`; nothing is read yet.
void start_reader(RecordReader& reader, platform::FileHandle file, std::uint32_t stride,
                  std::uint32_t count);

// The first `want` bytes (at most the stride) of record `index` below the
// count; null when they cannot be read, with 9 recorded as the store error.
// Reading leaves the file's position where the block ended.
const std::uint8_t* record_bytes(RecordReader& reader, std::uint32_t index, std::uint32_t want);

} // namespace docstore::detail
