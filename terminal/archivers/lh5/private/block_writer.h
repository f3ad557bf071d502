#pragma once
// One block of the -lh5- stream: its token count, the code-length tree, the
// literal/length tree, the position tree, then the coded tokens. The plan
// holds the trees and the exact size in bits, which the block splitter
// compares before anything is written.

#include "lh5/private/bit_writer.h"
#include "lh5/private/tokens.h"

#include <array>
#include <cstdint>
#include <span>

namespace lh5::detail {

struct SymbolFrequencies {
    std::array<std::uint32_t, kLiteralSymbols> literal{};
    std::array<std::uint32_t, kMaxPositionSymbols> position{};

    void add(const SymbolFrequencies& other);
};

struct Tree {
    std::array<std::uint8_t, kLiteralSymbols> lengths{};
    std::array<std::uint16_t, kLiteralSymbols> codes{}; // made when the block is written
    unsigned single = 0; // the symbol of a tree of fewer than two symbols
    bool is_single = false;
};

struct BlockPlan {
    BlockFormat format;
    Tree literal;
    Tree position;
    Tree length; // codes of the literal tree's code lengths
    std::uint64_t bits = 0;
};

void plan_block(const SymbolFrequencies& freq, BlockPlan& plan, BlockFormat format = {});
void write_block(BlockPlan& plan, std::span<const Token> tokens, BitWriter& out);

} // namespace lh5::detail
