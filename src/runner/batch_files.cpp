#include "runner/batch_files.h"

#include "config/tool_table.h"
#include "core/bounded_text.h"
#include "core/job_state.h"
#include "platform/dos.h"
#include "platform/sjis.h"
#include "storage/file_guard.h"

#include <cstring>
#include <initializer_list>

namespace runner {

namespace {

using core::job_state;

constexpr std::size_t kExtractPieceBytes = 128;
constexpr std::size_t kCompressPieceBytes = 256;

const char* key_prompt_line() {
    return platform::sjis(u8"\nECHO === 何かキーを押してください ===\n");
}

// Composes `pieces` into `dest` (cleared first); 0 when they don't fit whole.
std::uint16_t compose(char* dest, std::size_t size, std::initializer_list<const char*> pieces) {
    core::clear_bytes(dest, size);
    for (const char* piece : pieces) {
        if (core::append_text(dest, size, piece) == 0) {
            core::clear_bytes(dest, size);
            return 0;
        }
    }
    return 1;
}

// A file's lines, composed before the file is made so that a line that
// does not fit refuses the whole file instead of leaving half of it.
template <std::size_t PieceBytes, std::size_t MaxLines>
struct Lines {
    char text[MaxLines][PieceBytes]{};
    std::size_t count = 0;
    bool fits = true;

    void add(std::initializer_list<const char*> pieces) {
        if (count == MaxLines || compose(text[count], PieceBytes, pieces) == 0) {
            fits = false;
            return;
        }
        ++count;
    }
};

// Closes a file just written; 1 when every byte was taken and the file is
// there and not empty.
std::uint16_t finish_file(const char* path, platform::FileHandle file, bool complete) {
    storage::close_file_guarded(file);
    platform::FileStatus status{};
    if (platform::dos().status(path, status) != 0 || status.size == 0) {
        return 0;
    }
    return complete ? 1 : 0;
}

// Creates `path` in text mode, writes the lines and closes it with the
// guarded close. 1 when every byte was taken and the file is not empty.
template <std::size_t PieceBytes, std::size_t MaxLines>
std::uint16_t write_lines(const char* path, const Lines<PieceBytes, MaxLines>& lines) {
    platform::Dos& dos = platform::dos();
    platform::FileHandle file = 0;
    if (dos.create(path, platform::attribute::kNormal,
                   platform::open_mode::kWrite | platform::open_mode::kText, file) != 0) {
        return 0;
    }
    bool complete = true;
    for (std::size_t i = 0; i < lines.count; ++i) {
        const auto length = static_cast<std::uint16_t>(std::strlen(lines.text[i]));
        std::uint16_t done = 0;
        // A short write (a full disk) would leave a cut command line behind.
        if (dos.write(file, lines.text[i], length, done) != 0 || done != length) {
            complete = false;
        }
    }
    return finish_file(path, file, complete);
}

// Composes the work file's lines in turn and hands each to `take`; 0 when
// one does not fit its buffer or `take` refuses it.
template <class Take>
std::uint16_t for_each_work_line(const char* archive, Take take) {
    const std::uint16_t kind = job_state.archiver_kind;
    const char* source = job_state.linkage.source_folder;
    char line[kCompressPieceBytes];
    auto emit = [&](std::initializer_list<const char*> pieces) {
        return compose(line, sizeof line, pieces) != 0 && take(line);
    };
    if (kind == core::archiver::kLha) {
        if (!emit({"a", " ", config::tool_table.freeze_options, " \n"}) || !emit({archive, "\n"})) {
            return 0;
        }
    }
    if (kind != core::archiver::kLha && kind != core::archiver::kPkzip) {
        return 1;
    }
    for (std::uint16_t i = 0; i < job_state.linkage.file_count; ++i) {
        const char* entry = core::file_list_entry(i);
        if (entry == nullptr || entry[0] == '\0') {
            continue; // dropped: the file is missing
        }
        const bool ok =
            kind == core::archiver::kLha ? emit({source, "\\", entry, "\n"}) : emit({entry, "\n"});
        if (!ok) {
            return 0;
        }
    }
    return 1;
}

std::uint16_t write_work_file(const char* path, const char* archive) {
    platform::Dos& dos = platform::dos();
    platform::FileHandle file = 0;
    if (dos.create(path, platform::attribute::kNormal,
                   platform::open_mode::kWrite | platform::open_mode::kText, file) != 0) {
        return 0;
    }
    const std::uint16_t complete = for_each_work_line(archive, [&](const char* text) {
        const auto length = static_cast<std::uint16_t>(std::strlen(text));
        std::uint16_t done = 0;
        return dos.write(file, text, length, done) == 0 && done == length;
    });
    return finish_file(path, file, complete != 0);
}

void build_tool_file_path(char* path, std::size_t size, const char* name) {
    compose(path, size, {"D:\\DATA\\ZORVELT\\", name});
    if (size > 0) {
        path[0] = job_state.archiver_path[0];
    }
}

const char* extract_option(std::uint16_t kind) {
    switch (kind) {
    case core::archiver::kLha:
        return "e";
    case core::archiver::kPkunzip:
        return "-dn";
    case core::archiver::kUudx:
        return "-O";
    default:
        return "";
    }
}

} // namespace

void build_batch_path(char* path, std::size_t size) {
    build_tool_file_path(path, size, "ZORVLTBT.BAT");
}

void build_work_path(char* path, std::size_t size) {
    build_tool_file_path(path, size, "ZORVLTTP.$$$");
}

std::uint16_t write_extract_batch(char* batch_path) {
    build_batch_path(batch_path, kRunnerPathBytes);
    const std::uint16_t kind = job_state.archiver_kind;
    const char* archiver = job_state.archiver_path;
    const char* source = job_state.linkage.source_folder;
    const char* target = job_state.job.folder;
    const char* name = job_state.job.file_name;
    const char* options = config::tool_table.melt_options;

    Lines<kExtractPieceBytes, 6> lines;
    lines.add({"@ECHO OFF\n", archiver, " ", extract_option(kind)});
    lines.add({" ", options, " "});
    if (kind == core::archiver::kUudx) {
        lines.add({" ", target, " "});
    }
    if (kind == core::archiver::kLha || kind == core::archiver::kUudx) {
        lines.add({source, "\\", name});
    } else {
        lines.add({name});
    }
    if (kind != core::archiver::kUudx) {
        lines.add({" ", target, "\\"});
    }
    lines.add({key_prompt_line()});
    if (!lines.fits) {
        return 0;
    }
    return write_lines(batch_path, lines);
}

std::uint16_t write_compress_batch(char* batch_path, char* work_path) {
    const std::uint16_t kind = job_state.archiver_kind;
    const char* archiver = job_state.archiver_path;
    const char* source = job_state.linkage.source_folder;
    const char* first = core::file_list_entry(0);

    char archive[kRunnerPathBytes]{};
    if (compose(archive, sizeof archive, {job_state.job.folder, "\\", job_state.job.file_name}) ==
        0) {
        return 0;
    }

    if (kind == core::archiver::kUuex) {
        core::clear_bytes(work_path, kRunnerPathBytes);
    } else {
        build_work_path(work_path, kRunnerPathBytes);
        // Every line is composed once to see that all fit before the file
        // is made, then again to be written.
        if (for_each_work_line(archive, [](const char*) { return true; }) == 0 ||
            write_work_file(work_path, archive) == 0) {
            return 0;
        }
    }

    build_batch_path(batch_path, kRunnerPathBytes);
    Lines<kCompressPieceBytes, 2> batch;
    batch.add({"@ECHO OFF\n", archiver});
    const char* prompt = key_prompt_line();
    switch (kind) {
    case core::archiver::kLha:
        batch.add({" < ", work_path, prompt});
        break;
    case core::archiver::kPkzip:
        batch.add({" ", archive, " ", "@", work_path, prompt});
        break;
    case core::archiver::kUuex:
        batch.add({" ", source, "\\", first != nullptr ? first : "", " > ", archive, prompt});
        break;
    default:
        batch.add({prompt});
        break;
    }
    if (!batch.fits) {
        return 0;
    }
    return write_lines(batch_path, batch);
}

} // namespace runner
