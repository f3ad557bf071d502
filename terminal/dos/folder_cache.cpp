#include "dos/private/folder_cache.h"

#include "common/ascii.h"
#include "common/dos_devices.h"
#include "dos/name_rules.h"
#include "text/cp932.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace terminal {

namespace {

constexpr std::size_t kMaxFolders = 64;
constexpr std::uint32_t kWatched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kNamesChanged = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kGone = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

void add_name(Folder& folder, const std::string& name) {
    const std::optional<std::string> dos = visible_dos_name(name);
    if (!dos) {
        return;
    }
    std::vector<std::string>& hosts = folder.names[*dos];
    const auto at = std::lower_bound(hosts.begin(), hosts.end(), name);
    if (at == hosts.end() || *at != name) {
        hosts.insert(at, name);
    }
}

void remove_name(Folder& folder, const std::string& name) {
    const std::optional<std::string> dos = visible_dos_name(name);
    const auto it = dos ? folder.names.find(*dos) : folder.names.end();
    if (it == folder.names.end()) {
        return;
    }
    std::vector<std::string>& hosts = it->second;
    const auto at = std::lower_bound(hosts.begin(), hosts.end(), name);
    if (at != hosts.end() && *at == name) {
        hosts.erase(at);
    }
    if (hosts.empty()) {
        folder.names.erase(it);
    }
}

} // namespace

std::optional<std::string> visible_dos_name(const std::string& host_name) {
    const std::optional<std::string> sjis = utf8_to_cp932(host_name);
    if (!sjis) {
        return std::nullopt;
    }
    std::string name;
    if (!dos_names::normalise(*sjis, name, false, false) || name != sjis_upper(*sjis) ||
        is_dos_device_name(name)) {
        return std::nullopt;
    }
    return name;
}

void index_folder(Folder& folder) {
    folder.names.clear();
    struct stat st {};
    folder.side_file = host::stat_entry(folder.fd.get(), host::kSideFile, st);
    for (const std::string& name : host::list_names(folder.fd.get())) {
        add_name(folder, name);
    }
    folder.indexed = true;
}

FolderCache::FolderCache() : m_notify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

namespace {

std::atomic<bool> g_teardown_in_child{false};

// Closes every descriptor but those of `keep`, which is sorted.
template <std::size_t N>
void close_all_but(const int (&keep)[N]) {
    unsigned from = 0;
    for (const int fd : keep) {
        if (static_cast<unsigned>(fd) > from) {
            ::close_range(from, static_cast<unsigned>(fd) - 1U, 0);
        }
        from = static_cast<unsigned>(fd) + 1U;
    }
    ::close_range(from, ~0U, 0);
}

// What the child holding the notification descriptor gets: the
// descriptors it keeps and its end of the two pipes.
struct Holder {
    int notify;
    int ends;  // read end: at its end of file this process is gone
    int ready; // write end: closed once nothing else inherited is held
};

// The child shares this process's memory, so it keeps to its own stack and
// makes only plain system calls (no cancellation point, no errno written:
// none of them fails here), with every signal blocked.
int hold_notify(void* argument) {
    const Holder held = *static_cast<const Holder*>(argument);
    // It runs only when the core has nothing else to do: woken by this
    // process's end, it does not take the core from that end, nor the
    // memory's teardown and the grace period's wait.
    const sched_param idle{};
    ::syscall(SYS_sched_setscheduler, 0, SCHED_IDLE, &idle);
    int keep[] = {held.notify, held.ends, held.ready};
    std::sort(std::begin(keep), std::end(keep));
    close_all_but(keep);
    ::syscall(SYS_close, held.ready); // tells the parent: nothing of its own is held here
    char byte = 0;
    while (::syscall(SYS_read, held.ends, &byte, 1) > 0) {
    }
    ::_exit(0);
}

// The kernel tears a notification instance down when its last descriptor
// closes, and waits for a grace period to pass (4 to 40 ms on a busy host)
// whatever the instance watched. A child that holds the last descriptor
// until this process ends takes that wait off the exit path; the child
// keeps nothing else open, so nobody waits for it. Until the child has
// closed what it inherited it shares this process's descriptors, the
// store's lock among them, so the parent goes on only once it has.
// The child shares the memory instead of a copy of it: no page tables are
// copied, no page this process writes afterwards is copied on its write,
// and the memory is torn down by the child, after this process has ended.
void close_in_child(int notify) {
    constexpr std::size_t kStackBytes = std::size_t{64} * 1024;
    int ends[2];
    int ready[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ::close(notify);
        return;
    }
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        ::close(notify);
        return;
    }
    // The child's stack lives as long as the child: it is never unmapped.
    void* stack = ::mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    Holder held{notify, ends[0], ready[1]};
    pid_t child = -1;
    if (stack != MAP_FAILED) {
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        child = ::clone(hold_notify, static_cast<char*>(stack) + kStackBytes, CLONE_VM | SIGCHLD,
                        &held);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    ::close(ready[1]);
    if (child > 0) {
        char byte = 0;
        while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
        }
    } else if (stack != MAP_FAILED) {
        ::munmap(stack, kStackBytes);
    }
    ::close(ready[0]);
    ::close(ends[0]);
    ::close(notify); // not the last descriptor while the child runs
    if (child < 0) {
        ::close(ends[1]);
    }
    // The write end stays open until this process ends, which ends the child.
}

} // namespace

FolderCache::~FolderCache() {
    if (g_teardown_in_child.load() && m_notify.valid() && getpid() == m_owner) {
        m_folders.clear();
        m_keys.clear();
        m_above.clear();
        close_in_child(m_notify.release());
    }
}

void close_folder_watches_in_child() {
    g_teardown_in_child.store(true);
}

void FolderCache::sync() {
    if (!m_notify.valid() || m_folders.empty()) {
        return;
    }
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(m_notify.get(), buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return; // EAGAIN: nothing queued
        }
        std::size_t at = 0;
        while (at + sizeof(inotify_event) <= static_cast<std::size_t>(got)) {
            inotify_event event{};
            std::copy_n(buffer + at, sizeof(event), reinterpret_cast<char*>(&event));
            const char* name = buffer + at + sizeof(event);
            apply(event.mask, event.wd,
                  event.len > 0 ? std::string(name, strnlen(name, event.len)) : std::string());
            at += sizeof(event) + event.len;
        }
        // A read with room left for the longest event took all that was
        // queued: what comes later is seen by the next call.
        if (static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <=
            sizeof(buffer)) {
            return;
        }
    }
}

void FolderCache::apply(std::uint32_t mask, int watch, const std::string& name) {
    if ((mask & IN_Q_OVERFLOW) != 0) {
        // Changes were lost: trust nothing kept, nor what holds the drives.
        clear();
        for (const auto& [above, drives] : m_above) {
            inotify_rm_watch(m_notify.get(), above);
        }
        m_above.clear();
        return;
    }
    if (m_above.count(watch) != 0) {
        apply_above(mask, watch, name);
    }
    const auto it = m_keys.find(watch);
    if (it == m_keys.end()) {
        return;
    }
    const std::string key = it->second;
    if ((mask & kGone) != 0) {
        drop(key);
        return;
    }
    if (name.empty()) {
        return;
    }
    Folder& folder = *m_folders.at(key);
    folder.bits.erase(name);
    if ((mask & kNamesChanged) == 0) {
        return; // its attributes, times or mode: the names stay as they are
    }
    if (name == host::kSideFile) {
        folder.side_file = (mask & (IN_CREATE | IN_MOVED_TO)) != 0;
    }
    if (folder.indexed && name.front() != '.') {
        if ((mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
            add_name(folder, name);
        } else {
            remove_name(folder, name);
        }
    }
    // A sub-folder seen under this DOS name may now be another entry.
    if (const std::optional<std::string> dos = visible_dos_name(name)) {
        drop(key + "/" + *dos);
    }
}

void FolderCache::apply_above(std::uint32_t mask, int watch, const std::string& name) {
    std::vector<Above>& drives = m_above.at(watch);
    if ((mask & kGone) != 0) {
        // The folder holding the drives went: its path may now be another.
        const std::vector<Above> gone = std::move(drives);
        m_above.erase(watch);
        if ((mask & IN_IGNORED) == 0 && m_keys.count(watch) == 0) {
            inotify_rm_watch(m_notify.get(), watch);
        }
        for (const Above& a : gone) {
            drop(a.key);
        }
        return;
    }
    for (const Above& a : drives) {
        if (a.name == name) {
            drop(a.key);
        }
    }
}

bool FolderCache::watch_above(const std::string& key, const std::filesystem::path& root) {
    if (!m_notify.valid() || !root.has_parent_path()) {
        return false;
    }
    const std::filesystem::path above = root.parent_path();
    const int watch = inotify_add_watch(m_notify.get(), above.c_str(), kWatched);
    if (watch < 0) {
        return false;
    }
    if (m_keys.count(watch) != 0) {
        return false; // a kept folder: its own watch comes and goes with it
    }
    std::vector<Above>& drives = m_above[watch];
    const std::string name = root.filename().string();
    if (std::none_of(drives.begin(), drives.end(), [&](const Above& a) { return a.key == key; })) {
        drives.push_back(Above{name, key});
    }
    return true;
}

std::shared_ptr<Folder> FolderCache::find(const std::string& key) const {
    const auto it = m_folders.find(key);
    return it == m_folders.end() ? nullptr : it->second;
}

std::shared_ptr<Folder> FolderCache::keep(const std::string& key, host::Fd fd, bool parent_kept) {
    auto folder = std::make_shared<Folder>();
    folder->fd = std::move(fd);
    if (!m_notify.valid() || !parent_kept || !folder->fd.valid()) {
        return folder;
    }
    if (m_folders.size() >= kMaxFolders) {
        clear();
        if (key.find('/') != std::string::npos) {
            return folder; // its parent went with the others
        }
    }
    const std::string path = "/proc/self/fd/" + std::to_string(folder->fd.get());
    const int watch = inotify_add_watch(m_notify.get(), path.c_str(), kWatched);
    if (watch < 0 || m_keys.count(watch) != 0 || m_above.count(watch) != 0) {
        return folder; // the same folder under a second name stays unkept
    }
    drop(key);
    folder->watch = watch;
    m_keys[watch] = key;
    m_folders[key] = folder;
    return folder;
}

void FolderCache::clear() {
    for (const auto& [key, folder] : m_folders) {
        inotify_rm_watch(m_notify.get(), folder->watch);
    }
    m_folders.clear();
    m_keys.clear();
}

void FolderCache::drop(const std::string& key) {
    const auto forget = [this](std::map<std::string, std::shared_ptr<Folder>>::iterator it) {
        inotify_rm_watch(m_notify.get(), it->second->watch);
        m_keys.erase(it->second->watch);
        return m_folders.erase(it);
    };
    if (const auto it = m_folders.find(key); it != m_folders.end()) {
        forget(it);
    }
    const std::string below = key + "/";
    auto it = m_folders.lower_bound(below);
    while (it != m_folders.end() && it->first.compare(0, below.size(), below) == 0) {
        it = forget(it);
    }
}

} // namespace terminal
