#include "config/tool_table.h"
#include "core/bounded_text.h"
#include "core/job_state.h"
#include "core/messages.h"
#include "core/sjis_text.h"
#include "platform/device.h"
#include "platform/sjis.h"

#include <cstring>

namespace config {

namespace {

std::uint16_t kind_of(const char* program_name) {
    struct Named {
        const char* name;
        std::uint16_t kind;
    };
    static constexpr Named kKinds[] = {{"LHA.EXE", shell::archiver::kLha},
                                       {"PKZIP.EXE", shell::archiver::kPkzip},
                                       {"PKUNZIP.EXE", shell::archiver::kPkunzip},
                                       {"UUEX.EXE", shell::archiver::kUuex},
                                       {"UUDX.EXE", shell::archiver::kUudx}};
    for (const Named& n : kKinds) {
        if (std::strcmp(program_name, n.name) == 0) {
            return n.kind;
        }
    }
    return shell::archiver::kUnsupported;
}

// Whether the archiver can do the operation; other operation values keep
// any known kind.
std::uint16_t refuse_for_operation(std::uint16_t kind, std::uint16_t operation) {
    using namespace shell::archiver;
    if (operation == shell::operation::kDecompress && (kind == kPkzip || kind == kUuex)) {
        return kUnsupported;
    }
    if (operation == shell::operation::kCompress && (kind == kPkunzip || kind == kUudx)) {
        return kUnsupported;
    }
    return kind;
}

void show_missing_program(const char* program_name) {
    char text[shell::kPathBytes + 32]{};
    shell::copy_text(text, sizeof text, program_name);
    shell::append_text(text, sizeof text, platform::sjis(u8"\nがありません。"));
    platform::svc::message_box(shell::process.main_window, text, platform::box::kStyleOk);
}

} // namespace

std::uint16_t check_archiver(std::uint16_t operation) {
    shell::JobState& state = shell::job_state;
    shell::clear_bytes(state.archiver_path, sizeof state.archiver_path);

    char configured[shell::kPathBytes]{};
    shell::copy_text(configured, sizeof configured,
                     operation == shell::operation::kDecompress ? tool_table.melt_exe
                                                                : tool_table.freeze_exe);
    const auto length = static_cast<std::uint16_t>(std::strlen(configured));
    const char* program_name = configured + storage::name_start(configured, length);

    state.archiver_kind = refuse_for_operation(kind_of(program_name), operation);
    if (state.archiver_kind == shell::archiver::kUnsupported) {
        shell::show_message(shell::process.main_window, 43, platform::box::kStyleOk);
        return 0;
    }

    char found[shell::kPathBytes]{};
    if (std::strchr(configured, ':') != nullptr) {
        // A drive is named: the program must be exactly there.
        if (shell::file_exists(configured) == 1) {
            shell::copy_text(found, sizeof found, configured);
        }
    } else {
        // Any directory is ignored: the program is looked for in the tool's
        // own folder, on the card first, then on the main unit.
        for (const char drive : {'A', 'D'}) {
            char path[shell::kPathBytes]{};
            shell::copy_text(path, sizeof path, kToolFolder);
            shell::append_text(path, sizeof path, "\\");
            shell::append_text(path, sizeof path, program_name);
            path[0] = drive;
            if (shell::file_exists(path) == 1) {
                shell::copy_text(found, sizeof found, path);
                break;
            }
        }
    }
    if (found[0] == '\0') {
        show_missing_program(program_name);
        return 0;
    }
    shell::copy_text(state.archiver_path, sizeof state.archiver_path, found);
    return 1;
}

} // namespace config
