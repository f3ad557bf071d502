// Every DOS call of a registration or a synchronisation failing in turn,
// once and from then on, and the card losing power: the operation answers
// the code for what failed, leaves no file open, and the folder's document
// list still opens with every record it counted before.

#include "docstore/document_registration.h"
#include "docstore/info_files.h"
#include "docstore/sync.h"
#include "shell/tool_reset.h"
#include "store_fixture.h"
#include "watching_dos.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace docstore_test {
namespace {

using namespace docstore;
using terminal::DosCall;

using Names = std::vector<std::string>;
using Codes = std::set<std::uint16_t>;

constexpr std::uint16_t kInjected = 87; // no call of the store fails so by itself
// The marker handed to the watcher in the walks that use card_power_failure(), where no DosFault
// carries kInjected.
constexpr std::uint16_t kPowerFailure = 19 + 9;

// One store on a fresh folder, with the watcher between the store and DOS.
class Scene {
public:
    // Built from the bottom up: the folder, the machine on it, the watcher around the machine. The
    // watcher is then installed as the DOS in use, and the tool's state is reset last, with that
    // DOS already in place.
    Scene(char drive, std::uint16_t marker) : m_drive(drive) {
        m_base = test_support::fresh_folder("zv-docstore-fault", {"A", "D/SYS", "I", "J"});
        m_dos = std::make_unique<terminal::DosMachine>(m_base, m_settings, nullptr, nullptr);
        m_watch = std::make_unique<WatchingDos>(*m_dos, marker);
        platform::install_dos(m_watch.get());
        shell::reset_tool_state();
    }
    // Takes things down in reverse. The state is reset while a DOS is still installed, the watcher
    // is uninstalled before it is destroyed so that no pointer to it is left, and the machine
    // outlives the watcher that refers to it. With the error code, a folder that cannot be removed
    // does not throw out of the destructor.
    ~Scene() {
        shell::reset_tool_state();
        platform::install_dos(nullptr);
        m_watch.reset();
        m_dos.reset();
        std::error_code ec;
        fs::remove_all(m_base, ec);
    }
    terminal::DosMachine& dos() { return *m_dos; }
    const WatchingDos& watch() const { return *m_watch; }
    // The same folder as dos_folder(), but as a host path: for drive D it is D/DATA/MAIL under the
    // base, while the store is given D:\DATA\MAIL.
    fs::path folder() const { return m_base / std::string(1, m_drive) / "DATA" / "MAIL"; }
    std::string dos_folder() const { return std::string(1, m_drive) + ":\\DATA\\MAIL"; }
    void file(const std::string& name, const std::string& bytes = "x") {
        write_file(folder() / name, bytes);
    }

private:
    char m_drive;
    fs::path m_base;
    terminal::Settings m_settings;
    std::unique_ptr<terminal::DosMachine> m_dos;
    std::unique_ptr<WatchingDos> m_watch;
};

// What an operation may answer when the call that failed first was `call`
// on a path of this role.
using Expect = std::function<Codes(const std::string& call, const std::string& role)>;

// Sorts a failed call by what it was working on. The first match wins, and whatever is left counts
// as a document: D:\DATA\MAIL\B.UST ends like none of the names tested.
std::string role_of(const FailedCall& failed) {
    const std::string& p = failed.path;
    auto ends = [&p](const char* tail) {
        const std::size_t n = std::strlen(tail);
        // The length is compared first, as the subtraction would wrap for a path shorter than the
        // tail.
        return p.size() >= n && p.compare(p.size() - n, n, tail) == 0;
    };
    if (failed.call == "free_space") {
        return "space";
    }
    if (ends("DIRINFO.SYS")) {
        return "dirinfo";
    }
    if (ends("ADRINFO.SYS")) {
        return "adrinfo";
    }
    if (p.find('*') != std::string::npos) {
        return "search";
    }
    if (ends("\\MAIL") || ends("\\DATA")) {
        return "folder";
    }
    return "document";
}

// The answers every operation shares for the folder and its document list.
Codes list_codes(const std::string& call, const std::string& role) {
    if (role == "folder") {
        return {store_code::kMissing, store_code::kNoDataFolder};
    }
    if (role != "dirinfo") {
        // An empty set allows no answer at all. walk() takes it as the set to check against, so a
        // failed call that an operation did not foresee fails the test, whatever was answered.
        return {};
    }
    if (call == "get_attributes" || call == "open" || call == "read") {
        return {store_code::kReadFailed};
    }
    if (call == "seek" || call == "set_length") {
        // Both codes are allowed, since these calls can belong to reading the list or to changing
        // it.
        return {store_code::kReadFailed, store_code::kWriteFailed};
    }
    if (call == "write") {
        return {store_code::kWriteFailed};
    }
    if (call == "close") {
        return {store_code::kCloseFailed};
    }
    return {};
}

// One operation under test. walk() runs `setup` and `run` on a fresh Scene for every failing call
// it tries, so neither may count on anything left from the round before. `expect` then judges the
// answer.
struct Operation {
    const char* name;
    std::function<void(Scene&)> setup;
    std::function<std::uint16_t(Scene&)> run;
    Expect expect;
    Names kept; // counted records whose files stay: they must survive any failure
};

Operation add_operation() {
    Operation op;
    op.name = "add_document";
    // NEW.LZH is left out: after a failure its record may be there or not. The two counted before
    // must be.
    op.kept = {"A.TXT", "B.UST"};
    op.setup = [](Scene& s) {
        s.file("A.TXT");
        s.file("B.UST");
        s.file("NEW.LZH");
        write_file(s.folder() / "DIRINFO.SYS", dirinfo({"A.TXT", "B.UST"}));
    };
    op.run = [](Scene& s) {
        DocumentRecord r;
        std::strcpy(r.name, "NEW.LZH");
        std::strcpy(r.title, "Archive");
        return add_document(s.dos_folder().c_str(), &r);
    };
    op.expect = [](const std::string& call, const std::string& role) {
        if (role == "space") {
            // The failure may be answered with an error or do no harm. As the set is more than kOk
            // alone, walk() still takes it as the one that decides.
            return Codes{store_code::kNoClusterSize, store_code::kNoSpace, store_code::kOk};
        }
        return list_codes(call, role);
    };
    return op;
}

Operation update_operation() {
    Operation op;
    op.name = "update_documents";
    // The two requests cover both ways of an update: B.UST has a record and a title inside its
    // file to change, NEW.LZH has no record yet and is appended.
    op.kept = {"A.TXT", "B.UST"};
    op.setup = [](Scene& s) {
        s.file("A.TXT");
        s.file("B.UST", std::string(60, '.'));
        s.file("NEW.LZH");
        write_file(s.folder() / "DIRINFO.SYS",
                   header("AFCH", 2) + doc_record("A.TXT") + doc_record("B.UST", "Old"));
    };
    op.run = [](Scene& s) {
        // The requests hold pointers to these modifiable buffers. They are filled again on every
        // run, because the store upper-cases names in place.
        static char b[13];
        static char n[13];
        std::strcpy(b, "B.UST");
        std::strcpy(n, "NEW.LZH");
        DocumentRequest requests[2];
        requests[0].name = b;
        requests[0].title = "New title";
        requests[0].hidden = kKeepHidden;
        requests[0].level = kKeepByte;
        requests[0].mark = kKeepByte;
        requests[1] = requests[0];
        requests[1].name = n;
        // No title is given for the new record, so the only document whose embedded title is to be
        // written is B.UST.
        requests[1].title = nullptr;
        return update_documents(s.dos_folder().c_str(), 2, requests);
    };
    op.expect = [](const std::string& call, const std::string& role) {
        if (role == "document") {
            // The document whose embedded title is written.
            if (call == "open") {
                return Codes{store_code::kMissing};
            }
            if (call == "seek" || call == "write") {
                return Codes{store_code::kWriteFailed};
            }
            if (call == "close") {
                return Codes{store_code::kCloseFailed};
            }
            if (call == "set_file_time") {
                return Codes{store_code::kOk}; // the title is in; only its date moved
            }
        }
        return list_codes(call, role);
    };
    return op;
}

Operation sync_operation() {
    Operation op;
    op.name = "sync_documents";
    // GONE.TXT is in the list but has no file, so a synchronisation may drop it and it is not
    // among the kept ones.
    op.kept = {"A.TXT", "B.UST"};
    // The folder and its lists disagree in several ways: GONE.TXT is listed without a file,
    // NEW.UST is a file without a record, G.ADR belongs to the missing GONE.TXT, and no entry
    // names Z.ADR.
    op.setup = [](Scene& s) {
        s.file("A.TXT");
        s.file("B.UST");
        // The title starts at byte 12, where UST documents carry it.
        s.file("NEW.UST", std::string(12, ' ') + "Embedded" + std::string(30, '\0'));
        s.file("A.ADR");
        s.file("G.ADR");
        s.file("Z.ADR");
        write_file(s.folder() / "DIRINFO.SYS", dirinfo({"A.TXT", "GONE.TXT", "B.UST"}));
        write_file(s.folder() / "ADRINFO.SYS", header("AFCR", 2) +
                                                   address_record("A.TXT", "A.ADR") +
                                                   address_record("GONE.TXT", "G.ADR"));
    };
    op.run = [](Scene& s) { return sync_documents(s.dos_folder().c_str()); };
    op.expect = [](const std::string& call, const std::string& role) {
        if (role == "search") {
            return Codes{store_code::kReadFailed};
        }
        if (role == "document") {
            // Reading an embedded title falls back to the bracketed name;
            // a stale address file that stays is no loss.
            return Codes{store_code::kOk};
        }
        if (role == "adrinfo") {
            if (call == "get_attributes" || call == "open" || call == "read") {
                return Codes{store_code::kReadFailed};
            }
            if (call == "seek") {
                // Measuring the list when it opens, or moving in it later.
                return Codes{store_code::kReadFailed, store_code::kWriteFailed};
            }
            if (call == "close") {
                return Codes{store_code::kCloseFailed};
            }
            // Any other call on the address list, such as a write or a change of length, counts as
            // writing.
            return Codes{store_code::kWriteFailed};
        }
        return list_codes(call, role);
    };
    return op;
}

// Which call is to fail. `call` is the kind that is counted, or any kind, and `repeat` makes all
// later ones of that kind fail too instead of just one.
struct Walk {
    char drive;
    bool power_failure;
    DosCall call;
    bool repeat;
};

std::string describe(const Walk& w) {
    // Indexed by the value of DosCall, so the order must be that of the enumeration; a call added
    // there needs its name here.
    static const char* const kCalls[] = {"open", "create", "read",       "write",
                                         "seek", "close",  "set_length", "any"};
    return std::string(w.power_failure ? "card power failure on " : "fault on ") +
           kCalls[static_cast<int>(w.call)] + (w.repeat ? " from then on" : " once");
}

// Runs the operation again and again, failing its first call, then its second, and so on. The end
// comes by itself: if an operation makes 30 calls of the kind, the fault set for the 31st is never
// met, nothing fails, and that run must answer 0.
void walk(const Operation& op, const Walk& w) {
    for (std::uint32_t nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(op.name) + ", " + describe(w) + ", call " + std::to_string(nth));
        Scene scene(w.drive, w.power_failure ? kPowerFailure : kInjected);
        // The files are made before the fault is set, so that only calls of the operation are
        // counted.
        op.setup(scene);
        if (w.power_failure) {
            scene.dos().card_power_failure(w.call, nth, w.repeat);
        } else {
            terminal::DosFault fault;
            fault.call = w.call;
            fault.nth = nth;
            fault.repeat = w.repeat;
            fault.error = kInjected;
            scene.dos().inject_fault(fault);
        }
        const std::uint16_t result = op.run(scene);
        // The checks below open the list through the same DOS, so a repeated fault must be gone by
        // then.
        scene.dos().clear_faults();
        const std::vector<FailedCall>& failed = scene.watch().failures();
        // Nothing failed, so `nth` is past the last call of this kind and larger numbers would
        // change nothing.
        if (failed.empty()) {
            EXPECT_EQ(result, 0) << "with no call failing";
            return;
        }
        // The answer is that of the first failure that matters: a title
        // that falls back to the bracketed name does not.
        Codes allowed{store_code::kOk};
        // Failures whose set is just kOk are passed over. In a synchronisation, a failed read of
        // NEW.UST followed by one of DIRINFO.SYS gives kReadFailed, from the second. If all are
        // passed over, only kOk is allowed.
        for (const FailedCall& f : failed) {
            const Codes codes = op.expect(f.call, role_of(f));
            if (codes != Codes{store_code::kOk}) {
                SCOPED_TRACE(f.call + " " + f.path + " (" + role_of(f) + ")");
                allowed = codes;
                break;
            }
        }
        SCOPED_TRACE(failed.front().call + " " + failed.front().path + " failed first");
        EXPECT_TRUE(allowed.count(result) == 1) << "answered " << result;
        // DOS keeps the handle of a close that fails, so only a close that
        // fails for good leaves a file open.
        if (!(w.repeat && (w.call == DosCall::Close || w.call == DosCall::Any))) {
            EXPECT_EQ(scene.dos().open_file_count(), 0U);
        }
        platform::FileHandle file = 0;
        std::uint32_t count = 0;
        // The store itself has to accept the list after the failure. The count it reports must
        // then match the records found in the file, so neither a half-written record nor a count
        // raised too early goes unnoticed.
        ASSERT_EQ(open_info_file(scene.dos_folder().c_str(), &file, &count), 0);
        close_guarded(file);
        const Names names = record_names(read_file(scene.folder() / "DIRINFO.SYS"));
        EXPECT_EQ(names.size(), count);
        for (const std::string& kept : op.kept) {
            EXPECT_NE(std::find(names.begin(), names.end(), kept), names.end()) << kept;
        }
        // Stops a walk in which something still fails at call 400, which would otherwise go on
        // without end.
        ASSERT_LT(nth, 400U) << "the walk does not end";
    }
}

// The parameter is an index for operation(), so each test below runs once for each of the three
// operations.
class FaultWalk : public ::testing::TestWithParam<int> {};

Operation operation(int index) {
    switch (index) {
    case 0:
        return add_operation();
    case 1:
        return update_operation();
    default:
        return sync_operation();
    }
}

TEST_P(FaultWalk, EveryCallFailingOnceOrFromThenOn) {
    const Operation op = operation(GetParam());
    // One pass over all calls, each failing once, shows how the operation recovers when the calls
    // after it work again. The loop below then lets each kind fail for good, so that closing and
    // tidying up can fail as well.
    walk(op, {'D', false, DosCall::Any, false});
    for (DosCall call : {DosCall::Open, DosCall::Create, DosCall::Read, DosCall::Write,
                         DosCall::Seek, DosCall::Close, DosCall::SetLength}) {
        walk(op, {'D', false, call, true});
    }
}

TEST_P(FaultWalk, TheCardLosingPower) {
    const Operation op = operation(GetParam());
    // The folder is on drive A this time, and the failures come from card_power_failure() instead
    // of an injected fault.
    walk(op, {'A', true, DosCall::Any, false});
    for (DosCall call : {DosCall::Open, DosCall::Read, DosCall::Write, DosCall::Seek,
                         DosCall::Close, DosCall::SetLength}) {
        walk(op, {'A', true, call, true});
    }
}

// The names follow the order in operation() and must change with it. GoogleTest accepts only
// letters, digits and underscores in them, so the names in Operation are not used as a matter of
// course.
INSTANTIATE_TEST_SUITE_P(Operations, FaultWalk, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return std::string(row.param == 0   ? "AddDocument"
                                                : row.param == 1 ? "UpdateDocuments"
                                                                 : "SyncDocuments");
                         });

} // namespace
} // namespace docstore_test
