#pragma once
// Putting an area's state back to how a fresh start holds it. The copy is
// byte for byte from an object of static storage, so the padding is zero as
// at start-up too, and nothing of a run stays anywhere in the state's bytes.

#include <cstring>
#include <type_traits>

namespace core {

template <typename State>
void start_afresh(State& state) {
    static_assert(std::is_trivially_copyable_v<State>, "a state the tool resets is plain data");
    static const State fresh{};
    std::memcpy(&state, &fresh, sizeof state);
}

} // namespace core
