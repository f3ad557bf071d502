/*
 * Turns the lines of the INI file into fields of tool_table, then fills in what stayed empty.
 * read_tool_table clears the table, passes the lines in file order and asks for the defaults last,
 * because these go by which fields are still empty. The current section is held by the caller: a
 * header line changes it and the lines after it are stored under it. When an entry is repeated,
 * the later one overwrites the earlier.
 */
#include "config/tool_table.h"
#include "core/bounded_text.h"
#include "core/sjis_text.h"
#include "platform/sjis.h"

#include <cstring>

namespace config {

namespace {

// Values are cut at their field's limit; a cut never splits a double-byte
// character, so a title cut at 20 bytes still shows whole characters.
template <std::size_t N>
void store(char (&field)[N], const char* value) {
    // N is the whole array with its NUL, so a 25-byte title in char[21] keeps 20 bytes, or 19 when
    // the 20th is a lead byte.
    core::copy_text_whole_chars(field, N, value);
}

bool only_blanks(const char* line) {
    for (; *line != '\0'; ++line) {
        if (*line != ' ') {
            return false;
        }
    }
    return true;
}

Section section_of(const char* header) {
    struct Named {
        const char* name;
        Section section;
    };
    static constexpr Named kSections[] = {{"[COMMAND]", Section::Command},
                                          {"[TITLE]", Section::Title},
                                          {"[EXENAME]", Section::ExeName},
                                          {"[OPTIONS]", Section::Options},
                                          {"[EXT]", Section::Ext}};
    for (const Named& n : kSections) {
        if (std::strcmp(header, n.name) == 0) {
            return n.section;
        }
    }
    // An unknown header switches storing off until a known one follows.
    return Section::None;
}

enum class Key : std::uint8_t { None, Freeze, Melt };

} // namespace

void apply_tool_table_line(char* line, Section& section) {
    line[std::strcspn(line, "\r\n")] = '\0';
    // Headers and keys thus match in any case, but the quoted value is upper-cased with them:
    // "Pack" is stored as PACK.
    core::upper_case(line);
    if (line[0] == '\0' || line[0] == ';' || only_blanks(line)) {
        return;
    }
    const std::size_t length = std::strlen(line);
    // The line is not empty here, so length - 1 is a valid index. With a space after the bracket
    // it counts as a value line.
    if (line[0] == '[' && line[length - 1] == ']') {
        section = section_of(line);
        return;
    }
    if (section == Section::None) {
        return;
    }

    // The value runs from the first double quote to the next one, or to the
    // end of the line; a line without quotes has an empty value.
    char value[256]{};
    if (const char* open = std::strchr(line, '"'); open != nullptr) {
        const char* start = open + 1;
        const std::size_t span = std::strcspn(start, "\"");
        core::copy_text(value, sizeof value, start, span);
    }

    // The key may stand anywhere on the line; FREEZE= wins over MELT=.
    Key key = Key::None;
    if (std::strstr(line, "FREEZE=") != nullptr) {
        key = Key::Freeze;
    } else if (std::strstr(line, "MELT=") != nullptr) {
        key = Key::Melt;
    }

    ToolTable& t = tool_table;
    switch (section) {
    case Section::Command:
        if (key == Key::Freeze) {
            store(t.freeze_command, value);
        } else if (key == Key::Melt) {
            store(t.melt_command, value);
        }
        break;
    case Section::Title:
        if (key == Key::Freeze) {
            store(t.freeze_title, value);
        } else if (key == Key::Melt) {
            store(t.melt_title, value);
        }
        break;
    case Section::ExeName:
        if (key == Key::Freeze) {
            store(t.freeze_exe, value);
        } else if (key == Key::Melt) {
            store(t.melt_exe, value);
        }
        break;
    case Section::Options:
        if (key == Key::Freeze) {
            store(t.freeze_options, value);
        }
        break;
    case Section::Ext:
        // No key is looked at, so each line that gets here replaces the extension, and one without
        // quotes empties it.
        core::copy_text_whole_chars(t.archive_ext, sizeof t.archive_ext, value, 3);
        break;
    case Section::None:
        break;
    }
}

void apply_tool_table_defaults() {
    ToolTable& t = tool_table;
    // One configured command is enough to leave all fields as read: with only MELT= set, an empty
    // freeze_title stays empty too.
    if (t.freeze_command[0] != '\0' || t.melt_command[0] != '\0') {
        return;
    }
    if (t.freeze_title[0] == '\0') {
        store(t.freeze_title, platform::sjis(u8"圧縮"));
    }
    if (t.melt_title[0] == '\0') {
        store(t.melt_title, platform::sjis(u8"解凍"));
    }
    if (t.freeze_options[0] == '\0') {
        store(t.freeze_options, "-a1r2x1");
    }
    if (t.freeze_exe[0] == '\0') {
        store(t.freeze_exe, "LHA.EXE");
    }
    if (t.melt_exe[0] == '\0') {
        store(t.melt_exe, "LHA.EXE");
    }
}

} // namespace config
