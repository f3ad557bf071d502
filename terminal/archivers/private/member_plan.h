#pragma once
// What becomes of an archive member before any of its data is read, decided
// in one place for the extractor and the forecast: it fails or is refused
// (and why), a folder member is left out or made, a file the store keeps
// for itself is skipped, or a file lands under its DOS path.

#include "archivers/member_names.h"
#include "archivers/member_source.h"

#include <cstdint>
#include <string>

namespace terminal::archivers {

enum class MemberStep : std::uint8_t {
    Failed,    // the archive cannot give it
    Refused,   // it must not be extracted
    LeftOut,   // a folder member, and the run makes no folders
    StoreName, // an element of its path is a name the store keeps: skipped
    Folder,    // a folder to make: `path.folders` (the member's own last)
    File,      // a file: `path.name` in `path.folders`
};

struct MemberPlan {
    MemberStep step = MemberStep::File;
    std::string why; // Failed, Refused: the reason; StoreName: the element
    MemberPath path; // Folder, File, StoreName
};

MemberPlan plan_member(const SourceMember& entry, bool keep_folders);

} // namespace terminal::archivers
