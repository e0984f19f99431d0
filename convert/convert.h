// Turning a picture into the panel's colours: turned, scaled to the target size (fitted on
// white or cropped) in linear light, toned as asked, then reduced to black, white and red,
// with red only where the picture is red (see red_rule.h). The results are packed in two
// layouts: the canvas's (pack_rows: rows, most significant bit leftmost, 0 = ink), which the
// core's canvases and the panel's RAM use, and the column layout of the full-frame transfers
// and the built-in pictures (pack, image/planes.h), which img2epd's files keep.
#pragma once

#include <string>
#include <vector>

#include "planes.h"
#include "png_codec.h"

namespace epd_convert {

using epd_image::Colour;
using epd_image::kLandscapeHeight;
using epd_image::kLandscapeWidth;
using epd_image::kPlaneBytes;
using epd_image::kRowBytes;
using epd_image::pack;
using epd_image::Picture;
using epd_image::Planes;
using epd_image::render;
using epd_image::unpack;

enum class Fit {
    Letterbox,  // the whole picture, scaled to fit, on white
    Crop,       // the target filled, the picture's overflow cut off evenly on both sides
};

enum class Separation {
    Nearest,    // by the dithering (nearest colour when there is none)
    Threshold,  // a redness test, then a luminance threshold; no dithering
};

enum class Dither {
    Auto,       // by the picture: None for drawings and pages, else Diffusion
    Diffusion,  // Floyd-Steinberg error diffusion, serpentine, in linear light
    Ordered,    // an 8 x 8 Bayer matrix in linear light: the same input gives the same dots
    None,       // each pixel the nearest colour
};

// Which pixels may become red. No grey ever does, in any rule.
enum class RedRule {
    Strong,  // only colours near the panel's red in hue and saturation (skin, wood, orange not)
    Any,     // any colour the reduction finds nearer red than black or white
    None,    // black and white only
};

// Tone controls, applied at the target size before the colours are reduced, in this order:
// gamma, brightness, contrast, saturation, sharpness. Each factor of 1 leaves the picture as
// it is, as in Pillow's ImageEnhance (which omni-epd and InkyPi use).
struct Tone {
    double gamma = 1.0;       // each value v (0-1) becomes v^(1/gamma): above 1 lighter midtones
    double brightness = 1.0;  // every value times this
    double contrast = 1.0;    // distance from the picture's mean grey times this
    double saturation = 1.0;  // distance from each pixel's own grey times this (0: grey)
    double sharpness = 1.0;   // distance from a 3 x 3 smoothing times this (0: smoothed)

    bool neutral() const
    {
        return gamma == 1.0 && brightness == 1.0 && contrast == 1.0 && saturation == 1.0 &&
               sharpness == 1.0;
    }
};

struct Options {
    Fit fit = Fit::Letterbox;
    bool portrait = false;  // the panel's size upright, 122 x 250 (default 250 x 122)
    int width = 0;          // the target size; 0 x 0 is the panel's (see `portrait`)
    int height = 0;
    int rotate = 0;  // the source turned clockwise by 0, 90, 180 or 270 degrees first
    // With no rotation asked: a portrait picture (taller than wide) for a landscape target is
    // turned a quarter clockwise, so that its long side runs along the target's.
    bool turn_portrait = true;
    Separation separation = Separation::Nearest;
    int luminance_threshold = 128;  // Threshold: darker than this is black
    int redness_threshold = 64;     // Threshold: R - max(G, B) at least this is red
    Dither dither = Dither::Auto;
    RedRule red = RedRule::Strong;
    Tone tone;
};

// The size a conversion makes: options.width x options.height, or the panel's.
int target_width(const Options &options);
int target_height(const Options &options);

// The clockwise turn (0, 90, 180 or 270) a conversion gives an upright picture of
// width x height: options.rotate, or a quarter for a portrait picture and a landscape target
// when turn_portrait allows it.
int turn_for(uint32_t width, uint32_t height, const Options &options);

// Whether the picture is drawn in the panel's colours: nine in ten of its pixels (over
// white where transparent) already near black, white or red. Such pictures (logos, drawings,
// pages, the program's own assets) are not dithered; others are photos.
bool drawn_in_panel_colours(const epd_image::Rgba &source);

// What Dither::Auto (and Separation::Threshold, which never dithers) come to for `source`.
Dither chosen_dither(const epd_image::Rgba &source, const Options &options);

// What a conversion found out beside its picture.
struct Notes {
    Dither dither = Dither::Auto;  // the one used
    int threshold = 128;           // undithered: darker than this (luminance 0-255) is black
    std::string warning;           // a result with almost no ink, and the option that helps
};

// The picture as it will show, target-sized (for the panel: 250 x 122, or 122 x 250 with
// `portrait`).
Picture separate(const epd_image::Rgba &source, const Options &options, Notes *notes = nullptr);

// separate + pack: the panel's picture in the column layout.
Planes convert(const epd_image::Rgba &source, const Options &options);

// Two planes in the canvas's layout for a picture of any size: rows top first, (width + 7)
// / 8 bytes each, the most significant bit leftmost; black/white plane 0 black, red plane 0
// red, the bits past the last column 1.
struct RowPlanes {
    int width = 0;
    int height = 0;
    int pitch = 0;
    std::vector<uint8_t> bw, red;
};
RowPlanes pack_rows(const Picture &picture);

// The two planes as C/C++ source: two `const uint8_t NAME[4000]` arrays, 16 bytes a line.
std::string asset_source(const Planes &planes, const std::string &bw_name,
                         const std::string &red_name, const std::string &origin);

}  // namespace epd_convert
