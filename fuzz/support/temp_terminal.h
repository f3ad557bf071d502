#pragma once
// The terminal a fuzz target reads its input through: the terminal's DOS
// with every drive in memory (nothing touches the disk), the folders given
// made, installed for the tool. Paths are "D/SYS/LINK.DAT": the drive's
// letter, then the path on it.

#include "dos/dos_machine.h"
#include "dos/host.h"
#include "platform/dos.h"
#include "settings/settings.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace fuzz_support {

struct TempTerminal {
    terminal::Settings settings;
    std::unique_ptr<terminal::DosMachine> dos;

    explicit TempTerminal(std::initializer_list<const char*> folders) {
        dos = std::make_unique<terminal::DosMachine>(terminal::dos::memory_drives(), settings,
                                                     nullptr, nullptr);
        for (const char* folder : folders) {
            std::string path;
            terminal::dos::MemoryHost& host = drive(folder, path);
            host.make_folders(path);
        }
        platform::install_dos(dos.get());
    }
    TempTerminal(const TempTerminal&) = delete;
    TempTerminal& operator=(const TempTerminal&) = delete;

    // The drive of `relative` and the path on it in DOS's capitals.
    terminal::dos::MemoryHost& drive(std::string_view relative, std::string& path) const {
        path.clear();
        for (const char c : relative.substr(relative.size() > 1 ? 2 : relative.size())) {
            path += c == '/' ? '\\' : c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        }
        const char letter = relative.empty() ? 'D' : relative[0];
        return *static_cast<terminal::dos::MemoryHost*>(dos->drive_host(letter));
    }

    // Replaces the file at `relative` with `bytes`.
    void put(std::string_view relative, std::string_view bytes) const {
        std::string path;
        drive(relative, path).put(path, bytes);
    }
    void put(std::string_view relative, const std::uint8_t* bytes, std::size_t size) const {
        put(relative, std::string_view(reinterpret_cast<const char*>(bytes), size));
    }
    void remove(std::string_view relative) const {
        std::string path;
        terminal::dos::MemoryHost& host = drive(relative, path);
        host.erase(path);
    }
};

} // namespace fuzz_support
