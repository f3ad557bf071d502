#pragma once
// Where extracted files land, the same for every extractor. A file already
// in a folder is never replaced: a member whose name is taken (by a file or
// folder, or by an earlier member of the run) goes under the first free
// name made from its own ("NOTE~1.TXT"), unless a file under one of the
// names tried holds the same bytes already. Temporary names collide with
// nothing the folder holds and no name the run gives out. Each folder is
// listed once, the run's own files are added as they are written, and DOS
// confirms that a name is free before it is given out. A forecast (LHA l,
// PKUNZIP -v, ...) plans instead of writing, and follows the same rules.

#include "archivers/console.h"
#include "platform/dos.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace terminal::archivers {

class Landing {
public:
    explicit Landing(platform::Dos& dos) : m_dos(dos) {}

    struct Place {
        std::string name;               // the free name; empty when none is left
        bool taken = false;             // the member's own name was taken
        std::vector<std::string> tried; // the taken names that hold files
    };
    // A place in `folder` for a member whose DOS name is `name`.
    Place place(const std::string& folder, const std::string& name);

    // The name among `place.tried` whose file holds exactly these bytes (in
    // memory, or in the file `path` of `size` bytes).
    std::optional<std::string> already_there(const std::string& folder, const Place& place,
                                             std::span<const std::uint8_t> data);
    std::optional<std::string> already_there(const std::string& folder, const Place& place,
                                             const std::string& path, std::uint32_t size);

    // The names among `place.tried` whose files have `size` bytes (any size
    // when it is not known): the ones a member's bytes may already be in.
    // Names only planned have no file and are left out.
    std::vector<std::string> files_of_size(const std::string& folder, const Place& place,
                                           std::optional<std::uint64_t> size);

    // The run wrote a file of `size` bytes under `name`, or made a folder.
    void claim(const std::string& folder, const std::string& name, std::uint32_t size);

    // A forecast gives `name` to a member of `size` bytes: nothing is
    // written, but later members find the name taken as an extraction would.
    // `digest` is the member's check value (the archive's CRC of it, or one
    // worked out from its bytes: one kind for the whole run); a later member
    // with the same size and digest would find its bytes under `name`, and is
    // skipped as already there. Without a digest it never is.
    void plan(const std::string& folder, const std::string& name, std::uint32_t size,
              std::optional<std::uint32_t> digest);
    // Whether a forecast planned `name` for a member of this size and digest.
    bool planned_same(const std::string& folder, const std::string& name,
                      std::optional<std::uint64_t> size, std::optional<std::uint32_t> digest);
    // The first of `place.tried` that was planned for such a member or is
    // among `files_same` (files that hold the member's bytes).
    std::optional<std::string> first_same(const std::string& folder, const Place& place,
                                          std::optional<std::uint64_t> size,
                                          std::optional<std::uint32_t> digest,
                                          const std::vector<std::string>& files_same);
    void made_folder(const std::string& parent, const std::string& name);
    // A folder the run made was removed again: its name is free.
    void forget(const std::string& parent, const std::string& name);
    // A path in `folder` that no file has, no member was given and that is
    // not `avoid` (the name the member will take); it stays the same until
    // a member takes it.
    std::string temporary(const std::string& folder, const std::string& avoid);
    // Whether a run that takes only newer members leaves out one of `mtime`
    // whose name is taken: the file of that name is no older (a file the
    // run gave the name to counts as the oldest; a folder is no file).
    bool not_newer(const std::string& folder, const std::string& name, std::time_t mtime);

private:
    struct Entry {
        bool folder = false;
        std::uint32_t size = 0;
        std::uint16_t date = 0;
        std::uint16_t time = 0;
        std::optional<std::uint16_t> crc;    // worked out when first needed
        bool planned = false;                // given out by a forecast: no file behind it
        std::optional<std::uint32_t> digest; // of a planned name's member
    };
    struct Folder {
        std::map<std::string, Entry> names; // upper-cased DOS names
        std::string temp;
    };
    Folder& listing(const std::string& folder);
    std::optional<std::uint16_t> crc_of(const std::string& folder, const std::string& name,
                                        Entry& entry);
    // `member_crc` and `same` are asked only of a file of the same size.
    template <class Crc, class Same>
    std::optional<std::string> find_same(const std::string& folder, const Place& place,
                                         std::uint32_t size, Crc member_crc, Same same);

    platform::Dos& m_dos;
    std::map<std::string, Folder> m_folders; // upper-cased folder path -> what it holds
};

// What became of one member, and how a run went member by member.
enum class Outcome { Written, Skipped, Failed };

struct Tally {
    unsigned written = 0;
    unsigned renamed = 0; // written under a new name because theirs was taken
    unsigned skipped = 0;
    unsigned failed = 0;
    void add(Outcome outcome, const Landing::Place& place);
    // "  3 file(s) extracted, 1 of them under new names, 1 skipped"
    std::string summary(std::string_view verb) const;
};

inline constexpr std::string_view kStoreNameNote = "a name the document store keeps for itself";

// "  NAME.EXT     why": a member left out, for a reason that fails nothing.
void skip_row(Console& out, std::string_view name, std::string_view why);
// The end of the row of a member whose bytes a file has under `same`.
std::string already_there_note(std::string_view same, std::string_view own);
// The end of the row of a member written under `place`: empty for its own name.
std::string new_name_note(const Landing::Place& place);

} // namespace terminal::archivers
