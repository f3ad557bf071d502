// The reset takes back whatever one run leaves in the tool's state, in every
// area, including areas and fields added after this test was written: the
// test finds the tool's writable globals in its libraries' symbol tables,
// scribbles over each one in this process and expects the reset to restore
// what a fresh start holds.

#include "core/process.h"
#include "shell/tool_reset.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cxxabi.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Kept across runs by design, never reset.
const std::set<std::string> kKeptByDesign = {
    // The message texts converted to Shift-JIS once; the same for every run.
    "core::(anonymous namespace)::table()::converted",
    // Filled in full by the entry before it registers the class.
    "shell::tool_main(int, char const* const*)::window_class",
};

struct Symbol {
    std::string name; // mangled
    std::uintptr_t address = 0;
    std::size_t size = 0;
};

std::string output_of(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    if (pipe == nullptr) {
        return out;
    }
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0) {
        out.append(chunk.data(), got);
    }
    return out;
}

std::string demangled(const std::string& name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(
        abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
    return status == 0 ? std::string(text.get()) : name;
}

// The data objects of `objdump -t FILE` in writable sections (.data, .bss,
// not the read-only-after-relocation .data.rel.ro), guard variables left out.
std::vector<Symbol> writable_objects(const fs::path& file) {
    static const std::regex line(
        R"(^([0-9a-f]+) .{7} (\S+)\t([0-9a-f]+)\s+(?:\.hidden\s+)?(\S+)$)");
    std::vector<Symbol> out;
    std::istringstream text(output_of("objdump -t '" + file.string() + "' 2>/dev/null"));
    for (std::string l; std::getline(text, l);) {
        std::smatch m;
        if (!std::regex_match(l, m, line) || l.find(" O ") == std::string::npos) {
            continue;
        }
        const std::string section = m[2];
        const bool writable = (section.starts_with(".data") || section.starts_with(".bss")) &&
                              !section.starts_with(".data.rel.ro");
        const std::string name = m[4];
        if (!writable || !name.starts_with("_Z") || name.starts_with("_ZGV")) {
            continue;
        }
        out.push_back({name, static_cast<std::uintptr_t>(std::stoull(m[1], nullptr, 16)),
                       static_cast<std::size_t>(std::stoull(m[3], nullptr, 16))});
    }
    return out;
}

// Every writable global the tool's areas define, where it lies in this
// process. The gate's own area is left out: what it holds (the installed
// gate and DOS, the literal conversions) belongs to whoever hosts the tool.
std::vector<Symbol> tool_globals() {
    std::set<std::string> names;
    std::set<std::string> gates; // also seen by every area that includes its header
    for (const auto& area : fs::directory_iterator(ZORVELT_TOOL_LIBRARIES)) {
        if (!area.is_directory()) {
            continue;
        }
        for (const auto& file : fs::directory_iterator(area.path())) {
            if (file.path().extension() == ".a") {
                for (const Symbol& s : writable_objects(file.path())) {
                    (area.path().filename() == "platform" ? gates : names).insert(s.name);
                }
            }
        }
    }
    for (const std::string& gate : gates) {
        names.erase(gate);
    }
    std::map<std::string, std::vector<Symbol>> in_process;
    for (Symbol& s : writable_objects(fs::read_symlink("/proc/self/exe"))) {
        if (names.count(s.name) != 0) {
            in_process[s.name].push_back(s);
        }
    }
    const auto anchor = in_process.find("_ZN4core7processE");
    if (anchor == in_process.end() || anchor->second.size() != 1) {
        ADD_FAILURE() << "core::process not found in this test's symbol table";
        return {};
    }
    const std::uintptr_t load =
        reinterpret_cast<std::uintptr_t>(&core::process) - anchor->second[0].address;
    std::vector<Symbol> out;
    for (auto& [name, found] : in_process) {
        EXPECT_EQ(found.size(), 1U) << demangled(name) << " defined more than once";
        Symbol s = found.front();
        s.address += load;
        out.push_back(s);
    }
    return out;
}

TEST(ToolReset, EveryWritableGlobalOfTheToolStartsAfresh) {
    const std::vector<Symbol> globals = tool_globals();
    std::set<std::string> seen;
    for (const Symbol& s : globals) {
        seen.insert(demangled(s.name));
    }
    // The search itself must work: it finds the areas' known state...
    for (const char* known : {"core::process", "core::job_state", "config::tool_table",
                              "runner::console_state", "titlebar::clock_state"}) {
        EXPECT_EQ(seen.count(known), 1U) << known;
    }
    // ...and what is kept by design still exists, so the list cannot rot.
    for (const std::string& kept : kKeptByDesign) {
        EXPECT_EQ(seen.count(kept), 1U) << kept;
    }

    shell::reset_tool_state();
    std::map<std::string, std::vector<std::uint8_t>> fresh;
    for (const Symbol& s : globals) {
        const auto* at = reinterpret_cast<const std::uint8_t*>(s.address);
        fresh[s.name].assign(at, at + s.size);
    }
    // A run's leftovers: every byte changed.
    for (const Symbol& s : globals) {
        if (kKeptByDesign.count(demangled(s.name)) == 0) {
            auto* at = reinterpret_cast<std::uint8_t*>(s.address);
            for (std::size_t i = 0; i < s.size; ++i) {
                at[i] = static_cast<std::uint8_t>(fresh[s.name][i] ^ 0x01U);
            }
        }
    }
    shell::reset_tool_state();
    for (const Symbol& s : globals) {
        const auto* at = reinterpret_cast<const std::uint8_t*>(s.address);
        std::string differ;
        for (std::size_t i = 0; i < s.size; ++i) {
            if (at[i] != fresh[s.name][i]) {
                differ += " " + std::to_string(i);
            }
        }
        EXPECT_EQ(differ, "") << demangled(s.name) << " (" << s.size << " bytes) is not reset";
    }
}

} // namespace
