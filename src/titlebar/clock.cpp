/*
 * Reads the hardware clock by two interrupt calls, one for the time and one for the date, decodes
 * the BCD registers into the caller's record and lets shift_time move it by the zone offset and
 * set the weekday.
 */
#include "titlebar/clock.h"

#include "platform/dos.h"

namespace titlebar {

namespace {

constexpr std::uint8_t kReadTime = 0x02;
constexpr std::uint8_t kReadDate = 0x04;

platform::Registers clock_call(std::uint8_t function) {
    platform::Registers regs;
    regs.set_ah(function);
    platform::dos().raise_interrupt(platform::interrupt::kClock, regs);
    return regs;
}

} // namespace

void read_local_time(ClockTime* record, std::uint16_t adjust) {
    if (record == nullptr) {
        return;
    }
    const platform::Registers time = clock_call(kReadTime);
    const platform::Registers date = clock_call(kReadDate);
    record->year =
        static_cast<std::uint16_t>(bcd_to_binary(date.ch()) * 100U + bcd_to_binary(date.cl()));
    record->month = bcd_to_binary(date.dh());
    record->day = bcd_to_binary(date.dl());
    record->hour = bcd_to_binary(time.ch());
    record->minute = bcd_to_binary(time.cl());
    record->second = bcd_to_binary(time.dh());
    // The shift is made even for an offset of 0, because shift_time is what fills in the weekday.
    const std::int16_t offset = adjust != 0 ? zone_offset() : std::int16_t{0};
    // A reading that is no valid date or time stays as it was read.
    shift_time(record, offset, kMinutes);
}

} // namespace titlebar
