// show_picture: shows a picture on the panel with one full three-colour refresh.
//
//   show_picture [options]                the built-in picture (gImage_0 with gImage_1)
//   show_picture [options] PICTURE        a PNG or JPEG (- reads standard input), converted on
//                                         the way with the converter's options
//   show_picture BW.bin RED.bin           two planes as img2epd --planes writes them
//
// Exit status: 0 shown, 1 a file could not be used, the panel could not be reached or a
// stop (SIGINT, SIGTERM, SIGHUP) came before the picture was shown, 2 a usage error. The
// panel ends asleep and released in every case.

#include <getopt.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "epd_core.h"
#include "files.h"
#include "images.h"
#include "refresh_progress.h"
#include "conversion_options.h"
#include "picture_input.h"
#include "standard_output.h"
#include "standard_streams.h"
#include "stop_signals.h"

namespace {

constexpr size_t kPlaneBytes = 4000;  // 250 columns of 16 bytes

void print_usage()
{
    std::cout << "usage: show_picture [options] [PICTURE | BW.bin RED.bin]\n"
                 "Shows a picture on the panel with one full refresh: without arguments the\n"
                 "built-in one; a PNG or JPEG file (- reads standard input), converted on the way;\n"
                 "or two plane files of 4000 bytes as img2epd --planes writes them.\n"
                 "Conversion options (for a PICTURE):\n"
              << epd_convert::kConversionUsage
              << "      --progress         say on standard error when the refresh begins and ends\n"
                 "                         (the default when standard error is a terminal)\n"
                 "  -h, --help             this text\n"
                 "Exit status: 0 shown, 1 a file could not be used or the panel failed, 2 a usage error.\n";
}

[[noreturn]] void usage_error(const std::string &message)
{
    std::cerr << "show_picture: " << message << " (see show_picture --help)\n";
    std::exit(2);
}

// A plane file is exactly one plane: anything else is not what img2epd wrote.
bool read_plane(const std::string &path, std::vector<uint8_t> &plane)
{
    std::string error;
    if (!epd_image::read_whole_file(path, plane, error)) {
        std::cerr << "show_picture: " << path << ": " << error << "\n";
        return false;
    }
    if (plane.size() != kPlaneBytes) {
        std::cerr << "show_picture: " << path << " holds " << plane.size() << " bytes, not the "
                  << kPlaneBytes << " of one plane (make it with img2epd --planes)\n";
        return false;
    }
    return true;
}

// The planes in the pictures' column-by-column layout onto a canvas of the panel's size:
// their columns run down the landscape picture from its top, the panel's rows from its
// bottom, so the canvas over them is the panel's landscape one, mirrored.
int panel_canvas(std::vector<uint8_t> &bw, std::vector<uint8_t> &red, EpdCanvas **shown)
{
    EpdCanvas *planes = nullptr;
    int e = epd_canvas_new_over(bw.data(), red.data(), kPlaneBytes, 250, 122, EPD_LANDSCAPE, &planes);
    if (e == EPD_OK) e = epd_canvas_set_mirror(planes, EPD_MIRROR_LEFT_RIGHT);
    if (e == EPD_OK) e = epd_canvas_new(250, 122, EPD_LANDSCAPE, shown);
    if (e == EPD_OK) e = epd_canvas_draw(*shown, 0, 0, planes, 1);
    epd_canvas_free(planes);
    return e;
}

// Shows the canvas with one full refresh; the panel is asleep and released after, however
// it went. 0, or the failure.
int show(const EpdCanvas *canvas, bool progress)
{
    EpdPanel *panel = nullptr;
    int e = epd_panel_open(nullptr, &panel);
    if (e == EPD_OK) {
        stop_signals_watch(panel);
        refresh_progress_watch(panel, "show_picture", progress);
        e = epd_panel_show(panel, canvas, EPD_FULL, nullptr);
        stop_signals_watch(nullptr);
    }
    if (e != EPD_OK && e != EPD_E_STOPPED && panel != nullptr) {
        std::printf("show_picture: %s; %s\n", epd_panel_error_text(panel), epd_error_text(e));
    }
    const int closed = panel != nullptr ? epd_panel_close(panel) : e;
    epd_panel_free(panel);
    return e != EPD_OK ? e : closed;
}

}  // namespace

int main(int argc, char **argv)
{
    /* Before anything is opened: a closed 0-2 would give its number to a file. */
    if (epd_hold_standard_streams() != 0) {
        return 1;
    }
    epd_convert::Options conversion;
    const std::vector<option> options = epd_convert::with_conversion_options(
        {{"help", no_argument, nullptr, 'h'}, {"progress", no_argument, nullptr, 'p'}});
    bool progress = false;
    opterr = 0;
    int code;
    while ((code = getopt_long(argc, argv, ":h", options.data(), nullptr)) != -1) {
        std::string error;
        bool took_next = false;
        const epd_convert::OptionResult r = epd_convert::apply_conversion_option(
            code, optarg, conversion, error, optind < argc ? argv[optind] : nullptr, &took_next);
        if (r == epd_convert::OptionResult::Bad) usage_error(error);
        if (r == epd_convert::OptionResult::Taken) {
            optind += took_next;
            continue;
        }
        if (code == 'h') {
            print_usage();
            return finish_standard_output("show_picture", 0);
        }
        if (code == 'p') {
            progress = true;
            continue;
        }
        if (code == ':') usage_error(std::string(argv[optind - 1]) + " needs a value");
        usage_error(std::string("unknown option ") + argv[optind - 1]);
    }
    const int files = argc - optind;
    for (int i = optind; i < argc; i++) {
        if (argv[i][0] == '\0') usage_error("a file name is empty");
    }

    std::vector<uint8_t> bw(gImage_0, gImage_0 + sizeof gImage_0);
    std::vector<uint8_t> red(gImage_1, gImage_1 + sizeof gImage_1);
    if (files == 2) {
        if (!read_plane(argv[optind], bw) || !read_plane(argv[optind + 1], red)) {
            return 1;
        }
    } else if (files == 1) {
        const std::string path = argv[optind];
        epd_convert::Decoded picture;
        std::string error;
        if (!epd_convert::read_picture(path, epd_convert::need_for(conversion), picture, error)) {
            std::cerr << "show_picture: " << (path == "-" ? "standard input" : path) << ": " << error << "\n";
            return 1;
        }
        epd_convert::Notes notes;
        // Shown by the full-frame transfer, which takes the column layout.
        const epd_convert::Planes planes = epd_convert::pack(epd_convert::separate(picture.pixels, conversion, &notes));
        if (!notes.warning.empty()) std::cerr << "show_picture: warning: " << notes.warning << "\n";
        bw.assign(planes.bw.begin(), planes.bw.end());
        red.assign(planes.red.begin(), planes.red.end());
    } else if (files != 0) {
        usage_error("one picture or two plane files, please");
    }

    /* Line by line, so each line shows at once under a pipe, ssh or a service's journal. */
    setvbuf(stdout, NULL, _IOLBF, 0);
    stop_signals_install();
    EpdCanvas *canvas = nullptr;
    const int laid_out = panel_canvas(bw, red, &canvas);
    const int shown = laid_out == EPD_OK ? show(canvas, progress) : laid_out;
    epd_canvas_free(canvas);
    if (shown == EPD_E_STOPPED) {
        std::fputs("show_picture: stopped before the picture was shown; the panel is asleep and released\n", stderr);
        return finish_standard_output("show_picture", 1);
    }
    if (shown != EPD_OK) {
        std::fputs("show_picture: the panel did not take the picture\n", stderr);
        return finish_standard_output("show_picture", 1);
    }
    std::puts("shown");
    return finish_standard_output("show_picture", 0);
}
