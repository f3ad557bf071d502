#include "lh5/encoder.h"

#include "lh5/private/block_writer.h"
#include "lh5/private/match_finder.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace lh5 {

namespace {

using detail::BlockPlan;
using detail::SymbolFrequencies;
using detail::Token;

constexpr std::size_t kMaxBlockTokens = 0xFFFF;
// Input held at a time: the dictionary, the lookahead and what is still to
// parse; the buffer slides by whole units of the match finder's tables.
constexpr std::size_t kBufferBytes = 8 * detail::MatchFinder::kSlideUnit;

// Collects segments of tokens into blocks: a segment joins the pending block
// when one block codes them in fewer bits than two.
class BlockSplitter {
public:
    explicit BlockSplitter(ByteSink& sink) : m_sink(sink) {}

    const detail::CostModel& costs() const { return m_costs; }

    std::vector<Token>& tokens() { return m_tokens; }

    // The tokens from `segment_start` to the end form a new segment. False
    // when the sink refused output.
    bool add_segment(std::size_t segment_start) {
        const std::span<const Token> segment(m_tokens.data() + segment_start,
                                             m_tokens.size() - segment_start);
        if (segment.empty()) {
            return true;
        }
        auto& seg = *m_segment;
        seg.freq = {};
        seg.freq.add(segment);
        if (segment_start == 0) {
            plan_block(seg.freq, m_pending->plan);
            m_pending->freq = seg.freq;
            learn(m_pending->plan);
            return true;
        }
        plan_block(seg.freq, seg.plan);
        learn(seg.plan);
        auto& merged = *m_merged;
        merged.freq = m_pending->freq;
        merged.freq.add(seg.freq);
        const bool fits = m_tokens.size() <= kMaxBlockTokens;
        if (fits) {
            plan_block(merged.freq, merged.plan);
        }
        if (fits && merged.plan.bits <= m_pending->plan.bits + seg.plan.bits) {
            std::swap(m_pending, m_merged);
            return true;
        }
        detail::write_block(m_pending->plan, std::span<const Token>(m_tokens.data(), segment_start),
                            m_bits);
        m_tokens.erase(m_tokens.begin(),
                       m_tokens.begin() + static_cast<std::ptrdiff_t>(segment_start));
        std::swap(m_pending, m_segment);
        return hand_over();
    }

    bool finish() {
        if (!m_tokens.empty()) {
            detail::write_block(m_pending->plan, m_tokens, m_bits);
            m_tokens.clear();
        }
        m_bits.flush();
        return hand_over();
    }

private:
    bool hand_over() {
        m_bits.drain();
        const bool ok = m_bytes.empty() || m_sink.write(m_bytes);
        m_bytes.clear();
        return ok;
    }

    // The latest segment's code lengths become the costs of the next parse;
    // symbols the segment did not use are taken as rare.
    void learn(const BlockPlan& plan) {
        constexpr std::uint8_t kRare = 15;
        for (unsigned s = 0; s < detail::kLiteralSymbols; ++s) {
            const std::uint8_t l = plan.literal.lengths[s];
            m_costs.literal[s] = l != 0 ? l : kRare;
        }
        for (unsigned p = 0; p < detail::kPositionSymbols; ++p) {
            const std::uint8_t l = plan.position.lengths[p];
            m_costs.position[p] = plan.position.is_single ? (p == plan.position.single ? 0 : kRare)
                                                          : (l != 0 ? l : kRare);
        }
    }

    struct Candidate {
        SymbolFrequencies freq;
        BlockPlan plan;
    };

    ByteSink& m_sink;
    std::vector<std::uint8_t> m_bytes; // coded blocks not yet handed over
    detail::BitWriter m_bits{m_bytes};
    std::vector<Token> m_tokens;
    std::unique_ptr<Candidate> m_pending = std::make_unique<Candidate>();
    std::unique_ptr<Candidate> m_segment = std::make_unique<Candidate>();
    std::unique_ptr<Candidate> m_merged = std::make_unique<Candidate>();
    detail::CostModel m_costs;
};

class SpanSource final : public ByteSource {
public:
    explicit SpanSource(std::span<const std::uint8_t> data) : m_data(data) {}
    bool read(std::uint8_t* buffer, std::size_t count, std::size_t& done) override {
        done = std::min(count, m_data.size() - m_at);
        if (done != 0) { // an empty span may have no data at all
            std::memcpy(buffer, m_data.data() + m_at, done);
        }
        m_at += done;
        return true;
    }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_at = 0;
};

class VectorSink final : public ByteSink {
public:
    explicit VectorSink(std::vector<std::uint8_t>& out) : m_out(out) {}
    bool write(std::span<const std::uint8_t> bytes) override {
        m_out.insert(m_out.end(), bytes.begin(), bytes.end());
        return true;
    }

private:
    std::vector<std::uint8_t>& m_out;
};

} // namespace

EncodeResult encode(ByteSource& source, ByteSink& sink, std::size_t size_hint,
                    const EncoderSettings& settings, ProgressFn progress, void* context) {
    std::vector<std::uint8_t> buffer(kBufferBytes);
    BlockSplitter splitter(sink);
    detail::MatchFinder finder(settings, splitter.costs(), size_hint);
    const std::size_t segment = settings.segment_tokens == 0 ? 4096 : settings.segment_tokens;
    splitter.tokens().reserve(kMaxBlockTokens + segment);
    std::size_t filled = 0;
    bool complete = false;
    std::uint64_t dropped = 0; // input bytes slid out of the buffer
    std::uint64_t reported = 0;
    std::size_t start = 0; // first token of the segment being parsed
    for (;;) {
        if (!complete) {
            std::size_t got = 0;
            if (!source.read(buffer.data() + filled, buffer.size() - filled, got)) {
                return EncodeResult::kReadFailed;
            }
            filled += got;
            complete = filled < buffer.size();
        }
        finder.set_input(buffer.data(), filled, complete);
        while (!finder.done()) {
            auto& tokens = splitter.tokens();
            const std::size_t want = segment - (tokens.size() - start);
            const std::size_t added = finder.parse(tokens, want);
            if (added == want || finder.done()) {
                if (!splitter.add_segment(start)) {
                    return EncodeResult::kStopped;
                }
                start = splitter.tokens().size();
            }
            const std::uint64_t at = dropped + finder.position();
            if (progress != nullptr && at - reported >= 65536) {
                reported = at;
                progress(context, static_cast<std::size_t>(at));
            }
            if (added < want && !finder.done()) {
                break; // it waits for more input
            }
        }
        if (finder.done()) {
            break;
        }
        // The dictionary behind the parse position stays in the buffer.
        constexpr std::size_t kUnit = detail::MatchFinder::kSlideUnit;
        const std::size_t drop = finder.position() > kDictionaryBytes
                                     ? (finder.position() - kDictionaryBytes) / kUnit * kUnit
                                     : 0;
        std::memmove(buffer.data(), buffer.data() + drop, filled - drop);
        filled -= drop;
        dropped += drop;
        finder.slide(static_cast<std::uint32_t>(drop));
    }
    if (!splitter.finish()) {
        return EncodeResult::kStopped;
    }
    if (progress != nullptr) {
        progress(context, static_cast<std::size_t>(dropped + filled));
    }
    return EncodeResult::kDone;
}

bool encode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out,
            const EncoderSettings& settings, ProgressFn progress, void* context) {
    if (data.size() > kMaxInputBytes) {
        return false;
    }
    SpanSource source(data);
    VectorSink sink(out);
    return encode(source, sink, data.size(), settings, progress, context) == EncodeResult::kDone;
}

bool sample_compresses(std::span<const std::uint8_t> sample) {
    std::vector<std::uint8_t> packed;
    encode(sample, packed);
    return packed.size() * 100 < sample.size() * 98;
}

std::size_t sample_offset(std::size_t input_bytes, std::size_t index) {
    return index * (input_bytes - kSampleBytes) / (kSamples - 1);
}

bool probably_incompressible(std::span<const std::uint8_t> data) {
    if (data.size() < kSampledFromBytes) {
        return false;
    }
    for (std::size_t i = 0; i < kSamples; ++i) {
        if (sample_compresses(data.subspan(sample_offset(data.size(), i), kSampleBytes))) {
            return false;
        }
    }
    return true;
}

} // namespace lh5
