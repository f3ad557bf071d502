/*
 * Builds one archive member in memory: packs the data, keeps the packed form only when it is
 * shorter, then puts the encoded header and the chosen body into the caller's buffer. ok is set
 * last, after both are in place.
 */
#include "programs/lzh_member.h"

#include "lh5/crc16.h"
#include "lh5/header.h"
#include "programs/dos_io.h"

#include <cstring>

namespace terminal::archivers {

LzhMemberResult build_lzh_member(const LzhMemberInput& input, std::vector<std::uint8_t>& out,
                                 lh5::ProgressFn progress, void* context) {
    LzhMemberResult result;
    // The header's size fields are 32 bits wide, so a longer input would be cut by the casts
    // below.
    if (input.data.size() > 0xFFFFFFFFU) {
        return result;
    }
    std::vector<std::uint8_t> packed;
    bool compressed = false;
    if (!input.data.empty() && !lh5::probably_incompressible(input.data) &&
        lh5::encode(input.data, packed, {}, progress, context)) {
        // Equal length counts as no gain: 100 bytes packed to 100 are stored as -lh0-.
        compressed = packed.size() < input.data.size();
    }
    lh5::MemberHeader h;
    std::memcpy(h.method, compressed ? "-lh5-" : "-lh0-", 5);
    const std::span<const std::uint8_t> body =
        compressed ? std::span<const std::uint8_t>(packed) : input.data;
    h.packed_size = static_cast<std::uint32_t>(body.size());
    h.original_size = static_cast<std::uint32_t>(input.data.size());
    h.dos_date = input.dos_date;
    h.dos_time = input.dos_time;
    h.unix_time = static_cast<std::uint32_t>(dos_to_unix(input.dos_date, input.dos_time));
    // Taken over the unpacked data even when the body is packed, because a reader checks what it
    // decodes.
    h.crc = lh5::crc16(input.data);
    h.name = input.name;
    h.level = input.level;
    if (!lh5::encode_header(h, out)) {
        h.level = 2; // a name too long for level 1
        if (!lh5::encode_header(h, out)) {
            return result;
        }
    }
    out.insert(out.end(), body.begin(), body.end());
    result.ok = true;
    result.stored = !compressed;
    result.packed_bytes = body.size();
    return result;
}

} // namespace terminal::archivers
