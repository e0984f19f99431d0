// Primitives on the demo's 250 x 122 landscape canvas, compared as sets of painted pixels
// or as small pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "epd_gui.h"
#include "support/plane_art.h"
#include "support/scratch.h"

using epd_plane_art::Block;
using epd_plane_art::Painted;
using epd_plane_art::Pixels;
using epd_plane_art::ShowsOnly;

namespace {

// The landscape canvas has columns 0 to 249 and rows 0 to 121. A shape big enough to cover
// everything must paint exactly this set.
const Pixels kWholeCanvas = Block(0, 0, 250, 122);

// The first set is taken by value, so callers such as the huge-size table can pass kWholeCanvas
// and leave it unchanged. Erasing by key ignores pixels that are not there, so the two removed
// strips may cross.
Pixels Without(Pixels all, const Pixels &gone)
{
    for (const auto &p : gone) all.erase(p);
    return all;
}

// Coordinates count from 1 here: a point at (x, y) of size 1 paints pixel (x - 1, y - 1). Style 1
// paints a square of side 2 * size - 1 starting at x - size. The other styles paint a square of
// side size starting at x - 1.
TEST(GuiShapes, PointSizesStylesAndClipping)
{
    struct Case {
        const char *name;
        uint16_t x, y;
        uint32_t size, style;
        Pixels expected;
    };
    // For size 3 centred at (5, 40) the columns run from 5 - 3 = 2 to 6 and the rows from 37 to
    // 41, which is Block(2, 37, 5, 5). The limits are tested on the point itself, not on its
    // square: 250 and 122 are accepted, while 251 paints nothing although its square would cover
    // column 249.
    const std::vector<Case> cases = {
        {"size 1 centred is the one pixel up and left", 3, 1, 1, 1, {{2, 0}}},
        {"size 2 centred", 3, 15, 2, 1, Block(1, 13, 3, 3)},
        {"size 3 centred", 5, 40, 3, 1, Block(2, 37, 5, 5)},
        {"size 4 centred", 5, 55, 4, 1, Block(1, 51, 7, 7)},
        {"corner style", 10, 10, 3, 0, Block(9, 9, 3, 3)},
        {"any style but 1 is the corner style", 10, 10, 3, 7, Block(9, 9, 3, 3)},
        {"x = 0 wraps and is clipped, centred", 0, 5, 1, 1, {}},
        {"x = 0 wraps and is clipped, corner", 0, 5, 1, 0, {}},
        {"a square across the top-left keeps its inside part", 2, 2, 3, 1, Block(0, 0, 4, 4)},
        {"the point on the far edge paints its inner pixel", 250, 122, 1, 1, {{249, 121}}},
        {"past the edge nothing, though the square would reach in", 251, 5, 2, 1, {}},
        {"below the edge nothing", 5, 123, 2, 1, {}},
        {"size 0 centred", 10, 10, 0, 1, {}},
        {"size 0 corner", 10, 10, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        epd_plane_art::Landscape();
        Gui_Draw_Point(c.x, c.y, GUI_BLACK, c.size, c.style);
        EXPECT_EQ(Painted(), c.expected);
    }

    // On a canvas whose size disagrees with its rotation, x = width reaches the planes.
    epd_plane_art::Portrait();
    // Only the rotation changes here, so the canvas keeps its portrait width of 122 and x = 122
    // still passes the limit. The size 2 corner square covers columns 121 and 122 and rows 9 and
    // 10, so the pixel checked below lies one column outside the canvas but still inside the
    // plane.
    Gui_SetRotate(90);
    Gui_Draw_Point(122, 10, GUI_BLACK, 2, 0);  // pixel (122, 9): plane column 112, row 122
    EXPECT_EQ(epd_plane_art::PlanePixel(112, 122), '#');
}

// The square is the set of (x + i - offset) modulo 65536 for i below its side, in both
// axes, cut to the canvas; checked for sizes around the edges of the canvas and of the
// coordinate space.
TEST(GuiShapes, PointIsTheWrappedSquareForAnySize)
{
    // The sizes sit on both sides of each limit. Centred, 61 and 62 give sides of 121 and 123
    // around the height, 125 and 126 give 249 and 251 around the width, and 32768 and 32769 give
    // 65535 and 65537 around the coordinate space. For the corner style, 65535 to 65537 do the
    // last job directly.
    const uint32_t sizes[] = {1, 2, 61, 62, 125, 126, 251, 16384, 32767, 32768, 32769,
                              65535, 65536, 65537, UINT32_MAX};
    const int places[][2] = {{0, 0}, {3, 120}, {60, 100}, {249, 2}, {250, 122}};
    for (uint32_t style : {0u, 1u}) {
        for (uint32_t size : sizes) {
            for (const auto &at : places) {
                SCOPED_TRACE("style " + std::to_string(style) + " size " + std::to_string(size) +
                             " at (" + std::to_string(at[0]) + ", " + std::to_string(at[1]) + ")");
                // The sum needs 64 bits: for UINT32_MAX the centred side is 8589934589, which
                // would wrap in 32 bits and make the expected square too small.
                const uint64_t side = style == 1 ? 2 * uint64_t(size) - 1 : size;
                const uint64_t offset = style == 1 ? size : 1;
                // Tells whether canvas coordinate c lies in the square by measuring its distance
                // from the square's start, going upwards modulo 65536. With origin 2 and centred
                // size 3 the start is 65535, so c = 0 is at distance 1 and covered, while c = 4 is
                // at distance 5, equal to the side, and is not.
                auto covers = [&](int c, int origin) {
                    // Adding 2^32 first keeps the unsigned subtraction from going below zero,
                    // since the offset can be as large as UINT32_MAX. It is a multiple of 65536,
                    // so the remainder stays the same.
                    const uint64_t from = (uint64_t(origin) + (uint64_t(1) << 32) - offset) % 65536;
                    return (uint64_t(c) + 65536 - from) % 65536 < side;
                };
                Pixels expected;
                for (int y = 0; y < 122; y++)
                    for (int x = 0; x < 250; x++)
                        if (covers(x, at[0]) && covers(y, at[1])) expected.insert({x, y});
                epd_plane_art::Landscape();
                Gui_Draw_Point((uint16_t)at[0], (uint16_t)at[1], GUI_BLACK, size, style);
                // An assertion rather than an expectation, so the first mismatch among the 150
                // combinations ends the test instead of printing more sets of up to 30500 pixels.
                ASSERT_EQ(Painted(), expected);
            }
        }
    }
}

// Sizes whose square reaches across the whole coordinate space end quickly and paint
// only canvas pixels; the padding bits of the plane rows are never touched.
TEST(GuiShapes, HugeSizesEndAndStayOnTheCanvas)
{
    struct Case {
        const char *name;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*draw)();
        Pixels expected;
    };
    // A side of 65536 or more covers every coordinate, which centred 40000 reaches with 79999. The
    // corner square of 20000 starts at (59, 99), leaving 250 - 59 = 191 columns and 122 - 99 = 23
    // rows on the canvas.
    const std::vector<Case> cases = {
        {"centred UINT32_MAX", [] { Gui_Draw_Point(60, 100, GUI_BLACK, UINT32_MAX, 1); }, kWholeCanvas},
        {"corner UINT32_MAX", [] { Gui_Draw_Point(60, 100, GUI_BLACK, UINT32_MAX, 0); }, kWholeCanvas},
        {"centred 40000", [] { Gui_Draw_Point(60, 100, GUI_BLACK, 40000, 1); }, kWholeCanvas},
        // 65535 columns from x - 1 on leave out just the one before it, x - 2.
        {"corner 65535 misses one column and one row",
         [] { Gui_Draw_Point(60, 100, GUI_BLACK, 65535, 0); },
         Without(Without(kWholeCanvas, Block(58, 0, 1, 122)), Block(0, 98, 250, 1))},
        {"corner 20000 runs off the far edges", [] { Gui_Draw_Point(60, 100, GUI_BLACK, 20000, 0); },
         Block(59, 99, 191, 23)},
        {"line of width UINT32_MAX",
         [] { Gui_Draw_Line(10, 10, 12, 10, GUI_BLACK, UINT32_MAX, LINE_SOLID); }, kWholeCanvas},
        {"circle of width UINT32_MAX",
         [] { Gui_Draw_Circle(100, 50, 2, GUI_BLACK, FILL_NONE, UINT32_MAX); }, kWholeCanvas},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        epd_plane_art::Landscape();
        c.draw();
        EXPECT_EQ(Painted(), c.expected);
        // The padding bits match no canvas coordinate, so the set comparison above cannot show a
        // change to them and they need their own check.
        EXPECT_TRUE(epd_plane_art::PaddingIs(1));
    }
}

TEST(GuiShapes, LinesSolidDottedAndWide)
{
    Pixels dotted;
    // Dotted lines paint the third, sixth and each further third point. The 41 points cover
    // columns 4 to 44, so the first dot is at 6 and the thirteenth at 42. A line of 40 points ends
    // at 43 and has the same dots.
    for (int k = 0; k < 13; k++) dotted.insert({6 + 3 * k, 29});
    struct Case {
        const char *name;
        uint16_t x0, y0, x1, y1;
        uint32_t width, style;
        Pixels expected;
    };
    // A line is a row of centred points whose size is the line width. Width 2 gives squares of
    // side 3, and three of them at x = 10, 11 and 12 merge into columns 8 to 12. Drawn backwards
    // from 44, the third point is at column 41, so the dots differ from the forward line. A
    // one-point dotted line never reaches its third point.
    const std::vector<Case> cases = {
        {"solid: 41 points one up and left", 5, 30, 45, 30, 1, LINE_SOLID, Block(4, 29, 41, 1)},
        {"dotted: every third of the 41", 5, 30, 45, 30, 1, LINE_DOTTED, dotted},
        {"dotted counts from its own start: 40 forwards", 5, 30, 44, 30, 1, LINE_DOTTED, dotted},
        {"dotted counts from its own start: 40 backwards", 44, 30, 5, 30, 1, LINE_DOTTED,
         [] { Pixels p; for (int k = 0; k < 13; k++) p.insert({41 - 3 * k, 29}); return p; }()},
        {"one-point line, solid", 10, 10, 10, 10, 1, LINE_SOLID, {{9, 9}}},
        {"one-point line, dotted", 10, 10, 10, 10, 1, LINE_DOTTED, {}},
        {"any other style draws nothing", 5, 30, 45, 30, 1, 2, {}},
        {"width 0 draws nothing", 5, 30, 45, 30, 0, LINE_SOLID, {}},
        {"width 2 is a band of 3", 10, 10, 12, 10, 2, LINE_SOLID, Block(8, 8, 5, 3)},
        {"vertical", 20, 5, 20, 9, 1, LINE_SOLID, Block(19, 4, 1, 5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        epd_plane_art::Landscape();
        Gui_Draw_Line(c.x0, c.y0, c.x1, c.y1, GUI_BLACK, c.width, c.style);
        EXPECT_EQ(Painted(), c.expected);
    }

    // The error term decides where a line steps across, ties included.
    struct Art {
        uint16_t x1, y1;
        std::vector<std::string> picture;
    };
    // clang-format off
    const std::vector<Art> arts = {
        {15, 12, {"##....",
                  "..##..",
                  "....##"}},
        {11, 12, {"#.",
                  ".#",
                  ".#"}},
        {12, 11, {"#..",
                  ".##"}},
    };
    // clang-format on
    for (const Art &a : arts) {
        SCOPED_TRACE("(10, 10) to (" + std::to_string(a.x1) + ", " + std::to_string(a.y1) + ")");
        epd_plane_art::Landscape();
        // In the line to (11, 12) the middle row lies exactly half a pixel across, and the
        // expected picture steps at once rather than one row later. The line to (12, 11) does the
        // same with the axes swapped.
        Gui_Draw_Line(10, 10, a.x1, a.y1, GUI_BLACK, 1, LINE_SOLID);
        EXPECT_TRUE(ShowsOnly(9, 9, a.picture));
    }
}

// In every octant the line has one pixel per step of its longer axis, stays within half
// a pixel of the true line and ends exactly on its end point.
TEST(GuiShapes, LinesInEveryOctantEndOnTheEndPoint)
{
    const int x0 = 60, y0 = 60;
    // One end offset per octant, each with a longer axis of 20 and a shorter one of 7. Halfway
    // along, at step 10, the true line is at 3.5, so every direction also meets a tie.
    const int ends[8][2] = {{20, 7}, {7, 20}, {-7, 20}, {-20, 7}, {-20, -7}, {-7, -20}, {7, -20}, {20, -7}};
    for (const auto &e : ends) {
        const int dx = e[0], dy = e[1];
        SCOPED_TRACE("to (" + std::to_string(x0 + dx) + ", " + std::to_string(y0 + dy) + ")");
        epd_plane_art::Landscape();
        Gui_Draw_Line(x0, y0, (uint16_t)(x0 + dx), (uint16_t)(y0 + dy), GUI_BLACK, 1, LINE_SOLID);
        const Pixels p = Painted();
        EXPECT_TRUE(p.count({x0 - 1, y0 - 1}));
        EXPECT_TRUE(p.count({x0 + dx - 1, y0 + dy - 1}));
        const bool x_major = std::abs(dx) >= std::abs(dy);
        const int steps = std::max(std::abs(dx), std::abs(dy));
        // Both ends are painted, so 20 steps make 21 pixels.
        EXPECT_EQ(p.size(), size_t(steps + 1));
        std::map<int, int> by_major;
        for (const auto &[x, y] : p) {
            const int major = x_major ? x - (x0 - 1) : y - (y0 - 1);
            const int minor = x_major ? y - (y0 - 1) : x - (x0 - 1);
            by_major[major] = minor;
            // The offsets keep their signs, so one formula serves all directions: towards (-20,
            // 7), major -10 gives -10 * 7 / -20 = 3.5. The divisor is the longer axis and so is
            // never zero.
            const double ideal = x_major ? major * double(dy) / dx : major * double(dx) / dy;
            // The tie at step 10 is exactly 0.5 away whichever pixel is chosen, so the limit is
            // really reached. The tiny extra allows for rounding in the division.
            EXPECT_LE(std::fabs(minor - ideal), 0.5 + 1e-9) << "at (" << x << ", " << y << ")";
        }
        // A second pixel on the same step would overwrite the first map entry, leaving fewer
        // entries than pixels.
        EXPECT_EQ(by_major.size(), p.size()) << "two pixels on one step";
    }
}

TEST(GuiShapes, RectanglesFilledOutlinedAndCornerOrder)
{
    const std::vector<std::string> outline = {"#####",
                                              "#...#",
                                              "#...#",
                                              "#####"};
    // The outline above includes row y1 but the fill stops before it: from 3 to 6 it paints three
    // rows, not four. That is also why a fill with y0 above y1 in value paints nothing, while
    // swapped x corners make no difference.
    const std::vector<std::string> filled = {"#####",  // rows y0 .. y1 - 1 only
                                             "#####",
                                             "#####"};
    struct Case {
        const char *name;
        uint16_t x0, y0, x1, y1;
        uint32_t fill;
        std::vector<std::string> picture;  // at (2, 2); empty for nothing painted
    };
    const std::vector<Case> cases = {
        {"outline has y1 - y0 + 1 rows", 3, 3, 7, 6, FILL_NONE, outline},
        {"outline from the other corner", 7, 6, 3, 3, FILL_NONE, outline},
        {"outline from the other diagonal", 3, 6, 7, 3, FILL_NONE, outline},
        {"any fill but 1 is an outline", 3, 3, 7, 6, 5, outline},
        {"filled has y1 - y0 rows", 3, 3, 7, 6, FILL_SOLID, filled},
        {"filled right to left", 7, 3, 3, 6, FILL_SOLID, filled},
        {"filled bottom to top draws nothing", 3, 6, 7, 3, FILL_SOLID, {}},
        {"a corner past the canvas draws nothing", 3, 3, 251, 6, FILL_NONE, {}},
        {"a corner below the canvas draws nothing", 3, 3, 7, 123, FILL_SOLID, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        epd_plane_art::Landscape();
        Gui_Draw_Rectangle(c.x0, c.y0, c.x1, c.y1, GUI_BLACK, c.fill, 1);
        if (c.picture.empty()) {
            EXPECT_EQ(Painted(), Pixels{});
        } else {
            EXPECT_TRUE(ShowsOnly(2, 2, c.picture));
        }
    }

    // A corner on the far edge is drawn and clipped.
    epd_plane_art::Landscape();
    // 250 equals the width and is still accepted, whereas 251 in the table rejects the whole
    // rectangle. The columns run from 239 to 249, which makes 11, and the rows from 2 to 4.
    Gui_Draw_Rectangle(240, 3, 250, 6, GUI_BLACK, FILL_SOLID, 1);
    EXPECT_EQ(Painted(), Block(239, 2, 11, 3));
}

TEST(GuiShapes, SmallCircles)
{
    struct Case {
        const char *name;
        uint16_t r;
        uint32_t fill;
        std::vector<std::string> picture;  // centred on (19, 19), the point one up and left
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"radius 1: four places", 1, FILL_NONE, {".#.",
                                                 "#.#",
                                                 ".#."}},
        {"radius 1 filled takes the centre too", 1, FILL_SOLID, {".#.",
                                                                 "###",
                                                                 ".#."}},
        // The walk stops before the diagonal, so (2, 2) away from the centre stays empty.
        {"radius 3", 3, FILL_NONE, {"..###..",
                                    ".......",
                                    "#.....#",
                                    "#.....#",
                                    "#.....#",
                                    ".......",
                                    "..###.."}},
        {"radius 6", 6, FILL_NONE, {"....#####....",
                                    "...#.....#...",
                                    ".............",
                                    ".#.........#.",
                                    "#...........#",
                                    "#...........#",
                                    "#...........#",
                                    "#...........#",
                                    "#...........#",
                                    ".#.........#.",
                                    ".............",
                                    "...#.....#...",
                                    "....#####...."}},
        {"radius 3 filled", 3, FILL_SOLID, {"..###..",
                                            "..###..",
                                            "#######",
                                            "#######",
                                            "#######",
                                            "..###..",
                                            "..###.."}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        epd_plane_art::Landscape();
        Gui_Draw_Circle(20, 20, c.r, GUI_BLACK, c.fill, 1);
        // The pictures are square with an odd side of 2 * r + 1, so the integer division gives the
        // radius: 13 rows give 6, and the picture's corner is at (13, 13).
        const int half = int(c.picture.size()) / 2;
        EXPECT_TRUE(ShowsOnly(19 - half, 19 - half, c.picture));
    }

    for (uint32_t fill : {uint32_t(FILL_NONE), uint32_t(FILL_SOLID), uint32_t(2)}) {
        SCOPED_TRACE("radius 0 or fill 2, fill " + std::to_string(fill));
        epd_plane_art::Landscape();
        Gui_Draw_Circle(20, 20, 0, GUI_BLACK, fill, 1);
        // Unlike the rectangle, which treats an unknown fill value as an outline, the circle
        // paints nothing for it.
        Gui_Draw_Circle(60, 20, 5, GUI_BLACK, 2, 1);
        EXPECT_EQ(Painted(), Pixels{});
    }
}

TEST(GuiShapes, FilledCircleIsSymmetricSolidAndHoldsItsOutline)
{
    // With the centre pixel at (124, 60), even radius 40 stays within rows 20 to 100. Nothing is
    // clipped, which the symmetry checks depend on.
    const int xc = 125, yc = 61, cx = xc - 1, cy = yc - 1;  // drawn one up and left
    for (uint16_t r : {2, 5, 18, 40}) {
        SCOPED_TRACE("radius " + std::to_string(r));
        epd_plane_art::Landscape();
        Gui_Draw_Circle(xc, yc, r, GUI_BLACK, FILL_NONE, 1);
        const Pixels ring = Painted();
        epd_plane_art::Landscape();
        Gui_Draw_Circle(xc, yc, r, GUI_BLACK, FILL_SOLID, 1);
        const Pixels disc = Painted();

        // std::includes needs both ranges sorted the same way, which holds because both are Pixels
        // sets.
        EXPECT_TRUE(std::includes(disc.begin(), disc.end(), ring.begin(), ring.end()));
        EXPECT_TRUE(disc.count({cx, cy + r}) && disc.count({cx - r, cy}));
        // One side is enough here, because the mirror and swap checks below carry the same limit
        // to the other three.
        EXPECT_FALSE(disc.count({cx, cy + r + 1}));
        std::map<int, std::pair<int, int>> rows;  // y -> (leftmost x, count)
        for (const auto &[x, y] : disc) {
            EXPECT_TRUE(disc.count({2 * cx - x, y})) << x << ", " << y;
            EXPECT_TRUE(disc.count({x, 2 * cy - y})) << x << ", " << y;
            // Swaps the offsets from the centre, which mirrors the disc across its diagonal.
            // Together with the two mirrors above this relates all eight octants.
            EXPECT_TRUE(disc.count({cx + (y - cy), cy + (x - cx)})) << x << ", " << y;
            auto it = rows.find(y);
            // The set is ordered by x first, so the first pixel met in a row is its leftmost one
            // and later ones only raise the count.
            if (it == rows.end()) rows[y] = {x, 1};
            else it->second.second++;
        }
        for (const auto &[y, row] : rows) {
            const int left = row.first, count = row.second;
            // A row without gaps ends at left + count - 1. For radius 40 the middle row starts at
            // 84 and has 81 pixels, so 164 is painted and 165 is not.
            EXPECT_TRUE(disc.count({left + count - 1, y}) && !disc.count({left + count, y}))
                << "row " << y << " has a gap";
        }
    }
}

TEST(GuiShapes, CircleCentreOnTheEdgeIsClippedBeyondItIsReported)
{
    const std::string message = "ERR:circle center point out of screen area!\r\n";
    // The same circle drawn where it fits, moved to the edge and cut there.
    epd_plane_art::Landscape();
    // This circle spans columns 190 to 208 and rows 90 to 108, so it is complete and can serve as
    // the pattern for the cut ones.
    Gui_Draw_Circle(200, 100, 9, GUI_BLACK, FILL_SOLID, 1);
    Pixels inside = Painted();
    // Shifts the pattern right and down and drops what leaves the canvas. Only the far edges are
    // tested, so the shifts must not be negative. A shift of 50 keeps columns up to 199, the left
    // half with its centre column.
    auto moved = [&](int ddx, int ddy) {
        Pixels out;
        for (const auto &[x, y] : inside)
            if (x + ddx < 250 && y + ddy < 122) out.insert({x + ddx, y + ddy});
        return out;
    };
    struct Case {
        uint16_t xc, yc;
        bool reported;
        Pixels expected;
    };
    const std::vector<Case> cases = {
        {250, 100, false, moved(50, 0)},
        {200, 122, false, moved(0, 22)},
        {251, 100, true, {}},
        {200, 123, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("centre (" + std::to_string(c.xc) + ", " + std::to_string(c.yc) + ")");
        epd_plane_art::Landscape();
        // Capturing starts after the canvas is set up, so the text compared below comes from the
        // circle call alone.
        OutputCapture printed(1);
        Gui_Draw_Circle(c.xc, c.yc, 9, GUI_BLACK, FILL_SOLID, 1);
        // The accepted centres are checked too: being clipped at the edge must print nothing.
        EXPECT_EQ(printed.take(), c.reported ? message : "");
        EXPECT_EQ(Painted(), c.expected);
    }
}

}  // namespace
