// Folders: the root's fixed region or a sub-folder's cluster chain, read
// whole; entries found in stored order, as DOS finds them; new slots taken
// from deleted or never-used entries before a sub-folder grows.

#include "fat/private/mount.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace terminal::fat {

Error Mount::load(std::uint32_t cluster, Folder& out) {
    out = Folder{};
    out.cluster = cluster;
    if (cluster == 0) {
        if (folders.find(0, out.clusters, out)) {
            return Error::None;
        }
        std::vector<std::uint8_t>& bytes = out.own();
        bytes.resize(std::size_t{g.root_entries} * kEntryBytes);
        if (!image->read(g.root_offset, bytes.data(), bytes.size())) {
            return Error::Io;
        }
        folders.keep(out);
        return Error::None;
    }
    if (!table.valid(cluster)) {
        return Error::Damaged;
    }
    bool sound = false;
    out.clusters = table.chain(cluster, sound);
    if (folders.find(cluster, out.clusters, out)) {
        return Error::None;
    }
    // A folder read as far as its chain is sound: a loop or a cut ends it.
    // One that claims more entries than a folder can hold is refused, so
    // what it claims never sizes what is read.
    if (out.clusters.size() * (g.cluster_bytes / kEntryBytes) > kMostFolderEntries) {
        return Error::Damaged;
    }
    std::vector<std::uint8_t>& bytes = out.own();
    bytes.resize(out.clusters.size() * g.cluster_bytes);
    for (std::size_t i = 0; i < out.clusters.size(); ++i) {
        if (!image->read(g.cluster_offset(out.clusters[i]), bytes.data() + i * g.cluster_bytes,
                         g.cluster_bytes)) {
            return Error::Io;
        }
    }
    folders.keep(out);
    return Error::None;
}

Error Mount::walk(const Path& path, std::size_t depth, Folder& out) {
    if (const Error e = load(0, out); e != Error::None) {
        return e;
    }
    for (std::size_t i = 0; i < depth; ++i) {
        Raw raw{};
        Slot slot;
        if (!to_raw(path[i], raw) || !find(out, raw, slot) ||
            (slot.record.attributes & attr::kDirectory) == 0) {
            return Error::PathNotFound;
        }
        if (slot.record.cluster == 0 || !table.valid(slot.record.cluster) ||
            findings.refused.contains(offset_of(out, slot.index))) {
            return Error::Damaged;
        }
        if (const Error e = load(slot.record.cluster, out); e != Error::None) {
            return e;
        }
    }
    return Error::None;
}

Error Mount::place(const Path& path, Place& out) {
    if (path.empty()) {
        return Error::Denied; // the root is no entry
    }
    if (!to_raw(path.back(), out.raw)) {
        return Error::BadName;
    }
    if (const Error e = walk(path, path.size() - 1, out.folder); e != Error::None) {
        return e;
    }
    out.exists = find(out.folder, out.raw, out.slot);
    return Error::None;
}

namespace {

// Calls `visit` with each live entry in stored order (its index, where its
// long-name chain starts, its bytes) until it returns true.
template <typename Visit>
void scan(const Folder& folder, Visit visit) {
    std::size_t chain_start = SIZE_MAX;
    for (std::size_t i = 0; i < folder.count(); ++i) {
        const std::uint8_t* e = folder.entry(i);
        if (e[0] == 0x00) {
            return; // nothing was ever stored from here on
        }
        if (e[0] == kDeleted) {
            chain_start = SIZE_MAX;
            continue;
        }
        if (e[11] == kLongNameAttributes) {
            if (chain_start == SIZE_MAX || (e[0] & 0x40) != 0) {
                chain_start = i;
            }
            continue;
        }
        std::size_t first = i;
        if (chain_start != SIZE_MAX) {
            // A chain belongs to this entry only if it carries its checksum.
            Raw name{};
            std::copy_n(e, name.size(), name.begin());
            const std::uint8_t sum = long_name_checksum(name);
            bool ours = true;
            for (std::size_t j = chain_start; j < i; ++j) {
                ours = ours && folder.entry(j)[13] == sum;
            }
            if (ours) {
                first = chain_start;
            }
        }
        chain_start = SIZE_MAX;
        if (visit(i, first, e)) {
            return;
        }
    }
}

} // namespace

std::vector<Slot> Mount::slots(const Folder& folder) const {
    std::vector<Slot> out;
    scan(folder, [&out](std::size_t index, std::size_t first, const std::uint8_t* e) {
        out.push_back(Slot{index, first, decode(e)});
        return false;
    });
    return out;
}

bool Mount::find(const Folder& folder, const Raw& name, Slot& out) const {
    const Raw wanted = folded(name);
    // A large folder is looked up by its index, made by one pass of the
    // same scan: the first live entry of each name, labels left out.
    constexpr std::size_t kIndexedFrom = 64;
    if (folder.count() >= kIndexedFrom) {
        if (folder.index() == nullptr) {
            auto index = std::make_unique<Folder::NameIndex>();
            scan(folder, [&index](std::size_t i, std::size_t first, const std::uint8_t* e) {
                if ((e[11] & attr::kVolume) == 0) {
                    index->emplace(match_key(e), std::make_pair(i, first));
                }
                return false;
            });
            folder.set_index(std::move(index));
        }
        const auto it = folder.index()->find(wanted);
        if (it == folder.index()->end()) {
            return false;
        }
        out = Slot{it->second.first, it->second.second, decode(folder.entry(it->second.first))};
        return true;
    }
    bool found = false;
    scan(folder, [&](std::size_t index, std::size_t first, const std::uint8_t* e) {
        // A label is no file.
        if ((e[11] & attr::kVolume) == 0 && matches(e, wanted)) {
            out = Slot{index, first, decode(e)};
            found = true;
        }
        return found;
    });
    return found;
}

std::uint64_t Mount::offset_of(const Folder& folder, std::size_t index) const {
    const std::uint64_t at = std::uint64_t{index} * kEntryBytes;
    if (folder.cluster == 0) {
        return g.root_offset + at;
    }
    return g.cluster_offset(folder.clusters[at / g.cluster_bytes]) + at % g.cluster_bytes;
}

Error Mount::write_entries(const Folder& folder, std::size_t first, std::size_t count) {
    if (const Error e = writable(); e != Error::None) {
        return e;
    }
    // One write per sector touched, so each sector changes whole or not at all.
    std::size_t i = first;
    while (i < first + count) {
        const std::uint64_t at = offset_of(folder, i);
        std::size_t run = 1;
        while (i + run < first + count && offset_of(folder, i + run) == at + run * kEntryBytes &&
               (at + run * kEntryBytes) % g.bytes_per_sector != 0) {
            ++run;
        }
        if (!image->write(at, folder.entry(i), run * kEntryBytes)) {
            return fail();
        }
        i += run;
    }
    return Error::None;
}

Error Mount::free_slot(Folder& folder, std::size_t& index) {
    for (std::size_t i = 0; i < folder.count(); ++i) {
        const std::uint8_t b = std::as_const(folder).entry(i)[0];
        if (b == 0x00 || b == kDeleted) {
            index = i;
            // An end mark stays one: what a careless writer left after it must
            // not show up once this slot is taken.
            if (b == 0x00 && i + 1 < folder.count() && folder.entry(i + 1)[0] != 0x00) {
                folder.entry(i + 1)[0] = 0x00;
                return write_entries(folder, i + 1, 1);
            }
            return Error::None;
        }
    }
    if (folder.cluster == 0) {
        return Error::Full; // the root never grows
    }
    bool sound = false;
    table.chain(folder.cluster, sound);
    if (!sound) {
        return Error::Damaged;
    }
    const Error e = grow(folder.clusters, 1, [this](std::uint32_t cluster, std::size_t) {
        return clear_cluster(cluster);
    });
    if (e != Error::None) {
        return e;
    }
    index = folder.count();
    std::vector<std::uint8_t>& bytes = folder.own();
    bytes.resize(bytes.size() + g.cluster_bytes, 0);
    return Error::None;
}

Error Mount::drop_entry(Folder& folder, const Slot& slot) {
    for (std::size_t i = slot.first; i <= slot.index; ++i) {
        folder.entry(i)[0] = kDeleted;
    }
    return write_entries(folder, slot.first, slot.index - slot.first + 1);
}

} // namespace terminal::fat
