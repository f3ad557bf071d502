#pragma once
// The benchmark corpora, made once under the system's temporary folder:
// 20 MiB of text (headers from /usr/include), 20 MiB of ELF libraries,
// 20 MiB from a fixed-seed generator, 500 files of 1-8 KiB of text, and
// 20 MiB of Japanese text in Shift-JIS (the machine's Japanese manual pages
// and message catalogues, about 1.9 MiB, repeated).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench_corpora {

std::filesystem::path root();
// "text", "elf", "random", "sjis": one file of 20 MiB; "small": a folder of
// 500 files.
std::filesystem::path corpus(const std::string& name);
std::vector<std::uint8_t> read_file(const std::filesystem::path& path);

} // namespace bench_corpora
