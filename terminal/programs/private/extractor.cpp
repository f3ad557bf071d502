#include "programs/extractor.h"

#include "common/ascii.h"
#include "platform/sjis.h"
#include "programs/member_names.h"
#include "programs/private/command_tail.h"
#include "programs/private/landing.h"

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
        : m_dos(dos), m_out(out), m_destination(std::move(destination)), m_options(options),
          m_landing(dos) {}

    std::uint8_t run(const std::string& archive_path);

private:
    void member(struct archive* a, struct archive_entry* entry);
    bool make_folders(const MemberPath& path, std::string& folder);
    Outcome write_member(struct archive* a, struct archive_entry* entry, const std::string& folder,
                         const Landing::Place& place, const std::string& shown);
    // A member of a known size up to kCheckedInMemory: read into m_data and
    // checked first, then written.
    Outcome write_checked(struct archive* a, struct archive_entry* entry, const std::string& folder,
                          const Landing::Place& place, const std::string& shown);
    bool read_whole(struct archive* a, std::uint64_t total, ProgressRow& row, std::string& why);
    // Writes m_data to a new file; a failed write or close removes it.
    bool write_file(const std::string& path, struct archive_entry* entry, std::string& why);
    void refuse(std::string_view name, std::string_view why);

    platform::Dos& m_dos;
    Console& m_out;
    std::string m_destination;
    ExtractOptions m_options;
    Landing m_landing;
    std::vector<std::uint8_t> m_data; // the member being checked, kept for the run
    std::set<std::string> m_folders;  // folders known to exist
    Tally m_tally;
};

void Extraction::refuse(std::string_view name, std::string_view why) {
    ++m_tally.failed;
    std::string s = "  ";
    s += platform::to_sjis(
        std::u8string_view(reinterpret_cast<const char8_t*>(name.data()), name.size()));
    s += ": refused (";
    s += why;
    s += ")";
    m_out.line(s);
}

bool Extraction::make_folders(const MemberPath& path, std::string& folder) {
    folder = m_destination;
    for (const auto& f : path.folders) {
        const std::string parent = folder;
        folder = join_path(folder, f);
        if (m_folders.count(sjis_upper(folder)) != 0) {
            continue;
        }
        if (!is_folder(m_dos, folder)) {
            if (m_dos.make_directory(folder.c_str()) != err::kNone) {
                return false;
            }
            m_landing.made_folder(parent, f);
        }
        m_folders.insert(sjis_upper(folder));
    }
    return true;
}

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
        if (static_cast<std::uint64_t>(offset) != m_data.size()) {
            why = "unexpected data layout"; // sparse members do not come from DOS archivers
            return false;
        }
        if (size > total - m_data.size()) {
            why = "size does not match"; // more than the header said: never past the limit
            return false;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(block);
        m_data.insert(m_data.end(), bytes, bytes + size);
        row.update(m_data.size());
    }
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
        unix_to_dos(archive_entry_mtime(entry), date, time);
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

Outcome Extraction::write_checked(struct archive* a, struct archive_entry* entry,
                                  const std::string& folder, const Landing::Place& place,
                                  const std::string& shown) {
    const auto total = static_cast<std::uint64_t>(archive_entry_size(entry));
    ProgressRow row(m_out, 'M', shown, total);
    row.update(0);
    std::string why;
    // Nothing is written before the member has been read whole and checked;
    // the name it is written under is free.
    if (!read_whole(a, total, row, why)) {
        row.finish_melted("failed: " + why);
        return Outcome::Failed;
    }
    if (const auto same = m_landing.already_there(folder, place, m_data)) {
        row.finish_melted(already_there_note(*same, shown));
        return Outcome::Skipped;
    }
    if (!write_file(join_path(folder, place.name), entry, why)) {
        row.finish_melted("failed: " + why);
        return Outcome::Failed;
    }
    m_landing.claim(folder, place.name, static_cast<std::uint32_t>(total));
    row.finish_melted(std::to_string(total) + " bytes  OK" + new_name_note(place));
    return Outcome::Written;
}

Outcome Extraction::write_member(struct archive* a, struct archive_entry* entry,
                                 const std::string& folder, const Landing::Place& place,
                                 const std::string& shown) {
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0 &&
        archive_entry_size(entry) <= static_cast<std::int64_t>(kCheckedInMemory)) {
        return write_checked(a, entry, folder, place, shown);
    }
    // Larger members are written under a temporary name and take the free
    // name once whole; DOS's rename never replaces a file.
    const std::string temp = m_landing.temporary(folder, place.name);
    DosFile file(m_dos);
    if (temp.empty() || file.create(temp) != err::kNone) {
        m_out.line("  " + shown + ": cannot create the file");
        return Outcome::Failed;
    }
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
        if (static_cast<std::uint64_t>(offset) != written) {
            ok = false; // sparse members do not come from DOS archivers
            why = "unexpected data layout";
            break;
        }
        const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(block), size);
        if (file.write(bytes) != err::kNone) {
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
    if (ok && written > UINT32_MAX) {
        ok = false;
        why = "too large for DOS";
    }
    if (ok) {
        std::uint16_t date = 0;
        std::uint16_t time = 0;
        unix_to_dos(archive_entry_mtime(entry), date, time);
        m_dos.set_file_time(file.handle(), time, date);
    }
    if (file.close() != err::kNone && ok) {
        ok = false;
        why = "write failed (disk full?)";
    }
    const auto size = static_cast<std::uint32_t>(written);
    if (ok) {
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
    m_landing.claim(folder, place.name, size);
    row.finish_melted(std::to_string(written) + " bytes  OK" + new_name_note(place));
    return Outcome::Written;
}

// The first element of a member's path that the store keeps for itself.
const std::string* store_element(const MemberPath& path) {
    for (const std::string& f : path.folders) {
        if (is_store_name(f)) {
            return &f;
        }
    }
    return is_store_name(path.name) ? &path.name : nullptr;
}

void Extraction::member(struct archive* a, struct archive_entry* entry) {
    const char* raw = archive_entry_pathname(entry);
    const std::string original = raw != nullptr ? raw : "";
    const auto type = archive_entry_filetype(entry);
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
    if (type == AE_IFDIR) {
        if (m_options.keep_folders) {
            path.folders.push_back(path.name);
            std::string folder;
            if (store_element(path) != nullptr) {
                refuse(original, kStoreNameNote);
            } else if (!make_folders(path, folder)) {
                refuse(original, "cannot make the folder");
            }
        }
        return;
    }
    if (!m_options.keep_folders) {
        path.folders.clear();
    }
    if (const std::string* own = store_element(path)) {
        // The store's own files (its lists of documents and addresses) are
        // never written from an archive; the rest goes on.
        ++m_tally.skipped;
        skip_row(m_out, *own, std::string(kStoreNameNote) + ", skipped");
        return;
    }
    std::string folder;
    if (!make_folders(path, folder)) {
        refuse(original, "cannot make the folder");
        return;
    }
    if (path.changed) {
        const auto sjis = utf8_to_cp932(original);
        m_out.line("  " + (sjis ? *sjis : std::string("?")) + " -> " + path.name);
    }
    const Landing::Place place = m_landing.place(folder, path.name);
    if (place.name.empty()) {
        refuse(original, "no free name is left for it");
        return;
    }
    if (m_options.newer_only && place.taken) {
        std::uint16_t date = 0;
        std::uint16_t time = 0;
        if (m_landing.file_time(folder, path.name, date, time) &&
            dos_to_unix(date, time) >= archive_entry_mtime(entry)) {
            ++m_tally.skipped;
            skip_row(m_out, path.name, "not newer, skipped");
            return;
        }
    }
    m_tally.add(write_member(a, entry, folder, place, path.name), place);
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
    ArchiveReader reader(file, m_options.format);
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
            member(reader.get(), entry);
            continue;
        }
        if (r == ARCHIVE_WARN) { // the header was read, but not all of it is trustworthy
            const char* raw = archive_entry_pathname(entry);
            refuse(raw != nullptr ? raw : "?", reader.error());
            continue;
        }
        m_out.line(archive_path + ": " + reader.error());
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
