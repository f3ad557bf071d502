#pragma once
// A drive on a folder of the host machine: DOS names found among and given
// to UTF-8 host names, paths walked one folder at a time without following
// links, the walked folders kept and watched, DOS bits in extended
// attributes or the side file.

#include "dos/host.h"
#include "dos/private/folder_cache.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace terminal::dos {

// What the drives of one store share: one watch for all their folders.
struct FolderStore {
    FolderCache folders;
    // Keeps hidden/system bits in the side file even where the host has
    // user extended attributes.
    bool attribute_fallback = false;

    // The length of each host file open through the drives, shared by all
    // its handles, so that a write knows the length it extends without
    // asking the host. Changes made on the host while the file is open are
    // not seen, as the drive's usage does not see them.
    std::shared_ptr<std::uint64_t> length_of(const struct stat& st);

private:
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<std::uint64_t>> m_lengths;
};

class FolderHost final : public Host {
public:
    FolderHost(char letter, std::filesystem::path root, std::shared_ptr<FolderStore> store);

    bool present() override;
    std::uint16_t stat(const Path& path, Info& info) override;
    std::uint16_t list(const Path& folder, const std::function<bool(const std::string&)>& wanted,
                       std::vector<Listed>& entries) override;
    std::uint16_t list_named(const Path& folder, const std::string& name,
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
    std::filesystem::path host_path(const Path& path) const override;

private:
    // Where a path's last component lives on the host.
    struct Place {
        Dir dir;               // the folder that holds it
        std::string host_name; // existing entry, or the name a new one gets
        bool exists = false;
        struct stat st {};
    };

    std::uint16_t open_root(host::Fd& out) const;
    // Opens the folder of parts [0, depth) of `path`, through the kept
    // folders where it can. `synced`: this call has already taken in the
    // changes made since the last one (a second path of the same call).
    std::uint16_t open_folder(const Path& path, std::size_t depth, Dir& out,
                              bool synced = false) const;
    // The entry named `dos_name` in a folder: its index where it has one,
    // else a scan.
    bool lookup(Folder& folder, const std::string& dos_name, std::string& host_name,
                struct stat& st) const;
    static bool lookup(int dir_fd, const std::string& dos_name, std::string& host_name,
                       struct stat& st);
    std::uint16_t place(const Path& path, Place& out, bool synced = false) const;
    Info info_of(const Place& place) const;
    // The hidden, system and archive bits of an entry, kept with its folder
    // while the folder's watch would see them change.
    std::uint8_t bits_of(const Dir& dir, const std::string& host_name) const;
    static void forget_bits(const Dir& dir, const std::string& host_name);

    std::string m_key; // "D:", the drive's key in the folder cache
    std::filesystem::path m_root;
    std::shared_ptr<FolderStore> m_store;
};

} // namespace terminal::dos
