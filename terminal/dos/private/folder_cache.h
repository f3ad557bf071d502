#pragma once
// The host folders that paths were walked through, kept open between
// calls and watched through inotify, each with an index of its entries by
// DOS name. Every change to a kept folder, made on the host or by this
// machine, reaches the cache before the next walk: a renamed, removed or
// replaced folder is dropped with all below it, and a created, renamed or
// removed entry updates its folder's index.

#include "dos/private/host_fs.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace terminal {

struct Folder {
    host::Fd fd;
    int watch = -1; // -1: not kept, so nothing keeps an index up to date
    bool indexed = false;
    bool side_file = false;     // the hidden/system bits' side file is there (when indexed)
    bool above_watched = false; // a drive's folder: the folder holding it is watched
    dev_t device = 0; // of a drive's folder, checked by path when nothing above is watched
    ino_t inode = 0;
    std::map<std::string, std::vector<std::string>> names; // DOS name -> host names, sorted
    // Host name -> the DOS bits its attribute held when last read; any
    // change to the entry the watch reports (its attribute included)
    // forgets them.
    std::unordered_map<std::string, std::uint8_t> bits;

    bool kept() const { return watch >= 0; }
    // Known to hold no side file, so there is no record in it to read or drop.
    bool bare() const { return kept() && indexed && !side_file; }
};

// An open host folder, kept by the cache or by this reference alone; a
// folder dropped from the cache stays open while a call still holds it.
class Dir {
public:
    Dir() = default;
    explicit Dir(std::shared_ptr<Folder> folder) : m_folder(std::move(folder)) {}
    int get() const { return m_folder ? m_folder->fd.get() : -1; }
    bool valid() const { return get() >= 0; }
    Folder* folder() const { return m_folder.get(); }

private:
    std::shared_ptr<Folder> m_folder;
};

class FolderCache {
public:
    FolderCache();
    ~FolderCache();
    FolderCache(const FolderCache&) = delete;
    FolderCache& operator=(const FolderCache&) = delete;

    // Applies the changes queued since the last call.
    void sync();
    // The kept folder of `key` ("D:" for a root, "D:/DATA/X" below it), or empty.
    std::shared_ptr<Folder> find(const std::string& key) const;
    // Keeps `fd` as folder `key` when `parent_kept`; otherwise, or when it
    // cannot be watched, the folder comes back unkept.
    std::shared_ptr<Folder> keep(const std::string& key, host::Fd fd, bool parent_kept);
    void drop(const std::string& key); // and every folder below it
    void clear();
    // Watches the folder holding drive folder `root` (kept as `key`), so its
    // removal, rename or replacement drops `key`; false when it cannot.
    bool watch_above(const std::string& key, const std::filesystem::path& root);

private:
    struct Above {
        std::string name; // the drive folder's name in the watched folder
        std::string key;
    };
    void apply(std::uint32_t mask, int watch, const std::string& name);
    void apply_above(std::uint32_t mask, int watch, const std::string& name);

    host::Fd m_notify;
    pid_t m_owner = ::getpid();
    std::map<std::string, std::shared_ptr<Folder>> m_folders;
    std::unordered_map<int, std::string> m_keys;         // watch -> key
    std::unordered_map<int, std::vector<Above>> m_above; // watch -> the drives it holds
};

// The DOS name a host entry is seen under, if any: only an exact 8.3 name
// (letter case aside) with no trailing dot that is no device name.
std::optional<std::string> visible_dos_name(const std::string& host_name);

// Fills `folder`'s index from a scan of its entries.
void index_folder(Folder& folder);

} // namespace terminal
