// The destination dialog's folder list: the list control's storage, the
// entries "[" name "]" built from the store's listing in display order,
// and reading back and remembering the chosen folder.

#include "core/bounded_text.h"
#include "core/job_state.h"
#include "core/messages.h"
#include "core/sjis_text.h"
#include "dialogs/destination_dialog.h"
#include "dialogs/dialog_frame.h"
#include "docstore/listing.h"
#include "platform/device.h"
#include "storage/card_checks.h"
#include "storage/far_memory.h"

#include <cstring>

namespace dialogs {

namespace msg = platform::msg;
using core::job_state;
using State = DestinationDialogState;

namespace {

// Compared with the full 32-bit answer before the index is cut to 16 bits; after the cut it would
// read as 0xFFFF and look like an item number.
constexpr std::uint32_t kNoSelection = 0xFFFFFFFFU;
constexpr std::uint16_t kAppendAtEnd = 0xFFFF;

State& state() {
    return destination_dialog;
}

char* entry(std::uint16_t index) {
    return state().folder_entries + static_cast<std::size_t>(index) * kFolderEntryBytes;
}

platform::LParam far_address(const void* p) {
    return reinterpret_cast<platform::LParam>(p);
}

std::uint32_t send(platform::WindowHandle window, std::uint16_t message, std::uint16_t wparam,
                   platform::LParam lparam) {
    return platform::svc::send_message(window, message, wparam, lparam);
}

// Picks the label buffer of the current medium for reading and writing alike, so the card and the
// main unit each keep their own remembered folder.
char* remembered_label() {
    return job_state.folder_medium == core::medium::kCard ? job_state.card_folder_label
                                                          : job_state.main_folder_label;
}

} // namespace

// Returns 1 when both blocks are there. If the second allocation fails, the list already holds the
// address of list_storage and that block stays allocated until free_folder_list releases it.
std::uint16_t prepare_folder_list(platform::WindowHandle list) {
    state().list_storage = storage::allocate_far_block(kListStorageBytes);
    if (state().list_storage == nullptr) {
        return 0;
    }
    core::clear_bytes(state().list_storage, kListStorageBytes);
    send(list, msg::kListSetStorage, static_cast<std::uint16_t>(kListStorageBytes),
         far_address(state().list_storage));
    state().folder_entries = static_cast<char*>(storage::allocate_far_block(kFolderEntriesBytes));
    return state().folder_entries != nullptr ? 1 : 0;
}

void free_folder_list() {
    storage::release_far_block(&state().list_storage);
    storage::release_far_block(&state().folder_entries);
}

std::uint16_t fill_folder_list(platform::WindowHandle dialog, platform::WindowHandle list) {
    const platform::WindowHandle owner = core::process.main_window;
    if (job_state.folder_medium == core::medium::kCard &&
        storage::check_card_writable(owner, storage::card_flag::kAll) != 0) {
        return 4;
    }
    switch (build_folder_entries()) {
    case 0:
        core::show_message(owner, core::UserMessage::kReadWriteFailed, platform::box::kStyleOk);
        return 0;
    case 5:
        core::show_message(owner, core::UserMessage::kNoFolder, platform::box::kStyleOk);
        return 5;
    default:
        break;
    }
    return load_folder_list(dialog, list);
}

std::uint16_t build_folder_entries() {
    const std::uint8_t flag = job_state.folder_medium == core::medium::kCard ? 1 : 0;
    state().folder_count = 0;
    state().folder_names = nullptr;
    if (docstore::list_folders(flag, &state().folder_count, &state().folder_names) != 0) {
        state().folder_count = 0;
        return 0;
    }
    if (state().folder_count == 0) {
        storage::release_far_block(&state().folder_names);
        return 5;
    }
    // The entry array has room for 500; the store never lists more.
    if (state().folder_count > kMaxFolders) {
        state().folder_count = kMaxFolders;
    }
    const std::uint16_t count = state().folder_count;
    auto* indexes = static_cast<std::uint16_t*>(
        storage::allocate_far_block(static_cast<std::uint32_t>(count) * 2U));
    if (indexes == nullptr) {
        storage::release_far_block(&state().folder_names);
        return 0;
    }
    // The entry loop below reads indexes[i] as the record for place i: {2, 0, 1} shows record 2
    // first, then 0, then 1. The starting values name each record once.
    for (std::uint16_t i = 0; i < count; ++i) {
        indexes[i] = i;
    }
    docstore::FolderOrder order{count, indexes, state().folder_names};
    docstore::order_folders(&order, flag);

    // The entries get their NUL from this clearing, since the loop writes only the brackets and
    // the name. For REPORT, of length 6, '[' goes to byte 0 and ']' to byte 7, and byte 8 is still
    // 0.
    core::clear_bytes(state().folder_entries, kFolderEntriesBytes);
    for (std::uint16_t i = 0; i < count; ++i) {
        const char* name = state().folder_names[indexes[i] < count ? indexes[i] : i].name;
        char* e = entry(i);
        e[0] = '[';
        // With 13-byte name fields at most 12 bytes are taken; brackets and NUL bring that to 15,
        // which fits the 16-byte slot.
        const std::size_t length = core::bounded_length(name, docstore::kNameBytes - 1U);
        std::memcpy(e + 1, name, length);
        e[length + 1] = ']';
    }
    storage::release_far_block(&state().folder_names);
    storage::release_far_block(&indexes);
    return 1;
}

std::uint16_t load_folder_list(platform::WindowHandle, platform::WindowHandle list) {
    send(list, msg::kSetRedraw, 0, 0);
    send(list, msg::kListClear, 0, 0);
    send(list, msg::kSetFont, kListFont, 0);
    for (std::uint16_t i = 0; i < state().folder_count; ++i) {
        send(list, msg::kListAdd, kAppendAtEnd, far_address(entry(i)));
    }
    send(list, msg::kSetRedraw, 1, 0);
    select_remembered_folder(list);
    if (platform::svc::focused_window() != list) {
        platform::svc::set_focus(list);
    }
    return 1;
}

// List positions equal entry indexes because load_folder_list appends in array order. The label is
// compared with its brackets, as take_folder_selection stored it; without a match the first item
// is chosen.
void select_remembered_folder(platform::WindowHandle list) {
    const char* label = remembered_label();
    std::uint16_t chosen = 0;
    for (std::uint16_t i = 0; i < state().folder_count; ++i) {
        if (std::strncmp(entry(i), label, kFolderEntryBytes) == 0) {
            chosen = i;
            break;
        }
    }
    send(list, msg::kListSelect, chosen, 0);
}

// Leaves the buffer as it was when nothing is selected, so the caller must pass one whose contents
// already mean "no selection".
void get_selected_folder(platform::WindowHandle list, char buffer[kFolderEntryBytes]) {
    const std::uint32_t index = send(list, msg::kListSelection, 0, 0);
    if (index == kNoSelection) {
        return;
    }
    // Items are our own entries, so each fits the 16 bytes.
    send(list, msg::kListItemText, static_cast<std::uint16_t>(index), far_address(buffer));
}

std::uint16_t take_folder_selection(platform::WindowHandle dialog, std::uint16_t command) {
    char buffer[kFolderEntryBytes] = {};
    get_selected_folder(platform::svc::dialog_item(dialog, destination_id::kList), buffer);
    buffer[kFolderEntryBytes - 1] = '\0';
    if (buffer[0] != '\0') {
        core::copy_text(remembered_label(), core::kFolderLabelBytes, buffer);
    }
    if (command != destination_id::kOk) {
        return 1;
    }
    if (buffer[0] == '\0') {
        const bool decompress = job_state.linkage.operation == core::operation::kDecompress;
        core::show_message(core::process.main_window,
                           decompress ? core::UserMessage::kChooseDecompressFolder
                                      : core::UserMessage::kChooseCompressFolder,
                           platform::box::kStyleOk);
        return 0;
    }
    char* folder = job_state.job.folder;
    core::clear_bytes(folder, sizeof job_state.job.folder);
    core::copy_text(folder, sizeof job_state.job.folder,
                    job_state.folder_medium == core::medium::kMainUnit ? "D:\\DATA\\"
                                                                       : "A:\\DATA\\");
    core::append_text(folder, sizeof job_state.job.folder, buffer + 1);
    for (std::size_t i = 0; folder[i] != '\0'; ++i) {
        if (folder[i] == ']' && core::is_trail_byte(folder, static_cast<std::uint16_t>(i)) == 0) {
            folder[i] = '\0';
            break;
        }
    }
    return 1;
}

} // namespace dialogs
