// The calls on names: delete, rename, attributes, status, find first and
// next with DOS attribute masks, make and remove folder.

#include "common/dos_devices.h"
#include "dos/private/name_rules.h"
#include "dos/private/state.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace terminal {

namespace err = platform::dos_error;
namespace attr = platform::attribute;

namespace {

constexpr std::uint16_t kNotSameDevice = 17;
constexpr std::size_t kLiveSearches = 32;
constexpr std::uint8_t kSearchMagic[4] = {'Z', 'V', 'F', 'S'};

std::uint8_t attributes_of(const struct stat& st, int dir_fd, const std::string& name,
                           bool fallback) {
    std::uint8_t a = S_ISDIR(st.st_mode) ? attr::kDirectory : attr::kNormal;
    if ((st.st_mode & S_IWUSR) == 0) {
        a |= attr::kReadOnly;
    }
    return static_cast<std::uint8_t>(a | host::stored_bits(dir_fd, name, fallback));
}

// chmod through a descriptor that names the entry itself, never a link.
bool set_read_only(int dir_fd, const std::string& name, bool on) {
    host::Fd fd(openat(dir_fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        return false;
    }
    const mode_t mode = on ? (st.st_mode & ~static_cast<mode_t>(0222)) : (st.st_mode | S_IWUSR);
    const std::string path = "/proc/self/fd/" + std::to_string(fd.get());
    return ::chmod(path.c_str(), mode & 07777) == 0;
}

bool hidden_by_mask(std::uint8_t attributes, std::uint8_t mask) {
    const auto special =
        static_cast<std::uint8_t>(attr::kHidden | attr::kSystem | attr::kDirectory);
    return (attributes & special & ~mask) != 0;
}

// The size DOS lists: none for a folder, at most what 32 bits hold.
std::uint32_t dos_size(const struct stat& st) {
    return S_ISDIR(st.st_mode)
               ? 0
               : static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
}

void fill_find(platform::FindData& data, const std::string& name, std::uint8_t attributes,
               const struct stat& st) {
    data.attributes = attributes;
    host::dos_time(st.st_mtime, data.time, data.date);
    data.size = dos_size(st);
    std::memset(data.name, 0, sizeof(data.name));
    std::memcpy(data.name, name.data(), std::min(name.size(), sizeof(data.name) - 1));
}

} // namespace

std::uint16_t DosMachine::remove(const char* path) {
    State& s = *m_state;
    s.observe(DosCall::Any, path);
    DosPath p;
    Place place;
    if (const std::uint16_t e = s.locate(DosCall::Any, path, true, err::kAccessDenied, p, place);
        e != err::kNone) {
        return e;
    }
    if (!place.exists) {
        return err::kFileNotFound;
    }
    if (S_ISDIR(place.st.st_mode) || (place.st.st_mode & S_IWUSR) == 0) {
        return err::kAccessDenied;
    }
    if (unlinkat(place.dir.get(), place.host_name.c_str(), 0) != 0) {
        return err::kAccessDenied;
    }
    s.add_usage(p.drive, -static_cast<std::int64_t>(
                             s.clusters_of(p.drive, static_cast<std::uint64_t>(place.st.st_size))));
    if (!place.dir.folder()->bare()) {
        host::drop_bits(place.dir.get(), place.host_name, s.attribute_fallback);
    }
    return err::kNone;
}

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
    Place source;
    if (const std::uint16_t e = s.guarded_place(DosCall::Any, a, true, source); e != err::kNone) {
        return e;
    }
    if (!source.exists) {
        return err::kFileNotFound;
    }
    Place target;
    if (const std::uint16_t e = s.place(b, target, true); e != err::kNone) {
        return e;
    }
    if (target.exists) {
        return err::kAccessDenied;
    }
    if (renameat2(source.dir.get(), source.host_name.c_str(), target.dir.get(),
                  target.host_name.c_str(), RENAME_NOREPLACE) != 0) {
        return err::kAccessDenied;
    }
    if (!source.dir.folder()->bare()) {
        host::move_bits(source.dir.get(), source.host_name, target.dir.get(), target.host_name,
                        s.attribute_fallback);
    }
    return err::kNone;
}

std::uint16_t DosMachine::get_attributes(const char* path, std::uint8_t& attributes) {
    State& s = *m_state;
    s.observe(DosCall::Any, path);
    DosPath p;
    Place place;
    if (const std::uint16_t e = s.locate(DosCall::Any, path, false, err::kFileNotFound, p, place);
        e != err::kNone) {
        return e;
    }
    if (!place.exists) {
        return err::kFileNotFound;
    }
    attributes = attributes_of(place.st, place.dir.get(), place.host_name, s.attribute_fallback);
    return err::kNone;
}

std::uint16_t DosMachine::set_attributes(const char* path, std::uint8_t attributes) {
    State& s = *m_state;
    s.observe(DosCall::Any, path);
    if ((attributes & (attr::kDirectory | attr::kVolume)) != 0) {
        return err::kAccessDenied;
    }
    DosPath p;
    Place place;
    if (const std::uint16_t e = s.locate(DosCall::Any, path, true, err::kFileNotFound, p, place);
        e != err::kNone) {
        return e;
    }
    if (!place.exists) {
        return err::kFileNotFound;
    }
    const bool read_only = (attributes & attr::kReadOnly) != 0;
    if (!set_read_only(place.dir.get(), place.host_name, read_only) ||
        !host::store_bits(place.dir.get(), place.host_name, attributes, s.attribute_fallback)) {
        return err::kAccessDenied;
    }
    return err::kNone;
}

std::uint16_t DosMachine::status(const char* path, platform::FileStatus& status) {
    State& s = *m_state;
    s.observe(DosCall::Any, path);
    DosPath p;
    if (const std::uint16_t e = s.parse(path, p, false); e != err::kNone) {
        return e;
    }
    if (!p.parts.empty() && is_dos_device_name(p.parts.back())) {
        return err::kFileNotFound;
    }
    if (const std::uint16_t e = s.guard(DosCall::Any, p.drive, false); e != err::kNone) {
        return e;
    }
    struct stat st {};
    if (p.parts.empty()) {
        host::Fd root;
        if (const std::uint16_t e = s.open_root(p.drive, root); e != err::kNone) {
            return e;
        }
        fstat(root.get(), &st);
        status = platform::FileStatus{attr::kDirectory, 0, 0, 0};
        host::dos_time(st.st_mtime, status.time, status.date);
        return err::kNone;
    }
    Place place;
    if (const std::uint16_t e = s.place(p, place); e != err::kNone) {
        return e;
    }
    if (!place.exists) {
        return err::kFileNotFound;
    }
    status.attributes =
        attributes_of(place.st, place.dir.get(), place.host_name, s.attribute_fallback);
    status.size = dos_size(place.st);
    host::dos_time(place.st.st_mtime, status.time, status.date);
    return err::kNone;
}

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
    Dir dir;
    if (const std::uint16_t e = s.open_folder(p, p.parts.size() - 1, dir); e != err::kNone) {
        return e;
    }
    if (attributes == attr::kVolume) {
        return err::kNoMoreFiles; // the drives carry no volume labels
    }
    const dos_names::Fcb wanted = dos_names::fcb_form(p.parts.back());
    Search search;
    search.id = s.next_search++;
    search.drive = p.drive;
    if (p.parts.size() > 1 && (attributes & attr::kDirectory) != 0) {
        // A sub-folder lists itself and its parent first, as on a FAT disk.
        struct stat st {};
        fstat(dir.get(), &st);
        for (const char* dots : {".", ".."}) {
            if (dos_names::fcb_match(wanted, dos_names::fcb_form(dots))) {
                platform::FindData d;
                fill_find(d, dots, attr::kDirectory, st);
                search.entries.push_back(d);
            }
        }
    }
    std::set<std::string> seen;
    for (const host::Entry& e : host::list(dir.get())) {
        const std::optional<std::string> name = s.dos_name_of(e.name);
        if (!name || !dos_names::fcb_match(wanted, dos_names::fcb_form(*name)) ||
            !seen.insert(*name).second) {
            continue;
        }
        const std::uint8_t a = attributes_of(e.st, dir.get(), e.name, s.attribute_fallback);
        if (hidden_by_mask(a, attributes)) {
            continue;
        }
        platform::FindData d;
        fill_find(d, *name, a, e.st);
        search.entries.push_back(d);
    }
    if (search.entries.empty()) {
        return err::kNoMoreFiles;
    }
    std::memset(data.reserved, 0, sizeof(data.reserved));
    std::memcpy(data.reserved, kSearchMagic, sizeof(kSearchMagic));
    std::memcpy(data.reserved + 4, &search.id, sizeof(search.id));
    if (s.searches.size() >= kLiveSearches) {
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
    if (const std::uint16_t e = s.guard(DosCall::Any, it->drive, false); e != err::kNone) {
        return e;
    }
    const platform::FindData& next = it->entries[it->next++];
    data.attributes = next.attributes;
    data.time = next.time;
    data.date = next.date;
    data.size = next.size;
    std::memcpy(data.name, next.name, sizeof(data.name));
    if (it->next >= it->entries.size()) {
        s.searches.erase(it);
    }
    return err::kNone;
}

std::uint16_t DosMachine::make_directory(const char* path) {
    State& s = *m_state;
    s.observe(DosCall::Any, path);
    DosPath p;
    Place place;
    if (const std::uint16_t e = s.locate(DosCall::Any, path, true, err::kAccessDenied, p, place);
        e != err::kNone) {
        return e;
    }
    if (place.exists || s.available_clusters(p.drive) == 0) {
        return err::kAccessDenied;
    }
    if (mkdirat(place.dir.get(), place.host_name.c_str(), 0755) != 0) {
        return err::kAccessDenied;
    }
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
    Place place;
    if (const std::uint16_t e = s.guarded_place(DosCall::Any, p, true, place); e != err::kNone) {
        return e;
    }
    if (!place.exists || !S_ISDIR(place.st.st_mode)) {
        return err::kPathNotFound;
    }
    const std::vector<std::string>& cwd = s.drives[static_cast<std::size_t>(p.drive)].cwd;
    if (cwd.size() >= p.parts.size() && std::equal(p.parts.begin(), p.parts.end(), cwd.begin())) {
        return err::kAccessDenied; // the current folder of its drive (or inside it)
    }
    host::Fd dir = host::open_dir(place.dir.get(), place.host_name);
    if (!dir.valid()) {
        return err::kAccessDenied;
    }
    for (const host::Entry& e : host::list(dir.get())) {
        if (e.name != host::kSideFile) {
            return err::kAccessDenied; // not empty, counting what DOS cannot see
        }
    }
    unlinkat(dir.get(), host::kSideFile, 0);
    if (unlinkat(place.dir.get(), place.host_name.c_str(), AT_REMOVEDIR) != 0) {
        return err::kAccessDenied;
    }
    s.forget_usage(p.drive);
    return err::kNone;
}

} // namespace terminal
