/*
 * Forwards calls to an inner DOS and returns its results unchanged, while most results pass
 * through note on the way, which records those equal to the marker. A successful open or create
 * stores the path under its handle, calls on that handle look the path up when they are noted, and
 * a successful close drops it. A directory search keeps its pattern from find_first, because
 * find_next is given no name. Handle duplication, memory, vector, interrupt, drive-selection,
 * environment and exec calls go straight through and leave no record.
 */
#pragma once
// A DOS that passes every call on to our terminal's DOS and notes the
// calls that failed with a chosen error, with the path each concerned (for
// calls on a handle, the path the handle was opened with).

#include "platform/dos.h"

#include <map>
#include <string>
#include <vector>

namespace docstore_test {

// The path is empty where the call has none to give, as with free_space, or where the handle has
// no entry in m_paths.
struct FailedCall {
    std::string call; // "open", "read", "get_attributes", ...
    std::string path;
};

class WatchingDos final : public platform::Dos {
public:
    // The inner DOS is held by reference and must outlive this object. The marker is compared for
    // equality, so a marker of 0 would record successful calls instead of failed ones.
    WatchingDos(platform::Dos& inner, std::uint16_t marker) : m_inner(inner), m_marker(marker) {}

    // Every call that failed with the marker, in order.
    const std::vector<FailedCall>& failures() const { return m_failures; }

    std::uint16_t open(const char* path, std::uint16_t mode, platform::FileHandle& h) override {
        // The inner call is an argument of note, so it has finished, and h is set, before the
        // result is compared.
        const std::uint16_t e = note("open", path, m_inner.open(path, mode, h));
        if (e == 0) {
            // Assignment rather than insert, so a handle number used again takes its new path in
            // place of an old one.
            m_paths[h] = path;
        }
        return e;
    }
    std::uint16_t create(const char* path, std::uint8_t attributes, std::uint16_t mode,
                         platform::FileHandle& h) override {
        const std::uint16_t e = note("create", path, m_inner.create(path, attributes, mode, h));
        if (e == 0) {
            // A created file is tracked like an opened one, so a later failed write or close can
            // name it.
            m_paths[h] = path;
        }
        return e;
    }
    std::uint16_t read(platform::FileHandle h, void* b, std::uint16_t n,
                       std::uint16_t& done) override {
        // Only the error code is compared. A read that returns 0 with a short count in done is not
        // a failure here.
        return note("read", h, m_inner.read(h, b, n, done));
    }
    std::uint16_t write(platform::FileHandle h, const void* b, std::uint16_t n,
                        std::uint16_t& done) override {
        return note("write", h, m_inner.write(h, b, n, done));
    }
    std::uint16_t seek(platform::FileHandle h, std::int32_t offset, std::uint8_t origin,
                       std::uint32_t& position) override {
        return note("seek", h, m_inner.seek(h, offset, origin, position));
    }
    std::uint16_t close(platform::FileHandle h) override {
        // note looks the path up in m_paths, so it has to run before the erase below, or a failed
        // close would be recorded without its path.
        const std::uint16_t e = note("close", h, m_inner.close(h));
        // After a failed close the entry stays, so that a second try at closing, or any other call
        // on the handle, still has its path.
        if (e == 0) {
            m_paths.erase(h);
        }
        return e;
    }
    std::uint16_t set_length(platform::FileHandle h, std::uint32_t length) override {
        return note("set_length", h, m_inner.set_length(h, length));
    }
    std::uint16_t get_file_time(platform::FileHandle h, std::uint16_t& t,
                                std::uint16_t& d) override {
        return note("get_file_time", h, m_inner.get_file_time(h, t, d));
    }
    std::uint16_t set_file_time(platform::FileHandle h, std::uint16_t t, std::uint16_t d) override {
        return note("set_file_time", h, m_inner.set_file_time(h, t, d));
    }
    std::uint16_t duplicate_handle(platform::FileHandle h, platform::FileHandle& c) override {
        // The copy gets no entry in m_paths, so a failure on it is recorded with an empty path
        // unless its number already has an entry.
        return m_inner.duplicate_handle(h, c);
    }
    std::uint16_t force_duplicate(platform::FileHandle h, platform::FileHandle t) override {
        // m_paths is left as it was: a path stored for t stays the one reported for t.
        return m_inner.force_duplicate(h, t);
    }
    std::uint16_t remove(const char* path) override {
        return note("remove", path, m_inner.remove(path));
    }
    std::uint16_t rename(const char* from, const char* to) override {
        // Only the old name is recorded, also when the new name is what the inner DOS refused.
        return note("rename", from, m_inner.rename(from, to));
    }
    std::uint16_t get_attributes(const char* path, std::uint8_t& a) override {
        return note("get_attributes", path, m_inner.get_attributes(path, a));
    }
    std::uint16_t set_attributes(const char* path, std::uint8_t a) override {
        return note("set_attributes", path, m_inner.set_attributes(path, a));
    }
    std::uint16_t status(const char* path, platform::FileStatus& s) override {
        return note("status", path, m_inner.status(path, s));
    }
    std::uint16_t find_first(const char* pattern, std::uint8_t a, platform::FindData& d) override {
        // Stored before the call, so it is set even when find_first fails. There is one pattern
        // for the whole object, that of the latest find_first, and it must not be null because it
        // is assigned to a std::string.
        m_pattern = pattern;
        return note("find_first", pattern, m_inner.find_first(pattern, a, d));
    }
    std::uint16_t find_next(platform::FindData& d) override {
        return note("find_next", m_pattern.c_str(), m_inner.find_next(d));
    }
    std::uint16_t make_directory(const char* path) override {
        return note("make_directory", path, m_inner.make_directory(path));
    }
    std::uint16_t remove_directory(const char* path) override {
        return note("remove_directory", path, m_inner.remove_directory(path));
    }
    std::uint8_t current_drive() override { return m_inner.current_drive(); }
    std::uint16_t set_current_drive(std::uint8_t d) override {
        return m_inner.set_current_drive(d);
    }
    std::uint16_t change_directory(const char* path) override {
        return note("change_directory", path, m_inner.change_directory(path));
    }
    std::uint16_t current_directory(std::uint8_t d, char* b) override {
        return m_inner.current_directory(d, b);
    }
    std::uint16_t free_space(std::uint8_t d, platform::DiskFree& f) override {
        // A drive number is not a path, so the record gets an empty one.
        return note("free_space", "", m_inner.free_space(d, f));
    }
    void disk_reset() override { m_inner.disk_reset(); }
    std::uint16_t generic_block_request(std::uint8_t d, std::uint16_t cx, void* p) override {
        return m_inner.generic_block_request(d, cx, p);
    }
    std::uint16_t allocate(std::uint16_t paragraphs, void*& block) override {
        return m_inner.allocate(paragraphs, block);
    }
    std::uint16_t free(void* block) override { return m_inner.free(block); }
    std::uint16_t resize(void* block, std::uint16_t paragraphs) override {
        return m_inner.resize(block, paragraphs);
    }
    platform::InterruptHandler get_vector(std::uint8_t n) override { return m_inner.get_vector(n); }
    void set_vector(std::uint8_t n, platform::InterruptHandler h) override {
        m_inner.set_vector(n, h);
    }
    void raise_interrupt(std::uint8_t n, platform::Registers& r) override {
        m_inner.raise_interrupt(n, r);
    }
    const char* environment(const char* name) override { return m_inner.environment(name); }
    std::uint16_t exec(const char* p, const char* t, std::uint16_t& code) override {
        return m_inner.exec(p, t, code);
    }

private:
    // Returns the error it was given, so callers can wrap a call in it without changing the
    // result. A null path becomes an empty string, since a std::string must not be built from
    // null.
    std::uint16_t note(const char* call, const char* path, std::uint16_t error) {
        if (error == m_marker) {
            m_failures.push_back(FailedCall{call, path != nullptr ? path : ""});
        }
        return error;
    }
    // Turns the handle into its path and leaves the comparison to the overload above. The pointer
    // into the map entry stays valid long enough, because that overload copies the text before it
    // returns.
    std::uint16_t note(const char* call, platform::FileHandle h, std::uint16_t error) {
        const auto it = m_paths.find(h);
        return note(call, it != m_paths.end() ? it->second.c_str() : "", error);
    }

    platform::Dos& m_inner;
    std::uint16_t m_marker;
    std::vector<FailedCall> m_failures;
    // Holds the handles that open or create gave out and that no successful close through this
    // object has ended.
    std::map<platform::FileHandle, std::string> m_paths;
    std::string m_pattern;
};

} // namespace docstore_test
