#include "programs/private/shrink_trial.h"

#include <algorithm>
#include <array>

namespace terminal::archivers {

namespace {
constexpr int kRawDeflate = -15; // window bits of a raw stream, as in a ZIP member
constexpr int kMemoryLevel = 8;
constexpr std::uint64_t kFlushEvery = 0x10000;
} // namespace

ShrinkTrial::ShrinkTrial(std::uint64_t size) : m_size(size) {
    m_ready = deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kRawDeflate, kMemoryLevel,
                           Z_DEFAULT_STRATEGY) == Z_OK;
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
        // Up to the next flush, so that each flush comes every 64 KiB.
        const std::size_t take = static_cast<std::size_t>(
            std::min<std::uint64_t>(piece.size(), kFlushEvery - m_since_flush));
        m_stream.next_in = const_cast<Bytef*>(piece.data()); // zlib's interface is not const
        m_stream.avail_in = static_cast<uInt>(take);
        m_in += take;
        m_since_flush += take;
        piece = piece.subspan(take);
        const bool flush = m_since_flush == kFlushEvery && m_size > 0;
        pump(flush ? Z_SYNC_FLUSH : Z_NO_FLUSH);
        if (m_since_flush == kFlushEvery) {
            m_since_flush = 0;
        }
        if (flush) {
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
    deflateEnd(&m_stream);
    m_ready = false;
    return m_out < m_in;
}

} // namespace terminal::archivers
