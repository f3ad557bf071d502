// Growing and cutting cluster chains in the order that keeps every file
// whole across an interruption: data first, then the new chain's own links
// (both FAT copies), then the link from the old end; when cutting, the new
// end first, then the frees behind it.

#include "fat/private/mount.h"

#include <ctime>
#include <vector>

namespace terminal::fat {

Error Mount::writable() {
    if (options.read_only) {
        return Error::ReadOnly;
    }
    if (broken) {
        // A write failed part way (the image's host disk filled, say): what
        // the image holds is the truth again, so that what comes next (the
        // partial file removed, an old file renamed back) can still be
        // written. The step that failed left lost clusters at worst: chains
        // in memory only grow once their links are in the image.
        if (!table.load(*image, g)) {
            return Error::Io;
        }
        broken = false;
    }
    return Error::None;
}

// Nothing here resets `broken`: after a failed write the table in memory and the image may
// disagree.
Error Mount::fail() {
    broken = true;
    return Error::Io;
}

void Mount::now(std::uint16_t& time, std::uint16_t& date) const {
    if (options.clock) {
        options.clock(time, date);
        return;
    }
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    if (tm.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1; // 1980-01-01
        return;
    }
    const int year = std::min(tm.tm_year - 80, 127);
    // Seconds are halved to fit five bits: 13:45:30 packs to 0x6DAF.
    time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    date = static_cast<std::uint16_t>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

Error Mount::clear_cluster(std::uint32_t cluster) {
    const std::vector<std::uint8_t> zeros(g.cluster_bytes, 0);
    return image->write(g.cluster_offset(cluster), zeros.data(), zeros.size()) ? Error::None
                                                                               : fail();
}

Error Mount::grow(std::vector<std::uint32_t>& chain, std::uint32_t count, ClusterFill fill) {
    if (const Error e = writable(); e != Error::None) {
        return e;
    }
    if (count == 0) {
        return Error::None;
    }
    const std::vector<std::uint32_t> fresh = table.find_free(count);
    if (fresh.size() < count) {
        return Error::Full;
    }
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        if (const Error e = fill(fresh[i], i); e != Error::None) {
            return e;
        }
    }
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        table.set(fresh[i], i + 1 < fresh.size() ? fresh[i + 1] : table.end_mark());
    }
    if (!table.commit(*image)) {
        return fail();
    }
    if (!chain.empty()) {
        table.set(chain.back(), fresh.front());
        if (!table.commit(*image)) {
            return fail();
        }
    }
    chain.insert(chain.end(), fresh.begin(), fresh.end());
    return Error::None;
}

// With `keep` 0 there is no new end to mark, so the caller must first store an entry that no
// longer points at the chain.
Error Mount::cut(std::vector<std::uint32_t>& chain, std::size_t keep) {
    if (const Error e = writable(); e != Error::None) {
        return e;
    }
    if (keep >= chain.size()) {
        return Error::None;
    }
    if (keep > 0) {
        table.set(chain[keep - 1], table.end_mark());
        if (!table.commit(*image)) {
            return fail();
        }
    }
    for (std::size_t i = keep; i < chain.size(); ++i) {
        table.set(chain[i], Table::kFree);
    }
    chain.resize(keep);
    return table.commit(*image) ? Error::None : fail();
}

Error Mount::write_record(std::uint64_t offset, const Record& record) {
    if (const Error e = writable(); e != Error::None) {
        return e;
    }
    std::uint8_t entry[kEntryBytes];
    encode(record, entry);
    return image->write(offset, entry, sizeof(entry)) ? Error::None : fail();
}

// Null means the file has no open handle.
std::shared_ptr<Node> Mount::node_at(std::uint64_t offset) const {
    const auto it = nodes.find(offset);
    return it == nodes.end() ? nullptr : it->second;
}

} // namespace terminal::fat
