/*
 * Decides whether the archiver configured for an operation can be run, and leaves its kind and
 * full path in the shared job state. The program's file name alone settles the kind, which is then
 * narrowed by what the operation allows; only after that is the program looked for on the drives.
 * The configured names come from the tool table, so that must be filled before the check. Both
 * ways of failing show a message box and return 0.
 */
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

// The comparison is exact, capitals included: "LHA.EXE" is known, while "lha.exe", "LHA" or an
// empty name falls through to kUnsupported.
std::uint16_t kind_of(const char* program_name) {
    struct Named {
        const char* name;
        std::uint16_t kind;
    };
    static constexpr Named kKinds[] = {{"LHA.EXE", core::archiver::kLha},
                                       {"PKZIP.EXE", core::archiver::kPkzip},
                                       {"PKUNZIP.EXE", core::archiver::kPkunzip},
                                       {"UUEX.EXE", core::archiver::kUuex},
                                       {"UUDX.EXE", core::archiver::kUudx}};
    for (const Named& n : kKinds) {
        if (std::strcmp(program_name, n.name) == 0) {
            return n.kind;
        }
    }
    return core::archiver::kUnsupported;
}

// Whether the archiver can do the operation; other operation values keep
// any known kind.
std::uint16_t refuse_for_operation(std::uint16_t kind, std::uint16_t operation) {
    using namespace core::archiver;
    // PKZIP and UUEX are refused for decompressing, PKUNZIP and UUDX for compressing; LHA passes
    // both ways.
    if (operation == core::operation::kDecompress && (kind == kPkzip || kind == kUuex)) {
        return kUnsupported;
    }
    if (operation == core::operation::kCompress && (kind == kPkunzip || kind == kUudx)) {
        return kUnsupported;
    }
    return kind;
}

void show_missing_program(const char* program_name) {
    // The 32 spare bytes hold the suffix: a line feed, seven two-byte Shift-JIS characters and the
    // NUL take 16.
    char text[core::kPathBytes + 32]{};
    core::copy_text(text, sizeof text, program_name);
    core::append_text(text, sizeof text, platform::sjis(u8"\nがありません。"));
    platform::svc::message_box(core::process.main_window, text, platform::box::kStyleOk);
}

} // namespace

std::uint16_t check_archiver(std::uint16_t operation) {
    core::JobState& state = core::job_state;
    // Cleared first, so that a return of 0 leaves an empty path and not the one from an earlier
    // check.
    core::clear_bytes(state.archiver_path, sizeof state.archiver_path);

    char configured[core::kPathBytes]{};
    // Any operation other than kDecompress takes the freeze program.
    core::copy_text(configured, sizeof configured,
                    operation == core::operation::kDecompress ? tool_table.melt_exe
                                                              : tool_table.freeze_exe);
    const auto length = static_cast<std::uint16_t>(std::strlen(configured));
    const char* program_name = configured + core::name_start(configured, length);

    // Stored before the search, so the kind stays set even when the program then proves to be
    // missing.
    state.archiver_kind = refuse_for_operation(kind_of(program_name), operation);
    if (state.archiver_kind == core::archiver::kUnsupported) {
        core::show_message(core::process.main_window, core::UserMessage::kToolNotHandled,
                           platform::box::kStyleOk);
        return 0;
    }

    char found[core::kPathBytes]{};
    if (std::strchr(configured, ':') != nullptr) {
        // A drive is named: the program must be exactly there.
        if (core::file_exists(configured) == 1) {
            core::copy_text(found, sizeof found, configured);
        }
    } else {
        // Any directory is ignored: the program is looked for in the tool's
        // own folder, on the card first, then on the main unit.
        for (const char drive : {'A', 'D'}) {
            char path[core::kPathBytes]{};
            core::copy_text(path, sizeof path, kToolFolder);
            core::append_text(path, sizeof path, "\\");
            core::append_text(path, sizeof path, program_name);
            // Overwrites the first character of kToolFolder, which must therefore begin with a
            // drive letter.
            path[0] = drive;
            if (core::file_exists(path) == 1) {
                core::copy_text(found, sizeof found, path);
                break;
            }
        }
    }
    if (found[0] == '\0') {
        show_missing_program(program_name);
        return 0;
    }
    core::copy_text(state.archiver_path, sizeof state.archiver_path, found);
    return 1;
}

} // namespace config
