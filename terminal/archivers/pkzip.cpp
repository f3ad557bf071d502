// PKZIP.EXE: adds files to a ZIP archive through libarchive, deflated or,
// where deflating does not shrink them, stored; names as Shift-JIS bytes
// without the UTF-8 flag, as DOS tools wrote them, and made on VFAT (see
// zip_names.h).
// PKUNZIP.EXE: extracts one; "-d" recreates folders, "-n" only newer files;
// "-v" lists the members and "-t" tests them, each with what extracting
// (with the other options) would make of it in the folder given.

#include "archivers/archivers.h"
#include "archivers/console.h"
#include "archivers/dos_io.h"
#include "archivers/extractor.h"
#include "archivers/private/archive_calls.h"
#include "archivers/private/archive_reader.h"
#include "archivers/private/command_tail.h"
#include "archivers/private/forecast.h"
#include "archivers/private/heap.h"
#include "archivers/private/shrink_trial.h"
#include "archivers/private/zip_names.h"
#include "common/ascii.h"

#include <cerrno>
#include <functional>
#include <new>
#include <optional>
#include <set>

namespace terminal {

namespace {

using namespace archivers;
namespace err = platform::dos_error;

std::string with_extension(std::string path, const char* ext) {
    if (last_element(path).find('.') == std::string_view::npos) {
        path += ext;
    }
    return path;
}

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

// Hands a member's data over a piece at a time: false on an error, an
// empty piece at the end.
using DataPump = std::function<bool(std::span<const std::uint8_t>& piece)>;

// One member of `size` bytes into the archive, deflated or stored; false on
// any error or warning, or when the pump gives another count of bytes.
bool add_member(struct archive* a, const std::string& sjis_name, std::time_t mtime,
                std::uint64_t size, bool deflated, const DataPump& pump, ProgressRow* row) {
    const std::optional<std::string> utf8 = cp932_to_utf8(sjis_name);
    if (!utf8 || (deflated ? archive_calls().zip_compression_deflate(a)
                           : archive_calls().zip_compression_store(a)) != ARCHIVE_OK) {
        return false;
    }
    struct archive_entry* entry = archive_calls().entry_new();
    archive_calls().entry_set_pathname_utf8(entry, utf8->c_str());
    archive_calls().entry_set_filetype(entry, AE_IFREG);
    archive_calls().entry_set_perm(entry, 0644);
    archive_calls().entry_set_size(entry, static_cast<la_int64_t>(size));
    archive_calls().entry_set_mtime(entry, mtime, 0);
    bool ok = archive_calls().write_header(a, entry) == ARCHIVE_OK;
    archive_calls().entry_free(entry);
    std::uint64_t done = 0;
    std::span<const std::uint8_t> piece;
    while (ok && (ok = pump(piece)) && !piece.empty()) {
        done += piece.size();
        ok = done <= size && archive_calls().write_data(a, piece.data(), piece.size()) ==
                                 static_cast<la_ssize_t>(piece.size());
        if (row != nullptr) {
            row->update(done);
        }
    }
    return ok && done == size && archive_calls().write_finish_entry(a) == ARCHIVE_OK;
}

// A member of the existing archive that the new one keeps.
struct KeptMember {
    std::string name; // Shift-JIS bytes
    std::time_t mtime = 0;
    std::uint64_t bytes = 0;
    bool deflated = true; // whether deflating shrinks it
};

// Reads the regular members of an existing archive through, streamed, for
// their names and true sizes (a header may claim any size).
bool list_kept(platform::Dos& dos, const std::string& path, std::vector<KeptMember>& out,
               std::string& error) {
    DosFile file(dos);
    if (file.open(path, platform::open_mode::kRead) != err::kNone) {
        error = "cannot open the archive";
        return false;
    }
    ArchiveReader reader(file);
    if (reader.open() != ARCHIVE_OK) {
        error = reader.error();
        return false;
    }
    struct archive_entry* entry = nullptr;
    int r = ARCHIVE_OK;
    std::vector<std::uint8_t> buffer(0x10000);
    ShrinkTrial trial;
    while ((r = archive_calls().read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        if (archive_calls().entry_filetype(entry) != AE_IFREG) {
            continue;
        }
        const char* name = archive_calls().entry_pathname(entry);
        const std::optional<std::string> sjis =
            name != nullptr ? utf8_to_cp932(name) : std::nullopt;
        if (!sjis) {
            error = "a member name cannot be read";
            return false;
        }
        KeptMember m;
        m.name = *sjis;
        m.mtime = archive_calls().entry_mtime(entry);
        la_ssize_t n = 0;
        // The size the header claims only lets the trial end early.
        trial.start(archive_calls().entry_size_is_set(entry) != 0 &&
                            archive_calls().entry_size(entry) > 0
                        ? static_cast<std::uint64_t>(archive_calls().entry_size(entry))
                        : 0);
        while ((n = archive_calls().read_data(reader.get(), buffer.data(), buffer.size())) > 0) {
            m.bytes += static_cast<std::uint64_t>(n);
            trial.add(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
        }
        m.deflated = trial.shrinks();
        if (n < 0) {
            error = reader.error();
            return false;
        }
        out.push_back(std::move(m));
    }
    if (r != ARCHIVE_EOF) {
        error = reader.error();
        return false;
    }
    return true;
}

// Copies the kept members (those not in `replaced`) into the new archive,
// their data streamed from a second reading of the old one.
bool copy_kept(platform::Dos& dos, const std::string& path, const std::vector<KeptMember>& kept,
               const std::set<std::string>& replaced, struct archive* a) {
    DosFile file(dos);
    if (file.open(path, platform::open_mode::kRead) != err::kNone) {
        return false;
    }
    ArchiveReader reader(file);
    if (reader.open() != ARCHIVE_OK) {
        return false;
    }
    std::vector<std::uint8_t> buffer(0x10000);
    const DataPump pump = [&](std::span<const std::uint8_t>& piece) {
        const la_ssize_t n = archive_calls().read_data(reader.get(), buffer.data(), buffer.size());
        piece =
            std::span<const std::uint8_t>(buffer.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
        return n >= 0;
    };
    struct archive_entry* entry = nullptr;
    std::size_t next = 0;
    while (next < kept.size() &&
           archive_calls().read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        if (archive_calls().entry_filetype(entry) != AE_IFREG) {
            continue;
        }
        const KeptMember& m = kept[next++];
        if (replaced.count(sjis_upper(m.name)) == 0 &&
            !add_member(a, m.name, m.mtime, m.bytes, m.deflated, pump, nullptr)) {
            return false;
        }
    }
    return next == kept.size();
}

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

// Writes the run's files into the archive as members, one at a time,
// each stored or deflated as its trial says.
class MemberWriter {
public:
    enum class Added { Whole, WriteFailed, CannotRead };

    MemberWriter(platform::Dos& dos, Console& console, struct archive* a)
        : m_dos(dos), m_console(console), m_archive(a) {}

    Added add(const std::string& f, const std::string& name);

    std::uint64_t total = 0; // bytes of the members written
    unsigned count = 0;

private:
    platform::Dos& m_dos;
    Console& m_console;
    struct archive* m_archive;
    std::vector<std::uint8_t> m_buffer = std::vector<std::uint8_t>(0x10000);
    ShrinkTrial m_trial;
};

MemberWriter::Added MemberWriter::add(const std::string& f, const std::string& name) {
    DosFile in(m_dos);
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    std::uint32_t size = 0;
    if (in.open(f, platform::open_mode::kRead) != err::kNone ||
        m_dos.get_file_time(in.handle(), time, date) != err::kNone || in.size(size) != err::kNone) {
        m_console.line("  " + f + ": cannot read");
        return Added::CannotRead;
    }
    // A file that shrank or grew while it was read is no whole member:
    // it fails as one that cannot be read (a failed write stops the
    // pump before either shows).
    bool failed = false;
    std::uint64_t read_bytes = 0;
    const DataPump pump = [&](std::span<const std::uint8_t>& piece) {
        std::size_t got = 0;
        const bool read = in.read(m_buffer.data(), m_buffer.size(), got) == err::kNone;
        piece = std::span<const std::uint8_t>(m_buffer.data(), got);
        read_bytes += got;
        const bool changed = read_bytes > size || (got == 0 && read_bytes < size);
        failed = failed || !read || changed;
        return read && !changed;
    };
    ProgressRow row(m_console, 'F', name, size);
    row.update(0);
    // Whether deflating shrinks it, from its start most often. A file
    // that one read gets whole (it came short of the buffer: its end)
    // goes into the archive from the buffer; a larger one is read
    // again from its start.
    m_trial.start(size);
    std::span<const std::uint8_t> first;
    const bool whole = pump(first) && first.size() == size && size < m_buffer.size();
    m_trial.add(first);
    std::span<const std::uint8_t> piece;
    while (!whole && !failed && !m_trial.decided() && pump(piece) && !piece.empty()) {
        m_trial.add(piece);
    }
    const bool deflated = m_trial.shrinks();
    failed = failed || (!whole && in.rewind() != err::kNone);
    read_bytes = 0; // the pass for the archive reads the whole file
    bool given = false;
    const DataPump from_buffer = [&](std::span<const std::uint8_t>& to) {
        to = given ? std::span<const std::uint8_t>() : first;
        given = true;
        return true;
    };
    const bool written = !failed && add_member(m_archive, name, dos_to_unix(date, time), size,
                                               deflated, whole ? from_buffer : pump, &row);
    if (failed) {
        // A file that cannot be read whole fails the run.
        row.finish_frozen("cannot read");
        return Added::CannotRead;
    }
    row.finish_frozen(!written ? "failed"
                               : std::to_string(size) +
                                     (deflated ? " bytes  deflated" : " bytes  stored"));
    total += size;
    ++count;
    return written ? Added::Whole : Added::WriteFailed;
}

std::uint8_t add_to_zip(ProgramRun& run, Console& console) {
    std::vector<std::string> operands;
    for (auto& w : split_words(run.command_tail)) {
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
    if (std::string why; !archive_library_ready(why)) {
        console.line("PKZIP: " + why);
        console.line("  " + zip + " not written");
        return 1;
    }
    bool failed = false;
    std::vector<std::string> files = listed_files(run, console, operands, failed);
    // The archive never goes into itself (a wildcard may name it).
    std::erase_if(files, [&](const std::string& f) { return sjis_upper(f) == sjis_upper(zip); });
    std::set<std::string> names;
    for (const auto& f : files) {
        names.insert(sjis_upper(last_element(f)));
    }
    if (files.empty() || failed) {
        console.line("  " + zip + " not written");
        return 1;
    }
    std::vector<KeptMember> kept;
    const bool adding = file_exists(dos, zip);
    if (adding) {
        std::string why;
        if (!list_kept(dos, zip, kept, why)) {
            console.line(zip + ": " + why + "; left as it is");
            return 1;
        }
    }

    TemporaryFile temp(dos, temporary_beside(dos, zip));
    if (temp.path().empty()) {
        console.line(zip + ": no free name for a temporary file; nothing written");
        return 1;
    }
    DosFile out(dos);
    if (out.create(temp.path()) != err::kNone) {
        console.line("Cannot create " + zip);
        return 1;
    }
    Utf8Locale locale; // names in UTF-8 leave as CP932 only under a UTF-8 locale
    struct archive* a = archive_calls().write_new();
    archive_calls().write_set_format_zip(a);
    archive_calls().write_set_options(a, "zip:hdrcharset=CP932");
    archive_calls().write_set_bytes_in_last_block(a, 1);
    bool ok = locale.active() &&
              archive_calls().write_open(a, &out, nullptr, &write_callback, nullptr) == ARCHIVE_OK;
    ok = ok && (!adding || copy_kept(dos, zip, kept, names, a));
    MemberWriter writer(dos, console, a);
    std::set<std::string> done;
    for (const auto& f : files) {
        const std::string name = sjis_upper(last_element(f));
        if (!ok || !done.insert(name).second) {
            continue;
        }
        const MemberWriter::Added added = writer.add(f, name);
        if (added == MemberWriter::Added::CannotRead) {
            failed = true;
            break;
        }
        ok = added == MemberWriter::Added::Whole;
    }
    ok = archive_calls().write_close(a) == ARCHIVE_OK && ok;
    if (!ok && !failed) {
        const char* e = archive_calls().error_string(a);
        console.line(std::string("Cannot write ") + zip + ": " + (e != nullptr ? e : "error"));
    }
    archive_calls().write_free(a);
    // libarchive says every member was made on Unix, where readers take a
    // name that is valid UTF-8 for UTF-8; ours are CP932, as on DOS.
    if (ok && !mark_made_on_vfat(out)) {
        ok = false;
        console.line("Cannot write " + zip);
    }
    // An archive short of a file it was asked for is no archive: the old
    // one (or none) stays, and the temporary goes with `temp`.
    if (out.close() != err::kNone || !ok || failed ||
        replace_file(dos, temp.path(), zip) != err::kNone) {
        if (failed) {
            console.line("  " + zip + " not written");
        }
        return 1;
    }
    temp.keep();
    std::uint32_t size = 0;
    DosFile check(dos);
    if (check.open(zip, platform::open_mode::kRead) == err::kNone) {
        check.size(size);
    }
    console.line("  " + std::to_string(writer.count) + " file(s)  " + std::to_string(writer.total) +
                 " -> " + std::to_string(size) + " bytes");
    return 0;
}

} // namespace

std::uint8_t run_pkzip(ProgramRun& run) {
    keep_freed_memory();
    Console console(run.dos, platform::kStdOut);
    try {
        return add_to_zip(run, console);
    } catch (const std::bad_alloc&) {
        console.line("PKZIP: not enough memory");
        return 1;
    }
}

std::uint8_t run_pkunzip(ProgramRun& run) {
    keep_freed_memory();
    Console console(run.dos, platform::kStdOut);
    ExtractOptions options;
    options.format = ArchiveFormat::Zip;
    std::vector<std::string> operands;
    std::optional<ForecastMode> forecast;
    for (auto& w : split_words(run.command_tail)) {
        if (is_option(w)) {
            const std::string o = sjis_upper(w);
            options.keep_folders = options.keep_folders || o.find('D') != std::string::npos;
            options.newer_only = options.newer_only || o.find('N') != std::string::npos;
            if (o.find('V') != std::string::npos) {
                forecast = ForecastMode::List;
            }
            if (o.find('T') != std::string::npos) {
                forecast = ForecastMode::Test;
            }
        } else {
            operands.push_back(std::move(w));
        }
    }
    if (operands.empty()) {
        console.line("Usage: PKUNZIP [options] archive [folder\\]");
        return 2;
    }
    const std::string destination = operands.size() > 1 ? folder_path(operands[1]) : ".";
    const std::string archive = with_extension(operands.front(), ".ZIP");
    if (forecast) {
        return forecast_archive(run.dos, console, archive, destination, options, *forecast);
    }
    return extract_archive(run.dos, console, archive, destination, options);
}

} // namespace terminal
