#pragma once
// The tool's whole state back to its start: process values, job state, tool
// table, storage, store, console, dialogs and title bar. The entry calls it
// first, and every test fixture before and after each test, so that nothing
// one run leaves behind reaches the next in the same process.

namespace shell {

void reset_tool_state();

} // namespace shell
