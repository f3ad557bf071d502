#include "archivers/private/shrink_trial.h"

#include <algorithm>
#include <array>

namespace terminal::archivers {

namespace {
constexpr int kRawDeflate = -15; // window bits of a raw stream, as in a ZIP member
constexpr int kMemoryLevel = 8;
constexpr std::uint64_t kFirstFlush = 256;
constexpr std::uint64_t kLongestFlushStep = 0x10000;
} // namespace

ShrinkTrial::ShrinkTrial() {
    m_ready = deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kRawDeflate, kMemoryLevel,
                           Z_DEFAULT_STRATEGY) == Z_OK;
}

void ShrinkTrial::start(std::uint64_t size) {
    m_ready = m_ready && deflateReset(&m_stream) == Z_OK;
    m_decided = false;
    m_size = size;
    m_in = 0;
    m_out = 0;
    m_flush_at = kFirstFlush;
}

ShrinkTrial::~ShrinkTrial() {
    if (m_ready) {
        deflateEnd(&m_stream);
    }
}

void ShrinkTrial::pump(int flush) {
    std::array<std::uint8_t, 0x4000> sink;
    do {
        m_stream.next_out = sink.data();
        m_stream.avail_out = sink.size();
        const int r = deflate(&m_stream, flush);
        m_out += sink.size() - m_stream.avail_out;
        if (r == Z_STREAM_END || (r != Z_OK && r != Z_BUF_ERROR)) {
            return;
        }
    } while (m_stream.avail_in > 0 || m_stream.avail_out == 0);
}

void ShrinkTrial::add(std::span<const std::uint8_t> piece) {
    while (m_ready && !m_decided && !piece.empty()) {
        // Up to the next flush: at 256 bytes, 512 ... 64 KiB, then every 64 KiB,
        // so that a small file is decided early too.
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), m_flush_at - m_in));
        m_stream.next_in = const_cast<Bytef*>(piece.data()); // zlib's interface is not const
        m_stream.avail_in = static_cast<uInt>(take);
        m_in += take;
        piece = piece.subspan(take);
        const bool flush = m_in == m_flush_at;
        if (flush) {
            m_flush_at += std::min(m_flush_at, kLongestFlushStep);
        }
        pump(flush && m_size > 0 ? Z_SYNC_FLUSH : Z_NO_FLUSH);
        if (flush && m_size > 0) {
            check();
        }
    }
}

void ShrinkTrial::check() {
    if (m_in >= m_size) {
        return; // the end: shrinks() says
    }
    const uLong rest = deflateBound(&m_stream, static_cast<uLong>(m_size - m_in));
    m_decided = m_out + rest < m_size;
}

bool ShrinkTrial::shrinks() {
    if (m_decided) {
        return true;
    }
    if (!m_ready) {
        return true; // without a trial, deflate as before
    }
    m_stream.avail_in = 0;
    pump(Z_FINISH);
    return m_out < m_in;
}

} // namespace terminal::archivers
