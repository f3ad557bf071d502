// Path resolution: a DOS path becomes a drive and normalised components,
// then a walk from the drive's folder that opens one host folder at a time
// without following links, so nothing outside the drive can be reached.

#include "common/ascii.h"
#include "common/dos_devices.h"
#include "dos/private/name_rules.h"
#include "dos/private/state.h"
#include "platform/sjis.h"
#include "text/cp932.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>

namespace terminal {

namespace err = platform::dos_error;

namespace {

constexpr std::size_t kMaxPath = 260;
constexpr std::size_t kMaxDepth = 32;

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// Splits at separators that are no second byte of a double-byte character.
std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (platform::is_sjis_lead_byte(static_cast<std::uint8_t>(text[i])) &&
            i + 1 < text.size()) {
            i += 2;
            continue;
        }
        if (is_separator(text[i])) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
        ++i;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

} // namespace

std::uint16_t DosMachine::State::parse(const char* path, DosPath& out, bool wildcards) const {
    if (path == nullptr) {
        return err::kPathNotFound;
    }
    const std::size_t length = strnlen(path, kMaxPath + 1);
    if (length == 0 || length > kMaxPath) {
        return err::kPathNotFound;
    }
    std::string_view text(path, length);
    out.drive = current_drive;
    if (text.size() >= 2 && text[1] == ':') {
        const char letter = text[0];
        const char upper = ascii_upper(letter);
        const int drive = upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
        if (drive < 0 || !drives[static_cast<std::size_t>(drive)].exists) {
            return err::kPathNotFound;
        }
        out.drive = drive;
        text.remove_prefix(2);
    }
    out.parts.clear();
    if (!text.empty() && is_separator(text.front())) {
        text.remove_prefix(1);
    } else {
        out.parts = drives[static_cast<std::size_t>(out.drive)].cwd;
    }
    if (text.empty()) {
        return err::kNone;
    }
    const std::vector<std::string_view> pieces = split(text);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string_view piece = pieces[i];
        const bool last = i + 1 == pieces.size();
        if (piece.empty()) {
            if (last) {
                break; // a trailing separator names the folder itself
            }
            return err::kPathNotFound;
        }
        if (piece == ".") {
            continue;
        }
        if (piece == "..") {
            if (!out.parts.empty()) {
                out.parts.pop_back(); // stops at the drive's root
            }
            continue;
        }
        std::string name;
        if (!dos_names::normalise(piece, name, wildcards && last, true)) {
            return err::kPathNotFound;
        }
        out.parts.push_back(std::move(name));
        if (out.parts.size() > kMaxDepth) {
            return err::kPathNotFound;
        }
    }
    return err::kNone;
}

std::uint16_t DosMachine::State::open_root(int drive, host::Fd& out) const {
    const Drive& d = drives[static_cast<std::size_t>(drive)];
    out.reset(::open(d.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return out.valid() ? err::kNone : err::kPathNotFound;
}

std::uint16_t DosMachine::State::open_folder(const DosPath& path, std::size_t depth, Dir& out,
                                             bool synced) const {
    if (!synced) {
        folders.sync();
    }
    std::string key(1, static_cast<char>('A' + path.drive));
    key += ':';
    std::shared_ptr<Folder> folder = folders.find(key);
    const Drive& d = drives[static_cast<std::size_t>(path.drive)];
    if (folder && !folder->above_watched && !synced) {
        // Nothing sees this drive's folder go: ask its path.
        struct stat st {};
        if (::stat(d.root.c_str(), &st) != 0 || st.st_ino != folder->inode ||
            st.st_dev != folder->device) {
            folders.drop(key);
            folder.reset();
        }
    }
    if (!folder) {
        // Watched before it is opened, so no change after the open is missed.
        const bool above = folders.watch_above(key, d.root);
        host::Fd root;
        if (const std::uint16_t e = open_root(path.drive, root); e != err::kNone) {
            return e;
        }
        struct stat st {};
        if (fstat(root.get(), &st) != 0) {
            return err::kPathNotFound;
        }
        folder = folders.keep(key, std::move(root), true);
        folder->above_watched = above && folder->kept();
        folder->device = st.st_dev;
        folder->inode = st.st_ino;
    }
    for (std::size_t i = 0; i < depth; ++i) {
        key += '/';
        key += path.parts[i];
        if (std::shared_ptr<Folder> kept = folders.find(key)) {
            folder = std::move(kept);
            continue;
        }
        std::string host_name;
        struct stat st {};
        if (!lookup(*folder, path.parts[i], host_name, st) || !S_ISDIR(st.st_mode)) {
            return err::kPathNotFound;
        }
        host::Fd next = host::open_dir(folder->fd.get(), host_name);
        if (!next.valid()) {
            return err::kPathNotFound;
        }
        folder = folders.keep(key, std::move(next), folder->kept());
    }
    out = Dir(std::move(folder));
    return err::kNone;
}

std::optional<std::string> DosMachine::State::dos_name_of(const std::string& host_name) const {
    return visible_dos_name(host_name);
}

namespace {

bool usable(int dir_fd, const std::string& name, struct stat& st) {
    return host::stat_entry(dir_fd, name, st) && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

} // namespace

bool DosMachine::State::lookup(Folder& folder, const std::string& dos_name, std::string& host_name,
                               struct stat& st) const {
    if (!folder.kept()) {
        return lookup(folder.fd.get(), dos_name, host_name, st);
    }
    if (!folder.indexed) {
        index_folder(folder);
    }
    const auto it = folder.names.find(dos_name);
    if (it == folder.names.end()) {
        return false;
    }
    // The same choice as a scan: the DOS name itself, then name order.
    const std::vector<std::string>& hosts = it->second;
    if (const std::optional<std::string> direct = cp932_to_utf8(dos_name)) {
        if (std::binary_search(hosts.begin(), hosts.end(), *direct) &&
            usable(folder.fd.get(), *direct, st)) {
            host_name = *direct;
            return true;
        }
    }
    for (const std::string& name : hosts) {
        if (usable(folder.fd.get(), name, st)) {
            host_name = name;
            return true;
        }
    }
    return false;
}

bool DosMachine::State::lookup(int dir_fd, const std::string& dos_name, std::string& host_name,
                               struct stat& st) const {
    // Most host names are the DOS name itself; try that before a scan.
    if (const std::optional<std::string> direct = cp932_to_utf8(dos_name)) {
        if (usable(dir_fd, *direct, st) && dos_name_of(*direct) == dos_name) {
            host_name = *direct;
            return true;
        }
    }
    // The first match in name order, as find first lists them.
    std::vector<std::string> names = host::list_names(dir_fd);
    std::sort(names.begin(), names.end());
    for (std::string& name : names) {
        if (dos_name_of(name) == dos_name && usable(dir_fd, name, st)) {
            host_name = std::move(name);
            return true;
        }
    }
    return false;
}

std::uint16_t DosMachine::State::place(const DosPath& path, Place& out, bool synced) const {
    if (path.parts.empty()) {
        return err::kPathNotFound;
    }
    if (const std::uint16_t e = open_folder(path, path.parts.size() - 1, out.dir, synced);
        e != err::kNone) {
        return e;
    }
    const std::string& name = path.parts.back();
    out.exists = lookup(*out.dir.folder(), name, out.host_name, out.st);
    if (!out.exists) {
        // New entries are named by the DOS name itself, in capitals.
        const std::optional<std::string> utf8 = cp932_to_utf8(name);
        if (!utf8) {
            return err::kPathNotFound;
        }
        out.host_name = *utf8;
    }
    return err::kNone;
}

std::uint16_t DosMachine::State::guarded_place(DosCall call, const DosPath& path, bool writes,
                                               Place& out) {
    if (const std::uint16_t e = guard(call, path.drive, writes); e != err::kNone) {
        return e;
    }
    return place(path, out);
}

std::uint16_t DosMachine::State::locate(DosCall call, const char* text, bool writes,
                                        std::uint16_t refusal, DosPath& path, Place& out) {
    if (const std::uint16_t e = parse(text, path, false); e != err::kNone) {
        return e;
    }
    if (path.parts.empty() || is_dos_device_name(path.parts.back())) {
        return refusal;
    }
    return guarded_place(call, path, writes, out);
}

std::string DosMachine::State::dos_text(const DosPath& path) const {
    std::string text(1, static_cast<char>('A' + path.drive));
    text += ":\\";
    for (std::size_t i = 0; i < path.parts.size(); ++i) {
        if (i > 0) {
            text += '\\';
        }
        text += path.parts[i];
    }
    return text;
}

void DosMachine::State::observe(DosCall call, const char* path) const {
    if (observer && path != nullptr) {
        observer(PathCall{call, std::string(path, strnlen(path, kMaxPath + 1))});
    }
}

} // namespace terminal
