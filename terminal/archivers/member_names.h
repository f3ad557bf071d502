#pragma once
// What an extracted member may be called on this terminal. A member path is
// refused when it is absolute, names a drive, climbs with "..", or names a
// device; each remaining element becomes a valid DOS 8.3 name (Shift-JIS),
// and the caller hears when that changed more than the letter case.

#include <string>
#include <string_view>
#include <vector>

namespace terminal::archivers {

enum class NameVerdict { Ok, Empty, Absolute, Drive, Climbs, Device, Unconvertible };

struct MemberPath {
    NameVerdict verdict = NameVerdict::Ok;
    std::vector<std::string> folders; // DOS names of the folders, outermost first
    std::string name;                 // DOS name of the file (or of the last folder)
    bool changed = false;             // some element had to be renamed
};

// `path` is Shift-JIS with "/" or "\" between elements (a backslash that
// ends a double-byte character is part of it).
MemberPath map_member_path(std::string_view sjis_path);

// A file name in Shift-JIS bytes (as a uuencoded file carries it), reduced
// to its last element and made a DOS name; never any folders.
MemberPath map_file_name(std::string_view sjis);

// The DOS 8.3 form of one Shift-JIS element; `changed` tells whether more
// than the case changed.
std::string dos_short_name(std::string_view sjis, bool& changed);

// A name the document store keeps for its own files in every folder:
// DIRINFO.SYS, DATAINFO.SYS, ADRINFO.SYS, CONTRL.FIL, "." and "..", any name
// whose text after its first "." is ADR, and names that begin with "^W".
// An extraction never writes one (the store's list would be lost).
bool is_store_name(std::string_view dos_name);

// "NAME~1.EXT"-style variant number `n` of a DOS name.
std::string numbered_variant(std::string_view dos_name, unsigned n);

std::string_view verdict_text(NameVerdict verdict);

} // namespace terminal::archivers
