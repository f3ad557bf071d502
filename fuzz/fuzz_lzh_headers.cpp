// Walks the bytes as an LZH archive: each header read from a buffer of
// exactly the size the reader asked for, each member's data decoded from its
// packed bytes alone. Whatever the bytes, no read leaves its buffer, a
// member never reaches past the archive, and a name that is not refused is
// one the terminal may use.

#include "lh5/crc16.h"
#include "lh5/header_reader.h"
#include "support/require.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <lha_decoder.h>
#include <string_view>
#include <vector>

namespace {

using fuzz_support::require;

struct Feed {
    const std::uint8_t* at;
    std::size_t left;
};

// The decoder's read callback. It gives out no more than is left and returns 0 once the member's
// packed bytes are used up, so decoding cannot run on into the next member.
std::size_t feed(void* buffer, std::size_t length, void* context) {
    auto* f = static_cast<Feed*>(context);
    const std::size_t n = std::min(length, f->left);
    std::memcpy(buffer, f->at, n);
    f->at += n;
    f->left -= n;
    return n;
}

void check_path(const lh5::ReadHeader& h) {
    if (!h.refused.empty()) {
        return;
    }
    const std::string_view p = h.path;
    require(!p.empty() || h.kind == lh5::EntryKind::Directory);
    if (p.empty()) {
        return;
    }
    std::size_t start = 0;
    // Runs one step past the last character so that the final element is checked too: "a/b" is cut
    // at 1 and at 3. A leading, doubled or trailing '/' makes an empty element and fails.
    for (std::size_t i = 0; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            const std::string_view element = p.substr(start, i - start);
            require(!element.empty() && element != "..");
            start = i + 1;
        } else {
            const auto c = static_cast<std::uint8_t>(p[i]);
            require(c >= 0x20 && c != 0x7F);
        }
    }
}

void decode(const lh5::ReadHeader& h, const std::uint8_t* data) {
    // The method is five characters with no NUL; the sixth byte, left zero, ends the string.
    char name[6] = {};
    std::memcpy(name, h.method, 5);
    LHADecoderType* type = lha_decoder_for_name(name);
    // Members that claim more than 1 MiB are not decoded, which bounds the time and output of one
    // input.
    if (type == nullptr || h.kind != lh5::EntryKind::File || h.original_size > (1U << 20)) {
        return;
    }
    // The decoder keeps a pointer to f, so f must outlive it.
    Feed f{data, static_cast<std::size_t>(h.packed_size)};
    LHADecoder* d = lha_decoder_new(type, &feed, &f, static_cast<std::size_t>(h.original_size));
    if (d == nullptr) {
        return;
    }
    std::vector<std::uint8_t> out(4096);
    std::uint64_t total = 0;
    std::uint16_t crc = 0;
    for (;;) {
        const std::size_t n = lha_decoder_read(d, out.data(), out.size());
        if (n == 0) {
            break;
        }
        total += n;
        crc = lh5::crc16(std::span<const std::uint8_t>(out.data(), n), crc);
        require(total <= h.original_size);
    }
    lha_decoder_free(d);
    (void)crc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    for (unsigned members = 0; members < 64; ++members) {
        const std::size_t left = size - at;
        std::size_t want = std::min<std::size_t>(left, 64);
        lh5::ReadHeader h;
        lh5::HeaderResult r;
        for (;;) {
            // The copy has exactly the requested size, so an address sanitizer can report a read
            // even one byte past it.
            const std::vector<std::uint8_t> head(data + at, data + at + want);
            r = lh5::read_header(head, left, h);
            if (r.status != lh5::HeaderStatus::NeedMore) {
                break;
            }
            // Each retry must ask for more than it was given but no more than is left, which is
            // what makes this loop end.
            require(r.need > want && r.need <= left);
            want = r.need;
        }
        if (r.status != lh5::HeaderStatus::Ok) {
            require(r.status == lh5::HeaderStatus::End || !r.why.empty());
            break;
        }
        // The header is checked first so that the subtraction cannot wrap, and no sum is formed
        // that a huge packed size could overflow. With 100 bytes left and a header of 30, up to 70
        // packed bytes pass.
        require(h.header_bytes <= left && h.packed_size <= left - h.header_bytes);
        check_path(h);
        decode(h, data + at + h.header_bytes);
        at += static_cast<std::size_t>(h.header_bytes + h.packed_size);
    }
    return 0;
}
