// img2epd (also installed as png2epd): converts a PNG or JPEG picture into the panel's
// black/white and red planes.

#include <getopt.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "c_identifier.h"
#include "conversion_options.h"
#include "convert.h"
#include "files.h"
#include "picture_input.h"
#include "png_file.h"
#include "standard_streams.h"

namespace {

// Reads one picture, separates it into black, white and red, and writes the result as C source or
// as two binary files, with a PNG preview if asked. parse() settles every question about the
// command line before the picture is opened, and a usage error ends the program there with status
// 2. main() then builds all outputs in memory and hands them to a single write_files() call, so a
// failure while reading or encoding leaves no file touched. The program's name is shared by the
// messages, the help and the note in the generated source, so main() sets it first.
std::string program = "img2epd";

void print_usage()
{
    std::cout << "usage: " << program << " [options] PICTURE\n"
              << "Turns a PNG or JPEG picture (- reads standard input) into the panel's two planes.\n"
              << "  -o, --output FILE      write the two planes as C/C++ source to FILE (default: standard output)\n"
                 "      --names BW,RED     names of the two arrays (default: gImage_bw,gImage_red)\n"
                 "      --planes BW RED    write the planes as two binary files of 4000 bytes instead\n"
                 "      --preview FILE     also write a PNG of what the panel will show\n"
              << epd_convert::kConversionUsage
              << "  -h, --help             this text\n"
                 "An output FILE of - is standard output (for one output at most).\n"
                 "Exit status: 0 done, 1 the picture could not be read or an output not written,\n"
                 "2 a usage error. Outputs appear complete or not at all.\n";
    std::cout.flush();
    if (!std::cout) {
        std::cerr << program << ": cannot write to standard output\n";
        std::exit(1);
    }
}

struct Args {
    std::string input;
    std::string output;
    std::string bw_name = "gImage_bw";
    std::string red_name = "gImage_red";
    std::string bw_plane;
    std::string red_plane;
    std::string preview;
    epd_convert::Options options;
};

// Never returns, and callers count on it: they use the checked value right after the call, and the
// switches in parse() have cases that end here without a break.
[[noreturn]] void usage_error(const std::string &message)
{
    std::cerr << program << ": " << message << " (see " << program << " --help)\n";
    std::exit(2);
}

void set_names(Args &args, const std::string &names)
{
    const size_t comma = names.find(',');
    if (comma == std::string::npos) {
        usage_error("--names takes two names separated by a comma");
    }
    args.bw_name = names.substr(0, comma);
    args.red_name = names.substr(comma + 1);
    for (const std::string *name : {&args.bw_name, &args.red_name}) {
        const std::string problem = epd_img2epd::c_identifier_problem(*name);
        if (!problem.empty()) usage_error("--names takes two C identifiers: " + problem);
    }
    if (args.bw_name == args.red_name) {
        usage_error("--names takes two different names, not '" + args.bw_name + "' twice");
    }
}

enum Code {
    kNames = 1,
    kPlanes,
    kPreview
};

// An output's name: an empty one names no file, and a word starting with '-' (but "-",
// standard output) is an option the user meant, not a file to write over.
std::string file_name(const char *option, const char *name)
{
    if (*name == '\0') {
        usage_error(std::string(option) + " needs a file name, not an empty one");
    }
    if (name[0] == '-' && name[1] != '\0') {
        usage_error(std::string(option) + " needs a file name, not the option '" + name +
                    "' (a file of that name is ./" + name + ")");
    }
    return name;
}

// Whether two paths name one file: the same path once links and dots are resolved (as far as
// it exists), or the same file where both exist.
bool same_file(const std::string &a, const std::string &b)
{
    std::error_code ea, eb;
    const std::filesystem::path pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
    const std::filesystem::path pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
    if (a == b || (!ea && !eb && pa == pb)) return true;
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino && S_ISREG(sa.st_mode);
}

// Each file is named once: no output twice, and no output over the picture read.
void check_names(const Args &args)
{
    std::vector<std::string> files;
    // A - is a stream and not a file, so it is left out here; parse() counts the outputs that go
    // to standard output.
    if (args.input != "-") files.push_back(args.input);
    for (const std::string *o : {&args.output, &args.bw_plane, &args.red_plane, &args.preview}) {
        if (!o->empty() && *o != "-") files.push_back(*o);
    }
    for (size_t i = 0; i < files.size(); i++) {
        for (size_t j = i + 1; j < files.size(); j++) {
            if (same_file(files[i], files[j])) {
                // The picture is in front only when it is a real file. With - as input, the first
                // entry is an output and the extra words would be wrong.
                usage_error("'" + files[j] + "' is named twice" +
                            (i == 0 && args.input != "-" ? " (as the picture and as an output)" : ""));
            }
        }
    }
}

Args parse(int argc, char **argv)
{
    Args args;
    const std::vector<option> options = epd_convert::with_conversion_options({
        {"help", no_argument, nullptr, 'h'},
        {"output", required_argument, nullptr, 'o'},
        {"names", required_argument, nullptr, kNames},
        {"planes", required_argument, nullptr, kPlanes},
        {"preview", required_argument, nullptr, kPreview},
    });
    opterr = 0;  // our own one-line messages
    int code;
    while ((code = getopt_long(argc, argv, ":ho:", options.data(), nullptr)) != -1) {
        std::string error;
        bool took_next = false;
        switch (epd_convert::apply_conversion_option(code, optarg, args.options, error,
                                                     optind < argc ? argv[optind] : nullptr, &took_next)) {
        case epd_convert::OptionResult::Taken: optind += took_next; continue;
        case epd_convert::OptionResult::Bad: usage_error(error);
        case epd_convert::OptionResult::NotMine: break;
        }
        switch (code) {
        case 'h': print_usage(); std::exit(0);
        case 'o': args.output = file_name("-o", optarg); break;
        case kNames: set_names(args, optarg); break;
        case kPlanes:
            // Two file names: the first is the option's argument, the second the word after.
            if (optind >= argc) usage_error("--planes needs two files, BW and RED");
            args.bw_plane = file_name("--planes", optarg);
            args.red_plane = file_name("--planes", argv[optind++]);
            break;
        case kPreview: args.preview = file_name("--preview", optarg); break;
        case ':': usage_error(std::string(argv[optind - 1]) + " needs a value");
        default: usage_error(std::string("unknown option ") + argv[optind - 1]);
        }
    }
    if (optind >= argc) {
        usage_error("no input picture given");
    }
    args.input = argv[optind++];
    if (optind < argc) {
        usage_error("only one input picture, please");
    }
    if (args.input.empty()) {
        usage_error("the picture's file name is empty");
    }
    if (!args.bw_plane.empty() && !args.output.empty()) {
        usage_error("--planes and --output exclude each other");
    }
    // Without -o or --planes the source goes to standard output; two outputs there would mix.
    const bool source_printed = args.bw_plane.empty() && (args.output.empty() || args.output == "-");
    if (int(source_printed) + (args.bw_plane == "-") + (args.red_plane == "-") + (args.preview == "-") > 1) {
        usage_error("only one output can go to standard output (-)");
    }
    check_names(args);
    return args;
}

std::string base_name(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char *dither_name(epd_convert::Dither d)
{
    switch (d) {
    case epd_convert::Dither::Diffusion: return "Floyd-Steinberg error diffusion";
    case epd_convert::Dither::Ordered: return "ordered dithering";
    default: return "nearest colour";
    }
}

const char *red_name(epd_convert::RedRule r)
{
    switch (r) {
    case epd_convert::RedRule::Any: return ", red for any colour";
    case epd_convert::RedRule::None: return ", black and white only";
    default: return "";
    }
}

std::string origin_of(const Args &args, const epd_convert::Decoded &picture, const epd_convert::Notes &notes)
{
    const epd_convert::Options &o = args.options;
    const bool threshold = o.separation == epd_convert::Separation::Threshold;
    std::string text = "Converted by " + program + " from " +
                       (args.input == "-" ? std::string("standard input") : base_name(args.input)) +
                       " (" + picture.format + ", " + std::to_string(picture.stored_width) + " x " +
                       std::to_string(picture.stored_height) + "): " +
                       (o.portrait ? "122 x 250 portrait" : "250 x 122 landscape") + ", " +
                       (o.fit == epd_convert::Fit::Crop ? "cropped" : "fitted") + ", ";
    if (o.rotate) text += "turned " + std::to_string(o.rotate) + " degrees, ";
    if (threshold) {
        text += "threshold " + std::to_string(o.luminance_threshold) + ", redness " +
                std::to_string(o.redness_threshold);
    } else {
        text += dither_name(notes.dither);
        if (notes.dither == epd_convert::Dither::None && o.dither == epd_convert::Dither::Auto) {
            text += " (black below " + std::to_string(notes.threshold) + ")";
        }
    }
    text += red_name(o.red);
    if (!o.tone.neutral()) text += ", toned";
    return text + ".";
}

std::vector<uint8_t> bytes_of(const std::string &text) { return {text.begin(), text.end()}; }

}  // namespace

int main(int argc, char **argv)
{
    /* Before anything is opened: a closed 0-2 would give its number to a file. */
    if (epd_hold_standard_streams() != 0) {
        return 1;
    }
    program = base_name(argv[0]);
    const Args args = parse(argc, argv);

    epd_convert::Decoded source;
    std::string error;
    if (!epd_convert::read_picture(args.input, epd_convert::need_for(args.options), source, error)) {
        std::cerr << program << ": " << (args.input == "-" ? "standard input" : args.input) << ": "
                  << error << "\n";
        return 1;
    }

    epd_convert::Notes notes;
    const epd_convert::Picture picture = epd_convert::separate(source.pixels, args.options, &notes);
    // The files keep the column layout of the full-frame transfers and the built-in pictures.
    const epd_convert::Planes planes = epd_convert::pack(picture);
    if (!notes.warning.empty()) std::cerr << program << ": warning: " << notes.warning << "\n";

    std::vector<epd_image::Output> outputs;
    if (!args.bw_plane.empty()) {
        outputs.push_back({args.bw_plane, {planes.bw.begin(), planes.bw.end()}});
        outputs.push_back({args.red_plane, {planes.red.begin(), planes.red.end()}});
    } else {
        const std::string text =
            epd_convert::asset_source(planes, args.bw_name, args.red_name, origin_of(args, source, notes));
        outputs.push_back({args.output.empty() ? "-" : args.output, bytes_of(text)});
    }
    if (!args.preview.empty()) {
        std::vector<uint8_t> png;
        if (!epd_image::encode_png(epd_convert::render(picture, 3), png, error)) {
            std::cerr << program << ": " << error << "\n";
            return 1;
        }
        outputs.push_back({args.preview, std::move(png)});
    }
    if (!epd_image::write_files(outputs, error)) {
        std::cerr << program << ": " << error << "\n";
        return 1;
    }
    return 0;
}
