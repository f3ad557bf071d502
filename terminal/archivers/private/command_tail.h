#pragma once
// The pieces of a command: blank-separated words of the command tail, the
// lines of a text read from standard input or a list file, option words
// ("-x" or "/x"), folders given with or without their final backslash, and
// file names with wildcards expanded through DOS.

#include "platform/dos.h"

#include <string>
#include <string_view>
#include <vector>

namespace terminal::archivers {

std::vector<std::string> split_words(std::string_view text);
std::vector<std::string> split_lines(std::string_view text); // blank lines dropped
bool is_option(std::string_view word);

// Everything on a handle up to its end (standard input when redirected).
std::string read_handle(platform::Dos& dos, platform::FileHandle handle);

// "A:\DATA\WORK\" -> "A:\DATA\WORK"; a drive's root keeps its backslash.
std::string folder_path(std::string_view folder);

// True when the name's last element holds '*' or '?'.
bool has_wildcards(std::string_view name);
// The files a name stands for: itself, or the matches of its wildcards.
std::vector<std::string> expand_wildcards(platform::Dos& dos, const std::string& name);

} // namespace terminal::archivers
