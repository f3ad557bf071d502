/*
 * Loads libarchive at run time and hands out a table of its functions. The first call of either
 * public function runs load(), whose result, good or bad, stays for the rest of the process. Ask
 * archive_library_ready first: after a failure the table is an empty ArchiveCalls and only the
 * reason is of use.
 */
#include "archivers/private/archive_calls.h"

#include <dlfcn.h>

namespace terminal::archivers {

namespace {

// The run-time name of the library the headers belong to.
constexpr const char* kLibrary = "libarchive.so.13";

// Call is deduced from the table field, so the field's type decides the cast. It must match the
// library's declaration, because dlsym returns only an address.
template <typename Call>
bool find(void* library, const char* name, Call& call, std::string& problem) {
    call = reinterpret_cast<Call>(dlsym(library, name));
    if (call == nullptr) {
        problem = std::string("the archive library ") + kLibrary + " lacks " + name;
    }
    return call != nullptr;
}

// Either problem is empty and calls is completely filled, or problem gives the reason and calls is
// empty.
struct Loaded {
    ArchiveCalls calls;
    std::string problem; // empty when every call was found
};

Loaded load() {
    Loaded loaded;
    ArchiveCalls& c = loaded.calls;
    std::string& p = loaded.problem;
    // RTLD_NOW resolves the library's own symbols here, so an incomplete installation fails now
    // and not in the middle of an archive.
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // dlerror clears its text once it has been fetched, so one result serves both the test and
        // the message.
        const char* why = dlerror();
        p = std::string("cannot load the archive library ") + kLibrary +
            " (Debian's libarchive13): " + (why != nullptr ? why : "not found");
        return loaded;
    }
    // The chain stops at the first function not found, and the message names that one. A newly
    // used function needs both a field in ArchiveCalls and a line here.
    const bool all =
        find(library, "archive_entry_filetype", c.entry_filetype, p) &&
        find(library, "archive_entry_free", c.entry_free, p) &&
        find(library, "archive_entry_hardlink", c.entry_hardlink, p) &&
        find(library, "archive_entry_mtime", c.entry_mtime, p) &&
        find(library, "archive_entry_new", c.entry_new, p) &&
        find(library, "archive_entry_pathname", c.entry_pathname, p) &&
        find(library, "archive_entry_set_filetype", c.entry_set_filetype, p) &&
        find(library, "archive_entry_set_mtime", c.entry_set_mtime, p) &&
        find(library, "archive_entry_set_pathname_utf8", c.entry_set_pathname_utf8, p) &&
        find(library, "archive_entry_set_perm", c.entry_set_perm, p) &&
        find(library, "archive_entry_set_size", c.entry_set_size, p) &&
        find(library, "archive_entry_size", c.entry_size, p) &&
        find(library, "archive_entry_size_is_set", c.entry_size_is_set, p) &&
        find(library, "archive_error_string", c.error_string, p) &&
        find(library, "archive_read_data", c.read_data, p) &&
        find(library, "archive_read_data_block", c.read_data_block, p) &&
        find(library, "archive_read_free", c.read_free, p) &&
        find(library, "archive_read_header_position", c.read_header_position, p) &&
        find(library, "archive_read_new", c.read_new, p) &&
        find(library, "archive_read_next_header", c.read_next_header, p) &&
        find(library, "archive_read_open2", c.read_open2, p) &&
        find(library, "archive_read_set_options", c.read_set_options, p) &&
        find(library, "archive_read_support_format_lha", c.read_support_format_lha, p) &&
        find(library, "archive_read_support_format_zip", c.read_support_format_zip, p) &&
        find(library, "archive_set_error", c.set_error, p) &&
        find(library, "archive_write_close", c.write_close, p) &&
        find(library, "archive_write_data", c.write_data, p) &&
        find(library, "archive_write_finish_entry", c.write_finish_entry, p) &&
        find(library, "archive_write_free", c.write_free, p) &&
        find(library, "archive_write_header", c.write_header, p) &&
        find(library, "archive_write_new", c.write_new, p) &&
        find(library, "archive_write_open", c.write_open, p) &&
        find(library, "archive_write_set_bytes_in_last_block", c.write_set_bytes_in_last_block,
             p) &&
        find(library, "archive_write_set_format_zip", c.write_set_format_zip, p) &&
        find(library, "archive_write_set_options", c.write_set_options, p) &&
        find(library, "archive_write_zip_set_compression_deflate", c.zip_compression_deflate, p) &&
        find(library, "archive_write_zip_set_compression_store", c.zip_compression_store, p);
    if (!all) {
        dlclose(library);
        // Fields filled before the failure point into the library just closed, so the whole table
        // is reset. On success the handle stays open, because the table's pointers need the
        // library loaded.
        loaded.calls = ArchiveCalls{};
    }
    return loaded;
}

const Loaded& loaded() {
    // A local static is built once even if several threads arrive together, and a failed load is
    // not tried again.
    static const Loaded once = load();
    return once;
}

} // namespace

bool archive_library_ready(std::string& why) {
    why = loaded().problem;
    return why.empty();
}

const ArchiveCalls& archive_calls() {
    return loaded().calls;
}

} // namespace terminal::archivers
