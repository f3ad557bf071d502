#pragma once
// The check of a volume when it is mounted (check.cpp).

#include "fat/private/mount.h"

namespace terminal::fat {

// Fills `out` with what is damaged, by path, and the sub-folder entries that
// name a folder met already, which are never entered.
void check_volume(Mount& m, Findings& out);

} // namespace terminal::fat
