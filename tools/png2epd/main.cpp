// png2epd: converts a PNG picture into the panel's black/white and red planes.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "convert.h"
#include "pngio.h"

namespace {

// The defaults quoted here are held elsewhere, the array names in Args and the levels 128 and 64
// in png2epd::Options, so they have to be changed together.
const char kUsage[] =
    "usage: png2epd [options] INPUT.png\n"
    "  -o, --output FILE      write the two planes as C/C++ source to FILE (default: standard output)\n"
    "      --names BW,RED     names of the two arrays (default: gImage_bw,gImage_red)\n"
    "      --planes BW RED    write the planes as two binary files of 4000 bytes instead\n"
    "      --preview FILE     also write a PNG of what the panel will show\n"
    "      --crop             fill the panel and cut off the overflow (default: fit, on white)\n"
    "      --portrait         make a 122 x 250 upright picture (default: 250 x 122 landscape)\n"
    "      --threshold[=N]    for photographs: black below luminance N (0-255, default 128),\n"
    "                         red where R - max(G, B) is at least --redness (default 64);\n"
    "                         without it each pixel becomes the nearest of black, white, red\n"
    "      --redness N        the red test of --threshold (1-255)\n"
    "  -h, --help             this text\n";

// An empty path means that the option was not given. Once parse() returns, `input` is set.
struct Args {
    std::string input;
    std::string output;
    std::string bw_name = "gImage_bw";
    std::string red_name = "gImage_red";
    std::string bw_plane;
    std::string red_plane;
    std::string preview;
    png2epd::Options options;
};

// Exit status 2 marks a wrong command line; failures in reading or writing end with 1. Being
// noreturn, it lets callers carry on without a fallback value.
[[noreturn]] void usage_error(const std::string &message)
{
    std::cerr << "png2epd: " << message << " (see png2epd --help)\n";
    std::exit(2);
}

// Accepts a whole decimal number within lo..hi, or exits. "12x" fails because strtol stops at the
// x, and a number too big for long is returned as the type's limit, which the range test rejects.
// Empty text needs its own test, since there `end` already points at the terminator.
int parse_level(const std::string &text, const char *option, int lo, int hi)
{
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < lo || value > hi) {
        usage_error(std::string(option) + " takes a number from " + std::to_string(lo) + " to " +
                    std::to_string(hi) + ", not '" + text + "'");
    }
    return int(value);
}

// Guards names that are pasted unchanged into generated source. The casts matter because the ctype
// functions are undefined for negative char values.
bool valid_name(const std::string &name)
{
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) {
        return false;
    }
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

// Reads the arguments from left to right, a later option replacing an earlier one, and checks
// combinations after the loop, so their order does not matter.
Args parse(int argc, char **argv)
{
    Args args;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // Consumes the next argument by advancing the loop's own `i`. Whatever follows is taken,
        // even if it begins with a dash.
        auto value = [&](const char *option) -> std::string {
            if (i + 1 >= argc) {
                usage_error(std::string(option) + " needs a value");
            }
            return argv[++i];
        };
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            std::exit(0);
        } else if (a == "-o" || a == "--output") {
            args.output = value("--output");
        } else if (a == "--names") {
            const std::string names = value("--names");
            // Splits at the first comma. "a,b,c" gives "a" and "b,c", and the second is then
            // refused for its comma.
            const size_t comma = names.find(',');
            if (comma == std::string::npos) {
                usage_error("--names takes two names separated by a comma");
            }
            args.bw_name = names.substr(0, comma);
            args.red_name = names.substr(comma + 1);
            if (!valid_name(args.bw_name) || !valid_name(args.red_name) ||
                args.bw_name == args.red_name) {
                usage_error("--names takes two different C identifiers, not '" + names + "'");
            }
        } else if (a == "--planes") {
            // Two statements, because each call takes one argument: the black/white file first,
            // then the red one.
            args.bw_plane = value("--planes");
            args.red_plane = value("--planes");
        } else if (a == "--preview") {
            args.preview = value("--preview");
        } else if (a == "--crop") {
            args.options.fit = png2epd::Fit::Crop;
        } else if (a == "--portrait") {
            args.options.portrait = true;
        } else if (a == "--threshold") {
            // The level can only be attached with "=", so in "--threshold photo.png" the next
            // argument remains the input picture.
            args.options.separation = png2epd::Separation::Threshold;
        } else if (a.rfind("--threshold=", 0) == 0) {
            args.options.separation = png2epd::Separation::Threshold;
            // Black is luminance below the level, so 0 makes no pixel black and 256 leaves none
            // white.
            args.options.luminance_threshold =
                parse_level(a.substr(std::strlen("--threshold=")), "--threshold", 0, 256);
        } else if (a == "--redness") {
            // Sets the level without switching to threshold separation. The minimum is 1 because
            // greys have a redness of exactly 0 and would otherwise all pass as red.
            args.options.redness_threshold = parse_level(value("--redness"), "--redness", 1, 255);
        } else if (a.size() > 1 && a[0] == '-') {
            usage_error("unknown option " + a);
        } else if (args.input.empty()) {
            args.input = a;
        } else {
            usage_error("only one input picture, please");
        }
    }
    if (args.input.empty()) {
        usage_error("no input picture given");
    }
    if (!args.bw_plane.empty() && !args.output.empty()) {
        usage_error("--planes and --output exclude each other");
    }
    return args;
}

// Keeps directories out of the comment in the generated source. A path without a slash is returned
// whole.
std::string base_name(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Replaces an existing file. The stream is closed before the test because buffered bytes may only
// fail to reach the disk then; a failed open also shows here, as the stream stays in its failed
// state.
bool write_file(const std::string &path, const void *data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char *>(data), std::streamsize(size));
    out.close();
    if (!out) {
        std::cerr << "png2epd: cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    const Args args = parse(argc, argv);

    pngio::Rgba source;
    std::string error;
    if (!pngio::read_png_file(args.input, source, error)) {
        std::cerr << "png2epd: " << args.input << ": " << error << "\n";
        return 1;
    }

    // Separation and packing run apart, rather than through convert(), because the preview needs
    // the unpacked picture too. Planes and preview therefore come from the same pixels.
    const png2epd::Picture picture = png2epd::separate(source, args.options);
    const png2epd::Planes planes = png2epd::pack(picture);

    // parse() sets both plane paths together, so testing one is enough. If the first write fails
    // the second is not tried; if the second fails, the first file stays.
    if (!args.bw_plane.empty()) {
        if (!write_file(args.bw_plane, planes.bw.data(), planes.bw.size()) ||
            !write_file(args.red_plane, planes.red.data(), planes.red.size())) {
            return 1;
        }
    } else {
        const bool threshold = args.options.separation == png2epd::Separation::Threshold;
        // Records how the arrays were made, for the comment at the top of the generated source.
        // The size given is that of the input as read, not of the panel.
        const std::string origin =
            "Converted by png2epd from " + base_name(args.input) + " (" +
            std::to_string(source.width) + " x " + std::to_string(source.height) + "): " +
            (args.options.portrait ? "122 x 250 portrait" : "250 x 122 landscape") + ", " +
            (args.options.fit == png2epd::Fit::Crop ? "cropped" : "fitted") + ", " +
            (threshold ? "threshold " + std::to_string(args.options.luminance_threshold) +
                             ", redness " + std::to_string(args.options.redness_threshold)
                       : std::string("nearest colour")) +
            ".";
        const std::string text = png2epd::asset_source(planes, args.bw_name, args.red_name, origin);
        if (args.output.empty()) {
            std::cout << text;
            // Flushed before the test, so that a full disk or closed pipe behind standard output
            // becomes an error status instead of passing unnoticed.
            std::cout.flush();
            if (!std::cout) {
                std::cerr << "png2epd: cannot write to standard output\n";
                return 1;
            }
        } else if (!write_file(args.output, text.data(), text.size())) {
            return 1;
        }
    }

    // Comes last, so a failed preview ends with status 1 but leaves the planes written. At scale 3
    // a landscape picture becomes 750 x 366.
    if (!args.preview.empty()) {
        if (!pngio::write_png_file(args.preview, png2epd::render(picture, 3), error)) {
            std::cerr << "png2epd: " << error << "\n";
            return 1;
        }
    }
    return 0;
}
