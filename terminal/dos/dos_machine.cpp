// The machine itself: its drives, the first process with the console on
// handles 0-2, the test controls, the memory arena, interrupt vectors,
// environment and exec of the built-in programs.

#include "common/ascii.h"
#include "dos/name_rules.h"
#include "dos/private/state.h"
#include "platform/sjis.h"
#include "text/cp932.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace terminal {

using platform::FileHandle;
namespace err = platform::dos_error;

namespace {

// Also the capacity reserved for the process list, so adding a child within this limit never moves
// the processes already there.
constexpr std::size_t kMaxProcesses = 16;
constexpr std::size_t kMarkerBytes = 80;

// Clearing bit 0x20 folds lower case to upper: 'd' is 0x64, becomes 0x44 and gives 3. Characters
// that are not letters can land below 0 or above 25 ('1' gives -48), so callers taking a letter
// from outside check the range.
int drive_index(char letter) {
    return (letter & ~0x20) - 'A';
}

} // namespace

namespace {

// The four hosts share one store, which is how a single switch in it reaches them all.
dos::Drives folder_drives(const std::filesystem::path& store_root,
                          const std::shared_ptr<dos::FolderStore>& store) {
    dos::Drives drives;
    for (const char letter : {'A', 'D', 'I', 'J'}) {
        drives[letter] =
            std::make_unique<dos::FolderHost>(letter, store_root / std::string(1, letter), store);
    }
    return drives;
}

} // namespace

// Delegates with no drives first, which sets up geometry, console and arena, and then attaches a
// host to each letter. Until that happens the drives count as absent.
DosMachine::DosMachine(std::filesystem::path store_root, const Settings& settings,
                       const ProgramRegistry* programs, EventLog* events, dos::Drives own)
    : DosMachine(dos::Drives{}, settings, programs, events) {
    State& s = *m_state;
    s.folder_store = std::make_shared<dos::FolderStore>();
    for (auto& [letter, host] : folder_drives(store_root, s.folder_store)) {
        // A null entry in `own` does not displace the folder, and entries for letters other than
        // these four are ignored.
        if (const auto it = own.find(letter); it != own.end() && it->second) {
            host = std::move(it->second);
        }
        Drive& d = s.drives[static_cast<std::size_t>(drive_index(letter))];
        d.exists = true;
        d.host = std::move(host);
    }
}

DosMachine::DosMachine(dos::Drives drives, const Settings& settings,
                       const ProgramRegistry* programs, EventLog* events)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.settings = settings;
    s.programs = programs;
    s.events = events;
    s.card = settings.card;
    for (const char letter : {'A', 'D', 'I', 'J'}) {
        Drive& d = s.drives[static_cast<std::size_t>(drive_index(letter))];
        // The settings must know all four letters. Geometry is stored even for a drive without a
        // host, because the folder constructor attaches its hosts afterwards.
        d.geometry = *settings.drive(letter);
        const auto it = drives.find(letter);
        if (it != drives.end() && it->second) {
            d.exists = true;
            d.host = std::move(it->second);
        }
    }
    s.processes.reserve(kMaxProcesses);
    s.processes.emplace_back();
    // The three standard handles refer to one open file, not to three separate ones.
    const FileRef console = s.make_file(OpenFile::Kind::Console);
    for (FileHandle h : {platform::kStdIn, platform::kStdOut, platform::kStdErr}) {
        s.process().handles[h] = console;
    }
    // A paragraph is 16 bytes, so 655360 bytes make 40960 paragraphs.
    s.arena_paragraphs = settings.memory_bytes / 16U;
    // Allocated in units of max_align_t for alignment. The division rounds down; the extra unit
    // covers the remainder and keeps the request above zero when no memory is configured.
    s.arena.reset(static_cast<std::max_align_t*>(std::calloc(
        static_cast<std::size_t>(s.arena_paragraphs) * 16U / sizeof(std::max_align_t) + 1U,
        sizeof(std::max_align_t))));
    if (!s.arena) {
        throw std::bad_alloc();
    }
    // Names are kept in upper case because the lookup upper-cases what it is asked for. The
    // setting is UTF-8 and programs expect Shift-JIS.
    s.environment["COMSPEC"] = platform::to_sjis(std::u8string_view(
        reinterpret_cast<const char8_t*>(settings.comspec.data()), settings.comspec.size()));
}

DosMachine::~DosMachine() = default;

void DosMachine::set_card_state(CardState state) {
    m_state->card = state;
}

CardState DosMachine::card_state() const {
    return m_state->card;
}

bool DosMachine::card_access_mode() const {
    return m_state->card_access_mode;
}

void DosMachine::inject_fault(const DosFault& fault) {
    m_state->faults.push_back(FaultSlot{fault, 0});
}

void DosMachine::card_power_failure(DosCall call, std::uint32_t nth, bool repeat) {
    DosFault f;
    f.call = call;
    f.nth = nth;
    f.repeat = repeat;
    f.critical = 9;
    // The code the call returns is the critical code moved up by 19, so 9 becomes 28.
    f.error = static_cast<std::uint16_t>(19 + 9);
    f.drive = 'A';
    inject_fault(f);
}

void DosMachine::clear_faults() {
    m_state->faults.clear();
}

// The cap is absolute, not a count of free clusters: with 120 used and 5 to leave it is 125. Later
// writes then use up the 5, and deleting files gives room back. The drive must exist, since
// counting its used clusters asks the host.
void DosMachine::fill_drive(char letter, std::uint16_t leave_clusters) {
    const int d = drive_index(letter);
    if (d < 0 || d >= 26 || !m_state->drives[static_cast<std::size_t>(d)].exists) {
        return;
    }
    m_state->drives[static_cast<std::size_t>(d)].cluster_cap =
        m_state->used_clusters(d) + leave_clusters;
}

void DosMachine::unfill_drive(char letter) {
    const int d = drive_index(letter);
    if (d >= 0 && d < 26) {
        m_state->drives[static_cast<std::size_t>(d)].cluster_cap.reset();
    }
}

void DosMachine::refuse_writes(bool on) {
    m_state->writes_refused = on;
}

void DosMachine::exhaust_memory(bool on) {
    m_state->memory_exhausted = on;
}

// Does nothing on a machine built from given hosts, which has no folder store.
void DosMachine::force_attribute_fallback(bool on) {
    if (m_state->folder_store) {
        m_state->folder_store->attribute_fallback = on;
    }
}

// The machine keeps ownership; the pointer is null for a letter out of range or a drive without a
// host.
dos::Host* DosMachine::drive_host(char letter) const {
    const int d = drive_index(letter);
    return d >= 0 && d < 26 ? m_state->drives[static_cast<std::size_t>(d)].host.get() : nullptr;
}

const std::vector<BlockRequest>& DosMachine::block_requests() const {
    return m_state->block_requests;
}

std::uint32_t DosMachine::disk_resets() const {
    return m_state->disk_resets;
}

void DosMachine::set_path_observer(std::function<void(const PathCall&)> observer) {
    m_state->observer = std::move(observer);
}

std::filesystem::path DosMachine::host_path(std::string_view dos_path) const {
    const State& s = *m_state;
    // The parser takes a terminated string, which a view does not promise.
    const std::string text(dos_path);
    DosPath p;
    if (s.parse(text.c_str(), p, false) != err::kNone) {
        return {};
    }
    return s.host(p.drive).host_path(p.parts);
}

std::uint32_t DosMachine::open_file_count() const {
    return m_state->live_files;
}

// Memory blocks: first fit in one arena, as DOS's chain of blocks.

std::uint16_t DosMachine::allocate(std::uint16_t paragraphs, void*& block) {
    State& s = *m_state;
    // Cleared first, so the caller gets null on every failure.
    block = nullptr;
    if (s.memory_exhausted) {
        return err::kInsufficientMemory;
    }
    // A request for 0 takes one paragraph, so no two blocks can share a start, which is their key
    // in the map.
    const std::uint32_t n = std::max<std::uint32_t>(paragraphs, 1);
    std::uint32_t start = 0;
    bool found = false;
    // Blocks are visited by address and `start` is the end of the one before, so `at - start` is
    // the gap between them. With blocks at 0 (4 long) and 10, a request for 5 finds no gap at 0,
    // moves to 4 and fits in the 6 free there.
    for (const auto& [at, b] : s.blocks) {
        if (at - start >= n) {
            found = true;
            break;
        }
        start = at + b.paragraphs;
    }
    // No gap was large enough, so try the space after the last block. Comparing with `start` first
    // keeps the unsigned subtraction from wrapping.
    if (!found && s.arena_paragraphs >= start && s.arena_paragraphs - start >= n) {
        found = true;
    }
    if (!found) {
        return err::kInsufficientMemory;
    }
    // The owner is the depth of the running process, by which exec releases what a child leaves
    // behind.
    s.blocks[start] = Block{n, s.processes.size() - 1};
    auto* base = reinterpret_cast<std::byte*>(s.arena.get());
    // A freed range may be handed out again, so the zeros from the first allocation cannot be
    // relied on.
    std::memset(base + static_cast<std::size_t>(start) * 16U, 0, static_cast<std::size_t>(n) * 16U);
    block = base + static_cast<std::size_t>(start) * 16U;
    return err::kNone;
}

namespace {

// Finds a block only by its exact start. Null, an address outside the arena, one off a 16-byte
// boundary or one inside a block gives end(), which callers report as an invalid block.
std::map<std::uint32_t, Block>::iterator find_block(DosMachine::State& s, void* block) {
    auto* base = reinterpret_cast<std::byte*>(s.arena.get());
    auto* p = static_cast<std::byte*>(block);
    const std::size_t arena_bytes = static_cast<std::size_t>(s.arena_paragraphs) * 16U;
    if (p == nullptr || p < base || p >= base + arena_bytes) {
        return s.blocks.end();
    }
    const auto offset = static_cast<std::size_t>(p - base);
    if (offset % 16U != 0) {
        return s.blocks.end();
    }
    return s.blocks.find(static_cast<std::uint32_t>(offset / 16U));
}

} // namespace

std::uint16_t DosMachine::free(void* block) {
    State& s = *m_state;
    const auto it = find_block(s, block);
    if (it == s.blocks.end()) {
        return err::kInvalidBlock;
    }
    s.blocks.erase(it);
    return err::kNone;
}

// Shrinking succeeds even while memory is set as exhausted. A block at 4 with its neighbour at 12
// can grow to 8 paragraphs but not 9, and a refused request leaves it as it was.
std::uint16_t DosMachine::resize(void* block, std::uint16_t paragraphs) {
    State& s = *m_state;
    const auto it = find_block(s, block);
    if (it == s.blocks.end()) {
        return err::kInvalidBlock;
    }
    const std::uint32_t n = std::max<std::uint32_t>(paragraphs, 1);
    const std::uint32_t old = it->second.paragraphs;
    if (n > old) {
        const auto next = std::next(it);
        const std::uint32_t limit = next == s.blocks.end() ? s.arena_paragraphs : next->first;
        if (s.memory_exhausted || it->first + n > limit) {
            return err::kInsufficientMemory; // a block grows only in place
        }
        // Only the added paragraphs are cleared; the old contents stay.
        std::memset(static_cast<std::byte*>(block) + static_cast<std::size_t>(old) * 16U, 0,
                    static_cast<std::size_t>(n - old) * 16U);
    }
    it->second.paragraphs = n;
    return err::kNone;
}

// Interrupt vectors.

platform::InterruptHandler DosMachine::get_vector(std::uint8_t number) {
    return m_state->vectors[number];
}

void DosMachine::set_vector(std::uint8_t number, platform::InterruptHandler handler) {
    m_state->vectors[number] = handler;
}

void DosMachine::raise_interrupt(std::uint8_t number, platform::Registers& regs) {
    // With no handler set, the registers come back unchanged.
    if (const platform::InterruptHandler handler = m_state->vectors[number]) {
        handler(regs);
    }
}

// Environment and programs.

const char* DosMachine::environment(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    // Makes the lookup ignore case. The returned pointer is into the stored value, so it lasts
    // only while that entry is unchanged.
    const auto it = m_state->environment.find(sjis_upper(name));
    return it == m_state->environment.end() ? nullptr : it->second.c_str();
}

std::uint16_t DosMachine::exec(const char* program, const char* command_tail,
                               std::uint16_t& exit_code) {
    State& s = *m_state;
    exit_code = 0;
    if (program == nullptr) {
        return err::kFileNotFound;
    }
    if (s.writes_refused) {
        return err::kAccessDenied;
    }
    FileHandle file = 0;
    const std::uint16_t opened = open(program, platform::open_mode::kRead, file);
    if (opened == err::kFileNotFound || opened == err::kPathNotFound) {
        return err::kFileNotFound;
    }
    if (opened != err::kNone) {
        return opened;
    }
    char bytes[kMarkerBytes];
    std::uint16_t got = 0;
    const std::uint16_t read_error = read(file, bytes, sizeof(bytes), got);
    close(file);
    if (read_error != err::kNone) {
        return read_error;
    }
    const std::optional<std::string> name = parse_marker(std::string_view(bytes, got));
    const ProgramEntry entry = name && s.programs != nullptr ? s.programs->find(*name) : nullptr;
    if (entry == nullptr) {
        return err::kBadFormat;
    }
    if (s.memory_exhausted || s.processes.size() >= kMaxProcesses) {
        return err::kInsufficientMemory;
    }
    // The child starts with its parent's handles; its own go when it ends.
    s.processes.push_back(s.process());
    const std::size_t depth = s.processes.size() - 1;
    ProgramRun run{*this, sjis_upper(program), command_tail != nullptr ? command_tail : ""};
    std::uint8_t code = 0;
    try {
        code = entry(run);
    } catch (...) {
        code = 0xFF; // nothing of the terminal's may throw into the tool
    }
    for (auto it = s.blocks.begin(); it != s.blocks.end();) {
        it = it->second.owner >= depth ? s.blocks.erase(it) : std::next(it);
    }
    s.processes.pop_back();
    if (s.events != nullptr) {
        const std::string path = cp932_to_utf8(run.program_path).value_or(run.program_path);
        s.events->record(
            Event{"program_exit", {{"program", path}, {"code", static_cast<std::int64_t>(code)}}});
    }
    exit_code = code;
    return err::kNone;
}

} // namespace terminal
