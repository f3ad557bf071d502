#pragma once
// The smallest -lh5- (or -lh6-, -lh7-) stream of an input that this coder can find, with no
// regard for time (seconds a megabyte, memory of twenty times the input): a
// yardstick for the encoder. Every match length at the nearest distance that
// has it (an exhaustive search of the dictionary), parsed for the fewest
// bits with the codes of the blocks of the previous round, the blocks cut by
// dynamic programming on their exact coded size; rounds repeat and the
// smallest stream is kept.

#include "lh5/encoder.h"

#include <cstdint>
#include <span>
#include <vector>

namespace lh5 {

struct ReferenceSettings {
    Method method = Method::kLh5;
    unsigned rounds = 6;            // parse and split, each round priced by the last
    unsigned segment_tokens = 1024; // blocks are cut only between segments of this many tokens
};

std::vector<std::uint8_t> reference_stream(std::span<const std::uint8_t> data,
                                           const ReferenceSettings& settings = {});

} // namespace lh5
