// The calls on names: delete, rename, attributes, status, find first and
// next with DOS attribute masks, make and remove folder.

#include "common/dos_devices.h"
#include "dos/name_rules.h"
#include "dos/private/state.h"

#include <algorithm>
#include <cstring>

namespace terminal {

namespace err = platform::dos_error;
namespace attr = platform::attribute;

namespace {

// Calls that take a name work it out to a drive and a list of path parts, ask the state's guard
// whether the drive can be used, and pass the parts to that drive's host. Where the disk space
// changes, the drive's usage is updated after the host has succeeded. A search is a snapshot:
// find_first collects the matches, keeps them in the shared state under an id and writes that id
// into the caller's FindData, from which find_next picks it up. The caller must therefore keep the
// reserved bytes unchanged between the two calls.
constexpr std::uint16_t kNotSameDevice = 17;
constexpr std::size_t kLiveSearches = 32;
constexpr std::uint8_t kSearchMagic[4] = {'Z', 'V', 'F', 'S'};

// An entry is left out if it has a hidden, system or directory bit that the mask lacks. A hidden
// folder searched with only the hidden bit is left out, because its directory bit remains after
// the masking. Read-only and archive bits play no part, so plain files are listed under every
// mask.
bool hidden_by_mask(std::uint8_t attributes, std::uint8_t mask) {
    const auto special =
        static_cast<std::uint8_t>(attr::kHidden | attr::kSystem | attr::kDirectory);
    return (attributes & special & ~mask) != 0;
}

// The size DOS lists: none for a folder, at most what 32 bits hold.
std::uint32_t dos_size(const dos::Info& info) {
    // The clamp has to come before the cast: a size of 0x100000000 would otherwise be cut to 0.
    return info.folder ? 0
                       : static_cast<std::uint32_t>(std::min<std::uint64_t>(info.size, 0xFFFFFFFF));
}

void fill_find(platform::FindData& data, const std::string& name, std::uint8_t attributes,
               const dos::Info& info) {
    data.attributes = attributes;
    data.time = info.time;
    data.date = info.date;
    data.size = dos_size(info);
    // Clearing the whole field first ends the name with a zero byte, since at most one byte less
    // than the field is copied, and leaves no stray bytes behind a short name.
    std::memset(data.name, 0, sizeof(data.name));
    std::memcpy(data.name, name.data(), std::min(name.size(), sizeof(data.name) - 1));
}

} // namespace

std::uint16_t DosMachine::remove(const char* path) {
    State& s = *m_state;
    s.observe(DosCall::Any, path);
    DosPath p;
    if (const std::uint16_t e = s.locate(DosCall::Any, path, true, err::kAccessDenied, p);
        e != err::kNone) {
        return e;
    }
    dos::Info removed;
    // The host reports the entry as it was before the delete, because its size is needed below and
    // can no longer be asked for afterwards.
    if (const std::uint16_t e = s.host(p.drive).remove(p.parts, removed); e != err::kNone) {
        return e;
    }
    s.add_usage(p.drive, -static_cast<std::int64_t>(s.clusters_of(p.drive, removed.size)));
    return err::kNone;
}

// Both names are parsed before they are compared, so a malformed name is reported ahead of a drive
// mismatch, and a mismatch ahead of a root or device name.
std::uint16_t DosMachine::rename(const char* from, const char* to) {
    State& s = *m_state;
    s.observe(DosCall::Any, from);
    DosPath a;
    DosPath b;
    if (const std::uint16_t e = s.parse(from, a, false); e != err::kNone) {
        return e;
    }
    if (const std::uint16_t e = s.parse(to, b, false); e != err::kNone) {
        return e;
    }
    if (a.drive != b.drive) {
        return kNotSameDevice;
    }
    if (a.parts.empty() || b.parts.empty() || is_dos_device_name(b.parts.back()) ||
        is_dos_device_name(a.parts.back())) {
        return err::kAccessDenied;
    }
    if (const std::uint16_t e = s.guard(DosCall::Any, a.drive, true); e != err::kNone) {
        return e;
    }
    const std::vector<std::string>& cwd = s.drives[static_cast<std::size_t>(a.drive)].cwd;
    // This tests whether the old name is a leading part of the current folder. With A\B\C current,
    // renaming A\B is refused: 3 parts against 2, and the first two agree. The size test comes
    // first because std::equal would otherwise read past the end of a shorter cwd.
    if (cwd.size() >= a.parts.size() && std::equal(a.parts.begin(), a.parts.end(), cwd.begin())) {
        return err::kAccessDenied; // the current folder of its drive (or one holding it)
    }
    return s.host(a.drive).rename(a.parts, b.parts);
}

std::uint16_t DosMachine::get_attributes(const char* path, std::uint8_t& attributes) {
    State& s = *m_state;
    s.observe(DosCall::Any, path);
    DosPath p;
    if (const std::uint16_t e = s.locate(DosCall::Any, path, false, err::kFileNotFound, p);
        e != err::kNone) {
        return e;
    }
    dos::Info info;
    if (const std::uint16_t e = s.host(p.drive).stat(p.parts, info); e != err::kNone) {
        return e;
    }
    attributes = info.attributes;
    return err::kNone;
}

std::uint16_t DosMachine::set_attributes(const char* path, std::uint8_t attributes) {
    State& s = *m_state;
    s.observe(DosCall::Any, path);
    // The bits are judged before the path, so a forbidden bit is reported even when the name does
    // not exist.
    if ((attributes & (attr::kDirectory | attr::kVolume)) != 0) {
        return err::kAccessDenied;
    }
    DosPath p;
    if (const std::uint16_t e = s.locate(DosCall::Any, path, true, err::kFileNotFound, p);
        e != err::kNone) {
        return e;
    }
    return s.host(p.drive).set_attributes(p.parts, attributes);
}

std::uint16_t DosMachine::status(const char* path, platform::FileStatus& status) {
    State& s = *m_state;
    s.observe(DosCall::Any, path);
    DosPath p;
    if (const std::uint16_t e = s.parse(path, p, false); e != err::kNone) {
        return e;
    }
    // The root has no parts, so the empty test must precede back(). The root itself goes on to the
    // host's stat.
    if (!p.parts.empty() && is_dos_device_name(p.parts.back())) {
        return err::kFileNotFound;
    }
    if (const std::uint16_t e = s.guard(DosCall::Any, p.drive, false); e != err::kNone) {
        return e;
    }
    dos::Info info;
    if (const std::uint16_t e = s.host(p.drive).stat(p.parts, info); e != err::kNone) {
        return e;
    }
    status.attributes = info.attributes;
    status.size = dos_size(info);
    status.time = info.time;
    status.date = info.date;
    return err::kNone;
}

// Builds the complete result list, stores it, and lets find_next deliver the first entry, so first
// and later entries are filled in by the same code.
std::uint16_t DosMachine::find_first(const char* pattern, std::uint8_t attributes,
                                     platform::FindData& data) {
    State& s = *m_state;
    s.observe(DosCall::Any, pattern);
    DosPath p;
    if (const std::uint16_t e = s.parse(pattern, p, true); e != err::kNone) {
        return e;
    }
    if (p.parts.empty()) {
        return err::kPathNotFound;
    }
    if (const std::uint16_t e = s.guard(DosCall::Any, p.drive, false); e != err::kNone) {
        return e;
    }
    // Pattern and names are compared in the same FCB form. The lambda below refers to this local,
    // so it must not be kept beyond this call.
    const dos_names::Fcb wanted = dos_names::fcb_form(p.parts.back());
    const dos::Path folder(p.parts.begin(), p.parts.end() - 1);
    std::vector<dos::Listed> listed;
    const auto matches = [&wanted](const std::string& name) {
        return dos_names::fcb_match(wanted, dos_names::fcb_form(name));
    };
    const std::string& last = p.parts.back();
    // Without a wildcard the host is asked for the one name through list_named, and the match
    // function is not used for the listing.
    const bool exact = last.find_first_of("*?") == std::string::npos;
    if (const std::uint16_t e = exact ? s.host(p.drive).list_named(folder, last, listed)
                                      : s.host(p.drive).list(folder, matches, listed);
        e != err::kNone) {
        return e;
    }
    // This test follows the listing, so a bad folder is still reported as such. It applies to the
    // volume bit alone; combined with other bits the search goes on.
    if (attributes == attr::kVolume) {
        return err::kNoMoreFiles; // the drives carry no volume labels
    }
    Search search;
    search.id = s.next_search++;
    search.drive = p.drive;
    // A pattern in the root is a single part, so it gets no dot entries; A\*.* has two parts and
    // can. They must also match the pattern and be asked for by the directory bit.
    if (p.parts.size() > 1 && (attributes & attr::kDirectory) != 0) {
        // A sub-folder lists itself and its parent first, as on a FAT disk.
        dos::Info self;
        s.host(p.drive).stat(folder, self);
        for (const char* dots : {".", ".."}) {
            if (matches(dots)) {
                platform::FindData d;
                fill_find(d, dots, attr::kDirectory, self);
                search.entries.push_back(d);
            }
        }
    }
    for (const dos::Listed& e : listed) {
        if (hidden_by_mask(e.info.attributes, attributes)) {
            continue;
        }
        platform::FindData d;
        fill_find(d, e.name, e.info.attributes, e.info);
        search.entries.push_back(d);
    }
    // An empty search is never stored. Every stored search thus has at least one entry left, which
    // is what lets find_next index without a check.
    if (search.entries.empty()) {
        return err::kNoMoreFiles;
    }
    // The reserved bytes must be complete before the call to find_next below, which reads the
    // magic and the id from them.
    std::memset(data.reserved, 0, sizeof(data.reserved));
    std::memcpy(data.reserved, kSearchMagic, sizeof(kSearchMagic));
    // The id follows the four magic bytes. find_next reads it back as 32 bits, so the field in
    // Search has to keep that width.
    std::memcpy(data.reserved + 4, &search.id, sizeof(search.id));
    if (s.searches.size() >= kLiveSearches) {
        // New searches go to the back, so the front is the oldest. With 32 stored, the next one
        // drops it, and a later find_next for the dropped id answers that there are no more files.
        s.searches.erase(s.searches.begin()); // DOS never ends a search; forget the oldest
    }
    s.searches.push_back(std::move(search));
    return find_next(data);
}

std::uint16_t DosMachine::find_next(platform::FindData& data) {
    State& s = *m_state;
    if (std::memcmp(data.reserved, kSearchMagic, sizeof(kSearchMagic)) != 0) {
        return err::kNoMoreFiles;
    }
    std::uint32_t id = 0;
    std::memcpy(&id, data.reserved + 4, sizeof(id));
    const auto it = std::find_if(s.searches.begin(), s.searches.end(),
                                 [id](const Search& x) { return x.id == id; });
    if (it == s.searches.end()) {
        return err::kNoMoreFiles;
    }
    // The drive is checked again at every step. On an error the position has not moved, so a
    // repeated call gets the same entry.
    if (const std::uint16_t e = s.guard(DosCall::Any, it->drive, false); e != err::kNone) {
        return e;
    }
    // This is a reference into the stored search, so everything must be copied out before the
    // erase below.
    const platform::FindData& next = it->entries[it->next++];
    // The fields are copied one by one to leave data.reserved alone; assigning the whole struct
    // would overwrite the search id.
    data.attributes = next.attributes;
    data.time = next.time;
    data.date = next.date;
    data.size = next.size;
    std::memcpy(data.name, next.name, sizeof(data.name));
    // The search goes away along with its last entry. With three matches the third call erases it,
    // and the fourth finds no id and reports no more files.
    if (it->next >= it->entries.size()) {
        s.searches.erase(it);
    }
    return err::kNone;
}

std::uint16_t DosMachine::make_directory(const char* path) {
    State& s = *m_state;
    s.observe(DosCall::Any, path);
    DosPath p;
    if (const std::uint16_t e = s.locate(DosCall::Any, path, true, err::kAccessDenied, p);
        e != err::kNone) {
        return e;
    }
    dos::Host& host = s.host(p.drive);
    dos::Info info;
    const std::uint16_t found = host.stat(p.parts, info);
    // Only "file not found" means the name is free to use. Other errors, such as a missing parent
    // folder, go back to the caller as they are.
    if (found != err::kNone && found != err::kFileNotFound) {
        return found;
    }
    if (found == err::kNone || s.available_clusters(p.drive) == 0) {
        return err::kAccessDenied;
    }
    if (const std::uint16_t e = host.make_folder(p.parts); e != err::kNone) {
        return e;
    }
    // A new folder is booked as one cluster, matching the test above for at least one available.
    s.add_usage(p.drive, 1);
    return err::kNone;
}

std::uint16_t DosMachine::remove_directory(const char* path) {
    State& s = *m_state;
    s.observe(DosCall::Any, path);
    DosPath p;
    if (const std::uint16_t e = s.parse(path, p, false); e != err::kNone) {
        return e;
    }
    if (p.parts.empty()) {
        return err::kAccessDenied;
    }
    if (const std::uint16_t e = s.guard(DosCall::Any, p.drive, true); e != err::kNone) {
        return e;
    }
    dos::Host& host = s.host(p.drive);
    dos::Info info;
    // A missing name and a name that belongs to a file both become "path not found"; other host
    // errors pass through.
    if (const std::uint16_t e = host.stat(p.parts, info); e != err::kNone || !info.folder) {
        return e == err::kNone || e == err::kFileNotFound ? err::kPathNotFound : e;
    }
    const std::vector<std::string>& cwd = s.drives[static_cast<std::size_t>(p.drive)].cwd;
    if (cwd.size() >= p.parts.size() && std::equal(p.parts.begin(), p.parts.end(), cwd.begin())) {
        return err::kAccessDenied; // the current folder of its drive (or inside it)
    }
    if (const std::uint16_t e = host.remove_folder(p.parts); e != err::kNone) {
        return e;
    }
    // The host does not say how many clusters the folder held, so the usage figure is dropped
    // instead of being reduced.
    s.forget_usage(p.drive);
    return err::kNone;
}

} // namespace terminal
