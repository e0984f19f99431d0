#include "conversion_options.h"

#include <cstdlib>

namespace png2epd {
namespace {

enum Code {
    kFit = 1000,
    kCrop,
    kPortrait,
    kRotate,
    kDither,
    kColours,
    kThreshold,
    kRedness,
};

bool number_in(const char *text, int lo, int hi, int &value)
{
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || v < lo || v > hi) return false;
    value = int(v);
    return true;
}

}  // namespace

const char kConversionUsage[] =
    "      --fit              show the whole picture, scaled to fit, on white (the default)\n"
    "      --crop             fill the panel and cut off the overflow evenly\n"
    "      --portrait         make a 122 x 250 upright picture (default: 250 x 122 landscape)\n"
    "      --rotate DEGREES   turn the picture clockwise by 0, 90, 180 or 270 first (a JPEG's\n"
    "                         own orientation is always applied before)\n"
    "      --dither KIND      fs: Floyd-Steinberg error diffusion; ordered: an 8 x 8 Bayer\n"
    "                         matrix, each dot set by its place alone, so a picture that changes\n"
    "                         a little keeps its other dots; none: each pixel the nearest\n"
    "                         colour. Both dithers work in linear light. Default: none\n"
    "                         when nine in ten pixels are already near black, white or red (a\n"
    "                         drawing in the panel's colours), fs for anything else (photos)\n"
    "      --colours SET      bwr: black, white and red (the default); bw: no red at all\n"
    "      --threshold[=N]    no dithering: black below luminance N (0-256, default 128),\n"
    "                         red where R - max(G, B) is at least --redness (default 64)\n"
    "      --redness N        the red test of --threshold (1-255)\n";

std::vector<option> with_conversion_options(std::vector<option> own)
{
    const option mine[] = {
        {"fit", no_argument, nullptr, kFit},
        {"crop", no_argument, nullptr, kCrop},
        {"portrait", no_argument, nullptr, kPortrait},
        {"rotate", required_argument, nullptr, kRotate},
        {"dither", required_argument, nullptr, kDither},
        {"colours", required_argument, nullptr, kColours},
        {"colors", required_argument, nullptr, kColours},
        {"threshold", optional_argument, nullptr, kThreshold},
        {"redness", required_argument, nullptr, kRedness},
    };
    own.insert(own.end(), std::begin(mine), std::end(mine));
    own.push_back({nullptr, 0, nullptr, 0});
    return own;
}

OptionResult apply_conversion_option(int code, const char *argument, Options &options,
                                     std::string &error)
{
    const std::string value = argument ? argument : "";
    switch (code) {
    case kFit: options.fit = Fit::Letterbox; return OptionResult::Taken;
    case kCrop: options.fit = Fit::Crop; return OptionResult::Taken;
    case kPortrait: options.portrait = true; return OptionResult::Taken;
    case kRotate:
        if (value == "0" || value == "90" || value == "180" || value == "270") {
            options.rotate = std::atoi(argument);
            return OptionResult::Taken;
        }
        error = "--rotate takes 0, 90, 180 or 270, not '" + value + "'";
        return OptionResult::Bad;
    case kDither:
        if (value == "fs") options.dither = Dither::Diffusion;
        else if (value == "ordered") options.dither = Dither::Ordered;
        else if (value == "none") options.dither = Dither::None;
        else {
            error = "--dither takes fs, ordered or none, not '" + value + "'";
            return OptionResult::Bad;
        }
        return OptionResult::Taken;
    case kColours:
        if (value == "bwr") options.colours = Colours::BlackWhiteRed;
        else if (value == "bw") options.colours = Colours::BlackWhite;
        else {
            error = "--colours takes bwr or bw, not '" + value + "'";
            return OptionResult::Bad;
        }
        return OptionResult::Taken;
    case kThreshold:
        options.separation = Separation::Threshold;
        if (argument && !number_in(argument, 0, 256, options.luminance_threshold)) {
            error = "--threshold takes a number from 0 to 256, not '" + value + "'";
            return OptionResult::Bad;
        }
        return OptionResult::Taken;
    case kRedness:
        if (!number_in(argument, 1, 255, options.redness_threshold)) {
            error = "--redness takes a number from 1 to 255, not '" + value + "'";
            return OptionResult::Bad;
        }
        return OptionResult::Taken;
    default: return OptionResult::NotMine;
    }
}

}  // namespace png2epd
