/*
 * Changes and appends document records in an open information file. The counted records are walked
 * through a block reader and matched by name against the requests; a match is either refused or
 * has its tail rewritten in place. Requests left over are written after the last counted record,
 * and the count in the header follows last. Reader and writes share one file position, so each
 * tail change and the start of the appending seek for themselves.
 */
#include "docstore/document_registration.h"
#include "docstore/info_files.h"
#include "docstore/private/bytes.h"
#include "docstore/private/dos_files.h"
#include "docstore/private/far_block.h"
#include "docstore/private/record_reader.h"
#include "docstore/store.h"

namespace docstore {

namespace {

// Record 2 starts at 8 + 2 * 75 = 158, and its tail 13 bytes later at 171.
std::uint32_t record_offset(std::uint32_t index) {
    return kInfoHeaderBytes + index * kDocumentRecordBytes;
}

// The tail bytes 13-74 seen as a record without its name.
DocumentRecord decode_tail(const std::uint8_t tail[kRecordTailBytes]) {
    // The name bytes stay zero; they are there so that the whole-record decoder finds the tail at
    // its usual offsets.
    std::uint8_t bytes[kDocumentRecordBytes] = {};
    detail::copy_bytes(bytes + kNameBytes, tail, kRecordTailBytes);
    return decode_document_record(bytes);
}

void encode_tail(const DocumentRecord& record, std::uint8_t tail[kRecordTailBytes]) {
    std::uint8_t bytes[kDocumentRecordBytes];
    // Going through the whole-record encoder keeps one byte layout for both; the name part is then
    // left out.
    encode_document_record(record, bytes);
    detail::copy_bytes(tail, bytes + kNameBytes, kRecordTailBytes);
}

// True when the new title differs from the stored one over its length and
// its NUL (within the field).
bool title_differs(const char* stored, const char* title) {
    constexpr std::size_t kField = sizeof DocumentRecord{}.title;
    // The length stops at 31 when the title has no NUL within the field, and then there is no end
    // byte to compare.
    const std::size_t length = core::bounded_length(title, kField);
    for (std::size_t i = 0; i < length; ++i) {
        if (stored[i] != title[i]) {
            return true;
        }
    }
    // A stored "ABC" against a new "AB" agrees for two bytes and differs here, where the stored
    // text goes on.
    return length < kField && stored[length] != '\0';
}

} // namespace

// The file must stand just after the record's name, and on success it ends at the start of the
// next record. A change reads the old tail, lays the given fields over it and writes it back; a
// new record takes its fields from the request alone.
std::uint16_t write_record_tail(platform::FileHandle file, const DocumentRequest& request,
                                TailMode mode, std::uint8_t drive, const char* folder) {
    std::uint8_t tail[kRecordTailBytes];
    DocumentRecord record;
    if (mode == TailMode::Change) {
        if (!read_exact(file, tail, kRecordTailBytes, false)) {
            return store_code::kReadFailed;
        }
        record = decode_tail(tail);
        // A null title keeps the stored one, and an equal title spares the call that writes it
        // outside the record.
        if (request.title != nullptr && title_differs(record.title, request.title)) {
            detail::fill_field(record.title, sizeof record.title, request.title);
            const std::uint16_t result =
                write_embedded_title(drive, folder, request.name, request.title);
            // Leaving here, before the tail is written, keeps the stored record as it was when the
            // embedded title fails.
            if (result != store_code::kOk) {
                return result;
            }
        }
        if (request.aux1 != nullptr) {
            detail::fill_field(record.aux1, sizeof record.aux1, request.aux1);
        }
        if (request.aux2 != nullptr) {
            detail::fill_field(record.aux2, sizeof record.aux2, request.aux2);
        }
        if (request.mark != kKeepByte) {
            record.mark = request.mark;
        }
        if (request.hidden == kKeepHidden) {
            // A kept flag is still brought to 0 or 1: a stored 5 becomes 0.
            record.hidden = record.hidden == 1 ? 1 : 0;
        } else {
            record.hidden = request.hidden == 1 ? 1 : 0;
        }
        if (request.level != kKeepByte) {
            record.level = request.level;
        }
        std::uint32_t position = 0;
        // Reading the tail moved the file on by 62 bytes; without going back the write would land
        // on the next record.
        if (platform::dos().seek(file, -static_cast<std::int32_t>(kRecordTailBytes),
                                 platform::seek_origin::kCurrent,
                                 position) != platform::dos_error::kNone) {
            set_store_error(store_code::kWriteFailed);
            return store_code::kWriteFailed;
        }
    } else {
        detail::fill_field(record.title, sizeof record.title, request.title);
        detail::fill_field(record.aux1, sizeof record.aux1, request.aux1);
        detail::fill_field(record.aux2, sizeof record.aux2, request.aux2);
        record.mark = request.mark;
        record.hidden = request.hidden == 1 ? 1 : 0;
        record.level = request.level;
    }
    // Applied in both modes, so a level of 7, whether kept from the file or requested, is stored
    // as 3.
    record.level = record.level > 3 ? 3 : record.level;
    record.reserved = 0;
    encode_tail(record, tail);
    if (!write_exact(file, tail, kRecordTailBytes, false)) {
        return store_code::kWriteFailed;
    }
    return store_code::kOk;
}

// Requests that match no counted record are appended in either mode, and the count is left alone
// when there are none. In Add mode the first match ends the work before anything is written.
std::uint16_t store_requests(platform::FileHandle file, std::uint32_t count, std::uint16_t n,
                             DocumentRequest* requests, StoreMode mode, std::uint8_t drive,
                             const char* folder) {
    // One flag byte per request, set once a record has taken it. Having no memory for the flags is
    // found out before the file is touched.
    auto* done = static_cast<std::uint8_t*>(detail::allocate_block(n));
    if (done == nullptr) {
        return store_code::kNoMemory;
    }
    core::clear_bytes(done, n);
    std::uint16_t result = store_code::kOk;
    std::uint16_t unmatched = n;
    // A change writes only the tail of the record just read, never one the
    // reader holds further on.
    detail::RecordReader reader;
    detail::start_reader(reader, file, kDocumentRecordBytes, count);
    // The walk ends early once each request has found its record, so the rest of the file is not
    // read.
    for (std::uint32_t i = 0; i < count && unmatched > 0 && result == store_code::kOk; ++i) {
        // Asking for the name alone lets a record be compared even when the file ends inside its
        // tail.
        const std::uint8_t* record = detail::record_bytes(reader, i, kNameBytes);
        if (record == nullptr) {
            result = store_code::kReadFailed;
            break;
        }
        char name[kNameBytes];
        detail::copy_bytes(name, record, kNameBytes);
        // A stored name without a NUL is cut to 12 characters, so the comparison cannot run past
        // the buffer.
        name[kNameBytes - 1] = '\0';
        for (std::uint16_t j = 0; j < n; ++j) {
            // A request already used is passed over, so a second record of the same name is not
            // changed by it.
            if (done[j] != 0 || !names_equal_exact(requests[j].name, name)) {
                continue;
            }
            if (mode == StoreMode::Add) {
                set_store_error(store_code::kExists);
                result = store_code::kExists;
            } else if (!detail::seek_to(file, record_offset(i) + kNameBytes)) {
                set_store_error(store_code::kReadFailed);
                result = store_code::kReadFailed;
            } else {
                result = write_record_tail(file, requests[j], TailMode::Change, drive, folder);
                done[j] = 1;
                --unmatched;
            }
            // One record serves at most one request.
            break;
        }
    }
    if (result == store_code::kOk && unmatched > 0) {
        // The sum is taken in 16 bits; more than 500 unmatched requests can
        // never fit and are refused before it could wrap.
        if (unmatched > kMaxRecords ||
            static_cast<std::uint16_t>(count + unmatched) > kMaxRecords) {
            result = store_code::kTooManyRecords;
        } else if (!detail::seek_to(file, record_offset(count))) {
            set_store_error(store_code::kWriteFailed);
            result = store_code::kWriteFailed;
        }
        // New records go past the count, which is raised only when all of
        // them are written: a failure leaves the counted records as they were.
        for (std::uint16_t j = 0; j < n && result == store_code::kOk; ++j) {
            if (done[j] != 0) {
                continue;
            }
            char name[kNameBytes];
            core::copy_text(name, sizeof name, requests[j].name);
            // Name and tail are written back to back, 13 + 62 = 75 bytes, so each new record
            // starts where the last one ended.
            if (!write_exact(file, name, kNameBytes, false)) {
                result = store_code::kWriteFailed;
                break;
            }
            result = write_record_tail(file, requests[j], TailMode::New, drive, folder);
        }
        if (result == store_code::kOk) {
            std::uint8_t bytes[4];
            // The count sits after the 4 magic bytes; 10 records and 2 new ones store 12.
            core::put_u32(bytes, count + unmatched);
            if (!detail::seek_to(file, 4) || !write_exact(file, bytes, 4, false)) {
                set_store_error(store_code::kWriteFailed);
                result = store_code::kWriteFailed;
            }
        }
    }
    detail::release_block(&done);
    return result;
}

} // namespace docstore
