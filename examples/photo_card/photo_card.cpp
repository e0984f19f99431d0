// A photo and its caption on one canvas: the picture cropped to a square on the left, the
// caption set in two fonts on the right, shown with one full refresh. The panel sleeps and
// the link is released when `panel` goes out of scope.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <epd2in13/epd2in13.hpp>

namespace {

int usage(bool help)
{
    std::fputs("usage: photo_card PICTURE [CAPTION]\n"
               "Shows a PNG or JPEG picture, cropped to a square, with a caption beside it\n"
               "(default: the file's name) on the panel with one full refresh.\n"
               "Exit status: 0 shown, 1 the picture or the panel failed, 2 a usage error.\n",
               help ? stdout : stderr);
    return help ? (std::fflush(stdout) != 0 || std::ferror(stdout)) : 2;
}

std::string base_name(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        return usage(true);
    }
    if (argc < 2 || argc > 3 || argv[1][0] == '\0' || (argv[1][0] == '-' && argv[1][1] != '\0')) {
        return usage(false);
    }
    const std::string path = argv[1];
    const std::string caption = argc == 3 ? argv[2] : base_name(path);

    // The picture first: a file that cannot be used leaves the panel alone.
    const epd::Picture photo = epd::load_picture(path, 122, 122, "--crop");
    if (!photo) {
        std::fprintf(stderr, "photo_card: %s\n", photo.why().c_str());
        return 1;
    }
    if (!photo.note().empty()) std::fprintf(stderr, "photo_card: warning: %.*s\n", int(photo.note().size()), photo.note().data());

    epd::Canvas canvas;  // 250 x 122 landscape, white
    canvas.picture(0, 0, photo);
    canvas.line(123, 0, 123, 121, epd::Colour::Black);
    canvas.text(128, 6, 118, epd::Align::Left, "Photo", epd::font16, epd::Colour::Red);
    canvas.wrapped_text(128, 28, 118, 90, epd::Align::Left, caption, epd::font12);

    epd::Panel panel;  // opens the GPIO chip and SPI
    if (epd::Error e = panel ? panel.show(canvas) : panel.error(); e != epd::Error::None) {
        // What failed, as the panel names it, then what to check.
        const char *why = panel.error_text(), *check = epd::describe(e);
        if (*why && std::strcmp(why, check) != 0) std::fprintf(stderr, "photo_card: %s; %s\n", why, check);
        else std::fprintf(stderr, "photo_card: %s\n", check);
        return 1;
    }
    return 0;
}
