/*
 * Reads a script of user actions, one step to a line, into a list of steps, and puts a step back
 * into words for messages. The text is cut into lines, each line into words, and the first word
 * picks the row of a table that names the kind of step and its usage text; small parsers then turn
 * the other words into numbers. Blank and comment lines give no step but still count for the line
 * number. The first faulty line ends the parse and drops the steps read so far, so a caller gets
 * the whole script or an error.
 */
#include "user/answers.h"

#include "common/host_file.h"

#include <charconv>
#include <optional>
#include <sstream>

namespace terminal {

namespace {

// 1,048,576 bytes, the limit load_answers passes on for the read.
constexpr std::size_t kMaxAnswersBytes = 1U << 20;

// Splits one line into words; a quoted word keeps its blanks and may hold
// \" and \\. Returns an error text on an unterminated quote.
struct Word {
    std::string text;
    // Kept so that parse_step can tell text from verbs, ids and values: "click" in quotes is no
    // verb.
    bool quoted = false;
};

std::string split_words(std::string_view line, std::vector<Word>& words) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // The carriage return counts as a blank, so lines ending in CR LF parse the same.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Starts a comment only where a word would begin; inside a word or a quoted text it is an
        // ordinary character.
        if (c == '#') {
            break;
        }
        Word w;
        if (c == '"') {
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i];
                if (d == '\\' && i + 1 < line.size() &&
                    (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    w.text += line[i + 1];
                    i += 2;
                    continue;
                }
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                w.text += d;
                ++i;
            }
            if (!closed) {
                return "the text has no closing quote";
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                w.text += line[i];
                ++i;
            }
        }
        // An empty quoted text is a word too, so `type 5 ""` has its three words.
        words.push_back(std::move(w));
    }
    return {};
}

// Decimal, or hexadecimal after 0x; a leading zero alone does not change the base, so "010" is 10.
// The whole text must be used up: "12a", a bare "0x", a sign, an empty text, an overflow or a
// value above `max` all give no result.
std::optional<std::uint32_t> parse_number(std::string_view text, std::uint32_t max) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value > max) {
        return std::nullopt;
    }
    return value;
}

// A code must be written in hexadecimal: "0x1B" is the same as "esc", while "27" is refused.
std::optional<std::uint32_t> parse_key(std::string_view text) {
    if (text == "esc") {
        return 0x1B;
    }
    if (text == "enter") {
        return 0x0D;
    }
    if (text == "space") {
        return 0x20;
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return parse_number(text, 0xFF);
    }
    return std::nullopt;
}

// describe_step turns these numbers back into the words, so the two lists must change together.
std::optional<std::uint32_t> parse_button(std::string_view text) {
    if (text == "ok") {
        return 1;
    }
    if (text == "cancel") {
        return 2;
    }
    if (text == "retry") {
        return 4;
    }
    if (text == "yes") {
        return 6;
    }
    if (text == "no") {
        return 7;
    }
    return std::nullopt;
}

// Seconds, possibly with a fraction ("0.5"), into milliseconds; at most a day.
std::optional<std::uint32_t> parse_seconds(std::string_view text) {
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    // Refuses "5." and ".5", and a fourth decimal rather than rounding it.
    if (whole.empty() || fraction.size() > 3 ||
        (dot != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    const auto seconds = parse_number(whole, 86400);
    // parse_number would also take "0x10", which is no way to write seconds.
    if (!seconds || whole.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint32_t ms = 0;
    if (!fraction.empty()) {
        if (fraction.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        std::string padded(fraction);
        // Padding on the right makes the digits thousandths: "1.25" has the fraction "25", then
        // "250", and gives 1250 ms.
        padded.resize(3, '0');
        ms = *parse_number(padded, 999);
    }
    // At most 86,400,999, well within 32 bits.
    return *seconds * 1000U + ms;
}

struct Shape {
    std::string_view verb;
    AnswerKind kind;
    const char* usage;
};

// A new verb needs a row here and a case in both parse_step and describe_step.
constexpr Shape kShapes[] = {
    {"dialog", AnswerKind::Dialog, "dialog \"NAME\""},
    {"click", AnswerKind::Click, "click ID"},
    {"type", AnswerKind::Type, "type ID \"text\""},
    {"select", AnswerKind::Select, "select ID \"item\""},
    {"key", AnswerKind::Key, "key esc|enter|space|0xNN"},
    {"box", AnswerKind::Box, "box \"part of the text\""},
    {"answer", AnswerKind::Answer, "answer ok|yes|no|retry|cancel"},
    {"wait", AnswerKind::Wait, "wait SECONDS"},
    {"close", AnswerKind::Close, "close"},
};

// Parses the words of one step; returns an error text or fills `step`.
std::string parse_step(const std::vector<Word>& words, AnswerStep& step) {
    // `words` must not be empty; parse_answers passes over lines without words.
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes) {
        if (!words[0].quoted && words[0].text == s.verb) {
            shape = &s;
        }
    }
    if (shape == nullptr) {
        return "unknown step \"" + words[0].text + "\"";
    }
    step.kind = shape->kind;
    const std::string usage = std::string("expected ") + shape->usage;
    auto count_is = [&](std::size_t n) { return words.size() == n; };
    // One unquoted word that `parse` reads into the step's value.
    auto one_value = [&](std::optional<std::uint32_t> (*parse)(std::string_view),
                         const std::string& error) {
        // The count is tested first, so words[1] is read only when it exists.
        const auto value = count_is(2) && !words[1].quoted ? parse(words[1].text) : std::nullopt;
        if (!value) {
            return error;
        }
        step.value = *value;
        return std::string();
    };
    switch (shape->kind) {
    case AnswerKind::Dialog:
    case AnswerKind::Box:
        if (!count_is(2) || !words[1].quoted) {
            return usage;
        }
        step.text = words[1].text;
        return {};
    case AnswerKind::Click:
    case AnswerKind::Type:
    case AnswerKind::Select: {
        const std::size_t n = shape->kind == AnswerKind::Click ? 2 : 3;
        if (!count_is(n) || words[1].quoted || (n == 3 && !words[2].quoted)) {
            return usage;
        }
        // The limit makes the cast below lossless. `click 101` and `click 0x65` name the same
        // control.
        const auto id = parse_number(words[1].text, 0xFFFF);
        if (!id) {
            return "\"" + words[1].text + "\" is no control id; " + usage;
        }
        step.id = static_cast<std::uint16_t>(*id);
        if (n == 3) {
            step.text = words[2].text;
        }
        return {};
    }
    case AnswerKind::Key:
        return one_value(parse_key, usage);
    case AnswerKind::Answer:
        return one_value(parse_button, usage);
    case AnswerKind::Wait:
        return one_value(parse_seconds, usage + " (0 to 86400, up to three decimals)");
    case AnswerKind::Close:
        return count_is(1) ? std::string() : usage;
    }
    return usage;
}

} // namespace

AnswersResult parse_answers(std::string_view text) {
    AnswersResult result;
    int line_number = 0;
    std::size_t start = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        start = 3; // a byte-order mark some editors write
    }
    // With <= a text that ends in a newline gets one more, empty line, which adds nothing:
    // "close\n" has start 0, then 6, then 7, which ends the loop. An empty text gives no steps and
    // no error.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        ++line_number;
        const std::string_view line = text.substr(start, end - start);
        std::vector<Word> words;
        std::string error = split_words(line, words);
        AnswerStep step;
        step.line = line_number;
        if (error.empty() && !words.empty()) {
            error = parse_step(words, step);
            if (error.empty()) {
                result.steps.push_back(std::move(step));
            }
        }
        if (!error.empty()) {
            result.steps.clear();
            result.error = "line " + std::to_string(line_number) + ": " + error;
            return result;
        }
        start = end + 1;
    }
    return result;
}

AnswersResult load_answers(const std::filesystem::path& file) {
    std::string error;
    const std::optional<std::string> text = read_host_file(file, kMaxAnswersBytes, error);
    if (!text) {
        AnswersResult result;
        result.error = "the answers file: " + error;
        return result;
    }
    return parse_answers(*text);
}

std::string describe_step(const AnswerStep& step) {
    // Ids and keys come out in hexadecimal however they were written: `click 101` reads "click
    // 0x65" and `key esc` reads "key 0x1B".
    auto hex = [](std::uint32_t v) {
        std::ostringstream s;
        s << "0x" << std::uppercase << std::hex << v;
        return s.str();
    };
    auto quoted = [](const std::string& t) { return "\"" + t + "\""; };
    switch (step.kind) {
    case AnswerKind::Dialog:
        return "dialog " + quoted(step.text);
    case AnswerKind::Click:
        return "click " + hex(step.id);
    case AnswerKind::Type:
        return "type " + hex(step.id) + " " + quoted(step.text);
    case AnswerKind::Select:
        return "select " + hex(step.id) + " " + quoted(step.text);
    case AnswerKind::Key:
        return "key " + hex(step.value);
    case AnswerKind::Box:
        return "box " + quoted(step.text);
    case AnswerKind::Answer:
        switch (step.value) {
        case 1:
            return "answer ok";
        case 2:
            return "answer cancel";
        case 4:
            return "answer retry";
        case 6:
            return "answer yes";
        default:
            return "answer no";
        }
    case AnswerKind::Wait:
        // Adding 1000 and cutting the first digit keeps the leading zeros of the fraction: 1050 ms
        // leaves 50, then "1050", then "050", and gives "wait 1.050". Whole seconds get no point.
        return "wait " + std::to_string(step.value / 1000) +
               (step.value % 1000 != 0 ? "." + std::to_string(1000 + step.value % 1000).substr(1)
                                       : std::string());
    case AnswerKind::Close:
        return "close";
    }
    return {};
}

} // namespace terminal
