#include "display/private/fonts.h"

#include "display/glyph_file.h"
#include "platform/sjis.h"
#include "text/cp932.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <zlib.h>

namespace terminal::display {

namespace {

enum class FaceId : std::uint8_t {
    Misaki8,
    Ascii16,
    Kana16,
    Kanji16,
    Unicode16,
    Ascii12,
    Kana12,
    Kanji12,
    Count
};

struct FaceFile {
    const char* path;
    int pixel_width;
    int pixel_size;
    bool unicode; // false: the font's own code (JIS X 0201 or JIS X 0208)
};

constexpr std::array<FaceFile, static_cast<std::size_t>(FaceId::Count)> kFaceFiles{{
    {"/usr/share/fonts/truetype/misaki/misaki_gothic.ttf", 8, 8, true},
    {"/usr/share/fonts/X11/misc/shnm8x16a.pcf.gz", 0, 16, true},
    {"/usr/share/fonts/X11/misc/shnm8x16r.pcf.gz", 0, 16, false},
    {"/usr/share/fonts/X11/misc/shnmk16.pcf.gz", 0, 16, false},
    {"/usr/share/fonts/opentype/unifont/unifont_jp.otf", 0, 16, true},
    {"/usr/share/fonts/X11/misc/shnm6x12a.pcf.gz", 0, 12, true},
    {"/usr/share/fonts/X11/misc/shnm6x12r.pcf.gz", 0, 12, false},
    {"/usr/share/fonts/X11/misc/shnmk12.pcf.gz", 0, 12, false},
}};

// Half-width katakana 0xA1-0xDF as their full-width forms: the console draws
// every single byte in a full 8 x 8 cell.
constexpr std::u32string_view kFullWidthKana =
    U"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
    U"ハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
static_assert(kFullWidthKana.size() == 0xDF - 0xA1 + 1);

// Shift-JIS to the row/cell code of JIS X 0208; 0 outside its 94 rows.
std::uint32_t jis_of_sjis(std::uint16_t code) {
    int lead = code >> 8;
    const int trail = code & 0xFF;
    if (trail < 0x40 || trail == 0x7F || trail > 0xFC) {
        return 0;
    }
    if (lead >= 0xE0) {
        lead -= 0x40;
    }
    int row = (lead - 0x81) * 2 + 0x21;
    int cell = 0;
    if (trail >= 0x9F) {
        ++row;
        cell = trail - 0x9F + 0x21;
    } else {
        cell = trail - 0x40 + 0x21 - (trail > 0x7F ? 1 : 0);
    }
    if (row < 0x21 || row > 0x7E) {
        return 0;
    }
    return static_cast<std::uint32_t>(row << 8 | cell);
}

// The whole of a gzipped font file, inflated in one piece: the font library
// reads a compressed stream by inflating it again from the start at each
// step back, which a bitmap font's tables make it take many times.
bool inflate_file(const char* path, std::vector<unsigned char>& out) {
    // The gzip trailer holds the inflated size (modulo 4 GiB; fonts are small).
    std::FILE* raw = std::fopen(path, "rb");
    if (raw == nullptr) {
        return false;
    }
    unsigned char trailer[4] = {};
    const bool sized = std::fseek(raw, -4, SEEK_END) == 0 && std::fread(trailer, 1, 4, raw) == 4;
    std::fclose(raw);
    const std::size_t expected =
        sized ? (std::size_t{trailer[0]} | std::size_t{trailer[1]} << 8 |
                 std::size_t{trailer[2]} << 16 | std::size_t{trailer[3]} << 24)
              : 0;
    gzFile file = gzopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    gzbuffer(file, 1U << 17);
    out.resize(std::max<std::size_t>(expected, 1U << 16) + 1);
    std::size_t filled = 0;
    int got = 0;
    for (;;) {
        if (filled == out.size()) {
            out.resize(out.size() * 2);
        }
        const std::size_t room = std::min<std::size_t>(out.size() - filled, 1U << 30);
        got = gzread(file, out.data() + filled, static_cast<unsigned>(room));
        if (got <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    gzclose(file);
    out.resize(filled);
    return got == 0 && filled > 0;
}

// Where an inflated copy of a gzipped font is kept between runs, named after
// the file, its size and its time, so that a changed font is inflated anew;
// empty when there is no cache folder.
std::filesystem::path cached_name(const char* path) {
    namespace fs = std::filesystem;
    struct stat status {};
    if (::stat(path, &status) != 0) {
        return {};
    }
    const fs::path folder = font_cache_folder();
    if (folder.empty()) {
        return {};
    }
    const std::string stem = fs::path(path).stem().stem().string();
    return folder / (stem + "-" + std::to_string(status.st_size) + "-" +
                     std::to_string(status.st_mtime) + ".pcf");
}

// Keeps the inflated bytes under `name`, written whole before they get the
// name, so that a run never reads a half-written copy.
void keep(const std::filesystem::path& name, const std::vector<unsigned char>& bytes) {
    namespace fs = std::filesystem;
    std::error_code failed;
    fs::create_directories(name.parent_path(), failed);
    if (failed) {
        return;
    }
    fs::path partial = name;
    partial += ".part" + std::to_string(static_cast<unsigned long>(::getpid()));
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (out == nullptr) {
        return;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        fs::remove(partial, failed);
        return;
    }
    fs::rename(partial, name, failed);
    if (failed) {
        fs::remove(partial, failed);
    }
}

bool is_gzipped(const char* path) {
    const std::size_t length = std::strlen(path);
    return length > 3 && std::strcmp(path + length - 3, ".gz") == 0;
}

// What the glyphs depend on: this renderer (its build) and each font file
// (its size and time), so that the kept glyphs are made anew when either
// changes.
std::string glyph_key() {
    std::string key = "renderer " __DATE__ " " __TIME__;
    for (const FaceFile& file : kFaceFiles) {
        struct stat status {};
        key += "\n";
        key += file.path;
        if (::stat(file.path, &status) == 0) {
            key += " " + std::to_string(status.st_size) + " " + std::to_string(status.st_mtime);
        }
    }
    return key;
}

std::size_t font_slot(Font font) {
    switch (font) {
    case Font::Console:
        return 0;
    case Font::Title:
        return 1;
    case Font::Button:
        return 2;
    }
    return 0;
}

} // namespace

int font_height(Font font) {
    switch (font) {
    case Font::Console:
        return 8;
    case Font::Title:
        return 16;
    case Font::Button:
        return 12;
    }
    return 8;
}

int font_half_width(Font font) {
    switch (font) {
    case Font::Console:
    case Font::Title:
        return 8;
    case Font::Button:
        return 6;
    }
    return 8;
}

std::size_t character_length(std::string_view sjis_text, std::size_t pos) {
    const auto byte = static_cast<std::uint8_t>(sjis_text[pos]);
    return platform::is_sjis_lead_byte(byte) && pos + 1 < sjis_text.size() ? 2 : 1;
}

std::uint16_t character_code(std::string_view sjis_text, std::size_t pos, std::size_t length) {
    const auto first = static_cast<std::uint8_t>(sjis_text[pos]);
    if (length == 1) {
        return first;
    }
    const auto second = static_cast<std::uint8_t>(sjis_text[pos + 1]);
    return static_cast<std::uint16_t>(first << 8 | second);
}

struct FontSet::Impl {
    std::mutex lock;
    FT_Library library = nullptr;
    std::array<FT_Face, static_cast<std::size_t>(FaceId::Count)> faces{};
    std::array<bool, static_cast<std::size_t>(FaceId::Count)> tried{};
    // What the memory faces read; kept as long as the faces.
    std::array<std::vector<unsigned char>, static_cast<std::size_t>(FaceId::Count)> inflated;
    std::unordered_map<std::uint32_t, Glyph> glyphs;
    std::array<std::array<std::atomic<const Glyph*>, 256>, 3> singles{};
    std::unique_ptr<GlyphFile> kept_glyphs;
    bool kept_glyphs_tried = false;

    bool library_tried = false;

    // The font library starts with the first glyph rendered here: a run
    // that finds every glyph in the glyph file never starts it (its start
    // touches every font driver it holds).
    bool start_library() {
        if (!library_tried) {
            library_tried = true;
            if (FT_Init_FreeType(&library) != 0) {
                library = nullptr;
            }
        }
        return library != nullptr;
    }

    ~Impl() {
        for (FT_Face face : faces) {
            if (face != nullptr) {
                FT_Done_Face(face);
            }
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }

    FT_Face face(FaceId id) {
        const auto index = static_cast<std::size_t>(id);
        if (tried[index] || !start_library()) {
            return faces[index];
        }
        tried[index] = true;
        const FaceFile& file = kFaceFiles[index];
        FT_Face opened = nullptr;
        if (is_gzipped(file.path)) {
            // A copy inflated by an earlier run; else inflate it here, keep
            // it for the next runs and read it from memory.
            const std::filesystem::path cached = cached_name(file.path);
            if (cached.empty() || FT_New_Face(library, cached.c_str(), 0, &opened) != 0) {
                opened = nullptr;
                std::vector<unsigned char>& bytes = inflated[index];
                if (!inflate_file(file.path, bytes) ||
                    FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0,
                                       &opened) != 0) {
                    return nullptr;
                }
                if (!cached.empty()) {
                    keep(cached, bytes);
                }
            }
        } else if (FT_New_Face(library, file.path, 0, &opened) != 0) {
            return nullptr;
        }
        bool ready = true;
        if (file.unicode) {
            ready = FT_Select_Charmap(opened, FT_ENCODING_UNICODE) == 0;
        } else {
            ready = opened->num_charmaps > 0 && FT_Set_Charmap(opened, opened->charmaps[0]) == 0;
        }
        if (ready) {
            ready = FT_Set_Pixel_Sizes(opened, static_cast<FT_UInt>(file.pixel_width),
                                       static_cast<FT_UInt>(file.pixel_size)) == 0 ||
                    (opened->num_fixed_sizes > 0 && FT_Select_Size(opened, 0) == 0);
        }
        if (!ready) {
            FT_Done_Face(opened);
            return nullptr;
        }
        faces[index] = opened;
        return opened;
    }

    // Draws the character of `face` into the glyph with its origin at
    // (dx, baseline); false when the face lacks it.
    bool render(Glyph& glyph, FaceId id, std::uint32_t code, int dx, int dy) {
        FT_Face loaded = face(id);
        if (loaded == nullptr || code == 0) {
            return false;
        }
        const FT_UInt index = FT_Get_Char_Index(loaded, code);
        if (index == 0 ||
            FT_Load_Glyph(loaded, index,
                          FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) != 0) {
            return false;
        }
        const FT_GlyphSlot slot = loaded->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
            return false;
        }
        const int baseline = dy + static_cast<int>(loaded->size->metrics.ascender >> 6);
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const unsigned char* line =
                bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                if ((line[column / 8] & (0x80 >> (column % 8))) == 0) {
                    continue;
                }
                const int x = dx + slot->bitmap_left + static_cast<int>(column);
                const int y = baseline - slot->bitmap_top + static_cast<int>(row);
                if (x >= 0 && x < glyph.width && y >= 0 && y < glyph.height) {
                    glyph.ink[static_cast<std::size_t>(y * glyph.width + x)] = 1;
                }
            }
        }
        return true;
    }

    bool render_single(Glyph& glyph, Font font, std::uint8_t byte) {
        if (byte >= 0x21 && byte <= 0x7E) {
            switch (font) {
            case Font::Console:
                return render(glyph, FaceId::Misaki8, 0xFF01u + (byte - 0x21u), 0, 0);
            case Font::Title:
                return render(glyph, FaceId::Ascii16, byte, 0, 0);
            case Font::Button:
                return render(glyph, FaceId::Ascii12, byte, 0, 0);
            }
        }
        if (byte >= 0xA1 && byte <= 0xDF) {
            switch (font) {
            case Font::Console:
                return render(glyph, FaceId::Misaki8, kFullWidthKana[byte - 0xA1u], 0, 0);
            case Font::Title:
                return render(glyph, FaceId::Kana16, byte, 0, 0);
            case Font::Button:
                return render(glyph, FaceId::Kana12, byte, 0, 0);
            }
        }
        // Blanks, control bytes and bytes without a character stay empty.
        return byte == 0x20 || byte < 0x20 || byte == 0x7F || byte == 0x80 || byte == 0xA0 ||
               byte >= 0xFD;
    }

    bool render_double(Glyph& glyph, Font font, std::uint16_t code) {
        switch (font) {
        case Font::Console:
            // The 8-dot font made for this size, each column doubled to fill
            // the two cells: every stroke of a kanji stays where it can be
            // told apart, which a 16-dot glyph with its rows merged in pairs
            // loses (資 and 報 become blots). The halved 16-dot glyph is left
            // for what the 8-dot font lacks.
            return render_widened(glyph, code) || render_halved(glyph, code);
        case Font::Title:
            return render(glyph, FaceId::Kanji16, jis_of_sjis(code), 0, 0) ||
                   render(glyph, FaceId::Unicode16, cp932_code_point(code), 0, 0);
        case Font::Button:
            // The 8-pixel font, centred, for what the 12-pixel one lacks.
            return render(glyph, FaceId::Kanji12, jis_of_sjis(code), 0, 0) ||
                   render(glyph, FaceId::Misaki8, cp932_code_point(code), 2, 2);
        }
        return false;
    }

    // The 8-dot glyph of a double-byte character, each of its columns
    // drawn twice.
    bool render_widened(Glyph& glyph, std::uint16_t code) {
        Glyph narrow;
        narrow.width = glyph.width / 2;
        narrow.height = glyph.height;
        narrow.ink.assign(static_cast<std::size_t>(narrow.width * narrow.height), 0);
        if (!render(narrow, FaceId::Misaki8, cp932_code_point(code), 0, 0)) {
            return false;
        }
        for (int y = 0; y < glyph.height; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                glyph.ink[static_cast<std::size_t>(y * glyph.width + x)] =
                    narrow.inked(x / 2, y) ? 1 : 0;
            }
        }
        return true;
    }

    // The title font's glyph of a double-byte character, each pair of its
    // rows made one.
    bool render_halved(Glyph& glyph, std::uint16_t code) {
        Glyph tall;
        tall.width = glyph.width;
        tall.height = glyph.height * 2;
        tall.ink.assign(static_cast<std::size_t>(tall.width * tall.height), 0);
        if (!render_double(tall, Font::Title, code)) {
            return false;
        }
        for (int y = 0; y < glyph.height; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                glyph.ink[static_cast<std::size_t>(y * glyph.width + x)] =
                    tall.inked(x, 2 * y) || tall.inked(x, 2 * y + 1) ? 1 : 0;
            }
        }
        return true;
    }

    // From the kept glyphs when they are there; else rendered here.
    Glyph make(Font font, std::uint16_t code) {
        if (!kept_glyphs_tried) {
            kept_glyphs_tried = true;
            // The build's file, unless the fonts here are not those it was
            // rendered from: then the user's own.
            const std::string key = glyph_key();
            kept_glyphs = GlyphFile::map(built_glyph_file(), key);
            if (!kept_glyphs) {
                kept_glyphs = GlyphFile::open(font_cache_folder(), key, renderer());
            }
        }
        Glyph glyph;
        if (!kept_glyphs || !kept_glyphs->find(font, code, glyph)) {
            glyph = render_glyph(font, code);
        }
        add_row_masks(glyph);
        return glyph;
    }

    GlyphFile::Render renderer() {
        return [this](Font f, std::uint16_t c) { return render_glyph(f, c); };
    }

    static void add_row_masks(Glyph& glyph) {
        if (glyph.width == kCellSide && glyph.height == kCellSide) {
            for (int y = 0; y < kCellSide; ++y) {
                std::uint64_t mask = 0;
                std::memcpy(&mask, glyph.ink.data() + y * kCellSide, kCellSide);
                glyph.rows[static_cast<std::size_t>(y)] = mask * 0xFF; // ink bytes are 0 or 1
            }
        }
    }

    Glyph render_glyph(Font font, std::uint16_t code) {
        Glyph glyph;
        glyph.width = font_half_width(font) * (code > 0xFF ? 2 : 1);
        glyph.height = font_height(font);
        glyph.ink.assign(static_cast<std::size_t>(glyph.width * glyph.height), 0);
        const bool drawn = code > 0xFF
                               ? render_double(glyph, font, code)
                               : render_single(glyph, font, static_cast<std::uint8_t>(code));
        if (!drawn) {
            add_box(glyph);
        }
        return glyph;
    }

    static void add_box(Glyph& glyph) {
        const int right = glyph.width - 2;
        const int bottom = glyph.height - 2;
        for (int y = 1; y <= bottom; ++y) {
            for (int x = 1; x <= right; ++x) {
                if (x == 1 || x == right || y == 1 || y == bottom) {
                    glyph.ink[static_cast<std::size_t>(y * glyph.width + x)] = 1;
                }
            }
        }
    }
};

FontSet& FontSet::shared() {
    static FontSet fonts;
    return fonts;
}

FontSet::FontSet() : m_impl(std::make_unique<Impl>()) {}
FontSet::~FontSet() = default;

bool FontSet::write_glyph_file(const std::filesystem::path& file) {
    const std::lock_guard<std::mutex> hold(m_impl->lock);
    return GlyphFile::write(file, glyph_key(), m_impl->renderer());
}

bool write_font_glyphs(const std::filesystem::path& file) {
    return FontSet::shared().write_glyph_file(file);
}

const Glyph& FontSet::glyph(Font font, std::uint16_t code) {
    // Single bytes, most of what is drawn, are found without the lock once
    // made: the map's nodes never move, so their addresses stay valid.
    std::atomic<const Glyph*>* quick = nullptr;
    if (code <= 0xFF) {
        quick = &m_impl->singles[font_slot(font)][code];
        if (const Glyph* known = quick->load(std::memory_order_acquire)) {
            return *known;
        }
    }
    const std::lock_guard<std::mutex> hold(m_impl->lock);
    const std::uint32_t key = static_cast<std::uint32_t>(font) << 16 | code;
    auto found = m_impl->glyphs.find(key);
    if (found == m_impl->glyphs.end()) {
        found = m_impl->glyphs.emplace(key, m_impl->make(font, code)).first;
    }
    if (quick != nullptr) {
        quick->store(&found->second, std::memory_order_release);
    }
    return found->second;
}

} // namespace terminal::display
