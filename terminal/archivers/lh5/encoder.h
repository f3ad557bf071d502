#pragma once
// The -lh5- compressor: LZSS over an 8 KiB sliding dictionary (a lazy parse
// over hash chains of four-byte prefixes beside a table of three-byte ones,
// or an optimal parse over binary trees of the positions), its tokens coded
// in blocks, each with its own Huffman trees for literals and lengths,
// positions and code lengths. Block limits are chosen by
// comparing the coded size of neighbouring token runs. The input streams
// through a fixed buffer and the output leaves a block at a time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lh5 {

inline constexpr std::size_t kDictionaryBytes = 8192;
inline constexpr std::size_t kMaxMatch = 256;
inline constexpr std::size_t kMinMatch = 3;
// Largest input the in-memory form takes; the streamed form takes any length.
inline constexpr std::size_t kMaxInputBytes = 0x7FFF0000;

// The methods: -lh5- (8 KiB dictionary), which every LZH reader knows, and
// -lh6- (32 KiB) and -lh7- (64 KiB), which old readers may not.
enum class Method : std::uint8_t { kLh5, kLh6, kLh7 };
// The dictionary of 2^bits bytes.
constexpr unsigned dictionary_bits(Method m) {
    return m == Method::kLh5 ? 13 : m == Method::kLh6 ? 15 : 16;
}
// The five characters of the method in a member header ("-lh5-").
const char* method_name(Method m);

// How the input is cut into literals and matches. The lazy parse takes the
// longest match unless the next position starts a longer one. The optimal
// parse weighs every match length at each position in the bits of the
// codes of the block being built, parsing each stretch of input several
// times over, the blocks cut anew each time: archives 2-4 % smaller, at
// ten to twenty times the lazy parse's time.
enum class Parse : std::uint8_t { kLazy, kOptimal };

struct EncoderSettings {
    Method method = Method::kLh5;
    Parse parse = Parse::kLazy; // -lh6- and -lh7- take the optimal parse
    // The optimal parse.
    std::uint16_t search_chain = 32;        // positions of the match tree met per position
    std::uint16_t take_whole_length = 128;  // within a match this long, searches are short:
    std::uint16_t inner_chain = 16;         // positions of the tree met there
    std::uint16_t full_lengths = 32;        // every length of a match tried up to this
    std::uint16_t end_lengths = 8;          // and the longest few of a longer one
    std::uint8_t passes = 3;                // parses of each stretch, each priced by the last
    std::uint32_t stretch_bytes = 262144;   // input parsed at a time (at most 1 MiB)
    std::uint32_t renumber_from = 1U << 30; // stream positions are counted anew this far on
                                            // (a setting only for tests)
    // The lazy parse.
    std::uint16_t max_chain = 48;        // candidates of four bytes looked at per position (half
                                         // of them in the lazy look after a match)
    std::uint16_t good_length = 8;       // a match this long cuts the chain of the next look to 1/8
    std::uint16_t lazy_length = 32;      // a match this long is taken without a lazy look
    std::uint16_t nice_length = 160;     // a match this long ends the search
    std::uint16_t segment_tokens = 4096; // granularity of block splitting (both parses)
};

// Called now and then with the count of input bytes parsed so far.
using ProgressFn = void (*)(void* context, std::size_t done_bytes);

// Where the streamed form reads its input: fills up to `count` bytes, fewer
// only at the end of the input; false on a read error.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual bool read(std::uint8_t* buffer, std::size_t count, std::size_t& done) = 0;
};

// Where the streamed form hands its output, a block at a time; false stops
// the encoder (a full disk, or output no longer worth making).
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
};

enum class EncodeResult { kDone, kReadFailed, kStopped };

// Codes everything `source` gives into `sink`, holding no more than a buffer
// of input (about half a megabyte) and one block of tokens and output.
// `size_hint` (0: unknown) sizes the buffer (grown if more comes), the token
// store and the hash tables: a small member costs little to set up.
EncodeResult encode(ByteSource& source, ByteSink& sink, std::size_t size_hint = 0,
                    const EncoderSettings& settings = {}, ProgressFn progress = nullptr,
                    void* context = nullptr);

// Appends the -lh5- stream of `data` to `out`, reading `data` where it lies;
// the same bytes as the streamed form given data.size() as its hint.
// Returns false only when the input is larger than kMaxInputBytes.
bool encode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out,
            const EncoderSettings& settings = {}, ProgressFn progress = nullptr,
            void* context = nullptr);

// True when the -lh5- form of `sample` is clearly smaller than the sample.
bool sample_compresses(std::span<const std::uint8_t> sample);

// True when samples spread over a large input do not compress at all: such
// data (already compressed or encrypted) can be stored without running the
// compressor over all of it. Inputs under kSampledFromBytes are never judged
// by samples. The samples: kSamples of kSampleBytes, the first at the start,
// the last at the end, the others evenly between (sample_offset).
inline constexpr std::size_t kSampledFromBytes = std::size_t{1} << 20;
inline constexpr std::size_t kSampleBytes = 32768;
inline constexpr std::size_t kSamples = 8;
std::size_t sample_offset(std::size_t input_bytes, std::size_t index);
bool probably_incompressible(std::span<const std::uint8_t> data);

} // namespace lh5
