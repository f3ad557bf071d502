/*
 * Measures how long data would be once deflated, without keeping the output. add() takes the
 * pieces in order and pump() runs them through zlib into a scratch buffer, counting bytes;
 * shrinks() flushes the rest and compares totals. It also closes the stream, so it comes last and
 * once.
 */
#include "programs/private/shrink_trial.h"

#include <array>

namespace terminal::archivers {

namespace {
constexpr int kRawDeflate = -15; // window bits of a raw stream, as in a ZIP member
constexpr int kMemoryLevel = 8;
} // namespace

ShrinkTrial::ShrinkTrial() {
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
        // Z_BUF_ERROR only means no progress was possible, as when the last round exactly filled
        // the buffer; it is no failure.
        if (r == Z_STREAM_END || (r != Z_OK && r != Z_BUF_ERROR)) {
            return;
        }
    } while (m_stream.avail_in > 0 || m_stream.avail_out == 0);
}

void ShrinkTrial::add(std::span<const std::uint8_t> piece) {
    m_in += piece.size();
    if (!m_ready || piece.empty()) {
        return;
    }
    m_stream.next_in = const_cast<Bytef*>(piece.data()); // zlib's interface is not const
    m_stream.avail_in = static_cast<uInt>(piece.size());
    pump(Z_NO_FLUSH);
}

bool ShrinkTrial::shrinks() {
    if (!m_ready) {
        return true; // without a trial, deflate as before
    }
    m_stream.avail_in = 0;
    pump(Z_FINISH);
    deflateEnd(&m_stream);
    m_ready = false;
    // Strictly less: equal lengths count as not shrinking.
    return m_out < m_in;
}

} // namespace terminal::archivers
