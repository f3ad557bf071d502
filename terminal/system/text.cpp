#include "system/text.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace terminal {

namespace {

// One converter for the whole run; iconv keeps state only between calls
// of one conversion, which each call here resets.
class Converter {
public:
    Converter() : m_cd(iconv_open("UTF-8", "CP932")) {}
    ~Converter() {
        if (valid()) {
            iconv_close(m_cd);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)); }
    iconv_t handle() const { return m_cd; }

private:
    iconv_t m_cd;
};

} // namespace

std::string utf8_from_sjis(std::string_view sjis) {
    static Converter converter;
    std::string out;
    if (!converter.valid()) {
        for (const char c : sjis) {
            const auto byte = static_cast<unsigned char>(c);
            out += byte < 0x80 ? c : '?';
        }
        return out;
    }
    iconv(converter.handle(), nullptr, nullptr, nullptr, nullptr);
    std::string input(sjis);
    char* in = input.data();
    std::size_t in_left = input.size();
    std::array<char, 256> chunk{};
    while (in_left > 0) {
        char* o = chunk.data();
        std::size_t o_left = chunk.size();
        const std::size_t r = iconv(converter.handle(), &in, &in_left, &o, &o_left);
        out.append(chunk.data(), chunk.size() - o_left);
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // An unmappable or cut byte: show it as the replacement mark and go on.
            out += "\xEF\xBF\xBD";
            ++in;
            --in_left;
        }
    }
    return out;
}

} // namespace terminal
