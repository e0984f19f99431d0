#include "pictures.h"

#include <cmath>
#include <string>

#include "drawing.h"

namespace epd_imagegen {

namespace {

// A cat's head rising from the bottom edge. `fur` is black or red; the face is drawn so it
// reads on either.
void draw_cat(Picture &p, double cx, Colour fur, bool look_right)
{
    const double bottom = p.height;
    const Colour face = fur == Colour::Black ? Colour::White : Colour::Black;
    const Shape head = ellipse(cx, bottom + 2, 33, 36);
    const Shape ear_l = polygon({{cx - 31, bottom - 14}, {cx - 27, bottom - 52}, {cx - 6, bottom - 32}});
    const Shape ear_r = polygon({{cx + 31, bottom - 14}, {cx + 27, bottom - 52}, {cx + 6, bottom - 32}});
    fill(p, head, fur);
    fill(p, ear_l, fur);
    fill(p, ear_r, fur);
    // Inner ears.
    fill(p, polygon({{cx - 25, bottom - 26}, {cx - 24, bottom - 44}, {cx - 13, bottom - 32}}), Colour::White);
    fill(p, polygon({{cx + 25, bottom - 26}, {cx + 24, bottom - 44}, {cx + 13, bottom - 32}}), Colour::White);
    // Eyes: white almonds with slit pupils looking to one side.
    const double look = look_right ? 2.5 : -2.5;
    for (double ex : {cx - 13.0, cx + 13.0}) {
        fill(p, ellipse(ex, bottom - 19, 7.5, 6), Colour::White);
        if (fur != Colour::Black) {
            // On red fur the eye needs an outline to stand out.
            fill(
                p, [&](double x, double y) {
                    return ellipse(ex, bottom - 19, 8.8, 7.2)(x, y) && !ellipse(ex, bottom - 19, 7.5, 6)(x, y);
                },
                Colour::Black);
        }
        fill(p, ellipse(ex + look, bottom - 19, 2.2, 5), Colour::Black);
        fill(p, circle(ex + look - 1.5, bottom - 21.5, 1.0), Colour::White);
    }
    // Nose and mouth.
    const Colour nose = fur == Colour::Black ? Colour::Red : Colour::Black;
    fill(p, polygon({{cx - 4, bottom - 10}, {cx + 4, bottom - 10}, {cx, bottom - 6}}), nose);
    fill(p, segment(cx, bottom - 6, cx - 4, bottom - 3, 1.6), face);
    fill(p, segment(cx, bottom - 6, cx + 4, bottom - 3, 1.6), face);
    // Whiskers: light on the fur, dark where they reach past the cheeks.
    for (int side : {-1, 1}) {
        for (int k = -1; k <= 1; k++) {
            const Shape w = segment(cx + side * 11, bottom - 9 + k * 1.5, cx + side * 44,
                                    bottom - 11 + k * 6, 1.3);
            const Picture before = p;
            for (int y = 0; y < p.height; y++) {
                for (int x = 0; x < p.width; x++) {
                    if (w(x + 0.5, y + 0.5)) {
                        set(p, x, y, get(before, x, y) == Colour::White ? Colour::Black : face);
                    }
                }
            }
        }
    }
}

}  // namespace

Picture picture_panel_facts(Font &font)
{
    Picture p = blank(250, 122);
    draw_text(p, font, "2.13 inch", 19, 125, 19, all(Colour::Black));
    draw_text(p, font, "122 x 250", 19, 125, 41, all(Colour::Black));
    const std::string colours = "black / white / red";
    draw_text(p, font, colours, 17, 125, 62, [&](size_t i) {
        return i >= colours.size() - 3 ? Colour::Red : Colour::Black;
    });
    draw_cat(p, 48, Colour::Red, true);
    draw_cat(p, 168, Colour::Black, false);
    return p;
}

Picture picture_sun_cloud(Font &font)
{
    Picture p = blank(250, 122);
    const double sx = 70, sy = 34, sr = 21;
    for (int k = 0; k < 12; k++) {
        const double a = k * M_PI / 6.0 + M_PI / 12.0;
        fill(p, segment(sx + (sr + 5) * std::cos(a), sy + (sr + 5) * std::sin(a), sx + (sr + 14) * std::cos(a), sy + (sr + 14) * std::sin(a), 4.0),
             Colour::Red);
    }
    fill(p, circle(sx, sy, sr), Colour::Red);

    const std::vector<Shape> puffs = {
        circle(104, 62, 19),
        circle(132, 46, 26),
        circle(163, 52, 21),
        circle(186, 66, 14),
        rounded_rect(88, 58, 200, 82, 12),
    };
    const Shape cloud = [puffs](double x, double y) {
        for (const Shape &s : puffs) {
            if (s(x, y)) {
                return true;
            }
        }
        return false;
    };
    fill(p, grown(cloud, 3.0), Colour::White);
    fill(p, cloud, Colour::Black);
    // A light rim inside the cloud's top for a little depth.
    fill(
        p, [&](double x, double y) {
            return circle(132, 46, 21)(x, y) && !circle(134, 49, 21)(x, y) && y < 48;
        },
        Colour::White);

    draw_text(p, font, "2.13 inch e-paper", 18, 125, 110, all(Colour::Black));
    return p;
}

// The clock's base picture: the frame's inner area is kept clear for the digit cells.
constexpr int kFrameLeft = 7;  // outer edge, first pixel
constexpr int kFrameTop = 22;
constexpr int kFrameRight = 243;  // outer edge, one past the last pixel
constexpr int kFrameBottom = 94;
constexpr int kFrameLine = 3;

Picture picture_basemap(Font &font)
{
    Picture p = blank(250, 122);
    const std::string title = "KORVANTIS";
    draw_text(
        p, font, title, 24, 125, 19, [&](size_t i) {
            return i == 1 || i == 5 ? Colour::Red : Colour::Black;  // the O and the N
        },
        2);
    const Shape outer = rounded_rect(kFrameLeft, kFrameTop, kFrameRight, kFrameBottom, 8);
    const Shape inner = rounded_rect(kFrameLeft + kFrameLine, kFrameTop + kFrameLine,
                                     kFrameRight - kFrameLine, kFrameBottom - kFrameLine, 5);
    fill(
        p, [&](double x, double y) { return outer(x, y) && !inner(x, y); }, Colour::Black);
    const std::string caption = "2.13 inch e-paper";
    draw_text(p, font, caption, 18, 125, 115, [](size_t i) {
        return i < 4 ? Colour::Red : Colour::Black;
    });
    return p;
}

}  // namespace epd_imagegen
