// Feeds bytes to the document store as its information files and the
// tool-menu file, on the terminal's DOS with its drives in memory, and runs
// the store's operations over them. Whatever the bytes, no operation may
// overrun a block, leave a file open, or list more than 500 elements.
//
// Input: one byte of choices, then DIRINFO.SYS, DATAINFO.SYS, ADRINFO.SYS
// and FIL_TOOL.SYS, each as a little-endian u16 length and its bytes; the
// rest is the listing's filter text.

#include "docstore/document_registration.h"
#include "docstore/info_files.h"
#include "docstore/listing.h"
#include "docstore/store.h"
#include "docstore/sync.h"
#include "docstore/tool_menu.h"
#include "storage/far_memory.h"
#include "support/require.h"
#include "support/temp_terminal.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct Terminal : fuzz_support::TempTerminal {
    Terminal() : TempTerminal({"A", "D/SYS", "D/DATA/MAIL", "D/DATA/OTHER"}) {}
};

using fuzz_support::require;

// Takes the next length-prefixed part of the input.
struct Input {
    const std::uint8_t* data;
    std::size_t size;

    std::size_t take(const std::uint8_t*& part) {
        std::size_t n = 0;
        if (size >= 2) {
            n = static_cast<std::size_t>(data[0] | (data[1] << 8));
            data += 2;
            size -= 2;
        } else {
            size = 0;
        }
        n = n < size ? n : size;
        part = data;
        data += n;
        size -= n;
        return n;
    }
};

void check_listings(const std::string& filter, std::uint8_t choices) {
    std::uint16_t count = 0;
    docstore::FolderRecord* folders = nullptr;
    if (docstore::list_folders(docstore::kMainUnit, &count, &folders) == 0) {
        require(count <= docstore::kMaxRecords && (count == 0) == (folders == nullptr));
        for (std::uint16_t i = 0; i < count; ++i) {
            require(std::memchr(folders[i].name, '\0', sizeof folders[i].name) != nullptr);
        }
        if (count > 0) {
            std::uint16_t indexes[docstore::kMaxRecords];
            for (std::uint16_t i = 0; i < count; ++i) {
                indexes[i] = i;
            }
            docstore::FolderOrder order{count, indexes, folders};
            docstore::order_folders(&order, choices & 1U);
        }
    }
    storage::release_far_block(&folders);

    docstore::DocumentEntry* entries = nullptr;
    const char* text = (choices & 2U) != 0 ? filter.c_str() : nullptr;
    if (docstore::list_documents("D:\\DATA\\MAIL", text, &count, &entries, choices & 4U) == 0) {
        require(count <= docstore::kMaxRecords && (count == 0) == (entries == nullptr));
        for (std::uint16_t i = 0; i < count; ++i) {
            require(std::memchr(entries[i].record.name, '\0', 13) != nullptr);
            require(entries[i].record.hidden <= 1 && entries[i].record.level <= 3);
        }
    }
    storage::release_far_block(&entries);
}

void register_documents() {
    docstore::DocumentRecord record;
    std::strcpy(record.name, "NEW.LZH");
    std::strcpy(record.title, "Archive");
    docstore::add_document("D:\\DATA\\MAIL", &record);

    char a[] = "a.ust";
    char b[] = "B.TXT";
    docstore::DocumentRequest requests[2];
    requests[0].name = a;
    requests[0].title = "A new title for the letter, long";
    requests[0].hidden = docstore::kKeepHidden;
    requests[0].level = docstore::kKeepByte;
    requests[0].mark = docstore::kKeepByte;
    requests[1] = requests[0];
    requests[1].name = b;
    requests[1].title = nullptr;
    docstore::update_documents("D:\\DATA\\MAIL", 2, requests);
}

void edit_tool_menu() {
    docstore::ToolMenuEntry entry;
    entry.kind = 1;
    std::strcpy(entry.module_path, "D:\\DATA\\ZORVELT\\ZORVELT.EXE");
    docstore::find_tool_entry(entry.module_path, 1);
    docstore::add_tool_entry(&entry);
    entry.kind = 2;
    docstore::add_tool_entry(&entry);
    docstore::remove_tool_entry(entry.module_path, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Terminal terminal;
    if (size == 0) {
        return 0;
    }
    const std::uint8_t choices = data[0];
    Input input{data + 1, size - 1};
    const char* files[] = {"D/DATA/MAIL/DIRINFO.SYS", "D/DATA/DATAINFO.SYS",
                           "D/DATA/MAIL/ADRINFO.SYS", "D/SYS/FIL_TOOL.SYS"};
    for (const char* file : files) {
        const std::uint8_t* part = nullptr;
        const std::size_t n = input.take(part);
        if (n == 0) {
            // An empty part stands for a missing file.
            terminal.remove(file);
        } else {
            terminal.put(file, part, n);
        }
    }
    const std::string filter(reinterpret_cast<const char*>(input.data),
                             input.size < 40 ? input.size : 40);
    // The documents the lists may name, fresh each time.
    terminal.put("D/DATA/MAIL/A.UST", std::string(12, ' ') + "Letter" + std::string(30, '\0'));
    terminal.put("D/DATA/MAIL/B.TXT", "text");
    terminal.put("D/DATA/MAIL/M.MEM", "\1memo");
    terminal.put("D/DATA/MAIL/X.ADR", "address");

    docstore::reset_store_state();
    docstore::init_store();
    check_listings(filter, choices);
    if ((choices & 8U) != 0) {
        register_documents();
    }
    if ((choices & 16U) != 0) {
        docstore::sync_documents("D:\\DATA\\MAIL");
        docstore::sync_folders(docstore::kMainUnit);
    }
    if ((choices & 32U) != 0) {
        edit_tool_menu();
    }
    check_listings(filter, choices);
    require(terminal.dos->open_file_count() == 0);
    return 0;
}
