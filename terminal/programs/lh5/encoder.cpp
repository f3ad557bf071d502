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
    BlockSplitter(ByteSink& sink, std::size_t segment_tokens, std::size_t size_hint)
        : m_sink(sink), m_capacity(kMaxBlockTokens + segment_tokens) {
        // Never more tokens than input bytes: a small input gets a small store.
        m_tokens.resize(size_hint != 0 ? std::min(m_capacity, size_hint + 1) : m_capacity);
    }

    const detail::CostModel& costs() const { return m_costs; }

    std::size_t count() const { return m_count; }

    // Where the parse writes up to `want` more tokens (at most the rest of a
    // segment), and the counts of the segment's symbols.
    Token* room(std::size_t want) {
        if (m_tokens.size() < m_count + want) {
            m_tokens.resize(std::min(m_capacity, m_count + want));
        }
        return m_tokens.data() + m_count;
    }
    SymbolFrequencies& segment_freq() { return m_segment->freq; }
    void added(std::size_t n) { m_count += n; }

    // The tokens from `segment_start` to the end form a new segment, its
    // symbols counted in segment_freq(). False when the sink refused output.
    bool add_segment(std::size_t segment_start) {
        const bool ok = place_segment(segment_start);
        m_segment->freq = {};
        return ok;
    }

    bool finish() {
        if (m_count != 0) {
            detail::write_block(m_pending->plan, std::span<const Token>(m_tokens.data(), m_count),
                                m_bits);
            m_count = 0;
        }
        m_bits.flush();
        return hand_over();
    }

private:
    bool place_segment(std::size_t segment_start) {
        if (m_count == segment_start) {
            return true;
        }
        auto& seg = *m_segment;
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
        const bool fits = m_count <= kMaxBlockTokens;
        if (fits) {
            plan_block(merged.freq, merged.plan);
        }
        if (fits && merged.plan.bits <= m_pending->plan.bits + seg.plan.bits) {
            std::swap(m_pending, m_merged);
            return true;
        }
        detail::write_block(m_pending->plan, std::span<const Token>(m_tokens.data(), segment_start),
                            m_bits);
        std::memmove(m_tokens.data(), m_tokens.data() + segment_start,
                     (m_count - segment_start) * sizeof(Token));
        m_count -= segment_start;
        std::swap(m_pending, m_segment);
        return hand_over();
    }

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
    std::size_t m_capacity;
    std::vector<std::uint8_t> m_bytes; // coded blocks not yet handed over
    detail::BitWriter m_bits{m_bytes};
    std::vector<Token> m_tokens; // the pending block's tokens, then the segment's
    std::size_t m_count = 0;
    std::unique_ptr<Candidate> m_pending = std::make_unique<Candidate>();
    std::unique_ptr<Candidate> m_segment = std::make_unique<Candidate>();
    std::unique_ptr<Candidate> m_merged = std::make_unique<Candidate>();
    detail::CostModel m_costs;
};

// Parses what the finder has of the input into segments of `segment`
// tokens. False when the sink refused output.
class Parser {
public:
    Parser(const EncoderSettings& settings, ByteSink& sink, std::size_t size_hint,
           ProgressFn progress, void* context)
        : m_segment(settings.segment_tokens == 0 ? 4096 : settings.segment_tokens),
          m_splitter(sink, m_segment, size_hint), m_finder(settings, m_splitter.costs(), size_hint),
          m_progress(progress), m_context(context) {}

    detail::MatchFinder& finder() { return m_finder; }

    // `dropped`: input bytes slid out of the buffer before the finder's.
    bool run(std::uint64_t dropped) {
        while (!m_finder.done()) {
            const std::size_t want = m_segment - (m_splitter.count() - m_start);
            const std::size_t added =
                m_finder.parse(m_splitter.room(std::min(want, m_finder.most_tokens())), want,
                               m_splitter.segment_freq());
            m_splitter.added(added);
            if (added == want || m_finder.done()) {
                if (!m_splitter.add_segment(m_start)) {
                    return false;
                }
                m_start = m_splitter.count();
            }
            const std::uint64_t at = dropped + m_finder.position();
            if (m_progress != nullptr && at - m_reported >= 65536) {
                m_reported = at;
                m_progress(m_context, static_cast<std::size_t>(at));
            }
            if (added < want && !m_finder.done()) {
                break; // it waits for more input
            }
        }
        return true;
    }

    bool finish(std::uint64_t total) {
        if (!m_splitter.finish()) {
            return false;
        }
        if (m_progress != nullptr) {
            m_progress(m_context, static_cast<std::size_t>(total));
        }
        return true;
    }

private:
    std::size_t m_segment;
    BlockSplitter m_splitter;
    detail::MatchFinder m_finder;
    ProgressFn m_progress;
    void* m_context;
    std::size_t m_start = 0; // first token of the segment being parsed
    std::uint64_t m_reported = 0;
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
    // A buffer for the whole of a small input (one byte over, to see its
    // end), grown to the sliding size when more comes.
    std::vector<std::uint8_t> buffer(size_hint != 0 && size_hint < kBufferBytes ? size_hint + 1
                                                                                : kBufferBytes);
    Parser parser(settings, sink, size_hint, progress, context);
    detail::MatchFinder& finder = parser.finder();
    std::size_t filled = 0;
    bool complete = false;
    std::uint64_t dropped = 0; // input bytes slid out of the buffer
    for (;;) {
        if (!complete) {
            if (filled == buffer.size()) {
                buffer.resize(kBufferBytes);
            }
            std::size_t got = 0;
            if (!source.read(buffer.data() + filled, buffer.size() - filled, got)) {
                return EncodeResult::kReadFailed;
            }
            filled += got;
            complete = filled < buffer.size();
        }
        finder.set_input(buffer.data(), filled, complete);
        if (!parser.run(dropped)) {
            return EncodeResult::kStopped;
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
    return parser.finish(dropped + filled) ? EncodeResult::kDone : EncodeResult::kStopped;
}

bool encode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out,
            const EncoderSettings& settings, ProgressFn progress, void* context) {
    if (data.size() > kMaxInputBytes) {
        return false;
    }
    // The finder reads the input where it lies: nothing to slide.
    VectorSink sink(out);
    Parser parser(settings, sink, data.size(), progress, context);
    parser.finder().set_input(data.data(), data.size(), true);
    return parser.run(0) && parser.finish(data.size());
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
