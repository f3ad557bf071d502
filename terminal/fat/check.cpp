// The check a volume gets when it is mounted, as far as writing depends on
// it: every FAT copy the same, and from the root down every chain within the
// volume, ended, in no other chain and without a loop, each file's chain as
// long as its size needs, and the folders a tree. One pass over the tree with
// an owner per cluster: each cluster is claimed once, so the cost is linear
// in the clusters, and folders are read a cluster at a time.

#include "fat/private/check.h"

#include <algorithm>
#include <cstring>

namespace terminal::fat {

namespace {

constexpr std::size_t kMostListed = 32; // damage beyond this is only counted
constexpr std::uint32_t kUnclaimed = 0;

// The value of `cluster`'s entry in a FAT copy held as stored.
std::uint32_t entry_in(const std::vector<std::uint8_t>& copy, bool fat16, std::uint32_t cluster) {
    if (fat16) {
        return copy[std::size_t{cluster} * 2] |
               (std::uint32_t{copy[std::size_t{cluster} * 2 + 1]} << 8);
    }
    const std::size_t at = std::size_t{cluster} * 3 / 2;
    const std::uint32_t pair = copy[at] | (std::uint32_t{copy[at + 1]} << 8);
    return (cluster & 1) != 0 ? pair >> 4 : pair & 0x0FFFU;
}

class Checker {
public:
    Checker(Mount& m, Findings& out)
        : m_m(m), m_out(out), m_owner(std::size_t{m.g.cluster_count} + 2, kUnclaimed),
          m_bad(m.g.type == FatType::Fat16 ? 0xFFF7U : 0xFF7U) {}

    void run() {
        compare_copies();
        std::vector<Pending> todo{{0, 0, std::string()}};
        std::vector<std::uint8_t> bytes;
        while (!todo.empty()) {
            const Pending folder = std::move(todo.back());
            todo.pop_back();
            // Each piece of the folder, scanned as it is read.
            bool ended = false;
            bool first_piece = folder.cluster != 0;
            const auto scan = [&](std::uint64_t base, std::size_t count) {
                bytes.resize(count * kEntryBytes);
                if (ended || !m_m.image->read(base, bytes.data(), bytes.size())) {
                    ended = true;
                    return;
                }
                if (first_piece && !names_itself(bytes.data(), folder.cluster)) {
                    // Not where the folder lies: a boot sector whose layout
                    // moves the data area puts other bytes there, and a write
                    // would land in another file.
                    note(folder.path, "its folder does not start with its own \".\" entry");
                    ended = true;
                    return;
                }
                first_piece = false;
                for (std::size_t i = 0; i < count && !ended; ++i) {
                    const std::uint8_t* e = bytes.data() + i * kEntryBytes;
                    if (e[0] == 0x00) {
                        ended = true; // nothing was ever stored from here on
                    } else if (e[0] != kDeleted && e[11] != kLongNameAttributes &&
                               (e[11] & attr::kVolume) == 0) {
                        visit(decode(e), base + i * kEntryBytes, folder.path, todo);
                    }
                }
            };
            if (folder.cluster == 0) {
                scan(m_m.g.root_offset, m_m.g.root_entries);
                continue;
            }
            const std::size_t per_cluster = m_m.g.cluster_bytes / kEntryBytes;
            std::size_t entries = 0;
            follow(folder.cluster, folder.owner, folder.path, [&](std::uint32_t c) {
                entries += per_cluster;
                if (entries > kMostFolderEntries) {
                    note(folder.path, "the folder holds more than 65,536 entries");
                    return false;
                }
                scan(m_m.g.cluster_offset(c), per_cluster);
                return true;
            });
        }
    }

private:
    // A sub-folder's first entry is "." with the folder's own cluster.
    static bool names_itself(const std::uint8_t* e, std::uint32_t cluster) {
        static constexpr char kDot[11] = {'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        return std::memcmp(e, kDot, sizeof kDot) == 0 && (e[11] & attr::kDirectory) != 0 &&
               (e[26] | (std::uint32_t{e[27]} << 8)) == cluster;
    }

    struct Pending {
        std::uint32_t cluster; // 0: the root
        std::uint32_t owner;
        std::string path;
    };

    void visit(const Record& r, std::uint64_t offset, const std::string& parent,
               std::vector<Pending>& todo) {
        const std::string name = to_text(r.name);
        if (name == "." || name == "..") {
            return;
        }
        const std::string path = parent.empty() ? name : parent + "\\" + name;
        if ((r.attributes & attr::kDirectory) != 0) {
            if (r.cluster == 0 || !m_m.table.valid(r.cluster)) {
                note(path, "its folder's cluster lies outside the volume");
                m_out.refused.insert(offset);
                return;
            }
            if (m_owner[r.cluster] != kUnclaimed) {
                // A folder named a second time: it would be walked again (for
                // ever, when it holds the entry), or its clusters freed twice.
                note(path, "it names a folder listed already", owner_path(m_owner[r.cluster]));
                m_out.refused.insert(offset);
                return;
            }
            const std::uint32_t id = claim_id(path);
            m_owner[r.cluster] = id;
            todo.push_back({r.cluster, id, path});
            return;
        }
        const std::uint64_t needed =
            (std::uint64_t{r.size} + m_m.g.cluster_bytes - 1) / m_m.g.cluster_bytes;
        if (r.cluster == 0) {
            if (needed > 0) {
                note(path, "its cluster chain is shorter than its size");
            }
            return;
        }
        if (!m_m.table.valid(r.cluster)) {
            note(path, "its cluster chain leaves the volume");
            return;
        }
        if (m_owner[r.cluster] != kUnclaimed) {
            note(path, "its cluster chain runs into that of", owner_path(m_owner[r.cluster]));
            return;
        }
        const std::uint32_t id = claim_id(path);
        m_owner[r.cluster] = id;
        std::uint64_t length = 0;
        const bool whole = follow(r.cluster, id, path, [&length](std::uint32_t) {
            ++length;
            return true;
        });
        if (whole && length < needed) {
            note(path, "its cluster chain is shorter than its size");
        }
    }

    // Walks the chain from `first` (already claimed by `id`), claiming each
    // cluster after it and calling `each` with every cluster until it says
    // stop. False when the chain is unsound (and that was noted).
    template <typename Each>
    bool follow(std::uint32_t first, std::uint32_t id, const std::string& path, Each each) {
        std::uint32_t c = first;
        for (;;) {
            if (!each(c)) {
                return false;
            }
            const std::uint32_t next = m_m.table.get(c);
            if (m_m.table.is_end(next)) {
                return true;
            }
            if (next == Table::kFree) {
                note(path, "its cluster chain runs into a free cluster");
                return false;
            }
            if (next == m_bad) {
                note(path, "its cluster chain runs into a bad cluster");
                return false;
            }
            if (!m_m.table.valid(next)) {
                note(path, "its cluster chain leaves the volume");
                return false;
            }
            if (m_owner[next] == id) {
                note(path, "its cluster chain loops");
                return false;
            }
            if (m_owner[next] != kUnclaimed) {
                note(path, "its cluster chain runs into that of", owner_path(m_owner[next]));
                return false;
            }
            m_owner[next] = id;
            c = next;
        }
    }

    void compare_copies() {
        const Geometry& g = m_m.g;
        if (g.fat_count < 2) {
            return;
        }
        const bool fat16 = g.type == FatType::Fat16;
        std::vector<std::uint8_t> first(g.fat_bytes);
        std::vector<std::uint8_t> other(g.fat_bytes);
        if (!m_m.image->read(g.fat_offset, first.data(), first.size())) {
            return;
        }
        for (std::uint32_t copy = 1; copy < g.fat_count; ++copy) {
            if (!m_m.image->read(g.fat_offset + copy * g.fat_bytes, other.data(), other.size())) {
                note("", "a copy of its FAT cannot be read");
                return;
            }
            // Only the entries of data clusters count: the first two hold the
            // media byte and flags that systems set in one copy only.
            for (std::uint32_t c = 2; c < g.cluster_count + 2; ++c) {
                if (entry_in(first, fat16, c) != entry_in(other, fat16, c)) {
                    m_out.copies_differ = true;
                    note("", "its FAT copies differ from cluster " + std::to_string(c) + " on");
                    return;
                }
            }
        }
    }

    std::uint32_t claim_id(const std::string& path) {
        m_paths.push_back(path);
        return static_cast<std::uint32_t>(m_paths.size());
    }
    const std::string& owner_path(std::uint32_t id) const { return m_paths[id - 1]; }

    void note(const std::string& path, std::string what, const std::string& other = {}) {
        if (m_out.damage.size() >= kMostListed) {
            ++m_out.unlisted;
            return;
        }
        m_out.damage.push_back(Damage{path, std::move(what), other});
    }

    Mount& m_m;
    Findings& m_out;
    std::vector<std::uint32_t>
        m_owner; // by cluster: the chain that holds it (an index into m_paths + 1)
    std::vector<std::string> m_paths;
    std::uint32_t m_bad;
};

} // namespace

void check_volume(Mount& m, Findings& out) {
    out = Findings{};
    Checker(m, out).run();
}

} // namespace terminal::fat
