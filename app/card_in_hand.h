#pragma once
// The e-mail application writes and removes its linkage file, and a user
// edits the tool table, while the card is fine; the run itself meets the
// card in the state asked for.

#include "dos/dos_machine.h"

namespace app {

class CardInHand {
public:
    explicit CardInHand(terminal::DosMachine& dos) : m_dos(dos), m_state(dos.card_state()) {
        m_dos.set_card_state(terminal::CardState::Ok);
    }
    ~CardInHand() { m_dos.set_card_state(m_state); }
    CardInHand(const CardInHand&) = delete;
    CardInHand& operator=(const CardInHand&) = delete;

private:
    terminal::DosMachine& m_dos;
    terminal::CardState m_state;
};

} // namespace app
