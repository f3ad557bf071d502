// UUEX.EXE encodes one file to standard output (the batch redirects it into
// the archive). UUDX.EXE decodes a file into a folder under the name its
// begin line carries (classic or base64), reduced to its last element and
// made a DOS name; like every extraction it never replaces a file ("-O"
// changes nothing). "-V" lists the files an encoded text holds and "-T"
// tests that it decodes, each file with what decoding would make of it in
// the folder (writing nothing).

#include "archivers/archivers.h"
#include "archivers/console.h"
#include "archivers/dos_io.h"
#include "archivers/member_names.h"
#include "archivers/private/charset.h"
#include "archivers/private/command_tail.h"
#include "archivers/private/forecast.h"
#include "archivers/private/heap.h"
#include "archivers/private/landing.h"
#include "archivers/private/zip_names.h"
#include "archivers/uucode.h"
#include "common/ascii.h"
#include "lh5/crc16.h"
#include "platform/sjis.h"

namespace terminal {

namespace {

using namespace archivers;
namespace err = platform::dos_error;

bool write_handle(platform::Dos& dos, platform::FileHandle handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(bytes.size(), 0xF000));
        std::uint16_t done = 0;
        if (dos.write(handle, bytes.data(), n, done) != err::kNone || done < n) {
            return false;
        }
        bytes.remove_prefix(done);
    }
    return true;
}

// A redirected output that could not be written whole is cut to nothing,
// so no half-encoded file is left to pass for a whole one.
void discard_output(platform::Dos& dos) {
    std::uint32_t at = 0;
    if (dos.seek(platform::kStdOut, 0, platform::seek_origin::kStart, at) == err::kNone) {
        dos.set_length(platform::kStdOut, 0);
    }
}

std::vector<std::string> operands_of(const std::string& tail) {
    std::vector<std::string> out;
    for (auto& w : split_words(tail)) {
        if (!is_option(w)) {
            out.push_back(std::move(w));
        }
    }
    return out;
}

std::string_view error_text(UuError e) {
    switch (e) {
    case UuError::NoBegin:
        return "no begin line";
    case UuError::NoName:
        return "begin line without a mode and a name";
    case UuError::BadLine:
        return "damaged line";
    case UuError::NoEnd:
        return "no end line (cut short?)";
    case UuError::None:
        break;
    }
    return "damaged";
}

} // namespace

std::uint8_t run_uuex(ProgramRun& run) {
    keep_freed_memory();
    // Standard output carries the encoded text, so the rows go to the
    // error handle, which stays on the console.
    Console console(run.dos, platform::kStdErr);
    const std::vector<std::string> operands = operands_of(run.command_tail);
    if (operands.empty()) {
        console.line("Usage: UUEX file > encoded");
        return 2;
    }
    // One encoded text holds one file: the first is encoded, and the user
    // hears which were not.
    for (std::size_t i = 1; i < operands.size(); ++i) {
        console.line("  " + operands[i] + ": not encoded (one file a run)");
    }
    std::vector<std::uint8_t> data;
    if (read_whole_file(run.dos, operands.front(), data) != err::kNone) {
        console.line("Cannot read " + operands.front() + "; nothing written");
        return 2;
    }
    const std::string name = sjis_upper(last_element(operands.front()));
    ProgressRow row(console, 'F', name, data.size());
    row.update(0);
    std::string text;
    uu_begin(text, name);
    constexpr std::size_t kChunk = kUuLineBytes * 1024;
    const std::span<const std::uint8_t> all(data);
    for (std::size_t at = 0; at < data.size(); at += kChunk) {
        uu_encode(all.subspan(at, std::min(kChunk, data.size() - at)), text);
        if (!write_handle(run.dos, platform::kStdOut, text)) {
            discard_output(run.dos);
            row.finish_frozen("write failed (disk full?)");
            return 1;
        }
        text.clear();
        row.update(at + std::min(kChunk, data.size() - at));
    }
    uu_end(text);
    if (!write_handle(run.dos, platform::kStdOut, text)) {
        discard_output(run.dos);
        row.finish_frozen("write failed (disk full?)");
        return 1;
    }
    row.finish_frozen(std::to_string(data.size()) + " bytes encoded");
    return 0;
}

namespace {

// The file among a place's tried names that holds `data`, as a decode
// finds it (none or one).
std::vector<std::string> files_holding(Landing& landing, const std::string& folder,
                                       const Landing::Place& place,
                                       const std::vector<std::uint8_t>& data) {
    std::vector<std::string> names;
    if (std::optional<std::string> same = landing.already_there(folder, place, data)) {
        names.push_back(std::move(*same));
    }
    return names;
}

// The rows of "-V" and "-T": the text was decoded whole, so both have read
// every line; the verdicts are those of a decode into `folder`.
std::uint8_t forecast_decode(platform::Dos& dos, Console& console, const std::string& folder,
                             const std::vector<UuFile>& files, ForecastMode mode) {
    Landing landing(dos);
    unsigned extracted = 0;
    unsigned renamed = 0;
    unsigned skipped = 0;
    unsigned refused = 0;
    const std::string ok = mode == ForecastMode::Test ? "OK" : "";
    console.line(forecast_heading());
    for (const auto& f : files) {
        const MemberPath path = map_file_name(f.name);
        std::string fate;
        if (path.verdict != NameVerdict::Ok) {
            ++refused;
            fate = "refused (" + std::string(verdict_text(path.verdict)) + ")";
        } else if (is_store_name(path.name)) {
            ++skipped;
            fate = "skipped (" + std::string(kStoreNameNote) + ")";
        } else {
            const Landing::Place place = landing.place(folder, path.name);
            if (place.name.empty()) {
                ++refused;
                fate = "refused (no free name is left for it)";
            } else if (const auto same =
                           landing.first_same(folder, place, f.data.size(), lh5::crc16(f.data),
                                              files_holding(landing, folder, place, f.data))) {
                ++skipped;
                fate = (ok.empty() ? "" : ok + ", ") + already_there_note(*same, path.name);
            } else {
                ++extracted;
                fate = ok;
                if (place.taken || path.changed) {
                    renamed += place.taken ? 1U : 0U;
                    fate += (fate.empty() ? "as " : ", as ") + place.name +
                            (place.taken ? " (the name was taken)" : "");
                }
                landing.plan(folder, place.name, static_cast<std::uint32_t>(f.data.size()),
                             lh5::crc16(f.data));
            }
        }
        console.line(
            forecast_row(f.data.size(), std::nullopt, "uuencode", std::nullopt, f.name, fate));
    }
    std::string summary = "  " + std::to_string(files.size()) + " file(s)";
    if (mode == ForecastMode::Test) {
        summary += " tested, 0 bad";
    }
    summary += "; " + std::to_string(extracted) + " would be extracted";
    if (renamed != 0) {
        summary += ", " + std::to_string(renamed) + " of them under new names";
    }
    summary += ", " + std::to_string(skipped) + " skipped, " + std::to_string(refused) + " refused";
    console.line(summary);
    return mode == ForecastMode::Test && refused != 0 ? 1 : 0;
}

std::optional<ForecastMode> forecast_option(std::string_view tail) {
    std::optional<ForecastMode> mode;
    for (const auto& w : split_words(tail)) {
        if (is_option(w)) {
            const std::string o = sjis_upper(w);
            if (o.find('V') != std::string::npos) {
                mode = ForecastMode::List;
            }
            if (o.find('T') != std::string::npos) {
                mode = ForecastMode::Test;
            }
        }
    }
    return mode;
}

} // namespace

std::uint8_t run_uudx(ProgramRun& run) {
    keep_freed_memory();
    Console console(run.dos, platform::kStdOut);
    const std::vector<std::string> operands = operands_of(run.command_tail);
    const std::optional<ForecastMode> forecast = forecast_option(run.command_tail);
    if (operands.empty() || operands.size() > 2) {
        console.line("Usage: UUDX [-O|-V|-T] [folder] encoded");
        return 2;
    }
    const std::string folder = operands.size() == 2 ? folder_path(operands[0]) : ".";
    const std::string& source = operands.back();
    std::vector<std::uint8_t> bytes;
    if (read_whole_file(run.dos, source, bytes) != err::kNone) {
        console.line("Cannot read " + source);
        return 2;
    }
    std::vector<UuFile> files;
    std::size_t line = 0;
    const UuError e = uu_decode(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), files, &line);
    if (e != UuError::None) {
        const std::string where = line == 0               ? ""
                                  : e == UuError::BadLine ? " " + std::to_string(line)
                                                          : " (line " + std::to_string(line) + ")";
        console.line(source + ": " + std::string(error_text(e)) + where + "; nothing written");
        return 1;
    }
    if (forecast) {
        return forecast_decode(run.dos, console, folder, files, *forecast);
    }
    // The same rules as every extraction: the store's own names are never
    // written, a file already there is never replaced.
    Landing landing(run.dos);
    Tally tally;
    for (const auto& f : files) {
        std::string name = f.name;
        // A name written on a system that names files in UTF-8 (and that is
        // no Shift-JIS) becomes Shift-JIS, as a ZIP member's does; one that
        // Shift-JIS cannot write is not guessed at. Bytes valid as both stay
        // Shift-JIS: the device's own encoder wrote such names.
        if (!cp932_to_utf8(name) && is_valid_utf8(name)) {
            std::optional<std::string> sjis = utf8_to_cp932(name);
            if (!sjis) {
                console.line("  " +
                             platform::to_sjis(std::u8string_view(
                                 reinterpret_cast<const char8_t*>(name.data()), name.size())) +
                             ": skipped (the name has no Shift-JIS form)");
                ++tally.failed;
                continue;
            }
            name = std::move(*sjis);
        }
        const MemberPath path = map_file_name(name);
        if (path.verdict != NameVerdict::Ok) {
            console.line("  " + name + ": refused (" + std::string(verdict_text(path.verdict)) +
                         ")");
            ++tally.failed;
            continue;
        }
        if (is_store_name(path.name)) {
            ++tally.skipped;
            skip_row(console, path.name, std::string(kStoreNameNote) + ", skipped");
            continue;
        }
        if (path.changed) {
            console.line("  " + name + " -> " + path.name);
        }
        const Landing::Place place = landing.place(folder, path.name);
        if (place.name.empty()) {
            console.line("  " + name + ": refused (no free name is left for it)");
            ++tally.failed;
            continue;
        }
        ProgressRow row(console, 'M', path.name, f.data.size());
        row.update(0);
        if (const auto same = landing.already_there(folder, place, f.data)) {
            row.finish_melted(already_there_note(*same, path.name));
            tally.add(Outcome::Skipped, place);
            continue;
        }
        // The name is free: a failed write removes only what it made. The
        // file is written under a temporary name and then takes its own, so
        // a run that dies leaves no part of it under a name of the folder's.
        const std::string target = join_path(folder, place.name);
        const std::string temp = landing.temporary(folder, place.name);
        DosFile out(run.dos);
        // Each step says what failed.
        std::string why;
        if (temp.empty()) {
            why = "cannot create " + target + " (no free name for a temporary file)";
        } else if (const std::uint16_t r = out.create(temp); r != err::kNone) {
            why = "cannot create " + target + " (error " + std::to_string(r) + ")";
        } else if (out.write(f.data) != err::kNone) {
            why = "write failed (disk full?)";
        }
        if (const std::uint16_t r = out.close(); r != err::kNone && why.empty()) {
            why = "close failed (error " + std::to_string(r) + ")";
        }
        if (why.empty()) {
            if (const std::uint16_t r = run.dos.rename(temp.c_str(), target.c_str());
                r != err::kNone) {
                why = "cannot create " + target + " (error " + std::to_string(r) + ")";
            }
        }
        if (!why.empty()) {
            if (!temp.empty()) {
                run.dos.remove(temp.c_str());
            }
            row.finish_melted(why);
            tally.add(Outcome::Failed, place);
            continue;
        }
        landing.claim(folder, place.name, static_cast<std::uint32_t>(f.data.size()));
        row.finish_melted(std::to_string(f.data.size()) + " bytes  OK" + new_name_note(place));
        tally.add(Outcome::Written, place);
    }
    console.line(tally.summary("decoded"));
    return tally.failed == 0 ? 0 : 1;
}

} // namespace terminal
