// A drive on a host folder. A walk from the drive's folder opens one host
// folder at a time without following links, so nothing outside the drive
// can be reached; an entry is found by its DOS name among the host names
// that show as it, and a new one is named by the DOS name itself.

#include "dos/private/folder_host.h"

#include "text/cp932.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <set>
#include <unistd.h>

namespace terminal::dos {

namespace err = platform::dos_error;
namespace attr = platform::attribute;

namespace {

// Deepest level at which count_clusters() still enters a sub-folder. The walk holds one descriptor
// open per level, so this also bounds the descriptors and the stack it takes. The drive's folder
// is level 0; a folder found at level 64 counts for its own cluster but is not entered.
constexpr int kWalkDepth = 64;

// Opens an existing host file without following a link and without
// blocking on anything that is no regular file. The non-blocking flag
// stays: it changes nothing for a regular file.
int open_regular(int dir_fd, const std::string& name, int flags, struct stat& st) {
    // Without O_NONBLOCK, opening a pipe that has no other end would wait here before its type
    // could be checked. The mode 0666 matters when create() passes O_CREAT and is ignored
    // otherwise.
    const int fd = openat(dir_fd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        return -1;
    }
    // The type is asked of the open descriptor and not of the name, so the answer holds for what
    // was opened even if the name has since moved to another entry. The caller gets the same st.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close(), which may change errno itself. open() tells ENOENT from other errors,
        // so this one ends up as access denied.
        errno = EISDIR;
        return -1;
    }
    return fd;
}

// Makes a file that was not there: O_EXCL fails on any existing entry, a
// link or a pipe included, so what opens is the new regular file itself.
int create_new(int dir_fd, const std::string& name) {
    return openat(dir_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// chmod through a descriptor that names the entry itself, never a link.
bool set_read_only(int dir_fd, const std::string& name, bool on) {
    // O_PATH needs no read or write permission on the file, so one with no mode bits left can
    // still be changed. With O_NOFOLLOW a link is opened as the link itself, and the type check
    // below then refuses it.
    host::Fd fd(openat(dir_fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        return false;
    }
    // Setting read-only takes the write bit from owner, group and others; clearing it gives back
    // the owner's alone. A file of mode 0664 becomes 0444 and then 0644.
    const mode_t mode = on ? (st.st_mode & ~static_cast<mode_t>(0222)) : (st.st_mode | S_IWUSR);
    // fchmod() refuses an O_PATH descriptor, so the change goes through its name under /proc,
    // which leads to the entry that was opened.
    const std::string path = "/proc/self/fd/" + std::to_string(fd.get());
    return ::chmod(path.c_str(), mode & 07777) == 0;
}

// The owner's write bit alone stands for the DOS read-only attribute, whoever runs this process.
// It is the bit that set_read_only() clears and gives back, so the two must change together.
bool writable(const struct stat& st) {
    return (st.st_mode & S_IWUSR) != 0;
}

// What DOS sees of a host entry, without the bits kept beside it.
Info plain_info(const struct stat& st) {
    Info info;
    info.folder = S_ISDIR(st.st_mode);
    info.size = info.folder ? 0 : static_cast<std::uint64_t>(st.st_size);
    host::dos_time(st.st_mtime, info.time, info.date);
    info.attributes = info.folder ? attr::kDirectory : attr::kNormal;
    if (!writable(st)) {
        info.attributes |= attr::kReadOnly;
    }
    return info;
}

// Rounds up to whole clusters: with 4096 bytes each, 0 bytes take 0, 1 and 4096 bytes take 1, and
// 4097 bytes take 2. The result is capped at what 32 bits hold. cluster_bytes must not be 0, which
// used_clusters() sees to.
std::uint32_t clusters_of(std::uint32_t cluster_bytes, std::uint64_t bytes) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>((bytes + cluster_bytes - 1) / cluster_bytes, 0xFFFFFFFF));
}

// Adds up what lies below one open folder, going down into its sub-folders. With 4096-byte
// clusters, a file of 5000 bytes beside a folder holding a file of 100 bytes makes 2 + 1 + 1 = 4.
// A sub-folder that cannot be opened adds just its own cluster.
std::uint32_t count_clusters(std::uint32_t cluster_bytes, int dir_fd, int depth) {
    std::uint32_t clusters = 0;
    for (const host::Entry& e : host::list(dir_fd)) {
        if (S_ISDIR(e.st.st_mode)) {
            clusters += 1; // a sub-folder takes a cluster of its own
            if (depth < kWalkDepth) {
                host::Fd sub = host::open_dir(dir_fd, e.name);
                if (sub.valid()) {
                    clusters += count_clusters(cluster_bytes, sub.get(), depth + 1);
                }
            }
        } else {
            clusters += clusters_of(cluster_bytes, static_cast<std::uint64_t>(e.st.st_size));
        }
    }
    return clusters;
}

// Whether a host entry can stand for a DOS one. Pipes, sockets and devices count as absent, so
// callers pass on to the next host name that shows the same. On success st describes the entry,
// and callers use it without asking the host again.
bool usable(int dir_fd, const std::string& name, struct stat& st) {
    return host::stat_entry(dir_fd, name, st) && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

// A host file read and written at its own position (pread/pwrite), so
// that seeking and asking where it stands cost no host call; its length is
// the one its store shares among the file's handles.
class HostFile final : public File {
public:
    // Takes over the descriptor. The length object comes from length_of(), so a write through one
    // handle is seen at once by extent() on another handle of the same file.
    HostFile(int fd, std::shared_ptr<std::uint64_t> length)
        : m_fd(fd), m_length(std::move(length)) {}

    // Reads from the handle's own position until count bytes are in or the end is reached. With a
    // known length of 100, a read of 20 at position 90 gets 10 bytes and stops without a second
    // host call. At least one call is made for a count above 0, so bytes the host added past the
    // known length can still come in. On an error the position does not move.
    bool read(std::uint8_t* buffer, std::size_t count, std::size_t& got) override {
        got = 0;
        while (got < count) {
            const ssize_t n = pread_some(buffer + got, count - got, m_position + got);
            if (n < 0) {
                return false;
            }
            got += static_cast<std::size_t>(n);
            // A regular file reads short only at its end; another look is
            // taken only where the length known says more is there.
            if (n == 0 || m_position + got >= *m_length) {
                break;
            }
        }
        m_position += got;
        return true;
    }
    // Writes until all is out or the host takes no more. An error before the first byte fails the
    // call; one after that, such as a disk filling up, counts as a short write: the call succeeds,
    // put holds what went out and the position moves by that much.
    bool write(const std::uint8_t* buffer, std::size_t count, std::size_t& put) override {
        put = 0;
        while (put < count) {
            const ssize_t n = ::pwrite(m_fd.get(), buffer + put, count - put,
                                       static_cast<off_t>(m_position + put));
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if (put == 0) {
                    return false;
                }
                break;
            }
            if (n == 0) {
                break;
            }
            put += static_cast<std::size_t>(n);
        }
        m_position += put;
        *m_length = std::max(*m_length, m_position);
        return true;
    }
    // Moves the handle's position without touching the host, save for an origin at the end, which
    // asks for the present size. From base 10 an offset of -10 gives 0 and -11 is refused.
    // Standing past the end is allowed and does not lengthen the file. The upper limit is tested
    // by subtraction, since adding first could overflow. On failure both positions stay as they
    // were.
    bool seek(std::int64_t offset, std::uint8_t origin, std::uint64_t& position) override {
        std::int64_t base = 0;
        if (origin == platform::seek_origin::kCurrent) {
            base = static_cast<std::int64_t>(m_position);
        } else if (origin == platform::seek_origin::kEnd) {
            std::uint64_t bytes = 0;
            if (!size(bytes)) {
                return false;
            }
            base = static_cast<std::int64_t>(bytes);
        } else if (origin != platform::seek_origin::kStart) {
            return false;
        }
        // Where lseek would refuse: before the start, or past what an
        // offset holds.
        if ((offset < 0 && base + offset < 0) ||
            (offset > 0 && base > std::numeric_limits<off_t>::max() - offset)) {
            return false;
        }
        m_position = static_cast<std::uint64_t>(base + offset);
        position = m_position;
        return true;
    }
    // Asks the host and corrects the shared length on the way, so changes made by other processes
    // reach the file's other handles too.
    bool size(std::uint64_t& bytes) override {
        struct stat st {};
        if (fstat(m_fd.get(), &st) != 0) {
            return false;
        }
        bytes = static_cast<std::uint64_t>(st.st_size);
        *m_length = bytes;
        return true;
    }
    // Answers from memory, without a host call. The length is the one last learnt by opening,
    // size(), truncate() or a write here, so a change made by another process shows after the next
    // of those that asks the host.
    bool extent(std::uint64_t& position, std::uint64_t& bytes) override {
        position = m_position;
        bytes = *m_length;
        return true;
    }
    // Works in both directions: a length above the present one extends the file with zeros. The
    // position stays put, even if it now lies past the end.
    bool truncate(std::uint64_t length) override {
        if (ftruncate(m_fd.get(), static_cast<off_t>(length)) != 0) {
            return false;
        }
        *m_length = length;
        return true;
    }
    bool time(std::uint16_t& time, std::uint16_t& date) override {
        struct stat st {};
        if (fstat(m_fd.get(), &st) != 0) {
            return false;
        }
        host::dos_time(st.st_mtime, time, date);
        return true;
    }
    bool set_time(std::uint16_t time, std::uint16_t date) override {
        // The first entry is the access time, left alone by UTIME_OMIT; the second is the
        // modification time, the one time() reads back.
        const timespec times[2] = {{0, UTIME_OMIT}, {host::host_time(time, date), 0}};
        return futimens(m_fd.get(), times) == 0;
    }

private:
    // Repeats a read that a signal broke off before any data came; other errors go back to the
    // caller as a negative count.
    ssize_t pread_some(std::uint8_t* buffer, std::size_t count, std::uint64_t at) const {
        for (;;) {
            const ssize_t got = ::pread(m_fd.get(), buffer, count, static_cast<off_t>(at));
            if (got >= 0 || errno != EINTR) {
                return got;
            }
        }
    }

    host::Fd m_fd;
    // Belongs to this handle alone, unlike the length below, which the file's handles share.
    std::uint64_t m_position = 0;
    std::shared_ptr<std::uint64_t> m_length;
};

} // namespace

std::shared_ptr<std::uint64_t> FolderStore::length_of(const struct stat& st) {
    // Device and inode name the file itself, so handles opened through different paths or hard
    // links to it share one length.
    const std::pair<dev_t, ino_t> key{st.st_dev, st.st_ino};
    // The map holds weak pointers, so a length lives as long as some handle does. Looking up a new
    // key leaves an empty entry behind, which the clean-up below removes with the expired ones;
    // the entry is therefore looked up afresh when the new length is stored.
    std::shared_ptr<std::uint64_t> length = m_lengths[key].lock();
    if (!length) {
        // Forget the files no handle holds any more before keeping one more.
        std::erase_if(m_lengths, [](const auto& entry) { return entry.second.expired(); });
        length = std::make_shared<std::uint64_t>();
        m_lengths[key] = length;
    }
    *length = static_cast<std::uint64_t>(st.st_size); // what the host says now
    return length;
}

// The key is the letter and a colon, and open_folder() adds a slash and a DOS name per level:
// "C:", "C:/DOS", "C:/DOS/BIN". FolderCache::drop() relies on this form to find what lies below a
// folder.
FolderHost::FolderHost(char letter, std::filesystem::path root, std::shared_ptr<FolderStore> store)
    : m_key{letter, ':'}, m_root(std::move(root)), m_store(std::move(store)) {}

bool FolderHost::present() {
    struct stat st {};
    return ::stat(m_root.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A link is followed here, so the drive's own folder may be given as one. This opens by path on
// each call and does not consult the cache.
std::uint16_t FolderHost::open_root(host::Fd& out) const {
    out.reset(::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return out.valid() ? err::kNone : err::kPathNotFound;
}

// Opens the folder named by the first depth parts of path, taking kept folders from the cache and
// opening the rest one level at a time. place() stops one part short of the end, while the
// listings go the whole way. With synced set, the caller has already brought the cache up to date
// in the same operation, and the check of the drive's path is skipped as well.
std::uint16_t FolderHost::open_folder(const Path& path, std::size_t depth, Dir& out,
                                      bool synced) const {
    FolderCache& folders = m_store->folders;
    if (!synced) {
        // Queued changes must be applied before the first find(), or a folder since renamed or
        // deleted could still be taken from the cache.
        folders.sync();
    }
    std::string key = m_key;
    std::shared_ptr<Folder> folder = folders.find(key);
    if (folder && !folder->above_watched && !synced) {
        // Nothing sees this drive's folder go: ask its path.
        struct stat st {};
        // A path that now leads to another inode or device means the drive's folder was replaced.
        // Dropping its key also drops the kept folders below it, which belong to the old one.
        if (::stat(m_root.c_str(), &st) != 0 || st.st_ino != folder->inode ||
            st.st_dev != folder->device) {
            folders.drop(key);
            folder.reset();
        }
    }
    if (!folder) {
        // Watched before it is opened, so no change after the open is missed.
        const bool above = folders.watch_above(key, m_root);
        host::Fd root;
        if (const std::uint16_t e = open_root(root); e != err::kNone) {
            return e;
        }
        struct stat st {};
        if (fstat(root.get(), &st) != 0) {
            return err::kPathNotFound;
        }
        // keep() hands back a folder in either case, kept or not. One that is not kept serves this
        // walk and is opened again by the next.
        folder = folders.keep(key, std::move(root), true);
        folder->above_watched = above && folder->kept();
        folder->device = st.st_dev;
        folder->inode = st.st_ino;
    }
    for (std::size_t i = 0; i < depth; ++i) {
        key += '/';
        key += path[i];
        if (std::shared_ptr<Folder> kept = folders.find(key)) {
            // No lookup is needed: a change to this name in the parent would have dropped the key
            // during sync().
            folder = std::move(kept);
            continue;
        }
        std::string host_name;
        struct stat st {};
        if (!lookup(*folder, path[i], host_name, st) || !S_ISDIR(st.st_mode)) {
            return err::kPathNotFound;
        }
        host::Fd next = host::open_dir(folder->fd.get(), host_name);
        if (!next.valid()) {
            return err::kPathNotFound;
        }
        // A folder may be kept only under a kept parent, because it is the parent's watch that
        // reports when this name comes to mean another entry.
        folder = folders.keep(key, std::move(next), folder->kept());
    }
    out = Dir(std::move(folder));
    return err::kNone;
}

// Finds the host entry for a DOS name. A folder without a watch is scanned afresh; a kept one is
// answered from its index, which is built on first use and then updated by the events that sync()
// applies.
bool FolderHost::lookup(Folder& folder, const std::string& dos_name, std::string& host_name,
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
        // The binary search needs the host names in sorted order, as add_name() inserts them.
        if (std::binary_search(hosts.begin(), hosts.end(), *direct) &&
            usable(folder.fd.get(), *direct, st)) {
            host_name = *direct;
            return true;
        }
    }
    // With "Readme.txt" and "readme.txt" both showing as README.TXT, the first is taken, capitals
    // sorting before small letters. The index holds names of any type, so each candidate is still
    // checked on the host, which also fills st.
    for (const std::string& name : hosts) {
        if (usable(folder.fd.get(), name, st)) {
            host_name = name;
            return true;
        }
    }
    return false;
}

bool FolderHost::lookup(int dir_fd, const std::string& dos_name, std::string& host_name,
                        struct stat& st) {
    // Most host names are the DOS name itself; try that before a scan.
    if (const std::optional<std::string> direct = cp932_to_utf8(dos_name)) {
        // The name is converted back because CP932 has more than one code for some characters, so
        // this host name may show under a different DOS name.
        if (usable(dir_fd, *direct, st) && visible_dos_name(*direct) == dos_name) {
            host_name = *direct;
            return true;
        }
    }
    // The first match in name order, as find first lists them.
    std::vector<std::string> names = host::list_names(dir_fd);
    // The host lists names in no set order; sorting makes the choice among several matches the
    // same each time.
    std::sort(names.begin(), names.end());
    for (std::string& name : names) {
        // The name is compared first, so that only matching entries cost a host call.
        if (visible_dos_name(name) == dos_name && usable(dir_fd, name, st)) {
            host_name = std::move(name);
            return true;
        }
    }
    return false;
}

// Finds where a path's last part is or would be. Success means just that the folder holding it was
// opened: callers must look at exists, and st is of use only when it is set. An empty path, the
// drive's own folder, has no holder and is refused.
std::uint16_t FolderHost::place(const Path& path, Place& out, bool synced) const {
    if (path.empty()) {
        return err::kPathNotFound;
    }
    if (const std::uint16_t e = open_folder(path, path.size() - 1, out.dir, synced);
        e != err::kNone) {
        return e;
    }
    const std::string& name = path.back();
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

std::uint8_t FolderHost::bits_of(const Dir& dir, const std::string& host_name) const {
    Folder* folder = dir.folder();
    // Bits are remembered only for kept folders, where an event on the name makes apply() forget
    // them, and not while the attribute fallback is on.
    if (folder == nullptr || !folder->kept() || m_store->attribute_fallback) {
        return host::stored_bits(dir.get(), host_name, m_store->attribute_fallback);
    }
    if (const auto it = folder->bits.find(host_name); it != folder->bits.end()) {
        return it->second;
    }
    bool kept = false;
    const std::uint8_t bits = host::stored_bits(dir.get(), host_name, false, &kept);
    if (kept) {
        folder->bits[host_name] = bits;
    }
    return bits;
}

void FolderHost::forget_bits(const Dir& dir, const std::string& host_name) {
    if (Folder* folder = dir.folder()) {
        // Our own change also comes back as an event, but that is not read until the next sync();
        // until then the remembered bits would be out of date.
        folder->bits.erase(host_name);
    }
}

Info FolderHost::info_of(const Place& place) const {
    Info info = plain_info(place.st);
    info.attributes |= bits_of(place.dir, place.host_name);
    return info;
}

std::uint16_t FolderHost::stat(const Path& path, Info& info) {
    // The drive's own folder has no entry in a parent that place() could find, so it is described
    // from its descriptor, as a folder with no further attributes.
    if (path.empty()) {
        host::Fd root;
        if (const std::uint16_t e = open_root(root); e != err::kNone) {
            return e;
        }
        struct stat st {};
        fstat(root.get(), &st);
        info = Info{};
        info.folder = true;
        info.attributes = attr::kDirectory;
        host::dos_time(st.st_mtime, info.time, info.date);
        return err::kNone;
    }
    Place place;
    if (const std::uint16_t e = this->place(path, place); e != err::kNone) {
        return e;
    }
    if (!place.exists) {
        return err::kFileNotFound;
    }
    info = info_of(place);
    return err::kNone;
}

// Lists the entries whose DOS name the filter accepts. The index runs in DOS name order and a scan
// in host name order, so the final sort is what gives both the same result. Nothing matching is a
// success with an empty list.
std::uint16_t FolderHost::list(const Path& folder,
                               const std::function<bool(const std::string&)>& wanted,
                               std::vector<Listed>& entries) {
    Dir dir;
    if (const std::uint16_t e = open_folder(folder, folder.size(), dir); e != err::kNone) {
        return e;
    }
    entries.clear();
    // Each DOS name once, by the first of its host names in name order that
    // is a file or folder; only the names wanted are looked at on the host.
    struct Found {
        std::string host_name;
        std::string dos_name;
        struct stat st {};
    };
    std::vector<Found> found;
    Folder& kept = *dir.folder();
    if (kept.kept()) {
        if (!kept.indexed) {
            index_folder(kept);
        }
        for (const auto& [dos_name, hosts] : kept.names) {
            if (!wanted(dos_name)) {
                continue;
            }
            for (const std::string& host_name : hosts) {
                struct stat st {};
                if (usable(dir.get(), host_name, st)) {
                    found.push_back(Found{host_name, dos_name, st});
                    break;
                }
            }
        }
    } else {
        std::vector<std::string> names = host::list_names(dir.get());
        std::sort(names.begin(), names.end());
        std::set<std::string> seen;
        for (std::string& host_name : names) {
            const std::optional<std::string> dos_name = visible_dos_name(host_name);
            struct stat st {};
            // A name is marked as seen only after its entry proved usable: if "A.TXT" is a pipe
            // and "a.txt" a file, the pipe is passed over and the file shows as A.TXT. The host is
            // asked last, after the cheaper tests.
            if (!dos_name || seen.count(*dos_name) != 0 || !wanted(*dos_name) ||
                !usable(dir.get(), host_name, st)) {
                continue;
            }
            seen.insert(*dos_name);
            found.push_back(Found{std::move(host_name), *dos_name, st});
        }
    }
    // Find first lists them in host name order.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.host_name < b.host_name; });
    entries.reserve(found.size());
    for (const Found& f : found) {
        Info info = plain_info(f.st);
        info.attributes |= bits_of(dir, f.host_name);
        entries.push_back(Listed{f.dos_name, info});
    }
    return err::kNone;
}

// Lists the one entry with exactly this DOS name. A kept folder answers by a single index lookup,
// others by a filtered listing. A missing entry gives an empty list, not an error.
std::uint16_t FolderHost::list_named(const Path& folder, const std::string& name,
                                     std::vector<Listed>& entries) {
    Dir dir;
    if (const std::uint16_t e = open_folder(folder, folder.size(), dir); e != err::kNone) {
        return e;
    }
    if (!dir.folder()->kept()) {
        return list(
            folder, [&name](const std::string& dos_name) { return dos_name == name; }, entries);
    }
    entries.clear();
    Place place;
    place.dir = dir;
    if (lookup(*dir.folder(), name, place.host_name, place.st)) {
        entries.push_back(Listed{name, info_of(place)});
    }
    return err::kNone;
}

std::uint16_t FolderHost::open(const Path& path, Access access, std::unique_ptr<File>& file) {
    Place place;
    if (const std::uint16_t e = this->place(path, place); e != err::kNone) {
        return e;
    }
    if (!place.exists) {
        return err::kFileNotFound;
    }
    // The mode is tested here because the host does not hold a process running as root to it.
    if (S_ISDIR(place.st.st_mode) || (access != Access::Read && !writable(place.st))) {
        return err::kAccessDenied; // folders and read-only files
    }
    const int flags = access == Access::Read    ? O_RDONLY
                      : access == Access::Write ? O_WRONLY
                                                : O_RDWR;
    struct stat st {};
    const int fd = open_regular(place.dir.get(), place.host_name, flags, st);
    if (fd < 0) {
        // The entry was there at the lookup, so ENOENT means it went in between.
        return errno == ENOENT ? err::kFileNotFound : err::kAccessDenied;
    }
    file = std::make_unique<HostFile>(fd, m_store->length_of(st));
    return err::kNone;
}

std::uint16_t FolderHost::create(const Path& path, std::uint8_t attributes,
                                 std::unique_ptr<File>& file, std::optional<Info>& replaced) {
    Place place;
    if (const std::uint16_t e = this->place(path, place); e != err::kNone) {
        return e;
    }
    if (place.exists) {
        if (S_ISDIR(place.st.st_mode) || !writable(place.st)) {
            return err::kAccessDenied;
        }
        // Taken before the file is truncated, so it tells the old size and time.
        replaced = plain_info(place.st);
    }
    // A file made here and now carries no bits yet.
    bool fresh = false;
    int fd = -1;
    struct stat st {};
    if (!place.exists) {
        // If another process makes the entry first, this fails and the open below takes that file
        // over; fresh then stays false, as the file may already carry bits.
        fd = create_new(place.dir.get(), place.host_name);
        fresh = fd >= 0 && fstat(fd, &st) == 0;
        if (fd >= 0 && !fresh) {
            ::close(fd);
            unlinkat(place.dir.get(), place.host_name.c_str(), 0);
            return err::kAccessDenied;
        }
    }
    if (fd < 0) {
        fd = open_regular(place.dir.get(), place.host_name, O_RDWR | O_CREAT | O_TRUNC, st);
    }
    if (fd < 0) {
        return err::kAccessDenied;
    }
    if ((attributes & attr::kReadOnly) != 0) {
        // Permission is checked when a file is opened, so the handle returned can still write to a
        // file made read-only here.
        fchmod(fd, st.st_mode & ~static_cast<mode_t>(0222));
    }
    const bool fallback = m_store->attribute_fallback;
    const bool nothing_to_clear = fresh && !fallback && place.dir.folder()->bare();
    // A replaced file has its bits stored even when the new ones are all clear, or the old file's
    // would show on the new one.
    if ((attributes & (attr::kHidden | attr::kSystem | attr::kArchive)) != 0 || !nothing_to_clear) {
        host::store_bits(place.dir.get(), place.host_name, attributes, fallback);
        forget_bits(place.dir, place.host_name);
    }
    file = std::make_unique<HostFile>(fd, m_store->length_of(st));
    return err::kNone;
}

std::uint16_t FolderHost::remove(const Path& path, Info& removed) {
    Place place;
    if (const std::uint16_t e = this->place(path, place); e != err::kNone) {
        return e;
    }
    if (!place.exists) {
        return err::kFileNotFound;
    }
    // The host decides on deletion by the folder's permissions and not the file's, so a read-only
    // file has to be refused here.
    if (S_ISDIR(place.st.st_mode) || !writable(place.st)) {
        return err::kAccessDenied;
    }
    if (unlinkat(place.dir.get(), place.host_name.c_str(), 0) != 0) {
        return err::kAccessDenied;
    }
    removed = plain_info(place.st);
    forget_bits(place.dir, place.host_name);
    if (!place.dir.folder()->bare()) {
        host::drop_bits(place.dir.get(), place.host_name, m_store->attribute_fallback);
    }
    return err::kNone;
}

std::uint16_t FolderHost::rename(const Path& from, const Path& to) {
    Place source;
    if (const std::uint16_t e = place(from, source); e != err::kNone) {
        return e;
    }
    if (!source.exists) {
        return err::kFileNotFound;
    }
    Place target;
    // The first place() has applied the queued changes; passing true lets both ends be found
    // against the same state of the cache.
    if (const std::uint16_t e = place(to, target, true); e != err::kNone) {
        return e;
    }
    // This also refuses a new name that differs from the old in nothing DOS can see.
    if (target.exists) {
        return err::kAccessDenied;
    }
    // RENAME_NOREPLACE covers a target that appears after the lookup, or one that lookup() passes
    // over, such as a pipe.
    if (renameat2(source.dir.get(), source.host_name.c_str(), target.dir.get(),
                  target.host_name.c_str(), RENAME_NOREPLACE) != 0) {
        return err::kAccessDenied;
    }
    forget_bits(source.dir, source.host_name);
    forget_bits(target.dir, target.host_name);
    if (!source.dir.folder()->bare()) {
        host::move_bits(source.dir.get(), source.host_name, target.dir.get(), target.host_name,
                        m_store->attribute_fallback);
    }
    return err::kNone;
}

std::uint16_t FolderHost::make_folder(const Path& path) {
    Place place;
    if (const std::uint16_t e = this->place(path, place); e != err::kNone) {
        return e;
    }
    // mkdirat() also fails on an entry that lookup() passes over. The cache is not touched here: a
    // kept parent learns of the new folder from its watch at the next sync().
    if (place.exists || mkdirat(place.dir.get(), place.host_name.c_str(), 0755) != 0) {
        return err::kAccessDenied;
    }
    return err::kNone;
}

std::uint16_t FolderHost::remove_folder(const Path& path) {
    Place place;
    if (const std::uint16_t e = this->place(path, place); e != err::kNone) {
        return e;
    }
    if (!place.exists || !S_ISDIR(place.st.st_mode)) {
        return err::kPathNotFound;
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
    // The side file must go first, as the host removes only empty folders. Its absence is no
    // error.
    unlinkat(dir.get(), host::kSideFile, 0);
    if (unlinkat(place.dir.get(), place.host_name.c_str(), AT_REMOVEDIR) != 0) {
        return err::kAccessDenied;
    }
    return err::kNone;
}

std::uint16_t FolderHost::set_attributes(const Path& path, std::uint8_t attributes) {
    Place place;
    if (const std::uint16_t e = this->place(path, place); e != err::kNone) {
        return e;
    }
    if (!place.exists) {
        return err::kFileNotFound;
    }
    const bool read_only = (attributes & attr::kReadOnly) != 0;
    // Forgotten before either step, so that a failure in one of them cannot leave old bits
    // remembered.
    forget_bits(place.dir, place.host_name);
    if (!set_read_only(place.dir.get(), place.host_name, read_only) ||
        !host::store_bits(place.dir.get(), place.host_name, attributes,
                          m_store->attribute_fallback)) {
        return err::kAccessDenied;
    }
    return err::kNone;
}

std::uint32_t FolderHost::used_clusters(std::uint32_t cluster_bytes) {
    host::Fd root;
    // A cluster size of 0 would be a division by zero in clusters_of().
    if (cluster_bytes == 0 || open_root(root) != err::kNone) {
        return 0;
    }
    return count_clusters(cluster_bytes, root.get(), 0);
}

// Turns a DOS path into the host's own spelling, so DOS/EDIT.COM may give dos/edit.com below the
// drive's folder. It scans each folder and leaves the cache alone. An empty path gives the drive's
// folder; a part that is not found gives an empty result.
std::filesystem::path FolderHost::host_path(const Path& path) const {
    std::filesystem::path out = m_root;
    host::Fd dir;
    if (open_root(dir) != err::kNone) {
        return {};
    }
    for (const std::string& part : path) {
        std::string host_name;
        struct stat st {};
        if (!dir.valid() || !lookup(dir.get(), part, host_name, st)) {
            return {};
        }
        out /= host_name;
        // A file leaves no folder to go on from: that is fine for the last part, and a part after
        // it ends the walk with an empty result.
        dir = S_ISDIR(st.st_mode) ? host::open_dir(dir.get(), host_name) : host::Fd();
    }
    return out;
}

} // namespace terminal::dos
