// A drive kept in memory: a tree of folders and files by DOS name. An open
// file holds its node; one deleted while open reads as empty.

#include "dos/host.h"
#include "dos/private/host_fs.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>

namespace terminal::dos {

namespace err = platform::dos_error;
namespace attr = platform::attribute;

namespace {
// The folder bit is not among them: a node's kind lives in `folder`, so no attribute passed in can
// turn a file into a folder.
constexpr std::uint8_t kKeptBits = attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive;
} // namespace

// One entry of the tree. A folder uses `children` and leaves `data` empty, a file the other way
// round. The name is held only as the key in the parent's map, which is why a rename need not
// touch the node.
struct MemoryHost::Node {
    bool folder = false;
    std::vector<std::uint8_t> data;
    std::map<std::string, std::shared_ptr<Node>> children;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint8_t bits = 0;

    void touch() { host::dos_time(std::time(nullptr), time, date); }
    // The folder bit is added here from `folder`, as `bits` never holds it.
    Info info() const {
        Info i;
        i.folder = folder;
        i.size = folder ? 0 : data.size();
        i.time = time;
        i.date = date;
        i.attributes = static_cast<std::uint8_t>(bits | (folder ? attr::kDirectory : 0));
        return i;
    }
};

namespace {

using Node = MemoryHost::Node;

// Stamped with the current time and without attribute bits; the caller links it into a parent.
std::shared_ptr<Node> make_node(bool folder) {
    auto node = std::make_shared<Node>();
    node->folder = folder;
    node->touch();
    return node;
}

// The folder holding parts [0, depth), or null with the error. Plain
// pointers: a deep path is walked at every call, and the root keeps the
// nodes alive while it is.
Node* walk(Node& root, const Path& path, std::size_t depth, std::uint16_t& error) {
    Node* at = &root;
    for (std::size_t i = 0; i < depth; ++i) {
        // A file in the middle of a path counts as a missing folder, so both cases give
        // kPathNotFound.
        const auto it = at->children.find(path[i]);
        if (it == at->children.end() || !it->second->folder) {
            error = err::kPathNotFound;
            return nullptr;
        }
        at = it->second.get();
    }
    error = err::kNone;
    return at;
}

// The folder holding the last part, and the entry itself (null when none).
struct Spot {
    // Null for the root as well, which is how callers recognise and refuse it.
    Node* parent = nullptr;
    std::shared_ptr<Node> node;
};

// A missing last part is no error here: the result is kNone with a null node, and each caller
// decides whether that is kFileNotFound or just what it wants. Only a break on the way to the
// parent fails.
std::uint16_t locate(const std::shared_ptr<Node>& root, const Path& path, Spot& out) {
    if (path.empty()) {
        out = Spot{nullptr, root};
        return err::kNone;
    }
    std::uint16_t e = err::kNone;
    out.parent = walk(*root, path, path.size() - 1, e);
    if (out.parent == nullptr) {
        return e;
    }
    const auto it = out.parent->children.find(path.back());
    out.node = it == out.parent->children.end() ? nullptr : it->second;
    return err::kNone;
}

// An open file with its own position. Several may share one node, and each then sees the others'
// writes at once, since the contents are not copied.
class MemoryFile final : public File {
public:
    MemoryFile(std::shared_ptr<Node> node, std::shared_ptr<std::uint64_t> used,
               std::uint64_t capacity)
        : m_node(std::move(node)), m_used(std::move(used)), m_capacity(capacity) {}

    // At or past the end this succeeds with `got` 0 and leaves the position where it is.
    bool read(std::uint8_t* buffer, std::size_t count, std::size_t& got) override {
        const std::vector<std::uint8_t>& data = m_node->data;
        got = m_position >= data.size() ? 0
                                        : static_cast<std::size_t>(std::min<std::uint64_t>(
                                              count, data.size() - m_position));
        if (got > 0) {
            std::memcpy(buffer, data.data() + m_position, got);
        }
        m_position += got;
        return true;
    }

    bool write(const std::uint8_t* buffer, std::size_t count, std::size_t& put) override {
        std::vector<std::uint8_t>& data = m_node->data;
        // The count can already exceed the capacity, because MemoryHost::put does not check it;
        // the test keeps the unsigned subtraction from wrapping.
        const std::uint64_t room = m_capacity > *m_used ? m_capacity - *m_used : 0;
        // Overwriting costs nothing, only growth does. With capacity 100, 90 used, a file of 30
        // and position 25, the limit is 40: a write of 20 puts 15 bytes and brings the count to
        // 100.
        const std::uint64_t limit = data.size() + room; // the largest this file may grow to
        put = m_position >= limit
                  ? 0
                  : static_cast<std::size_t>(std::min<std::uint64_t>(count, limit - m_position));
        if (put == 0) {
            return true; // full
        }
        const std::uint64_t end = m_position + put;
        if (end > data.size()) {
            *m_used += end - data.size();
            // Fills any gap between the old end and the position with zeros; the gap was counted
            // above like written bytes. This may move the storage, so the copy must take data()
            // afterwards.
            data.resize(static_cast<std::size_t>(end));
        }
        std::memcpy(data.data() + m_position, buffer, put);
        m_position = end;
        m_node->touch();
        return true;
    }

    // Moves only the position. Going past the end is allowed and adds no bytes until something is
    // written. On failure neither the position nor `position` changes.
    bool seek(std::int64_t offset, std::uint8_t origin, std::uint64_t& position) override {
        std::int64_t base = 0;
        if (origin == platform::seek_origin::kCurrent) {
            base = static_cast<std::int64_t>(m_position);
        } else if (origin == platform::seek_origin::kEnd) {
            base = static_cast<std::int64_t>(m_node->data.size());
        } else if (origin != platform::seek_origin::kStart) {
            return false;
        }
        if (offset < 0 && base + offset < 0) {
            return false;
        }
        m_position = static_cast<std::uint64_t>(base + offset);
        position = m_position;
        return true;
    }

    bool size(std::uint64_t& bytes) override {
        bytes = m_node->data.size();
        return true;
    }

    // Also lengthens a file, with zeros. Unlike `write` it is all or nothing: growth that does not
    // fit changes nothing. The position stays put, even if it now lies past the end.
    bool truncate(std::uint64_t length) override {
        std::vector<std::uint8_t>& data = m_node->data;
        if (length > data.size()) {
            const std::uint64_t grow = length - data.size();
            if (*m_used + grow > m_capacity) {
                return false;
            }
            *m_used += grow;
        } else {
            *m_used -= data.size() - length;
        }
        data.resize(static_cast<std::size_t>(length));
        m_node->touch();
        return true;
    }

    bool time(std::uint16_t& time, std::uint16_t& date) override {
        time = m_node->time;
        date = m_node->date;
        return true;
    }

    // Holds until the next write or truncate, which stamp the current time again.
    bool set_time(std::uint16_t time, std::uint16_t date) override {
        m_node->time = time;
        m_node->date = date;
        return true;
    }

private:
    // Shared ownership keeps the node valid after its entry is removed from the tree or the host
    // is destroyed.
    std::shared_ptr<Node> m_node;
    // The host's own counter, so growth through one file shrinks the room left for the others.
    std::shared_ptr<std::uint64_t> m_used;
    std::uint64_t m_capacity;
    std::uint64_t m_position = 0;
};

// Takes either slash and drops empty parts, so leading, doubled and trailing separators do no
// harm. The loop runs one step past the text to pick up the last part.
Path split_text(std::string_view text) {
    Path parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\\' || text[i] == '/') {
            if (i > start) {
                parts.emplace_back(text.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return parts;
}

// A folder comes before what it holds: "DATA\", then "DATA\X.TXT".
void collect(const Node& folder, const std::string& prefix, std::vector<std::string>& out) {
    for (const auto& [name, node] : folder.children) {
        out.push_back(prefix + name + (node->folder ? "\\" : ""));
        if (node->folder) {
            collect(*node, prefix + name + "\\", out);
        }
    }
}

// Files round up to whole clusters and an empty file takes none. With clusters of 1024, a folder
// holding one file of 1500 bytes takes 1 + 2 = 3. The folder passed in is not counted itself, and
// `cluster_bytes` must not be 0.
std::uint32_t clusters_in(const Node& folder, std::uint32_t cluster_bytes) {
    std::uint32_t clusters = 0;
    for (const auto& [name, node] : folder.children) {
        if (node->folder) {
            clusters += 1 + clusters_in(*node, cluster_bytes);
        } else {
            clusters +=
                static_cast<std::uint32_t>((node->data.size() + cluster_bytes - 1) / cluster_bytes);
        }
    }
    return clusters;
}

} // namespace

MemoryHost::MemoryHost(std::uint64_t capacity)
    : m_root(make_node(true)), m_used(std::make_shared<std::uint64_t>(0)), m_capacity(capacity) {}

MemoryHost::~MemoryHost() = default;

// Folders already there are accepted. If a file stands in the way the result is false, but the
// folders made before it remain.
bool MemoryHost::make_folders(std::string_view path) {
    Node* at = m_root.get();
    for (const std::string& part : split_text(path)) {
        // operator[] adds a null entry for a missing name; it is filled at once, as the rest of
        // the code expects no null children.
        std::shared_ptr<Node>& next = at->children[part];
        if (!next) {
            next = make_node(true);
        } else if (!next->folder) {
            return false;
        }
        at = next.get();
    }
    return true;
}

bool MemoryHost::put(std::string_view path, std::string_view bytes) {
    Path parts = split_text(path);
    if (parts.empty()) {
        return false;
    }
    std::string folders;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        folders += parts[i] + "\\";
    }
    if (!make_folders(folders)) {
        return false;
    }
    std::uint16_t e = err::kNone;
    // Cannot fail, since make_folders has just made or found each folder on this path; hence no
    // check of `parent`.
    Node* const parent = walk(*m_root, parts, parts.size() - 1, e);
    std::shared_ptr<Node>& node = parent->children[parts.back()];
    if (node && node->folder) {
        return false;
    }
    if (node) {
        *m_used -= node->data.size();
    }
    // A new node takes the old one's slot, so the replaced file's attribute bits and time are not
    // carried over.
    node = make_node(false);
    node->data.assign(bytes.begin(), bytes.end());
    *m_used += bytes.size();
    return true;
}

// Nothing for a missing entry, a folder or the root; an empty file gives an empty string instead.
std::optional<std::string> MemoryHost::get(std::string_view path) const {
    Spot spot;
    if (locate(m_root, split_text(path), spot) != err::kNone || !spot.node || spot.node->folder) {
        return std::nullopt;
    }
    return std::string(spot.node->data.begin(), spot.node->data.end());
}

// Ignores the read-only bit, unlike `remove`, and refuses only the root and missing entries.
bool MemoryHost::erase(std::string_view path) {
    const Path parts = split_text(path);
    Spot spot;
    if (locate(m_root, parts, spot) != err::kNone || !spot.node || !spot.parent) {
        return false;
    }
    // Gives back the bytes of the whole subtree before it is unlinked. Clearing the data matters
    // too: an open file may still hold a node, and it then reads as empty. The lambda receives
    // itself as `self` because it has no name to call.
    const auto release = [this](const auto& self, Node& node) -> void {
        *m_used -= node.data.size();
        node.data.clear();
        for (auto& [name, child] : node.children) {
            self(self, *child);
        }
    };
    release(release, *spot.node);
    spot.parent->children.erase(parts.back());
    return true;
}

std::vector<std::string> MemoryHost::paths() const {
    std::vector<std::string> out;
    collect(*m_root, "", out);
    return out;
}

// Changes only what `present` answers; the other calls here work on regardless. For drive A,
// State::card_missing turns it into a critical error.
void MemoryHost::set_present(bool on) {
    m_present = on;
}

// A running count, not a walk of the tree, so writes through open files are included.
std::uint64_t MemoryHost::bytes() const {
    return *m_used;
}

bool MemoryHost::present() {
    return m_present;
}

std::uint16_t MemoryHost::stat(const Path& path, Info& info) {
    Spot spot;
    if (const std::uint16_t e = locate(m_root, path, spot); e != err::kNone) {
        return e;
    }
    if (!spot.node) {
        return err::kFileNotFound;
    }
    info = spot.node->info();
    return err::kNone;
}

std::uint16_t MemoryHost::list(const Path& folder,
                               const std::function<bool(const std::string&)>& wanted,
                               std::vector<Listed>& entries) {
    std::uint16_t e = err::kNone;
    const Node* const at = walk(*m_root, folder, folder.size(), e);
    if (at == nullptr) {
        return e;
    }
    // Cleared only once the folder is found; on an error the caller's entries stay as they were.
    // The map then yields names in byte order, each once.
    entries.clear();
    for (const auto& [name, node] : at->children) {
        if (wanted(name)) {
            entries.push_back(Listed{name, node->info()});
        }
    }
    return err::kNone;
}

std::uint16_t MemoryHost::open(const Path& path, Access access, std::unique_ptr<File>& file) {
    Spot spot;
    if (const std::uint16_t e = locate(m_root, path, spot); e != err::kNone) {
        return e;
    }
    if (!spot.node) {
        return err::kFileNotFound;
    }
    // The read-only bit is looked at here and not again, so setting it later does not stop a file
    // already open for writing.
    if (spot.node->folder || (access != Access::Read && (spot.node->bits & attr::kReadOnly) != 0)) {
        return err::kAccessDenied;
    }
    file = std::make_unique<MemoryFile>(spot.node, m_used, m_capacity);
    return err::kNone;
}

// An existing file is emptied in its own node, so files already open on it see the change.
// `replaced` is filled only in that case.
std::uint16_t MemoryHost::create(const Path& path, std::uint8_t attributes,
                                 std::unique_ptr<File>& file, std::optional<Info>& replaced) {
    Spot spot;
    if (const std::uint16_t e = locate(m_root, path, spot); e != err::kNone) {
        return e;
    }
    if (path.empty()) {
        return err::kAccessDenied;
    }
    if (spot.node) {
        if (spot.node->folder || (spot.node->bits & attr::kReadOnly) != 0) {
            return err::kAccessDenied;
        }
        // Must come before the data is cleared, or the old size would be reported as 0.
        replaced = spot.node->info();
        *m_used -= spot.node->data.size();
        spot.node->data.clear();
        spot.node->touch();
    } else {
        spot.node = make_node(false);
        spot.parent->children[path.back()] = spot.node;
    }
    // The attributes passed in replace the old ones in both cases; nothing of the former bits is
    // merged.
    spot.node->bits = static_cast<std::uint8_t>(attributes & kKeptBits);
    file = std::make_unique<MemoryFile>(spot.node, m_used, m_capacity);
    return err::kNone;
}

std::uint16_t MemoryHost::remove(const Path& path, Info& removed) {
    Spot spot;
    if (const std::uint16_t e = locate(m_root, path, spot); e != err::kNone) {
        return e;
    }
    if (!spot.node) {
        return err::kFileNotFound;
    }
    if (!spot.parent || spot.node->folder || (spot.node->bits & attr::kReadOnly) != 0) {
        return err::kAccessDenied;
    }
    removed = spot.node->info();
    *m_used -= spot.node->data.size();
    // An open file may keep the node alive, so its contents are dropped here to match the count
    // just reduced.
    spot.node->data.clear();
    spot.node->data.shrink_to_fit();
    spot.parent->children.erase(path.back());
    return err::kNone;
}

std::uint16_t MemoryHost::rename(const Path& from, const Path& to) {
    Spot source;
    if (const std::uint16_t e = locate(m_root, from, source); e != err::kNone) {
        return e;
    }
    if (!source.node) {
        return err::kFileNotFound;
    }
    Spot target;
    if (const std::uint16_t e = locate(m_root, to, target); e != err::kNone) {
        return e;
    }
    // No parent means one of the paths is the root. A target that exists is refused, and that
    // includes renaming an entry to its own name.
    if (!source.parent || !target.parent || target.node) {
        return err::kAccessDenied;
    }
    // `to` starting with all of `from` and being longer means it lies inside the folder: moving A
    // to A\B would cut A off from the root and leave it holding itself.
    if (source.node->folder && to.size() > from.size() &&
        std::equal(from.begin(), from.end(), to.begin())) {
        return err::kAccessDenied; // a folder into itself
    }
    // Only the link moves. The node keeps its contents, time and bits, and files open on it go on
    // working.
    target.parent->children[to.back()] = source.node;
    source.parent->children.erase(from.back());
    return err::kNone;
}

std::uint16_t MemoryHost::make_folder(const Path& path) {
    Spot spot;
    if (const std::uint16_t e = locate(m_root, path, spot); e != err::kNone) {
        return e;
    }
    // The root and any existing entry, file or folder, give the same error.
    if (!spot.parent || spot.node) {
        return err::kAccessDenied;
    }
    spot.parent->children[path.back()] = make_node(true);
    return err::kNone;
}

std::uint16_t MemoryHost::remove_folder(const Path& path) {
    Spot spot;
    if (const std::uint16_t e = locate(m_root, path, spot); e != err::kNone) {
        return e;
    }
    // A missing name and a file both count as a path not found; kAccessDenied is left for the root
    // and for folders that still hold something.
    if (!spot.node || !spot.node->folder) {
        return err::kPathNotFound;
    }
    if (!spot.parent || !spot.node->children.empty()) {
        return err::kAccessDenied;
    }
    spot.parent->children.erase(path.back());
    return err::kNone;
}

std::uint16_t MemoryHost::set_attributes(const Path& path, std::uint8_t attributes) {
    Spot spot;
    if (const std::uint16_t e = locate(m_root, path, spot); e != err::kNone) {
        return e;
    }
    if (!spot.node) {
        return err::kFileNotFound;
    }
    // Replaces the bits as a whole and leaves the time alone. Folders, the root among them, are
    // accepted too.
    spot.node->bits = static_cast<std::uint8_t>(attributes & kKeptBits);
    return err::kNone;
}

std::uint32_t MemoryHost::used_clusters(std::uint32_t cluster_bytes) {
    // The zero test protects the division in clusters_in.
    return cluster_bytes == 0 ? 0 : clusters_in(*m_root, cluster_bytes);
}

// Each drive gets the full capacity and a count of its own, so filling one leaves the others their
// room.
Drives memory_drives(std::uint64_t capacity) {
    Drives drives;
    for (const char letter : {'A', 'D', 'I', 'J'}) {
        drives[letter] = std::make_unique<MemoryHost>(capacity);
    }
    return drives;
}

} // namespace terminal::dos
