/*
 * Describes a fresh store as lists of folders and of files with their bytes, and writes it to a
 * host folder. create_store_layout() checks that the root is fresh, makes the folders, then writes
 * terminal.conf and the files; the folders must come first because write_file() makes none. The
 * lists are separate functions so that a machine with its drives in memory can be filled from the
 * same content.
 */
#include "machine/store_layout.h"

#include "programs/program.h"

#include <array>
#include <fstream>
#include <system_error>
#include <vector>

namespace terminal {

namespace fs = std::filesystem;

namespace {

// Where the clock's settings sit in the settings area, and its size.
constexpr std::size_t kCityOffset = 0x4A8;
constexpr std::size_t kSettingsAreaBytes = 0x500;

// A record comes out at 41 bytes only if `code` has three characters and `difference` six (3 + 30
// + 6 + 2); city_record() adjusts the name alone.
struct City {
    const char* code;
    const char* name;
    const char* difference; // sign, hours, ':', minutes
};

// Differences from the home city, whose time the hardware clock keeps.
constexpr std::array kCities{
    City{"001", "TOKYO", "+00:00"},    City{"002", "SEOUL", "+00:00"},
    City{"003", "BEIJING", "-01:00"},  City{"004", "BANGKOK", "-02:00"},
    City{"005", "DELHI", "-03:30"},    City{"006", "LONDON", "-09:00"},
    City{"007", "NEW YORK", "-14:00"}, City{"008", "HONOLULU", "-19:00"},
};

// One 41-byte city record: code, 30-byte name, difference, CR LF.
std::string city_record(const City& city) {
    std::string record(city.code);
    std::string name(city.name);
    // Pads or cuts to exactly 30: "TOKYO" gets 25 blanks, and a longer name would lose its end.
    name.resize(30, ' ');
    record += name;
    record += city.difference;
    record += "\r\n";
    return record;
}

bool write_file(const fs::path& file, std::string_view bytes, std::string& error) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test also catches a failure in flushing the last bytes. A file that did
    // not open ends in the same error, since the stream is already in a failed state.
    out.close();
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

} // namespace

std::string settings_area_bytes() {
    std::string area(kSettingsAreaBytes, '\0');
    // Four bytes replace four, so the area keeps its length of 0x500.
    area.replace(kCityOffset, 4, "0010"); // city 001, no summer time
    return area;
}

// Records follow each other with no header or gap, so the eight cities take 8 x 41 = 328 bytes.
std::string city_table_bytes() {
    std::string table;
    for (const City& city : kCities) {
        table += city_record(city);
    }
    return table;
}

std::string user_city_table_bytes() {
    return city_record(City{"901", "MY TOWN", "+00:00"});
}

bool is_fresh_store_folder(const fs::path& root) {
    std::error_code ec;
    if (!fs::exists(root, ec)) {
        // If the path could not be examined, `ec` is set and the folder does not count as fresh.
        return !ec;
    }
    return fs::is_directory(root, ec) && fs::is_empty(root, ec) && !ec;
}

std::vector<std::string> store_folders() {
    return {"A/DATA", "D/DATA/ZORVELT", "D/SYS", "I/AP", "I/RAMINIT", "J/AP", "J/RAMINIT"};
}

std::vector<StoreFile> store_files(std::string_view help_text) {
    // Byte 5 of the environment file switches hidden documents off when 1.
    std::string environment(16, '\0');
    // The same bytes go into two files, one on D and one on I, so both copies start out equal.
    const std::string area = settings_area_bytes();
    std::vector<StoreFile> files{
        {"D/DATA/ZORVELT/ZORVELT.EXE", marker_text("ZORVELT")},
        {"D/DATA/ZORVELT/LHA.EXE", marker_text("LHA")},
        {"D/DATA/ZORVELT/PKZIP.EXE", marker_text("PKZIP")},
        {"D/DATA/ZORVELT/PKUNZIP.EXE", marker_text("PKUNZIP")},
        {"D/DATA/ZORVELT/UUEX.EXE", marker_text("UUEX")},
        {"D/DATA/ZORVELT/UUDX.EXE", marker_text("UUDX")},
        {"D/SYS/ENVIRON.SYS", environment},
        {"D/SYS/cmsarea.dat", area},
        {"D/SYS/userct.dat", user_city_table_bytes()},
        {"I/COMMAND.COM", marker_text("COMMAND")},
        {"I/AP/MAIL.EXE", marker_text("MAIL")},
        {"I/RAMINIT/CMSAREA.DAT", area},
        {"J/AP/ADDIN.EXE", marker_text("ADDIN")},
        {"J/RAMINIT/toshi.dat", city_table_bytes()},
    };
    if (!help_text.empty()) {
        files.push_back({"D/DATA/ZORVELT/ZORVELT.UHP", std::string(help_text)});
    }
    return files;
}

// Stops at the first failure and leaves what was made so far, so another call on that root is
// refused until it is emptied.
std::string create_store_layout(const fs::path& root, const Settings& settings,
                                std::string_view help_text) {
    if (!is_fresh_store_folder(root)) {
        return root.string() + " exists and is not an empty folder; a store is made only in a "
                               "new or empty folder";
    }
    std::error_code ec;
    for (const std::string& folder : store_folders()) {
        // No file in store_files() is on A, so the writes below do not need the folders left out
        // here.
        if (folder[0] == 'A' && !settings.drive_a_image.empty()) {
            continue; // the card is an image: its folders are made inside it
        }
        fs::create_directories(root / folder, ec);
        if (ec) {
            return "cannot make " + (root / folder).string() + ": " + ec.message();
        }
    }
    std::string error;
    if (!write_file(root / "terminal.conf", format_settings(settings), error)) {
        return error;
    }
    for (const StoreFile& file : store_files(help_text)) {
        if (!write_file(root / file.path, file.bytes, error)) {
            return error;
        }
    }
    return {};
}

} // namespace terminal
