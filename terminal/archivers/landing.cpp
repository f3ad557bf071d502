/*
 * Picks the name under which an archive member lands in a DOS folder and finds files already there
 * with the same contents. Each folder is listed once and kept under its upper-cased path; later
 * answers come from that listing, so claim, plan, made_folder and forget must keep it in step with
 * what is written or removed. The usual path starts at place, whose `tried` names then feed the
 * searches for an identical file or an identical planned member. The end of the code counts
 * outcomes and words the rows that report them.
 */
#include "archivers/private/landing.h"

#include "archivers/dos_io.h"
#include "archivers/member_names.h"
#include "archivers/private/command_tail.h"
#include "common/ascii.h"
#include "lh5/crc16.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace terminal::archivers {

namespace {

namespace err = platform::dos_error;

// same_files sizes its second buffer by this too, so a block handed out by each_block fits there
// whole.
constexpr std::size_t kBlock = 0x8000;
// "~999999" leaves one byte of the name's own.
constexpr unsigned kMostVariants = 999999;

// Calls `use` with each block of the file; false when it cannot be read or
// `use` says stop.
template <class Use>
bool each_block(platform::Dos& dos, const std::string& path, Use use) {
    DosFile file(dos);
    if (file.open(path, platform::open_mode::kRead) != err::kNone) {
        return false;
    }
    // A short read ends the loop without another call: 0x8001 bytes take two reads, while exactly
    // 0x8000 take a second one that returns nothing. For an empty file `use` is not called and the
    // result is true.
    std::vector<std::uint8_t> block(kBlock);
    for (;;) {
        std::size_t done = 0;
        if (file.read(block.data(), block.size(), done) != err::kNone) {
            return false;
        }
        if (done == 0) {
            return true;
        }
        if (!use(std::span<const std::uint8_t>(block.data(), done))) {
            return false;
        }
        if (done < block.size()) {
            return true;
        }
    }
}

bool same_as_memory(platform::Dos& dos, const std::string& path,
                    std::span<const std::uint8_t> data) {
    std::size_t at = 0;
    const bool read = each_block(dos, path, [&](std::span<const std::uint8_t> block) {
        // `at` never passes data.size(), so the subtraction cannot wrap. Testing the length first
        // keeps memcmp inside `data` when the file is the longer one.
        if (block.size() > data.size() - at ||
            std::memcmp(block.data(), data.data() + at, block.size()) != 0) {
            return false;
        }
        at += block.size();
        return true;
    });
    // A file that is only the beginning of `data` matches in every block; the total tells it
    // apart.
    return read && at == data.size();
}

// Reads `b` in step with `a`, asking for just as many bytes as the block from `a` holds; a shorter
// `b` fails on the count.
bool same_files(platform::Dos& dos, const std::string& a, const std::string& b) {
    DosFile other(dos);
    if (other.open(b, platform::open_mode::kRead) != err::kNone) {
        return false;
    }
    std::vector<std::uint8_t> theirs(kBlock);
    const bool read = each_block(dos, a, [&](std::span<const std::uint8_t> block) {
        std::size_t done = 0;
        return other.read(theirs.data(), block.size(), done) == err::kNone &&
               done == block.size() && std::memcmp(block.data(), theirs.data(), done) == 0;
    });
    // All of `a` has matched by now, but `b` may go on: one more byte read from it means the files
    // differ.
    std::size_t more = 0;
    return read && other.read(theirs.data(), 1, more) == err::kNone && more == 0;
}

// The CRC of a file's bytes, nullopt when it cannot be read.
std::optional<std::uint16_t> file_crc(platform::Dos& dos, const std::string& path) {
    // Each block continues the CRC of the one before, so the block size does not affect the
    // result. An empty file gives 0.
    std::uint16_t crc = 0;
    if (!each_block(dos, path, [&](std::span<const std::uint8_t> b) {
            crc = lh5::crc16(b, crc);
            return true;
        })) {
        return std::nullopt;
    }
    return crc;
}

} // namespace

// The entry is made before the search, so a folder that cannot be listed is kept as an empty one
// and not searched again.
Landing::Folder& Landing::listing(const std::string& folder) {
    const std::string key = sjis_upper(folder);
    const auto found = m_folders.find(key);
    if (found != m_folders.end()) {
        return found->second;
    }
    Folder& f = m_folders[key];
    // Everything counts as taken: hidden, system and read-only files, and
    // folders.
    constexpr std::uint8_t kAll = platform::attribute::kReadOnly | platform::attribute::kHidden |
                                  platform::attribute::kSystem | platform::attribute::kDirectory |
                                  platform::attribute::kArchive;
    platform::FindData data;
    const std::string pattern = join_path(folder, "*.*");
    for (std::uint16_t r = m_dos.find_first(pattern.c_str(), kAll, data); r == err::kNone;
         r = m_dos.find_next(data)) {
        // Upper-cased names are the keys throughout, which makes lookups blind to case; every
        // lookup has to convert its name the same way.
        const std::string name = sjis_upper(data.name);
        if (name == "." || name == "..") {
            continue;
        }
        Entry& e = f.names[name];
        e.folder = (data.attributes & platform::attribute::kDirectory) != 0;
        e.size = data.size;
        e.date = data.date;
        e.time = data.time;
    }
    return f;
}

// Tries the name itself, then its numbered variants from 1 up. If the name and variant 1 are files
// and variant 2 is free, `tried` holds the first two, `name` is variant 2 and `taken` is true. The
// chosen name is not entered in the listing: until it is claimed, planned or present on disk, the
// next call returns it again. When every variant is taken, `name` is left unset.
Landing::Place Landing::place(const std::string& folder, const std::string& name) {
    Folder& f = listing(folder);
    Place p;
    for (unsigned n = 0; n <= kMostVariants; ++n) {
        const std::string candidate = n == 0 ? name : numbered_variant(name, n);
        auto it = f.names.find(sjis_upper(candidate));
        if (it == f.names.end()) {
            // The listing is not all that stands between a member and an
            // existing file: DOS has the last word on a name being free.
            platform::FileStatus status;
            if (m_dos.status(join_path(folder, candidate).c_str(), status) != err::kNone) {
                p.name = candidate;
                return p;
            }
            // Remembered, so the next call finds the name in the listing without asking DOS.
            Entry& e = f.names[sjis_upper(candidate)];
            e.folder = (status.attributes & platform::attribute::kDirectory) != 0;
            e.size = status.size;
            e.date = status.date;
            e.time = status.time;
            it = f.names.find(sjis_upper(candidate));
        }
        p.taken = true;
        // A folder blocks the name but can never be the member's double, so it stays out of
        // `tried`. Planned members do go in.
        if (!it->second.folder) {
            p.tried.push_back(candidate);
        }
    }
    return p;
}

// The CRC is kept in the entry, so a file is read for it once however many members are compared
// with it. A failed read is not kept and is tried again next time.
std::optional<std::uint16_t> Landing::crc_of(const std::string& folder, const std::string& name,
                                             Entry& entry) {
    if (!entry.crc) {
        entry.crc = file_crc(m_dos, join_path(folder, name));
    }
    return entry.crc;
}

// Tests go from cheap to dear: size from the listing, then CRC, then the bytes themselves. Planned
// entries are passed over here; planned_same matches those by size and digest.
template <class Crc, class Same>
std::optional<std::string> Landing::find_same(const std::string& folder, const Place& place,
                                              std::uint32_t size, Crc member_crc, Same same) {
    Folder& f = listing(folder);
    std::optional<std::uint16_t> crc;
    for (const std::string& name : place.tried) {
        const auto it = f.names.find(sjis_upper(name));
        if (it == f.names.end() || it->second.folder || it->second.planned ||
            it->second.size != size) {
            continue;
        }
        // The CRCs sort out most files of the same size without reading
        // both again.
        if (!crc) {
            // Worked out at the first file of equal size, and kept for the rest; with no such file
            // the member is not read at all. If it fails, no other name could match either, so the
            // search ends.
            crc = member_crc();
            if (!crc) {
                return std::nullopt;
            }
        }
        const auto theirs = crc_of(folder, name, it->second);
        // Different contents can share a 16-bit CRC, so only the comparison of bytes settles it.
        if (theirs && *theirs == *crc && same(join_path(folder, name))) {
            return name;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Landing::already_there(const std::string& folder, const Place& place,
                                                  std::span<const std::uint8_t> data) {
    // find_same takes a 32-bit size: without this check, data of 4 GiB and 5 bytes would be looked
    // up as 5 bytes.
    if (place.tried.empty() || data.size() > UINT32_MAX) {
        return std::nullopt;
    }
    return find_same(
        folder, place, static_cast<std::uint32_t>(data.size()),
        [&] { return std::optional<std::uint16_t>(lh5::crc16(data)); },
        [&](const std::string& path) { return same_as_memory(m_dos, path, data); });
}

// For a member whose bytes are in a file at `path`; `size` has to be that file's length, since it
// alone selects the candidates.
std::optional<std::string> Landing::already_there(const std::string& folder, const Place& place,
                                                  const std::string& path, std::uint32_t size) {
    if (place.tried.empty()) {
        return std::nullopt;
    }
    return find_same(
        folder, place, size, [&] { return file_crc(m_dos, path); },
        [&](const std::string& other) { return same_files(m_dos, path, other); });
}

// With no size given, every file in `tried` that is not merely planned qualifies. Names come back
// spelled and ordered as in `tried`.
std::vector<std::string> Landing::files_of_size(const std::string& folder, const Place& place,
                                                std::optional<std::uint64_t> size) {
    Folder& f = listing(folder);
    std::vector<std::string> out;
    for (const std::string& name : place.tried) {
        const auto it = f.names.find(sjis_upper(name));
        if (it != f.names.end() && !it->second.folder && !it->second.planned &&
            (!size || it->second.size == *size)) {
            out.push_back(name);
        }
    }
    return out;
}

// Resets whatever the listing held under this name. A listing the new folder already has is left
// as it is, because try_emplace does not overwrite.
void Landing::made_folder(const std::string& parent, const std::string& name) {
    Entry& e = listing(parent).names[sjis_upper(name)];
    e = Entry{};
    e.folder = true;
    // A folder just made holds nothing: no need to list it when a member
    // goes into it.
    m_folders.try_emplace(sjis_upper(join_path(parent, name)));
}

void Landing::forget(const std::string& parent, const std::string& name) {
    listing(parent).names.erase(sjis_upper(name));
}

// Starting from a fresh Entry drops the old CRC and the planned mark, so a later comparison reads
// the new file rather than trusting the old one's CRC.
void Landing::claim(const std::string& folder, const std::string& name, std::uint32_t size) {
    Entry& e = listing(folder).names[sjis_upper(name)];
    e = Entry{};
    e.size = size;
}
// Like claim, but the entry stands for a member not yet compared as a file: it takes the name in
// place, while the searches that read files leave it out.
void Landing::plan(const std::string& folder, const std::string& name, std::uint32_t size,
                   std::optional<std::uint32_t> digest) {
    Entry& e = listing(folder).names[sjis_upper(name)];
    e = Entry{};
    e.size = size;
    e.planned = true;
    e.digest = digest;
}

// Both size and digest must be known. Two empty optionals compare equal, so without the test of
// `digest` two members lacking one would pass as the same.
bool Landing::planned_same(const std::string& folder, const std::string& name,
                           std::optional<std::uint64_t> size, std::optional<std::uint32_t> digest) {
    Folder& f = listing(folder);
    const auto it = f.names.find(sjis_upper(name));
    return it != f.names.end() && it->second.planned && size && it->second.size == *size &&
           digest && it->second.digest == digest;
}

// Follows the order of `tried`, so the earliest name wins whether it is planned or a file.
// `files_same` is compared exactly, case included, and needs the spelling used in `tried`.
std::optional<std::string> Landing::first_same(const std::string& folder, const Place& place,
                                               std::optional<std::uint64_t> size,
                                               std::optional<std::uint32_t> digest,
                                               const std::vector<std::string>& files_same) {
    for (const std::string& name : place.tried) {
        if (planned_same(folder, name, size, digest) ||
            std::find(files_same.begin(), files_same.end(), name) != files_same.end()) {
            return name;
        }
    }
    return std::nullopt;
}

// Reuses the folder's last temporary name while it is neither listed nor the one to avoid. The
// name is not entered in the listing, so calls in a row can return the same path: one temporary
// per folder at a time. An empty string means that all candidates were taken.
std::string Landing::temporary(const std::string& folder, const std::string& avoid) {
    Folder& f = listing(folder);
    const std::string avoided = sjis_upper(avoid);
    if (!f.temp.empty() && f.names.count(f.temp) == 0 && f.temp != avoided) {
        return join_path(folder, f.temp);
    }
    for (unsigned n = 0; n < kWorkTemporaries; ++n) {
        const std::string name = work_temporary_name(n);
        const std::string path = join_path(folder, name);
        // The name is looked up as it comes, so work_temporary_name must give it in the upper-case
        // form of the keys.
        if (f.names.count(name) == 0 && name != avoided && !file_exists(m_dos, path)) {
            f.temp = name;
            return path;
        }
    }
    return {};
}

// True when the file on disk is as recent as `mtime` or more so; equal times count. A missing name
// or a folder gives false.
bool Landing::not_newer(const std::string& folder, const std::string& name, std::time_t mtime) {
    Folder& f = listing(folder);
    const auto it = f.names.find(sjis_upper(name));
    return it != f.names.end() && !it->second.folder &&
           dos_to_unix(it->second.date, it->second.time) >= mtime;
}

void Tally::add(Outcome outcome, const Landing::Place& place) {
    switch (outcome) {
    case Outcome::Written:
        ++written;
        // Counted only for written members, so `renamed` never exceeds `written`, as the summary's
        // "of them" requires.
        renamed += place.taken ? 1U : 0U;
        break;
    case Outcome::Skipped:
        ++skipped;
        break;
    case Outcome::Failed:
        ++failed;
        break;
    }
}

// Five written, two of them renamed, and one skipped with the verb "extracted" give "  5 file(s)
// extracted, 2 of them under new names, 1 skipped". Zero counts are left out, except the first.
std::string Tally::summary(std::string_view verb) const {
    std::string s = "  " + std::to_string(written) + " file(s) " + std::string(verb);
    if (renamed != 0) {
        s += ", " + std::to_string(renamed) + " of them under new names";
    }
    if (skipped != 0) {
        s += ", " + std::to_string(skipped) + " skipped";
    }
    if (failed != 0) {
        s += ", " + std::to_string(failed) + " failed";
    }
    return s;
}

void skip_row(Console& out, std::string_view name, std::string_view why) {
    // Laid out as a finished extraction row; a row beginning with a letter
    // would fold into the next one on the console and never be read.
    std::string s = "  ";
    s += name;
    // Two blanks and the 12 characters of a full 8.3 name make 14 columns. A longer name is not
    // cut; it pushes the reason to the right.
    if (s.size() < 14) {
        s.resize(14, ' ');
    }
    s += ' ';
    s += why;
    out.line(s);
}

std::string already_there_note(std::string_view same, std::string_view own) {
    std::string s = "already there";
    // Names differing only in case count as one, so the other name is shown only when it tells the
    // user something.
    if (sjis_upper(same) != sjis_upper(own)) {
        s += " as ";
        s += same;
    }
    return s + ", skipped";
}

std::string new_name_note(const Landing::Place& place) {
    return place.taken ? "  as " + place.name + " (the name was taken)" : std::string();
}

} // namespace terminal::archivers
