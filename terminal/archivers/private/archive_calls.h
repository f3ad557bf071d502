#pragma once
// The archive library's calls, looked up when an archive is first read or
// written: a run that never touches one (an LZH archive is written by our
// own encoder) does not load the library and the chain it pulls in, whose
// start-up costs a few milliseconds of every run.

#include <archive.h>
#include <archive_entry.h>
#include <string>

namespace terminal::archivers {

struct ArchiveCalls {
    decltype(&::archive_entry_filetype) entry_filetype = nullptr;
    decltype(&::archive_entry_free) entry_free = nullptr;
    decltype(&::archive_entry_hardlink) entry_hardlink = nullptr;
    decltype(&::archive_entry_mtime) entry_mtime = nullptr;
    decltype(&::archive_entry_new) entry_new = nullptr;
    decltype(&::archive_entry_pathname) entry_pathname = nullptr;
    decltype(&::archive_entry_set_filetype) entry_set_filetype = nullptr;
    decltype(&::archive_entry_set_mtime) entry_set_mtime = nullptr;
    decltype(&::archive_entry_set_pathname_utf8) entry_set_pathname_utf8 = nullptr;
    decltype(&::archive_entry_set_perm) entry_set_perm = nullptr;
    decltype(&::archive_entry_set_size) entry_set_size = nullptr;
    decltype(&::archive_entry_size) entry_size = nullptr;
    decltype(&::archive_entry_size_is_set) entry_size_is_set = nullptr;
    decltype(&::archive_error_string) error_string = nullptr;
    decltype(&::archive_read_data) read_data = nullptr;
    decltype(&::archive_read_data_block) read_data_block = nullptr;
    decltype(&::archive_read_free) read_free = nullptr;
    decltype(&::archive_read_header_position) read_header_position = nullptr;
    decltype(&::archive_read_new) read_new = nullptr;
    decltype(&::archive_read_next_header) read_next_header = nullptr;
    decltype(&::archive_read_open2) read_open2 = nullptr;
    decltype(&::archive_read_set_options) read_set_options = nullptr;
    decltype(&::archive_read_support_format_lha) read_support_format_lha = nullptr;
    decltype(&::archive_read_support_format_zip) read_support_format_zip = nullptr;
    decltype(&::archive_set_error) set_error = nullptr;
    decltype(&::archive_write_close) write_close = nullptr;
    decltype(&::archive_write_data) write_data = nullptr;
    decltype(&::archive_write_finish_entry) write_finish_entry = nullptr;
    decltype(&::archive_write_free) write_free = nullptr;
    decltype(&::archive_write_header) write_header = nullptr;
    decltype(&::archive_write_new) write_new = nullptr;
    decltype(&::archive_write_open) write_open = nullptr;
    decltype(&::archive_write_set_bytes_in_last_block) write_set_bytes_in_last_block = nullptr;
    decltype(&::archive_write_set_format_zip) write_set_format_zip = nullptr;
    decltype(&::archive_write_set_options) write_set_options = nullptr;
    decltype(&::archive_write_zip_set_compression_deflate) zip_compression_deflate = nullptr;
    decltype(&::archive_write_zip_set_compression_store) zip_compression_store = nullptr;
};

// Loads the library on first use. False, with `why` (a sentence naming the
// library and its package), when it cannot be loaded or lacks a call: a
// program that needs it then fails with that reason and writes nothing.
bool archive_library_ready(std::string& why);

// The calls; only valid once archive_library_ready() said so (every call is
// null otherwise). Each reader and writer asks before it makes its object.
const ArchiveCalls& archive_calls();

} // namespace terminal::archivers
