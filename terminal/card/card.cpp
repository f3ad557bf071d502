#include "card/card.h"

namespace terminal {

std::uint16_t card_power_answer(CardState state, std::uint16_t /*request*/) {
    // The request (5) asks whether the batteries can power the card now. A
    // missing card is no power problem: DOS reports it as not ready.
    return state == CardState::LowBattery ? 0 : 1;
}

int card_critical_code(CardState state, bool writes) {
    switch (state) {
    case CardState::Ok:
        return -1;
    case CardState::Absent:
        return 2;
    case CardState::LowBattery:
        // Weak batteries are a warning that service 158 gives; the card
        // still answers. A power failure comes only from a fault.
        return -1;
    case CardState::WriteProtected:
        return writes ? 0 : -1;
    }
    return -1;
}

} // namespace terminal
