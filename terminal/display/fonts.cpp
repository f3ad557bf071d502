#include "display/private/fonts.h"

#include "display/font_files.h"
#include "display/glyph_file.h"
#include "platform/sjis.h"
#include "text/cp932.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <zlib.h>

namespace terminal::display {

namespace {

// How each face is read: its pixel size and whether it is in Unicode or in
// its own code (JIS X 0201 or JIS X 0208).
struct FaceForm {
    int pixel_width;
    int pixel_size;
    bool unicode;
};

constexpr std::array<FaceForm, kFontFaces> kFaceForms{{
    {8, 8, true},   // Misaki8
    {0, 16, true},  // Ascii16
    {0, 16, false}, // Kana16
    {0, 16, false}, // Kanji16
    {0, 16, true},  // Unicode16
    {0, 12, true},  // Ascii12
    {0, 12, false}, // Kana12
    {0, 12, false}, // Kanji12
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

bool is_gzipped(const char* path) {
    const std::size_t length = std::strlen(path);
    return length > 3 && std::strcmp(path + length - 3, ".gz") == 0;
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
    std::array<FT_Face, kFontFaces> faces{};
    std::array<bool, kFontFaces> tried{};
    // What the memory faces read; kept as long as the faces.
    std::array<std::vector<unsigned char>, kFontFaces> inflated;
    std::unordered_map<std::uint32_t, Glyph> glyphs;
    std::array<std::array<std::atomic<const Glyph*>, 256>, 3> singles{};
    std::unique_ptr<GlyphFile> kept_glyphs;
    bool kept_glyphs_tried = false;
    std::optional<std::array<std::string, kFontFaces>> files;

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

    FT_Face face(FontFace id) {
        const auto index = static_cast<std::size_t>(id);
        if (tried[index] || !start_library()) {
            return faces[index];
        }
        tried[index] = true;
        const FaceForm& form = kFaceForms[index];
        const std::string& path = face_files()[index];
        FT_Face opened = nullptr;
        if (path.empty()) {
            return nullptr;
        }
        if (is_gzipped(path.c_str())) {
            std::vector<unsigned char>& bytes = inflated[index];
            if (!inflate_file(path.c_str(), bytes) ||
                FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0,
                                   &opened) != 0) {
                return nullptr;
            }
        } else if (FT_New_Face(library, path.c_str(), 0, &opened) != 0) {
            return nullptr;
        }
        bool ready = true;
        if (form.unicode) {
            ready = FT_Select_Charmap(opened, FT_ENCODING_UNICODE) == 0;
        } else {
            ready = opened->num_charmaps > 0 && FT_Set_Charmap(opened, opened->charmaps[0]) == 0;
        }
        if (ready) {
            ready = FT_Set_Pixel_Sizes(opened, static_cast<FT_UInt>(form.pixel_width),
                                       static_cast<FT_UInt>(form.pixel_size)) == 0 ||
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
    bool render(Glyph& glyph, FontFace id, std::uint32_t code, int dx, int dy) {
        if (code == 0) {
            return false; // not in the face's code: no font need be opened for it
        }
        FT_Face loaded = face(id);
        if (loaded == nullptr) {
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
                    glyph.ink[glyph.at(x, y)] = 1;
                }
            }
        }
        return true;
    }

    bool render_single(Glyph& glyph, Font font, std::uint8_t byte) {
        if (byte >= 0x21 && byte <= 0x7E) {
            switch (font) {
            case Font::Console:
                return render(glyph, FontFace::Misaki8, 0xFF01u + (byte - 0x21u), 0, 0);
            case Font::Title:
                return render(glyph, FontFace::Ascii16, byte, 0, 0);
            case Font::Button:
                return render(glyph, FontFace::Ascii12, byte, 0, 0);
            }
        }
        if (byte >= 0xA1 && byte <= 0xDF) {
            switch (font) {
            case Font::Console:
                return render(glyph, FontFace::Misaki8, kFullWidthKana[byte - 0xA1u], 0, 0);
            case Font::Title:
                return render(glyph, FontFace::Kana16, byte, 0, 0);
            case Font::Button:
                return render(glyph, FontFace::Kana12, byte, 0, 0);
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
            return render(glyph, FontFace::Kanji16, jis_of_sjis(code), 0, 0) ||
                   render(glyph, FontFace::Unicode16, cp932_code_point(code), 0, 0);
        case Font::Button:
            // The 8-pixel font, centred, for what the 12-pixel one lacks.
            return render(glyph, FontFace::Kanji12, jis_of_sjis(code), 0, 0) ||
                   render(glyph, FontFace::Misaki8, cp932_code_point(code), 2, 2);
        }
        return false;
    }

    // The 8-dot glyph of a double-byte character, each of its columns
    // drawn twice.
    bool render_widened(Glyph& glyph, std::uint16_t code) {
        Glyph narrow;
        narrow.width = glyph.width / 2;
        narrow.height = glyph.height;
        narrow.ink.assign(narrow.area(), 0);
        if (!render(narrow, FontFace::Misaki8, cp932_code_point(code), 0, 0)) {
            return false;
        }
        for (int y = 0; y < glyph.height; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                glyph.ink[glyph.at(x, y)] = narrow.inked(x / 2, y) ? 1 : 0;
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
        tall.ink.assign(tall.area(), 0);
        if (!render_double(tall, Font::Title, code)) {
            return false;
        }
        for (int y = 0; y < glyph.height; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                glyph.ink[glyph.at(x, y)] =
                    tall.inked(x, 2 * y) || tall.inked(x, 2 * y + 1) ? 1 : 0;
            }
        }
        return true;
    }

    // From the kept glyphs when they are there; else rendered here.
    Glyph make(Font font, std::uint16_t code) {
        if (!kept_glyphs_tried) {
            kept_glyphs_tried = true;
            kept_glyphs = open_kept_glyphs();
        }
        Glyph glyph;
        if (!kept_glyphs || !kept_glyphs->find(font, code, glyph)) {
            glyph = render_glyph(font, code);
        }
        add_row_masks(glyph);
        return glyph;
    }

    // A glyph file this renderer made from font files that are all still
    // there unchanged: the build's, else one the user's cache keeps (found
    // without asking fontconfig). Failing both, the fonts found here are
    // rendered into the user's own.
    std::unique_ptr<GlyphFile> open_kept_glyphs() {
        std::string key;
        const GlyphFile::KeyCheck holds = [&key](const std::string& candidate) {
            if (!glyph_key_holds(candidate)) {
                return false;
            }
            key = candidate;
            return true;
        };
        const std::filesystem::path folder = font_cache_folder();
        std::unique_ptr<GlyphFile> kept = GlyphFile::map_if(built_glyph_file(), holds);
        if (!kept) {
            kept = GlyphFile::find_kept(folder, holds);
        }
        if (kept) {
            files = files_of_key(key);
            return kept;
        }
        const FontFiles found = find_font_files();
        for (const std::string& face : found.missing) {
            std::fprintf(stderr, "font not found, its characters are drawn as boxes: %s\n",
                         face.c_str());
        }
        files = found.paths;
        return GlyphFile::open(folder, glyph_key(found.paths), renderer());
    }

    // The file of each face: that of the glyph file in use, else what
    // fontconfig finds.
    const std::array<std::string, kFontFaces>& face_files() {
        if (!files) {
            files = find_font_files().paths;
        }
        return *files;
    }

    GlyphFile::Render renderer() {
        return [this](Font f, std::uint16_t c) { return render_glyph(f, c); };
    }

    static void add_row_masks(Glyph& glyph) {
        if (glyph.width == kCellSide && glyph.height == kCellSide) {
            for (int y = 0; y < kCellSide; ++y) {
                std::uint64_t mask = 0;
                std::memcpy(&mask, glyph.ink.data() + glyph.at(0, y), kCellSide);
                glyph.rows[static_cast<std::size_t>(y)] = mask * 0xFF; // ink bytes are 0 or 1
            }
        }
    }

    Glyph render_glyph(Font font, std::uint16_t code) {
        Glyph glyph;
        glyph.width = font_half_width(font) * (code > 0xFF ? 2 : 1);
        glyph.height = font_height(font);
        glyph.ink.assign(glyph.area(), 0);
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
                    glyph.ink[glyph.at(x, y)] = 1;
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

bool FontSet::write_glyph_file(const std::filesystem::path& file, std::string& problem) {
    const std::lock_guard<std::mutex> hold(m_impl->lock);
    const FontFiles found = find_font_files();
    if (!found.missing.empty()) {
        problem = "fonts not found:";
        for (const std::string& face : found.missing) {
            problem += "\n  " + face;
        }
        return false;
    }
    m_impl->files = found.paths;
    if (!GlyphFile::write(file, glyph_key(found.paths), m_impl->renderer())) {
        problem = "cannot write " + file.string();
        return false;
    }
    return true;
}

std::string_view renderer_stamp() {
    return "renderer " __DATE__ " " __TIME__;
}

bool write_font_glyphs(const std::filesystem::path& file, std::string& problem) {
    return FontSet::shared().write_glyph_file(file, problem);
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
