#pragma once
// The bytes a volume lives in: an image file held under an exclusive lock,
// or a caller's buffer. No read or write ever reaches past the end; a write
// that would is refused and remembered (the fuzz target checks it). Writes
// are counted so a test can make the nth and all after it fail.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace terminal::fat {

// Told of every write to an image after it was tried, so that copies of
// its bytes kept elsewhere stay what the image holds.
class WriteWatcher {
public:
    virtual ~WriteWatcher() = default;
    virtual void written(std::uint64_t offset, const void* buffer, std::size_t count,
                         bool done) = 0;
};

class Image {
public:
    virtual ~Image() = default;
    std::uint64_t size() const { return m_size; }
    bool read(std::uint64_t offset, void* buffer, std::size_t count);
    bool write(std::uint64_t offset, const void* buffer, std::size_t count);
    virtual bool sync() { return true; }
    void watch(WriteWatcher* watcher) { m_watcher = watcher; }

    void fail_from(std::uint64_t nth) { m_fail_from = nth; }
    void fail_only(std::uint64_t nth) { m_fail_only = nth; }
    std::uint64_t writes() const { return m_writes; }
    bool overran() const { return m_overran; }

    // An image file: opened read-write (or read-only) and locked, or null
    // with the reason.
    static std::unique_ptr<Image> open_file(const std::filesystem::path& path, bool read_only,
                                            std::string& error);
    static std::unique_ptr<Image> over(std::vector<std::uint8_t>& bytes);

protected:
    explicit Image(std::uint64_t size) : m_size(size) {}
    virtual bool do_read(std::uint64_t offset, void* buffer, std::size_t count) = 0;
    virtual bool do_write(std::uint64_t offset, const void* buffer, std::size_t count) = 0;

private:
    std::uint64_t m_size = 0;
    std::uint64_t m_writes = 0;
    std::uint64_t m_fail_from = 0;
    std::uint64_t m_fail_only = 0;
    bool m_overran = false;
    WriteWatcher* m_watcher = nullptr;
};

} // namespace terminal::fat
