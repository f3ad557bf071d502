#pragma once
// A mounted volume's state and the steps its calls share: folders loaded
// whole, entries found by name, slots for new entries, chains grown and
// cut in a safe order, and the open files.

#include "fat/boot.h"
#include "fat/private/folder_cache.h"
#include "fat/private/image.h"
#include "fat/private/names.h"
#include "fat/private/table.h"
#include "fat/volume.h"

#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace terminal::fat {

// A borrowed callable that fills a new cluster before a chain reaches it:
// no allocation per call, unlike std::function (a write of a few bytes
// grows a chain as often as a cluster fills).
class ClusterFill {
public:
    // The callable must outlive the call it is passed to (a lambda argument does).
    template <typename F>
    ClusterFill(F&& f) // NOLINT(google-explicit-constructor,bugprone-forwarding-reference-overload)
        : m_object(const_cast<void*>(static_cast<const void*>(&f))),
          m_call([](void* o, std::uint32_t cluster, std::size_t nth) {
              return (*static_cast<std::remove_reference_t<F>*>(o))(cluster, nth);
          }) {}
    Error operator()(std::uint32_t cluster, std::size_t nth) const {
        return m_call(m_object, cluster, nth);
    }

private:
    void* m_object;
    Error (*m_call)(void*, std::uint32_t, std::size_t);
};

// A live entry of a folder.
struct Slot {
    std::size_t index = 0;
    std::size_t first = 0; // where its long-name chain starts (== index without one)
    Record record;
};

// A file that is open, shared by every id that has it open.
struct Node {
    std::uint64_t entry_offset = 0; // of its entry in the image
    Record record;
    std::vector<std::uint32_t> chain;
    bool sound = true;       // the chain covers the size and ends properly
    bool time_fixed = false; // set_file_time was called: close keeps it
    int opens = 0;
};

struct Handle {
    std::shared_ptr<Node> node;
    std::uint32_t position = 0;
    bool can_write = false;
    bool dirty = false;
};

// Where a path's last name is, or would go.
struct Place {
    Folder folder;
    Raw raw{};
    bool exists = false;
    Slot slot;
};

// A folder holds no more entries than DOS can number in one.
inline constexpr std::size_t kMostFolderEntries = 65536;

// What the check at mounting found.
struct Findings {
    std::vector<Damage> damage;
    bool copies_differ = false; // the FAT copies differ (listed as damage too)
    std::size_t unlisted = 0;   // damage found past what is listed
    // Image offsets of sub-folder entries that name a folder met already:
    // walking into them would loop, or reach one folder by two ways.
    std::unordered_set<std::uint64_t> refused;
};

struct Mount {
    std::unique_ptr<Image> image;
    Geometry g;
    Table table;
    Options options;
    bool broken = false; // a write failed: the FAT is read again before the next write
    Findings findings;   // when it lists damage, the volume is read-only
    // Folders read lately, kept as the image holds them (it tells the cache
    // of every write), so a lookup does not read them again.
    FolderCache folders{g};

    std::map<std::uint64_t, std::shared_ptr<Node>> nodes; // by entry offset
    std::map<FileId, Handle> handles;
    FileId next_id = 1;

    // Writes are allowed (not read-only; after a failed write, the FAT
    // read back from the image).
    Error writable();
    Error fail(); // a failed write: Io, and the FAT taken from the image again
    void now(std::uint16_t& time, std::uint16_t& date) const;

    // Folders (folders.cpp).
    Error load(std::uint32_t cluster, Folder& out);
    // The folder of parts [0, depth) of `path`.
    Error walk(const Path& path, std::size_t depth, Folder& out);
    // The folder holding the last part of `path` and that part's entry.
    Error place(const Path& path, Place& out);
    std::vector<Slot> slots(const Folder& folder) const;
    bool find(const Folder& folder, const Raw& name, Slot& out) const;
    std::uint64_t offset_of(const Folder& folder, std::size_t index) const;
    // Writes entries [first, first + count) of `folder` from its bytes.
    Error write_entries(const Folder& folder, std::size_t first, std::size_t count);
    // A free slot for a new entry, growing a sub-folder by a cleared cluster.
    Error free_slot(Folder& folder, std::size_t& index);
    // Marks an entry and its long-name chain deleted.
    Error drop_entry(Folder& folder, const Slot& slot);

    // Chains (chains.cpp). Grows `chain` by `count` clusters that already
    // hold their data (written by `fill` for each new cluster in turn), then
    // links them; `first` is set when the chain was empty.
    Error grow(std::vector<std::uint32_t>& chain, std::uint32_t count, ClusterFill fill);
    // Cuts `chain` to `keep` clusters (the entry already says so) and frees the rest.
    Error cut(std::vector<std::uint32_t>& chain, std::size_t keep);
    Error clear_cluster(std::uint32_t cluster);

    // Files (files.cpp): writes `count` bytes at `position` (zeros when
    // `data` is null), filling any gap after the end with zeros; Full with
    // `done` short when the volume fills.
    Error write_at(Node& node, std::uint32_t position, const std::uint8_t* data, std::size_t count,
                   std::size_t& done);
    Error open_node(const Place& place, std::shared_ptr<Node>& out);

    // Entries of open files.
    Error write_record(std::uint64_t offset, const Record& record);
    std::shared_ptr<Node> node_at(std::uint64_t offset) const;
};

} // namespace terminal::fat
