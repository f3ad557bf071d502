// FAT12 entries are 12 bits packed two in three bytes; FAT16 entries are
// 16-bit words. Only entries of data clusters are ever changed.

#include "fat/private/table.h"

#include "common/little_endian.h"

#include <algorithm>
#include <cstring>

namespace terminal::fat {

bool Table::load(Image& image, const Geometry& g) {
    m_bytes.assign(g.fat_bytes, 0);
    m_offset = g.fat_offset;
    m_copies = g.fat_count;
    m_sector = g.bytes_per_sector;
    m_count = g.cluster_count;
    m_fat16 = g.type == FatType::Fat16;
    m_media = g.media;
    m_dirty.clear();
    if (!image.read(m_offset, m_bytes.data(), m_bytes.size())) {
        return false;
    }
    // Copies that differ are damage the check at mounting reports; none is
    // ever copied over another, as which one is right cannot be known here.
    m_free = 0;
    for (std::uint32_t c = 2; c < m_count + 2; ++c) {
        if (get(c) == kFree) {
            ++m_free;
        }
    }
    m_hint = 2;
    return true;
}

std::uint32_t Table::get(std::uint32_t cluster) const {
    if (m_fat16) {
        return bytes::read_le16(m_bytes.data() + std::size_t{cluster} * 2);
    }
    // Two entries share three bytes: cluster 4 starts at byte 6 and takes the low 12 bits, cluster
    // 5 starts at byte 7 and takes the high 12.
    const std::size_t at = std::size_t{cluster} * 3 / 2;
    const std::uint16_t pair = bytes::read_le16(m_bytes.data() + at);
    return (cluster & 1) != 0 ? pair >> 4 : pair & 0x0FFFU;
}

void Table::set(std::uint32_t cluster, std::uint32_t value) {
    const std::uint32_t before = get(cluster);
    if (before == kFree && value != kFree) {
        --m_free;
    } else if (before != kFree && value == kFree) {
        ++m_free;
    }
    std::size_t at = 0;
    std::size_t width = 2;
    if (m_fat16) {
        at = std::size_t{cluster} * 2;
        bytes::write_le16(m_bytes.data() + at, static_cast<std::uint16_t>(value));
    } else {
        at = std::size_t{cluster} * 3 / 2;
        std::uint16_t pair = bytes::read_le16(m_bytes.data() + at);
        pair = (cluster & 1) != 0
                   ? static_cast<std::uint16_t>((pair & 0x000FU) | (value << 4))
                   : static_cast<std::uint16_t>((pair & 0xF000U) | (value & 0x0FFFU));
        bytes::write_le16(m_bytes.data() + at, pair);
    }
    // An entry can straddle two sectors: with 512-byte sectors, FAT12 cluster 341 lies in bytes
    // 511 and 512, so sectors 0 and 1 both become dirty.
    for (std::size_t i = 0; i < width; ++i) {
        m_dirty.insert(static_cast<std::uint32_t>((at + i) / m_sector));
    }
}

bool Table::commit(Image& image) {
    for (std::uint32_t copy = 0; copy < m_copies; ++copy) {
        const std::uint64_t base = m_offset + std::uint64_t{copy} * m_bytes.size();
        // Neighbouring sectors go out in one write.
        auto it = m_dirty.begin();
        while (it != m_dirty.end()) {
            const std::uint32_t first = *it;
            std::uint32_t last = first;
            for (++it; it != m_dirty.end() && *it == last + 1; ++it) {
                last = *it;
            }
            const std::size_t from = std::size_t{first} * m_sector;
            const std::size_t length = std::size_t{last - first + 1} * m_sector;
            if (!image.write(base + from, m_bytes.data() + from, length)) {
                return false;
            }
        }
    }
    // Cleared only once all copies are written; a failed write returns earlier and keeps the set
    // for another commit.
    m_dirty.clear();
    return true;
}

bool Table::first_copy_ahead(Image& image) const {
    // A copy starts with the media byte in entry 0. Where one does not, the
    // boot sector places the copies wrongly (a FAT size or reserved count
    // that is off), and writing the first over "the others" would write
    // over whatever really lies there, the root folder among it.
    const std::uint32_t media_entry = (m_fat16 ? 0xFF00U : 0x0F00U) | m_media;
    if (get(0) != media_entry) {
        return false;
    }
    std::vector<std::uint8_t> other(m_bytes.size());
    Table theirs = *this;
    // What a chain grown or cut leaves: free, an end, or a link to
    // another cluster of the volume; never a link to itself.
    const auto plausible = [this](std::uint32_t value, std::uint32_t c) {
        return value == kFree || is_end(value) || (valid(value) && value != c);
    };
    for (std::uint32_t copy = 1; copy < m_copies; ++copy) {
        const std::uint64_t base = m_offset + std::uint64_t{copy} * m_bytes.size();
        if (!image.read(base, other.data(), other.size())) {
            return false;
        }
        theirs.m_bytes = other;
        if (theirs.get(0) != media_entry) {
            return false;
        }
        for (std::uint32_t c = 2; c < m_count + 2; ++c) {
            const std::uint32_t mine = get(c);
            const std::uint32_t older = theirs.get(c);
            // The older copy held a sound table too, as it stood before.
            if (mine != older && (!plausible(mine, c) || !plausible(older, c))) {
                return false;
            }
        }
    }
    return true;
}

bool Table::copy_first_over_others(Image& image) {
    std::vector<std::uint8_t> other(m_bytes.size());
    for (std::uint32_t copy = 1; copy < m_copies; ++copy) {
        const std::uint64_t base = m_offset + std::uint64_t{copy} * m_bytes.size();
        if (!image.read(base, other.data(), other.size())) {
            return false;
        }
        for (std::size_t at = 0; at < other.size(); at += m_sector) {
            const std::size_t n = std::min<std::size_t>(m_sector, other.size() - at);
            if (std::memcmp(other.data() + at, m_bytes.data() + at, n) != 0 &&
                !image.write(base + at, m_bytes.data() + at, n)) {
                return false;
            }
        }
    }
    return true;
}

std::vector<std::uint32_t> Table::find_free(std::uint32_t count) {
    std::vector<std::uint32_t> found;
    if (count == 0 || m_count == 0) {
        return found;
    }
    std::uint32_t c = m_hint < 2 || m_hint >= m_count + 2 ? 2 : m_hint;
    for (std::uint32_t seen = 0; seen < m_count && found.size() < count; ++seen) {
        if (get(c) == kFree) {
            found.push_back(c);
        }
        // The search wraps from the last cluster to 2 and looks at each cluster at most once, so
        // the result can be shorter than count.
        c = c + 1 >= m_count + 2 ? 2 : c + 1;
    }
    m_hint = c;
    return found;
}

std::vector<std::uint32_t> Table::chain(std::uint32_t first, bool& sound) const {
    std::vector<std::uint32_t> out;
    sound = first == 0;
    std::uint32_t c = first;
    // The marks of clusters seen are kept from call to call and cleared
    // after each: no allocation the size of the volume per chain.
    m_seen.resize(std::size_t{m_count} + 2);
    while (valid(c) && !m_seen[c]) {
        const std::uint32_t next = get(c);
        if (next == kFree) {
            break; // a chain through a free cluster is broken here
        }
        m_seen[c] = true;
        out.push_back(c);
        if (is_end(next)) {
            sound = true;
            break;
        }
        c = next;
    }
    for (const std::uint32_t seen : out) {
        m_seen[seen] = false;
    }
    return out;
}

} // namespace terminal::fat
