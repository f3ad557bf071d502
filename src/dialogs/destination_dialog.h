#pragma once
// The destination dialog: asks which folder of the main unit or the card
// receives a job's result. It lists the folders of one medium, switches
// media, remembers the last folder chosen on each (in the job state's
// folder labels) and on OK writes the chosen folder's path into job.folder.

#include "docstore/records.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>

namespace dialogs {

inline constexpr std::uint16_t kMaxFolders = 500;
inline constexpr std::size_t kListStorageBytes = 9004;
inline constexpr std::size_t kFolderEntryBytes = 16;
inline constexpr std::size_t kFolderEntriesBytes = kMaxFolders * kFolderEntryBytes; // 8000

// Controls of the template "圧縮解凍先指定".
namespace destination_id {
inline constexpr std::uint16_t kHeading = 0xA8D;
inline constexpr std::uint16_t kMedium = 0xA8E;
inline constexpr std::uint16_t kCaption = 0xA8F;
inline constexpr std::uint16_t kList = 0xA90;
inline constexpr std::uint16_t kSwitch = 0xA91;
inline constexpr std::uint16_t kOk = 1;
inline constexpr std::uint16_t kCancel = 2;
} // namespace destination_id

struct DestinationDialogState {
    void* list_storage = nullptr;                   // 9004 bytes: the list control's item storage
    char* folder_entries = nullptr;                 // 500 entries of 16 bytes: "[" name "]"
    std::uint16_t folder_count = 0;                 // folders of the last listing
    docstore::FolderRecord* folder_names = nullptr; // lives within one build
};

extern DestinationDialogState destination_dialog;

// Releases what an earlier opening left and clears the state.
void reset_destination_dialog();

// Opens the dialog over `owner` (service 44). -1: it could not be created;
// 1: closed by OK (job.folder set) or Cancel (job_cancelled 1); 0: the
// folder list could not be prepared or read.
std::int16_t open_destination_dialog(platform::WindowHandle owner);

std::int16_t destination_dialog_procedure(platform::WindowHandle dialog, std::uint16_t message,
                                          std::uint16_t wparam, platform::LParam lparam);

// The steps of the dialog, each over the state above and the job state.
// 1 ready; 0 out of memory.
std::uint16_t prepare_folder_list(platform::WindowHandle list);
void free_folder_list();
// 1 loaded; 0 listing failed; 4 card unusable; 5 medium has no folders.
std::uint16_t fill_folder_list(platform::WindowHandle dialog, platform::WindowHandle list);
// 1 built; 0 failure; 5 no folders.
std::uint16_t build_folder_entries();
std::uint16_t load_folder_list(platform::WindowHandle dialog, platform::WindowHandle list);
void select_remembered_folder(platform::WindowHandle list);
void get_selected_folder(platform::WindowHandle list, char buffer[kFolderEntryBytes]);
// 1 done; 0 no folder for OK (message shown).
std::uint16_t take_folder_selection(platform::WindowHandle dialog, std::uint16_t command);
void show_destination_labels(platform::WindowHandle dialog, std::uint16_t full);
std::int16_t move_destination_focus(platform::WindowHandle dialog, std::uint16_t focused,
                                    std::uint16_t direction);

} // namespace dialogs
