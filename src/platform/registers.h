#pragma once
// The register record of a software interrupt: what a handler installed in
// the interrupt vector table is entered with and returns in. Handlers are
// plain functions; the vector table stores them as its far pointers.

#include <cstdint>

namespace platform {

struct Registers {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    std::uint16_t si = 0;
    std::uint16_t di = 0;
    std::uint16_t bp = 0;
    std::uint16_t ds = 0;
    std::uint16_t es = 0;
    std::uint16_t flags = 0;

    static constexpr std::uint16_t kCarry = 0x0001;
    static constexpr std::uint16_t kZero = 0x0040;
    static constexpr std::uint16_t kInterrupt = 0x0200;

    static constexpr std::uint8_t high(std::uint16_t r) {
        return static_cast<std::uint8_t>(r >> 8);
    }
    static constexpr std::uint8_t low(std::uint16_t r) {
        return static_cast<std::uint8_t>(r & 0xFF);
    }
    static constexpr std::uint16_t with_high(std::uint16_t r, std::uint8_t v) {
        return static_cast<std::uint16_t>((r & 0x00FF) | (v << 8));
    }
    static constexpr std::uint16_t with_low(std::uint16_t r, std::uint8_t v) {
        return static_cast<std::uint16_t>((r & 0xFF00) | v);
    }

    std::uint8_t ah() const { return high(ax); }
    std::uint8_t al() const { return low(ax); }
    std::uint8_t bh() const { return high(bx); }
    std::uint8_t bl() const { return low(bx); }
    std::uint8_t ch() const { return high(cx); }
    std::uint8_t cl() const { return low(cx); }
    std::uint8_t dh() const { return high(dx); }
    std::uint8_t dl() const { return low(dx); }
    void set_ah(std::uint8_t v) { ax = with_high(ax, v); }
    void set_al(std::uint8_t v) { ax = with_low(ax, v); }
    void set_bh(std::uint8_t v) { bx = with_high(bx, v); }
    void set_bl(std::uint8_t v) { bx = with_low(bx, v); }
    void set_ch(std::uint8_t v) { cx = with_high(cx, v); }
    void set_cl(std::uint8_t v) { cx = with_low(cx, v); }
    void set_dh(std::uint8_t v) { dx = with_high(dx, v); }
    void set_dl(std::uint8_t v) { dx = with_low(dx, v); }
    bool carry() const { return (flags & kCarry) != 0; }
    void set_carry(bool on) {
        flags = static_cast<std::uint16_t>(on ? (flags | kCarry) : (flags & ~kCarry));
    }
};

// An entry of the interrupt vector table.
using InterruptHandler = void (*)(Registers& regs);

// Interrupts the tool and the terminal raise by number.
namespace interrupt {
inline constexpr std::uint8_t kVideo = 0x10;
inline constexpr std::uint8_t kClock = 0x1A;
inline constexpr std::uint8_t kCriticalError = 0x24;
} // namespace interrupt

} // namespace platform
