/*
 * Extracts an archive into a destination folder, one member at a time in the archive's order.
 * Extraction::run opens the source and hands each entry to member, which gets a plan for it, makes
 * its folders, asks Landing for a name and has the data written, either by way of memory or
 * through a temporary file. Both ways pull blocks from the shared m_source, which stands at the
 * entry that next has just returned, so a member's data must be read before the next call of next.
 * m_landing and m_folders carry what earlier members left behind, and undo_folders has to keep
 * them in step with the disk. A failed member is counted and the run goes on; a source that fails
 * in next ends it.
 */
#include "archivers/extractor.h"

#include "archivers/lzh_source.h"
#include "archivers/member_names.h"
#include "archivers/private/archive_reader.h"
#include "archivers/private/command_tail.h"
#include "archivers/private/landing.h"
#include "archivers/private/member_plan.h"
#include "common/ascii.h"

#include <memory>
#include <set>
#include <vector>

namespace terminal::archivers {

namespace {

namespace err = platform::dos_error;

// False also when DOS cannot give the attributes, so a missing path and a plain file look the same
// to callers.
bool is_folder(platform::Dos& dos, const std::string& path) {
    std::uint8_t attributes = 0;
    return dos.get_attributes(path.c_str(), attributes) == err::kNone &&
           (attributes & platform::attribute::kDirectory) != 0;
}

// Holds the state of a single run: its tally, its known folders and its read buffer are not reset
// between archives, so each extraction gets an object of its own.
class Extraction {
public:
    Extraction(platform::Dos& dos, Console& out, std::string destination,
               const ExtractOptions& options)
        : m_dos(dos), m_out(out), m_destination(std::move(destination)), m_options(options),
          m_landing(dos) {}

    std::uint8_t run(const std::string& archive_path);

private:
    void member(const SourceMember& entry);
    // Makes the member's folders; `made` are the ones this call made.
    bool make_folders(const MemberPath& path, std::string& folder, std::vector<std::string>& made);
    // Removes folders a refused or failed member made (innermost first).
    void undo_folders(const std::vector<std::string>& made);
    Outcome write_member(const SourceMember& entry, const std::string& folder,
                         const Landing::Place& place, const std::string& shown);
    // A member of a known size up to kCheckedInMemory: read into m_data and
    // checked first, then written.
    Outcome write_checked(const SourceMember& entry, const std::string& folder,
                          const Landing::Place& place, const std::string& shown);
    bool read_whole(std::uint64_t total, ProgressRow& row, std::string& why);
    // Writes m_data to a new file; a failed write or close removes it.
    bool write_file(const std::string& path, const SourceMember& entry, std::string& why);
    void refuse(std::string_view name, std::string_view why);

    platform::Dos& m_dos;
    Console& m_out;
    std::string m_destination;
    ExtractOptions m_options;
    // Told of each folder made and each file that got its name, so that names for later members
    // take them into account.
    Landing m_landing;
    // Borrowed from the unique_ptr in run and valid only while run is working; member and the
    // functions below it rely on it being set.
    MemberSource* m_source = nullptr;
    std::vector<std::uint8_t> m_data; // the member being checked, kept for the run
    // Full paths put through sjis_upper, because DOS does not tell upper and lower case apart:
    // Docs and DOCS are one folder. undo_folders takes entries out again.
    std::set<std::string> m_folders;  // folders known to exist
    Tally m_tally;
};

// Counts as a failure, so a single refused member is enough to make the exit code 1.
void Extraction::refuse(std::string_view name, std::string_view why) {
    ++m_tally.failed;
    std::string s = "  ";
    s += name;
    s += ": refused (";
    s += why;
    s += ")";
    m_out.line(s);
}

// Walks from the destination downwards and leaves the innermost path in `folder`, which is the
// destination itself when the member has no folders. With folders A, B and C of which only A
// exists, DOS is asked about A and B, and `made` ends up holding the paths of B and C. On false,
// `made` lists what was created before the failure, and the caller has to pass it to undo_folders.
bool Extraction::make_folders(const MemberPath& path, std::string& folder,
                              std::vector<std::string>& made) {
    folder = m_destination;
    // Below a folder this call made there is nothing yet: no need to ask
    // DOS whether the next one is there (a deep path asks at every level).
    bool parent_new = false;
    for (const auto& f : path.folders) {
        const std::string parent = folder;
        folder = join_path(folder, f);
        std::string key = sjis_upper(folder);
        if (m_folders.count(key) != 0) {
            parent_new = false;
            continue;
        }
        parent_new = parent_new || !is_folder(m_dos, folder);
        if (parent_new) {
            // A plain file of that name also ends here: is_folder said no, and DOS will not make a
            // folder over it.
            if (m_dos.make_directory(folder.c_str()) != err::kNone) {
                return false;
            }
            m_landing.made_folder(parent, f);
            made.push_back(folder);
        }
        // Entered only once the folder is known to be there, so a failed make_directory leaves no
        // false entry.
        m_folders.insert(std::move(key));
    }
    return true;
}

// Goes backwards because DOS removes only empty folders: an inner one has to go before the one
// that holds it.
void Extraction::undo_folders(const std::vector<std::string>& made) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        if (m_dos.remove_directory(it->c_str()) == err::kNone) {
            const std::size_t cut = it->find_last_of('\\');
            m_landing.forget(it->substr(0, cut), it->substr(cut + 1));
        }
        // Erased even when DOS kept the folder; the next member that needs it then asks DOS again
        // instead of trusting the set.
        m_folders.erase(sjis_upper(*it));
    }
}

// Collects the current member in m_data and succeeds only with exactly `total` bytes. When the
// source fails, `why` is what read_block put there; the size errors are set here.
bool Extraction::read_whole(std::uint64_t total, ProgressRow& row, std::string& why) {
    m_data.clear();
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
            // The source begins the member again from its first byte, so what was collected would
            // otherwise be there twice.
            m_data.clear();
            continue;
        }
        // m_data never holds more than `total`, so the subtraction cannot wrap. With a total of
        // 1000 and 900 bytes held, a block of 100 is taken and one of 101 is refused before it is
        // stored.
        if (block.size() > total - m_data.size()) {
            why = "size does not match"; // more than the header said: never past the limit
            return false;
        }
        m_data.insert(m_data.end(), block.begin(), block.end());
        row.update(m_data.size());
    }
    if (m_data.size() != total) {
        why = "size does not match";
        return false;
    }
    return true;
}

bool Extraction::write_file(const std::string& path, const SourceMember& entry, std::string& why) {
    DosFile file(m_dos);
    if (file.create(path) != err::kNone) {
        why = "cannot create the file";
        return false;
    }
    bool ok = file.write(m_data) == err::kNone;
    if (ok) {
        std::uint16_t date = 0;
        std::uint16_t time = 0;
        unix_to_dos(entry.mtime, date, time);
        // Needs the open handle, and comes after the last write because writing gives a file a new
        // time. A stamp that cannot be set does not fail the member.
        m_dos.set_file_time(file.handle(), time, date);
    }
    // A close can fail too, when DOS brings the file's directory entry up to date, so its result
    // counts like a failed write. It also has to come before the remove below.
    if (file.close() != err::kNone) {
        ok = false;
    }
    if (!ok) {
        why = "write failed (disk full?)";
        m_dos.remove(path.c_str());
    }
    return ok;
}

// Reads, compares, writes and renames in that order, so each early return leaves nothing of the
// member on disk. It is for sizes up to kCheckedInMemory only, as the whole member is held in
// m_data.
Outcome Extraction::write_checked(const SourceMember& entry, const std::string& folder,
                                  const Landing::Place& place, const std::string& shown) {
    const std::uint64_t total = entry.size;
    // Such a member is read in a moment: its row shows only once a block of
    // it is in and more are to come, else just its result.
    ProgressRow row(m_out, 'M', shown, total);
    std::string why;
    // Nothing is written before the member has been read whole and checked;
    // the name it is written under is free.
    if (!read_whole(total, row, why)) {
        row.finish_melted("failed: " + why);
        return Outcome::Failed;
    }
    // Comes before any writing: when the same bytes are already there, the disk is not touched and
    // the member counts as skipped.
    if (const auto same = m_landing.already_there(folder, place, m_data)) {
        row.finish_melted(already_there_note(*same, shown));
        return Outcome::Skipped;
    }
    // Under a temporary name first: a run that dies while it writes leaves
    // no part of a file under a name of the folder's.
    const std::string temp = m_landing.temporary(folder, place.name);
    if (temp.empty()) {
        row.finish_melted("failed: no free name for a temporary file");
        return Outcome::Failed;
    }
    if (!write_file(temp, entry, why)) {
        row.finish_melted("failed: " + why);
        return Outcome::Failed;
    }
    if (m_dos.rename(temp.c_str(), join_path(folder, place.name).c_str()) != err::kNone) {
        m_dos.remove(temp.c_str());
        row.finish_melted("failed: cannot give the file its name");
        return Outcome::Failed;
    }
    // Claimed only after the rename worked, so a failed member does not use up a name. The cast
    // loses nothing, since this path takes members of at most 256 KiB.
    m_landing.claim(folder, place.name, static_cast<std::uint32_t>(total));
    row.finish_melted(std::to_string(total) + " bytes  OK" + new_name_note(place));
    return Outcome::Written;
}

Outcome Extraction::write_member(const SourceMember& entry, const std::string& folder,
                                 const Landing::Place& place, const std::string& shown) {
    // A size of exactly 262144 bytes still goes through memory, 262145 does not. An unknown size
    // takes the long way however small the member turns out to be, as nothing limits the buffer
    // beforehand.
    if (entry.size_known && entry.size <= kCheckedInMemory) {
        return write_checked(entry, folder, place, shown);
    }
    // Larger members are written under a temporary name and take the free
    // name once whole; DOS's rename never replaces a file.
    const std::string temp = m_landing.temporary(folder, place.name);
    DosFile file(m_dos);
    if (temp.empty() || file.create(temp) != err::kNone) {
        m_out.line("  " + shown + ": cannot create the file");
        return Outcome::Failed;
    }
    // 0 stands for an unknown size in the progress row; the size checks below look at size_known
    // and not at this value.
    const std::uint64_t total = entry.size_known ? entry.size : 0;
    ProgressRow row(m_out, 'M', shown, total);
    row.update(0);
    std::uint64_t written = 0;
    bool ok = true;
    std::string why;
    for (;;) {
        std::span<const std::uint8_t> block;
        const BlockStatus r = m_source->read_block(block, why);
        if (r == BlockStatus::End) {
            break;
        }
        if (r == BlockStatus::Failed) {
            ok = false;
            break;
        }
        if (r == BlockStatus::Restart) {
            // The temporary file starts again; nothing has been claimed yet.
            if (m_dos.set_length(file.handle(), 0) != err::kNone || file.rewind() != err::kNone) {
                ok = false;
                why = "write failed (disk full?)";
                break;
            }
            written = 0;
            continue;
        }
        // `written` stays at or below `total` for a known size, because each block passes this
        // test before it is added; the difference therefore cannot wrap.
        if (entry.size_known && block.size() > total - written) {
            ok = false; // more than the header said: never past the limit
            why = "size does not match";
            break;
        }
        if (file.write(block) != err::kNone) {
            ok = false;
            why = "write failed (disk full?)";
            break;
        }
        written += block.size();
        row.update(written);
    }
    if (ok && entry.size_known && written != total) {
        ok = false;
        why = "size does not match";
    }
    // Has to precede the cast to 32 bits below: a member of 4294967296 bytes would otherwise be
    // claimed with size 0.
    if (ok && written > UINT32_MAX) {
        ok = false;
        why = "too large for DOS";
    }
    if (ok) {
        std::uint16_t date = 0;
        std::uint16_t time = 0;
        unix_to_dos(entry.mtime, date, time);
        m_dos.set_file_time(file.handle(), time, date);
    }
    // The close stands first in the condition so that it runs after a failure too, while `ok`
    // behind it keeps the earlier reason. The file must be closed before it is compared, renamed
    // or removed.
    if (file.close() != err::kNone && ok) {
        ok = false;
        why = "write failed (disk full?)";
    }
    const auto size = static_cast<std::uint32_t>(written);
    if (ok) {
        // Compares the finished temporary file, since a member of this size is not held in memory;
        // a match makes the temporary superfluous.
        if (const auto same = m_landing.already_there(folder, place, temp, size)) {
            m_dos.remove(temp.c_str());
            row.finish_melted(already_there_note(*same, shown));
            return Outcome::Skipped;
        }
    }
    if (ok && m_dos.rename(temp.c_str(), join_path(folder, place.name).c_str()) != err::kNone) {
        ok = false;
        why = "cannot create the file";
    }
    if (!ok) {
        m_dos.remove(temp.c_str());
        row.finish_melted("failed: " + why);
        return Outcome::Failed;
    }
    // Reached only when the file has its final name, so `size` is the true length, already checked
    // against 32 bits.
    m_landing.claim(folder, place.name, size);
    row.finish_melted(std::to_string(written) + " bytes  OK" + new_name_note(place));
    return Outcome::Written;
}

// Sends an entry to one outcome. Every return before the File step leaves the member's data
// unread. Folders that are made or left out do not show in the tally, while refused and failed
// members raise `failed` and with it the exit code.
void Extraction::member(const SourceMember& entry) {
    const std::string shown = entry.path.empty() ? std::string("?") : entry.path;
    MemberPlan plan = plan_member(entry, m_options.keep_folders);
    const MemberPath& path = plan.path;
    std::vector<std::string> made;
    switch (plan.step) {
    case MemberStep::Failed:
        ++m_tally.failed;
        m_out.line("  " + shown + ": failed (" + plan.why + ")");
        return;
    case MemberStep::Refused:
        refuse(shown, plan.why);
        return;
    case MemberStep::LeftOut:
        return; // "e" takes no folders
    case MemberStep::StoreName:
        // The store's own files (its lists of documents and addresses) are
        // never written from an archive; the rest goes on.
        ++m_tally.skipped;
        skip_row(m_out, plan.why, std::string(kStoreNameNote) + ", skipped");
        return;
    case MemberStep::Folder: {
        std::string folder;
        // After a failure partway down, the levels already made are taken back, so a refused
        // folder member leaves no upper half of its path behind.
        if (!make_folders(path, folder, made)) {
            undo_folders(made);
            refuse(shown, "cannot make the folder");
        }
        return;
    }
    case MemberStep::File:
        break;
    }
    std::string folder;
    if (!make_folders(path, folder, made)) {
        undo_folders(made);
        refuse(shown, "cannot make the folder");
        return;
    }
    if (path.changed) {
        m_out.line("  " + shown + " -> " + path.name);
    }
    const Landing::Place place = m_landing.place(folder, path.name);
    // An empty name is how Landing says that it found none; the folders made for this member have
    // no use then.
    if (place.name.empty()) {
        undo_folders(made);
        refuse(shown, "no free name is left for it");
        return;
    }
    // The date is compared with the file under the wanted name, path.name, and not under the
    // substitute in place.name. A member whose name is free is written whatever its date.
    if (m_options.newer_only && place.taken &&
        m_landing.not_newer(folder, path.name, entry.mtime)) {
        ++m_tally.skipped;
        skip_row(m_out, path.name, "not newer, skipped");
        return;
    }
    const Outcome outcome = write_member(entry, folder, place, path.name);
    // Only a failure takes the folders back; a written or skipped member leaves them in place.
    if (outcome == Outcome::Failed) {
        undo_folders(made);
    }
    m_tally.add(outcome, place);
}

// Returns 2 when nothing could be started (no destination or no readable archive), 1 when a member
// failed or was refused or the archive broke off, and 0 otherwise.
std::uint8_t Extraction::run(const std::string& archive_path) {
    if (!is_folder(m_dos, m_destination)) {
        m_out.line("Destination folder not found: " + m_destination);
        return 2;
    }
    DosFile file(m_dos);
    // Declared after `file` and therefore destroyed before it, so the source can use the archive's
    // handle for as long as it lives.
    const std::unique_ptr<MemberSource> source =
        open_archive(m_options.format, file, archive_path, m_out);
    if (!source) {
        return 2;
    }
    std::string why;
    m_source = source.get();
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
        // The source cannot go on from here. Members extracted so far stay, the break counts as
        // one failure, and the summary is still printed.
        m_out.line(archive_path + ": " + why);
        ++m_tally.failed;
        break;
    }
    m_out.line(m_tally.summary("extracted"));
    return m_tally.failed == 0 ? 0 : 1;
}

} // namespace

std::uint8_t extract_archive(platform::Dos& dos, Console& out, const std::string& archive_path,
                             const std::string& destination, const ExtractOptions& options) {
    Extraction extraction(dos, out, destination, options);
    return extraction.run(archive_path);
}

} // namespace terminal::archivers
