/*
 * Tells an archive's kind from its first bytes and maps kinds to the programs that read them and
 * to the words shown to the user. The two binary signatures are tried first and the text search
 * last, since a begin line may stand on any of the first 64 lines. Empty input passes no test and
 * ends as Unknown. format_read_by expects names with .EXE, while decompress_program_for gives them
 * without.
 */
#include "archive_format.h"

#include "messages.h"

namespace app {

namespace {

// A uuencoded file holds a line "begin MODE NAME" (or "begin-base64 MODE
// NAME") somewhere near its top.
bool has_begin_line(std::string_view bytes) {
    std::size_t from = 0;
    for (int line = 0; line < 64 && from < bytes.size(); ++line) {
        std::size_t end = bytes.find('\n', from);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        const std::string_view text = bytes.substr(from, end - from);
        // With neither prefix this is the line's length, so the test below fails before it indexes
        // the text. For "begin 644 a.txt" it is 6: 15 > 10 holds and the '6' found there is an
        // octal digit.
        const std::size_t mode_at = text.starts_with("begin-base64 ") ? 13
                                    : text.starts_with("begin ")      ? 6
                                                                      : text.size();
        if (text.size() > mode_at + 4 && text[mode_at] >= '0' && text[mode_at] <= '7') {
            return true;
        }
        from = end + 1;
    }
    return false;
}

} // namespace

ArchiveFormat archive_format_of(std::string_view bytes) {
    // An LZH member header carries its method "-lh?-" from byte 2.
    if (bytes.size() >= 7 && bytes.substr(2, 3) == "-lh" && bytes[6] == '-') {
        return ArchiveFormat::Lzh;
    }
    // The second signature opens a ZIP that has no members.
    if (bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06")) {
        return ArchiveFormat::Zip;
    }
    if (has_begin_line(bytes)) {
        return ArchiveFormat::Uuencoded;
    }
    return ArchiveFormat::Unknown;
}

ArchiveFormat format_read_by(std::string_view program) {
    if (program == "LHA.EXE") {
        return ArchiveFormat::Lzh;
    }
    if (program == "PKUNZIP.EXE") {
        return ArchiveFormat::Zip;
    }
    if (program == "UUDX.EXE") {
        return ArchiveFormat::Uuencoded;
    }
    return ArchiveFormat::Unknown;
}

std::string format_name(ArchiveFormat format, bool plural) {
    switch (format) {
    case ArchiveFormat::Lzh:
        return plural ? tr("LZH archives") : tr("an LZH archive");
    case ArchiveFormat::Zip:
        return plural ? tr("ZIP archives") : tr("a ZIP archive");
    case ArchiveFormat::Uuencoded:
        return plural ? tr("uuencoded files") : tr("a uuencoded file");
    case ArchiveFormat::Unknown:
        break;
    }
    return plural ? tr("no known archives") : tr("no known archive");
}

std::string decompress_program_for(ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::Lzh:
        return "LHA";
    case ArchiveFormat::Zip:
        return "PKUNZIP";
    case ArchiveFormat::Uuencoded:
        return "UUDX";
    case ArchiveFormat::Unknown:
        break;
    }
    return {};
}

} // namespace app
