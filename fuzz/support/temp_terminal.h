#pragma once
// The terminal a fuzz target reads its input through: the terminal's DOS
// on a temporary store "<name>-<process id>" with the folders given,
// installed for the tool, and the store removed when the target ends.

#include "dos/dos_machine.h"
#include "platform/dos.h"
#include "settings/settings.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzz_support {

struct TempTerminal {
    std::filesystem::path root;
    terminal::Settings settings;
    std::unique_ptr<terminal::DosMachine> dos;

    TempTerminal(std::string_view name, std::initializer_list<const char*> folders) {
        root = std::filesystem::temp_directory_path() /
               (std::string(name) + "-" + std::to_string(::getpid()));
        for (const char* folder : folders) {
            std::filesystem::create_directories(root / folder);
        }
        dos = std::make_unique<terminal::DosMachine>(root, settings, nullptr, nullptr);
        platform::install_dos(dos.get());
    }
    ~TempTerminal() { std::filesystem::remove_all(root); }
    TempTerminal(const TempTerminal&) = delete;
    TempTerminal& operator=(const TempTerminal&) = delete;

    // Replaces the file at `relative` under the store with `bytes`.
    void put(const char* relative, std::string_view bytes) const {
        std::ofstream(root / relative, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void put(const char* relative, const std::uint8_t* bytes, std::size_t size) const {
        put(relative, std::string_view(reinterpret_cast<const char*>(bytes), size));
    }
};

} // namespace fuzz_support
