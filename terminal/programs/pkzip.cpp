// PKZIP.EXE: adds files to a ZIP archive (deflate) through libarchive, names
// as Shift-JIS bytes without the UTF-8 flag, as DOS tools wrote them.
// PKUNZIP.EXE: extracts one; "-d" recreates folders, "-n" only newer files.

#include "programs/archivers.h"
#include "programs/private/archive_calls.h"
#include "programs/private/archive_reader.h"
#include "programs/private/command_tail.h"
#include "programs/private/console.h"
#include "programs/private/dos_io.h"
#include "programs/private/extractor.h"

#include <cerrno>
#include <set>

namespace terminal {

namespace {

using namespace archivers;
namespace err = platform::dos_error;

// Only the last path element counts: "DOS.622\TOOLS" with ".ZIP" gives "DOS.622\TOOLS.ZIP", since
// the dot belongs to the folder.
std::string with_extension(std::string path, const char* ext) {
    if (last_element(path).find('.') == std::string_view::npos) {
        path += ext;
    }
    return path;
}

// libarchive hands over finished archive bytes here and expects the number taken, or -1 on
// failure. The text set on the archive is what run_pkzip prints through error_string.
la_ssize_t write_callback(struct archive* a, void* context, const void* buffer,
                          std::size_t length) {
    auto* out = static_cast<DosFile*>(context);
    if (out->write(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(buffer),
                                                 length)) != err::kNone) {
        archive_calls().set_error(a, ENOSPC, "write failed (disk full?)");
        return -1;
    }
    return static_cast<la_ssize_t>(length);
}

// One member into the archive; false on any error or warning.
bool add_member(struct archive* a, const std::string& sjis_name, std::time_t mtime,
                const std::vector<std::uint8_t>& data, ProgressRow* row) {
    // The library takes the name in UTF-8 and turns it back into CP932 for the header. A name that
    // cannot be converted fails here, before an entry is allocated.
    const std::optional<std::string> utf8 = cp932_to_utf8(sjis_name);
    if (!utf8) {
        return false;
    }
    struct archive_entry* entry = archive_calls().entry_new();
    archive_calls().entry_set_pathname_utf8(entry, utf8->c_str());
    archive_calls().entry_set_filetype(entry, AE_IFREG);
    archive_calls().entry_set_perm(entry, 0644);
    archive_calls().entry_set_size(entry, static_cast<la_int64_t>(data.size()));
    archive_calls().entry_set_mtime(entry, mtime, 0);
    // Comparing with ARCHIVE_OK makes a mere warning, such as a name the header charset cannot
    // hold, count as failure. The entry is freed on either outcome.
    bool ok = archive_calls().write_header(a, entry) == ARCHIVE_OK;
    archive_calls().entry_free(entry);
    // Data goes in pieces so that the progress row can move: 150000 bytes are written as 65536,
    // 65536 and 18928. An empty file skips the loop and still gets its entry finished.
    constexpr std::size_t kStep = 65536;
    for (std::size_t at = 0; ok && at < data.size(); at += kStep) {
        const std::size_t n = std::min(kStep, data.size() - at);
        ok = archive_calls().write_data(a, data.data() + at, n) == static_cast<la_ssize_t>(n);
        if (row != nullptr) {
            row->update(at + n);
        }
    }
    return ok && archive_calls().write_finish_entry(a) == ARCHIVE_OK;
}

// Starts at operand 1 because operand 0 is the archive. Names from "@list" files are gathered
// first and expanded together with the others, so a list may hold wildcards; a line in it starting
// with '@' is not opened as a further list. Missing names and unreadable lists set `failed` but do
// not end the loop.
std::vector<std::string> listed_files(ProgramRun& run, Console& console,
                                      const std::vector<std::string>& operands, bool& failed) {
    std::vector<std::string> names;
    for (std::size_t i = 1; i < operands.size(); ++i) {
        if (operands[i].front() == '@') {
            std::vector<std::uint8_t> list;
            if (read_whole_file(run.dos, operands[i].substr(1), list) != err::kNone) {
                console.line("Cannot read the list " + operands[i].substr(1));
                failed = true;
                continue;
            }
            for (auto& l : split_lines(
                     std::string_view(reinterpret_cast<const char*>(list.data()), list.size()))) {
                names.push_back(std::move(l));
            }
        } else {
            names.push_back(operands[i]);
        }
    }
    std::vector<std::string> files;
    for (const auto& n : names) {
        // Set once per name, so a wildcard is reported only when it yields no existing file at
        // all.
        bool any = false;
        for (const auto& f : expand_wildcards(run.dos, n)) {
            if (file_exists(run.dos, f)) {
                files.push_back(f);
                any = true;
            }
        }
        if (!any) {
            console.line("  " + n + ": file not found");
            failed = true;
        }
    }
    return files;
}

} // namespace

// Builds the archive under a temporary name, old members first, then swaps it in. A missing or
// unreadable input file does not stop the writing; it only turns the final status into 1. Wrong
// usage returns 2.
std::uint8_t run_pkzip(ProgramRun& run) {
    Console console(run.dos, platform::kStdOut);
    std::vector<std::string> operands;
    for (auto& w : split_words(run.command_tail)) {
        // Option words are dropped and have no effect.
        if (!is_option(w)) {
            operands.push_back(std::move(w));
        }
    }
    if (operands.size() < 2) {
        console.line("Usage: PKZIP [options] archive files... | @list");
        return 2;
    }
    platform::Dos& dos = run.dos;
    const std::string zip = with_extension(operands.front(), ".ZIP");
    bool failed = false;
    std::vector<std::string> files = listed_files(run, console, operands, failed);
    // The archive never goes into itself (a wildcard may name it).
    std::erase_if(files, [&](const std::string& f) { return upper_name(f) == upper_name(zip); });
    // Taken after the archive itself left the list, so no old member gives way to a file that will
    // not be added.
    std::set<std::string> names;
    for (const auto& f : files) {
        names.insert(upper_name(last_element(f)));
    }
    if (files.empty()) {
        console.line("  No files to add; " + zip + " not written");
        return 1;
    }
    std::vector<StoredMember> kept;
    if (file_exists(dos, zip)) {
        std::string why;
        if (!read_members(dos, zip, ArchiveFormat::Zip, kept, why)) {
            console.line(zip + ": " + why + "; left as it is");
            return 1;
        }
    }

    // The old archive has been read into `kept` and is not touched until replace_file.
    const std::string temp = temporary_beside(dos, zip);
    DosFile out(dos);
    if (out.create(temp) != err::kNone) {
        console.line("Cannot create " + zip);
        return 1;
    }
    // It has to stay in force through all add_member calls, because names are converted while
    // headers are written.
    Utf8Locale locale; // names in UTF-8 leave as CP932 only under a UTF-8 locale
    struct archive* a = archive_calls().write_new();
    archive_calls().write_set_format_zip(a);
    archive_calls().write_set_options(a, "zip:hdrcharset=CP932");
    // Without this the library pads the last block, leaving extra bytes behind the end of the ZIP
    // data.
    archive_calls().write_set_bytes_in_last_block(a, 1);
    // When the locale is missing, `ok` is false from the start: both loops do nothing and control
    // reaches the common clean-up below.
    bool ok = locale.active() &&
              archive_calls().write_open(a, &out, nullptr, &write_callback, nullptr) == ARCHIVE_OK;
    // Kept members arrive unpacked, so they are compressed again; they pass no progress row.
    for (const auto& m : kept) {
        if (ok && names.count(upper_name(m.name)) == 0) {
            ok = add_member(a, m.name, m.mtime, m.data, nullptr);
        }
    }
    std::uint64_t total = 0;
    unsigned count = 0;
    std::set<std::string> done;
    for (const auto& f : files) {
        const std::string name = upper_name(last_element(f));
        // A member name is taken once: a second file with the same last element, from another
        // folder, is passed over.
        if (!ok || !done.insert(name).second) {
            continue;
        }
        std::vector<std::uint8_t> data;
        DosFile in(dos);
        std::uint16_t date = 0;
        std::uint16_t time = 0;
        // The handle is needed only for the time stamp. The comma expression closes it before the
        // file is read whole by name, and only the read's result is compared.
        if (in.open(f, platform::open_mode::kRead) != err::kNone ||
            dos.get_file_time(in.handle(), time, date) != err::kNone ||
            (in.close(), read_whole_file(dos, f, data)) != err::kNone) {
            console.line("  " + f + ": cannot read");
            failed = true;
            continue;
        }
        ProgressRow row(console, 'F', name, data.size());
        row.update(0);
        ok = add_member(a, name, dos_to_unix(date, time), data, &row);
        row.finish_frozen(ok ? std::to_string(data.size()) + " bytes  deflated" : "failed");
        total += data.size();
        ++count;
    }
    // Closing writes the central directory through write_callback, so it can fail for lack of
    // space as well. It stands before `ok` so that it always runs.
    ok = archive_calls().write_close(a) == ARCHIVE_OK && ok;
    if (!ok) {
        // The text belongs to `a` and must be printed before write_free.
        const char* e = archive_calls().error_string(a);
        console.line(std::string("Cannot write ") + zip + ": " + (e != nullptr ? e : "error"));
    }
    archive_calls().write_free(a);
    // The library is released before `out`, which its callback writes to. close comes first so
    // that the handle is gone before the rename or removal.
    if (out.close() != err::kNone || !ok || replace_file(dos, temp, zip) != err::kNone) {
        dos.remove(temp.c_str());
        return 1;
    }
    // The size is that of the whole new archive, kept members included, while `total` sums only
    // the files added now. It stays 0 if the archive cannot be opened again.
    std::uint32_t size = 0;
    DosFile check(dos);
    if (check.open(zip, platform::open_mode::kRead) == err::kNone) {
        check.size(size);
    }
    console.line("  " + std::to_string(count) + " file(s)  " + std::to_string(total) + " -> " +
                 std::to_string(size) + " bytes");
    return failed ? 1 : 0;
}

std::uint8_t run_pkunzip(ProgramRun& run) {
    Console console(run.dos, platform::kStdOut);
    ExtractOptions options;
    options.format = ArchiveFormat::Zip;
    std::vector<std::string> operands;
    for (auto& w : split_words(run.command_tail)) {
        if (is_option(w)) {
            const std::string o = upper_name(w);
            // Letters are searched for anywhere in the word, so "-dn" sets both options, and a
            // later option never clears an earlier one.
            options.keep_folders = options.keep_folders || o.find('D') != std::string::npos;
            options.newer_only = options.newer_only || o.find('N') != std::string::npos;
        } else {
            operands.push_back(std::move(w));
        }
    }
    if (operands.empty()) {
        console.line("Usage: PKUNZIP [options] archive [folder\\]");
        return 2;
    }
    // Without a second operand the members go to the current folder.
    const std::string destination = operands.size() > 1 ? folder_path(operands[1]) : ".";
    return extract_archive(run.dos, console, with_extension(operands.front(), ".ZIP"), destination,
                           options);
}

} // namespace terminal
