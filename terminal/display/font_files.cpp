/*
 * Finds the font files the glyphs are rendered from and ties a set of glyphs to them by a key.
 * Faces without an X charset are looked up through fontconfig; those in JIS codes are then found
 * through the fonts.dir index beside their Latin-1 file. glyph_key() writes the renderer's stamp
 * and each file's path, size and time into a text, and glyph_key_holds() reads the paths back and
 * builds the key anew to compare, with no fontconfig lookup. The face's index ties kQueries, the
 * paths and the lines of the key together, so their order must agree.
 */
#include "display/font_files.h"

#include "display/private/fonts.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <fstream>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace terminal::display {

namespace {

namespace fs = std::filesystem;

// One face to look for. Family, foundry, size and language go to fontconfig when x_charset is
// null; otherwise the index decides, and the other fields serve only the description.
struct FaceQuery {
    const char* family;
    const char* foundry; // nullptr: any
    double pixel_size;   // 0: any (a scalable face)
    const char* lang;
    // For a face in JIS codes: the charset of its X index entry, found
    // beside the Latin-1 face of the entry before it; nullptr otherwise.
    const char* x_charset;
    // Used only in the text that describe() gives for a missing face.
    const char* package;
};

// Compared with the lower-cased registry and encoding fields joined by "-", so these must be in
// lower case too.
constexpr const char* kJisX0201 = "jisx0201.1976-0";
constexpr const char* kJisX0208 = "jisx0208.1990-0";

// A JIS entry must come after the Latin-1 entry of its own family and size, because
// find_font_files() walks back to the nearest entry without a charset and uses the path already
// found for it. The first entry must therefore have no charset.
constexpr std::array<FaceQuery, kFontFaces> kQueries{{
    {"MisakiGothic", nullptr, 0, "ja", nullptr, "fonts-misaki"},
    {"Gothic", "Shinonome", 16, "en", nullptr, "xfonts-shinonome"},
    {"Gothic", "Shinonome", 16, "en", kJisX0201, "xfonts-shinonome"},
    {"Gothic", "Shinonome", 16, "en", kJisX0208, "xfonts-shinonome"},
    {"Unifont-JP", nullptr, 0, "ja", nullptr, "fonts-unifont"},
    {"Gothic", "Shinonome", 12, "en", nullptr, "xfonts-shinonome"},
    {"Gothic", "Shinonome", 12, "en", kJisX0201, "xfonts-shinonome"},
    {"Gothic", "Shinonome", 12, "en", kJisX0208, "xfonts-shinonome"},
}};

// Gives, for example, "Shinonome Gothic Regular 16 px in jisx0208.1990-0 (Debian package
// xfonts-shinonome)".
std::string describe(const FaceQuery& query) {
    std::string text = query.foundry != nullptr ? std::string(query.foundry) + " " : "";
    text += query.family;
    text += " Regular";
    if (query.pixel_size > 0) {
        text += " " + std::to_string(static_cast<int>(query.pixel_size)) + " px";
    }
    if (query.x_charset != nullptr) {
        text += " in ";
        text += query.x_charset;
    } else {
        text += " for lang ";
        text += query.lang;
    }
    return text + " (Debian package " + query.package + ")";
}

// The Shinonome faces are bitmap fonts, which Debian's configuration keeps
// from every program (70-no-bitmaps.conf); they are let in here.
constexpr char kLetInBitmapFaces[] = R"(<?xml version="1.0"?>
<fontconfig>
  <selectfont>
    <acceptfont>
      <pattern><patelt name="foundry"><string>Shinonome</string></patelt></pattern>
    </acceptfont>
  </selectfont>
</fontconfig>
)";

struct ConfigRelease {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using Config = std::unique_ptr<FcConfig, ConfigRelease>;

// The host's own configuration (FONTCONFIG_FILE, else fonts.conf) and its
// fonts, with the bitmap faces let in; empty when it cannot be read.
Config load_config() {
    // A configuration of its own, so that letting in the bitmap faces does not change the one the
    // rest of the process uses.
    Config config(FcConfigCreate());
    if (!config) {
        return nullptr;
    }
    FcChar8* file = FcConfigGetFilename(config.get(), nullptr);
    // The order matters: the accept rule has to be in place before FcConfigBuildFonts, which
    // applies the rules while it gathers the fonts. The first step that fails ends the chain.
    const bool loaded =
        file != nullptr && FcConfigParseAndLoad(config.get(), file, FcTrue) == FcTrue &&
        FcConfigParseAndLoadFromMemory(
            config.get(), reinterpret_cast<const FcChar8*>(kLetInBitmapFaces), FcTrue) == FcTrue &&
        FcConfigBuildFonts(config.get()) == FcTrue;
    FcStrFree(file);
    return loaded ? std::move(config) : nullptr;
}

// The file of the face `query` describes; when several match, the first by
// path, so that a lookup always gives the same.
std::string listed_file(FcConfig* config, const FaceQuery& query) {
    // A font is listed only if it agrees with every property set here, so foundry and size are
    // left out when the query doesn't care about them.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(query.family));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>("Regular"));
    if (query.foundry != nullptr) {
        FcPatternAddString(pattern, FC_FOUNDRY, reinterpret_cast<const FcChar8*>(query.foundry));
    }
    if (query.pixel_size > 0) {
        FcPatternAddDouble(pattern, FC_PIXEL_SIZE, query.pixel_size);
    }
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(query.lang));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    // The pattern holds its own copy of the language set.
    FcLangSetDestroy(langs);
    FcObjectSet* wanted = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* found = FcFontList(config, pattern, wanted);
    std::string first;
    for (int i = 0; found != nullptr && i < found->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
            // The string belongs to the font set, so it is copied before the set is destroyed.
            const std::string path(reinterpret_cast<const char*>(file));
            if (first.empty() || path < first) {
                first = path;
            }
        }
    }
    if (found != nullptr) {
        FcFontSetDestroy(found);
    }
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return first;
}

// An X font name's fields: -foundry-family-weight-slant-setwidth-addstyle-
// pixels-points-resx-resy-spacing-width-registry-encoding, lower-cased.
std::vector<std::string> name_fields(std::string_view name) {
    // Empty fields are kept, so positions stay fixed: "-a--b" gives "a", "" and "b". A name
    // without the leading "-", such as an alias, gives no fields and is dropped by the caller's
    // count.
    std::vector<std::string> fields;
    if (name.empty() || name.front() != '-') {
        return fields;
    }
    std::string field;
    for (const char c : name.substr(1)) {
        if (c == '-') {
            fields.push_back(field);
            field.clear();
        } else {
            field += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    // No "-" follows the last field, so the loop has not stored it yet.
    fields.push_back(field);
    return fields;
}

constexpr std::size_t kNameFields = 14;
constexpr std::size_t kFaceFields = 7; // foundry to pixel size: the face itself
// The encoding follows at 13, the last field.
constexpr std::size_t kRegistryField = 12;

// The file beside `latin_file` that the folder's X index names as the same
// face (foundry, family, weight, slant, width, style, pixel size) in
// `charset`; empty when there is none.
std::string indexed_file(const std::string& latin_file, std::string_view charset) {
    const fs::path folder = fs::path(latin_file).parent_path();
    std::ifstream index(folder / "fonts.dir");
    std::string line;
    std::getline(index, line); // the count of entries
    std::vector<std::pair<std::string, std::vector<std::string>>> entries;
    while (std::getline(index, line)) {
        // A line is a file name, spaces, then the font name, which may itself contain spaces; only
        // the first gap divides them.
        const std::size_t gap = line.find(' ');
        const std::size_t name_at = line.find_first_not_of(' ', gap);
        if (gap == std::string::npos || name_at == std::string::npos) {
            continue;
        }
        std::string file = line.substr(0, gap);
        std::vector<std::string> fields = name_fields(std::string_view(line).substr(name_at));
        // Only plain file names are taken, since the result is joined to this folder. The full
        // count of fields makes the fixed positions read below valid.
        if (file.find('/') == std::string::npos && fields.size() == kNameFields) {
            entries.emplace_back(std::move(file), std::move(fields));
        }
    }
    const std::string latin_name = fs::path(latin_file).filename().string();
    // When the index lists the Latin-1 file more than once, its first entry decides the face.
    const auto latin = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& entry) { return entry.first == latin_name; });
    if (latin == entries.end()) {
        return {};
    }
    for (const auto& [file, fields] : entries) {
        const bool same_face =
            std::equal(fields.begin(), fields.begin() + kFaceFields, latin->second.begin());
        if (same_face && fields[kRegistryField] + "-" + fields[kRegistryField + 1] == charset) {
            return (folder / file).string();
        }
    }
    return {};
}

// Takes an optional minus, since a file time before 1970 is negative. An empty text or a lone "-"
// is no number.
bool is_number(std::string_view text) {
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// For each face there is either a path that stat() accepts or an empty path and a description in
// `missing`. Without a configuration every face ends up missing.
FontFiles find_font_files() {
    FontFiles files;
    const Config config = load_config();
    for (std::size_t face = 0; face < kFontFaces; ++face) {
        const FaceQuery& query = kQueries[face];
        std::string& path = files.paths[face];
        if (query.x_charset == nullptr) {
            path = config ? listed_file(config.get(), query) : std::string();
        } else {
            // Kana and kanji come after their Latin-1 face.
            std::size_t latin = face - 1;
            // Face 3, for example, starts at 2, which has a charset, and stops at 1, the 16-pixel
            // Latin-1 face.
            while (kQueries[latin].x_charset != nullptr) {
                --latin;
            }
            // Without the Latin-1 file there is no index to read, so its JIS faces count as
            // missing too.
            if (!files.paths[latin].empty()) {
                path = indexed_file(files.paths[latin], query.x_charset);
            }
        }
        // A path with a line break is refused because the key gives each face exactly one line.
        struct stat status {};
        if (path.empty() || path.find('\n') != std::string::npos ||
            ::stat(path.c_str(), &status) != 0) {
            path.clear();
            files.missing.push_back(describe(query));
        }
    }
    return files;
}

// The stamp comes first, then a line "path size time" for each face. files_of_key() takes
// everything before the first line break as the stamp, so the stamp must contain none.
std::string glyph_key(const std::array<std::string, kFontFaces>& paths) {
    std::string key(renderer_stamp());
    for (const std::string& path : paths) {
        struct stat status {};
        key += "\n";
        if (path.empty() || ::stat(path.c_str(), &status) != 0) {
            // This line has no two numbers at its end, so files_of_key() refuses the whole key:
            // glyphs made while a face was missing don't hold later.
            key += "(no file)";
            continue;
        }
        key += path + " " + std::to_string(status.st_size) + " " + std::to_string(status.st_mtime);
    }
    return key;
}

// Gives all the paths or, if any line is malformed or their number is wrong, only empty ones.
std::array<std::string, kFontFaces> files_of_key(const std::string& key) {
    std::array<std::string, kFontFaces> paths;
    std::size_t at = key.find('\n');
    for (std::size_t face = 0; face < kFontFaces; ++face) {
        if (at == std::string::npos) {
            return {};
        }
        // The last line has no break after it; min() turns npos into the end of the key.
        const std::size_t end = std::min(key.find('\n', at + 1), key.size());
        const std::string_view line(key.data() + at + 1, end - at - 1);
        // Read from the end, because a path may contain spaces: "/f/a b.ttf 120 1700" splits into
        // "/f/a b.ttf", 120 and 1700.
        const std::size_t time_at = line.rfind(' ');
        const std::size_t size_at = time_at == std::string_view::npos || time_at == 0
                                        ? std::string_view::npos
                                        : line.rfind(' ', time_at - 1);
        if (size_at == std::string_view::npos || size_at == 0 ||
            !is_number(line.substr(size_at + 1, time_at - size_at - 1)) ||
            !is_number(line.substr(time_at + 1))) {
            return {};
        }
        paths[face] = std::string(line.substr(0, size_at));
        at = end == key.size() ? std::string::npos : end;
    }
    // After the last face the key must be used up; anything further, even a single line break,
    // makes it invalid.
    return at == std::string::npos ? paths : std::array<std::string, kFontFaces>{};
}

// The first path stands for all, as files_of_key() fills every one or none. The rebuilt key
// differs once a file is gone or has another size or time, or the renderer's stamp has changed.
bool glyph_key_holds(const std::string& key) {
    const std::array<std::string, kFontFaces> paths = files_of_key(key);
    return !paths[0].empty() && glyph_key(paths) == key;
}

} // namespace terminal::display
