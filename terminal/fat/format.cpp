// A fresh volume: boot sector, two empty FATs, an empty root folder (with
// the label's entry when there is one) and cleared data, in a file or in
// memory.

#include "fat/boot.h"
#include "fat/private/names.h"
#include "fat/volume.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace terminal::fat {

namespace {

// Builds the whole volume as one zero-filled buffer, then fills in only the parts that must not be
// zero. The file route makes that same buffer first and writes it out front to back. Size and
// label are checked before the caller's buffer or the target file is touched, so a refusal changes
// neither. The label becomes 11 blank-padded bytes for the boot sector and, when one was given,
// for the root folder too.
bool label_raw(std::string_view label, Raw& out, std::string& error) {
    out.fill(' ');
    if (label.empty()) {
        std::memcpy(out.data(), "NO NAME    ", out.size());
        return true;
    }
    if (label.size() > out.size()) {
        error = "a volume label has at most 11 bytes";
        return false;
    }
    for (std::size_t i = 0; i < label.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(label[i]);
        if (b < 0x20 ||
            std::string_view("\"*+,./:;<=>?[\\]|").find(label[i]) != std::string_view::npos) {
            error = "the volume label holds a character DOS forbids";
            return false;
        }
        // Bytes from 0x80 up pass unchanged. "Games 1" is stored as "GAMES 1" and four blanks.
        out[i] = b >= 'a' && b <= 'z' ? static_cast<std::uint8_t>(b - 0x20) : b;
    }
    return true;
}

// The boot sector, both FATs and the root folder of a fresh volume: all of
// it that is not zero.
bool fresh_head(std::vector<std::uint8_t>& bytes, std::uint64_t size_bytes, std::string_view label,
                std::string& error) {
    Geometry g;
    Raw raw{};
    if (!layout_for(size_bytes, g, error) || !label_raw(label, raw, error)) {
        return false;
    }
    bytes.assign(g.data_offset, 0);
    const auto id =
        static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
    write_boot(g, id, raw, bytes.data());
    for (std::uint32_t copy = 0; copy < g.fat_count; ++copy) {
        std::uint8_t* fat = bytes.data() + g.fat_offset + copy * g.fat_bytes;
        // Entries 0 and 1: the media byte, then an end mark.
        fat[0] = g.media;
        fat[1] = 0xFF;
        fat[2] = 0xFF;
        if (g.type == FatType::Fat16) {
            fat[3] = 0xFF;
        }
    }
    if (!label.empty()) {
        Record r;
        r.name = raw;
        r.attributes = attr::kVolume;
        encode(r, bytes.data() + g.root_offset);
    }
    return true;
}

} // namespace

bool format_bytes(std::vector<std::uint8_t>& bytes, std::uint64_t size_bytes,
                  std::string_view label, std::string& error) {
    if (!fresh_head(bytes, size_bytes, label, error)) {
        return false;
    }
    bytes.resize(size_bytes, 0);
    return true;
}

bool format(const std::filesystem::path& image, std::uint64_t size_bytes, std::string_view label,
            std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!fresh_head(bytes, size_bytes, label, error)) {
        return false;
    }
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot create the image " + image.string() + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            error = "cannot write the image " + image.string() + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    // The data clusters: a hole to the volume's end (a card of 2 GB is
    // neither held in memory nor written out).
    if (::ftruncate(fd, static_cast<off_t>(size_bytes)) != 0) {
        error = "cannot write the image " + image.string() + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = "cannot write the image " + image.string();
        return false;
    }
    return true;
}

} // namespace terminal::fat
