#pragma once
// The memory card as the system sees it: whether the card may be powered
// (service 158) and which critical error a file operation on drive A meets
// in each card state.

#include "settings/settings.h"

#include <cstdint>

namespace terminal {

// Service 158's answer: 1 = the card may be powered, 0 = the batteries are
// too weak. A missing card answers 1: its absence shows as "not ready".
std::uint16_t card_power_answer(CardState state, std::uint16_t request);

// The INT 24h code (DI) a file operation on the card meets, -1 for none:
// 2 not ready (no card), 0 write-protected for an operation that writes.
// A card with weak batteries still works; only service 158 warns of it.
int card_critical_code(CardState state, bool writes);

} // namespace terminal
