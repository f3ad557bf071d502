// The tool's Shift-JIS conversion runs on its own table (the tool links
// nothing of the host), made by tools/make-cp932-table; it is checked here
// in full against the CP932 code page of the C library's iconv, every code
// point of the BMP.

#include "platform/sjis.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <iconv.h>
#include <optional>
#include <string>

namespace {

// Expected bytes from the CP932 code page as Debian's iconv gives them.
TEST(Sjis, ConvertsAsCodePage932) {
    EXPECT_EQ(platform::to_sjis(u8"圧縮"), "\x88\xB3\x8F\x6B");
    EXPECT_EQ(platform::to_sjis(u8"\\ﾍﾙﾌﾟ"), "\x5C\xCD\xD9\xCC\xDF") << "0x5C stays a backslash";
    EXPECT_EQ(platform::to_sjis(u8"　"), "\x81\x40");
    EXPECT_EQ(platform::to_sjis(u8"ソ"), "\x83\x5C") << "trail byte 0x5C";
    EXPECT_EQ(platform::to_sjis(u8"\U0001F600"), "?");
    const char8_t* literal = u8"解凍";
    const char* once = platform::sjis(literal);
    EXPECT_STREQ(once, "\x89\xF0\x93\x80");
    EXPECT_EQ(once, platform::sjis(literal)) << "converted once, same storage";
}

// The UTF-8 form of a code point of the BMP.
std::u8string utf8_of(char32_t cp) {
    std::u8string out;
    if (cp < 0x80) {
        out.push_back(static_cast<char8_t>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char8_t>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char8_t>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char8_t>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char8_t>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char8_t>(0x80 | (cp & 0x3F)));
    }
    return out;
}

// One conversion through iconv; nullopt when it fails or leaves input.
std::optional<std::string> through(iconv_t cd, std::string in) {
    char out[16] = {};
    char* src = in.data();
    std::size_t src_left = in.size();
    char* dst = out;
    std::size_t dst_left = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1) ||
        src_left != 0) {
        return std::nullopt;
    }
    return std::string(out, sizeof out - dst_left);
}

// The table gives what iconv's code page gives, for every code point whose
// code converts back to it; the rest (one-way mappings such as the yen sign
// to 0x5C, a path separator) become "?".
TEST(Sjis, TheTableIsTheCodePageForEveryCodePoint) {
    iconv_t encode = iconv_open("CP932", "UTF-8");
    iconv_t decode = iconv_open("UTF-8", "CP932");
    ASSERT_NE(encode, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(decode, reinterpret_cast<iconv_t>(-1));
    unsigned mapped = 0;
    unsigned differing = 0;
    for (char32_t cp = 1; cp <= 0xFFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue; // surrogates are no characters
        }
        const std::u8string in = utf8_of(cp);
        const std::string utf8(in.begin(), in.end());
        const std::optional<std::string> sjis = through(encode, utf8);
        const bool round_trip = sjis && through(decode, *sjis) == utf8;
        mapped += round_trip ? 1 : 0;
        const std::string expected = round_trip ? *sjis : std::string("?");
        const std::string got = platform::to_sjis(in);
        if (got != expected && ++differing <= 10) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp) << ": table gives "
                          << testing::PrintToString(got) << ", the code page "
                          << testing::PrintToString(expected);
        }
    }
    iconv_close(encode);
    iconv_close(decode);
    EXPECT_EQ(differing, 0U);
    EXPECT_GT(mapped, 7000U) << "the code page itself must have been there to compare with";
}

} // namespace
