#include "programs/private/extractor.h"

#include "platform/sjis.h"
#include "programs/private/command_tail.h"
#include "programs/private/lzh_source.h"
#include "programs/private/member_names.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace terminal::archivers {

namespace {

namespace err = platform::dos_error;

bool is_folder(platform::Dos& dos, const std::string& path) {
    std::uint8_t attributes = 0;
    return dos.get_attributes(path.c_str(), attributes) == err::kNone &&
           (attributes & platform::attribute::kDirectory) != 0;
}

class Extraction {
public:
    Extraction(platform::Dos& dos, Console& out, std::string destination,
               const ExtractOptions& options)
        : m_dos(dos), m_out(out), m_destination(std::move(destination)), m_options(options) {}

    std::uint8_t run(const std::string& archive_path);

private:
    void member(const SourceMember& entry);
    bool make_folders(const MemberPath& path, std::string& folder);
    // Gives a renamed member a name no other member of this run took.
    std::string claim(const std::string& folder, const std::string& name, bool changed,
                      const std::string& original);
    bool write_member(const SourceMember& entry, const std::string& path, const std::string& shown);
    // A member of a known size up to kCheckedInMemory: read into m_data and
    // checked first, then written.
    bool write_checked(const SourceMember& entry, const std::string& path,
                       const std::string& shown);
    bool read_whole(std::uint64_t total, ProgressRow& row, std::string& why);
    // Writes m_data to a new file; a failed write or close removes it.
    bool write_file(const std::string& path, const SourceMember& entry, std::string& why);
    const std::string& temporary_for(const std::string& path);
    bool move_into_place(const std::string& temp, const std::string& path, std::string& why);
    void refuse(std::string_view name, std::string_view why);

    platform::Dos& m_dos;
    Console& m_out;
    std::string m_destination;
    ExtractOptions m_options;
    MemberSource* m_source = nullptr;
    std::map<std::string, std::string> m_claimed; // DOS path -> member path
    std::string m_temp;
    std::vector<std::uint8_t> m_data; // the member being checked, kept for the run
    std::set<std::string> m_folders;  // folders known to exist
    unsigned m_extracted = 0;
    unsigned m_failed = 0;
    unsigned m_skipped = 0;
};

void Extraction::refuse(std::string_view name, std::string_view why) {
    ++m_failed;
    std::string s = "  ";
    s += name;
    s += ": refused (";
    s += why;
    s += ")";
    m_out.line(s);
}

bool Extraction::make_folders(const MemberPath& path, std::string& folder) {
    folder = m_destination;
    for (const auto& f : path.folders) {
        folder = join_path(folder, f);
        if (m_folders.count(upper_name(folder)) != 0) {
            continue;
        }
        if (!is_folder(m_dos, folder) && m_dos.make_directory(folder.c_str()) != err::kNone) {
            return false;
        }
        m_folders.insert(upper_name(folder));
    }
    return true;
}

std::string Extraction::claim(const std::string& folder, const std::string& name, bool changed,
                              const std::string& original) {
    std::string candidate = name;
    for (unsigned n = 1; n < 1000; ++n) {
        const std::string key = upper_name(join_path(folder, candidate));
        const auto it = m_claimed.find(key);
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
    if ((attributes & kKept) != 0) {
        m_dos.set_attributes(path.c_str(), platform::attribute::kNormal);
    }
    if (m_dos.remove(path.c_str()) != err::kNone ||
        m_dos.rename(temp.c_str(), path.c_str()) != err::kNone) {
        why = "cannot replace the file";
        return false;
    }
    return true;
}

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
            m_data.clear();
            continue;
        }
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
        m_dos.set_file_time(file.handle(), time, date);
    }
    if (file.close() != err::kNone) {
        ok = false;
    }
    if (!ok) {
        why = "write failed (disk full?)";
        m_dos.remove(path.c_str());
    }
    return ok;
}

bool Extraction::write_checked(const SourceMember& entry, const std::string& path,
                               const std::string& shown) {
    const std::uint64_t total = entry.size;
    ProgressRow row(m_out, 'M', shown, total);
    row.update(0);
    std::string why;
    // Nothing is written before the member has been read whole and checked.
    // A new name is written directly; a file already there stays untouched
    // until its replacement is complete beside it.
    bool ok = read_whole(total, row, why);
    if (ok && !file_exists(m_dos, path)) {
        ok = write_file(path, entry, why);
    } else if (ok) {
        const std::string temp = temporary_for(path);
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

const std::string& Extraction::temporary_for(const std::string& path) {
    // One temporary name serves the whole run: each member's is gone
    // (renamed or removed) before the next begins.
    const std::string folder = folder_of(path);
    if (m_temp.empty() || folder_of(m_temp) != folder) {
        m_temp = temporary_beside(m_dos, path);
    }
    return m_temp;
}

bool Extraction::write_member(const SourceMember& entry, const std::string& path,
                              const std::string& shown) {
    if (entry.size_known && entry.size <= kCheckedInMemory) {
        return write_checked(entry, path, shown);
    }
    const std::string& temp = temporary_for(path);
    DosFile file(m_dos);
    if (file.create(temp) != err::kNone) {
        m_out.line("  " + shown + ": cannot create the file");
        return false;
    }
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
            if (m_dos.set_length(file.handle(), 0) != err::kNone || file.rewind() != err::kNone) {
                ok = false;
                why = "write failed (disk full?)";
                break;
            }
            written = 0;
            continue;
        }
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
    if (ok) {
        std::uint16_t date = 0;
        std::uint16_t time = 0;
        unix_to_dos(entry.mtime, date, time);
        m_dos.set_file_time(file.handle(), time, date);
    }
    if (file.close() != err::kNone && ok) {
        ok = false;
        why = "write failed (disk full?)";
    }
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

void Extraction::member(const SourceMember& entry) {
    const std::string& original = entry.path;
    if (!entry.refused.empty()) {
        refuse(original.empty() ? "?" : original, entry.refused);
        return;
    }
    if (entry.kind == MemberKind::Link) {
        refuse(original, "link");
        return;
    }
    if (entry.kind != MemberKind::File && entry.kind != MemberKind::Directory) {
        refuse(original, "not a file");
        return;
    }
    if (entry.kind == MemberKind::Directory && !m_options.keep_folders) {
        return; // "e" takes no folders
    }
    MemberPath path = map_member_path(original);
    path.changed = path.changed || entry.name_changed;
    if (path.verdict != NameVerdict::Ok) {
        refuse(original, verdict_text(path.verdict));
        return;
    }
    if (entry.kind == MemberKind::Directory) {
        if (m_options.keep_folders) {
            path.folders.push_back(path.name);
            std::string folder;
            if (!make_folders(path, folder)) {
                refuse(original, "cannot make the folder");
            }
        }
        return;
    }
    if (!m_options.keep_folders) {
        path.folders.clear();
    }
    std::string folder;
    if (!make_folders(path, folder)) {
        refuse(original, "cannot make the folder");
        return;
    }
    const std::string name = claim(folder, path.name, path.changed, original);
    const std::string target = join_path(folder, name);
    std::string shown = name;
    if (path.changed || name != path.name) {
        m_out.line("  " + original + " -> " + name);
    }
    if (m_options.newer_only) {
        platform::FileStatus status;
        if (m_dos.status(target.c_str(), status) == err::kNone &&
            (status.attributes & platform::attribute::kDirectory) == 0 &&
            dos_to_unix(status.date, status.time) >= entry.mtime) {
            ++m_skipped;
            m_out.line("S " + shown + "  not newer, skipped");
            return;
        }
    }
    if (write_member(entry, target, shown)) {
        ++m_extracted;
    } else {
        ++m_failed;
    }
}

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
    std::unique_ptr<MemberSource> source;
    std::string why;
    if (m_options.format == ArchiveFormat::Lzh) {
        source = std::make_unique<LzhSource>(file);
    } else {
        auto zip = std::make_unique<ZipSource>(file);
        if (!zip->open(why)) {
            m_out.line(archive_path + ": " + why);
            return 2;
        }
        source = std::move(zip);
    }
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
        m_out.line(archive_path + ": " + why);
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
