// Pictures of what a panel shows, as PNG files a person can open: one per redraw, plus
// latest.png, in the landscape view the demo draws; the lgpio emulator's writer, and the
// PNG files tests write and read back.
#include "frame_writer.h"
#include "sim_internal.h"

#include "palette.h"
#include "planes.h"
#include "png_file.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace epdsim {
namespace {

constexpr int kWidth = kPanelRows;     // landscape picture: 250 wide
constexpr int kHeight = kPanelColumns; // and 122 high

epdimage::Colour image_colour(Colour colour) {
    switch (colour) {
    case Colour::Black: return epdimage::Colour::Black;
    case Colour::Red: return epdimage::Colour::Red;
    default: return epdimage::Colour::White;
    }
}

Colour panel_colour(epdimage::Colour colour) {
    switch (colour) {
    case epdimage::Colour::Black: return Colour::Black;
    case epdimage::Colour::Red: return Colour::Red;
    default: return Colour::White;
    }
}

void say(const std::string &line) { std::cerr << "epd-sim: " << line << "\n"; }

// "frame-" and four or more digits, ".png": the names FrameWriter gives.
bool is_frame_name(const std::string &name) {
    const std::string prefix = "frame-", suffix = ".png";
    if (name.size() < prefix.size() + 4 + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const auto digits = name.begin() + long(prefix.size()), end = name.end() - long(suffix.size());
    return std::all_of(digits, end, [](char c) { return c >= '0' && c <= '9'; });
}

// Frames left by an earlier run would mix with this one's. Only regular files named as the
// emulator names its frames go: a link, a FIFO or a person's own frame-notes.png is not ours.
void clear_old_frames(const fs::path &dir) {
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(dir, ec)) {
        std::error_code kind;
        if (is_frame_name(entry.path().filename().string()) &&
            entry.symlink_status(kind).type() == fs::file_type::regular) {
            fs::remove(entry.path(), ec);
        }
    }
}

}  // namespace

bool landscape_png(const PanelController &controller, int scale, std::vector<uint8_t> &png) {
    if (scale < 1) scale = 1;
    if (scale > 16) scale = 16;
    epdimage::Picture shown(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            shown.at(x, y) = image_colour(controller.shown(kPanelColumns - 1 - y, x));
        }
    }
    std::string error;
    return epdimage::encode_png(epdimage::render(shown, scale), png, error);
}

FrameWriter::FrameWriter(std::string dir, int scale, Say say, Say started)
    : dir_(std::move(dir)), scale_(scale), say_(std::move(say)), started_(std::move(started)) {}

void FrameWriter::write(const PanelController &controller) {
    if (dir_.empty() || failed_) return;
    auto say = [this](const std::string &line) {
        if (say_) say_(line);
    };

    std::error_code ec;
    if (number_ == 0) {
        fs::create_directories(dir_, ec);
        if (ec || !fs::is_directory(dir_)) {
            failed_ = true;
            say("cannot make the picture folder " + dir_ + "/: " +
                (ec ? ec.message() : std::string("not a folder")) + "; no pictures are written");
            return;
        }
        clear_old_frames(dir_);
        if (started_) started_(dir_);
    }

    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", ++number_);
    const std::string path = (fs::path(dir_) / name).string();
    std::vector<uint8_t> png;
    std::string error;
    if (!landscape_png(controller, scale_, png) || !epdimage::write_file(path, png, error)) {
        failed_ = true;
        say("cannot write " + path + "; no more pictures are written");
        return;
    }
    files_.push_back(path);

    // write_file replaces a regular latest.png whole, so a viewer watching it never sees half
    // a file; a FIFO or a link there is written through, never replaced.
    const std::string latest = (fs::path(dir_) / "latest.png").string();
    if (!epdimage::write_file(latest, std::move(png), error)) say(error);
}

namespace detail {

FrameWriter lgpio_frame_writer(const Config &config) {
    // Said once per folder, not at every reset.
    auto started = [](const std::string &dir) {
        static std::set<std::string> named;
        if (named.insert(dir).second) {
            say("panel pictures go to " + dir +
                "/ (latest.png is the newest; set EPD_SIM_FRAMES to change)");
        }
    };
    return FrameWriter(config.frame_dir, config.scale, say, started);
}

void frame_written_hook() {
    State &s = state();
    s.frame_writer.write(s.ctl);
}

}  // namespace detail

const std::vector<std::string> &frame_files() { return detail::state().frame_writer.files(); }

bool write_png(const std::string &path) {
    std::vector<uint8_t> png;
    std::string error;
    return landscape_png(detail::state().ctl, config().scale, png) &&
           epdimage::write_file(path, std::move(png), error);
}

bool read_png(const std::string &path, std::vector<Colour> &landscape_pixels) {
    epdimage::Rgba image;
    std::string error;
    if (!epdimage::read_png_file(path, image, error)) return false;
    const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
    const int scale = width / kWidth;
    if (scale < 1 || width != kWidth * scale || height != kHeight * scale) return false;

    landscape_pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, Colour::White);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The middle of each scaled block, clear of any smoothing at its edges.
            const uint8_t *p = image.at(uint32_t(x * scale + scale / 2), uint32_t(y * scale + scale / 2));
            landscape_pixels[static_cast<std::size_t>(y) * kWidth + x] =
                panel_colour(epdimage::nearest_colour(p[0], p[1], p[2]));
        }
    }
    return true;
}

}  // namespace epdsim
