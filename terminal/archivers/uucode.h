#pragma once
// The uuencode text form: "begin <mode> <name>" (an octal mode, one blank,
// the name to the end of the line), lines of up to 45 bytes
// (a length character, then four characters per three bytes), a line of
// length zero and "end". Lines end in CR LF when written. Decoding also
// reads the base64 form: "begin-base64 <mode> <name>", base64 lines, "====".

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace terminal::archivers {

inline constexpr std::size_t kUuLineBytes = 45;

void uu_begin(std::string& out, std::string_view name);
// Whole lines; only the last call may pass a length that is not a multiple
// of kUuLineBytes.
void uu_encode(std::span<const std::uint8_t> data, std::string& out);
void uu_end(std::string& out);

enum class UuError { None, NoBegin, NoName, BadLine, NoEnd };

struct UuFile {
    std::string name; // as the begin line gives it (bytes)
    std::vector<std::uint8_t> data;
};

// Decodes every begin/end section of `text`. A line's length character
// and its characters must agree: a line whose last few trailing blanks a
// mail system dropped (no more than its last group of four) is read as if
// they were there, and one character past the data (a check character) is
// allowed; any other line is damaged. `line` is the number (from 1) of the
// line an error was found on.
UuError uu_decode(std::string_view text, std::vector<UuFile>& out, std::size_t* line = nullptr);

} // namespace terminal::archivers
