/*
 * Turns an intent into a fixed-size byte image and back, and keeps that image as a file in the
 * folder being changed. Writing goes through a work file that is closed and then renamed, while
 * decoding rejects an image with the wrong size, magic or kind, or without a name it needs.
 * Putting a document record back goes through update_documents rather than touching the
 * information file here.
 */
#include "docstore/intents.h"

#include "core/bounded_text.h"
#include "docstore/document_registration.h"
#include "docstore/store.h"

#include <cstring>

namespace docstore {

namespace {

constexpr char kMagic[8] = {'Z', 'V', 'I', 'N', 'T', 'E', 'N', 'T'};
// The 8 magic bytes fill 0 to 7, kind is at 8 and had_record at 9, so the name starts at 10. These
// offsets must add up to kIntentBytes.
constexpr std::size_t kNameAt = 10;
constexpr std::size_t kAsideAt = kNameAt + kNameBytes;
constexpr std::size_t kRecordAt = kAsideAt + kNameBytes;

// folder "\" name into `path`; false when it does not fit.
bool path_in(const char* folder, const char* name, char (&path)[kPathBytes]) {
    // The appends below continue the text already in the buffer, so it has to start empty.
    core::clear_bytes(path, sizeof path);
    return core::append_text(path, sizeof path, folder) != 0 &&
           core::append_text(path, sizeof path, "\\") != 0 &&
           core::append_text(path, sizeof path, name) != 0;
}

} // namespace

void encode_intent(const Intent& intent, std::uint8_t out[kIntentBytes]) {
    std::memset(out, 0, kIntentBytes);
    std::memcpy(out, kMagic, sizeof kMagic);
    out[8] = intent.kind;
    out[9] = intent.had_record;
    std::memcpy(out + kNameAt, intent.name, kNameBytes);
    // The byte before the aside field is the last of the name, so a name filling its field still
    // ends in NUL.
    out[kAsideAt - 1] = 0;
    std::memcpy(out + kAsideAt, intent.aside, kNameBytes);
    out[kRecordAt - 1] = 0;
    encode_document_record(intent.record, out + kRecordAt);
}

bool decode_intent(const std::uint8_t* bytes, std::uint32_t count, Intent& out) {
    out = Intent{};
    if (bytes == nullptr || count != kIntentBytes ||
        std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        return false;
    }
    out.kind = bytes[8];
    out.had_record = bytes[9] != 0 ? 1 : 0;
    std::memcpy(out.name, bytes + kNameAt, kNameBytes);
    out.name[kNameBytes - 1] = '\0';
    std::memcpy(out.aside, bytes + kAsideAt, kNameBytes);
    out.aside[kNameBytes - 1] = '\0';
    out.record = decode_document_record(bytes + kRecordAt);
    // Only an overwrite needs an aside name. When this check fails, `out` keeps the decoded
    // fields, so callers must go by the result.
    return (out.kind == intent_kind::kNewArchive || out.kind == intent_kind::kOverwrite) &&
           out.name[0] != '\0' && (out.kind != intent_kind::kOverwrite || out.aside[0] != '\0');
}

std::uint16_t write_intent(const char* folder, const Intent& intent) {
    char work[kPathBytes];
    char final_path[kPathBytes];
    if (!path_in(folder, kIntentWorkName, work) || !path_in(folder, kIntentName, final_path)) {
        return store_code::kWriteFailed;
    }
    platform::Dos& dos = platform::dos();
    // A DOS rename does not replace an existing file, so the final name must be free as well as
    // the work name.
    dos.remove(work);
    dos.remove(final_path); // of a change already over, else recovered at the start
    std::uint8_t bytes[kIntentBytes];
    encode_intent(intent, bytes);
    platform::FileHandle file = 0;
    if (dos.create(work, platform::attribute::kNormal, 0, file) != platform::dos_error::kNone) {
        return store_code::kNoSpace;
    }
    std::uint16_t done = 0;
    // DOS can report success for a short write on a full disk, hence the check of the byte count.
    const bool written = dos.write(file, bytes, kIntentBytes, done) == platform::dos_error::kNone &&
                         done == kIntentBytes;
    const bool closed = close_guarded(file);
    // The rename runs only after a full write and a good close; its own failure is reported as
    // kCloseFailed.
    if (!written || !closed || dos.rename(work, final_path) != platform::dos_error::kNone) {
        dos.remove(work);
        return !written ? store_code::kWriteFailed : store_code::kCloseFailed;
    }
    return store_code::kOk;
}

void remove_intent(const char* folder) {
    char path[kPathBytes];
    if (path_in(folder, kIntentName, path)) {
        platform::dos().remove(path);
    }
}

std::uint16_t restore_document_record(const char* folder, const DocumentRecord& record) {
    // One byte longer than the field and zeroed, so a text that fills the field is still
    // terminated.
    char title[sizeof record.title + 1]{};
    std::memcpy(title, record.title, sizeof record.title);
    char aux1[sizeof record.aux1 + 1]{};
    std::memcpy(aux1, record.aux1, sizeof record.aux1);
    char aux2[sizeof record.aux2 + 1]{};
    std::memcpy(aux2, record.aux2, sizeof record.aux2);
    char name[sizeof record.name]{};
    core::copy_text(name, sizeof name, record.name);
    // The request points into the local buffers above, which must live until update_documents
    // returns.
    DocumentRequest request;
    request.name = name;
    request.title = title;
    request.aux1 = aux1;
    request.aux2 = aux2;
    request.hidden = record.hidden;
    request.level = record.level;
    request.mark = record.mark;
    return update_documents(folder, 1, &request);
}

} // namespace docstore
