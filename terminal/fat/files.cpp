// Files by id: open, create, read, write, seek, set length, times, close.
// Every write that grows a file leaves its entry saying the new size only
// after the data and the chain that holds it are on the image.

#include "fat/private/mount.h"
#include "fat/volume.h"

#include <algorithm>
#include <cstring>

namespace terminal::fat {

namespace {

// Rounds up, so a started cluster counts whole: with 2048-byte clusters, 0 bytes need 0, 2048 need
// 1 and 2049 need 2. The sum is made in 64 bits, so sizes near 4 GiB do not wrap.
std::uint32_t clusters_for(std::uint64_t bytes, std::uint32_t cluster_bytes) {
    return static_cast<std::uint32_t>((bytes + cluster_bytes - 1) / cluster_bytes);
}

// A handle on the file `place` names, counted as one more opening of it.
Error open_handle(Mount& m, const Place& place, bool can_write, FileId& id) {
    Handle h;
    if (const Error e = m.open_node(place, h.node); e != Error::None) {
        return e;
    }
    // Counted once the node is there; close() takes it back and forgets the node when the count
    // reaches zero.
    ++h.node->opens;
    h.can_write = can_write;
    id = m.next_id++;
    m.handles[id] = std::move(h);
    return Error::None;
}

} // namespace

// Nodes are keyed by the byte offset of their directory entry, so two openings of one file share
// one record and one chain, and a change of size through one handle shows at once through the
// other. An existing node wins over the record in `place`, which may be older than what the node
// holds.
Error Mount::open_node(const Place& place, std::shared_ptr<Node>& out) {
    const std::uint64_t offset = offset_of(place.folder, place.slot.index);
    out = node_at(offset);
    if (out) {
        return Error::None;
    }
    out = std::make_shared<Node>();
    out->entry_offset = offset;
    out->record = place.slot.record;
    bool sound = false;
    out->chain = table.chain(out->record.cluster, sound);
    // A file is whole when its chain ends properly and covers its size.
    out->sound = sound && out->chain.size() >= clusters_for(out->record.size, g.cluster_bytes);
    nodes[offset] = out;
    return Error::None;
}

// Writes `count` bytes at `position`; a null `data` stands for zeros. The order is data in
// clusters the file has, new clusters with their links, then the entry, so the entry never
// promises bytes that are not there. `done` counts from `position` on, without the zeros that fill
// a gap before it.
Error Mount::write_at(Node& n, std::uint32_t position, const std::uint8_t* data, std::size_t count,
                      std::size_t& done) {
    done = 0;
    if (const Error e = writable(); e != Error::None) {
        return e;
    }
    if (!n.sound) {
        return Error::Damaged;
    }
    const std::uint32_t cb = g.cluster_bytes;
    const std::uint64_t size = n.record.size;
    // With a size of 100 and a write of 50 bytes at 300, `start` is 100: bytes 100 to 299 become
    // zeros and 300 to 349 the data. Without this the gap would show what the clusters held
    // before.
    const std::uint64_t start = std::min<std::uint64_t>(position, size); // zeros from the end on
    // The entry's size field has 32 bits, so a file ends at 0xFFFFFFFF bytes at most.
    std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{position} + count, 0xFFFFFFFFU);
    const auto have = static_cast<std::uint32_t>(n.chain.size());
    std::uint32_t extra = 0;
    // When the volume is short of room, the write shrinks to what fits. With 2048-byte clusters,
    // one in the file and one free, 2000 bytes at 3000 would end at 5000 and need two more;
    // `extra` becomes 1, `end` 4096, and `done` comes out as 1096.
    if (clusters_for(end, cb) > have) {
        extra = clusters_for(end, cb) - have;
        if (extra > table.free_clusters()) {
            extra = table.free_clusters();
            end = std::uint64_t{have + extra} * cb;
        }
    }
    // None of the caller's bytes would fit, so it stops before the gap is filled. A count of 0
    // comes from set_length() and goes on, growing the file as far as there is room.
    if (end <= position && count > 0) {
        return Error::Full;
    }
    // The byte of the file at `at` as it is to be written.
    const auto source = [&](std::uint64_t at) -> std::uint8_t {
        return at >= position && data != nullptr ? data[at - position] : 0;
    };
    // Into the clusters the file has: in place.
    std::vector<std::uint8_t> piece;
    // The chain may reach past the file's size; those clusters are used up before new ones are
    // taken.
    const std::uint64_t in_place = std::min<std::uint64_t>(end, std::uint64_t{have} * cb);
    for (std::uint64_t at = start; at < in_place;) {
        const std::uint64_t cluster_end = (at / cb + 1) * cb;
        const std::uint64_t stop = std::min(cluster_end, in_place);
        piece.resize(static_cast<std::size_t>(stop - at));
        for (std::size_t i = 0; i < piece.size(); ++i) {
            piece[i] = source(at + i);
        }
        // Neighbours in the file need not be neighbours on the image, hence one write per cluster.
        // With 2048-byte clusters, byte 5000 lies in chain[2] at 904.
        const std::uint64_t offset = g.cluster_offset(n.chain[at / cb]) + at % cb;
        if (!image->write(offset, piece.data(), piece.size())) {
            return fail();
        }
        at = stop;
    }
    // New clusters: written whole before the chain reaches them.
    if (extra > 0) {
        std::vector<std::uint8_t> cluster(cb);
        // grow() calls this for each fresh cluster before it links any of them, and extends
        // n.chain only at its end, so a failure here leaves the chain as it was.
        const Error e = grow(n.chain, extra, [&](std::uint32_t c, std::size_t nth) {
            const std::uint64_t base = (std::uint64_t{have} + nth) * cb;
            for (std::uint32_t i = 0; i < cb; ++i) {
                const std::uint64_t at = base + i;
                // Bytes behind the end are zeroed too, so nothing of a cluster's former content
                // stays in the file's last one.
                cluster[i] = at >= start && at < end ? source(at) : 0;
            }
            return image->write(g.cluster_offset(c), cluster.data(), cluster.size()) ? Error::None
                                                                                     : fail();
        });
        if (e != Error::None) {
            return e;
        }
    }
    // Then the entry.
    Record& r = n.record;
    // A file that had no clusters gets its first one here, and the entry has to name it.
    const std::uint32_t first = n.chain.empty() ? 0 : n.chain.front();
    // A write inside the file must not shorten it. When neither size nor first cluster changes,
    // the entry is left alone here, and its new time goes out with close().
    const auto new_size = static_cast<std::uint32_t>(std::max(size, end));
    if (r.size != new_size || r.cluster != first) {
        r.size = new_size;
        r.cluster = static_cast<std::uint16_t>(first);
        r.attributes |= attr::kArchive;
        if (!n.time_fixed) {
            now(r.time, r.date);
        }
        if (const Error e = write_record(n.entry_offset, r); e != Error::None) {
            return e;
        }
    }
    done = end > position ? static_cast<std::size_t>(end - position) : 0;
    // A short write gives both: the bytes that went in as `done`, and Full.
    return done < count ? Error::Full : Error::None;
}

Error Volume::open_file(const Path& path, bool write, FileId& id) {
    Mount& m = *m_mount;
    if (write) {
        if (const Error e = m.writable(); e != Error::None) {
            return e;
        }
    }
    Place place;
    if (const Error e = m.place(path, place); e != Error::None) {
        // A name that is not valid cannot be that of a stored file, so opening it reports a
        // missing file; create_file() passes BadName on.
        return e == Error::BadName ? Error::NotFound : e;
    }
    if (!place.exists) {
        return Error::NotFound;
    }
    const std::uint8_t a = place.slot.record.attributes;
    if ((a & (attr::kDirectory | attr::kVolume)) != 0 || (write && (a & attr::kReadOnly) != 0)) {
        return Error::Denied;
    }
    return open_handle(m, place, write, id);
}

// Makes a new entry or empties the existing file of that name, then opens it for writing either
// way.
Error Volume::create_file(const Path& path, std::uint8_t attributes, FileId& id) {
    Mount& m = *m_mount;
    if (const Error e = m.writable(); e != Error::None) {
        return e;
    }
    if ((attributes & (attr::kDirectory | attr::kVolume)) != 0) {
        return Error::Denied;
    }
    Place place;
    if (const Error e = m.place(path, place); e != Error::None) {
        return e;
    }
    Record r;
    r.name = place.raw;
    r.attributes = static_cast<std::uint8_t>(attributes | attr::kArchive);
    m.now(r.time, r.date);
    r.create_time = r.time;
    r.create_date = r.date;
    r.access_date = r.date;
    if (place.exists) {
        Record& old = place.slot.record;
        // A file that is open cannot be replaced: its node holds the chain that would be freed
        // here, and later writes through it would land in clusters given to others.
        if ((old.attributes & (attr::kDirectory | attr::kVolume | attr::kReadOnly)) != 0 ||
            m.node_at(m.offset_of(place.folder, place.slot.index))) {
            return Error::Denied;
        }
        // Emptied: the entry lets go of the chain before it is freed.
        bool sound = false;
        std::vector<std::uint32_t> chain = m.table.chain(old.cluster, sound);
        r.name = old.name; // the stored spelling stays
        r.case_bits = old.case_bits;
        r.create_tenths = old.create_tenths;
        r.create_time = old.create_time;
        r.create_date = old.create_date;
        encode(r, place.folder.entry(place.slot.index));
        if (const Error e = m.write_entries(place.folder, place.slot.index, 1); e != Error::None) {
            return e;
        }
        // Keeping 0 clusters frees the whole chain. If this fails, the entry has already let go of
        // it, so the clusters are lost but no file names them.
        if (const Error e = m.cut(chain, 0); e != Error::None) {
            return e;
        }
        // open_node() builds the node from this record; the old one would bring back the freed
        // chain.
        place.slot.record = r;
    } else {
        std::size_t index = 0;
        if (const Error e = m.free_slot(place.folder, index); e != Error::None) {
            return e;
        }
        encode(r, place.folder.entry(index));
        if (const Error e = m.write_entries(place.folder, index, 1); e != Error::None) {
            return e;
        }
        place.exists = true;
        // open_handle() works out the entry's offset from the slot, so a new file needs its slot
        // filled in first.
        place.slot = Slot{index, index, r};
    }
    return open_handle(m, place, true, id);
}

Error Volume::read(FileId id, void* buffer, std::size_t count, std::size_t& done) {
    Mount& m = *m_mount;
    done = 0;
    const auto it = m.handles.find(id);
    if (it == m.handles.end()) {
        return Error::BadHandle;
    }
    Handle& h = it->second;
    const Node& n = *h.node;
    const std::uint32_t cb = m.g.cluster_bytes;
    // Only what the chain holds is read. A read that reaches past it fails
    // whole and moves nothing: short data is never handed out as a file's
    // end, which most readers would take it for.
    const std::uint64_t readable =
        std::min<std::uint64_t>(n.record.size, std::uint64_t{n.chain.size()} * cb);
    // Cut at the file's size, with the sum in 64 bits. For a size of 5000 and a chain of one
    // 2048-byte cluster, reading 1000 bytes from 0 works, while 3000 bytes give Damaged.
    const std::uint64_t wanted =
        std::min<std::uint64_t>(n.record.size, std::uint64_t{h.position} + count);
    if (wanted > readable) {
        return Error::Damaged;
    }
    // At or behind the end a read succeeds with `done` 0.
    if (h.position >= wanted) {
        return Error::None;
    }
    const std::uint64_t end = wanted;
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::uint64_t at = h.position; at < end;) {
        const std::uint64_t stop = std::min((at / cb + 1) * cb, end);
        if (!m.image->read(m.g.cluster_offset(n.chain[at / cb]) + at % cb, out + (at - h.position),
                           static_cast<std::size_t>(stop - at))) {
            // `done` is still 0 and the position has not moved, though earlier pieces may already
            // be in the buffer.
            return Error::Io;
        }
        at = stop;
    }
    done = static_cast<std::size_t>(end - h.position);
    h.position = static_cast<std::uint32_t>(end);
    return Error::None;
}

Error Volume::write(FileId id, const void* buffer, std::size_t count, std::size_t& done) {
    Mount& m = *m_mount;
    done = 0;
    const auto it = m.handles.find(id);
    if (it == m.handles.end()) {
        return Error::BadHandle;
    }
    Handle& h = it->second;
    if (!h.can_write) {
        return Error::Denied;
    }
    // Leaves before the handle turns dirty, so an empty write changes neither length nor time.
    if (count == 0) {
        return Error::None;
    }
    h.dirty = true;
    const Error e =
        m.write_at(*h.node, h.position, static_cast<const std::uint8_t*>(buffer), count, done);
    // Moves on by what was written, also after a short write. write_at() ends at 0xFFFFFFFF at
    // most, so this cannot wrap.
    h.position += static_cast<std::uint32_t>(done);
    return e;
}

// A position behind the end is allowed and changes nothing on the image; the next write fills the
// gap with zeros.
Error Volume::seek(FileId id, std::uint32_t position) {
    const auto it = m_mount->handles.find(id);
    if (it == m_mount->handles.end()) {
        return Error::BadHandle;
    }
    it->second.position = position;
    return Error::None;
}

Error Volume::tell(FileId id, std::uint32_t& position, std::uint32_t& size) const {
    const auto it = m_mount->handles.find(id);
    if (it == m_mount->handles.end()) {
        return Error::BadHandle;
    }
    position = it->second.position;
    size = it->second.node->record.size;
    return Error::None;
}

Error Volume::set_length(FileId id, std::uint32_t length) {
    Mount& m = *m_mount;
    const auto it = m.handles.find(id);
    if (it == m.handles.end()) {
        return Error::BadHandle;
    }
    Handle& h = it->second;
    if (!h.can_write) {
        return Error::Denied;
    }
    if (const Error e = m.writable(); e != Error::None) {
        return e;
    }
    Node& n = *h.node;
    if (!n.sound) {
        return Error::Damaged;
    }
    h.dirty = true;
    if (length >= n.record.size) {
        std::size_t done = 0;
        // Growing is a write of no bytes at the new length: write_at() fills with zeros from the
        // old end on. It returns None even when room ran out, so the size is compared afterwards
        // to tell Full; what was gained stays.
        const Error e =
            length == n.record.size ? Error::None : m.write_at(n, length, nullptr, 0, done);
        return e == Error::None && n.record.size != length ? Error::Full : e;
    }
    // Shrinking: the entry first, so an interruption only loses clusters.
    const std::uint32_t keep = clusters_for(length, m.g.cluster_bytes);
    Record& r = n.record;
    r.size = length;
    // cut() will free the first cluster too, so the entry must not name it any more.
    if (keep == 0) {
        r.cluster = 0;
    }
    r.attributes |= attr::kArchive;
    if (!n.time_fixed) {
        m.now(r.time, r.date);
    }
    if (const Error e = m.write_record(n.entry_offset, r); e != Error::None) {
        return e;
    }
    return m.cut(n.chain, keep);
}

Error Volume::file_time(FileId id, std::uint16_t& time, std::uint16_t& date) const {
    const auto it = m_mount->handles.find(id);
    if (it == m_mount->handles.end()) {
        return Error::BadHandle;
    }
    time = it->second.node->record.time;
    date = it->second.node->record.date;
    return Error::None;
}

// Changes the record in memory; the image gets it with the next write of the entry, at the latest
// when this handle closes. `time_fixed` sits in the node, so later writes through other handles on
// the file keep this time as well.
Error Volume::set_file_time(FileId id, std::uint16_t time, std::uint16_t date) {
    Mount& m = *m_mount;
    const auto it = m.handles.find(id);
    if (it == m.handles.end()) {
        return Error::BadHandle;
    }
    if (const Error e = m.writable(); e != Error::None) {
        return e;
    }
    Node& n = *it->second.node;
    n.record.time = time;
    n.record.date = date;
    n.time_fixed = true;
    it->second.dirty = true;
    return Error::None;
}

Error Volume::close(FileId id) {
    Mount& m = *m_mount;
    const auto it = m.handles.find(id);
    if (it == m.handles.end()) {
        return Error::BadHandle;
    }
    Handle h = std::move(it->second);
    // The id is gone before the entry is written, so a close that fails still closes and cannot be
    // repeated.
    m.handles.erase(it);
    Error e = Error::None;
    if (h.dirty) {
        // The time of the last write (or the one set) goes out with the close.
        Record& r = h.node->record;
        r.attributes |= attr::kArchive;
        if (!h.node->time_fixed) {
            m.now(r.time, r.date);
        }
        e = m.write_record(h.node->entry_offset, r);
    }
    // With the last opening the node goes, and create_file() may replace the file again.
    if (--h.node->opens == 0) {
        m.nodes.erase(h.node->entry_offset);
    }
    return e;
}

std::size_t Volume::open_files() const {
    return m_mount->handles.size();
}

} // namespace terminal::fat
