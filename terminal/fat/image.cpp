// The image's bytes: pread/pwrite on a locked file (EINTR retried), or a
// buffer in memory.

#include "fat/private/image.h"

#include "common/death_point.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace terminal::fat {

// Bounds are checked here, ahead of the virtual do_read, so the backends need no check of their
// own. With a size of 1000, offset 900 and count 200 are refused because 200 > 100. Subtracting
// from m_size instead of adding offset and count keeps a huge count from wrapping round, and the
// first test keeps that subtraction from going below zero.
bool Image::read(std::uint64_t offset, void* buffer, std::size_t count) {
    if (offset > m_size || count > m_size - offset) {
        return false;
    }
    return do_read(offset, buffer, count);
}

bool Image::write(std::uint64_t offset, const void* buffer, std::size_t count) {
    if (offset > m_size || count > m_size - offset) {
        // A refused write returns before it is counted, so it neither shifts the nth write a test
        // aims at nor reaches the watcher.
        m_overran = true;
        return false;
    }
    death_tick();
    ++m_writes;
    // The count was raised just above, so writes number from 1 and a setting of 0 is off. With
    // fail_from(3), writes 1 and 2 go through and the third and later ones fail; fail_only(3)
    // fails the third alone.
    const bool failing = (m_fail_from != 0 && m_writes >= m_fail_from) || m_writes == m_fail_only;
    const bool done = !failing && do_write(offset, buffer, count);
    // Failed writes are reported too: do_write may have stored part of the bytes before it gave
    // up, so a kept copy can no longer be relied on to equal the image.
    if (m_watcher != nullptr) {
        m_watcher->written(offset, buffer, count, done);
    }
    return done;
}

namespace {

class FileImage final : public Image {
public:
    FileImage(int fd, std::uint64_t size) : Image(size), m_fd(fd) {}
    ~FileImage() override { ::close(m_fd); } // the lock goes with the descriptor
    // A copy would close the same descriptor a second time and end the lock while the other object
    // still used it.
    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;

    bool sync() override { return ::fsync(m_fd) == 0; }

protected:
    bool do_read(std::uint64_t offset, void* buffer, std::size_t count) override {
        auto* out = static_cast<std::uint8_t*>(buffer);
        while (count > 0) {
            const ssize_t got = ::pread(m_fd, out, count, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // pread returns 0 at the file's end, which a file cut short after opening can reach
            // early; without this the loop would never finish.
            if (got <= 0) {
                return false;
            }
            out += got;
            offset += static_cast<std::uint64_t>(got);
            count -= static_cast<std::size_t>(got);
        }
        return true;
    }
    bool do_write(std::uint64_t offset, const void* buffer, std::size_t count) override {
        const auto* in = static_cast<const std::uint8_t*>(buffer);
        while (count > 0) {
            const ssize_t put = ::pwrite(m_fd, in, count, static_cast<off_t>(offset));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return false;
            }
            in += put;
            offset += static_cast<std::uint64_t>(put);
            count -= static_cast<std::size_t>(put);
        }
        return true;
    }

private:
    int m_fd = -1;
};

// Borrows the caller's vector, which must outlive the image and must not shrink: the size is taken
// once, at construction.
class BytesImage final : public Image {
public:
    explicit BytesImage(std::vector<std::uint8_t>& bytes) : Image(bytes.size()), m_bytes(bytes) {}

protected:
    bool do_read(std::uint64_t offset, void* buffer, std::size_t count) override {
        std::memcpy(buffer, m_bytes.data() + offset, count);
        return true;
    }
    bool do_write(std::uint64_t offset, const void* buffer, std::size_t count) override {
        std::memcpy(m_bytes.data() + offset, buffer, count);
        return true;
    }

private:
    std::vector<std::uint8_t>& m_bytes;
};

} // namespace

std::unique_ptr<Image> Image::open_file(const std::filesystem::path& path, bool read_only,
                                        std::string& error) {
    const int fd = ::open(path.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the image " + path.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "the image " + path.string() + " is no regular file";
        return nullptr;
    }
    // One run per image: a second writer would tear the FAT apart.
    if (::flock(fd, (read_only ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int why = errno;
        ::close(fd);
        // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting.
        // Read-only runs share the lock with each other, but not with a writer.
        error = why == EWOULDBLOCK
                    ? "the image " + path.string() + " is in use by another run"
                    : "cannot lock the image " + path.string() + ": " + std::strerror(why);
        return nullptr;
    }
    // From here the FileImage owns the descriptor. The size found now is the fixed limit of reads
    // and writes, so writing never lengthens the file.
    return std::make_unique<FileImage>(fd, static_cast<std::uint64_t>(st.st_size));
}

std::unique_ptr<Image> Image::over(std::vector<std::uint8_t>& bytes) {
    return std::make_unique<BytesImage>(bytes);
}

} // namespace terminal::fat
