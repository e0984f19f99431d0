// Pictures of what the panel shows, as PNG files a person can open: one per redraw, plus
// latest.png, in the landscape view the demo draws.
#include "sim_internal.h"

#include <png.h>

#include <filesystem>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace epdsim {
namespace {

constexpr int kWidth = kPanelRows;     // landscape picture: 250 wide
constexpr int kHeight = kPanelColumns; // and 122 high

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{200, 0, 0};

Rgb rgb_of(Colour colour) {
    switch (colour) {
    case Colour::Black: return kBlack;
    case Colour::Red: return kRed;
    default: return kWhite;
    }
}

Colour nearest(const uint8_t *pixel) {
    const Colour colours[] = {Colour::White, Colour::Black, Colour::Red};
    Colour best = Colour::White;
    long best_distance = -1;
    for (Colour colour : colours) {
        const Rgb c = rgb_of(colour);
        const long dr = pixel[0] - c.r, dg = pixel[1] - c.g, db = pixel[2] - c.b;
        const long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) {
            best_distance = distance;
            best = colour;
        }
    }
    return best;
}

void say(const std::string &line) { std::cerr << "epd-sim: " << line << "\n"; }

// Frames left by an earlier run would mix with this one's.
void clear_old_frames(const fs::path &dir) {
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame-", 0) == 0 && entry.path().extension() == ".png") {
            fs::remove(entry.path(), ec);
        }
    }
}

}  // namespace

namespace detail {

void frame_written_hook() {
    State &s = state();
    const std::string &dir = s.config.frame_dir;
    if (dir.empty() || s.frames_failed) return;

    std::error_code ec;
    if (s.frame_number == 0) {
        fs::create_directories(dir, ec);
        if (ec || !fs::is_directory(dir)) {
            s.frames_failed = true;
            say("cannot make the picture folder " + dir + "/: " +
                (ec ? ec.message() : std::string("not a folder")) + "; no pictures are written");
            return;
        }
        clear_old_frames(dir);
        static std::set<std::string> named;  // say it once per folder, not at every reset
        if (named.insert(dir).second) {
            say("panel pictures go to " + dir +
                "/ (latest.png is the newest; set EPD_SIM_FRAMES to change)");
        }
    }

    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", ++s.frame_number);
    const std::string path = (fs::path(dir) / name).string();
    if (!write_png(path)) {
        s.frames_failed = true;
        say("cannot write " + path + "; no more pictures are written");
        return;
    }
    s.frames.push_back(path);

    // Copy, then rename, so a viewer watching latest.png never sees half a file.
    const fs::path latest = fs::path(dir) / "latest.png";
    const fs::path partial = fs::path(dir) / ".latest.png.part";
    fs::copy_file(path, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(partial, latest, ec);
    if (ec) say("cannot update " + latest.string() + ": " + ec.message());
}

}  // namespace detail

const std::vector<std::string> &frame_files() { return detail::state().frames; }

bool write_png(const std::string &path) {
    int scale = config().scale;
    if (scale < 1) scale = 1;
    if (scale > 16) scale = 16;
    const int width = kWidth * scale, height = kHeight * scale;

    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = rgb_of(landscape(x / scale, y / scale));
            uint8_t *p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

bool read_png(const std::string &path, std::vector<Colour> &landscape_pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
    const int scale = width / kWidth;
    if (scale < 1 || width != kWidth * scale || height != kHeight * scale) {
        png_image_free(&image);
        return false;
    }
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }

    landscape_pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, Colour::White);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The middle of each scaled block, clear of any smoothing at its edges.
            const int px = x * scale + scale / 2, py = y * scale + scale / 2;
            landscape_pixels[static_cast<std::size_t>(y) * kWidth + x] =
                nearest(&pixels[(static_cast<std::size_t>(py) * width + px) * 3]);
        }
    }
    return true;
}

}  // namespace epdsim
