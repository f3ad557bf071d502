#include "archivers/private/archive_calls.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace terminal::archivers {

namespace {

// The run-time name of the library the headers belong to.
constexpr const char* kLibrary = "libarchive.so.13";

template <typename Call>
bool find(void* library, const char* name, Call& call) {
    call = reinterpret_cast<Call>(dlsym(library, name));
    if (call == nullptr) {
        std::fprintf(stderr, "zorvelt: the archive library %s lacks %s\n", kLibrary, name);
    }
    return call != nullptr;
}

ArchiveCalls load() {
    ArchiveCalls c;
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        std::fprintf(stderr, "zorvelt: cannot load %s (Debian's libarchive13): %s\n", kLibrary,
                     why != nullptr ? why : "not found");
        std::exit(1);
    }
    const bool all =
        find(library, "archive_entry_filetype", c.entry_filetype) &
        find(library, "archive_entry_free", c.entry_free) &
        find(library, "archive_entry_hardlink", c.entry_hardlink) &
        find(library, "archive_entry_mtime", c.entry_mtime) &
        find(library, "archive_entry_new", c.entry_new) &
        find(library, "archive_entry_pathname", c.entry_pathname) &
        find(library, "archive_entry_set_filetype", c.entry_set_filetype) &
        find(library, "archive_entry_set_mtime", c.entry_set_mtime) &
        find(library, "archive_entry_set_pathname_utf8", c.entry_set_pathname_utf8) &
        find(library, "archive_entry_set_perm", c.entry_set_perm) &
        find(library, "archive_entry_set_size", c.entry_set_size) &
        find(library, "archive_entry_size", c.entry_size) &
        find(library, "archive_entry_size_is_set", c.entry_size_is_set) &
        find(library, "archive_error_string", c.error_string) &
        find(library, "archive_read_data", c.read_data) &
        find(library, "archive_read_data_block", c.read_data_block) &
        find(library, "archive_read_free", c.read_free) &
        find(library, "archive_read_header_position", c.read_header_position) &
        find(library, "archive_read_new", c.read_new) &
        find(library, "archive_read_next_header", c.read_next_header) &
        find(library, "archive_read_open2", c.read_open2) &
        find(library, "archive_read_set_options", c.read_set_options) &
        find(library, "archive_read_support_format_lha", c.read_support_format_lha) &
        find(library, "archive_read_support_format_zip", c.read_support_format_zip) &
        find(library, "archive_set_error", c.set_error) &
        find(library, "archive_write_close", c.write_close) &
        find(library, "archive_write_data", c.write_data) &
        find(library, "archive_write_finish_entry", c.write_finish_entry) &
        find(library, "archive_write_free", c.write_free) &
        find(library, "archive_write_header", c.write_header) &
        find(library, "archive_write_new", c.write_new) &
        find(library, "archive_write_open", c.write_open) &
        find(library, "archive_write_set_bytes_in_last_block", c.write_set_bytes_in_last_block) &
        find(library, "archive_write_set_format_zip", c.write_set_format_zip) &
        find(library, "archive_write_set_options", c.write_set_options) &
        find(library, "archive_write_zip_set_compression_deflate", c.zip_compression_deflate) &
        find(library, "archive_write_zip_set_compression_store", c.zip_compression_store);
    if (!all) {
        std::exit(1);
    }
    return c;
}

} // namespace

const ArchiveCalls& archive_calls() {
    static const ArchiveCalls calls = load();
    return calls;
}

} // namespace terminal::archivers
