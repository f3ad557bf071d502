/*
 * Reads and writes the title that UST and MEM documents carry inside the file, at an offset chosen
 * by extension. Offset 0 means no such title: the reader then gives the name in brackets, and the
 * writer succeeds without touching the disk. The reader returns no code and falls back to the
 * bracketed name when it cannot get the title, while the writer reports a code and puts the file's
 * time back.
 */
#include "docstore/info_files.h"
#include "docstore/private/bytes.h"
#include "docstore/private/dos_files.h"
#include "docstore/store.h"
#include "platform/device.h"

namespace docstore {

namespace {

constexpr std::uint16_t kTitleBytes = 30;

// Offset of the embedded title by the name's extension: 12 for UST, 1 for
// MEM, 0 for a document that has none.
std::uint32_t title_offset(const char* name) {
    const char* extension = detail::extension_of(name, kNameBytes);
    if (extension == nullptr) {
        return 0;
    }
    if (names_equal_case_blind(extension, "UST", 4)) {
        return 12;
    }
    if (names_equal_case_blind(extension, "MEM", 4)) {
        return 1;
    }
    return 0;
}

void bracketed_name(const char* name, char title[31]) {
    char copy[kNameBytes];
    core::copy_text(copy, sizeof copy, name);
    title[0] = '\0';
    const std::uint16_t written =
        platform::svc::format_text(title, 31, "(%s)", {platform::svc::fmt_text(copy)});
    if (written == 0 || written > 30) {
        // Without the system's formatter the text is put together here.
        title[0] = '\0';
        core::append_text(title, 31, "(");
        core::append_text(title, 31, copy);
        core::append_text(title, 31, ")");
    }
    title[30] = '\0';
}

} // namespace

void read_embedded_title(const char* folder, const char* name, char title[31]) {
    const std::uint32_t offset = name != nullptr ? title_offset(name) : 0;
    if (offset == 0) {
        bracketed_name(name, title);
        return;
    }
    char path[kPathBytes];
    platform::FileHandle file = 0;
    if (!build_store_path(path, sizeof path, kNoDrive, folder, "\\", name) ||
        platform::dos().open(path, platform::open_mode::kRead, file) !=
            platform::dos_error::kNone) {
        set_store_error(store_code::kMissing);
        bracketed_name(name, title);
        return;
    }
    if (!detail::seek_to(file, offset)) {
        close_guarded(file);
        bracketed_name(name, title);
        return;
    }
    // A MEM file under 31 bytes or a UST file under 42 ends here, already closed. The bracketed
    // name replaces whatever part of the title was read.
    if (!read_exact(file, title, kTitleBytes, true)) {
        bracketed_name(name, title);
        return;
    }
    close_guarded(file);
    // The 30 bytes from the file need not hold a NUL, so the last byte of the buffer supplies it.
    title[30] = '\0';
}

std::uint16_t write_embedded_title(std::uint8_t drive, const char* folder, const char* name,
                                   const char* title) {
    const std::uint32_t offset = name != nullptr ? title_offset(name) : 0;
    if (offset == 0) {
        return store_code::kOk;
    }
    char path[kPathBytes];
    platform::FileHandle file = 0;
    if (!build_store_path(path, sizeof path, drive, folder, "\\", name) ||
        platform::dos().open(path, platform::open_mode::kReadWrite, file) !=
            platform::dos_error::kNone) {
        set_store_error(store_code::kMissing);
        return store_code::kMissing;
    }
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    const bool have_time =
        platform::dos().get_file_time(file, time, date) == platform::dos_error::kNone;
    std::uint16_t length = static_cast<std::uint16_t>(core::bounded_length(title, kTitleBytes));
    if (length < kTitleBytes) {
        // `MEMO` goes out as 5 bytes; a title of 30 or more fills the field and has no NUL. What
        // lies behind a short title stays in the file.
        ++length; // the NUL goes too
    }
    if (!detail::seek_to(file, offset)) {
        return fail_write(file);
    }
    if (length > 0 && title != nullptr && !write_exact(file, title, length, true)) {
        // write_exact has closed the file, and the state holds 10, or 19 if that close failed too.
        return store_state().store_error;
    }
    // Done after the last write and before the close, since DOS otherwise stamps a written file
    // with the current time. Without a time read earlier, zeros would go in.
    if (have_time) {
        platform::dos().set_file_time(file, time, date);
    }
    return close_guarded(file) ? store_code::kOk : store_code::kCloseFailed;
}

} // namespace docstore
