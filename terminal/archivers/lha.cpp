// LHA.EXE: "a" adds files to an LZH archive (the command may come on
// standard input: a line "a <options>", the archive, then one file a line);
// "e" extracts into a folder, "x" also recreates the members' folders; "l"
// lists the members and "t" tests them, each with what "e" would make of it
// in the folder given (writing nothing).

#include "archivers/archivers.h"
#include "archivers/console.h"
#include "archivers/dos_io.h"
#include "archivers/extractor.h"
#include "archivers/lzh_member.h"
#include "archivers/private/archive_reader.h"
#include "archivers/private/command_tail.h"
#include "archivers/private/forecast.h"
#include "archivers/private/heap.h"
#include "archivers/private/lzh_stored.h"
#include "common/ascii.h"

#include <new>
#include <set>

namespace terminal {

namespace {

using namespace archivers;
namespace err = platform::dos_error;

struct LhaCommand {
    std::string verb;
    std::vector<std::string> options;
    std::vector<std::string> operands;
};

LhaCommand parse(ProgramRun& run) {
    std::vector<std::string> words = split_words(run.command_tail);
    std::vector<std::string> lines;
    if (words.empty()) {
        // The command comes on standard input: the first line holds the
        // command and its options, each further line one operand.
        lines = split_lines(read_handle(run.dos, platform::kStdIn));
        if (!lines.empty()) {
            words = split_words(lines.front());
            lines.erase(lines.begin());
        }
    }
    LhaCommand c;
    for (auto& w : words) {
        if (c.verb.empty() && !is_option(w)) {
            c.verb = sjis_upper(w);
        } else if (is_option(w)) {
            c.options.push_back(sjis_upper(w));
        } else {
            c.operands.push_back(std::move(w));
        }
    }
    for (auto& l : lines) {
        c.operands.push_back(std::move(l));
    }
    return c;
}

std::uint8_t header_level(const LhaCommand& c) {
    for (const auto& o : c.options) {
        if (o.size() == 3 && o[1] == 'H' && o[2] == '1') {
            return 1;
        }
    }
    return 2;
}

// How the members are coded: -M6 or -M7 ask for -lh6- or -lh7- (larger
// dictionaries, which old readers may not know), -S for the smallest -lh5-
// (the optimal parse, many times slower); -M5 and no switch give the quick
// -lh5-. Of the -M switches the last counts.
lh5::EncoderSettings coding(const LhaCommand& c) {
    lh5::EncoderSettings s;
    for (const auto& o : c.options) {
        const std::string_view v = std::string_view(o).substr(1);
        if (v == "M5") {
            s.method = lh5::Method::kLh5;
        } else if (v == "M6") {
            s.method = lh5::Method::kLh6;
        } else if (v == "M7") {
            s.method = lh5::Method::kLh7;
        } else if (v == "S") {
            s.parse = lh5::Parse::kOptimal;
        }
    }
    return s;
}

std::string archive_name(std::string path) {
    if (last_element(path).find('.') == std::string_view::npos) {
        path += ".LZH";
    }
    return path;
}

struct Totals {
    std::uint64_t original = 0;
    std::uint64_t packed = 0;
    unsigned files = 0;
};

void on_progress(void* context, std::size_t done) {
    static_cast<ProgressRow*>(context)->update(done);
}

// The files the operands after the archive's name give, wildcards
// expanded; the archive never goes into itself (a wildcard may name it).
// An operand that finds nothing is said and sets `failed`.
std::vector<std::string> files_to_add(platform::Dos& dos, Console& console, const LhaCommand& c,
                                      const std::string& archive, bool& failed) {
    std::vector<std::string> files;
    const std::string archive_key = sjis_upper(archive);
    for (std::size_t i = 1; i < c.operands.size(); ++i) {
        // What a wildcard found was listed just now; a plain name is looked
        // up once.
        const bool listed = has_wildcards(c.operands[i]);
        const auto found = expand_wildcards(dos, c.operands[i]);
        if (found.empty() || (!listed && !file_exists(dos, found.front()))) {
            console.line("  " + c.operands[i] + ": file not found");
            failed = true;
            continue;
        }
        for (const auto& f : found) {
            if (sjis_upper(f) != archive_key) {
                files.push_back(f);
            }
        }
    }
    return files;
}

enum class MemberAdded { Whole, CannotRead, WriteFailed };

// File `f` as the member `meta` names, coded onto `out` with its row.
MemberAdded add_file(platform::Dos& dos, Console& console, const std::string& f,
                     LzhMemberMeta& meta, DosFile& out, Totals& totals) {
    DosFile in(dos);
    std::uint32_t size = 0;
    if (in.open(f, platform::open_mode::kRead) != err::kNone ||
        dos.get_file_time(in.handle(), meta.dos_time, meta.dos_date) != err::kNone ||
        in.size(size) != err::kNone) {
        console.line("  " + f + ": cannot read");
        return MemberAdded::CannotRead;
    }
    ProgressRow row(console, 'F', meta.name, size);
    row.update(0);
    const LzhMemberResult r = write_lzh_member(meta, in, size, out, &on_progress, &row);
    if (!r.ok && r.read_failed) {
        // A file that cannot be read whole fails the run: no archive
        // short of it is made.
        row.finish_frozen("cannot read");
        return MemberAdded::CannotRead;
    }
    if (!r.ok) {
        row.finish_frozen("failed");
        return MemberAdded::WriteFailed;
    }
    row.finish_frozen(std::to_string(r.original_bytes) + " -> " + std::to_string(r.packed_bytes) +
                      "  " + percent_text(r.packed_bytes, r.original_bytes) +
                      (r.stored ? "  stored" : ""));
    totals.original += r.original_bytes;
    totals.packed += r.packed_bytes;
    ++totals.files;
    return MemberAdded::Whole;
}

std::uint8_t add(ProgramRun& run, Console& console, const LhaCommand& c) {
    if (c.operands.size() < 2) {
        console.line("Usage: LHA a [options] archive files...");
        console.line("  -H1 level 1 headers  -M6, -M7 -lh6-, -lh7-  -S smallest -lh5- (slow)");
        return 2;
    }
    platform::Dos& dos = run.dos;
    const std::string archive = archive_name(c.operands.front());
    const std::uint8_t level = header_level(c);
    const lh5::EncoderSettings coder = coding(c);
    bool failed = false;

    const std::vector<std::string> files = files_to_add(dos, console, c, archive, failed);
    std::set<std::string> names;
    for (const auto& f : files) {
        names.insert(sjis_upper(last_element(f)));
    }

    // An existing archive keeps the members not given again, copied as they
    // are stored.
    DosFile old(dos);
    std::vector<StoredLzhMember> kept;
    if (file_exists(dos, archive)) {
        std::string why = "cannot open the archive";
        if (old.open(archive, platform::open_mode::kRead) != err::kNone ||
            !list_stored_members(old, kept, why)) {
            console.line(archive + ": " + why + "; left as it is");
            return 1;
        }
    }

    if (files.empty() || failed) {
        console.line("  " + archive + " not written");
        return 1;
    }
    TemporaryFile temp(dos, temporary_beside(dos, archive));
    if (temp.path().empty()) {
        console.line(archive + ": no free name for a temporary file; nothing written");
        return 1;
    }
    DosFile out(dos);
    if (out.create(temp.path()) != err::kNone) {
        console.line("Cannot create " + archive);
        return 1;
    }
    bool write_failed = false;
    for (const auto& m : kept) {
        if (names.count(sjis_upper(m.name)) == 0 && !write_failed) {
            const std::uint16_t r = copy_range(old, m.offset, m.bytes, out);
            if (r == err::kReadFault) {
                console.line(archive + ": cannot read its members; left as it is");
                return 1;
            }
            write_failed = r != err::kNone;
        }
    }
    old.close();
    Totals totals;
    std::set<std::string> done;
    for (const auto& f : files) {
        const std::string name(last_element(f));
        if (!done.insert(sjis_upper(name)).second || write_failed) {
            continue;
        }
        LzhMemberMeta meta;
        meta.name = sjis_upper(name);
        meta.level = level;
        meta.coding = coder;
        const MemberAdded added = add_file(dos, console, f, meta, out, totals);
        if (added == MemberAdded::CannotRead) {
            failed = true;
            break;
        }
        if (added == MemberAdded::WriteFailed) {
            write_failed = true;
            break;
        }
    }
    const std::uint8_t end_mark = 0;
    write_failed = write_failed || out.write({&end_mark, 1}) != err::kNone;
    write_failed = out.close() != err::kNone || write_failed;
    // An archive short of a file it was asked for is no archive: the old
    // one (or none) stays, and the temporary goes with `temp`.
    if (failed) {
        console.line("  " + archive + " not written");
        return 1;
    }
    if (write_failed || replace_file(dos, temp.path(), archive) != err::kNone) {
        console.line("Cannot write " + archive + " (disk full?)");
        return 1;
    }
    temp.keep();
    console.line("  " + std::to_string(totals.files) + " file(s)  " +
                 std::to_string(totals.original) + " -> " + std::to_string(totals.packed) +
                 " bytes  " + percent_text(totals.packed, totals.original));
    return 0;
}

std::uint8_t extract(ProgramRun& run, Console& console, const LhaCommand& c, bool keep_folders) {
    if (c.operands.empty()) {
        console.line("Usage: LHA e [options] archive [folder\\]");
        return 2;
    }
    ExtractOptions options;
    options.format = ArchiveFormat::Lzh;
    options.keep_folders = keep_folders;
    const std::string destination = c.operands.size() > 1 ? folder_path(c.operands[1]) : ".";
    return extract_archive(run.dos, console, archive_name(c.operands.front()), destination,
                           options);
}

std::uint8_t forecast(ProgramRun& run, Console& console, const LhaCommand& c, ForecastMode mode) {
    if (c.operands.empty()) {
        console.line("Usage: LHA l|t [options] archive [folder\\]");
        return 2;
    }
    ExtractOptions options;
    options.format = ArchiveFormat::Lzh;
    const std::string destination = c.operands.size() > 1 ? folder_path(c.operands[1]) : ".";
    return forecast_archive(run.dos, console, archive_name(c.operands.front()), destination,
                            options, mode);
}

} // namespace

std::uint8_t run_lha(ProgramRun& run) {
    keep_freed_memory();
    Console console(run.dos, platform::kStdOut);
    try {
        const LhaCommand c = parse(run);
        if (c.verb == "A") {
            return add(run, console, c);
        }
        if (c.verb == "E" || c.verb == "X") {
            return extract(run, console, c, c.verb == "X");
        }
        if (c.verb == "L" || c.verb == "T") {
            return forecast(run, console, c,
                            c.verb == "L" ? ForecastMode::List : ForecastMode::Test);
        }
        console.line("Usage: LHA a|e|x|l|t [options] archive ...");
        return 2;
    } catch (const std::bad_alloc&) {
        console.line("LHA: not enough memory");
        return 1;
    }
}

} // namespace terminal
