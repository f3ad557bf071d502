#include "docstore/tool_menu.h"

#include "docstore/private/bytes.h"
#include "docstore/private/dos_files.h"
#include "docstore/private/far_block.h"
#include "docstore/store.h"

namespace docstore {

namespace {

constexpr const char* kToolMenuPath = "D:\\SYS\\FIL_TOOL.SYS";
constexpr std::uint16_t kModulePathBytes = 64;

std::uint32_t entry_offset(std::uint16_t position) {
    return 2 + std::uint32_t{position} * kToolMenuEntryBytes;
}

// A module path longer than its field is compared on the field's 64 bytes:
// that is all the file keeps of it.
bool same_entry(const ToolMenuEntry& entry, const char* module_path, std::uint16_t kind) {
    return entry.kind == kind &&
           names_equal_case_blind(entry.module_path, module_path, kModulePathBytes);
}

// Opens the file and reads its count, at most 5 for looking up.
std::uint16_t open_tool_menu(platform::FileHandle& file, std::uint16_t& count) {
    if (platform::dos().open(kToolMenuPath, platform::open_mode::kReadWrite, file) !=
        platform::dos_error::kNone) {
        set_store_error(store_code::kMissing);
        return store_code::kMissing;
    }
    std::uint8_t bytes[2];
    if (!read_exact(file, bytes, 2, true)) {
        return store_state().store_error;
    }
    count = core::get_u16(bytes);
    return store_code::kOk;
}

std::uint16_t create_tool_menu(const ToolMenuEntry& entry) {
    if (free_bytes(kDosDriveD) == 0) {
        return store_code::kNoSpace;
    }
    platform::FileHandle file = 0;
    if (platform::dos().create(kToolMenuPath, platform::attribute::kNormal, 0, file) !=
        platform::dos_error::kNone) {
        set_store_error(store_code::kNoSpace);
        return store_code::kNoSpace;
    }
    std::uint8_t count[2];
    core::put_u16(count, 1);
    std::uint8_t bytes[kToolMenuEntryBytes];
    encode_tool_menu_entry(entry, bytes);
    if (!write_exact(file, count, 2, true) ||
        !write_exact(file, bytes, kToolMenuEntryBytes, true)) {
        // No half-made file stays behind.
        platform::dos().remove(kToolMenuPath);
        return store_code::kWriteFailed;
    }
    return close_guarded(file) ? store_code::kOk : store_code::kCloseFailed;
}

// A file that holds no entry is deleted; the caller answers 3.
void drop_empty_file(platform::FileHandle file) {
    close_guarded(file);
    platform::dos().remove(kToolMenuPath);
}

// Opens the file for looking up `module_path`: 3 when there is no file,
// or none with an entry (an empty one is deleted).
std::uint16_t open_entries(const char* module_path, platform::FileHandle& file,
                           std::uint16_t& count) {
    if (module_path == nullptr || !detail::exists_as_file(kToolMenuPath)) {
        return store_code::kMissing;
    }
    const std::uint16_t result = open_tool_menu(file, count);
    if (result != store_code::kOk) {
        return result;
    }
    count = count > kMaxToolEntries ? kMaxToolEntries : count;
    if (count == 0) {
        drop_empty_file(file);
        return store_code::kMissing;
    }
    return store_code::kOk;
}

} // namespace

std::uint16_t add_tool_entry(const ToolMenuEntry* entry) {
    if (entry == nullptr) {
        return store_code::kNoRecord;
    }
    const detail::Presence presence = detail::probe(kToolMenuPath);
    if (presence == detail::Presence::Failed) {
        set_store_error(store_code::kMissing);
        return store_code::kMissing;
    }
    if (presence != detail::Presence::File) {
        return create_tool_menu(*entry);
    }
    platform::FileHandle file = 0;
    std::uint16_t count = 0;
    std::uint16_t result = open_tool_menu(file, count);
    if (result != store_code::kOk) {
        return result;
    }
    std::uint8_t bytes[kToolMenuEntryBytes];
    const std::uint16_t present = count > kMaxToolEntries ? kMaxToolEntries : count;
    for (std::uint16_t i = 0; i < present; ++i) {
        if (!read_exact(file, bytes, kToolMenuEntryBytes, true)) {
            return store_state().store_error;
        }
        if (!same_entry(decode_tool_menu_entry(bytes), entry->module_path, entry->kind)) {
            continue;
        }
        encode_tool_menu_entry(*entry, bytes);
        if (!detail::seek_to(file, entry_offset(i))) {
            return fail_write(file);
        }
        if (!write_exact(file, bytes, kToolMenuEntryBytes, true)) {
            return store_state().store_error;
        }
        return close_with(file, store_code::kOk);
    }
    if (count >= kMaxToolEntries) {
        close_guarded(file);
        return store_code::kToolMenuFull;
    }
    // The entry goes in first and the count last, so a failure leaves the
    // counted entries as they were.
    encode_tool_menu_entry(*entry, bytes);
    if (!write_exact(file, bytes, kToolMenuEntryBytes, true)) {
        return store_state().store_error;
    }
    std::uint8_t raised[2];
    core::put_u16(raised, static_cast<std::uint16_t>(count + 1));
    if (!detail::seek_to(file, 0)) {
        return fail_write(file);
    }
    if (!write_exact(file, raised, 2, true)) {
        return store_state().store_error;
    }
    return close_with(file, store_code::kOk);
}

std::uint16_t find_tool_entry(const char* module_path, std::uint16_t kind) {
    platform::FileHandle file = 0;
    std::uint16_t count = 0;
    std::uint16_t result = open_entries(module_path, file, count);
    if (result != store_code::kOk) {
        return result;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint8_t bytes[kToolMenuEntryBytes];
        if (!read_exact(file, bytes, kToolMenuEntryBytes, true)) {
            return store_state().store_error;
        }
        if (same_entry(decode_tool_menu_entry(bytes), module_path, kind)) {
            close_guarded(file);
            return store_code::kOk;
        }
    }
    close_guarded(file);
    return store_code::kMissing;
}

std::uint16_t remove_tool_entry(const char* module_path, std::uint16_t kind) {
    platform::FileHandle file = 0;
    std::uint16_t count = 0;
    std::uint16_t result = open_entries(module_path, file, count);
    if (result != store_code::kOk) {
        return result;
    }
    auto* entries = static_cast<std::uint8_t*>(
        detail::allocate_block(std::uint32_t{count} * kToolMenuEntryBytes));
    if (entries == nullptr) {
        close_guarded(file);
        return store_code::kNoMemory;
    }
    if (!read_exact(file, entries, static_cast<std::uint16_t>(count * kToolMenuEntryBytes), true)) {
        detail::release_block(&entries);
        return store_state().store_error;
    }
    result = store_code::kOk;
    bool left_out = false;
    if (!detail::seek_to(file, 2)) {
        result = fail_write(file);
    }
    for (std::uint16_t i = 0; i < count && result == store_code::kOk; ++i) {
        const std::uint8_t* bytes = entries + std::size_t{i} * kToolMenuEntryBytes;
        if (!left_out && same_entry(decode_tool_menu_entry(bytes), module_path, kind)) {
            left_out = true;
            continue;
        }
        if (!write_exact(file, bytes, kToolMenuEntryBytes, true)) {
            result = store_state().store_error;
        }
    }
    detail::release_block(&entries);
    if (result != store_code::kOk) {
        return result;
    }
    if (!left_out) {
        close_guarded(file);
        return store_code::kMissing;
    }
    const auto kept = static_cast<std::uint16_t>(count - 1);
    std::uint8_t lowered[2];
    core::put_u16(lowered, kept);
    if (!detail::seek_to(file, 0)) {
        return fail_write(file);
    }
    if (!write_exact(file, lowered, 2, true)) {
        return store_state().store_error;
    }
    if (platform::dos().set_length(file, entry_offset(kept)) != platform::dos_error::kNone) {
        return fail_write(file);
    }
    return close_with(file, store_code::kOk);
}

} // namespace docstore
