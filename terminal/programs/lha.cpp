// LHA.EXE: "a" adds files to an LZH archive (the command may come on
// standard input: a line "a <options>", the archive, then one file a line);
// "e" extracts into a folder, "x" also recreates the members' folders.

#include "common/ascii.h"
#include "programs/archive_reader.h"
#include "programs/archivers.h"
#include "programs/console.h"
#include "programs/dos_io.h"
#include "programs/extractor.h"
#include "programs/lzh_member.h"
#include "programs/private/command_tail.h"

#include <set>

namespace terminal {

namespace {

using namespace archivers;
namespace err = platform::dos_error;

// The command split into its parts. The verb and options are in upper case, the operands as typed;
// the first operand names the archive.
struct LhaCommand {
    std::string verb;
    std::vector<std::string> options;
    std::vector<std::string> operands;
};

// The first word that is not an option becomes the verb, so options may stand before or after it.
// Lines after the first on standard input are taken whole as operands, which keeps names with
// spaces in one piece and leaves a line that looks like an option a plain operand.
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

// Options are already in upper case here, so "-h1" arrives as "-H1": three characters, with 'H'
// and '1' after the sign. Anything else leaves level 2.
std::uint8_t header_level(const LhaCommand& c) {
    for (const auto& o : c.options) {
        if (o.size() == 3 && o[1] == 'H' && o[2] == '1') {
            return 1;
        }
    }
    return 2;
}

// Looks for the dot in the last path element only: "V1.0\DATA" becomes "V1.0\DATA.LZH", while
// "DATA.OLD" stays as it is.
std::string archive_name(std::string path) {
    if (last_element(path).find('.') == std::string_view::npos) {
        path += ".LZH";
    }
    return path;
}

// Sums over the files added in this run; members carried over from the old archive are not
// counted.
struct Totals {
    std::uint64_t original = 0;
    std::uint64_t packed = 0;
    unsigned files = 0;
};

// `context` is the ProgressRow that add hands to build_lzh_member together with this function.
void on_progress(void* context, std::size_t done) {
    static_cast<ProgressRow*>(context)->update(done);
}

bool write_all(DosFile& out, const std::vector<std::uint8_t>& bytes) {
    return out.write(bytes) == err::kNone;
}

// Checks all input first, then builds the new archive under a temporary name and puts it in place
// as the last step, so any earlier failure leaves an existing archive as it was. Returns 0 when
// written, 1 on failure, 2 for wrong usage.
std::uint8_t add(ProgramRun& run, Console& console, const LhaCommand& c) {
    if (c.operands.size() < 2) {
        console.line("Usage: LHA a [options] archive files...");
        return 2;
    }
    platform::Dos& dos = run.dos;
    const std::string archive = archive_name(c.operands.front());
    const std::uint8_t level = header_level(c);
    bool failed = false;

    std::vector<std::string> files;
    for (std::size_t i = 1; i < c.operands.size(); ++i) {
        const auto found = expand_wildcards(dos, c.operands[i]);
        // The loop goes on after a missing name, so one run reports them all; `failed` then stops
        // the command before a temporary file exists.
        if (found.empty() || !file_exists(dos, found.front())) {
            console.line("  " + c.operands[i] + ": file not found");
            failed = true;
        }
        for (const auto& f : found) {
            // The archive never goes into itself (a wildcard may name it).
            if (file_exists(dos, f) && sjis_upper(f) != sjis_upper(archive)) {
                files.push_back(f);
            }
        }
    }
    // Members are stored without a folder, so the last path element in upper case decides which
    // old members the new files replace.
    std::set<std::string> names;
    for (const auto& f : files) {
        names.insert(sjis_upper(last_element(f)));
    }

    // An existing archive keeps the members not given again.
    std::vector<StoredMember> kept;
    if (file_exists(dos, archive)) {
        std::string why;
        if (!read_members(dos, archive, ArchiveFormat::Lzh, kept, why)) {
            console.line(archive + ": " + why + "; left as it is");
            return 1;
        }
    }

    if (files.empty() || failed) {
        console.line("  " + archive + " not written");
        return 1;
    }
    // The old members are already in memory by now, and the old archive stays in place until
    // replace_file at the end.
    const std::string temp = temporary_beside(dos, archive);
    DosFile out(dos);
    if (out.create(temp) != err::kNone) {
        console.line("Cannot create " + archive);
        return 1;
    }
    // Once set, this flag keeps both loops from building or writing further members.
    bool write_failed = false;
    std::vector<std::uint8_t> bytes;
    for (const auto& m : kept) {
        if (names.count(sjis_upper(m.name)) != 0) {
            continue;
        }
        // StoredMember holds unpacked data, so a kept member is compressed anew and gets the
        // header level chosen for this run.
        LzhMemberInput in;
        in.name = m.name;
        in.data = m.data;
        unix_to_dos(m.mtime, in.dos_date, in.dos_time);
        in.level = level;
        // build_lzh_member appends, so the buffer must be emptied or the previous member would be
        // written again.
        bytes.clear();
        write_failed = write_failed || !build_lzh_member(in, bytes).ok || !write_all(out, bytes);
    }
    Totals totals;
    std::set<std::string> done;
    for (const auto& f : files) {
        const std::string name(last_element(f));
        // Two files with the same last element would give the same member name: of A\X.TXT and
        // B\X.TXT only the first is added.
        if (!done.insert(sjis_upper(name)).second || write_failed) {
            continue;
        }
        std::vector<std::uint8_t> data;
        DosFile in_file(dos);
        LzhMemberInput in;
        // The file is opened here for its time stamp alone; it is closed again before
        // read_whole_file opens it by name.
        if (in_file.open(f, platform::open_mode::kRead) != err::kNone ||
            dos.get_file_time(in_file.handle(), in.dos_time, in.dos_date) != err::kNone) {
            console.line("  " + f + ": cannot read");
            failed = true;
            break;
        }
        in_file.close();
        if (read_whole_file(dos, f, data) != err::kNone) {
            console.line("  " + f + ": cannot read");
            failed = true;
            break;
        }
        in.name = sjis_upper(name);
        // A view into `data`, which has to stay unchanged until build_lzh_member returns.
        in.data = data;
        in.level = level;
        ProgressRow row(console, 'F', in.name, data.size());
        row.update(0);
        bytes.clear();
        const LzhMemberResult r = build_lzh_member(in, bytes, &on_progress, &row);
        if (!r.ok || !write_all(out, bytes)) {
            write_failed = true;
            row.finish_frozen("failed");
            break;
        }
        row.finish_frozen(std::to_string(data.size()) + " -> " + std::to_string(r.packed_bytes) +
                          "  " + percent_text(r.packed_bytes, data.size()) +
                          (r.stored ? "  stored" : ""));
        totals.original += data.size();
        totals.packed += r.packed_bytes;
        ++totals.files;
    }
    write_failed = write_failed || !write_all(out, {0}); // the end of the archive
    // close stands first so that it runs even after a failed write: the handle must be gone before
    // the file is removed or renamed.
    write_failed = out.close() != err::kNone || write_failed;
    // An archive short of a file it was asked for is no archive: the old
    // one (or none) stays.
    if (failed) {
        dos.remove(temp.c_str());
        console.line("  " + archive + " not written");
        return 1;
    }
    // A write error skips the replacement, and either failure removes the temporary file.
    if (write_failed || replace_file(dos, temp, archive) != err::kNone) {
        dos.remove(temp.c_str());
        console.line("Cannot write " + archive + " (disk full?)");
        return 1;
    }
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

} // namespace

// "e" and "x" differ only in `keep_folders`. An empty or unknown verb prints the usage and returns
// 2.
std::uint8_t run_lha(ProgramRun& run) {
    Console console(run.dos, platform::kStdOut);
    const LhaCommand c = parse(run);
    if (c.verb == "A") {
        return add(run, console, c);
    }
    if (c.verb == "E" || c.verb == "X") {
        return extract(run, console, c, c.verb == "X");
    }
    console.line("Usage: LHA a|e|x [options] archive ...");
    return 2;
}

} // namespace terminal
