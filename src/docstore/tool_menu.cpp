#include "docstore/tool_menu.h"

#include "docstore/private/bytes.h"
#include "docstore/private/dos_files.h"
#include "docstore/private/far_block.h"
#include "docstore/store.h"

namespace docstore {

namespace {

constexpr const char* kToolMenuPath = "D:\\SYS\\FIL_TOOL.SYS";
// The new contents are written here first; the old file waits under the
// second name until the new one has taken its place.
constexpr const char* kNewMenuPath = "D:\\SYS\\FIL_TOOL.$$N";
constexpr const char* kOldMenuPath = "D:\\SYS\\FIL_TOOL.$$O";
constexpr std::uint16_t kModulePathBytes = 64;
constexpr std::uint16_t kCountBytes = 2;

// A module path longer than its field is compared on the field's 64 bytes:
// that is all the file keeps of it.
bool same_entry(const ToolMenuEntry& entry, const char* module_path, std::uint16_t kind) {
    return entry.kind == kind &&
           names_equal_case_blind(entry.module_path, module_path, kModulePathBytes);
}

// The file's entries in memory: every entry it counts and holds, even past
// five, so that a change never drops another tool's entry.
struct Menu {
    std::uint8_t* entries = nullptr; // count entries, room for capacity
    std::uint16_t count = 0;
    std::uint16_t capacity = 0;
    bool exists = false;
};

std::uint8_t* entry_at(const Menu& menu, std::uint16_t position) {
    return menu.entries + std::size_t{position} * kToolMenuEntryBytes;
}

void release_menu(Menu& menu) {
    detail::release_block(&menu.entries);
    menu = Menu{};
}

// Reads the file with room for `extra` more entries. 0; 1 no memory; 3 the
// file cannot be opened; 9 it cannot be read (shorter than its count field,
// or than the entries it counts).
std::uint16_t load_menu(Menu& menu, std::uint16_t extra) {
    menu = Menu{};
    const detail::Presence presence = detail::probe(kToolMenuPath);
    if (presence == detail::Presence::Failed) {
        set_store_error(store_code::kMissing);
        return store_code::kMissing;
    }
    std::uint16_t held = 0;
    platform::FileHandle file = 0;
    if (presence == detail::Presence::File) {
        if (platform::dos().open(kToolMenuPath, platform::open_mode::kRead, file) !=
            platform::dos_error::kNone) {
            set_store_error(store_code::kMissing);
            return store_code::kMissing;
        }
        menu.exists = true;
        std::uint8_t bytes[kCountBytes];
        if (!read_exact(file, bytes, kCountBytes, true)) {
            return store_state().store_error;
        }
        std::uint32_t length = 0;
        if (!detail::file_length(file, length) || !detail::seek_to(file, kCountBytes)) {
            return fail_read(file);
        }
        // The file belongs to the e-mail application: one that holds fewer
        // entries than it counts (a count above five taken as five) cannot
        // be read, and is left as it is. Past five, what it holds is kept.
        const std::uint32_t whole = (length - kCountBytes) / kToolMenuEntryBytes;
        const std::uint16_t counted = core::get_u16(bytes);
        const std::uint16_t needed = counted < kMaxToolEntries ? counted : kMaxToolEntries;
        if (whole < needed) {
            return fail_read(file);
        }
        held = static_cast<std::uint16_t>(whole < counted ? whole : counted);
    }
    const std::uint32_t room = std::uint32_t{held} + extra;
    if (room > 0) {
        menu.entries =
            static_cast<std::uint8_t*>(detail::allocate_block(room * kToolMenuEntryBytes));
        if (menu.entries == nullptr) {
            if (menu.exists) {
                close_guarded(file);
            }
            menu = Menu{};
            return store_code::kNoMemory;
        }
    }
    menu.capacity = static_cast<std::uint16_t>(room);
    for (std::uint16_t i = 0; i < held; ++i) {
        if (!read_exact(file, entry_at(menu, i), kToolMenuEntryBytes, true)) {
            release_menu(menu);
            return store_state().store_error;
        }
    }
    menu.count = held;
    if (menu.exists && !close_guarded(file)) {
        release_menu(menu);
        return store_code::kCloseFailed;
    }
    return store_code::kOk;
}

// The position of the entry of this module path and kind, or the count.
std::uint16_t position_of(const Menu& menu, const char* module_path, std::uint16_t kind) {
    for (std::uint16_t i = 0; i < menu.count; ++i) {
        if (same_entry(decode_tool_menu_entry(entry_at(menu, i)), module_path, kind)) {
            return i;
        }
    }
    return menu.count;
}

// Writes the whole menu to the work file; on failure the work file is gone.
std::uint16_t write_new_menu(const Menu& menu) {
    platform::Dos& dos = platform::dos();
    dos.remove(kNewMenuPath); // a work file left by an earlier run
    const std::uint32_t bytes = kCountBytes + std::uint32_t{menu.count} * kToolMenuEntryBytes;
    if (free_bytes(kDosDriveD) < bytes) {
        set_store_error(store_code::kNoSpace);
        return store_code::kNoSpace;
    }
    platform::FileHandle file = 0;
    if (dos.create(kNewMenuPath, platform::attribute::kNormal, 0, file) !=
        platform::dos_error::kNone) {
        set_store_error(store_code::kNoSpace);
        return store_code::kNoSpace;
    }
    std::uint8_t count[kCountBytes];
    core::put_u16(count, menu.count);
    bool written = write_exact(file, count, kCountBytes, true);
    for (std::uint16_t i = 0; i < menu.count && written; ++i) {
        written = write_exact(file, entry_at(menu, i), kToolMenuEntryBytes, true);
    }
    if (!written) {
        dos.remove(kNewMenuPath);
        return store_code::kWriteFailed;
    }
    if (!close_guarded(file)) {
        dos.remove(kNewMenuPath);
        return store_code::kCloseFailed;
    }
    return store_code::kOk;
}

// Puts the menu in the file's place: the old file steps aside, the new one
// takes its name, and only then is the old one deleted.
std::uint16_t save_menu(const Menu& menu) {
    const std::uint16_t written = write_new_menu(menu);
    if (written != store_code::kOk) {
        return written;
    }
    platform::Dos& dos = platform::dos();
    if (menu.exists) {
        dos.remove(kOldMenuPath);
        if (dos.rename(kToolMenuPath, kOldMenuPath) != platform::dos_error::kNone) {
            dos.remove(kNewMenuPath);
            set_store_error(store_code::kWriteFailed);
            return store_code::kWriteFailed;
        }
    }
    if (dos.rename(kNewMenuPath, kToolMenuPath) != platform::dos_error::kNone) {
        if (menu.exists) {
            dos.rename(kOldMenuPath, kToolMenuPath);
        }
        dos.remove(kNewMenuPath);
        set_store_error(store_code::kWriteFailed);
        return store_code::kWriteFailed;
    }
    if (menu.exists) {
        dos.remove(kOldMenuPath); // a copy that stays is no loss
    }
    return store_code::kOk;
}

} // namespace

std::uint16_t add_tool_entry(const ToolMenuEntry* entry) {
    return add_tool_entries(entry, 1);
}

std::uint16_t add_tool_entries(const ToolMenuEntry* entries, std::uint16_t n) {
    if (entries == nullptr || n == 0 || n > kMaxToolEntries) {
        return store_code::kNoRecord;
    }
    Menu menu;
    std::uint16_t result = load_menu(menu, n);
    if (result != store_code::kOk) {
        return result;
    }
    for (std::uint16_t j = 0; j < n && result == store_code::kOk; ++j) {
        const std::uint16_t at = position_of(menu, entries[j].module_path, entries[j].kind);
        if (at == menu.count) {
            if (menu.count >= kMaxToolEntries) {
                result = store_code::kToolMenuFull;
                break;
            }
            ++menu.count;
        }
        encode_tool_menu_entry(entries[j], entry_at(menu, at));
    }
    if (result == store_code::kOk) {
        result = save_menu(menu);
    }
    release_menu(menu);
    return result;
}

std::uint16_t find_tool_entry(const char* module_path, std::uint16_t kind) {
    if (module_path == nullptr) {
        return store_code::kMissing;
    }
    Menu menu;
    const std::uint16_t result = load_menu(menu, 0);
    if (result != store_code::kOk) {
        return result;
    }
    if (menu.exists && menu.count == 0) {
        // A file without entries is deleted.
        platform::dos().remove(kToolMenuPath);
    }
    const bool found = position_of(menu, module_path, kind) < menu.count;
    release_menu(menu);
    return found ? store_code::kOk : store_code::kMissing;
}

std::uint16_t remove_tool_entry(const char* module_path, std::uint16_t kind) {
    return remove_tool_entries(module_path, &kind, 1, nullptr);
}

std::uint16_t remove_tool_entries(const char* module_path, const std::uint16_t* kinds,
                                  std::uint16_t n, std::uint16_t* removed) {
    if (removed != nullptr) {
        *removed = 0;
    }
    if (module_path == nullptr || kinds == nullptr) {
        return store_code::kMissing;
    }
    Menu menu;
    std::uint16_t result = load_menu(menu, 0);
    if (result != store_code::kOk) {
        return result;
    }
    if (menu.exists && menu.count == 0) {
        platform::dos().remove(kToolMenuPath);
    }
    // Every other entry keeps its place in order.
    std::uint16_t kept = 0;
    for (std::uint16_t i = 0; i < menu.count; ++i) {
        const ToolMenuEntry entry = decode_tool_menu_entry(entry_at(menu, i));
        bool ours = false;
        for (std::uint16_t j = 0; j < n && !ours; ++j) {
            ours = same_entry(entry, module_path, kinds[j]);
        }
        if (ours) {
            continue;
        }
        if (kept != i) {
            detail::copy_bytes(entry_at(menu, kept), entry_at(menu, i), kToolMenuEntryBytes);
        }
        ++kept;
    }
    const auto gone = static_cast<std::uint16_t>(menu.count - kept);
    if (gone == 0) {
        release_menu(menu);
        return store_code::kMissing;
    }
    menu.count = kept;
    result = save_menu(menu);
    release_menu(menu);
    if (result == store_code::kOk && removed != nullptr) {
        *removed = gone;
    }
    return result;
}

} // namespace docstore
