// The C++ canvas (epd2in13.hpp) driven by a script on standard input, one call a line, so
// that the Python package's Canvas can be held against it pixel for pixel:
//
//   canvas WIDTH HEIGHT ROTATION        (the first line; "panel ROTATION" for the panel's size)
//   mirror none|left-right|top-bottom|both
//   clear COLOUR
//   pixel X Y COLOUR
//   line X0 Y0 X1 Y1 COLOUR THICKNESS DOTTED(0|1)
//   rectangle X0 Y0 X1 Y1 COLOUR outline|solid THICKNESS
//   circle XC YC RADIUS COLOUR outline|solid THICKNESS
//   text X Y FONT INK BACKGROUND HEX
//   aligned X Y BOX_WIDTH left|centre|right FONT INK BACKGROUND HEX
//   wrapped X Y BOX_WIDTH BOX_HEIGHT left|centre|right FONT INK BACKGROUND HEX
//   width FONT HEX
//
// COLOUR is black, white or red; BACKGROUND none, white or black; FONT a built-in height;
// HEX the text's UTF-8 bytes in hex ("-" for none). Standard output gets the black/white
// plane and then the red plane; standard error a line for each wrapped ("rest N": the
// bytes that did not fit) and width ("width N") call. Exit 2 on a line it cannot read.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "epd2in13.hpp"

namespace {

[[noreturn]] void bad(const std::string &line)
{
    std::cerr << "canvas_twin: cannot read: " << line << "\n";
    std::exit(2);
}

template <typename T>
T word(const std::map<std::string, T> &words, const std::string &w, const std::string &line)
{
    const auto found = words.find(w);
    if (found == words.end()) bad(line);
    return found->second;
}

const std::map<std::string, epd::Colour> kColours = {
    {"black", epd::Colour::Black}, {"white", epd::Colour::White}, {"red", epd::Colour::Red}};
const std::map<std::string, epd::Background> kBackgrounds = {
    {"none", epd::Background::None}, {"white", epd::Background::White}, {"black", epd::Background::Black}};
const std::map<std::string, epd::Fill> kFills = {{"outline", epd::Fill::Outline},
                                                 {"solid", epd::Fill::Solid}};
const std::map<std::string, epd::Align> kAligns = {
    {"left", epd::Align::Left}, {"centre", epd::Align::Centre}, {"right", epd::Align::Right}};
const std::map<std::string, epd::Mirror> kMirrors = {
    {"none", epd::Mirror::None}, {"left-right", epd::Mirror::LeftRight}, {"top-bottom", epd::Mirror::TopBottom}, {"both", epd::Mirror::Both}};
const std::map<std::string, const epd::Font *> kFonts = {
    {"8", &epd::font8}, {"12", &epd::font12}, {"16", &epd::font16}, {"20", &epd::font20}, {"24", &epd::font24}};

std::string unhex(const std::string &hex, const std::string &line)
{
    if (hex == "-") return "";
    if (hex.size() % 2 != 0) bad(line);
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

epd::Rotation rotation(int degrees, const std::string &line)
{
    if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270) bad(line);
    return static_cast<epd::Rotation>(degrees);
}

struct Made {
    std::unique_ptr<epd::Canvas> canvas;
    epd::Rotation rotation;
};

Made make(const std::string &line)
{
    std::istringstream in(line);
    std::string kind;
    int width = 0, height = 0, degrees = 0;
    in >> kind;
    if (kind == "panel" && in >> degrees) {
        const epd::Rotation r = rotation(degrees, line);
        return {std::make_unique<epd::Canvas>(r), r};
    }
    if (kind == "canvas" && in >> width >> height >> degrees) {
        const epd::Rotation r = rotation(degrees, line);
        return {std::make_unique<epd::Canvas>(width, height, r), r};
    }
    bad(line);
}

void run(epd::Canvas &c, const std::string &line)
{
    std::istringstream in(line);
    std::string call, colour, fill, align, font, ink, bg, hex, mirror;
    int32_t x0, y0, x1, y1, box_w, box_h;
    uint32_t thickness, radius;
    int dotted;
    in >> call;
    if (call == "mirror" && in >> mirror) {
        c.mirror(word(kMirrors, mirror, line));
    } else if (call == "clear" && in >> colour) {
        c.clear(word(kColours, colour, line));
    } else if (call == "pixel" && in >> x0 >> y0 >> colour) {
        c.pixel(x0, y0, word(kColours, colour, line));
    } else if (call == "line" && in >> x0 >> y0 >> x1 >> y1 >> colour >> thickness >> dotted) {
        c.line(x0, y0, x1, y1, word(kColours, colour, line), thickness, dotted != 0);
    } else if (call == "rectangle" && in >> x0 >> y0 >> x1 >> y1 >> colour >> fill >> thickness) {
        c.rectangle(x0, y0, x1, y1, word(kColours, colour, line), word(kFills, fill, line), thickness);
    } else if (call == "circle" && in >> x0 >> y0 >> radius >> colour >> fill >> thickness) {
        c.circle(x0, y0, radius, word(kColours, colour, line), word(kFills, fill, line), thickness);
    } else if (call == "text" && in >> x0 >> y0 >> font >> ink >> bg >> hex) {
        c.text(x0, y0, unhex(hex, line), *word(kFonts, font, line), word(kColours, ink, line),
               word(kBackgrounds, bg, line));
    } else if (call == "aligned" && in >> x0 >> y0 >> box_w >> align >> font >> ink >> bg >> hex) {
        c.text(x0, y0, box_w, word(kAligns, align, line), unhex(hex, line), *word(kFonts, font, line),
               word(kColours, ink, line), word(kBackgrounds, bg, line));
    } else if (call == "wrapped" &&
               in >> x0 >> y0 >> box_w >> box_h >> align >> font >> ink >> bg >> hex) {
        const std::string text = unhex(hex, line);
        const std::string_view rest =
            c.wrapped_text(x0, y0, box_w, box_h, word(kAligns, align, line), text,
                           *word(kFonts, font, line), word(kColours, ink, line),
                           word(kBackgrounds, bg, line));
        std::cerr << "rest " << rest.size() << "\n";
    } else if (call == "width" && in >> font >> hex) {
        std::cerr << "width " << epd::Canvas::text_width(unhex(hex, line), *word(kFonts, font, line))
                  << "\n";
    } else {
        bad(line);
    }
}

}  // namespace

int main()
{
    std::string line;
    if (!std::getline(std::cin, line)) bad("(nothing)");
    Made made = make(line);
    epd::Canvas &canvas = *made.canvas;
    if (!canvas) bad(line);
    while (std::getline(std::cin, line)) {
        if (!line.empty()) run(canvas, line);
    }
    const uint32_t bytes = epd_canvas_plane_bytes(canvas.width(), canvas.height(),
                                                  static_cast<EpdRotation>(made.rotation));
    std::fwrite(epd_canvas_bw(canvas.handle()), 1, bytes, stdout);
    std::fwrite(epd_canvas_red(canvas.handle()), 1, bytes, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
