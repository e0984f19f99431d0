// A dashboard on one canvas: a red title bar, the temperature in large digits, the rain of
// the next six hours as bars (the heaviest in red) and a reminder, in the built-in fonts;
// shown with one full refresh. The readings are fixed here: a dashboard of your own reads
// them from its sensors or a web service. Exits 0 when the panel answered throughout.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <epd2in13/epd2in13.hpp>

namespace {

struct Hour {
    const char *label;
    int rain;  // tenths of a millimetre
};

void draw(epd::Canvas &canvas)
{
    using epd::Colour;
    canvas.rectangle(0, 0, 249, 21, Colour::Red, epd::Fill::Solid);
    canvas.text(5, 3, "Kitchen", epd::font16, Colour::White);
    canvas.text(120, 3, 125, epd::Align::Right, "Tue 3 June", epd::font16, Colour::White);

    canvas.text(4, 30, "21.5\u00b0C", epd::font24);
    canvas.text(4, 60, "outside 14\u00b0C", epd::font12);
    canvas.text(4, 76, "humidity 48 %", epd::font12);
    canvas.line(126, 28, 126, 92, Colour::Black);

    const Hour hours[] = {{"9", 2}, {"10", 6}, {"11", 18}, {"12", 31}, {"13", 12}, {"14", 4}};
    const int heaviest = std::max_element(std::begin(hours), std::end(hours),
                                          [](const Hour &a, const Hour &b) { return a.rain < b.rain; })
                             ->rain;
    canvas.text(134, 26, "rain, mm an hour", epd::font8);
    for (int i = 0; i < 6; i++) {
        const int x = 134 + 19 * i, top = 82 - 44 * hours[i].rain / heaviest;
        canvas.rectangle(x, top, x + 13, 82, hours[i].rain == heaviest ? Colour::Red : Colour::Black,
                         epd::Fill::Solid);
        canvas.text(x, 85, 14, epd::Align::Centre, hours[i].label, epd::font8);
    }

    canvas.line(0, 98, 249, 98, Colour::Black, 1, true);
    canvas.circle(11, 110, 5, Colour::Red, epd::Fill::Solid);
    canvas.text(22, 103, "Bins out tonight", epd::font16);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1) {  // no options but --help
        const std::string_view arg = argv[1];
        const bool help = argc == 2 && (arg == "--help" || arg == "-h");
        std::fputs("usage: dashboard\nShows a dashboard on the panel with one full refresh.\n",
                   help ? stdout : stderr);
        return help ? std::fflush(stdout) != 0 : 2;
    }
    epd::Canvas canvas;  // 250 x 122 landscape, white
    draw(canvas);
    epd::Panel panel;  // opens the GPIO chip and SPI
    if (epd::Error e = panel ? panel.show(canvas) : panel.error(); e != epd::Error::None) {
        // What failed, as the panel names it, then what to check.
        const char *why = panel.error_text(), *check = epd::describe(e);
        if (*why && std::strcmp(why, check) != 0) std::fprintf(stderr, "dashboard: %s; %s\n", why, check);
        else std::fprintf(stderr, "dashboard: %s\n", check);
        return 1;
    }
    return 0;
}
