#include "lh5/crc16.h"
#include "lh5/encoder.h"
#include "lh5/reference.h"
#include "lzh_reader.h"
#include "test_support/host_run.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes random_bytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(gen());
    }
    return out;
}

Bytes text_bytes(std::size_t n) {
    static const char* const kWords[] = {"archive ", "member ",  "header ", "window ",
                                         "tree ",    "length\n", "offset ", "block "};
    std::mt19937 gen(7);
    std::string s;
    while (s.size() < n) {
        s += kWords[gen() % 8];
    }
    s.resize(n);
    return Bytes(s.begin(), s.end());
}

// Repeats a random pattern of `period` bytes: matches lie exactly that far back.
Bytes periodic(std::size_t period, std::size_t n) {
    const Bytes pattern = random_bytes(period, 99);
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = pattern[i % period];
    }
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

struct Case {
    const char* name;
    std::function<Bytes()> make;
};

// Each input stresses one part of the coder: trees of one or two symbols,
// the longest matches, the farthest distance and one beyond it, blocks that
// must be cut at the token limit, a change of statistics within the data.
const Case kCases[] = {
    {"one byte", [] { return Bytes{0x41}; }},
    {"two bytes",
     [] {
         return Bytes{0x00, 0xFF};
     }},
    {"two neighbouring byte values",
     [] {
         return Bytes{0x00, 0x01};
     }},
    {"every byte value once",
     [] {
         Bytes b(256);
         for (std::size_t i = 0; i < 256; ++i) {
             b[i] = static_cast<std::uint8_t>(i);
         }
         return b;
     }},
    {"one symbol repeated", [] { return Bytes(1 << 20, 0x00); }},
    {"two symbols alternating", [] { return periodic(2, 5000); }},
    {"matches of 255 to 257 bytes",
     [] {
         return concat({Bytes(255, 'a'), Bytes{'x'}, Bytes(256, 'a'), Bytes{'y'}, Bytes(257, 'a')});
     }},
    {"period of the whole dictionary", [] { return periodic(8192, 100000); }},
    {"period one beyond the dictionary", [] { return periodic(8193, 100000); }},
    // The same for the larger dictionaries.
    {"period of 32 KiB", [] { return periodic(32768, 140000); }},
    {"period of 32 KiB and a byte", [] { return periodic(32769, 140000); }},
    {"period of 64 KiB", [] { return periodic(65536, 200000); }},
    {"period of 64 KiB and a byte", [] { return periodic(65537, 200000); }},
    {"text", [] { return text_bytes(300000); }},
    // Matches of three bytes: each random triple comes back, followed by a
    // random byte, so that longer matches are rare.
    {"three-byte matches",
     [] {
         const Bytes triples = random_bytes(3 * 64, 5);
         const Bytes noise = random_bytes(60000, 6);
         Bytes out;
         for (std::size_t i = 0; i < noise.size(); ++i) {
             const auto t = static_cast<std::ptrdiff_t>(i * 7 % 64 * 3);
             out.insert(out.end(), triples.begin() + t, triples.begin() + t + 3);
             out.push_back(noise[i]);
         }
         return out;
     }},
    // Long matches whose covered positions are entered only in part, each
    // followed by three-byte pieces of what they covered, far and near its
    // end; the input ends a few bytes into a last long match.
    {"three-byte matches within and after long ones",
     [] {
         const Bytes block = random_bytes(600, 8);
         const Bytes noise = random_bytes(4000, 9);
         Bytes out = block;
         for (std::size_t i = 0; i < 40; ++i) {
             out.insert(out.end(), block.begin(), block.end());
             for (std::size_t k = 0; k < 20; ++k) {
                 const auto at = static_cast<std::ptrdiff_t>((i * 31 + k * 29) % 597);
                 out.insert(out.end(), block.begin() + at, block.begin() + at + 3);
                 out.push_back(noise[i * 20 + k]);
             }
         }
         out.insert(out.end(), block.begin(), block.begin() + 13);
         return out;
     }},
    // The input passes through a buffer of half a megabyte that slides:
    // matches at the farthest distance and runs longer than any match cross
    // its seams.
    {"farthest matches over several slides", [] { return periodic(8191, 1700000); }},
    {"text and runs over several slides",
     [] {
         return concat({text_bytes(700000), Bytes(300000, ' '), text_bytes(900000)});
     }},
    {"incompressible, more than one block of literals", [] { return random_bytes(200000, 1); }},
    {"text, noise, text",
     [] {
         return concat({text_bytes(50000), random_bytes(70000, 2), text_bytes(90000)});
     }},
};

// The coders a stream may come from: the two parses, and the slow search
// for the smallest stream, of each method; the larger methods and the
// search (seconds a megabyte) take only the inputs up to `up_to` bytes (the
// longer inputs, there for the buffer's slides, are streamed through the
// optimal parse below).
struct Coder {
    const char* name;
    lh5::Parse parse;
    bool best;
    lh5::Method method;
    std::size_t up_to;
};
constexpr std::size_t kAll = SIZE_MAX;
constexpr Coder kCoders[] = {
    {"lazy parse", lh5::Parse::kLazy, false, lh5::Method::kLh5, kAll},
    {"optimal parse", lh5::Parse::kOptimal, false, lh5::Method::kLh5, 1200000},
    {"smallest stream", lh5::Parse::kOptimal, true, lh5::Method::kLh5, 250000},
    {"-lh6-", lh5::Parse::kOptimal, false, lh5::Method::kLh6, 400000},
    {"-lh7-", lh5::Parse::kOptimal, false, lh5::Method::kLh7, 400000},
    {"smallest -lh6-", lh5::Parse::kOptimal, true, lh5::Method::kLh6, 250000},
    {"smallest -lh7-", lh5::Parse::kOptimal, true, lh5::Method::kLh7, 250000},
};

lh5::EncoderSettings settings_of(lh5::Parse parse, lh5::Method method = lh5::Method::kLh5) {
    lh5::EncoderSettings s;
    s.parse = parse;
    s.method = method;
    return s;
}

// The stream of `data` by `coder`; false when the coder skips such input.
// `light`: the optimal parse with a short search, the smallest stream in
// fewer rounds and coarser cuts (the tests that check the stream's form, not
// its size, run on a build without optimisation).
bool pack(const Coder& coder, const Bytes& data, Bytes& packed, bool light = true) {
    packed.clear();
    if (data.size() > coder.up_to) {
        return false;
    }
    if (coder.best) {
        lh5::ReferenceSettings s;
        s.method = coder.method;
        if (light) {
            s.rounds = 2;
            s.segment_tokens = 8192;
        }
        packed = lh5::reference_stream(data, s);
        return true;
    }
    lh5::EncoderSettings settings = settings_of(coder.parse, coder.method);
    if (light) {
        settings.search_chain = 8;
        settings.inner_chain = 2;
        settings.passes = 2;
    }
    return lh5::encode(data, packed, settings);
}

TEST(Lh5Encoder, RoundTripsThroughLibarchive) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Bytes data = c.make();
        for (const Coder& coder : kCoders) {
            SCOPED_TRACE(coder.name);
            Bytes packed;
            if (!pack(coder, data, packed)) {
                continue;
            }
            const auto members = lh5_test::read_archive(
                lh5_test::member_archive(data, packed, "DATA.BIN", 2, coder.method));
            ASSERT_TRUE(members.has_value());
            ASSERT_EQ(members->size(), 1U);
            EXPECT_EQ(members->front().name, "DATA.BIN");
            EXPECT_EQ(members->front().data, data);
        }
    }
}

TEST(Lh5Encoder, RoundTripsThroughLhasa) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("lh5_lhasa_test_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Bytes data = c.make();
        for (const Coder& coder : kCoders) {
            SCOPED_TRACE(coder.name);
            Bytes packed;
            if (!pack(coder, data, packed)) {
                continue;
            }
            const Bytes archive =
                lh5_test::member_archive(data, packed, "DATA.BIN", 2, coder.method);
            const auto path = dir / "t.lzh";
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(archive.data()),
                       static_cast<std::streamsize>(archive.size()));
            const std::string out = (dir / "out.bin").string();
            // lhasa's test command checks the CRC and exits nonzero on a mismatch.
            const std::string cmd = "lhasa tq " + path.string() + " >/dev/null 2>&1 && lhasa pq " +
                                    path.string() + " > " + out + " 2>/dev/null";
            ASSERT_EQ(test_support::host_status(cmd), 0);
            std::ifstream in(out, std::ios::binary);
            const Bytes back((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(back, data);
        }
    }
    std::filesystem::remove_all(dir);
}

// Each coder's size on inputs of many matches: the smallest stream is the
// smallest, the optimal parse comes within 2 % of it (0.3-1.4 % on these)
// and below the lazy parse (by 2-35 %).
TEST(Lh5Encoder, OptimalParseComesNearTheSmallestStream) {
    const std::pair<const char*, Bytes> inputs[] = {
        {"text", text_bytes(200000)},
        {"three-byte matches", kCases[14].make()},
        {"text, noise, text", kCases[19].make()},
    };
    for (const auto& [name, data] : inputs) {
        SCOPED_TRACE(name);
        Bytes lazy;
        Bytes optimal;
        Bytes best;
        ASSERT_TRUE(pack(kCoders[0], data, lazy));
        ASSERT_TRUE(pack(kCoders[1], data, optimal, false));
        ASSERT_TRUE(pack(kCoders[2], data, best, false));
        EXPECT_LE(best.size(), optimal.size());
        EXPECT_LE(optimal.size() * 100, best.size() * 102);
        EXPECT_LT(optimal.size(), lazy.size());
    }
}

class VectorSource final : public lh5::ByteSource {
public:
    explicit VectorSource(const Bytes& data) : m_data(data) {}
    bool read(std::uint8_t* buffer, std::size_t count, std::size_t& done) override {
        done = std::min(count, m_data.size() - m_at);
        std::copy_n(m_data.begin() + static_cast<std::ptrdiff_t>(m_at), done, buffer);
        m_at += done;
        return true;
    }

private:
    const Bytes& m_data;
    std::size_t m_at = 0;
};

class VectorSink final : public lh5::ByteSink {
public:
    bool write(std::span<const std::uint8_t> bytes) override {
        out.insert(out.end(), bytes.begin(), bytes.end());
        return true;
    }
    Bytes out;
};

Bytes streamed(const Bytes& data, std::size_t size_hint, const lh5::EncoderSettings& settings) {
    VectorSource source(data);
    VectorSink sink;
    EXPECT_EQ(lh5::encode(source, sink, size_hint, settings), lh5::EncodeResult::kDone);
    return sink.out;
}

// The in-memory form parses the input where it lies; the streamed form
// through a buffer sized by the hint, which slides, and grows when the hint
// was short. With the true size as the hint both give the same bytes; a
// wrong hint only changes the tables' sizes.
TEST(Lh5Encoder, StreamsWhatItCodesInMemory) {
    const std::pair<const char*, Bytes> inputs[] = {
        {"small text", text_bytes(3000)},
        {"text", text_bytes(300000)},
        {"farthest matches over several slides", periodic(8191, 1700000)},
        {"text and runs over several slides",
         concat({text_bytes(700000), Bytes(300000, ' '), text_bytes(900000)})},
    };
    const std::pair<lh5::Parse, lh5::Method> coders[] = {
        {lh5::Parse::kLazy, lh5::Method::kLh5},
        {lh5::Parse::kOptimal, lh5::Method::kLh5},
        {lh5::Parse::kOptimal, lh5::Method::kLh7},
    };
    for (const auto& [parse, method] : coders) {
        SCOPED_TRACE(lh5::method_name(method));
        SCOPED_TRACE(parse == lh5::Parse::kLazy ? "lazy" : "optimal");
        lh5::EncoderSettings settings = settings_of(parse, method);
        settings.search_chain = 8; // the seams are tested, not the search
        settings.inner_chain = 2;
        settings.passes = 1;
        for (const auto& [name, data] : inputs) {
            SCOPED_TRACE(name);
            Bytes in_memory;
            ASSERT_TRUE(lh5::encode(data, in_memory, settings));
            EXPECT_EQ(streamed(data, data.size(), settings), in_memory);
            if (parse == lh5::Parse::kOptimal && data.size() > 1000000) {
                // Positions counted anew now and then (past a gigabyte in use) find
                // the same matches: the buffer slides past 300000 bytes several times.
                lh5::EncoderSettings renumbering = settings;
                renumbering.renumber_from = 300000;
                EXPECT_EQ(streamed(data, data.size(), renumbering), in_memory);
            }
            for (const std::size_t hint : {std::size_t{0}, std::size_t{100}, data.size() / 2}) {
                SCOPED_TRACE(hint);
                lh5::MemberHeader h;
                h.name = "DATA.BIN";
                std::memcpy(h.method, lh5::method_name(method), sizeof h.method);
                const Bytes packed = streamed(data, hint, settings);
                h.packed_size = static_cast<std::uint32_t>(packed.size());
                h.original_size = static_cast<std::uint32_t>(data.size());
                h.crc = lh5::crc16(data);
                const auto members = lh5_test::read_archive(lh5_test::archive_of(h, packed));
                ASSERT_TRUE(members.has_value());
                ASSERT_EQ(members->size(), 1U);
                EXPECT_EQ(members->front().data, data);
            }
        }
    }
}

TEST(Lh5Encoder, FindsTheRedundancyThatIsThere) {
    Bytes packed;
    ASSERT_TRUE(lh5::encode(Bytes(1 << 20, 0x00), packed));
    EXPECT_LT(packed.size(), 1U << 12); // 1 MiB of zeros: matches of 256 throughout
    packed.clear();
    ASSERT_TRUE(lh5::encode(text_bytes(300000), packed));
    EXPECT_LT(packed.size(), 300000U / 4); // eight words: far below a byte a character
    packed.clear();
    ASSERT_TRUE(lh5::encode(Bytes{}, packed));
    EXPECT_TRUE(packed.empty());
}

TEST(Lh5Encoder, JudgesLargeInputsIncompressibleOnlyWhenNoSampleCompresses) {
    const Bytes noise = random_bytes(4 << 20, 11);
    EXPECT_TRUE(lh5::probably_incompressible(noise));
    EXPECT_FALSE(lh5::probably_incompressible(text_bytes(4 << 20)));
    // Under 1 MiB the whole input is always tried.
    EXPECT_FALSE(lh5::probably_incompressible(random_bytes(1000000, 12)));
    // Text at the very end: the last sample finds it.
    Bytes mixed = noise;
    const Bytes tail = text_bytes(40000);
    std::copy(tail.begin(), tail.end(), mixed.end() - static_cast<std::ptrdiff_t>(tail.size()));
    EXPECT_FALSE(lh5::probably_incompressible(mixed));
}

} // namespace
