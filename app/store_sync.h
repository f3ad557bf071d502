#pragma once
// The launcher's synchronisation of the whole store before the tool starts.

#include <cstddef>

namespace app {

// Brings the document list of every folder of the main unit, and of the
// card when `with_card`, in step with its files (the folder lists first),
// as the e-mail application keeps them before it starts the tool, through
// the DOS installed. A list the store finds in step already
// (docstore::folders_in_step, documents_in_step) is passed over and not
// written. Failures are left for the tool to meet and report. Answers the
// folders in step afterwards.
std::size_t sync_whole_store(bool with_card);

} // namespace app
