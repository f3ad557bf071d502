#pragma once
// The benchmark corpora, made once under the system's temporary folder:
// 20 MiB of text (headers from /usr/include), 20 MiB of ELF libraries,
// 20 MiB from a fixed-seed generator, and 500 files of 1-8 KiB of text.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench_corpora {

std::filesystem::path root();
// "text", "elf", "random": one file of 20 MiB; "small": a folder of 500 files.
std::filesystem::path corpus(const std::string& name);
std::vector<std::uint8_t> read_file(const std::filesystem::path& path);

} // namespace bench_corpora
