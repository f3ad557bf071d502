/*
 * Extracts an archive into a DOS folder, one member at a time. extract_archive creates one
 * Extraction, whose run opens the archive and passes each readable header to member. That checks
 * the type and name, makes folders, settles a free file name and hands the data to write_member,
 * which either checks it in memory first or streams it to a temporary file. Folders already seen,
 * names already taken and the temporary name are shared by all members of a run. A bad member is
 * counted and the run goes on; the counts decide the exit status.
 */
#include "programs/private/extractor.h"

#include "common/ascii.h"
#include "platform/sjis.h"
#include "programs/private/command_tail.h"
#include "programs/private/member_names.h"

#include <map>
#include <set>
#include <vector>

namespace terminal::archivers {

namespace {

namespace err = platform::dos_error;

// A path that does not exist, or whose attributes cannot be read, counts as no folder.
bool is_folder(platform::Dos& dos, const std::string& path) {
    std::uint8_t attributes = 0;
    return dos.get_attributes(path.c_str(), attributes) == err::kNone &&
           (attributes & platform::attribute::kDirectory) != 0;
}

// Holds the state of one run, so each archive needs a fresh object. The keys of m_claimed and the
// entries of m_folders are upper-case paths, because DOS does not tell names apart by case.
class Extraction {
public:
    Extraction(platform::Dos& dos, Console& out, std::string destination,
               const ExtractOptions& options)
        : m_dos(dos), m_out(out), m_destination(std::move(destination)), m_options(options) {}

    std::uint8_t run(const std::string& archive_path);

private:
    void member(ArchiveReader& reader, struct archive_entry* entry);
    // Makes the member's folders; `made` are the ones this call made.
    bool make_folders(const MemberPath& path, std::string& folder, std::vector<std::string>& made);
    // Removes folders a refused or failed member made (innermost first).
    void undo_folders(const std::vector<std::string>& made);
    // Gives a renamed member a name no other member of this run took.
    std::string claim(const std::string& folder, const std::string& name, bool changed,
                      const std::string& original);
    bool write_member(struct archive* a, struct archive_entry* entry, const std::string& path,
                      const std::string& shown);
    // A member of a known size up to kCheckedInMemory: read into m_data and
    // checked first, then written.
    bool write_checked(struct archive* a, struct archive_entry* entry, const std::string& path,
                       const std::string& shown);
    bool read_whole(struct archive* a, std::uint64_t total, ProgressRow& row, std::string& why);
    // Writes m_data to a new file; a failed write or close removes it.
    bool write_file(const std::string& path, struct archive_entry* entry, std::string& why);
    const std::string& temporary_for(const std::string& path);
    bool move_into_place(const std::string& temp, const std::string& path, std::string& why);
    void refuse(std::string_view name, std::string_view why);

    platform::Dos& m_dos;
    Console& m_out;
    std::string m_destination;
    ExtractOptions m_options;
    std::map<std::string, std::string> m_claimed; // DOS path -> member path
    // Empty until a member first needs it; see temporary_for.
    std::string m_temp;
    std::vector<std::uint8_t> m_data; // the member being checked, kept for the run
    std::set<std::string> m_folders;  // folders known to exist
    unsigned m_extracted = 0;
    // Refused members, failed writes and an archive that breaks off all count here; any of them
    // makes the exit status 1.
    unsigned m_failed = 0;
    unsigned m_skipped = 0;
};

// `name` is UTF-8 and is converted for the Shift-JIS console. It also counts the failure, so
// callers must not count it again.
void Extraction::refuse(std::string_view name, std::string_view why) {
    ++m_failed;
    std::string s = "  ";
    s += platform::to_sjis(
        std::u8string_view(reinterpret_cast<const char8_t*>(name.data()), name.size()));
    s += ": refused (";
    s += why;
    s += ")";
    m_out.line(s);
}

// Walks down from the destination: folders A and B give DEST\A, then DEST\A\B, and `folder` ends
// as the innermost path. On failure `made` still lists what was created so far, and the caller has
// to pass it to undo_folders.
bool Extraction::make_folders(const MemberPath& path, std::string& folder,
                              std::vector<std::string>& made) {
    folder = m_destination;
    for (const auto& f : path.folders) {
        folder = join_path(folder, f);
        // Spares DOS a lookup for folders that earlier members already used.
        if (m_folders.count(sjis_upper(folder)) != 0) {
            continue;
        }
        if (!is_folder(m_dos, folder)) {
            if (m_dos.make_directory(folder.c_str()) != err::kNone) {
                return false;
            }
            // Only folders created by this call are listed, so undoing never touches one that was
            // there before.
            made.push_back(folder);
        }
        m_folders.insert(sjis_upper(folder));
    }
    return true;
}

void Extraction::undo_folders(const std::vector<std::string>& made) {
    // DOS removes only empty folders, so inner ones must go before those around them.
    for (auto it = made.rbegin(); it != made.rend(); ++it) {
        m_dos.remove_directory(it->c_str());
        // Without this, a later member would take the folder for existing and fail to create its
        // file.
        m_folders.erase(sjis_upper(*it));
    }
}

// Returns the name to use in `folder`. If SRC/A.TXT and DOC/A.TXT are both extracted without
// folders, the first claims A.TXT; the second finds that key held by another member path and tries
// numbered variants of the name until one is free. Variants are always formed from `name`, not
// from the previous candidate, so numbers do not pile up.
std::string Extraction::claim(const std::string& folder, const std::string& name, bool changed,
                              const std::string& original) {
    std::string candidate = name;
    for (unsigned n = 1; n < 1000; ++n) {
        const std::string key = sjis_upper(join_path(folder, candidate));
        const auto it = m_claimed.find(key);
        // A free name is taken. An unchanged name already held by the same member path is used
        // again.
        if (it == m_claimed.end() || (it->second == original && !changed)) {
            m_claimed[key] = original;
            return candidate;
        }
        if (it->second == original) {
            return candidate; // the same member twice: the later one wins, as it always has
        }
        candidate = numbered_variant(name, n);
    }
    return candidate;
}

bool Extraction::move_into_place(const std::string& temp, const std::string& path,
                                 std::string& why) {
    // Most names are new: rename first, and look at what is there only if
    // that fails (each look at a missing name costs DOS a folder scan).
    if (m_dos.rename(temp.c_str(), path.c_str()) == err::kNone) {
        return true;
    }
    // The rename may have failed because the target exists. No attributes means it does not, so
    // the cause lies elsewhere; a folder of that name is never replaced.
    std::uint8_t attributes = 0;
    if (m_dos.get_attributes(path.c_str(), attributes) != err::kNone) {
        why = "cannot create the file";
        return false;
    }
    if ((attributes & platform::attribute::kDirectory) != 0) {
        why = "a folder has that name";
        return false;
    }
    // Only a read-only file refuses removal; hidden and system bits go with it.
    constexpr std::uint8_t kKept = platform::attribute::kReadOnly | platform::attribute::kHidden |
                                   platform::attribute::kSystem;
    // The attributes are written only if one of these bits is set, which saves a call for ordinary
    // files.
    if ((attributes & kKept) != 0) {
        m_dos.set_attributes(path.c_str(), platform::attribute::kNormal);
    }
    // DOS does not rename onto an existing file, so the old one has to be removed first.
    if (m_dos.remove(path.c_str()) != err::kNone ||
        m_dos.rename(temp.c_str(), path.c_str()) != err::kNone) {
        why = "cannot replace the file";
        return false;
    }
    return true;
}

// Fills m_data with exactly `total` bytes or fails with the reason in `why`. It reads on until
// ARCHIVE_EOF even when all bytes are there, because the library reports a checksum error only at
// the end of the data. Clearing the vector keeps its memory for the next member.
bool Extraction::read_whole(struct archive* a, std::uint64_t total, ProgressRow& row,
                            std::string& why) {
    m_data.clear();
    for (;;) {
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(a, &block, &size, &offset);
        if (r == ARCHIVE_EOF) {
            break;
        }
        if (r != ARCHIVE_OK) { // a warning here is a CRC or data error
            const char* e = archive_error_string(a);
            why = e != nullptr ? e : "damaged data";
            return false;
        }
        // Blocks must follow each other without a gap, since they are simply appended.
        if (static_cast<std::uint64_t>(offset) != m_data.size()) {
            why = "unexpected data layout"; // sparse members do not come from DOS archivers
            return false;
        }
        // The subtraction cannot wrap, as this same check keeps m_data within `total`. With 100
        // bytes announced and 60 held, a block of 50 is refused because only 40 remain.
        if (size > total - m_data.size()) {
            why = "size does not match"; // more than the header said: never past the limit
            return false;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(block);
        m_data.insert(m_data.end(), bytes, bytes + size);
        row.update(m_data.size());
    }
    // Catches data that ends early; too much data was refused in the loop.
    if (m_data.size() != total) {
        why = "size does not match";
        return false;
    }
    return true;
}

bool Extraction::write_file(const std::string& path, struct archive_entry* entry,
                            std::string& why) {
    DosFile file(m_dos);
    if (file.create(path) != err::kNone) {
        why = "cannot create the file";
        return false;
    }
    bool ok = file.write(m_data) == err::kNone;
    if (ok) {
        std::uint16_t date = 0;
        std::uint16_t time = 0;
        // The time stamp is set through the handle and so must come before close.
        unix_to_dos(archive_entry_mtime(entry), date, time);
        m_dos.set_file_time(file.handle(), time, date);
    }
    // Closing is done after a failed write too, since the file can be removed only once its handle
    // is gone. An error from close itself counts as a failed write.
    if (file.close() != err::kNone) {
        ok = false;
    }
    if (!ok) {
        why = "write failed (disk full?)";
        m_dos.remove(path.c_str());
    }
    return ok;
}

// For members small enough to hold in memory. `path` is the final name and `shown` the one printed
// in the progress row.
bool Extraction::write_checked(struct archive* a, struct archive_entry* entry,
                               const std::string& path, const std::string& shown) {
    const auto total = static_cast<std::uint64_t>(archive_entry_size(entry));
    ProgressRow row(m_out, 'M', shown, total);
    row.update(0);
    std::string why;
    // Nothing is written before the member has been read whole and checked.
    // A new name is written directly; a file already there stays untouched
    // until its replacement is complete beside it.
    bool ok = read_whole(a, total, row, why);
    // With no file in the way, the temporary name and the rename are not needed; write_file
    // removes its own partial file on failure.
    if (ok && !file_exists(m_dos, path)) {
        ok = write_file(path, entry, why);
    } else if (ok) {
        const std::string temp = temporary_for(path);
        // The move runs only after a complete write. If either step fails the temporary file is
        // removed, and `why` holds the reason from the step that failed.
        ok = write_file(temp, entry, why) && move_into_place(temp, path, why);
        if (!ok) {
            m_dos.remove(temp.c_str());
        }
    }
    if (!ok) {
        row.finish_melted("failed: " + why);
        return false;
    }
    row.finish_melted(std::to_string(total) + " bytes  OK");
    return true;
}

// The name is kept as long as members go to the same folder and chosen anew when the folder
// changes, so that the final rename stays within one folder. The reference is to m_temp and
// changes with the next call for another folder.
const std::string& Extraction::temporary_for(const std::string& path) {
    // One temporary name serves the whole run: each member's is gone
    // (renamed or removed) before the next begins.
    const std::string folder = folder_of(path);
    if (m_temp.empty() || folder_of(m_temp) != folder) {
        m_temp = temporary_beside(m_dos, path);
    }
    return m_temp;
}

bool Extraction::write_member(struct archive* a, struct archive_entry* entry,
                              const std::string& path, const std::string& shown) {
    // Members with a known size up to the limit are checked in memory. Larger ones and those
    // without a size are streamed below, where a checksum error shows only after data was written;
    // hence the temporary file.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0 &&
        archive_entry_size(entry) <= static_cast<std::int64_t>(kCheckedInMemory)) {
        return write_checked(a, entry, path, shown);
    }
    const std::string& temp = temporary_for(path);
    DosFile file(m_dos);
    if (file.create(temp) != err::kNone) {
        m_out.line("  " + shown + ": cannot create the file");
        return false;
    }
    // 0 stands for an unknown size here; the size check after the loop is skipped in that case.
    const std::int64_t total = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    ProgressRow row(m_out, 'M', shown, static_cast<std::uint64_t>(total));
    row.update(0);
    std::uint64_t written = 0;
    bool ok = true;
    std::string why;
    for (;;) {
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(a, &block, &size, &offset);
        if (r == ARCHIVE_EOF) {
            break;
        }
        if (r != ARCHIVE_OK) { // a warning here is a CRC or data error
            ok = false;
            const char* e = archive_error_string(a);
            why = e != nullptr ? e : "damaged data";
            break;
        }
        // Bytes are written one after another, so a block that starts anywhere else would land in
        // the wrong place.
        if (static_cast<std::uint64_t>(offset) != written) {
            ok = false; // sparse members do not come from DOS archivers
            why = "unexpected data layout";
            break;
        }
        if (file.write(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(block),
                                                     size)) != err::kNone) {
            ok = false;
            why = "write failed (disk full?)";
            break;
        }
        written += size;
        row.update(written);
    }
    if (ok && archive_entry_size_is_set(entry) && written != static_cast<std::uint64_t>(total)) {
        ok = false;
        why = "size does not match";
    }
    if (ok) {
        std::uint16_t date = 0;
        std::uint16_t time = 0;
        unix_to_dos(archive_entry_mtime(entry), date, time);
        m_dos.set_file_time(file.handle(), time, date);
    }
    // close always runs, but its error is taken up only if nothing failed before, so the first
    // reason is the one shown.
    if (file.close() != err::kNone && ok) {
        ok = false;
        why = "write failed (disk full?)";
    }
    // The file must be closed before this rename, and its size and checksum have passed by now.
    if (ok && !move_into_place(temp, path, why)) {
        ok = false;
    }
    if (!ok) {
        m_dos.remove(temp.c_str());
        row.finish_melted("failed: " + why);
        return false;
    }
    row.finish_melted(std::to_string(written) + " bytes  OK");
    return true;
}

// Every check that can refuse the member comes before the first folder is made. A refusal returns
// without reading the data; the next header call passes over it.
void Extraction::member(ArchiveReader& reader, struct archive_entry* entry) {
    struct archive* a = reader.get();
    std::string raw;
    const std::optional<std::string> utf8 = reader.member_name(entry, raw);
    // refuse expects UTF-8, which does not exist for this name, so the raw bytes are printed and
    // the failure is counted here.
    if (!utf8) {
        ++m_failed;
        m_out.line("  " + raw + ": refused (the name has no Shift-JIS form)");
        return;
    }
    const std::string& original = *utf8;
    const auto type = archive_entry_filetype(entry);
    // A hard link can carry the type of a regular file, so the type alone does not show it.
    if (type == AE_IFLNK || archive_entry_hardlink(entry) != nullptr) {
        refuse(original, "link");
        return;
    }
    if (type != AE_IFREG && type != AE_IFDIR) {
        refuse(original, "not a file");
        return;
    }
    MemberPath path = map_member_path(original);
    if (path.verdict != NameVerdict::Ok) {
        refuse(original, verdict_text(path.verdict));
        return;
    }
    std::vector<std::string> made;
    if (type == AE_IFDIR) {
        // A folder entry is created only when folders are kept; otherwise it is ignored without
        // being counted. Its own name is the last folder to make.
        if (m_options.keep_folders) {
            path.folders.push_back(path.name);
            std::string folder;
            if (!make_folders(path, folder, made)) {
                undo_folders(made);
                refuse(original, "cannot make the folder");
            }
        }
        return;
    }
    // Without folders all members land directly in the destination, and make_folders then has
    // nothing to do.
    if (!m_options.keep_folders) {
        path.folders.clear();
    }
    std::string folder;
    if (!make_folders(path, folder, made)) {
        undo_folders(made);
        refuse(original, "cannot make the folder");
        return;
    }
    // Claimed only after the folders exist, because the same name in two folders is no clash.
    const std::string name = claim(folder, path.name, path.changed, original);
    const std::string target = join_path(folder, name);
    std::string shown = name;
    // Tells the user when the file's name differs from the member's, whether through the mapping
    // to DOS or through numbering.
    if (path.changed || name != path.name) {
        const auto sjis = utf8_to_cp932(original);
        m_out.line("  " + (sjis ? *sjis : std::string("?")) + " -> " + name);
    }
    if (m_options.newer_only) {
        platform::FileStatus status;
        // Equal times count as not newer. A folder of that name does not lead to a skip, so the
        // member goes on to write_member and fails there with its reason.
        if (m_dos.status(target.c_str(), status) == err::kNone &&
            (status.attributes & platform::attribute::kDirectory) == 0 &&
            dos_to_unix(status.date, status.time) >= archive_entry_mtime(entry)) {
            ++m_skipped;
            m_out.line("S " + shown + "  not newer, skipped");
            return;
        }
    }
    if (write_member(a, entry, target, shown)) {
        ++m_extracted;
    } else {
        // Only folders made for this very member are removed, so those holding earlier files stay.
        undo_folders(made);
        ++m_failed;
    }
}

// Returns 2 when extraction could not begin, 1 when anything failed or was refused, and 0
// otherwise; skipped members do not count as failures.
std::uint8_t Extraction::run(const std::string& archive_path) {
    if (!is_folder(m_dos, m_destination)) {
        m_out.line("Destination folder not found: " + m_destination);
        return 2;
    }
    DosFile file(m_dos);
    if (file.open(archive_path, platform::open_mode::kRead) != err::kNone) {
        m_out.line("Cannot open " + archive_path);
        return 2;
    }
    ArchiveReader reader(file, m_options.format);
    // Names cannot be converted without the UTF-8 locale, so its absence stops the run before
    // anything is read.
    if (!reader.active() || reader.open() != ARCHIVE_OK) {
        m_out.line(archive_path + ": " + reader.error());
        return 2;
    }
    struct archive_entry* entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(reader.get(), &entry);
        if (r == ARCHIVE_EOF) {
            break;
        }
        if (r == ARCHIVE_OK) {
            member(reader, entry);
            continue;
        }
        // One doubtful header costs only its own member, as the library can go on to the next.
        if (r == ARCHIVE_WARN) { // the header was read, but not all of it is trustworthy
            std::string raw;
            const std::optional<std::string> name = reader.member_name(entry, raw);
            refuse(name ? *name : "?", reader.error());
            continue;
        }
        // After any other result no further header can be expected. Files extracted so far stay,
        // and the added failure makes the status 1.
        m_out.line(archive_path + ": " + reader.error());
        ++m_failed;
        break;
    }
    std::string summary = "  " + std::to_string(m_extracted) + " file(s) extracted";
    if (m_skipped != 0) {
        summary += ", " + std::to_string(m_skipped) + " skipped";
    }
    if (m_failed != 0) {
        summary += ", " + std::to_string(m_failed) + " failed";
    }
    m_out.line(summary);
    return m_failed == 0 ? 0 : 1;
}

} // namespace

std::uint8_t extract_archive(platform::Dos& dos, Console& out, const std::string& archive_path,
                             const std::string& destination, const ExtractOptions& options) {
    Extraction extraction(dos, out, destination, options);
    return extraction.run(archive_path);
}

} // namespace terminal::archivers
