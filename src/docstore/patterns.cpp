/*
 * Parses a listing filter into two patterns and matches document names against them in the DOS 8.3
 * manner. match_pattern splits both name and pattern at the first dot and compares base and
 * extension separately through match_part. The comparison is by bytes, so callers bring both sides
 * to the same case first, as list_documents does.
 */
#include "docstore/listing.h"
#include "docstore/private/bytes.h"
#include "platform/sjis.h"

namespace docstore {

namespace {

constexpr std::size_t kBaseBytes = 9;      // 8 characters and a NUL
constexpr std::size_t kExtensionBytes = 4; // 3 characters and a NUL

// Splits at the first "." into an 8-character base and a 3-character
// extension; `dotted` tells whether there was a ".".
void split_name(const char* name, char (&base)[kBaseBytes], char (&extension)[kExtensionBytes],
                bool& dotted) {
    const std::size_t length = core::bounded_length(name, kPathBytes);
    std::size_t dot = 0;
    while (dot < length && name[dot] != '.') {
        ++dot;
    }
    dotted = dot < length;
    // Longer parts are cut to fit. Everything after the first dot belongs to the extension, so
    // "A.B.C" gives "A" and "B.C".
    core::copy_text(base, sizeof base, name, dot);
    if (dotted) {
        core::copy_text(extension, sizeof extension, name + dot + 1);
    } else {
        extension[0] = '\0';
    }
}

const char* skip_blanks(const char* p) {
    while (*p == ' ') {
        ++p;
    }
    return p;
}

// Copies one word (up to a blank or the end), keeping at most 12 bytes.
const char* take_word(const char* p, char word[13]) {
    std::size_t n = 0;
    while (*p != '\0' && *p != ' ') {
        if (n < 12) {
            word[n++] = *p;
        }
        // Bytes past the twelfth are skipped, not left for the next word: "ABCDEFGH.IJKLM" gives
        // "ABCDEFGH.IJK".
        ++p;
    }
    word[n] = '\0';
    return p;
}

} // namespace

void split_filter(const char* text, char first[13], char second[13]) {
    first[0] = '\0';
    second[0] = '\0';
    if (text != nullptr) {
        const char* p = skip_blanks(text);
        p = take_word(p, first);
        p = skip_blanks(p);
        take_word(p, second);
    }
    // Null or blank text thus gives "*.*" and an empty second pattern, which matches no name with
    // a non-empty base.
    if (first[0] == '\0') {
        core::copy_text(first, 13, "*.*");
    }
}

std::uint16_t match_part(const char* text, const char* pattern) {
    const std::size_t text_length = core::bounded_length(text, kPathBytes);
    const std::size_t pattern_length = core::bounded_length(pattern, kPathBytes);
    std::size_t i = 0;
    while (i < text_length && i < pattern_length) {
        const char p = pattern[i];
        if (p == '*') {
            return 1;
        }
        if (p == '?') {
            if (platform::is_sjis_lead_byte(static_cast<std::uint8_t>(text[i]))) {
                if (i + 1 >= pattern_length || (pattern[i + 1] != '?' && pattern[i + 1] != '*')) {
                    return 2;
                }
                if (pattern[i + 1] == '*') {
                    return 1;
                }
                i += 2;
            } else {
                ++i;
            }
            continue;
        }
        if (p != text[i]) {
            return 2;
        }
        ++i;
    }
    // Without a star, the lengths must agree: "ABC" against "AB" is no match.
    return text_length == pattern_length ? 0 : 2;
}

bool match_pattern(const char* name, const char* pattern) {
    if (name == nullptr || pattern == nullptr) {
        return false;
    }
    const std::size_t pattern_length = core::bounded_length(pattern, kPathBytes);
    std::size_t dot = 0;
    while (dot < pattern_length && pattern[dot] != '.') {
        ++dot;
    }
    // Patterns such as ".TXT" and "ABC." match nothing; one without any dot goes on.
    if (dot < pattern_length && (dot == 0 || dot == pattern_length - 1)) {
        return false;
    }
    char name_base[kBaseBytes];
    char name_extension[kExtensionBytes];
    bool name_dotted = false;
    split_name(name, name_base, name_extension, name_dotted);
    char pattern_base[kBaseBytes];
    char pattern_extension[kExtensionBytes];
    bool pattern_dotted = false;
    split_name(pattern, pattern_base, pattern_extension, pattern_dotted);

    const std::uint16_t r = match_part(name_base, pattern_base);
    if (r == 2) {
        return false;
    }
    // With no extension in the pattern, "AB*" takes "ABC.TXT", while "ABC" takes only a name
    // without an extension.
    if (pattern_extension[0] == '\0') {
        return r == 1 || name_extension[0] == '\0';
    }
    // "*.*" also takes a name without an extension; "*.TXT" does not.
    if (name_extension[0] == '\0') {
        return pattern_extension[0] == '*' || pattern_extension[0] == '?';
    }
    return match_part(name_extension, pattern_extension) != 2;
}

} // namespace docstore
