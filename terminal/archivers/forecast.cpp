/*
 * Tells what an extraction would do with each member without writing the members, and in test mode
 * reads all their data as well. Forecast::run takes entries from the source one by one; member
 * repeats the decisions of an extraction through plan_member and Landing, and prints a row with
 * the fate. Where files might already hold the member's bytes, a Comparison reads them in step
 * with the archive's blocks. Names that would be used are entered in m_landing, so that later
 * members find them taken although no file exists. The block reading must be complete before the
 * Comparison is asked for its matches.
 */
#include "archivers/private/forecast.h"

#include "archivers/lzh_source.h"
#include "archivers/member_names.h"
#include "archivers/private/archive_reader.h"
#include "archivers/private/landing.h"
#include "archivers/private/member_plan.h"
#include "common/ascii.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace terminal::archivers {

namespace {

namespace err = platform::dos_error;

// Files read alongside a member's data as it comes, block by block: those
// that still match it, to the end, hold its bytes.
class Comparison {
public:
    // Opens every named file at once and keeps the handles until the object goes. A file that
    // cannot be opened is left out without a message and so cannot be reported as a match; when
    // none opens, empty() is true.
    Comparison(platform::Dos& dos, const std::string& folder,
               const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            auto file = std::make_unique<DosFile>(dos);
            if (file->open(join_path(folder, name), platform::open_mode::kRead) == err::kNone) {
                m_files.push_back({name, std::move(file), true});
            }
        }
    }

    bool empty() const { return m_files.empty(); }

    void feed(std::span<const std::uint8_t> block) {
        // Comparing nothing proves nothing, and an empty vector or span may give a null pointer,
        // which memcmp must not get even for a length of 0.
        if (block.empty()) {
            return; // a reader may hand over an empty block
        }
        for (Candidate& c : m_files) {
            if (!c.alive) {
                continue;
            }
            m_buffer.resize(block.size());
            std::size_t done = 0;
            // The order of the tests matters: memcmp runs only when the file gave as many bytes as
            // the block has. A file ABCD fed AB and then CX is dropped at the second block, and a
            // file that ends early is dropped for its short read.
            c.alive = c.file->read(m_buffer.data(), block.size(), done) == err::kNone &&
                      done == block.size() && std::memcmp(m_buffer.data(), block.data(), done) == 0;
        }
    }

    // The member's data starts again.
    void restart() {
        // Files dropped earlier come back as well, since their mismatch belonged to data that no
        // longer counts; all of them start again at byte 0.
        for (Candidate& c : m_files) {
            c.alive = c.file->rewind() == err::kNone;
        }
    }

    // After the last block: the files that matched and have no more.
    std::vector<std::string> same() {
        std::vector<std::string> names;
        for (Candidate& c : m_files) {
            std::uint8_t more = 0;
            std::size_t done = 0;
            if (c.alive && c.file->read(&more, 1, done) == err::kNone && done == 0) {
                names.push_back(c.name);
            }
        }
        return names;
    }

private:
    struct Candidate {
        std::string name;
        std::unique_ptr<DosFile> file;
        // True while each block so far was equal; a dropped file is not read again until restart.
        bool alive;
    };
    std::vector<Candidate> m_files;
    std::vector<std::uint8_t> m_buffer;
};

// Folders count only under `members`, so the other numbers need not add up to it. `renamed` is a
// part of `extracted`, not a group beside it.
struct Counts {
    unsigned members = 0;
    unsigned extracted = 0;
    unsigned renamed = 0;
    unsigned skipped = 0;
    unsigned refused = 0;
    unsigned bad = 0; // data that failed its check
};

// Works for one archive: the counts and the names planned in m_landing build up from member to
// member and are not reset.
class Forecast {
public:
    Forecast(platform::Dos& dos, Console& out, std::string destination,
             const ExtractOptions& options, ForecastMode mode)
        : m_dos(dos), m_out(out), m_destination(std::move(destination)), m_options(options),
          m_mode(mode), m_landing(dos) {}

    std::uint8_t run(const std::string& archive_path);

private:
    void member(const SourceMember& entry);
    // Reads the member's data through (its source checks CRC and size),
    // comparing it with `candidates`; false (with `why`) when it fails.
    bool read_through(const SourceMember& entry, Comparison* candidates, std::string& why);
    void row(const SourceMember& entry, std::string_view fate);
    void refuse(const SourceMember& entry, std::string_view why);
    // A file left out all the same: a test still checks its data.
    void skip(const SourceMember& entry, std::string_view why);
    std::string summary() const;

    platform::Dos& m_dos;
    Console& m_out;
    std::string m_destination;
    ExtractOptions m_options;
    ForecastMode m_mode;
    // Besides the files on disk it holds the names planned for earlier members, each with size and
    // CRC.
    Landing m_landing;
    // Points into the unique_ptr held by run; read_through can be used only while run is in its
    // loop.
    MemberSource* m_source = nullptr;
    Counts m_counts;
};

void Forecast::row(const SourceMember& entry, std::string_view fate) {
    const std::optional<std::uint64_t> packed =
        entry.packed_known ? std::optional<std::uint64_t>(entry.packed) : std::nullopt;
    m_out.line(forecast_row(entry.size, packed, entry.method,
                            std::optional<std::time_t>(entry.mtime),
                            entry.path.empty() ? "?" : entry.path, fate));
}

// Kept apart from `bad`, because only a test lets refused members change the exit code.
void Forecast::refuse(const SourceMember& entry, std::string_view why) {
    ++m_counts.refused;
    row(entry, "refused (" + std::string(why) + ")");
}

void Forecast::skip(const SourceMember& entry, std::string_view why) {
    std::string fate;
    if (m_mode == ForecastMode::Test) {
        std::string failure;
        // No candidates are given, as only the soundness of the data is in question. Bad data
        // turns the skip into a failure, counted under `bad` alone; otherwise the fate reads like
        // "OK, skipped (not newer)".
        if (!read_through(entry, nullptr, failure)) {
            ++m_counts.bad;
            row(entry, "failed: " + failure);
            return;
        }
        fate = "OK, ";
    }
    ++m_counts.skipped;
    row(entry, fate + std::string(why));
}

// With an unknown size the source's own verdict decides alone. The data goes through block by
// block and is not kept, so a member's size does not matter for memory.
bool Forecast::read_through(const SourceMember& entry, Comparison* candidates, std::string& why) {
    std::uint64_t read = 0;
    for (;;) {
        std::span<const std::uint8_t> block;
        const BlockStatus r = m_source->read_block(block, why);
        if (r == BlockStatus::End) {
            break;
        }
        if (r == BlockStatus::Failed) {
            return false;
        }
        if (r == BlockStatus::Restart) {
            // Counting goes back to zero together with the compared files; if either went on
            // alone, a sound member would look too long or unlike its copy.
            read = 0;
            if (candidates != nullptr) {
                candidates->restart();
            }
            continue;
        }
        read += block.size();
        // Checked for each block, so a member that runs over is stopped early: with a size of
        // 1000, two blocks of 600 fail at 1200 without the second being compared.
        if (entry.size_known && read > entry.size) {
            why = "size does not match";
            return false;
        }
        if (candidates != nullptr) {
            candidates->feed(block);
        }
    }
    if (entry.size_known && read != entry.size) {
        why = "size does not match";
        return false;
    }
    return true;
}

// Follows the same order as an extraction: plan, folder, place, date, equal content, and then the
// name. An early return plans no name, so a refused or skipped member does not take one from those
// that follow.
void Forecast::member(const SourceMember& entry) {
    ++m_counts.members;
    const MemberPlan plan = plan_member(entry, m_options.keep_folders);
    const MemberPath& path = plan.path;
    switch (plan.step) {
    case MemberStep::Failed:
        // The archive names a member it does not hold: an extraction fails it.
        ++m_counts.bad;
        row(entry, "failed: " + plan.why);
        return;
    case MemberStep::Refused:
        refuse(entry, plan.why);
        return;
    case MemberStep::LeftOut:
        row(entry, "folder, not made (names only)");
        return;
    case MemberStep::StoreName:
        skip(entry, "skipped (" + std::string(kStoreNameNote) + ")");
        return;
    case MemberStep::Folder:
        row(entry, "folder");
        return;
    case MemberStep::File:
        break;
    }
    std::string folder = m_destination;
    // Only puts the path together; the folders may not exist, and none is made for a forecast.
    for (const std::string& f : path.folders) {
        folder = join_path(folder, f);
    }
    const Landing::Place place = m_landing.place(folder, path.name);
    if (place.name.empty()) {
        refuse(entry, "no free name is left for it");
        return;
    }
    if (m_options.newer_only && place.taken &&
        m_landing.not_newer(folder, path.name, entry.mtime)) {
        skip(entry, "skipped (not newer)");
        return;
    }
    const std::optional<std::uint64_t> size =
        entry.size_known ? std::optional<std::uint64_t>(entry.size) : std::nullopt;
    std::optional<Comparison> candidates;
    // Without names that were tried and found in use there is nothing the member could be equal
    // to.
    if (!place.tried.empty()) {
        candidates.emplace(m_dos, folder, m_landing.files_of_size(folder, place, size));
    }
    // A listing reads a member's data only when an opened file has to be compared with it, so
    // damage in other members goes unnoticed there; a test reads every file member that gets this
    // far.
    const bool read = m_mode == ForecastMode::Test || (candidates && !candidates->empty());
    std::string why;
    if (read && !read_through(entry, candidates ? &*candidates : nullptr, why)) {
        ++m_counts.bad;
        row(entry, "failed: " + why);
        return;
    }
    const std::string ok = m_mode == ForecastMode::Test ? "OK" : "";
    // The files that hold its bytes, and the names earlier members of the
    // run would have written them under.
    const std::vector<std::string> files_same =
        read && candidates ? candidates->same() : std::vector<std::string>{};
    // Members planned earlier have no file that could be read, so size and CRC are handed over
    // along with the files found equal.
    if (const std::optional<std::string> same =
            m_landing.first_same(folder, place, size, entry.crc, files_same)) {
        ++m_counts.skipped;
        row(entry, (ok.empty() ? "" : ok + ", ") + already_there_note(*same, path.name));
        return;
    }
    ++m_counts.extracted;
    std::string fate = ok;
    // A taken name goes before a changed one, so a member with both is shown once, under the name
    // it would finally get. Only this case counts as renamed.
    if (place.taken) {
        ++m_counts.renamed;
        fate += (fate.empty() ? "" : ", ") + ("as " + place.name + " (the name was taken)");
    } else if (path.changed) {
        fate += (fate.empty() ? "" : ", ") + ("as " + place.name);
    }
    row(entry, fate);
    // Last, once the member is sure to count as extracted. The size is capped before the cast: 5
    // GiB becomes 4294967295, where a bare cast would make it 1 GiB.
    m_landing.plan(folder, place.name,
                   static_cast<std::uint32_t>(std::min<std::uint64_t>(entry.size, UINT32_MAX)),
                   entry.crc);
}

// A test gives, for example, "  3 member(s) tested, 1 bad; 1 would be extracted, 1 skipped, 0
// refused". A listing leaves out the bad ones, although they still make its exit code 1.
std::string Forecast::summary() const {
    const Counts& c = m_counts;
    std::string s = "  " + std::to_string(c.members) + " member(s)";
    if (m_mode == ForecastMode::Test) {
        s += " tested, " + std::to_string(c.bad) + " bad";
    }
    s += "; " + std::to_string(c.extracted) + " would be extracted";
    if (c.renamed != 0) {
        s += ", " + std::to_string(c.renamed) + " of them under new names";
    }
    s += ", " + std::to_string(c.skipped) + " skipped, " + std::to_string(c.refused) + " refused";
    return s;
}

// Returns 2 when the archive cannot be opened and 1 when the source breaks off. Otherwise a
// listing returns 1 only for bad members, and a test for refused ones too. Unlike an extraction it
// does not ask for the destination folder to exist.
std::uint8_t Forecast::run(const std::string& archive_path) {
    DosFile file(m_dos);
    // Destroyed before `file`, which is declared above it and through which the archive is opened.
    const std::unique_ptr<MemberSource> source =
        open_archive(m_options.format, file, archive_path, m_out);
    if (!source) {
        return 2;
    }
    std::string why;
    m_source = source.get();
    m_out.line(forecast_heading());
    bool damaged = false;
    SourceMember entry;
    for (;;) {
        const NextStatus r = source->next(entry, why);
        if (r == NextStatus::End) {
            break;
        }
        if (r == NextStatus::Member) {
            member(entry);
            continue;
        }
        m_out.line(archive_path + ": " + why);
        damaged = true;
        break;
    }
    m_out.line(summary());
    if (damaged) {
        return 1;
    }
    const bool checked = m_counts.bad == 0 && m_counts.refused == 0;
    return m_mode == ForecastMode::List ? (m_counts.bad == 0 ? 0 : 1) : (checked ? 0 : 1);
}

} // namespace

std::string forecast_heading() {
    // Lined up with the widths in forecast_row: Time begins at column 29 and Name at 47, both
    // counted from 0.
    return "     Size    Packed Method   Time              Name";
}

std::string forecast_row(std::uint64_t size, std::optional<std::uint64_t> packed,
                         std::string_view method, std::optional<std::time_t> mtime,
                         std::string_view name, std::string_view fate) {
    // Sixteen blanks, as wide as a printed date and time, so the name stays in its column when no
    // time is given.
    char when[24] = "                ";
    if (mtime) {
        std::uint16_t date = 0;
        std::uint16_t time = 0;
        // Goes through the DOS form so that the row shows the stamp an extracted file would get: a
        // time before 1980 appears as 1980-01-01 00:00.
        unix_to_dos(*mtime, date, time);
        std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u", 1980U + (date >> 9U),
                      (date >> 5U) & 15U, date & 31U, time >> 11U, (time >> 5U) & 63U);
    }
    char head[80];
    const std::string packed_text = packed ? std::to_string(*packed) : "?";
    // Two 20-digit numbers, 8 characters of method, 16 of time and the blanks come to 69, so
    // `head` is large enough. A longer method is cut to 8; the name is added to the string
    // afterwards and can have any length.
    std::snprintf(head, sizeof head, "%9" PRIu64 " %9s %-8.8s %s  ", size, packed_text.c_str(),
                  std::string(method.empty() ? "?" : method).c_str(), when);
    std::string s = head;
    s += name;
    if (!fate.empty()) {
        s += "  ";
        s += fate;
    }
    return s;
}

std::uint8_t forecast_archive(platform::Dos& dos, Console& out, const std::string& archive_path,
                              const std::string& destination, const ExtractOptions& options,
                              ForecastMode mode) {
    Forecast forecast(dos, out, destination, options, mode);
    return forecast.run(archive_path);
}

} // namespace terminal::archivers
