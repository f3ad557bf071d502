/*
 * Reads a whole regular file of the host into memory, up to a size limit, or gives an error text.
 */
#include "common/host_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace terminal {

std::optional<std::string> read_host_file(const std::filesystem::path& file, std::size_t limit,
                                          std::string& error) {
    // A symbolic link as the last path element makes the open fail with ELOOP, and O_NONBLOCK
    // keeps a FIFO without a writer from blocking it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + file.string() + ": " +
                (errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> bytes;
    // Type and size are taken from the open descriptor, so they describe the very file that is
    // read, even if the path is replaced meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "cannot read " + file.string() + ": it is not a regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
        error =
            "cannot read " + file.string() + ": larger than " + std::to_string(limit) + " bytes";
    } else {
        std::string text(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t have = 0;
        while (have < text.size()) {
            const ssize_t got = ::read(fd, text.data() + have, text.size() - have);
            // A read interrupted by a signal is repeated; short reads continue where they stopped.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            have += static_cast<std::size_t>(got);
        }
        if (have == text.size()) {
            bytes = std::move(text);
        } else {
            error = "cannot read " + file.string() + ": " + std::strerror(errno);
        }
    }
    ::close(fd);
    return bytes;
}

} // namespace terminal
