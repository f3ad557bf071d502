/*
 * Turns failed DOS reads, writes, closes and cluster size queries into store codes held in one
 * shared state object. A new failure overwrites the previous code and a success does not clear it,
 * so the code means something only after a call has failed. The read and write helpers can pass a
 * failed file on to close_guarded, and fail_read, fail_write and close_with end in it, so the
 * handle must not be used afterwards. The other functions build paths and judge or compare names
 * within bounded buffers.
 */
#include "docstore/store.h"

#include "core/fresh_start.h"
#include "core/sjis_text.h"
#include "docstore/private/bytes.h"
#include "docstore/private/dos_files.h"
#include "docstore/repair.h"
#include "platform/sjis.h"

#include <initializer_list>

namespace docstore {

namespace {
StoreState store_values;

constexpr std::uint16_t kCardAccessRequest = 0x086C; // category 08h, minor code 6Ch
constexpr std::uint32_t kEnvironHideOffset = 5;
} // namespace

StoreState& store_state() {
    return store_values;
}

void reset_store_state() {
    core::start_afresh(store_values);
}

void set_store_error(std::uint16_t code) {
    store_values.store_error = code;
}

// hide_setting is cleared before the file is opened, so a missing file, a failed seek or a failed
// read leaves it 0, as does a byte other than 1.
std::uint16_t init_store() {
    store_values.hide_setting = 0;
    platform::FileHandle file = 0;
    if (platform::dos().open("D:\\SYS\\ENVIRON.SYS", platform::open_mode::kRead, file) !=
        platform::dos_error::kNone) {
        return 1;
    }
    std::uint8_t byte = 0;
    if (!detail::seek_to(file, kEnvironHideOffset)) {
        close_guarded(file);
        return 1;
    }
    // No close follows a failure here because read_exact is told to close the file itself.
    if (!read_exact(file, &byte, 1, true)) {
        return 1;
    }
    store_values.hide_setting = byte == 1 ? 1 : 0;
    close_guarded(file);
    return 1;
}

bool build_store_path(char* dest, std::size_t size, std::uint8_t drive, const char* part1,
                      const char* part2, const char* part3, const char* part4) {
    if (size == 0) {
        return false;
    }
    dest[0] = '\0';
    bool fits = true;
    if (drive != kNoDrive) {
        fits = core::append_text(dest, size, drive == kMainUnit ? "D:\\" : "A:\\");
    }
    for (const char* part : {part1, part2, part3, part4}) {
        // Once one part does not fit, the later ones are skipped, so a short part cannot land
        // behind a gap. With kMainUnit, "DATA" gives "D:\DATA".
        if (fits && part != nullptr) {
            fits = core::append_text(dest, size, part);
        }
    }
    if (!fits) {
        dest[0] = '\0';
    }
    return fits;
}

bool read_exact(platform::FileHandle file, void* buffer, std::uint16_t count,
                bool close_on_failure) {
    std::uint16_t done = 0;
    // DOS reports a read that meets the end of the file as a success with fewer bytes, so the
    // count is compared as well.
    if (platform::dos().read(file, buffer, count, done) == platform::dos_error::kNone &&
        done == count) {
        return true;
    }
    set_store_error(store_code::kReadFailed);
    if (close_on_failure) {
        close_guarded(file);
    }
    return false;
}

bool write_exact(platform::FileHandle file, const void* buffer, std::uint16_t count,
                 bool close_on_failure) {
    std::uint16_t done = 0;
    if (platform::dos().write(file, buffer, count, done) == platform::dos_error::kNone &&
        done == count) {
        return true;
    }
    set_store_error(store_code::kWriteFailed);
    if (close_on_failure) {
        close_guarded(file);
    }
    return false;
}

bool close_guarded(platform::FileHandle file) {
    if (platform::dos().close(file) == platform::dos_error::kNone) {
        return true;
    }
    // The answer stays false and 19 stays recorded even when the second close works. The access
    // mode must be on before that retry and is turned off only after the reset.
    set_store_error(store_code::kCloseFailed);
    card_drive_request(1);
    platform::dos().close(file);
    platform::dos().disk_reset();
    card_drive_request(0);
    return false;
}

std::uint16_t close_with(platform::FileHandle file, std::uint16_t result) {
    const bool closed = close_guarded(file);
    // An earlier error stays the answer: 9 with a failed close still answers 9, although the store
    // error then reads 19.
    return (!closed && result == store_code::kOk) ? store_code::kCloseFailed : result;
}

std::uint16_t fail_read(platform::FileHandle file) {
    set_store_error(store_code::kReadFailed);
    close_guarded(file);
    // The code is read back because close_guarded may have replaced it: a failed read followed by
    // a failed close answers 19.
    return store_state().store_error;
}

std::uint16_t fail_write(platform::FileHandle file) {
    set_store_error(store_code::kWriteFailed);
    close_guarded(file);
    return store_state().store_error;
}

void card_drive_request(std::uint16_t on) {
    std::uint8_t params[2] = {0, static_cast<std::uint8_t>(on != 0 ? 1 : 0)};
    platform::dos().generic_block_request(kDosDriveA, kCardAccessRequest, params);
}

bool is_reserved_name(const char* name) {
    if (name == nullptr) {
        return false;
    }
    // The upper-cased copy lets the exact comparisons below match either case, so "dirinfo.sys"
    // and "^w1" are reserved too.
    char upper[kPathBytes];
    core::copy_text(upper, sizeof upper, name);
    core::upper_case_bounded(upper, static_cast<std::uint16_t>(sizeof upper));
    for (const char* own : {"DIRINFO.SYS", "DATAINFO.SYS", "ADRINFO.SYS"}) {
        if (names_equal_exact(upper, own, sizeof upper)) {
            return true;
        }
    }
    const char* extension = detail::extension_of(upper, sizeof upper);
    if (extension != nullptr && names_equal_exact(extension, "ADR", 4)) {
        return true;
    }
    // The damaged lists a repair keeps (DIRINFO.001, ADRINFO.001, ...).
    if (is_kept_list_name(upper)) {
        return true;
    }
    for (const char* own : {".", "..", "CONTRL.FIL"}) {
        if (names_equal_exact(upper, own, sizeof upper)) {
            return true;
        }
    }
    return upper[0] == '^' && upper[1] == 'W';
}

std::uint32_t free_bytes(std::uint8_t drive) {
    platform::DiskFree free{};
    if (platform::dos().free_space(drive, free) != platform::dos_error::kNone) {
        return 0;
    }
    // The cast comes first so that the product is formed in 32 bits: 2000 clusters of 4 sectors of
    // 512 bytes give 4096000.
    return static_cast<std::uint32_t>(free.available_clusters) * free.sectors_per_cluster *
           free.bytes_per_sector;
}

std::uint16_t cluster_bytes(std::uint8_t drive) {
    platform::DiskFree free{};
    if (platform::dos().free_space(drive, free) != platform::dos_error::kNone) {
        set_store_error(store_code::kNoClusterSize);
        return 0;
    }
    // The product is taken in 16 bits, as DOS gives it.
    return static_cast<std::uint16_t>(free.sectors_per_cluster * free.bytes_per_sector);
}

bool names_equal_exact(const char* a, const char* b, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
        if (a[i] == '\0') {
            return true;
        }
    }
    return true;
}

bool names_equal_case_blind(const char* a, const char* b, std::size_t size) {
    // A double-byte character is compared exactly: its second byte may look
    // like a letter, and folding it would make two characters one.
    bool trail = false;
    for (std::size_t i = 0; i < size; ++i) {
        const auto x = static_cast<std::uint8_t>(trail ? a[i] : core::upper_byte(a[i]));
        const auto y = static_cast<std::uint8_t>(trail ? b[i] : core::upper_byte(b[i]));
        if (x != y) {
            return false;
        }
        if (x == 0) {
            return true;
        }
        // A second byte is never taken for a lead byte, even when its value is in that range.
        // Testing x alone is enough, since x and y are equal here.
        trail = !trail && platform::is_sjis_lead_byte(x);
    }
    return true;
}

// Unsigned bytes put double-byte characters after the ASCII letters even where char is signed.
// "AB" against "ABC" compares NUL with 'C' and gives -1.
int compare_names(const char* a, const char* b, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const auto x = static_cast<std::uint8_t>(a[i]);
        const auto y = static_cast<std::uint8_t>(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
        if (x == 0) {
            return 0;
        }
    }
    return 0;
}

} // namespace docstore
