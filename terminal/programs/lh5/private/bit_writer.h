#pragma once
// Writes bits most significant first, as the -lh5- decoder reads them. Bytes
// gather in a small buffer that is appended to the output when full.

#include <array>
#include <cstdint>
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

    // A run of puts with the writer's state in locals: stores to the byte
    // buffer may alias the writer's members, which would be reloaded after
    // each of them. The state goes back to the writer when the run ends.
    class Run {
    public:
        explicit Run(BitWriter& w)
            : m_w(w), m_acc(w.m_acc), m_bits(w.m_bits), m_at(w.m_buffer.data() + w.m_used),
              m_end(w.m_buffer.data() + w.m_buffer.size()) {}
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        ~Run() { give_back(); }

        // Appends the low `count` bits of `value` (count <= 32); the bits
        // above them must be zero.
        void put(unsigned count, std::uint32_t value) {
            m_acc = (m_acc << count) | value;
            m_bits += count;
            if (m_bits >= 32) {
                m_bits -= 32;
                if (m_at == m_end) {
                    give_back();
                    m_w.drain();
                    m_at = m_w.m_buffer.data();
                }
                const auto v = static_cast<std::uint32_t>(m_acc >> m_bits);
                m_at[0] = static_cast<std::uint8_t>(v >> 24);
                m_at[1] = static_cast<std::uint8_t>(v >> 16);
                m_at[2] = static_cast<std::uint8_t>(v >> 8);
                m_at[3] = static_cast<std::uint8_t>(v);
                m_at += 4;
            }
        }

    private:
        void give_back() {
            m_w.m_acc = m_acc;
            m_w.m_bits = m_bits;
            m_w.m_used = static_cast<std::size_t>(m_at - m_w.m_buffer.data());
        }

        BitWriter& m_w;
        std::uint64_t m_acc;
        unsigned m_bits;
        std::uint8_t* m_at;
        std::uint8_t* m_end;
    };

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
    std::array<std::uint8_t, 16384> m_buffer{};
    std::size_t m_used = 0;
    std::uint64_t m_acc = 0;
    unsigned m_bits = 0;
};

} // namespace lh5::detail
