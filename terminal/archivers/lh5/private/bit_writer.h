#pragma once
// Writes bits most significant first, as the -lh5- decoder reads them. Bytes
// gather in a small buffer that is appended to the output when full.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lh5::detail {

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : m_out(out) {}
    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;
    ~BitWriter() { drain(); }

    // Appends the low `count` bits of `value` (count <= 32).
    void put(unsigned count, std::uint32_t value) {
        m_acc = (m_acc << count) | (value & ((std::uint64_t{1} << count) - 1));
        m_bits += count;
        if (m_bits >= 32) {
            m_bits -= 32;
            const auto v = static_cast<std::uint32_t>(m_acc >> m_bits);
            if (m_used + 4 > m_buffer.size()) {
                drain();
            }
            m_buffer[m_used] = static_cast<std::uint8_t>(v >> 24);
            m_buffer[m_used + 1] = static_cast<std::uint8_t>(v >> 16);
            m_buffer[m_used + 2] = static_cast<std::uint8_t>(v >> 8);
            m_buffer[m_used + 3] = static_cast<std::uint8_t>(v);
            m_used += 4;
        }
    }

    // The writer's state for a run of puts held in the caller's locals
    // (stores to the byte buffer could alias the writer's members, which
    // would then be reloaded after each of them). Bits gather with no test;
    // flush, at least every 56 bits, stores eight bytes at once and keeps
    // those that are whole.
    struct Cursor {
        std::uint8_t* at;
        std::uint64_t acc;
        unsigned bits; // pending in the low bits of acc
    };

    // A cursor with room for `bytes` whole bytes (at most kRoomBytes).
    Cursor open(std::size_t bytes) {
        if (m_used + bytes + 8 > kBufferBytes) {
            drain();
        }
        Cursor c{m_buffer.data() + m_used, m_acc, m_bits};
        flush(c);
        return c;
    }
    void close(const Cursor& c) {
        Cursor last = c;
        flush(last);
        m_acc = last.acc;
        m_bits = last.bits;
        m_used = static_cast<std::size_t>(last.at - m_buffer.data());
    }
    static constexpr std::size_t kRoomBytes = 8192;

    // Appends the low `count` bits of `value`; the bits above them must be
    // zero. No more than 56 bits between flushes.
    static void put(Cursor& c, unsigned count, std::uint64_t value) {
        c.acc = (c.acc << count) | value;
        c.bits += count;
    }
    static void flush(Cursor& c) {
        // The pending bits at the top (two shifts for none), most
        // significant byte first.
        std::uint64_t top = (c.acc << (63 - c.bits)) << 1;
        if constexpr (std::endian::native == std::endian::little) {
            top = __builtin_bswap64(top);
        }
        std::memcpy(c.at, &top, sizeof top);
        c.at += c.bits / 8;
        c.bits %= 8;
    }

    // Pads the last byte with zero bits and hands everything to the output.
    void flush() {
        drain();
        while (m_bits >= 8) {
            m_bits -= 8;
            m_out.push_back(static_cast<std::uint8_t>(m_acc >> m_bits));
        }
        if (m_bits > 0) {
            m_out.push_back(static_cast<std::uint8_t>(m_acc << (8 - m_bits)));
            m_bits = 0;
        }
        m_acc = 0;
    }

    // Hands the whole bytes gathered so far to the output (a partial byte
    // stays until more bits come or flush).
    void drain() {
        m_out.insert(m_out.end(), m_buffer.begin(),
                     m_buffer.begin() + static_cast<std::ptrdiff_t>(m_used));
        m_used = 0;
    }

private:
    std::vector<std::uint8_t>& m_out;
    static constexpr std::size_t kBufferBytes = 16384;
    std::array<std::uint8_t, kBufferBytes> m_buffer; // written before it is read
    std::size_t m_used = 0;
    std::uint64_t m_acc = 0;
    unsigned m_bits = 0;
};

} // namespace lh5::detail
