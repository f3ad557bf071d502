#include "lh5/encoder.h"

#include "lh5/private/block_writer.h"
#include "lh5/private/match_finder.h"

#include <algorithm>
#include <memory>

namespace lh5 {

namespace {

using detail::BlockPlan;
using detail::SymbolFrequencies;
using detail::Token;

constexpr std::size_t kMaxBlockTokens = 0xFFFF;

// Collects segments of tokens into blocks: a segment joins the pending block
// when one block codes them in fewer bits than two.
class BlockSplitter {
public:
    explicit BlockSplitter(std::vector<std::uint8_t>& out) : m_bits(out) {}

    const detail::CostModel& costs() const { return m_costs; }

    std::vector<Token>& tokens() { return m_tokens; }

    // The tokens from `segment_start` to the end form a new segment.
    void add_segment(std::size_t segment_start) {
        const std::span<const Token> segment(m_tokens.data() + segment_start,
                                             m_tokens.size() - segment_start);
        if (segment.empty()) {
            return;
        }
        auto& seg = *m_segment;
        seg.freq = {};
        seg.freq.add(segment);
        if (segment_start == 0) {
            plan_block(seg.freq, m_pending->plan);
            m_pending->freq = seg.freq;
            learn(m_pending->plan);
            return;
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
            return;
        }
        detail::write_block(m_pending->plan, std::span<const Token>(m_tokens.data(), segment_start),
                            m_bits);
        m_tokens.erase(m_tokens.begin(),
                       m_tokens.begin() + static_cast<std::ptrdiff_t>(segment_start));
        std::swap(m_pending, m_segment);
    }

    void finish() {
        if (!m_tokens.empty()) {
            detail::write_block(m_pending->plan, m_tokens, m_bits);
            m_tokens.clear();
        }
        m_bits.flush();
    }

private:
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

    detail::BitWriter m_bits;
    std::vector<Token> m_tokens;
    std::unique_ptr<Candidate> m_pending = std::make_unique<Candidate>();
    std::unique_ptr<Candidate> m_segment = std::make_unique<Candidate>();
    std::unique_ptr<Candidate> m_merged = std::make_unique<Candidate>();
    detail::CostModel m_costs;
};

} // namespace

bool encode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out,
            const EncoderSettings& settings, ProgressFn progress, void* context) {
    if (data.size() > kMaxInputBytes) {
        return false;
    }
    BlockSplitter splitter(out);
    detail::MatchFinder finder(data, settings, splitter.costs());
    const std::size_t segment = settings.segment_tokens == 0 ? 4096 : settings.segment_tokens;
    splitter.tokens().reserve(std::min(kMaxBlockTokens, data.size()) + segment);
    std::size_t reported = 0;
    while (!finder.done()) {
        auto& tokens = splitter.tokens();
        const std::size_t start = tokens.size();
        finder.parse(tokens, segment);
        splitter.add_segment(start);
        if (progress != nullptr && finder.position() - reported >= 65536) {
            reported = finder.position();
            progress(context, reported);
        }
    }
    splitter.finish();
    if (progress != nullptr) {
        progress(context, data.size());
    }
    return true;
}

bool probably_incompressible(std::span<const std::uint8_t> data) {
    constexpr std::size_t kSample = 32768;
    constexpr std::size_t kSamples = 8;
    if (data.size() < (std::size_t{1} << 20)) {
        return false;
    }
    std::vector<std::uint8_t> packed;
    for (std::size_t i = 0; i < kSamples; ++i) {
        const std::size_t at = i * (data.size() - kSample) / (kSamples - 1);
        packed.clear();
        encode(data.subspan(at, kSample), packed);
        if (packed.size() * 100 < kSample * 98) {
            return false;
        }
    }
    return true;
}

} // namespace lh5
