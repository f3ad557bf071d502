// The member header reader on headers crafted byte by byte after the
// layouts of each level, on the writer's own headers, and on hostile ones.
// Every header is handed over in a buffer of its exact size, so a read past
// it shows under the address sanitizer.

#include "lh5/crc16.h"
#include "lh5/header.h"
#include "lh5/header_reader.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using lh5::HeaderStatus;

void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void put_text(Bytes& b, std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
}

struct Ext {
    std::uint8_t type;
    std::string data;
};

// Level 0 or 1 base header; for level 1 the extensions follow and the
// packed size counts them. `extra` goes after the CRC (level 0 only).
Bytes level01(std::uint8_t level, std::string_view name, std::uint32_t data_bytes,
              const std::vector<Ext>& exts = {}, std::string_view extra = {},
              const char* method = "-lh5-") {
    Bytes b{0, 0};
    put_text(b, method);
    std::uint32_t ext_bytes = 0;
    for (const auto& e : exts) {
        ext_bytes += static_cast<std::uint32_t>(e.data.size() + 3);
    }
    put32(b, data_bytes + (level == 1 ? ext_bytes : 0));
    put32(b, 1000);
    put16(b, (13U << 11) | (14U << 5) | 15U); // 13:14:30
    put16(b, (30U << 9) | (6U << 5) | 7U);    // 2010-06-07
    b.push_back(0x20);
    b.push_back(level);
    b.push_back(static_cast<std::uint8_t>(name.size()));
    put_text(b, name);
    put16(b, 0xBEEF);
    if (level == 0) {
        put_text(b, extra);
    } else {
        b.push_back('M');
        put16(b, exts.empty() ? 0 : static_cast<std::uint32_t>(exts[0].data.size() + 3));
    }
    b[0] = static_cast<std::uint8_t>(b.size() - 2);
    unsigned sum = 0;
    for (std::size_t i = 2; i < b.size(); ++i) {
        sum += b[i];
    }
    b[1] = static_cast<std::uint8_t>(sum);
    for (std::size_t i = 0; i < exts.size(); ++i) {
        b.push_back(exts[i].type);
        put_text(b, exts[i].data);
        put16(b, i + 1 < exts.size() ? static_cast<std::uint32_t>(exts[i + 1].data.size() + 3) : 0);
    }
    return b;
}

// Level 2 (2-byte sizes) or 3 (4-byte sizes) with a header CRC extension
// first, computed unless `crc_fix` is false.
Bytes level23(std::uint8_t level, const std::vector<Ext>& exts, bool crc_fix = true,
              std::uint32_t packed = 0) {
    const std::size_t sz = level == 3 ? 4 : 2;
    std::vector<Ext> all = {{0x00, std::string(2, '\0')}};
    all.insert(all.end(), exts.begin(), exts.end());
    Bytes b;
    put16(b, level == 3 ? 4 : 0); // size (patched) or word size
    put_text(b, "-lh7-");
    put32(b, packed);
    put32(b, 1000);
    put32(b, 1300000000);
    b.push_back(0x20);
    b.push_back(level);
    put16(b, 0xBEEF);
    b.push_back('U');
    if (level == 3) {
        put32(b, 0); // whole header size (patched)
    }
    auto put_size = [&](std::size_t v) {
        if (sz == 2) {
            put16(b, static_cast<std::uint32_t>(v));
        } else {
            put32(b, static_cast<std::uint32_t>(v));
        }
    };
    put_size(all[0].data.size() + 1 + sz);
    std::size_t crc_at = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        b.push_back(all[i].type);
        if (i == 0) {
            crc_at = b.size();
        }
        put_text(b, all[i].data);
        put_size(i + 1 < all.size() ? all[i + 1].data.size() + 1 + sz : 0);
    }
    if (level == 2) {
        b[0] = static_cast<std::uint8_t>(b.size());
        b[1] = static_cast<std::uint8_t>(b.size() >> 8);
    } else {
        const auto n = static_cast<std::uint32_t>(b.size());
        for (int i = 0; i < 4; ++i) {
            b[24 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
        }
    }
    if (crc_fix) {
        const std::uint16_t crc = lh5::crc16(b);
        b[crc_at] = static_cast<std::uint8_t>(crc);
        b[crc_at + 1] = static_cast<std::uint8_t>(crc >> 8);
    }
    return b;
}

// The header followed by `data_bytes` of data and the end mark.
Bytes with_data(Bytes header, std::size_t data_bytes) {
    header.resize(header.size() + data_bytes, 0x55);
    header.push_back(0);
    return header;
}

lh5::HeaderResult parse(const Bytes& archive, lh5::ReadHeader& h) {
    return lh5::read_header(archive, archive.size(), h);
}

std::string le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        s.push_back(static_cast<char>(v >> (8 * i)));
    }
    return s;
}

TEST(HeaderReader, LevelZeroNamesTimesAndTheUnixExtendedArea) {
    // A DOS path in the name field; "\x83\x5C" (ソ) ends in the byte of a backslash.
    lh5::ReadHeader h;
    Bytes a = with_data(level01(0, "SUB\\\x83\x5C\\FILE.TXT", 10), 10);
    ASSERT_EQ(parse(a, h).status, HeaderStatus::Ok);
    EXPECT_EQ(h.path, "SUB/\x83\x5C/FILE.TXT");
    EXPECT_EQ(std::string(h.method, 5), "-lh5-");
    EXPECT_EQ(h.level, 0);
    EXPECT_EQ(h.header_bytes, a.size() - 11);
    EXPECT_EQ(h.packed_size, 10U);
    EXPECT_EQ(h.original_size, 1000U);
    EXPECT_EQ(h.crc, 0xBEEF);
    EXPECT_TRUE(h.has_dos_time);
    EXPECT_EQ(h.dos_date, (30U << 9) | (6U << 5) | 7U);
    EXPECT_EQ(h.dos_time, (13U << 11) | (14U << 5) | 15U);
    EXPECT_FALSE(h.has_unix_time);
    EXPECT_TRUE(h.refused.empty());

    // Unix LHA's extended area: 'U', minor version, time, mode, uid, gid.
    const std::string unix_area =
        std::string("U\0", 2) + le32(1300000000) + std::string("\xA4\x81\xE8\x03\xE8\x03", 6);
    a = with_data(level01(0, "unix/file", 0, {}, unix_area), 0);
    ASSERT_EQ(parse(a, h).status, HeaderStatus::Ok);
    EXPECT_EQ(h.path, "unix/file");
    EXPECT_EQ(h.os, 'U');
    EXPECT_TRUE(h.has_unix_time);
    EXPECT_EQ(h.unix_time, 1300000000);
    EXPECT_EQ(h.kind, lh5::EntryKind::File);
}

TEST(HeaderReader, LevelOneExtensionsNameTheMemberAndCountInThePackedSize) {
    // The name extension replaces the base name; the directory comes first.
    const std::vector<Ext> exts = {{0x01, "long file name.text"},
                                   {0x02, "dir\xFFsub\xFF"},
                                   {0x54, le32(1300000000)},
                                   {0x3F, "a comment, skipped"},
                                   {0x7E, "OS/2 data, skipped by its size"}};
    lh5::ReadHeader h;
    const Bytes a = with_data(level01(1, "", 7, exts), 7);
    ASSERT_EQ(parse(a, h).status, HeaderStatus::Ok) << parse(a, h).why;
    EXPECT_EQ(h.path, "dir/sub/long file name.text");
    EXPECT_EQ(h.packed_size, 7U);
    EXPECT_EQ(h.header_bytes, a.size() - 8);
    EXPECT_EQ(h.os, 'M');
    EXPECT_TRUE(h.has_dos_time);
    EXPECT_TRUE(h.has_unix_time);
    EXPECT_EQ(h.unix_time, 1300000000);
}

TEST(HeaderReader, LevelTwoAndThreeCheckTheirHeaderCrcAndTakeRelativeDirectories) {
    // Windows archivers begin the directory with a separator: still relative.
    // The Windows time stamps give the last write (2011-03-13 07:06:40 UTC).
    const std::uint64_t ticks = (1300000000ULL + 11644473600ULL) * 10000000ULL;
    std::string times(24, '\0');
    for (int i = 0; i < 8; ++i) {
        times[8 + static_cast<std::size_t>(i)] = static_cast<char>(ticks >> (8 * i));
    }
    for (const std::uint8_t level : {std::uint8_t{2}, std::uint8_t{3}}) {
        SCOPED_TRACE(static_cast<int>(level));
        const std::vector<Ext> exts = {{0x01, "hello.txt"},
                                       {0x02, "\xFFsubdir\xFFsubdir2\xFF"},
                                       {0x40, std::string("\x21\x00", 2)},
                                       {0x41, times},
                                       {0x50, std::string("\xA4\x81", 2)}};
        lh5::ReadHeader h;
        Bytes header = level23(level, exts, true, 3);
        const Bytes a = with_data(header, 3);
        ASSERT_EQ(parse(a, h).status, HeaderStatus::Ok) << parse(a, h).why;
        EXPECT_EQ(h.path, "subdir/subdir2/hello.txt");
        EXPECT_EQ(h.level, level);
        EXPECT_EQ(h.header_bytes, header.size());
        EXPECT_EQ(h.packed_size, 3U);
        EXPECT_EQ(h.attribute, 0x21);
        EXPECT_TRUE(h.has_unix_time);
        EXPECT_EQ(h.unix_time, 1300000000);
        EXPECT_FALSE(h.has_dos_time);
        EXPECT_EQ(h.os, 'U');

        // One bit changed in the header (here in the name) fails its CRC.
        Bytes bad = a;
        bad[header.size() - 60] ^= 0x01;
        EXPECT_EQ(parse(bad, h).status, HeaderStatus::Damaged);
        EXPECT_EQ(parse(bad, h).why, "header CRC mismatch");
    }
}

TEST(HeaderReader, WhatTheWriterWritesReadsBack) {
    for (const std::uint8_t level : {std::uint8_t{1}, std::uint8_t{2}}) {
        SCOPED_TRACE(static_cast<int>(level));
        lh5::MemberHeader w;
        w.packed_size = 5;
        w.original_size = 9;
        w.crc = 0x1234;
        w.dos_date = 0x3C21;
        w.dos_time = 0x6000;
        w.unix_time = 1234567890;
        w.level = level;
        w.name = level == 2 ? "DIR/\x83\x5C\x95\x5C.TXT" : "\x83\x5C\x95\x5C.TXT";
        Bytes a;
        ASSERT_TRUE(lh5::encode_header(w, a));
        a = with_data(a, 5);
        lh5::ReadHeader h;
        ASSERT_EQ(parse(a, h).status, HeaderStatus::Ok) << parse(a, h).why;
        EXPECT_EQ(h.path, std::string(w.name));
        EXPECT_EQ(h.packed_size, 5U);
        EXPECT_EQ(h.original_size, 9U);
        EXPECT_EQ(h.crc, 0x1234);
        EXPECT_EQ(h.header_bytes, a.size() - 6);
    }
}

TEST(HeaderReader, FoldersAndLinksAreToldApart) {
    struct Row {
        const char* what;
        Bytes header;
        lh5::EntryKind kind;
        const char* path;
    };
    const Row rows[] = {
        {"-lhd- with a directory extension", level01(1, "", 0, {{0x02, "dir\xFF"}}, {}, "-lhd-"),
         lh5::EntryKind::Directory, "dir"},
        {"Unix directory mode", level23(2, {{0x02, "a\xFF"}, {0x50, std::string("\xED\x41", 2)}}),
         lh5::EntryKind::Directory, "a"},
        {"Unix link mode",
         level01(1, "foo.txt|bar.txt", 0, {{0x50, std::string("\xFF\xA1", 2)}}, {}, "-lhd-"),
         lh5::EntryKind::Link, ""},
        {"name|target in a directory entry", level01(1, "etc|/tmp", 0, {}, {}, "-lhd-"),
         lh5::EntryKind::Link, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        lh5::ReadHeader h;
        const Bytes a = with_data(r.header, 0);
        ASSERT_EQ(parse(a, h).status, HeaderStatus::Ok) << parse(a, h).why;
        EXPECT_EQ(h.kind, r.kind);
        if (r.kind == lh5::EntryKind::Link) {
            EXPECT_EQ(h.refused, "link");
        } else {
            EXPECT_TRUE(h.refused.empty()) << h.refused;
            EXPECT_EQ(h.path, r.path);
        }
    }
}

TEST(HeaderReader, AShortBufferAsksForTheRestAndTheEndIsTheEnd) {
    const Bytes a = with_data(level23(2, {{0x01, std::string(300, 'n')}}), 0);
    lh5::ReadHeader h;
    const Bytes first(a.begin(), a.begin() + 22);
    const lh5::HeaderResult r = lh5::read_header(first, a.size(), h);
    ASSERT_EQ(r.status, HeaderStatus::NeedMore);
    EXPECT_EQ(r.need, 26U); // the fixed part first
    const Bytes fixed(a.begin(), a.begin() + 26);
    const lh5::HeaderResult r2 = lh5::read_header(fixed, a.size(), h);
    ASSERT_EQ(r2.status, HeaderStatus::NeedMore);
    EXPECT_EQ(r2.need, a.size() - 1);
    EXPECT_EQ(parse(a, h).status, HeaderStatus::Ok);

    EXPECT_EQ(lh5::read_header(Bytes{0}, 1, h).status, HeaderStatus::End);
    EXPECT_EQ(lh5::read_header(Bytes{}, 0, h).status, HeaderStatus::End);
}

// Hostile and damaged headers: refused with a reason, never read past.
TEST(HeaderReader, HostileHeadersAreRefused) {
    auto corrupt = [](Bytes b, std::size_t at, std::uint8_t value) {
        b[at] = value;
        return b;
    };
    auto cut = [](Bytes b, std::size_t size) {
        b.resize(size);
        return b;
    };
    const Bytes l0 = with_data(level01(0, "FILE.TXT", 4), 4);
    const Bytes l1 = with_data(level01(1, "FILE.TXT", 4, {{0x01, "name"}}), 4);
    const Bytes l2 = with_data(level23(2, {{0x01, "name"}}, true, 4), 4);
    Bytes l2_overrun = level23(2, {{0x01, "name"}});
    l2_overrun[l2_overrun.size() - 2] = 0x40; // a next extension past the header's end
    Bytes l2_short_ext = level23(2, {{0x01, "name"}});
    l2_short_ext[l2_short_ext.size() - 2] = 0x02; // an extension of 2 bytes cannot hold its type
    Bytes l1_past_packed = level01(1, "F", 0, {{0x01, "name"}});
    l1_past_packed[7] = 3; // the extensions are larger than the packed size
    l1_past_packed[1] = static_cast<std::uint8_t>(l1_past_packed[1] - 7 + 3);
    Bytes l3_huge = level23(3, {{0x01, "name"}});
    l3_huge[27] = 0x10; // a header of 256 MiB

    struct Row {
        const char* what;
        Bytes archive;
        HeaderStatus status;
        const char* why;
    };
    const Row rows[] = {
        {"level 0 checksum", corrupt(l0, 1, static_cast<std::uint8_t>(l0[1] + 1)),
         HeaderStatus::Damaged, "header checksum mismatch"},
        {"level 1 checksum", corrupt(l1, 12, 0x77), HeaderStatus::Damaged,
         "header checksum mismatch"},
        {"level 2 CRC", corrupt(l2, 8, 0x77), HeaderStatus::Damaged, "header CRC mismatch"},
        {"data past the end", cut(l2, l2.size() - 2), HeaderStatus::Damaged,
         "member data runs past the end of the archive"},
        {"header past the end", cut(l2, 30), HeaderStatus::Damaged,
         "header runs past the end of the archive"},
        {"base header past the end", cut(l0, 10), HeaderStatus::Damaged, "truncated member header"},
        {"name longer than the header", corrupt(l0, 21, 200), HeaderStatus::Damaged,
         "header too short for its name"},
        {"extension past the header", with_data(l2_overrun, 0), HeaderStatus::Damaged,
         "extension headers overrun the header"},
        {"extension of 2 bytes", with_data(l2_short_ext, 0), HeaderStatus::Damaged,
         "extension header too short"},
        {"extensions past the packed size", with_data(l1_past_packed, 0), HeaderStatus::Damaged,
         "extension headers overrun the header"},
        {"level 3 header of 256 MiB", with_data(l3_huge, 0), HeaderStatus::Damaged,
         "header too large"},
        {"level 4", corrupt(l0, 20, 4), HeaderStatus::Damaged, "unknown header level"},
        {"no method", corrupt(l0, 2, 'x'), HeaderStatus::Damaged, "not an LZH member header"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        lh5::ReadHeader h;
        const lh5::HeaderResult got = parse(r.archive, h);
        EXPECT_EQ(got.status, r.status);
        EXPECT_EQ(got.why, r.why);
    }
}

TEST(HeaderReader, UnusableNamesRefuseTheMemberButNotTheArchive) {
    struct Row {
        const char* what;
        Bytes header;
        const char* why;
    };
    const Row rows[] = {
        {"NUL in the name", level01(0, std::string("a\0b.txt", 7), 0), "NUL in the name"},
        {"NUL in the directory", level23(2, {{0x01, "x"}, {0x02, std::string("d\0", 2)}}),
         "NUL in the name"},
        {"escape sequence", level01(1, "a\x1B]0;title\x07.txt", 0),
         "control character in the name"},
        {"DEL", level01(0, "a\x7F", 0), "control character in the name"},
        {"climbing name", level01(0, "..\\..\\autoexec.bat", 0), "path leaves the folder"},
        {"climbing directory", level01(1, "evil.txt", 0, {{0x02, "..\xFF"}}),
         "path leaves the folder"},
        {"climbing through 0xFF", level23(2, {{0x01, "x"}, {0x02, "a\xFF..\xFF..\xFF"}}),
         "path leaves the folder"},
        {"absolute name", level01(0, "\\DOS\\COMMAND.COM", 0), "absolute path"},
        {"absolute Unix name", level01(0, "/etc/passwd", 0), "absolute path"},
        {"drive", level01(0, "C:CONFIG.SYS", 0), "drive letter"},
        {"no name", level23(2, {{0x02, "dir\xFF"}}), "no name"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        lh5::ReadHeader h;
        const Bytes a = with_data(r.header, 0);
        ASSERT_EQ(parse(a, h).status, HeaderStatus::Ok) << parse(a, h).why;
        EXPECT_EQ(h.refused, r.why);
        EXPECT_EQ(h.header_bytes, a.size() - 1); // the next member can still be found
        // The name may be shown, but never a control byte of it.
        EXPECT_FALSE(h.path.empty());
        for (const char c : h.path) {
            EXPECT_TRUE(static_cast<std::uint8_t>(c) >= 0x20 && c != 0x7F) << h.path;
        }
    }
}

} // namespace
