#include "launcher.h"

#include "dos_names.h"
#include "linkage_file.h"
#include "machine/store_layout.h"

#include <cstdlib>
#include <optional>

namespace app {

namespace fs = std::filesystem;

namespace {

// The largest selection whose entries fit in the tool's 64 KiB block.
constexpr std::size_t kMostFiles = 0xFFFF / kLinkageEntryBytes;

struct Job {
    LinkageRequest linkage;
    std::string linkage_path; // Shift-JIS DOS path
};

// Checks every name of a job request before anything is written.
std::optional<Job> check_job(const Request& r, std::ostream& err) {
    Job job;
    job.linkage.operation = r.command == Command::Decompress ? LinkageOperation::Decompress
                                                             : LinkageOperation::Compress;
    const DosName folder = check_store_folder(r.folder);
    if (!folder.sjis) {
        err << "zorvelt: " << folder.error << "\n";
        return std::nullopt;
    }
    job.linkage.source_folder = *folder.sjis;
    if (r.files.size() > kMostFiles) {
        err << "zorvelt: at most " << kMostFiles << " documents can be selected at once\n";
        return std::nullopt;
    }
    for (const std::string& file : r.files) {
        const DosName name = check_dos_name(file);
        if (!name.sjis) {
            err << "zorvelt: " << name.error << "\n";
            return std::nullopt;
        }
        job.linkage.files.push_back(*name.sjis);
    }
    job.linkage_path = kDefaultLinkagePath;
    if (!r.linkage.empty()) {
        const DosName path = check_dos_path(r.linkage);
        if (!path.sjis) {
            err << "zorvelt: --linkage: " << path.error << "\n";
            return std::nullopt;
        }
        job.linkage_path = *path.sjis;
    }
    return job;
}

int store_init(const fs::path& dir, std::ostream& out, std::ostream& err) {
    if (!terminal::is_fresh_store_folder(dir)) {
        err << "zorvelt: " << dir.string()
            << " exists and is not empty; give a new or empty folder for the store\n";
        return kStatusUsage;
    }
    const std::string error = terminal::create_store_layout(dir, terminal::Settings{});
    if (!error.empty()) {
        err << "zorvelt: " << error << "\n";
        return kStatusNoTerminal;
    }
    out << "made a terminal store in " << dir.string() << "\n";
    return kStatusDone;
}

int not_available(std::string_view what, std::ostream& err) {
    err << "zorvelt: " << what
        << " is not available yet: the terminal's window system has not been built in\n";
    return kStatusNoTerminal;
}

} // namespace

fs::path default_store_folder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
        return fs::path(data) / "zorvelt";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home) / ".local" / "share" / "zorvelt";
    }
    return {};
}

int run_request(const Request& r, std::ostream& out, std::ostream& err) {
    switch (r.command) {
    case Command::StoreInit:
        return store_init(r.init_dir, out, err);
    case Command::Compress:
    case Command::Decompress:
        if (!check_job(r, err)) {
            return kStatusUsage;
        }
        return not_available(r.command == Command::Compress ? "compress" : "decompress", err);
    case Command::StoreSync:
    case Command::StoreList:
        if (const DosName folder = check_store_folder(r.folder); !folder.sjis) {
            err << "zorvelt: " << folder.error << "\n";
            return kStatusUsage;
        }
        return not_available(r.command == Command::StoreSync ? "store sync" : "store list", err);
    case Command::Register:
        return not_available("register", err);
    case Command::Demo:
        return not_available("demo", err);
    }
    return kStatusUsage;
}

} // namespace app
