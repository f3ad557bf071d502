#pragma once
// The job state of one run: what the linkage file asked for, the target of
// the job, the chosen archiver and the dialogs' flags. It lives for the
// whole run and is cleared by the entry; every later step reads it.

#include "core/process.h"

#include <cstddef>
#include <cstdint>

namespace core {

inline constexpr std::size_t kDosNameBytes = 13; // 8.3 name and its NUL

// The linkage file's header, decoded field by field (offsets in the file).
// Each text buffer has one byte more than its field, so it always ends in
// a NUL even when the field has none.
struct LinkageHeader {
    static constexpr std::size_t kBytes = 425;
    static constexpr std::size_t kFileCountAt = 18;
    static constexpr std::size_t kOperationAt = 22;
    static constexpr std::size_t kReturnAppAt = 88;
    static constexpr std::size_t kReturnAppBytes = 64;
    static constexpr std::size_t kSourceFolderAt = 152;
    static constexpr std::size_t kSourceFolderBytes = 247;
    static constexpr std::size_t kDocumentFileAt = 399;
    static constexpr std::size_t kDocumentFileBytes = 13;

    std::uint16_t file_count = 0;                 // 18: entries after the header
    std::uint16_t operation = 0;                  // 22: 1 compress, 2 decompress
    char return_app[kReturnAppBytes + 1]{};       // 88: program to start at the end
    char source_folder[kSourceFolderBytes + 1]{}; // 152: "A:\DATA\..." or "D:\DATA\..."
    char document_file[kDocumentFileBytes + 1]{}; // 399: the selected document
};
static_assert(LinkageHeader::kDocumentFileAt + LinkageHeader::kDocumentFileBytes + 13 ==
              LinkageHeader::kBytes);

struct JobTarget {
    char folder[kPathBytes]{}; // source folder, then the chosen destination
    char file_name[14]{};      // archive to make or to extract
    char title[32]{};          // title of the selected document
    std::uint32_t size = 0;    // size of the archive made
};

namespace operation {
inline constexpr std::uint16_t kCompress = 1;
inline constexpr std::uint16_t kDecompress = 2;
} // namespace operation

namespace medium {
inline constexpr std::uint16_t kCard = 1;
inline constexpr std::uint16_t kMainUnit = 4;
} // namespace medium

namespace archiver {
inline constexpr std::uint16_t kUnsupported = 0;
inline constexpr std::uint16_t kLha = 1;
inline constexpr std::uint16_t kPkzip = 2;
inline constexpr std::uint16_t kPkunzip = 3;
inline constexpr std::uint16_t kUuex = 4;
inline constexpr std::uint16_t kUudx = 5;
} // namespace archiver

// Which way the start-up took; every one ends by posting the finish message.
enum class LaunchMode : std::uint16_t {
    NotStarted,
    Standalone,    // no linkage file: tool-menu registration
    DirectCommand, // a command configured for the operation ran
    Job,           // the compress or decompress job (command 0x4B7)
    FailedStart,   // a step refused; its message has been shown
};

inline constexpr std::size_t kFolderLabelBytes = 16;

struct JobState {
    LinkageHeader linkage{};
    char* file_list = nullptr; // linkage.file_count entries of 13 bytes
    JobTarget job{};
    std::uint16_t folder_medium = 0; // medium of job.folder
    char card_folder_label[kFolderLabelBytes]{};
    char main_folder_label[kFolderLabelBytes]{};
    std::uint16_t archiver_kind = archiver::kUnsupported;
    char archiver_path[kPathBytes]{};
    std::uint16_t job_cancelled = 0;
    std::uint16_t back_to_destination = 0;
    std::uint16_t overwrite_existing = 0;
    std::uint16_t open_dialog =
        0; // 0 none, 1 destination, 2 file name, 3 completion, 4 registration
    LaunchMode launch_mode = LaunchMode::NotStarted;
};

extern JobState job_state;

// Clears the job state. A held file_list is not released here: clean_up
// does that before the window goes away.
void reset_job_state();

// Entry `index` of file_list (13 bytes, NUL-terminated); null past the end.
const char* file_list_entry(std::uint16_t index);

// 1 when `path` names an existing file or folder, else 0.
std::uint16_t file_exists(const char* path);

} // namespace core
