// Codes the bytes with the LZH encoder and decodes the stream with liblhasa:
// the first byte chooses the method (-lh5-, -lh6-, -lh7-), the parse (lazy,
// optimal, or the slow search for the smallest stream) and the size of the
// optimal parse's regions (small ones put many region seams into a short
// input); the second, a count of repeats of the rest, so that long matches
// and runs come from short inputs. Whatever the bytes, the stream decodes
// to them exactly.

#include "lh5/encoder.h"
#include "lh5/reference.h"
#include "support/require.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <lha_decoder.h>
#include <vector>

namespace {

using fuzz_support::require;

struct Feed {
    const std::uint8_t* at;
    std::size_t left;
};

std::size_t feed(void* buffer, std::size_t length, void* context) {
    auto* f = static_cast<Feed*>(context);
    const std::size_t n = std::min(length, f->left);
    std::memcpy(buffer, f->at, n);
    f->at += n;
    f->left -= n;
    return n;
}

std::vector<std::uint8_t> decoded(const std::vector<std::uint8_t>& stream, lh5::Method method,
                                  std::size_t size) {
    LHADecoderType* type = lha_decoder_for_name(const_cast<char*>(lh5::method_name(method)));
    require(type != nullptr);
    Feed f{stream.data(), stream.size()};
    LHADecoder* d = lha_decoder_new(type, &feed, &f, size);
    require(d != nullptr);
    std::vector<std::uint8_t> out(size + 1);
    std::size_t total = 0;
    while (total < out.size()) {
        const std::size_t n = lha_decoder_read(d, out.data() + total, out.size() - total);
        if (n == 0) {
            break;
        }
        total += n;
    }
    lha_decoder_free(d);
    out.resize(total);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const unsigned choice = data[0];
    const unsigned repeats = 1 + data[1] % 64;
    std::vector<std::uint8_t> input;
    for (unsigned r = 0; r < repeats; ++r) {
        input.insert(input.end(), data + 2, data + size);
    }
    const lh5::Method methods[] = {lh5::Method::kLh5, lh5::Method::kLh6, lh5::Method::kLh7,
                                   lh5::Method::kLh5};
    const lh5::Method method = methods[choice & 3];
    std::vector<std::uint8_t> stream;
    if ((choice >> 2) % 4 == 3 && input.size() <= 8192) {
        lh5::ReferenceSettings s;
        s.method = method;
        s.rounds = 2;
        s.segment_tokens = 64;
        stream = lh5::reference_stream(input, s);
    } else {
        lh5::EncoderSettings s;
        s.method = method;
        s.parse = (choice >> 2) % 4 == 0 ? lh5::Parse::kLazy : lh5::Parse::kOptimal;
        s.search_chain = 8;
        s.inner_chain = 2;
        s.passes = 2;
        s.segment_tokens = 256;
        s.stretch_bytes = (choice >> 4) % 2 == 0 ? 1024 : 65536;
        require(lh5::encode(input, stream, s));
    }
    require(input.empty() == stream.empty());
    if (!input.empty()) {
        require(decoded(stream, method, input.size()) == input);
    }
    return 0;
}
