// The lgpio emulator's pictures: its panel's frame writer, and the PNG files tests write
// and read back.
#include "frame_picture.h"
#include "frame_writer.h"
#include "sim_internal.h"

#include "palette.h"
#include "png_file.h"

#include <iostream>
#include <set>
#include <utility>

namespace epd_sim {
namespace {

constexpr int kWidth = kPanelRows;      // landscape picture: 250 wide
constexpr int kHeight = kPanelColumns;  // and 122 high

Colour panel_colour(epd_image::Colour colour)
{
    switch (colour) {
    case epd_image::Colour::Black: return Colour::Black;
    case epd_image::Colour::Red: return Colour::Red;
    default: return Colour::White;
    }
}

void say(const std::string &line) { std::cerr << "epd-sim: " << line << "\n"; }

}  // namespace

namespace detail {

FrameWriter lgpio_frame_writer(const Config &config)
{
    // Said once per folder, not at every reset.
    auto started = [](const std::string &dir) {
        static std::set<std::string> named;
        if (named.insert(dir).second) {
            say("panel pictures go to " + dir + "/ (latest.png is the newest; epd_view " + dir +
                " shows them live; set EPD_SIM_FRAMES to change)");
        }
    };
    FrameSettings settings{config.frame_dir, config.scale, config.keep_frames, config.animation_path};
    FrameWriter writer(std::move(settings), say, started);
    // A program whose pictures cannot go where it was told stops, before it mixes its
    // frames with another's; the other one's stay as they are.
    writer.on_folder_held([](const std::string &line) {
        say(line + "; set EPD_SIM_FRAMES to a folder of this program's own");
        end_program();
    });
    return writer;
}

void frame_written_hook(int64_t now_ns)
{
    State &s = state();
    const uint8_t option = s.ctl.update_option();
    s.frame_writer.write(s.ctl, FrameFacts{option, now_ns, wall_clock_ns(), s.ctl.activation_ms(option)});
}

}  // namespace detail

uint32_t frame_count()
{
    const auto held = detail::hold_header();
    return detail::state().frame_writer.count();
}

const std::string &last_frame() { return detail::state().frame_writer.last(); }

bool write_png(const std::string &path)
{
    const auto held = detail::hold_header();
    std::vector<uint8_t> png;
    std::string error;
    return landscape_png(detail::state().ctl, config().scale, png, error) &&
           epd_image::write_file(path, std::move(png), error);
}

bool read_png(const std::string &path, std::vector<Colour> &landscape_pixels)
{
    epd_image::Rgba image;
    std::string error;
    if (!epd_image::read_png_file(path, image, error)) return false;
    const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
    const int scale = width / kWidth;
    if (scale < 1 || width != kWidth * scale || height != kHeight * scale) return false;

    landscape_pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, Colour::White);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The middle of each scaled block, clear of any smoothing at its edges.
            const uint8_t *p = image.at(uint32_t(x * scale + scale / 2), uint32_t(y * scale + scale / 2));
            landscape_pixels[static_cast<std::size_t>(y) * kWidth + x] =
                panel_colour(epd_image::nearest_colour(p[0], p[1], p[2]));
        }
    }
    return true;
}

}  // namespace epd_sim
