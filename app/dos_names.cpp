/*
 * Turns names typed in UTF-8 into the Shift-JIS bytes DOS uses and refuses those that break the
 * 8.3 rules. check_dos_name is the core: it converts first, then tests the converted bytes, since
 * the length limits count bytes in that encoding. check_store_folder and check_dos_path test their
 * own prefix, pass the remaining parts through check_dos_name and put the result together again. A
 * refusal carries a full sentence in `error`, which the outer checks wrap in their own words,
 * while `fault` passes through unchanged.
 */
#include "dos_names.h"

#include "common/ascii.h"
#include "common/dos_devices.h"
#include "messages.h"
#include "platform/sjis.h"
#include "text/cp932.h"

#include <algorithm>
#include <array>

namespace app {

namespace {

// Characters DOS refuses in names, and those a batch line would act on.
constexpr std::string_view kRefused = " \"*+,/:;<=>?[\\]|";

// The text in double quotes (built by appending: GCC 12 warns falsely on
// a literal added to a temporary string).
std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out.append(text);
    out += '"';
    return out;
}

DosName refuse(std::string_view utf8, std::string why) {
    // `why` is stored twice: inside the sentence, and alone for a caller that words its own
    // message.
    return DosName{std::nullopt, fill(tr("{} is no valid DOS name: {}"), {quoted(utf8), why}), why};
}

// Checks the Shift-JIS bytes of one name; empty when it is good.
std::string name_fault(std::string_view name) {
    if (name.empty()) {
        return tr("it is empty");
    }
    if (name == "." || name == "..") {
        return tr("it names a folder of its own");
    }
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(name[i]);
        // Both bytes of a double-byte character are consumed together, since the second may look
        // like a refused character: "表" is 0x95 0x5C, and 0x5C alone is a backslash. A lead byte
        // at the very end gets a trail of 0 and is refused as broken.
        if (platform::is_sjis_lead_byte(byte)) {
            const auto trail = i + 1 < name.size() ? static_cast<std::uint8_t>(name[i + 1]) : 0;
            if (trail < 0x40 || trail == 0x7F || trail > 0xFC) {
                return tr("it holds a broken double-byte character");
            }
            ++i;
            continue;
        }
        // Single bytes from 0xA1 to 0xDF are half-width kana and pass. Space is not caught here
        // but by kRefused below.
        if (byte < 0x20 || byte == 0x7F || byte == 0x80 || byte == 0xA0 || byte >= 0xFD) {
            return tr("it holds a control or unassigned byte");
        }
        if (byte == '.') {
            if (dot != std::string_view::npos) {
                return tr("it has more than one \".\"");
            }
            dot = i;
            continue;
        }
        if (kRefused.find(static_cast<char>(byte)) != std::string_view::npos) {
            return fill(tr("it holds \"{}\""), {std::string(1, static_cast<char>(byte))});
        }
    }
    // Lengths are in bytes, so four kanji fill the name. "REPORT.LZH" has its dot at 6 and size
    // 10: base 6, extension 10 - 6 - 1 = 3. Without a dot the whole name is the base.
    const std::size_t base = dot == std::string_view::npos ? name.size() : dot;
    const std::size_t extension = dot == std::string_view::npos ? 0 : name.size() - dot - 1;
    if (base == 0) {
        return tr("it has no name before the \".\"");
    }
    if (base > 8) {
        return tr("the name before the \".\" has more than 8 bytes");
    }
    // Tells "NAME." from "NAME": both have extension length 0, but just the first has a dot.
    if (dot != std::string_view::npos && extension == 0) {
        return tr("it ends with \".\"");
    }
    if (extension > 3) {
        return tr("the extension has more than 3 bytes");
    }
    if (terminal::is_dos_device_name(name)) {
        return tr("it is the name of a DOS device");
    }
    return {};
}

// Converts and reports characters that Shift-JIS lacks.
std::optional<std::string> convert(std::string_view utf8, std::string& why) {
    std::string sjis = utf8_to_sjis(utf8);
    // A character without a Shift-JIS form shows up as an added '?'. Counting bytes is exact,
    // because 0x3F is never the second byte of a double-byte character. A '?' the user typed is on
    // both sides and passes here; name_fault refuses it later.
    if (std::count(sjis.begin(), sjis.end(), '?') > std::count(utf8.begin(), utf8.end(), '?')) {
        why = tr("it holds a character that Shift-JIS lacks");
        return std::nullopt;
    }
    return sjis;
}

} // namespace

std::string utf8_to_sjis(std::string_view utf8) {
    return platform::to_sjis(
        std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string sjis_to_utf8(std::string_view sjis) {
    return terminal::cp932_to_utf8_replacing(sjis);
}

DosName check_dos_name(std::string_view utf8) {
    std::string why;
    // The conversion has to come before the length tests: "圧縮" is 6 bytes in UTF-8 but 4 in
    // Shift-JIS.
    const std::optional<std::string> sjis = convert(utf8, why);
    if (!sjis) {
        return refuse(utf8, why);
    }
    if (std::string fault = name_fault(*sjis); !fault.empty()) {
        return refuse(utf8, fault);
    }
    return DosName{sjis, {}, {}};
}

DosName check_store_folder(std::string_view utf8) {
    // Capitals serve the comparison alone; the result keeps the prefix as typed, so "d:\data\MAIL"
    // is accepted and stays in small letters.
    const std::string head =
        terminal::ascii_upper(utf8.substr(0, std::min<std::size_t>(utf8.size(), 8)));
    if (head != "A:\\DATA\\" && head != "D:\\DATA\\") {
        return DosName{std::nullopt,
                       fill(tr("{} is no store folder: it must be A:\\DATA\\NAME "
                               "(the card) or D:\\DATA\\NAME (the main unit)"),
                            {quoted(utf8)}),
                       {}};
    }
    std::string_view name = utf8.substr(8);
    // One closing backslash is forgiven. "D:\DATA\" alone leaves an empty name, and "D:\DATA\A\B"
    // leaves a name with a backslash in it; check_dos_name refuses both.
    if (!name.empty() && name.back() == '\\') {
        name.remove_suffix(1);
    }
    DosName folder = check_dos_name(name);
    if (!folder.sjis) {
        return DosName{std::nullopt, fill(tr("folder {}"), {folder.error}), folder.fault};
    }
    folder.sjis = std::string(utf8.substr(0, 8)) + *folder.sjis;
    return folder;
}

DosName check_dos_path(std::string_view utf8) {
    const std::string path(utf8);
    const char drive = path.empty() ? '\0' : terminal::ascii_upper(path.substr(0, 1))[0];
    // Four bytes are the least: drive, colon, backslash and one byte of name. The size test comes
    // first, so the indexing after it stays in range.
    if (path.size() < 4 || path[1] != ':' || path[2] != '\\' ||
        std::string_view("ADIJ").find(drive) == std::string_view::npos) {
        return DosName{
            std::nullopt,
            fill(tr("{} is no DOS file path: it must begin with A:\\, D:\\, I:\\ or J:\\"),
                 {quoted(std::string_view(path))}),
            {}};
    }
    std::string sjis = path.substr(0, 3);
    std::string_view rest = std::string_view(path).substr(3);
    while (true) {
        // The split is done on the UTF-8 text, where a backslash byte is always a real backslash;
        // in Shift-JIS it could be half of a kanji. A doubled or closing backslash yields an empty
        // part, which is refused.
        const std::size_t slash = rest.find('\\');
        DosName part = check_dos_name(rest.substr(0, slash));
        if (!part.sjis) {
            return DosName{std::nullopt,
                           fill(tr("in {}: {}"), {quoted(std::string_view(path)), part.error}),
                           part.fault};
        }
        sjis += *part.sjis;
        if (slash == std::string_view::npos) {
            break;
        }
        sjis += '\\';
        rest = rest.substr(slash + 1);
    }
    // Measured on the converted path, so a kanji counts as two bytes. With the closing null, 127
    // bytes fill a 128-byte buffer.
    if (sjis.size() > 127) {
        return DosName{std::nullopt,
                       fill(tr("{} is longer than 127 bytes"), {quoted(std::string_view(path))}),
                       {}};
    }
    return DosName{sjis, {}, {}};
}

} // namespace app
