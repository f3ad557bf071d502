#include "archivers/uucode.h"

namespace terminal::archivers {

namespace {

char uu_char(unsigned v) {
    return v == 0 ? '`' : static_cast<char>(0x20 + (v & 0x3F));
}

bool uu_value(char c, unsigned& v) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x60) {
        return false;
    }
    v = (u - 0x20U) & 0x3FU;
    return true;
}

// The value of a base64 character; false for any other.
bool base64_value(char c, unsigned& v) {
    if (c >= 'A' && c <= 'Z') {
        v = static_cast<unsigned>(c - 'A');
    } else if (c >= 'a' && c <= 'z') {
        v = static_cast<unsigned>(c - 'a') + 26U;
    } else if (c >= '0' && c <= '9') {
        v = static_cast<unsigned>(c - '0') + 52U;
    } else if (c == '+') {
        v = 62;
    } else if (c == '/') {
        v = 63;
    } else {
        return false;
    }
    return true;
}

// One line of a begin-base64 section: groups of four characters, the last
// group padded with "="; false for a line that is not so.
bool decode_base64_line(std::string_view line, std::vector<std::uint8_t>& data) {
    if (line.size() % 4 != 0) {
        return false;
    }
    for (std::size_t i = 0; i < line.size(); i += 4) {
        const std::string_view group = line.substr(i, 4);
        const std::size_t pad = group.ends_with("==") ? 2 : group.ends_with('=') ? 1 : 0;
        if (pad > 0 && i + 4 != line.size()) {
            return false; // padding only ends the data
        }
        unsigned v[4] = {0, 0, 0, 0};
        for (std::size_t k = 0; k < 4 - pad; ++k) {
            if (!base64_value(group[k], v[k])) {
                return false;
            }
        }
        const unsigned bits = v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3];
        data.push_back(static_cast<std::uint8_t>(bits >> 16));
        if (pad < 2) {
            data.push_back(static_cast<std::uint8_t>(bits >> 8));
        }
        if (pad < 1) {
            data.push_back(static_cast<std::uint8_t>(bits));
        }
    }
    return true;
}

} // namespace

void uu_begin(std::string& out, std::string_view name) {
    out += "begin 644 ";
    out += name;
    out += "\r\n";
}

void uu_encode(std::span<const std::uint8_t> data, std::string& out) {
    for (std::size_t at = 0; at < data.size(); at += kUuLineBytes) {
        const std::size_t n = std::min(kUuLineBytes, data.size() - at);
        out += uu_char(static_cast<unsigned>(n));
        for (std::size_t i = 0; i < n; i += 3) {
            const unsigned a = data[at + i];
            const unsigned b = i + 1 < n ? data[at + i + 1] : 0U;
            const unsigned c = i + 2 < n ? data[at + i + 2] : 0U;
            out += uu_char(a >> 2);
            out += uu_char(((a << 4) | (b >> 4)) & 0x3F);
            out += uu_char(((b << 2) | (c >> 6)) & 0x3F);
            out += uu_char(c & 0x3F);
        }
        out += "\r\n";
    }
}

void uu_end(std::string& out) {
    out += "`\r\nend\r\n";
}

UuError uu_decode(std::string_view text, std::vector<UuFile>& out, std::size_t* line_number) {
    bool inside = false;
    bool base64 = false; // the section began with "begin-base64"
    bool any = false;
    std::size_t start = 0;
    std::size_t number = 0;
    const auto fail = [&](UuError e) {
        if (line_number != nullptr) {
            *line_number = number;
        }
        return e;
    };
    while (start <= text.size()) {
        ++number;
        std::size_t stop = text.find('\n', start);
        if (stop == std::string_view::npos) {
            stop = text.size();
        }
        std::string_view line = text.substr(start, stop - start);
        start = stop + 1;
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        if (!inside) {
            constexpr std::string_view kBase64Begin = "begin-base64 ";
            base64 = line.starts_with(kBase64Begin);
            if (!base64 && !line.starts_with("begin ")) {
                continue;
            }
            // The mode (octal, ignored), one blank, then the name to the end.
            std::string_view rest = line.substr(base64 ? kBase64Begin.size() : 6);
            while (!rest.empty() && rest.front() == ' ') {
                rest.remove_prefix(1);
            }
            std::size_t digits = 0;
            while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '7') {
                ++digits;
            }
            if (digits == 0 || digits >= rest.size() || rest[digits] != ' ' ||
                rest.size() == digits + 1) {
                return fail(UuError::NoName);
            }
            rest.remove_prefix(digits + 1);
            out.push_back(UuFile{std::string(rest), {}});
            inside = true;
            any = true;
            continue;
        }
        if (base64) {
            if (line == "====") {
                inside = false;
            } else if (!decode_base64_line(line, out.back().data)) {
                return fail(UuError::BadLine);
            }
            continue;
        }
        if (line == "end") {
            inside = false;
            continue;
        }
        if (line.empty()) {
            continue; // a zero-length line that lost its blank
        }
        unsigned n = 0;
        if (!uu_value(line[0], n)) {
            return fail(UuError::BadLine);
        }
        std::string padded(line.substr(1));
        const std::size_t need = std::size_t{n + 2} / 3 * 4;
        if (padded.size() + 3 < need || padded.size() > need + 1) {
            return fail(UuError::BadLine); // the length and the characters disagree
        }
        if (padded.size() < need) {
            padded.resize(need, ' ');
        }
        auto& data = out.back().data;
        for (std::size_t i = 0, produced = 0; produced < n; i += 4) {
            unsigned v[4];
            for (int k = 0; k < 4; ++k) {
                if (!uu_value(padded[i + static_cast<std::size_t>(k)], v[k])) {
                    return fail(UuError::BadLine);
                }
            }
            const std::uint8_t bytes[3] = {static_cast<std::uint8_t>((v[0] << 2) | (v[1] >> 4)),
                                           static_cast<std::uint8_t>((v[1] << 4) | (v[2] >> 2)),
                                           static_cast<std::uint8_t>((v[2] << 6) | v[3])};
            for (int k = 0; k < 3 && produced < n; ++k, ++produced) {
                data.push_back(bytes[k]);
            }
        }
    }
    if (inside) {
        return fail(UuError::NoEnd);
    }
    return any ? UuError::None : UuError::NoBegin;
}

} // namespace terminal::archivers
