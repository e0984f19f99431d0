// Text in font files: a weather card in German, Greek and Russian, with dashes, degree and
// euro signs, in DejaVu Sans as Debian ships it (fonts-dejavu-core), drawn exactly where
// Pillow draws the same lines with the same fonts and sizes; shown with one full refresh.
// Exits 0 when the panel answered, 1 when a font or the panel could not be used.
#include <cstdio>
#include <cstring>
#include <string_view>

#include <epd2in13/epd2in13.hpp>

namespace {

const char kBold[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char kRegular[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1) {  // no options but --help
        const std::string_view first = argv[1];
        const bool help = argc == 2 && (first == "--help" || first == "-h");
        std::fputs("usage: text_card\nShows a weather card in three scripts, in font files, "
                   "with one full refresh.\n",
                   help ? stdout : stderr);
        return help ? (std::fflush(stdout) != 0 || std::ferror(stdout)) : 2;
    }
    const epd::LoadedFont title = epd::load_font(kBold, 22);
    const epd::LoadedFont body = epd::load_font(kRegular, 15);
    for (const auto &[font, path] : {std::pair(&title, kBold), std::pair(&body, kRegular)}) {
        if (!*font) {
            std::fprintf(stderr, "text_card: %s: %s\n", path, epd::describe(font->error()));
            return 1;
        }
    }
    epd::Canvas canvas;  // 250 x 122 landscape, white
    canvas.text(6, 3, "Köln – 12 °C", title, epd::Colour::Red);
    canvas.text(6, 34, "Grüße, leicht bewölkt – 3,50 €", body);
    canvas.text(6, 58, "Αθήνα – 25 °C, ηλιοφάνεια", body);
    canvas.text(6, 82, "Москва — −3 °C, снег", body);
    canvas.line(6, 30, 243, 30, epd::Colour::Black);

    epd::Panel panel;  // opens the GPIO chip and SPI
    if (epd::Error e = panel ? panel.show(canvas) : panel.error(); e != epd::Error::None) {
        // What failed, as the panel names it, then what to check.
        const char *why = panel.error_text(), *check = epd::describe(e);
        if (*why && std::strcmp(why, check) != 0) std::fprintf(stderr, "text_card: %s; %s\n", why, check);
        else std::fprintf(stderr, "text_card: %s\n", check);
        return 1;
    }
    return 0;
}
