/*
 * Keeps the bytes of recently used folders in memory and in step with the image. find() and keep()
 * put a folder at the front of a list, and keep() drops from the back until count and bytes are
 * within their limits. A second map leads from a cluster to the folder that holds it, so written()
 * can lay a write to the image over the kept bytes; they stay right only if it hears of each such
 * write. Folder copies share their bytes until own() is called on one of them.
 */
#include "fat/private/folder_cache.h"

#include <algorithm>
#include <cstring>

namespace terminal::fat {

const std::vector<std::uint8_t>& Folder::bytes() const {
    static const std::vector<std::uint8_t> no_bytes;
    return m_data ? m_data->bytes : no_bytes;
}

// Gives bytes that may be changed without other holders seeing it. Shared bytes are copied without
// the name index, which stays with the old ones; unshared bytes lose theirs, as it would no longer
// match.
std::vector<std::uint8_t>& Folder::own() {
    if (!m_data) {
        m_data = std::make_shared<Data>();
    } else if (m_data.use_count() > 1) {
        auto copy = std::make_shared<Data>();
        copy->bytes = m_data->bytes;
        m_data = std::move(copy);
    } else {
        m_data->index.reset(); // about to change
    }
    return m_data->bytes;
}

void Folder::set_index(std::unique_ptr<NameIndex> index) const {
    if (m_data) {
        m_data->index = std::move(index);
    }
}

// `clusters` is the chain as it is now; a kept folder with another chain is stale.
bool FolderCache::find(std::uint32_t cluster, const std::vector<std::uint32_t>& clusters,
                       Folder& out) {
    for (auto it = m_folders.begin(); it != m_folders.end(); ++it) {
        if (it->cluster != cluster) {
            continue;
        }
        if (it->clusters != clusters) {
            drop(it); // grown, cut or freed since: read again
            return false;
        }
        // Splicing moves the element without invalidating iterators, so those in m_clusters still
        // hold.
        m_folders.splice(m_folders.begin(), m_folders, it);
        out = *it;
        return true;
    }
    return false;
}

void FolderCache::keep(const Folder& folder) {
    const std::size_t bytes = folder.bytes().size();
    // Too big ever to fit; going on would empty the whole list for nothing.
    if (bytes > kMostBytes) {
        return;
    }
    for (auto it = m_folders.begin(); it != m_folders.end(); ++it) {
        if (it->cluster == folder.cluster) {
            drop(it);
            break;
        }
    }
    while (!m_folders.empty() &&
           (m_folders.size() >= kMostFolders || m_bytes + bytes > kMostBytes)) {
        drop(std::prev(m_folders.end()));
    }
    m_folders.push_front(folder);
    m_bytes += bytes;
    for (std::size_t i = 0; i < folder.clusters.size(); ++i) {
        m_clusters[folder.clusters[i]] = {m_folders.begin(), i};
    }
}

void FolderCache::drop(std::list<Folder>::iterator it) {
    for (const std::uint32_t c : it->clusters) {
        const auto at = m_clusters.find(c);
        // A folder kept later may have taken this cluster over; its mapping must survive.
        if (at != m_clusters.end() && at->second.first == it) {
            m_clusters.erase(at);
        }
    }
    // Has to come before the erase, which ends the folder's life.
    m_bytes -= it->bytes().size();
    m_folders.erase(it);
}

void FolderCache::clear() {
    m_folders.clear();
    m_clusters.clear();
    m_bytes = 0;
}

// Copies the part where the write and the kept range meet. For a range of 512 bytes at 1000 and a
// write of 100 at 1500, that is 12 bytes, going to `from` + 500.
void FolderCache::overlay(std::vector<std::uint8_t>& bytes, std::size_t from, std::uint64_t at,
                          std::size_t length, std::uint64_t offset, const std::uint8_t* data,
                          std::size_t count) {
    const std::uint64_t start = std::max(at, offset);
    const std::uint64_t end = std::min(at + length, offset + count);
    if (start < end) {
        std::memcpy(bytes.data() + from + (start - at), data + (start - offset),
                    static_cast<std::size_t>(end - start));
    }
}

void FolderCache::written(std::uint64_t offset, const void* buffer, std::size_t count, bool done) {
    if (m_folders.empty() || count == 0) {
        return;
    }
    if (!done) {
        clear(); // part of it may have reached the image
        return;
    }
    const auto* data = static_cast<const std::uint8_t*>(buffer);
    const std::uint64_t end = offset + count;
    // The root's fixed region.
    if (offset < m_g.root_offset + m_g.root_bytes && end > m_g.root_offset) {
        for (Folder& f : m_folders) {
            if (f.cluster == 0) {
                overlay(f.own(), 0, m_g.root_offset, f.bytes().size(), offset, data, count);
            }
        }
    }
    // The clusters of kept sub-folders.
    if (end <= m_g.data_offset || m_clusters.empty() || m_g.cluster_bytes == 0) {
        return;
    }
    // With data from 10000 and 2048-byte clusters, 200 bytes at 12000 touch n = 0 and 1. Data
    // clusters are numbered from 2, so these are clusters 2 and 3.
    const std::uint64_t first =
        (std::max(offset, m_g.data_offset) - m_g.data_offset) / m_g.cluster_bytes;
    const std::uint64_t last = (end - 1 - m_g.data_offset) / m_g.cluster_bytes;
    for (std::uint64_t n = first; n <= last; ++n) {
        const auto it = m_clusters.find(static_cast<std::uint32_t>(n + 2));
        if (it == m_clusters.end()) {
            continue;
        }
        Folder& f = *it->second.first;
        const std::size_t place = it->second.second;
        overlay(f.own(), place * m_g.cluster_bytes, m_g.cluster_offset(it->first),
                m_g.cluster_bytes, offset, data, count);
    }
}

} // namespace terminal::fat
