#pragma once
// The linkage file: the small binary file the calling application leaves
// to say which operation it wants, on which folder and documents, and
// which program to start again afterwards. Read once, at start-up, into
// the job state; never written or deleted.

#include "core/job_state.h"

#include <cstdint>

namespace shell {

// Reads linkage_path into the job state. 1: linkage, file_list, job and
// the folder labels filled; 0: failed, its message shown.
std::uint16_t read_linkage();

// Reads the 425 header bytes of `path` into `destination`. 1: all read.
std::uint16_t read_linkage_header(const char* path, std::uint8_t* destination);

// Decodes the header bytes into `header`. 1: usable; 0: a text field lacks
// its NUL or the source folder is too long for the job's folder.
std::uint16_t decode_linkage_header(const std::uint8_t* bytes, core::LinkageHeader& header);

// Allocates and fills file_list from the entries after the header of
// `path` (or from document_file when file_count is 0). 1: ready.
std::uint16_t read_file_list(const char* path);

// Looks the document up in the folder's document information and keeps
// its title in job.title. 1: found.
std::uint16_t read_document_title(const char* folder, const char* file_name);

// "[" + at most 13 bytes of the folder name (from the folder path's ninth
// character) + "]", into card_folder_label or main_folder_label by
// folder_medium.
void make_folder_label();

} // namespace shell
