#include "store_init.h"

#include "common/host_file.h"
#include "fat/boot.h"
#include "fat/volume.h"
#include "launcher.h"
#include "machine/store_layout.h"
#include "messages.h"
#include "resources/help.h"
#include "sizes.h"
#include "store_access.h"

#include <algorithm>
#include <fstream>
#include <optional>

namespace app {

namespace fs = std::filesystem;

namespace {

// The free space of the host's file system where the store `dir` is to
// be, as much of it as a drive can report; empty with `error` set when it
// cannot be told.
std::optional<std::uint64_t> host_free_space(const fs::path& dir, std::string& error) {
    // The folder may not exist yet: the free space of where it will be.
    fs::path at = fs::absolute(dir);
    std::error_code failed;
    while (!fs::exists(at, failed) && at.has_parent_path() && at != at.parent_path()) {
        at = at.parent_path();
    }
    const fs::space_info space = fs::space(at, failed);
    if (failed) {
        error =
            fill(tr("cannot tell the free space under {}: {}"), {at.string(), failed.message()});
        return std::nullopt;
    }
    return std::min<std::uint64_t>(space.available, terminal::kLargestDriveBytes);
}

// Sets the drive's geometry from the size given; false with `error` set
// when the size is none or out of range.
bool set_drive_size(const std::string& text, const char* option, const fs::path& dir,
                    terminal::DriveGeometry& drive, std::string& error) {
    if (text.empty()) {
        return true;
    }
    const std::optional<Size> size = parse_size(text, HostSize::Allowed, error);
    const std::optional<std::uint64_t> bytes = !size        ? std::nullopt
                                               : size->host ? host_free_space(dir, error)
                                                            : size->bytes;
    if (!bytes) {
        error = std::string(option) + ": " + error;
        return false;
    }
    const std::optional<terminal::DriveGeometry> geometry = terminal::geometry_of_capacity(*bytes);
    if (!geometry) {
        error = fill(tr("{}: a drive holds 512 bytes to {} MiB (DOS counts at most 65535 clusters "
                        "of 32 KiB), not {}"),
                     {option, std::to_string(terminal::kLargestDriveBytes >> 20), text});
        return false;
    }
    drive = *geometry;
    return true;
}

// The card image's setting: relative when it lies in the store, so the
// store can move with it.
std::string image_setting(const fs::path& dir, const fs::path& image) {
    std::error_code ec;
    const fs::path store = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    const fs::path file = fs::weakly_canonical(fs::absolute(image, ec), ec);
    const fs::path inside = file.lexically_relative(store);
    if (!ec && !inside.empty() && *inside.begin() != "..") {
        return inside.string();
    }
    return file.string();
}

// Checks the card's image before anything is made: one to use must be
// there, one to make must not. Empty when it can go on.
std::string check_card_image(const CardMedium& card) {
    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(card.image, ec));
    if (card.new_image_bytes != 0 && exists) {
        return fill(tr("{} exists; --card-image-size makes a new image only (leave it out to use "
                       "this one as it is)"),
                    {card.image.string()});
    }
    if (card.new_image_bytes == 0 && !exists) {
        return fill(tr("there is no image {}; give --card-image-size SIZE to make one"),
                    {card.image.string()});
    }
    if (card.new_image_bytes != 0) {
        terminal::fat::Geometry layout;
        std::string why;
        if (!terminal::fat::layout_for(card.new_image_bytes, layout, why)) {
            return fill(tr("cannot make a card image of {} bytes: {}"),
                        {std::to_string(card.new_image_bytes), why});
        }
    }
    return {};
}

} // namespace

fs::path store_init_work_folder(const fs::path& dir) {
    fs::path whole = fs::absolute(dir).lexically_normal();
    if (whole.filename().empty()) {
        whole = whole.parent_path();
    }
    return whole.parent_path() / ("." + whole.filename().string() + ".zorvelt-init");
}

namespace {

// Beside the work folder: the card image an init makes outside the store,
// named before it is made, so that the next start removes it should the
// init die before the store takes its place.
fs::path new_image_note(const fs::path& work) {
    return work.parent_path() / (work.filename().string() + ".image");
}

} // namespace

void remove_dead_store_init(const fs::path& dir, std::ostream& err) {
    std::error_code ec;
    const fs::path work = store_init_work_folder(dir);
    const fs::path note = new_image_note(work);
    const bool unfinished = fs::exists(fs::symlink_status(work, ec));
    if (unfinished && fs::exists(fs::symlink_status(note, ec))) {
        std::string why;
        const std::string image = terminal::read_host_file(note, 4096, why).value_or("");
        if (!image.empty() && fs::remove(image, ec) && !ec) {
            err << fill(tr("zorvelt: recovered: removed {}, the card image of an interrupted "
                           "store init\n"),
                        {image});
        }
    }
    if (unfinished && fs::remove_all(work, ec) > 0 && !ec) {
        err << fill(tr("zorvelt: recovered: removed {}, the half-made store of an interrupted "
                       "store init\n"),
                    {work.string()});
    }
    // Once the store has its place, the image is its card: only the note goes.
    fs::remove(note, ec);
}

int init_store_folder(const fs::path& dir, std::ostream& out, std::ostream& err,
                      const DriveSizes& sizes, const CardMedium& card) {
    terminal::Settings settings;
    std::string size_error;
    if (!set_drive_size(sizes.main_unit, "--main-unit-size", dir, settings.drive_d, size_error) ||
        !set_drive_size(sizes.card, "--card-size", dir, settings.drive_a, size_error)) {
        err << "zorvelt: " << size_error << "\n";
        return kStatusUsage;
    }
    // What an init that died left goes first: its image would stop this one.
    remove_dead_store_init(dir, err);
    if (!terminal::is_fresh_store_folder(dir)) {
        err << fill(tr("zorvelt: {} exists and is not empty; give a new or empty folder for the "
                       "store\n"),
                    {dir.string()});
        return kStatusUsage;
    }
    if (!card.image.empty()) {
        if (const std::string why = check_card_image(card); !why.empty()) {
            err << "zorvelt: " << why << "\n";
            return kStatusUsage;
        }
        settings.drive_a_image = image_setting(dir, card.image);
    }
    // The store is made whole in a folder beside its place and takes its
    // name only at the end: a run that dies on the way leaves no half store
    // under that name, and the next start removes what it made. One that
    // cannot be made leaves nothing behind either: the folder as it was
    // (new or empty), and an image made for it outside the store gone, so
    // the same command can be given again once the cause is mended.
    const fs::path work = store_init_work_folder(dir);
    const bool image_inside = !card.image.empty() && fs::path(settings.drive_a_image).is_relative();
    const fs::path image_path = image_inside ? work / settings.drive_a_image : card.image;
    bool image_made = false;
    const auto undo = [&] {
        std::error_code ignored;
        fs::remove_all(work, ignored);
        if (image_made && !image_inside) {
            fs::remove(card.image, ignored);
        }
        fs::remove(new_image_note(work), ignored);
    };
    std::string error = terminal::create_store_layout(work, settings, terminal::help_file_bytes());
    if (error.empty() && card.new_image_bytes != 0 && !image_inside) {
        const fs::path note = new_image_note(work);
        std::ofstream out_note(note, std::ios::binary | std::ios::trunc);
        out_note << fs::absolute(card.image).lexically_normal().string();
        out_note.close();
        if (!out_note) {
            error = "cannot write " + note.string();
        }
    }
    if (error.empty() && card.new_image_bytes != 0) {
        image_made = true;
        std::string why;
        if (!terminal::fat::format(image_path, card.new_image_bytes, {}, why)) {
            error = fill(tr("cannot make the card image {}: {}"), {card.image.string(), why});
        }
    }
    if (error.empty()) {
        std::unique_ptr<terminal::Machine> machine = boot_store(work, err);
        if (!machine) {
            undo();
            return kStatusNoTerminal;
        }
        error = add_card_folder(*machine);
        if (error.empty()) {
            error = add_sample_documents(*machine);
        }
    }
    if (error.empty()) {
        std::error_code ec;
        fs::rename(work, dir, ec);
        if (ec) {
            error = fill(tr("cannot give the new store its place {}: {}"),
                         {dir.string(), ec.message()});
        }
    }
    if (!error.empty()) {
        err << "zorvelt: " << error << "\n";
        undo();
        return kStatusNoTerminal;
    }
    std::error_code ignored;
    fs::remove(new_image_note(work), ignored); // the image is the store's card now
    out << (card.image.empty()
                ? fill(tr("made a terminal store in {} (samples in D:\\DATA\\MAIL)\n"),
                       {dir.string()})
                : fill(tr("made a terminal store in {} (samples in D:\\DATA\\MAIL), its card the "
                          "image {}\n"),
                       {dir.string(), card.image.string()}));
    return kStatusDone;
}

} // namespace app
