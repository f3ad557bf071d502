#pragma once
// A second reader of FAT12/FAT16 bytes, written apart from the volume
// library and as plainly as can be, for the FAT fuzz target to judge it by:
// the boot sector's layout, a chain as the first FAT gives it (a cluster
// whose entry is free is not part of it; it stops at an end mark, a number
// out of range or the first repeat), folders as their entries stand.

#include <cstdint>
#include <string>
#include <vector>

namespace fuzz_support {

class FatReference {
public:
    struct Entry {
        std::string raw; // the 11 name bytes
        std::uint8_t attributes = 0;
        std::uint32_t cluster = 0;
        std::uint32_t size = 0;
    };

    // False when the boot sector gives no layout the bytes can hold (the
    // volume library is then free to refuse it too).
    bool load(const std::vector<std::uint8_t>& bytes) {
        m_b = &bytes;
        if (bytes.size() < 512) {
            return false;
        }
        m_bps = u16(11);
        m_spc = bytes[13];
        const std::uint32_t reserved = u16(14);
        const std::uint32_t fats = bytes[16];
        m_root_entries = u16(17);
        const std::uint32_t total = u16(19) != 0 ? u16(19) : u32(32);
        const std::uint32_t fat_sectors = u16(22);
        if (m_bps == 0 || m_spc == 0 || fats == 0 || fat_sectors == 0) {
            return false;
        }
        m_fat = std::uint64_t{reserved} * m_bps;
        m_root = m_fat + std::uint64_t{fats} * fat_sectors * m_bps;
        m_data = m_root + (std::uint64_t{m_root_entries} * 32 + m_bps - 1) / m_bps * m_bps;
        const std::uint64_t volume = std::uint64_t{total} * m_bps;
        if (volume > bytes.size() || m_data >= volume) {
            return false;
        }
        m_cluster_bytes = m_bps * m_spc;
        m_count = static_cast<std::uint32_t>((volume - m_data) / m_cluster_bytes);
        m_fat16 = m_count > 4084;
        return m_count > 0;
    }

    std::uint32_t cluster_bytes() const { return m_cluster_bytes; }

    std::uint32_t next(std::uint32_t c) const {
        const std::uint64_t at =
            m_fat + (m_fat16 ? std::uint64_t{c} * 2 : std::uint64_t{c} * 3 / 2);
        if (at + 1 >= m_b->size()) {
            return 0;
        }
        const std::uint32_t pair = (*m_b)[at] | (std::uint32_t{(*m_b)[at + 1]} << 8);
        if (m_fat16) {
            return pair;
        }
        return (c & 1) != 0 ? pair >> 4 : pair & 0xFFF;
    }

    std::vector<std::uint32_t> chain(std::uint32_t first) const {
        std::vector<std::uint32_t> out;
        std::vector<bool> seen(std::size_t{m_count} + 2);
        for (std::uint32_t c = first; c >= 2 && c < m_count + 2 && !seen[c];) {
            seen[c] = true;
            const std::uint32_t n = next(c);
            if (n == 0) {
                break;
            }
            out.push_back(c);
            if (n >= (m_fat16 ? 0xFFF8U : 0xFF8U)) {
                break;
            }
            c = n;
        }
        return out;
    }

    std::vector<std::uint8_t> cluster(std::uint32_t c) const {
        const std::uint64_t at = m_data + std::uint64_t{c - 2} * m_cluster_bytes;
        return {m_b->begin() + static_cast<long>(at),
                m_b->begin() + static_cast<long>(at + m_cluster_bytes)};
    }

    // The live entries of a folder (0: the root) in stored order, deleted
    // and long-name entries left out, up to the first never-used one.
    std::vector<Entry> list(std::uint32_t folder) const {
        std::vector<std::uint8_t> bytes;
        if (folder == 0) {
            bytes.assign(m_b->begin() + static_cast<long>(m_root),
                         m_b->begin() +
                             static_cast<long>(m_root + std::uint64_t{m_root_entries} * 32));
        } else {
            for (const std::uint32_t c : chain(folder)) {
                const std::vector<std::uint8_t> piece = cluster(c);
                bytes.insert(bytes.end(), piece.begin(), piece.end());
            }
        }
        std::vector<Entry> out;
        for (std::size_t at = 0; at + 32 <= bytes.size() && bytes[at] != 0; at += 32) {
            if (bytes[at] == 0xE5 || bytes[at + 11] == 0x0F) {
                continue;
            }
            Entry e;
            e.raw.assign(bytes.begin() + static_cast<long>(at),
                         bytes.begin() + static_cast<long>(at + 11));
            e.attributes = bytes[at + 11];
            e.cluster = bytes[at + 26] | (std::uint32_t{bytes[at + 27]} << 8);
            e.size = bytes[at + 28] | (std::uint32_t{bytes[at + 29]} << 8) |
                     (std::uint32_t{bytes[at + 30]} << 16) | (std::uint32_t{bytes[at + 31]} << 24);
            out.push_back(e);
        }
        return out;
    }

    // A file's bytes as far as its chain holds them (its size at most).
    std::string content(const Entry& e) const {
        std::string out;
        for (const std::uint32_t c : chain(e.cluster)) {
            if (out.size() >= e.size) {
                break;
            }
            const std::vector<std::uint8_t> piece = cluster(c);
            out.append(piece.begin(), piece.end());
        }
        if (out.size() > e.size) {
            out.resize(e.size);
        }
        return out;
    }

private:
    std::uint32_t u16(std::size_t at) const {
        return (*m_b)[at] | (std::uint32_t{(*m_b)[at + 1]} << 8);
    }
    std::uint32_t u32(std::size_t at) const { return u16(at) | (u16(at + 2) << 16); }

    const std::vector<std::uint8_t>* m_b = nullptr;
    std::uint32_t m_bps = 0;
    std::uint32_t m_spc = 0;
    std::uint32_t m_root_entries = 0;
    std::uint32_t m_cluster_bytes = 0;
    std::uint32_t m_count = 0;
    bool m_fat16 = false;
    std::uint64_t m_fat = 0;
    std::uint64_t m_root = 0;
    std::uint64_t m_data = 0;
};

} // namespace fuzz_support
