/*
 * Converts the UTF-8 message texts to Shift-JIS once, into one block, and serves lookups and
 * message boxes from it. A message's number picks its slot.
 */
#include "core/messages.h"

#include "core/bounded_text.h"
#include "core/message_texts.h"
#include "platform/device.h"
#include "platform/sjis.h"

namespace core {

namespace {

struct MessageTable {
    char block[kMessageSlots * kMessageSlotBytes]{};

    MessageTable() {
        for (std::uint16_t n = 1; n <= kMessageCount; ++n) {
            const std::string text = platform::to_sjis(detail::kMessageTextsUtf8[n - 1]);
            // The texts count from 0 and the slots from 1: message 1 is text 0 and starts at byte
            // 120.
            copy_text(block + kMessageSlotBytes * n, kMessageSlotBytes, text.c_str());
        }
    }
};

const MessageTable& table() {
    // Built on the first call and kept until the program ends, so pointers into the block stay
    // valid between calls.
    static const MessageTable converted;
    return converted;
}

} // namespace

const char* message_table() {
    return table().block;
}

const char* message_text(std::uint16_t number) {
    // Only 1-44 are messages; anything else would read past the block.
    const std::size_t slot = number >= 1 && number <= kMessageCount ? number : 0;
    return table().block + kMessageSlotBytes * slot;
}

const char* message_source_text(std::uint16_t number) {
    return number >= 1 && number <= kMessageCount
               ? reinterpret_cast<const char*>(detail::kMessageTextsUtf8[number - 1])
               : "";
}

const char* message_text(UserMessage message) {
    return message_text(static_cast<std::uint16_t>(message));
}

std::uint16_t show_message(platform::WindowHandle owner, UserMessage message, std::uint16_t style) {
    const auto number = static_cast<std::uint16_t>(message);
    // Tested here as well, because message_text would answer the empty slot and the box would open
    // blank.
    if (number < 1 || number > kMessageCount) {
        return 0;
    }
    return platform::svc::message_box(owner, message_text(number), style);
}

} // namespace core
