#pragma once
// Whether deflating shrinks a member: the member is deflated as the ZIP
// writer would deflate it (raw deflate, zlib's default level and memory)
// and only the output's length is kept. A member that does not shrink is
// stored, as DOS-era zips store incompressible data.
//
// The trial flushes its stream at 256 bytes, 512 ... 64 KiB and then every
// 64 KiB, so that what it has written stands for all it was given: once
// that plus the most the rest could take (zlib's bound) is less than the
// member, it shrinks, and the trial ends there. Compressible data is so
// decided after its first few hundred bytes; data that does not shrink is
// deflated whole. The flushes cost the trial a few bytes each, which only a
// member within a hair of its size notices.

#include <cstdint>
#include <span>
#include <zlib.h>

namespace terminal::archivers {

class ShrinkTrial {
public:
    ShrinkTrial();
    ShrinkTrial(const ShrinkTrial&) = delete;
    ShrinkTrial& operator=(const ShrinkTrial&) = delete;
    ~ShrinkTrial();

    // Starts the trial of a member (one stream serves them all in turn:
    // making a deflate stream costs more than a small file's trial).
    // `size`: the member's length when known (0 when not: no early end).
    void start(std::uint64_t size);
    void add(std::span<const std::uint8_t> piece);
    // True once it is known to shrink; more pieces change nothing then.
    bool decided() const { return m_decided; }
    // Ends the trial: true when the deflated member is shorter than the data.
    bool shrinks();

private:
    void pump(int flush);
    void check();

    z_stream m_stream{};
    bool m_ready = false;
    bool m_decided = false;
    std::uint64_t m_size = 0;
    std::uint64_t m_in = 0;
    std::uint64_t m_out = 0;
    std::uint64_t m_flush_at = 0; // where the stream is flushed next
};

} // namespace terminal::archivers
