/*
 * Adds the five archiver programs to the registry, pairing each program name with its entry
 * function.
 */
#include "archivers/archivers.h"

namespace terminal {

void register_archivers(ProgramRegistry& registry) {
    registry.add("LHA", &run_lha);
    registry.add("PKZIP", &run_pkzip);
    registry.add("PKUNZIP", &run_pkunzip);
    registry.add("UUEX", &run_uuex);
    registry.add("UUDX", &run_uudx);
}

} // namespace terminal
