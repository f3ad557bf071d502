#pragma once
// Folders as read from a volume, and the few read lately kept as the image
// holds them: the image tells the cache of every write (the library's own
// are the only ones, the image being held exclusively), so a lookup in a
// kept folder reads nothing and, in a large one, finds its name by an index
// instead of going through every entry. Bounded in folders and bytes; the
// folder used longest ago goes first.

#include "fat/boot.h"
#include "fat/private/image.h"
#include "fat/private/names.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace terminal::fat {

// A folder as read: its entries' bytes are shared by every copy (the kept
// one of the folder cache included) until a copy changes them, which gives
// that copy bytes of its own.
struct Folder {
    std::uint32_t cluster = 0; // 0: the root
    std::vector<std::uint32_t> clusters;

    std::size_t count() const { return m_data ? m_data->bytes.size() / kEntryBytes : 0; }
    const std::uint8_t* entry(std::size_t index) const {
        return m_data->bytes.data() + index * kEntryBytes;
    }
    std::uint8_t* entry(std::size_t index) { return own().data() + index * kEntryBytes; }
    const std::vector<std::uint8_t>& bytes() const;
    // The bytes to change: this copy's own from now on.
    std::vector<std::uint8_t>& own();

    // The live short entries of a large folder by name: the index and the
    // start of its long-name chain of the first one of each name, made on
    // the first lookup and dropped when the bytes change.
    using NameIndex = std::map<Raw, std::pair<std::size_t, std::size_t>>;
    const NameIndex* index() const { return m_data ? m_data->index.get() : nullptr; }
    void set_index(std::unique_ptr<NameIndex> index) const;

private:
    struct Data {
        std::vector<std::uint8_t> bytes;
        mutable std::unique_ptr<NameIndex> index;
    };
    std::shared_ptr<Data> m_data;
};

class FolderCache final : public WriteWatcher {
public:
    static constexpr std::size_t kMostFolders = 16;
    static constexpr std::size_t kMostBytes = std::size_t{8} << 20U; // four of the largest

    explicit FolderCache(const Geometry& g) : m_g(g) {}

    // The kept folder that starts at `cluster` (0: the root) on `clusters`;
    // false when none is kept, or the one kept has another chain by now.
    bool find(std::uint32_t cluster, const std::vector<std::uint32_t>& clusters, Folder& out);
    // Keeps `folder`, just read whole from the image.
    void keep(const Folder& folder);
    void clear();
    std::size_t kept() const { return m_folders.size(); }

    void written(std::uint64_t offset, const void* buffer, std::size_t count, bool done) override;

private:
    void drop(std::list<Folder>::iterator it);
    // Copies what was written at [offset, offset + count) over `bytes` (the
    // folder's bytes from image offset `at`).
    static void overlay(std::vector<std::uint8_t>& bytes, std::size_t from, std::uint64_t at,
                        std::size_t length, std::uint64_t offset, const std::uint8_t* data,
                        std::size_t count);

    const Geometry& m_g;
    std::list<Folder> m_folders; // the one used last first
    // Each cluster of a kept sub-folder: its folder and its place in the chain.
    std::unordered_map<std::uint32_t, std::pair<std::list<Folder>::iterator, std::size_t>>
        m_clusters;
    std::size_t m_bytes = 0;
};

} // namespace terminal::fat
