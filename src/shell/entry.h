#pragma once
// The tool's entry: keeps the command line (argv[0] the program path,
// argv[1] the linkage file's path if any), registers the application and
// its main window, runs the message loop until the terminal ends the tool,
// and undoes every step that succeeded. Answers the exit status.

namespace shell {

int tool_main(int argc, const char* const* argv);

} // namespace shell
