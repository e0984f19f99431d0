// Hello from C++: a weather card in two fonts with Latin-1 signs, centred and wrapped text
// and a red sun, shown with one full refresh. The panel sleeps and is released when `panel`
// goes out of scope. Exits 0 when the panel answered throughout.
#include <cstdio>
#include <cstring>
#include <string_view>

#include <epd2in13/epd2in13.hpp>

int main(int argc, char **argv)
{
    if (argc > 1) {  // no options but --help
        const std::string_view arg = argv[1];
        const bool help = argc == 2 && (arg == "--help" || arg == "-h");
        std::fputs("usage: hello_cxx\nShows a weather card on the panel with one full refresh.\n",
                   help ? stdout : stderr);
        return help ? std::fflush(stdout) != 0 : 2;
    }
    epd::Canvas canvas;  // 250 x 122 landscape, white
    canvas.rectangle(0, 0, 249, 121, epd::Colour::Black, epd::Fill::Outline, 2);
    canvas.text(0, 6, canvas.width(), epd::Align::Centre, "Z\u00fcrich", epd::font24);
    canvas.circle(40, 62, 18, epd::Colour::Red, epd::Fill::Solid);
    canvas.text(70, 46, "21 \u00b0C \u00b1 0.5", epd::font20, epd::Colour::Red);
    canvas.wrapped_text(8, 80, 234, 36, epd::Align::Centre,
                        "Sunny all day, light wind from the south-west, 3 m/s.", epd::font12);

    epd::Panel panel;  // claims lines 17, 24, 25 and opens SPI 0.0
    if (epd::Error e = panel ? panel.show(canvas) : panel.error(); e != epd::Error::None) {
        // What failed, as the panel names it, then what to check.
        const char *why = panel.error_text(), *check = epd::describe(e);
        if (*why && std::strcmp(why, check) != 0) std::fprintf(stderr, "hello: %s; %s\n", why, check);
        else std::fprintf(stderr, "hello: %s\n", check);
        return 1;
    }
    return 0;
}
