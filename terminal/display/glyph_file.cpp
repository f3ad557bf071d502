/*
 * Keeps the rendered glyphs of the screen fonts, one bit per pixel, in a file that later runs map
 * instead of rendering again. A file is a fixed tag, the key's length, the key, then a fixed slot
 * for each kept code, font after font; writing and finding both take a slot's place from the same
 * arithmetic. Opening by key maps a matching file, or else builds all glyphs through the caller's
 * render function, writes them under a temporary name, renames that and maps the result. A failure
 * on the way gives a null pointer or false, and the caller then renders for itself.
 */
#include "display/glyph_file.h"

#include "display/private/fonts.h"
#include "platform/sjis.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace terminal::display {

namespace {

namespace fs = std::filesystem;

constexpr char kMagic[8] = {'Z', 'V', 'G', 'L', 'Y', 'P', 'H', '1'};
constexpr std::size_t kKeyLengthBytes = 4;
constexpr std::size_t kLongestKey = 4096;
// The order of the fonts in the file. Changing it moves the glyphs without changing the file's
// size, so the size check when mapping would not notice.
constexpr Font kFonts[] = {Font::Console, Font::Title, Font::Button};
constexpr int kFirstTrail = 0x40;
constexpr int kLastTrail = 0xFC;
// 0xFC - 0x40 + 1 = 189 slots for each lead byte. 0x7F lies inside the range and has a slot too,
// which keeps the index a plain subtraction.
constexpr int kTrails = kLastTrail - kFirstTrail + 1;

// Numbers the lead bytes 0, 1, 2... in rising order and gives -1 to other bytes, so the gaps
// between lead ranges take no room in the file.
constexpr std::array<int, 256> lead_indexes() {
    std::array<int, 256> index{};
    int next = 0;
    for (int b = 0; b < 256; ++b) {
        index[static_cast<std::size_t>(b)] =
            platform::is_sjis_lead_byte(static_cast<std::uint8_t>(b)) ? next++ : -1;
    }
    return index;
}
constexpr std::array<int, 256> kLeadIndex = lead_indexes();
constexpr int kLeads = [] {
    int n = 0;
    for (const int i : kLeadIndex) {
        n += i >= 0 ? 1 : 0;
    }
    return n;
}();

// Rounded up to whole bytes, since each glyph starts on a byte. A narrow button glyph is 6 x 12 =
// 72 pixels, 9 bytes; a wide title glyph is 16 x 16 = 256 pixels, 32 bytes.
std::size_t slot_bytes(Font font, bool wide) {
    const int pixels = font_half_width(font) * (wide ? 2 : 1) * font_height(font);
    return static_cast<std::size_t>((pixels + 7) / 8);
}

std::size_t font_bytes(Font font) {
    return 256 * slot_bytes(font, false) +
           static_cast<std::size_t>(kLeads * kTrails) * slot_bytes(font, true);
}

// Where the glyph of `code` lies among the glyphs, or false when none is kept.
bool slot_of(Font font, std::uint16_t code, std::size_t& at, std::size_t& bytes) {
    // Skips the whole blocks of the fonts that come before this one in kFonts.
    at = 0;
    for (const Font f : kFonts) {
        if (f == font) {
            break;
        }
        at += font_bytes(f);
    }
    // Codes up to 0xFF come first in a font's block: 0x41 in the title font lies 65 x 16 = 1040
    // bytes into it.
    if (code <= 0xFF) {
        bytes = slot_bytes(font, false);
        at += code * bytes;
        return true;
    }
    const int lead = kLeadIndex[code >> 8];
    const int trail = code & 0xFF;
    // Without this check such a code would land in another character's slot. The caller renders it
    // instead.
    if (lead < 0 || trail < kFirstTrail || trail > kLastTrail) {
        return false;
    }
    bytes = slot_bytes(font, true);
    // Past the 256 narrow slots, lead by lead: the second lead byte with trail 0x42 is wide slot 1
    // x 189 + 2 = 191.
    at += 256 * slot_bytes(font, false) +
          static_cast<std::size_t>(lead * kTrails + (trail - kFirstTrail)) * bytes;
    return true;
}

// Pixels run on from row to row without padding, the first in the highest bit: ink 6 sets 0x02 of
// byte 0, ink 8 sets 0x80 of byte 1. Bits are only ever set, so `out` must start zeroed.
void pack(const Glyph& glyph, std::uint8_t* out) {
    for (std::size_t i = 0; i < glyph.ink.size(); ++i) {
        if (glyph.ink[i] != 0) {
            out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (0x80U >> (i % 8)));
        }
    }
}

std::string header_of(const std::string& key) {
    std::string header(kMagic, sizeof kMagic);
    // Lowest byte first whatever the host's byte order: a key of 300 bytes is stored as 2C 01 00
    // 00. map_if reads it back the same way.
    for (std::size_t i = 0; i < kKeyLengthBytes; ++i) {
        header += static_cast<char>((key.size() >> (8 * i)) & 0xFF);
    }
    return header + key;
}

// Every kept glyph, rendered now.
std::string build(const std::string& key, const GlyphFile::Render& render) {
    std::string bytes = header_of(key);
    const std::size_t glyphs_at = bytes.size();
    // The zero fill is what pack needs. The string must not grow after this, or the pointer taken
    // next would dangle.
    bytes.resize(glyphs_at + GlyphFile::glyph_bytes(), '\0');
    auto* glyphs = reinterpret_cast<std::uint8_t*>(bytes.data() + glyphs_at);
    for (const Font font : kFonts) {
        std::vector<std::uint16_t> codes;
        for (int c = 0; c <= 0xFF; ++c) {
            codes.push_back(static_cast<std::uint16_t>(c));
        }
        for (int lead = 0; lead < 256; ++lead) {
            if (kLeadIndex[static_cast<std::size_t>(lead)] < 0) {
                continue;
            }
            for (int trail = kFirstTrail; trail <= kLastTrail; ++trail) {
                codes.push_back(static_cast<std::uint16_t>(lead << 8 | trail));
            }
        }
        for (const std::uint16_t code : codes) {
            std::size_t at = 0;
            std::size_t size = 0;
            // The result needs no check: the codes collected above are exactly those slot_of has a
            // place for.
            slot_of(font, code, at, size);
            const Glyph glyph = render(font, code);
            // A glyph with more pixels than its slot would spill into the next one. The empty
            // string returned fails the size check in write, so no file is kept.
            if (glyph.ink.size() > size * 8) {
                return {}; // not the cell this file keeps
            }
            pack(glyph, glyphs + at);
        }
    }
    return bytes;
}

// A file being written under a temporary name; it takes its own name only
// once whole, so a run never maps a half-written file.
class Partial {
public:
    explicit Partial(const fs::path& file) : m_file(file), m_partial(file) {
        // The process id keeps two runs that build the same file from writing into one temporary.
        // It stays in the same folder, so the rename does not cross file systems.
        m_partial += ".part" + std::to_string(static_cast<unsigned long>(::getpid()));
        std::error_code failed;
        fs::create_directories(file.parent_path(), failed);
        m_out = failed ? nullptr : std::fopen(m_partial.c_str(), "wb");
    }
    // Still open here means keep was not called, as when the build gave the wrong size; the
    // unfinished file goes.
    ~Partial() {
        if (m_out != nullptr) {
            std::fclose(m_out);
            std::error_code failed;
            fs::remove(m_partial, failed);
        }
    }
    Partial(const Partial&) = delete;
    Partial& operator=(const Partial&) = delete;

    bool ready() const { return m_out != nullptr; }

    // Call only when ready() holds, and once: it closes the file whatever the outcome.
    bool keep(const std::string& bytes) {
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), m_out) == bytes.size();
        // Buffered bytes may reach the disk only at the close, so a full disk can show up here
        // rather than in fwrite.
        const bool closed = std::fclose(m_out) == 0;
        m_out = nullptr;
        std::error_code failed;
        if (written && closed) {
            fs::rename(m_partial, m_file, failed);
            if (!failed) {
                return true;
            }
        }
        fs::remove(m_partial, failed);
        return false;
    }

private:
    fs::path m_file;
    fs::path m_partial;
    std::FILE* m_out = nullptr;
};

// FNV-1a of the key, which names the file.
std::string name_of(const std::string& key) {
    // The name only picks a file. Should two keys share a hash, the full key comparison in map
    // still tells them apart, and the newer build replaces the other.
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char c : key) {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001B3ULL;
    }
    char name[40];
    std::snprintf(name, sizeof name, "glyphs-%016llx.bin", static_cast<unsigned long long>(hash));
    return name;
}

// Every build and every change of the font files names a file of its own;
// the oldest go when a new one is kept, so the folder stays a few files.
constexpr std::size_t kKeptGlyphFiles = 4;

// The glyph files `folder` keeps, the newest first.
std::vector<std::pair<fs::file_time_type, fs::path>> kept_files(const fs::path& folder) {
    std::vector<std::pair<fs::file_time_type, fs::path>> files;
    std::error_code failed;
    // A folder that is absent or cannot be read gives an empty list, not an exception.
    for (fs::directory_iterator it(folder, failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        // The ending leaves out temporaries, whose names go on with ".part" and a process id.
        if (name.starts_with("glyphs-") && name.ends_with(".bin") && it->is_regular_file(kind)) {
            files.emplace_back(it->last_write_time(kind), it->path());
        }
    }
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    return files;
}

void remove_old_glyph_files(const fs::path& folder) {
    const std::vector<std::pair<fs::file_time_type, fs::path>> files = kept_files(folder);
    std::error_code failed;
    // The list is newest first, so the file just written is normally among the four kept.
    for (std::size_t i = kKeptGlyphFiles; i < files.size(); ++i) {
        fs::remove(files[i].second, failed); // a run that maps it keeps its pages
    }
}

} // namespace

fs::path font_cache_folder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // A relative path is passed over, since it would put the cache wherever the run was started.
    // With neither variable usable the empty path makes open keep nothing.
    if (cache != nullptr && cache[0] == '/') {
        return fs::path(cache) / "zorvelt" / "fonts";
    }
    if (home != nullptr && home[0] == '/') {
        return fs::path(home) / ".cache" / "zorvelt" / "fonts";
    }
    return {};
}

fs::path built_glyph_file() {
    std::error_code failed;
    const fs::path program = fs::read_symlink("/proc/self/exe", failed);
    if (failed || program.empty()) {
        return {};
    }
    // Two steps up, from the program to its folder and to that folder's parent: a program in
    // /usr/bin looks under /usr/share.
    return program.parent_path().parent_path() / "share" / "zorvelt" / "glyphs.bin";
}

std::size_t GlyphFile::glyph_bytes() {
    std::size_t bytes = 0;
    for (const Font font : kFonts) {
        bytes += font_bytes(font);
    }
    return bytes;
}

std::unique_ptr<GlyphFile> GlyphFile::map(const fs::path& file, const std::string& key) {
    return map_if(file, [&key](const std::string& kept) { return kept == key; });
}

std::unique_ptr<GlyphFile> GlyphFile::map_if(const fs::path& file, const KeyCheck& good) {
    if (file.empty()) {
        return nullptr;
    }
    // O_NOFOLLOW refuses a symbolic link as the file itself, and O_NONBLOCK keeps the open from
    // waiting on a FIFO, which the regular-file test below then rejects.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    // The key's length comes first: only a file of exactly its size is mapped.
    std::array<char, sizeof kMagic + kKeyLengthBytes> head{};
    // One more than the longest key stands for a header that was short or had another tag; the
    // length test below then turns the file down.
    std::size_t key_size = kLongestKey + 1;
    if (::pread(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
        std::memcmp(head.data(), kMagic, sizeof kMagic) == 0) {
        key_size = 0;
        for (std::size_t i = 0; i < kKeyLengthBytes; ++i) {
            key_size |= std::size_t{static_cast<std::uint8_t>(head[sizeof kMagic + i])} << (8 * i);
        }
    }
    const std::size_t whole = head.size() + key_size + glyph_bytes();
    struct stat st {};
    void* mapped = MAP_FAILED;
    // The exact size is what lets find read a slot without a bounds check of its own.
    if (key_size <= kLongestKey && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) == whole) {
        mapped = mmap(nullptr, whole, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    const auto* data = static_cast<const std::uint8_t*>(mapped);
    const std::string key(reinterpret_cast<const char*>(data) + head.size(), key_size);
    // The sizes were worked out from the header read before mapping, so the mapped one must still
    // be the same. `good` sees the key only after that.
    if (std::memcmp(data, head.data(), head.size()) != 0 || !good(key)) {
        munmap(mapped, whole); // made for other fonts or another renderer
        return nullptr;
    }
    // From here the object owns the mapping, which outlasts the closed descriptor and ends in the
    // destructor.
    return std::unique_ptr<GlyphFile>(new GlyphFile(data, whole, head.size() + key_size));
}

std::unique_ptr<GlyphFile> GlyphFile::find_kept(const fs::path& folder, const KeyCheck& good) {
    const std::vector<std::pair<fs::file_time_type, fs::path>> files = kept_files(folder);
    // Newest first, stopping at the first key accepted, so `good` may note that key as the one in
    // use.
    for (const auto& entry : files) {
        if (auto kept = map_if(entry.second, good)) {
            return kept;
        }
    }
    return nullptr;
}

bool GlyphFile::write(const fs::path& file, const std::string& key, const Render& render) {
    if (file.empty() || key.size() > kLongestKey) {
        return false;
    }
    // Only where the file can be kept: a build a run cannot keep would cost
    // every run that much.
    Partial partial(file);
    if (!partial.ready()) {
        return false;
    }
    const std::string bytes = build(key, render);
    // The size check catches the empty result of a failed build before anything is written.
    return bytes.size() == header_of(key).size() + glyph_bytes() && partial.keep(bytes);
}

std::unique_ptr<GlyphFile> GlyphFile::open(const fs::path& folder, const std::string& key,
                                           const Render& render) {
    if (folder.empty()) {
        return nullptr;
    }
    const fs::path file = folder / name_of(key);
    if (auto kept = map(file, key)) {
        return kept;
    }
    if (!write(file, key, render)) {
        return nullptr;
    }
    remove_old_glyph_files(folder);
    // Mapped from disk rather than served from the built bytes, so the new file passes the same
    // checks as in later runs.
    return map(file, key);
}

GlyphFile::GlyphFile(const std::uint8_t* data, std::size_t size, std::size_t glyphs_at)
    : m_data(data), m_size(size), m_glyphs_at(glyphs_at) {}

GlyphFile::~GlyphFile() {
    munmap(const_cast<std::uint8_t*>(m_data), m_size);
}

// Unpacks what pack stored, one byte of 0 or 1 per pixel. The row masks are not filled in; the
// caller adds them. When false is returned, `glyph` is untouched.
bool GlyphFile::find(Font font, std::uint16_t code, Glyph& glyph) const {
    std::size_t at = 0;
    std::size_t bytes = 0;
    if (!slot_of(font, code, at, bytes)) {
        return false;
    }
    const std::uint8_t* bits = m_data + m_glyphs_at + at;
    glyph.width = font_half_width(font) * (code > 0xFF ? 2 : 1);
    glyph.height = font_height(font);
    glyph.ink.assign(glyph.area(), 0);
    for (std::size_t i = 0; i < glyph.ink.size(); ++i) {
        glyph.ink[i] = (bits[i / 8] & (0x80U >> (i % 8))) != 0 ? 1 : 0;
    }
    return true;
}

} // namespace terminal::display
