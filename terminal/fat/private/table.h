#pragma once
// The FAT, held whole in memory (at most 128 KB for FAT16) and written back
// sector by sector to every copy, first copy first. Changes wait in memory
// until `commit`, so a caller orders them: new chains before the link to
// them, a cut before the frees behind it.

#include "fat/boot.h"
#include "fat/private/image.h"

#include <cstdint>
#include <set>
#include <vector>

namespace terminal::fat {

class Table {
public:
    bool load(Image& image, const Geometry& g);

    static constexpr std::uint32_t kFree = 0;
    std::uint32_t get(std::uint32_t cluster) const;
    void set(std::uint32_t cluster, std::uint32_t value);
    std::uint32_t end_mark() const { return m_fat16 ? 0xFFFF : 0x0FFF; }
    bool is_end(std::uint32_t value) const { return value >= (m_fat16 ? 0xFFF8U : 0xFF8U); }
    bool valid(std::uint32_t cluster) const { return cluster >= 2 && cluster < m_count + 2; }

    // Writes the changed sectors to each copy; false once any write failed.
    bool commit(Image& image);
    // Where the other copies differ from the first, each holds what an
    // interrupted change of a chain leaves (free, an end, a link to another
    // cluster), and every copy starts with the media byte where the boot
    // sector places it, so the first can be taken as the newer.
    bool first_copy_ahead(Image& image) const;
    // Writes the first copy as loaded over the sectors of the others that
    // differ from it; false when a read or write failed.
    bool copy_first_over_others(Image& image);

    std::uint32_t free_clusters() const { return m_free; }
    // Up to `count` free clusters (not yet marked), lowest first after the
    // last one handed out.
    std::vector<std::uint32_t> find_free(std::uint32_t count);

    // The clusters of a chain from `first`, stopping at its end, at a
    // cluster out of range, free or bad, or where it would loop; `sound`
    // says whether it reached a proper end.
    std::vector<std::uint32_t> chain(std::uint32_t first, bool& sound) const;

private:
    std::vector<std::uint8_t> m_bytes; // one copy as stored
    std::set<std::uint32_t> m_dirty;   // sectors of a copy
    std::uint64_t m_offset = 0;
    std::uint32_t m_copies = 0;
    std::uint32_t m_sector = 512;
    std::uint32_t m_count = 0;
    std::uint32_t m_free = 0;
    std::uint32_t m_hint = 2;
    mutable std::vector<bool> m_seen; // chain()'s marks, all clear between calls
    bool m_fat16 = false;
    std::uint8_t m_media = 0;
};

} // namespace terminal::fat
