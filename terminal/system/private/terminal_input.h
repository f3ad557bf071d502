#pragma once
// The terminal's own services beside the windows: character input
// requests and the card's power answer.

#include "system/system.h"

#include <cstdint>
#include <vector>

namespace terminal::sys {

struct TerminalInput {
    System::CardPower card_power;
    bool input_busy = false;
    std::uint16_t input_mode = 0;
    std::vector<System::InputRequest> input_requests;
};

} // namespace terminal::sys
