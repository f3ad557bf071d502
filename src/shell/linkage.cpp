/*
 * Turns the linkage file into the job's starting state: the header, the list of selected files,
 * the folder label and the document's title. read_linkage drives the steps and stops at the first
 * that fails, showing a message and answering 0. The header has to be decoded first, since its
 * file count sizes the list and its folder and document name feed the later steps. The list
 * follows the header directly in the file, which is opened a second time to read it. Results go to
 * core::job_state, where the launch sequence and the jobs pick them up.
 */
#include "shell/linkage.h"

#include "core/bounded_text.h"
#include "core/little_endian.h"
#include "core/messages.h"
#include "core/sjis_text.h"
#include "docstore/listing.h"
#include "platform/dos.h"
#include "storage/card_checks.h"
#include "storage/critical_error.h"
#include "storage/far_memory.h"
#include "storage/file_guard.h"

#include <cstring>

namespace shell {

using core::UserMessage;

namespace {

// The entries' block must stay within one 64 KiB segment.
constexpr std::uint32_t kMaxFileListBytes = 0xFFFF;

// Copies a text field that must hold its NUL; 0 when it does not.
template <std::size_t N>
std::uint16_t decode_text(const std::uint8_t* bytes, std::size_t at, char (&field)[N]) {
    // A field in the file is one byte shorter than its array. For an array of 14, the file holds
    // 13 bytes: 12 characters and a NUL pass, 13 characters without a NUL are refused.
    constexpr std::size_t kFieldBytes = N - 1;
    const char* source = reinterpret_cast<const char*>(bytes + at);
    if (core::bounded_length(source, kFieldBytes) == kFieldBytes) {
        return 0;
    }
    core::copy_text(field, N, source);
    return 1;
}

// Opens the file for reading; a refusal is classified for the user.
bool open_to_read(const char* path, platform::FileHandle& file) {
    // Cleared before the open, so that an earlier error is not taken for this one's.
    storage::clear_file_error();
    if (platform::dos().open(path, platform::open_mode::kRead, file) !=
        platform::dos_error::kNone) {
        storage::classify_file_error(core::process.main_window, 0);
        return false;
    }
    return true;
}

// Reads until `count` bytes are in, the file ends or a read fails; answers
// the bytes read.
std::uint16_t read_up_to(platform::FileHandle file, void* destination, std::uint16_t count) {
    auto* bytes = static_cast<std::uint8_t*>(destination);
    std::uint16_t total = 0;
    // A read may bring fewer bytes than asked for, so the rest is requested again. Zero bytes
    // means the end of the file. A failed read ends the loop in the same way, so callers can tell
    // a problem only from the total.
    while (total < count) {
        std::uint16_t done = 0;
        if (platform::dos().read(file, bytes + total, static_cast<std::uint16_t>(count - total),
                                 done) != platform::dos_error::kNone ||
            done == 0) {
            break;
        }
        total = static_cast<std::uint16_t>(total + done);
    }
    return total;
}

void fail(UserMessage message) {
    core::show_message(core::process.main_window, message, platform::box::kStyleOk);
}

} // namespace

// The destination must have room for LinkageHeader::kBytes. A file shorter than that answers 0,
// though the bytes it had are already in the destination.
std::uint16_t read_linkage_header(const char* path, std::uint8_t* destination) {
    if (path == nullptr || destination == nullptr) {
        return 0;
    }
    platform::FileHandle file = 0;
    if (!open_to_read(path, file)) {
        return 0;
    }
    const std::uint16_t total = read_up_to(file, destination, core::LinkageHeader::kBytes);
    storage::close_file_guarded(file);
    return total == core::LinkageHeader::kBytes ? 1 : 0;
}

std::uint16_t decode_linkage_header(const std::uint8_t* bytes, core::LinkageHeader& header) {
    // Starting from an empty header, and emptying it again on each refusal, keeps half-decoded
    // fields from being used.
    header = core::LinkageHeader{};
    header.file_count = core::get_u16(bytes + core::LinkageHeader::kFileCountAt);
    header.operation = core::get_u16(bytes + core::LinkageHeader::kOperationAt);
    if (decode_text(bytes, core::LinkageHeader::kReturnAppAt, header.return_app) == 0 ||
        decode_text(bytes, core::LinkageHeader::kSourceFolderAt, header.source_folder) == 0 ||
        decode_text(bytes, core::LinkageHeader::kDocumentFileAt, header.document_file) == 0) {
        header = core::LinkageHeader{};
        return 0;
    }
    // The folder is copied whole into job.folder later, so it must fit there.
    if (std::strlen(header.source_folder) >= core::kPathBytes) {
        header = core::LinkageHeader{};
        return 0;
    }
    return 1;
}

// Needs the decoded header in job_state.linkage. On success the file count is at least 1 and
// file_list holds one fixed-size, upper-case name per file.
std::uint16_t read_file_list(const char* path) {
    core::JobState& state = core::job_state;
    core::LinkageHeader& linkage = state.linkage;
    // A count of 0 still gets one slot, for the document itself. The product is taken in 32 bits
    // so that a large count is refused below instead of wrapping to a small block; the limit also
    // keeps the later cast to 16 bits exact.
    const std::uint32_t count = linkage.file_count == 0 ? 1 : linkage.file_count;
    const std::uint32_t size = count * core::kDosNameBytes;
    if (size > kMaxFileListBytes) {
        return 0;
    }
    // A list from an earlier call is given back before its pointer is overwritten.
    storage::release_far_block(&state.file_list);
    state.file_list = static_cast<char*>(storage::allocate_far_block(size));
    if (state.file_list == nullptr) {
        return 0;
    }
    core::clear_bytes(state.file_list, size);

    // Without a list in the file, the selected document becomes the only entry and the count is
    // raised to 1, so later code need not treat this case apart.
    if (linkage.file_count == 0) {
        core::copy_text(state.file_list, core::kDosNameBytes, linkage.document_file);
        linkage.file_count = 1;
        return 1;
    }

    platform::FileHandle file = 0;
    if (!open_to_read(path, file)) {
        return 0;
    }
    std::uint32_t position = 0;
    // All entries in one read: a short file leaves the rest of them empty.
    if (platform::dos().seek(file, core::LinkageHeader::kBytes, platform::seek_origin::kStart,
                             position) == platform::dos_error::kNone) {
        read_up_to(file, state.file_list, static_cast<std::uint16_t>(size));
    }
    for (std::uint16_t i = 0; i < linkage.file_count; ++i) {
        char* slot = state.file_list + static_cast<std::size_t>(i) * core::kDosNameBytes;
        // Ends each name before upper_case walks it; a name that fills its slot would otherwise
        // run on into the next one.
        slot[core::kDosNameBytes - 1] = '\0';
        core::upper_case(slot);
    }
    storage::close_file_guarded(file);
    return 1;
}

// Uses job.folder and folder_medium, so both must be set before the call.
void make_folder_label() {
    core::JobState& state = core::job_state;
    char* label = state.folder_medium == core::medium::kCard ? state.card_folder_label
                                                             : state.main_folder_label;
    const char* folder = state.job.folder;
    // The folder name starts after "X:\DATA\"; a shorter path has none.
    const char* name = std::strlen(folder) > 8 ? folder + 8 : "";
    char cut[14]{};
    // At most 13 bytes are kept, and a double-byte character that would straddle the cut is left
    // out whole.
    core::copy_text_whole_chars(cut, sizeof cut, name);
    core::copy_text(label, core::kFolderLabelBytes, "[");
    core::append_text(label, core::kFolderLabelBytes, cut);
    core::append_text(label, core::kFolderLabelBytes, "]");
}

// Looks the file up in its folder's document list and takes the first entry's title into
// job.title. No entry counts as a failure, so a document without a record stops the launch. The
// entries' block belongs to this function and is released on both ways out.
std::uint16_t read_document_title(const char* folder, const char* file_name) {
    std::uint16_t count = 0;
    docstore::DocumentEntry* entries = nullptr;
    const std::uint16_t code = docstore::list_documents(folder, file_name, &count, &entries, 1);
    if (code != 0 || count == 0 || entries == nullptr) {
        storage::release_far_block(&entries);
        return 0;
    }
    // The stored title has no NUL when it fills its 31 bytes.
    core::copy_text(core::job_state.job.title, sizeof core::job_state.job.title,
                    entries[0].record.title, sizeof entries[0].record.title);
    storage::release_far_block(&entries);
    return 1;
}

std::uint16_t read_linkage() {
    core::JobState& state = core::job_state;
    core::LinkageHeader& linkage = state.linkage;
    if (core::file_exists(core::process.linkage_path) != 1) {
        fail(UserMessage::kNoLinkageFile);
        return 0;
    }
    std::uint8_t header[core::LinkageHeader::kBytes]{};
    if (read_linkage_header(core::process.linkage_path, header) != 1 ||
        decode_linkage_header(header, linkage) != 1) {
        // The read can fail before decoding has touched the header, so it is emptied here as well.
        linkage = core::LinkageHeader{};
        fail(UserMessage::kLinkageUnreadable);
        return 0;
    }
    // Done before anything is copied or compared: "a:\data\x" becomes "A:\DATA\X", and the test
    // for 'A' below then recognises the card.
    core::upper_case(linkage.source_folder);
    core::upper_case(linkage.document_file);
    if (linkage.document_file[0] == '\0') {
        fail(UserMessage::kNoDocumentSelected);
        return 0;
    }
    core::copy_text(state.job.folder, sizeof state.job.folder, linkage.source_folder);
    core::copy_text(state.job.file_name, sizeof state.job.file_name, linkage.document_file);
    // Must precede make_folder_label, which chooses between the card's and the main unit's label
    // by this value.
    state.folder_medium =
        linkage.source_folder[0] == 'A' ? core::medium::kCard : core::medium::kMainUnit;
    make_folder_label();

    if (read_file_list(core::process.linkage_path) != 1) {
        fail(UserMessage::kLinkageUnreadable);
        return 0;
    }
    // A decompress job works on the first listed file; a compress job keeps the document's name
    // for now.
    if (linkage.operation == core::operation::kDecompress && linkage.file_count != 0) {
        core::copy_text(state.job.file_name, sizeof state.job.file_name, core::file_list_entry(0));
        core::upper_case(state.job.file_name);
    }
    // Looked up by the header's document name, not job.file_name, which the step above may have
    // changed.
    if (read_document_title(linkage.source_folder, linkage.document_file) != 1) {
        fail(UserMessage::kDocumentInfoUnreadable);
        return 0;
    }
    return 1;
}

} // namespace shell
