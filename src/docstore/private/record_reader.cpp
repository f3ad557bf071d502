/*
 * Serves fixed-size records out of a block buffer, going to DOS when the wanted bytes are not in
 * it. A fresh reader holds 0 bytes, so its first valid request reads. A refill starts at the
 * record asked for, which suits walking upward; stepping back below the block's first record costs
 * another read. The pointer handed out lies in the reader's own block, so its bytes may change at
 * the next refill.
 */
#include "docstore/private/record_reader.h"

#include "docstore/private/dos_files.h"
#include "docstore/records.h"
#include "docstore/store.h"

namespace docstore::detail {

void start_reader(RecordReader& reader, platform::FileHandle file, std::uint32_t stride,
                  std::uint32_t count) {
    reader.file = file;
    reader.stride = stride;
    reader.count = count;
    reader.first = 0;
    reader.bytes = 0;
}

namespace {

bool holds(const RecordReader& reader, std::uint32_t index, std::uint32_t want) {
    // The first test keeps the subtraction from wrapping. A record cut short still counts when the
    // wanted bytes of it arrived.
    return index >= reader.first &&
           std::uint64_t{index - reader.first} * reader.stride + want <= reader.bytes;
}

} // namespace

const std::uint8_t* record_bytes(RecordReader& reader, std::uint32_t index, std::uint32_t want) {
    if (reader.stride == 0 || reader.stride > kReaderBlockBytes || want > reader.stride ||
        index >= reader.count) {
        set_store_error(store_code::kReadFailed);
        return nullptr;
    }
    if (!holds(reader, index, want)) {
        // A stride of 75 fits 8192 / 75 = 109 records, so a walk from 0 reads again at record 109.
        const std::uint32_t fit = kReaderBlockBytes / reader.stride;
        const std::uint32_t left = reader.count - index;
        const std::uint32_t records = left < fit ? left : fit;
        reader.first = index;
        // Emptied before the read, so that after a failure no old bytes pass for the new records.
        reader.bytes = 0;
        const std::uint64_t offset = kInfoHeaderBytes + std::uint64_t{index} * reader.stride;
        std::uint16_t done = 0;
        if (offset > 0xFFFFFFFFU || !seek_to(reader.file, static_cast<std::uint32_t>(offset)) ||
            platform::dos().read(reader.file, reader.block,
                                 static_cast<std::uint16_t>(records * reader.stride),
                                 done) != platform::dos_error::kNone) {
            set_store_error(store_code::kReadFailed);
            return nullptr;
        }
        reader.bytes = done;
        if (!holds(reader, index, want)) {
            set_store_error(store_code::kReadFailed);
            return nullptr;
        }
    }
    return reader.block + std::size_t{index - reader.first} * reader.stride;
}

} // namespace docstore::detail
