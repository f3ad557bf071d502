#pragma once
// What keeps a drive's files: the terminal's DOS asks its host for every
// entry of the drive. A host is spoken to in DOS terms: a path is the list
// of its components as DOS names (Shift-JIS bytes, capitals, 8.3, already
// checked and normalised by the DOS layer; empty for the drive's root),
// attributes are DOS attribute bits and times are DOS packed times. Each
// call returns a DOS error code (platform::dos_error). The checks of the
// card, injected faults, handles, text mode and free space stay in the DOS
// layer; a host only keeps and finds entries.
//
// Two hosts come with the layer: a folder of the host machine (UTF-8 names
// mapped to and from DOS names, extended attributes for the DOS bits, the
// host's changes seen through a watch) and one in memory.

#include "platform/dos.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace terminal::dos {

using Path = std::vector<std::string>;

// What a host knows of one entry.
struct Info {
    bool folder = false;
    std::uint64_t size = 0; // 0 for a folder
    std::uint16_t time = 0; // DOS packed local time of the last change
    std::uint16_t date = 0;
    // Read-only, hidden, system and archive (0x01, 0x02, 0x04, 0x20); the
    // folder bit 0x10 is set for a folder.
    std::uint8_t attributes = 0;
};

struct Listed {
    std::string name; // its DOS name
    Info info;
};

enum class Access : std::uint8_t { Read, Write, ReadWrite };

// An open file of a host. Positions past the end are allowed; a write there
// fills the gap with zeros.
class File {
public:
    virtual ~File() = default;
    // Up to `count` bytes from the position; fewer only at the end. false: a
    // read fault.
    virtual bool read(std::uint8_t* buffer, std::size_t count, std::size_t& got) = 0;
    // false with nothing written: a write fault; fewer bytes: the host is full.
    virtual bool write(const std::uint8_t* buffer, std::size_t count, std::size_t& put) = 0;
    // `origin` as DOS's (platform::seek_origin); false for a position before
    // the start or one the host cannot hold.
    virtual bool seek(std::int64_t offset, std::uint8_t origin, std::uint64_t& position) = 0;
    virtual bool size(std::uint64_t& bytes) = 0;
    // The position and the length together, as a write needs them to count
    // the clusters it adds; a file that keeps both answers without asking
    // its storage.
    virtual bool extent(std::uint64_t& position, std::uint64_t& bytes) {
        return seek(0, platform::seek_origin::kCurrent, position) && size(bytes);
    }
    virtual bool truncate(std::uint64_t length) = 0;
    virtual bool time(std::uint16_t& time, std::uint16_t& date) = 0;
    virtual bool set_time(std::uint16_t time, std::uint16_t date) = 0;
};

// The size of a drive that is a volume of its own (an image), in its own
// clusters.
struct Capacity {
    std::uint32_t total_clusters = 0;
    std::uint32_t free_clusters = 0;
    std::uint32_t cluster_bytes = 0;
    std::uint16_t bytes_per_sector = 0;
};

// The errors: kPathNotFound when a folder on the way (or a name the host
// cannot hold) is missing, kFileNotFound when only the last name is,
// kAccessDenied for what the entry's kind or bits refuse or the host fails.
class Host {
public:
    virtual ~Host() = default;

    // False while the storage is gone (a card's folder taken away).
    virtual bool present() = 0;

    // The entry at `path`; the root is a folder.
    virtual std::uint16_t stat(const Path& path, Info& info) = 0;
    // The entries of the folder at `path` whose DOS name `wanted` accepts,
    // each name once, in the order find first lists them.
    virtual std::uint16_t list(const Path& folder,
                               const std::function<bool(const std::string&)>& wanted,
                               std::vector<Listed>& entries) = 0;
    // As `list` for the one DOS name `name` (normalised, no wildcards): that
    // entry, or none. A host that indexes its names finds it without a walk.
    virtual std::uint16_t list_named(const Path& folder, const std::string& name,
                                     std::vector<Listed>& entries) {
        return list(
            folder, [&name](const std::string& dos_name) { return dos_name == name; }, entries);
    }

    // Opens a regular file; a folder, or a read-only file for writing, is
    // refused.
    virtual std::uint16_t open(const Path& path, Access access, std::unique_ptr<File>& file) = 0;
    // Makes a new empty file read and write with the bits of `attributes`,
    // or empties an existing one (`replaced` is then what it was); a folder
    // or a read-only file is refused.
    virtual std::uint16_t create(const Path& path, std::uint8_t attributes,
                                 std::unique_ptr<File>& file, std::optional<Info>& replaced) = 0;
    // Deletes a file (`removed` is what it was); folders and read-only
    // files are refused.
    virtual std::uint16_t remove(const Path& path, Info& removed) = 0;
    // Renames or moves an entry within the drive; an existing target is
    // refused, never replaced.
    virtual std::uint16_t rename(const Path& from, const Path& to) = 0;
    virtual std::uint16_t make_folder(const Path& path) = 0;
    // Removes an empty folder; one holding anything is refused.
    virtual std::uint16_t remove_folder(const Path& path) = 0;
    // Read-only, hidden, system and archive bits of a file or folder.
    virtual std::uint16_t set_attributes(const Path& path, std::uint8_t attributes) = 0;

    // Clusters of `cluster_bytes` the drive's files take, a folder one of
    // its own (counted once per drive, then kept up to date by the layer).
    virtual std::uint32_t used_clusters(std::uint32_t cluster_bytes) = 0;

    // Where `path` is on the host machine's disk, empty when it is not
    // there (tests and traces).
    virtual std::filesystem::path host_path(const Path& /*path*/) const { return {}; }

    // A volume's own size and free space; empty: the layer counts them
    // from the drive's configured capacity.
    virtual std::optional<Capacity> capacity() { return std::nullopt; }
};

// A drive's files in memory: nothing touches the disk, and at most
// `capacity` bytes of file contents are kept (a write past that stops
// short, as on a full disk).
class MemoryHost final : public Host {
public:
    explicit MemoryHost(std::uint64_t capacity = std::uint64_t{64} << 20);
    ~MemoryHost() override;
    MemoryHost(const MemoryHost&) = delete;
    MemoryHost& operator=(const MemoryHost&) = delete;

    // Test access by DOS path text below the root ("DATA\\X.TXT", Shift-JIS
    // capitals): `put` makes the folders on the way and replaces the file.
    bool put(std::string_view path, std::string_view bytes);
    bool make_folders(std::string_view path);
    std::optional<std::string> get(std::string_view path) const;
    // Removes a file or a folder with all it holds; false when none is there.
    bool erase(std::string_view path);
    // Every path below the root, folders ending in '\\', in name order.
    std::vector<std::string> paths() const;
    void set_present(bool on);
    // Bytes of file contents held now.
    std::uint64_t bytes() const;

    bool present() override;
    std::uint16_t stat(const Path& path, Info& info) override;
    std::uint16_t list(const Path& folder, const std::function<bool(const std::string&)>& wanted,
                       std::vector<Listed>& entries) override;
    std::uint16_t open(const Path& path, Access access, std::unique_ptr<File>& file) override;
    std::uint16_t create(const Path& path, std::uint8_t attributes, std::unique_ptr<File>& file,
                         std::optional<Info>& replaced) override;
    std::uint16_t remove(const Path& path, Info& removed) override;
    std::uint16_t rename(const Path& from, const Path& to) override;
    std::uint16_t make_folder(const Path& path) override;
    std::uint16_t remove_folder(const Path& path) override;
    std::uint16_t set_attributes(const Path& path, std::uint8_t attributes) override;
    std::uint32_t used_clusters(std::uint32_t cluster_bytes) override;

    struct Node;

private:
    std::shared_ptr<Node> m_root;
    std::shared_ptr<std::uint64_t> m_used; // shared with open files
    std::uint64_t m_capacity;
    bool m_present = true;
};

// The hosts of a machine's drives by letter ('A', 'D', 'I', 'J').
using Drives = std::map<char, std::unique_ptr<Host>>;

// Every drive in memory.
Drives memory_drives(std::uint64_t capacity = std::uint64_t{64} << 20);

} // namespace terminal::dos
