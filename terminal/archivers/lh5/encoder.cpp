#include "lh5/encoder.h"

#include "lh5/private/block_search.h"
#include "lh5/private/block_writer.h"
#include "lh5/private/match_finder.h"
#include "lh5/private/optimal_parse.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace lh5 {

namespace {

using detail::BlockPlan;
using detail::offset_symbol;
using detail::SymbolFrequencies;
using detail::Token;
using detail::token_offset;
using detail::token_symbol;

using detail::kMaxBlockTokens;
// Input held at a time: the dictionary, the lookahead and what is still to
// parse; the buffer slides by whole units of the match finder's tables.
constexpr std::size_t kBufferBytes = std::size_t{8} * detail::MatchFinder::kSlideUnit;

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
class LazyParser {
public:
    LazyParser(const EncoderSettings& settings, ByteSink& sink, std::size_t size_hint,
               ProgressFn progress, void* context)
        : m_segment(settings.segment_tokens == 0 ? 4096 : settings.segment_tokens),
          m_splitter(sink, m_segment, size_hint), m_finder(settings, m_splitter.costs(), size_hint),
          m_progress(progress), m_context(context) {}

    std::size_t buffer_bytes() const { return kBufferBytes; }
    static std::uint32_t dictionary() { return kDictionaryBytes; }
    std::size_t position() const { return m_finder.position(); }
    bool done() const { return m_finder.done(); }
    void slide(std::uint32_t delta) { m_finder.slide(delta); }

    // `dropped`: input bytes slid out of the buffer before `data`.
    bool run(const std::uint8_t* data, std::size_t filled, bool complete, std::uint64_t dropped) {
        m_finder.set_input(data, filled, complete);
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

// Parses the input a region at a time, with its blocks: the matches of
// every position are collected once, then the region is parsed and cut into
// blocks in rounds (detail::BlockSearch), the first round priced by the
// codes of the block before. The blocks are written but the last, which
// joins the next region (its bytes parsed again there), unless it is long.
class OptimalParser {
public:
    OptimalParser(const EncoderSettings& settings, ByteSink& sink, std::size_t size_hint,
                  ProgressFn progress, void* context)
        : m_settings(settings),
          m_stretch(std::clamp<std::uint32_t>(settings.stretch_bytes, 1024, 1U << 20)),
          m_dictionary(std::uint32_t{1} << dictionary_bits(settings.method)), m_sink(sink),
          m_collector(collector_settings(settings, size_hint)), m_progress(progress),
          m_context(context) {
        m_search_settings.format = detail::block_format(dictionary_bits(settings.method));
        m_search.parser().set_lengths(settings.full_lengths, settings.end_lengths);
        m_search_settings.rounds = std::max<unsigned>(settings.passes, 1);
        m_search_settings.segment_tokens =
            settings.segment_tokens == 0 ? 1024 : settings.segment_tokens;
        m_search_settings.most_segments = 32;
        m_lists.clear();
    }

    // The input buffer it needs: the dictionary, a block kept back (less
    // than a stretch), a stretch and its lookahead, and room to slide.
    std::size_t buffer_bytes() const {
        constexpr std::size_t kUnit = detail::MatchFinder::kSlideUnit;
        return (m_dictionary + 2 * std::size_t{m_stretch} + kMaxMatch + 4 + 2 * kUnit) / kUnit *
               kUnit;
    }
    std::uint32_t dictionary() const { return m_dictionary; }

    // The first byte still to code: the dictionary behind it stays.
    std::size_t position() const { return m_region; }
    bool done() const { return m_done; }
    void slide(std::uint32_t delta) {
        m_region -= delta;
        m_pos -= delta;
    }

    bool run(const std::uint8_t* data, std::size_t filled, bool complete, std::uint64_t dropped) {
        m_collector.rebase(data, dropped);
        const auto size = static_cast<std::uint32_t>(filled);
        while (m_pos < size) {
            if (!complete && size - m_pos < m_stretch + kMaxMatch + 4) {
                return true; // a match near the stretch's end may reach bytes still to come
            }
            const std::uint32_t end = std::min(m_pos + m_stretch, size);
            collect(end, size);
            if (!code_region(data, complete && end == size)) {
                return false;
            }
            const std::uint64_t at = dropped + m_pos;
            if (m_progress != nullptr && at - m_reported >= 65536) {
                m_reported = at;
                m_progress(m_context, static_cast<std::size_t>(at));
            }
        }
        m_done = complete;
        return true;
    }

    bool finish(std::uint64_t total) {
        m_bits.flush();
        if (!hand_over()) {
            return false;
        }
        if (m_progress != nullptr) {
            m_progress(m_context, static_cast<std::size_t>(total));
        }
        return true;
    }

private:
    static detail::CollectorSettings collector_settings(const EncoderSettings& settings,
                                                        std::size_t size_hint) {
        detail::CollectorSettings c;
        c.dictionary = std::uint32_t{1} << dictionary_bits(settings.method);
        c.max_chain = settings.search_chain;
        c.renumber_from = std::max(settings.renumber_from, 4 * c.dictionary);
        // Small inputs get small tables: less to clear.
        const unsigned width =
            size_hint == 0
                ? 16U
                : std::clamp<unsigned>(static_cast<unsigned>(std::bit_width(size_hint)), 10, 16);
        c.hash_bits = width;
        return c;
    }

    // Collects the matches of the positions from m_pos to `end`.
    void collect(std::uint32_t end, std::uint32_t available) {
        const std::uint32_t whole = std::max<std::uint32_t>(m_settings.take_whole_length, 3);
        // Within a match of take_whole_length or more, positions are
        // searched only a little (inner_chain), and the rest of the match is
        // offered at each.
        std::uint32_t inside_to = m_pos;
        detail::Match long_match{};
        m_lists.starts.reserve(m_lists.starts.size() + (end - m_pos));
        for (std::uint32_t p = m_pos; p < end; ++p) {
            const unsigned max_length = std::min<std::uint32_t>(kMaxMatch, available - p);
            detail::Match found[detail::kMaxMatchesAt + 1];
            const bool inside = p < inside_to;
            unsigned n =
                m_collector.find(p, max_length, found, inside ? m_settings.inner_chain : 0U);
            if (inside) {
                const unsigned rest = inside_to - p;
                if (rest >= kMinMatch && (n == 0 || found[n - 1].length < rest)) {
                    // Farther than all found (else it would have been found).
                    found[n++] = detail::Match{static_cast<std::uint16_t>(rest), long_match.offset};
                }
            }
            if (n != 0 && found[n - 1].length >= whole && p + found[n - 1].length > inside_to) {
                long_match = found[n - 1];
                inside_to = p + long_match.length;
            }
            m_lists.matches.insert(m_lists.matches.end(), found, found + n);
            m_lists.starts.push_back(static_cast<std::uint32_t>(m_lists.matches.size()));
        }
        m_pos = end;
    }

    // Parses and cuts the region from m_region to m_pos and writes its
    // blocks, the last kept back unless `last` or it is long.
    bool code_region(const std::uint8_t* data, bool last) {
        const std::uint32_t count = m_pos - m_region;
        const detail::Prices first = m_have_plan ? detail::Prices(m_plan) : detail::Prices();
        m_search.run(data + m_region, count, m_lists.starts.data(), m_lists.matches.data(), first,
                     m_search_settings);
        auto& blocks = m_search.blocks();
        std::size_t write = blocks.size();
        if (!last && blocks.back().bytes < m_stretch) {
            --write;
        }
        std::uint32_t written = 0;
        for (std::size_t k = 0; k < write; ++k) {
            detail::Block& b = blocks[k];
            detail::write_block(
                b.plan, std::span<const Token>(m_search.tokens().data() + b.first_token, b.tokens),
                m_bits);
            written += b.bytes;
        }
        m_plan = blocks.back().plan;
        m_have_plan = true;
        if (written == count) {
            m_lists.clear();
        } else {
            // The lists of the block kept back, from its first byte.
            const std::uint32_t first_match = m_lists.starts[written];
            m_lists.matches.erase(m_lists.matches.begin(), m_lists.matches.begin() + first_match);
            m_lists.starts.erase(m_lists.starts.begin(), m_lists.starts.begin() + written);
            for (auto& start : m_lists.starts) {
                start -= first_match;
            }
        }
        m_region += written;
        return hand_over();
    }

    bool hand_over() {
        m_bits.drain();
        const bool ok = m_bytes.empty() || m_sink.write(m_bytes);
        m_bytes.clear();
        return ok;
    }

    EncoderSettings m_settings;
    std::uint32_t m_stretch;
    std::uint32_t m_dictionary;
    ByteSink& m_sink;
    std::vector<std::uint8_t> m_bytes; // coded blocks not yet handed over
    detail::BitWriter m_bits{m_bytes};
    detail::MatchCollector m_collector;
    detail::MatchLists m_lists; // of the positions from m_region to m_pos
    detail::BlockSearch m_search;
    detail::SearchSettings m_search_settings;
    BlockPlan m_plan; // of the latest block
    bool m_have_plan = false;
    ProgressFn m_progress;
    void* m_context;
    std::uint32_t m_region = 0; // the first byte not yet written
    std::uint32_t m_pos = 0;    // the first byte whose matches are not yet collected
    bool m_done = false;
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

// Reads `source` through a buffer that slides, the dictionary behind the
// parse position kept in it, and parses it with `parser`.
template <typename Parser>
EncodeResult stream(Parser& parser, ByteSource& source, std::size_t size_hint) {
    // A buffer for the whole of a small input (one byte over, to see its
    // end), grown to the sliding size when more comes.
    const std::size_t sliding = parser.buffer_bytes();
    std::vector<std::uint8_t> buffer(size_hint != 0 && size_hint < sliding ? size_hint + 1
                                                                           : sliding);
    std::size_t filled = 0;
    bool complete = false;
    std::uint64_t dropped = 0; // input bytes slid out of the buffer
    for (;;) {
        if (!complete) {
            if (filled == buffer.size()) {
                buffer.resize(sliding);
            }
            std::size_t got = 0;
            if (!source.read(buffer.data() + filled, buffer.size() - filled, got)) {
                return EncodeResult::kReadFailed;
            }
            filled += got;
            complete = filled < buffer.size();
        }
        if (!parser.run(buffer.data(), filled, complete, dropped)) {
            return EncodeResult::kStopped;
        }
        if (parser.done()) {
            break;
        }
        // The dictionary behind the parse position stays in the buffer.
        constexpr std::size_t kUnit = detail::MatchFinder::kSlideUnit;
        const std::size_t drop = parser.position() > parser.dictionary()
                                     ? (parser.position() - parser.dictionary()) / kUnit * kUnit
                                     : 0;
        std::memmove(buffer.data(), buffer.data() + drop, filled - drop);
        filled -= drop;
        dropped += drop;
        parser.slide(static_cast<std::uint32_t>(drop));
    }
    return parser.finish(dropped + filled) ? EncodeResult::kDone : EncodeResult::kStopped;
}

template <typename Parser>
bool in_memory(Parser& parser, std::span<const std::uint8_t> data) {
    // The parse reads the input where it lies: nothing to slide.
    return parser.run(data.data(), data.size(), true, 0) && parser.finish(data.size());
}

} // namespace

EncodeResult encode(ByteSource& source, ByteSink& sink, std::size_t size_hint,
                    const EncoderSettings& settings, ProgressFn progress, void* context) {
    if (settings.parse == Parse::kOptimal || settings.method != Method::kLh5) {
        OptimalParser parser(settings, sink, size_hint, progress, context);
        return stream(parser, source, size_hint);
    }
    LazyParser parser(settings, sink, size_hint, progress, context);
    return stream(parser, source, size_hint);
}

bool encode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out,
            const EncoderSettings& settings, ProgressFn progress, void* context) {
    if (data.size() > kMaxInputBytes) {
        return false;
    }
    VectorSink sink(out);
    if (settings.parse == Parse::kOptimal || settings.method != Method::kLh5) {
        OptimalParser parser(settings, sink, data.size(), progress, context);
        return in_memory(parser, data);
    }
    LazyParser parser(settings, sink, data.size(), progress, context);
    return in_memory(parser, data);
}

const char* method_name(Method m) {
    return m == Method::kLh5 ? "-lh5-" : m == Method::kLh6 ? "-lh6-" : "-lh7-";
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
