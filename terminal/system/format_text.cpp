/*
 * Writes printf-style text into a fixed buffer, with integer sizes and text cuts suited to a
 * 16-bit program that uses Shift-JIS. format_text copies plain characters and has parse_spec read
 * each directive; the matching formatter then takes the next argument and hands its result to pad,
 * which applies the width. Everything is gathered in a string first and cut to the buffer at the
 * end. Arguments are used strictly in order, so a directive that is not recognised must not
 * consume one.
 */
#include "system/format_text.h"

#include "platform/sjis.h"

#include <cstdint>
#include <string>

namespace terminal {

using platform::args::FormatArg;

namespace {

struct Directive {
    bool left = false;
    bool plus = false;
    bool blank = false;
    bool zero = false;
    bool alternate = false;
    int width = 0;
    // -1 means that none was given, which differs from 0: an explicit 0 prints the number 0 as
    // nothing and cuts a text to nothing.
    int precision = -1;
    bool is_long = false;
    char conversion = 0;
};

// Hands out the arguments in order and stays at the end once they run out. It only views the
// caller's list, which must outlive it.
class Arguments {
public:
    explicit Arguments(std::span<const FormatArg> list) : m_list(list) {}
    // A missing argument reads as zero or as an empty text.
    const FormatArg* next() { return m_next < m_list.size() ? &m_list[m_next++] : nullptr; }

private:
    std::span<const FormatArg> m_list;
    std::size_t m_next = 0;
};

// Gives any argument as a number; a text where a number is expected counts as 0, so its pointer is
// not printed.
std::int64_t signed_of(const FormatArg* a) {
    if (a == nullptr) {
        return 0;
    }
    switch (a->kind) {
    case FormatArg::Kind::Signed:
        return a->signed_value;
    case FormatArg::Kind::Unsigned:
        return static_cast<std::int64_t>(a->unsigned_value);
    case FormatArg::Kind::Text:
        return 0;
    }
    return 0;
}

std::string digits_of(std::uint64_t value, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    // Runs at least once, so 0 gives "0" and not an empty text. The lowest digit comes first and
    // each later one is put in front: 255 in base 16 gives "f", then "ff".
    do {
        out.insert(out.begin(), set[value % base]);
        value /= base;
    } while (value != 0);
    return out;
}

// Zeros go between sign and digits, blanks before the sign: -42 at width 5 gives "-0042" or "
// -42". Left alignment wins over zeros, and a given precision turns them off. The width counts
// bytes, so a double-byte character takes two.
void pad(std::string& out, const Directive& directive, std::string body,
         const std::string& prefix) {
    const auto length = static_cast<int>(body.size() + prefix.size());
    const int fill = directive.width > length ? directive.width - length : 0;
    if (directive.left) {
        out += prefix + body + std::string(static_cast<std::size_t>(fill), ' ');
    } else if (directive.zero && directive.precision < 0 && directive.conversion != 's' &&
               directive.conversion != 'c') {
        out += prefix + std::string(static_cast<std::size_t>(fill), '0') + body;
    } else {
        out += std::string(static_cast<std::size_t>(fill), ' ') + prefix + body;
    }
}

void format_number(std::string& out, const Directive& directive, const FormatArg* a) {
    std::int64_t raw = signed_of(a);
    std::string prefix;
    std::uint64_t magnitude = 0;
    const bool is_signed = directive.conversion == 'd' || directive.conversion == 'i';
    if (is_signed) {
        // Without l the tool passes a word.
        const std::int64_t v =
            directive.is_long ? static_cast<std::int32_t>(raw) : static_cast<std::int16_t>(raw);
        // v has 64 bits, so even the lowest 32-bit value can be negated without overflow.
        magnitude = static_cast<std::uint64_t>(v < 0 ? -v : v);
        prefix = v < 0 ? "-" : (directive.plus ? "+" : (directive.blank ? " " : ""));
    } else {
        // A negative value wraps to its size: -1 prints as 65535, or as 4294967295 with l.
        magnitude =
            directive.is_long ? static_cast<std::uint32_t>(raw) : static_cast<std::uint16_t>(raw);
    }
    const unsigned base = (directive.conversion == 'x' || directive.conversion == 'X') ? 16U : 10U;
    std::string body = directive.precision == 0 && magnitude == 0
                           ? std::string()
                           : digits_of(magnitude, base, directive.conversion == 'X');
    // Precision is a least number of digits and does not count the sign: 42 with precision 4 gives
    // "0042".
    if (directive.precision > static_cast<int>(body.size())) {
        body.insert(0, static_cast<std::size_t>(directive.precision) - body.size(), '0');
    }
    // Zero gets no prefix. The assignment loses no sign, since hexadecimal conversions are
    // unsigned and have none.
    if (directive.alternate && base == 16 && magnitude != 0) {
        prefix = directive.conversion == 'X' ? "0X" : "0x";
    }
    pad(out, directive, body, prefix);
}

void format_text_argument(std::string& out, const Directive& directive, const FormatArg* a) {
    std::string_view text;
    if (a != nullptr && a->kind == FormatArg::Kind::Text) {
        // Three cases differ: a null text pointer prints "(null)", while a missing argument or a
        // number prints as empty text.
        text = a->text != nullptr ? std::string_view(a->text) : std::string_view("(null)");
    }
    if (directive.precision >= 0 && static_cast<std::size_t>(directive.precision) < text.size()) {
        // Cut before a double-byte character that would not fit whole.
        std::size_t cut = 0;
        while (cut < text.size()) {
            const std::size_t step =
                platform::is_sjis_lead_byte(static_cast<std::uint8_t>(text[cut])) ? 2 : 1;
            // Precision counts bytes: 3 applied to two double-byte characters keeps the first one
            // and stops, leaving 2 bytes.
            if (cut + step > static_cast<std::size_t>(directive.precision)) {
                break;
            }
            cut += step;
        }
        text = text.substr(0, cut);
    }
    pad(out, directive, std::string(text), {});
}

// Reads one conversion after its "%"; false when it is none we know, so
// the caller writes it as it stands.
bool parse_spec(std::string_view format, std::size_t& pos, Directive& directive) {
    for (; pos < format.size(); ++pos) {
        const char c = format[pos];
        if (c == '-') {
            directive.left = true;
        } else if (c == '+') {
            directive.plus = true;
        } else if (c == ' ') {
            directive.blank = true;
        } else if (c == '0') {
            directive.zero = true;
        } else if (c == '#') {
            directive.alternate = true;
        } else {
            break;
        }
    }
    auto number = [&](int& into) {
        into = 0;
        while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
            // Growth stops once the value has four digits, so a long number cannot overflow: 12345
            // is read as 1234. The remaining digits are still consumed, as they belong to the
            // directive.
            into = into < 1000 ? into * 10 + (format[pos] - '0') : into;
            ++pos;
        }
    };
    number(directive.width);
    if (pos < format.size() && format[pos] == '.') {
        ++pos;
        // The number is set to 0 before any digit is read, so a point with no digits after it
        // means precision 0.
        number(directive.precision);
    }
    if (pos < format.size() && (format[pos] == 'l' || format[pos] == 'h')) {
        // One size letter is read, and h is the same as giving none. After "ll" the second l is
        // taken for the conversion, and the directive is refused.
        directive.is_long = format[pos] == 'l';
        ++pos;
    }
    if (pos >= format.size()) {
        return false;
    }
    directive.conversion = format[pos];
    switch (directive.conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'c':
    case 's':
    case '%':
        ++pos;
        return true;
    default:
        // pos stays on the character that did not fit, so the caller writes out what came before
        // it and carries on from there.
        return false;
    }
}

} // namespace

std::size_t format_text(char* buffer, std::size_t capacity, std::string_view format,
                        std::span<const FormatArg> arguments) {
    // Without room for even the terminator nothing is written.
    if (buffer == nullptr || capacity == 0) {
        return 0;
    }
    Arguments args(arguments);
    std::string out;
    std::size_t pos = 0;
    // Stops as soon as the text fills the buffer, since the rest would be cut anyway. The result
    // is therefore the length written, not the length the full text would have had.
    while (pos < format.size() && out.size() < capacity) {
        const char c = format[pos];
        // Going byte by byte is sound here: the second byte of a Shift-JIS character is 0x40 or
        // higher and cannot be mistaken for "%".
        if (c != '%') {
            out += c;
            ++pos;
            continue;
        }
        const std::size_t start = pos++;
        Directive directive;
        if (!parse_spec(format, pos, directive)) {
            // For "%5q" this writes "%5", and the q follows as a plain character on the next
            // round. No argument is used up.
            out.append(format.substr(start, pos - start));
            continue;
        }
        switch (directive.conversion) {
        case '%':
            out += '%';
            break;
        case 's':
            format_text_argument(out, directive, args.next());
            break;
        case 'c': {
            // Only the low byte is kept, so one %c writes a single byte and half of a double-byte
            // character at most.
            const char ch = static_cast<char>(signed_of(args.next()) & 0xFF);
            pad(out, directive, std::string(1, ch), {});
            break;
        }
        default:
            format_number(out, directive, args.next());
            break;
        }
    }
    // One byte is kept for the terminator: a capacity of 8 holds at most 7 bytes of text, and a
    // capacity of 1 only the terminator.
    std::size_t length = out.size() < capacity - 1 ? out.size() : capacity - 1;
    // Never end on half of a double-byte character.
    std::size_t whole = 0;
    // Walks from the start because a second byte can have the value of a lead byte, so the last
    // byte alone does not tell. With room for 3 bytes and two double-byte characters, it stops at
    // 2.
    while (whole < length) {
        const std::size_t step =
            platform::is_sjis_lead_byte(static_cast<std::uint8_t>(out[whole])) ? 2 : 1;
        if (whole + step > length) {
            break;
        }
        whole += step;
    }
    length = whole;
    out.copy(buffer, length);
    // copy adds no terminator of its own. length is at most capacity - 1, so this write stays
    // inside the buffer.
    buffer[length] = '\0';
    return length;
}

} // namespace terminal
