#pragma once
// The check every fuzz target states its invariants with: a broken one
// stops the run as a crash, so that the fuzzer keeps the input.

namespace fuzz_support {

inline void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace fuzz_support
