#pragma once
// Whether deflating shrinks a member: the member is deflated as the ZIP
// writer would deflate it (raw deflate, zlib's default level and memory)
// and only the output's length is kept. A member that does not shrink is
// stored, as DOS-era and Unix zips store incompressible data.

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

    void add(std::span<const std::uint8_t> piece);
    // Ends the trial: true when the deflated member is shorter than the data.
    bool shrinks();

private:
    void pump(int flush);

    z_stream m_stream{};
    bool m_ready = false;
    std::uint64_t m_in = 0;
    std::uint64_t m_out = 0;
};

} // namespace terminal::archivers
