#pragma once
// What a run that died (killed, a lost power, a logout) left half done is
// finished or undone at the next start of any command, before anything
// else reads the store: the old archive of an overwrite is put back with
// its record, a new archive that never got its record goes, the tool-menu
// file comes back from where it waited, and the run's temporaries, batch,
// work and linkage files are removed. Each step can itself be interrupted:
// the next start does what is left. Every drive the terminal can write is
// looked at, images too; the card only while it is usable.

#include "machine/machine.h"

#include <ostream>

namespace app {

// The launcher's own intent record: the linkage file a run wrote, removed
// with it.
inline constexpr char kLinkageIntentPath[] = "D:\\SYS\\^WZVLINK.INT";
inline constexpr char kLinkageIntentWorkPath[] = "D:\\SYS\\^WZVLINK.TMP";

// Recovers the store of a booted terminal; one line on `err` for each
// thing brought back or removed. Answers how many there were.
std::size_t recover_store(terminal::Machine& machine, std::ostream& err);

// Notes the linkage file's path before it is written; forgets it once the
// file is removed. False when the note cannot be written.
bool note_linkage_file(terminal::Machine& machine, const std::string& sjis_path);
void forget_linkage_file(terminal::Machine& machine);

} // namespace app
