// The core's canvases against a plain definition of their shapes in 64-bit arithmetic:
// random shapes at any coordinates the calls take, on canvases of odd sizes, turns and
// mirrors whose planes are exactly as large as they must be (so that a write past them is
// an AddressSanitizer report), and the arguments the calls refuse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "epd_core.h"

namespace {

// The canvas as the definition paints it: per pixel a black/white bit and a red bit, set
// means white / no red.
struct Definition {
    int width, height;
    // One byte a pixel, row by row and unpacked, so the definition needs no bit arithmetic that
    // could go wrong in the same way as the canvas's.
    std::vector<uint8_t> bw, red;
    Definition(int w, int h) : width(w), height(h), bw(size_t(w) * h, 1), red(size_t(w) * h, 1) {}

    // Drops what is off the canvas, and must do so before the casts, as a negative value would
    // wrap to a huge index. The colours are not symmetric: black clears just the black/white bit,
    // so black plotted over red leaves the red bit cleared and colour() still answers red. White
    // sets both bits and so removes either colour.
    void plot(int64_t x, int64_t y, EpdColour c)
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        const size_t i = size_t(y) * width + size_t(x);
        if (c == EPD_BLACK) bw[i] = 0;
        else if (c == EPD_RED) red[i] = 0;
        else bw[i] = red[i] = 1;
    }
    // A point of thickness t: the square of side 2t - 1 around it.
    void point(int64_t x, int64_t y, EpdColour c, int64_t t)
    {
        // With t = 1 this is the point alone; with t = 3 it runs from -2 to 2 both ways and gives
        // 25 pixels. t must be signed for the lower bound to go negative.
        for (int64_t j = -(t - 1); j <= t - 1; j++)
            for (int64_t i = -(t - 1); i <= t - 1; i++) plot(x + i, y + j, c);
    }
    // Bresenham's line, both ends included. A dotted line paints the third, sixth, ninth point and
    // so on, so one of fewer than three points paints nothing.
    void line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, EpdColour c, int64_t t, bool dotted)
    {
        const int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
        const int64_t sx = x0 > x1 ? -1 : 1, sy = y0 > y1 ? -1 : 1;
        int64_t err = dx - dy, x = x0, y = y0;
        for (int64_t count = 1;; count++) {
            if (!dotted || count % 3 == 0) point(x, y, c, t);
            if (x == x1 && y == y1) return;
            // Both tests below use this one e2, so a step can move x, y or both. From (0, 0) to
            // (3, 1) err starts at 2: e2 = 4 moves x alone, e2 = 2 moves both, e2 = 6 moves x
            // alone, giving (0, 0), (1, 0), (2, 1), (3, 1).
            const int64_t e2 = 2 * err;
            if (e2 >= -dy) err -= dy, x += sx;
            if (e2 <= dx) err += dx, y += sy;
        }
    }
    // The corners may come in any order, and both are included. An outline is four lines whose
    // thickness reaches t - 1 pixels beyond the corners; a filled rectangle ignores t.
    void rectangle(int64_t x0, int64_t y0, int64_t x1, int64_t y1, EpdColour c, bool filled, int64_t t)
    {
        if (!filled) {
            line(x0, y0, x1, y0, c, t, false);
            line(x0, y0, x0, y1, c, t, false);
            line(x1, y0, x1, y1, c, t, false);
            line(x0, y1, x1, y1, c, t, false);
            return;
        }
        // Only the part on the canvas, or a far corner would take billions of steps.
        for (int64_t y = std::max<int64_t>(std::min(y0, y1), 0); y <= std::min<int64_t>(std::max(y0, y1), height - 1); y++)
            for (int64_t x = std::max<int64_t>(std::min(x0, x1), 0); x <= std::min<int64_t>(std::max(x0, x1), width - 1); x++)
                plot(x, y, c);
    }
    // The midpoint circle: eight points a step, or the spans between them when filled; the
    // step where cx meets cy is not drawn.
    void circle(int64_t xc, int64_t yc, int64_t r, EpdColour c, bool filled, int64_t t)
    {
        // For r = 3, err starts at -2: (0, 3) is drawn and err becomes 1; (1, 3) is drawn, cy
        // drops to 2 and cx reaches 2, which ends the loop before (2, 2). With r = 0 the loop does
        // not start, and not even the centre is painted.
        int64_t cx = 0, cy = r, err = 1 - r;
        while (cy > cx) {
            // An outline makes one pass, at s = cy; a filled circle starts at cx and so covers the
            // span out to the arc.
            for (int64_t s = filled ? cx : cy; s <= cy; s++) {
                const int64_t a = s;
                point(xc + cx, yc + a, c, t), point(xc + a, yc + cx, c, t);
                point(xc - cx, yc + a, c, t), point(xc - a, yc + cx, c, t);
                point(xc - cx, yc - a, c, t), point(xc - a, yc - cx, c, t);
                point(xc + cx, yc - a, c, t), point(xc + a, yc - cx, c, t);
            }
            // err must be updated with the old cx and cy, before either moves, or later steps
            // leave the circle.
            if (err < 0) err += 2 * cx + 3;
            else err += 2 * (cx - cy) + 5, cy--;
            cx++;
        }
    }
    // Red is looked at first, so a pixel with both bits cleared counts as red. The canvas must
    // answer alike, since epd_canvas_get is compared with this.
    int colour(int x, int y) const
    {
        const size_t i = size_t(y) * width + size_t(x);
        return !red[i] ? EPD_RED : !bw[i] ? EPD_BLACK
                                          : EPD_WHITE;
    }
};

// A canvas over heap planes of exactly its size.
struct ExactCanvas {
    // These vectors own the memory the canvas draws into, so they must not be resized once the
    // canvas exists.
    std::vector<uint8_t> bw, red;
    EpdCanvas *canvas = nullptr;
    ExactCanvas(int width, int height, EpdRotation rotation)
    {
        const uint32_t bytes = epd_canvas_plane_bytes(width, height, rotation);
        // Set bits mean white and no red, the state a new Definition starts in, so both sides
        // agree before the first call.
        bw.assign(bytes, 0xFF);
        red.assign(bytes, 0xFF);
        // EXPECT, because gtest's fatal ASSERT cannot be used in a constructor.
        EXPECT_EQ(epd_canvas_new_over(bw.data(), red.data(), bytes, width, height, rotation, &canvas), 0);
    }
    // A destructor's body runs before its members are destroyed, so the canvas is freed while its
    // planes still exist.
    ~ExactCanvas() { epd_canvas_free(canvas); }
};

// Returns empty text when the two agree, so comparing the result with an empty string makes a
// failure print the first wrong pixel.
std::string first_difference(const EpdCanvas *canvas, const Definition &d)
{
    for (int y = 0; y < d.height; y++)
        for (int x = 0; x < d.width; x++)
            if (epd_canvas_get(canvas, x, y) != d.colour(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       std::to_string(epd_canvas_get(canvas, x, y)) + ", defined " + std::to_string(d.colour(x, y));
    return "";
}

// Calls are made on the canvas and the definition alike, and the pictures compared as the paint
// builds up. Shapes land on earlier ones, so painting over a colour is tested along with the
// outlines.
TEST(CoreCanvas, RandomShapesPaintWhatTheDefinitionPaints)
{
    struct Geometry {
        int width, height;
        EpdRotation rotation;
    };
    const Geometry geometries[] = {{250, 122, EPD_LANDSCAPE}, {13, 7, EPD_PORTRAIT}, {7, 13, EPD_LANDSCAPE_FLIPPED}, {64, 40, EPD_PORTRAIT_FLIPPED}, {1, 1, EPD_LANDSCAPE}};
    // The fixed seed repeats the same calls on every run. Adding or removing a random() call
    // changes the shapes that follow it.
    std::mt19937 random(2024);
    // About a quarter of the values span -32768 to 32767, a quarter lie around the canvas and half
    // run from 0 to near. For near = 250 the second range is -10 to 509, and the third includes
    // 250 itself, one past the last pixel.
    auto value = [&](int near) {
        switch (random() % 4) {
        case 0: return int32_t(random() % 65536) - 32768;  // anywhere the calls take
        case 1: return int32_t(random() % (2 * near + 20)) - 10;
        default: return int32_t(random() % (near + 1));
        }
    };
    for (const Geometry &g : geometries) {
        for (int mirror = 0; mirror < 4; mirror++) {
            SCOPED_TRACE(std::to_string(g.width) + "x" + std::to_string(g.height) + " turned " +
                         std::to_string(int(g.rotation)) + " mirror " + std::to_string(mirror));
            ExactCanvas c(g.width, g.height, g.rotation);
            ASSERT_EQ(epd_canvas_set_mirror(c.canvas, EpdMirror(mirror)), 0);
            Definition d(g.width, g.height);
            for (int call = 0; call < 150; call++) {
                const EpdColour colour = EpdColour(random() % 3);
                const int32_t x0 = value(g.width), y0 = value(g.height), x1 = value(g.width), y1 = value(g.height);
                const uint32_t t = 1 + random() % 4;
                // Long lines between far coordinates are slow in the definition: mostly near.
                const bool far = std::abs(x0) > 200 || std::abs(y0) > 200 || std::abs(x1) > 200 || std::abs(y1) > 200;
                const int kind = random() % 5;
                const std::string what = std::to_string(kind) + ": " + std::to_string(x0) + "," + std::to_string(y0) +
                                         " " + std::to_string(x1) + "," + std::to_string(y1) + " t" + std::to_string(t) +
                                         " colour " + std::to_string(int(colour));
                switch (kind) {
                case 0:
                    ASSERT_EQ(epd_canvas_pixel(c.canvas, x0, y0, colour), 0);
                    d.plot(x0, y0, colour);
                    break;
                case 1:
                    // This leaves the switch, not the loop: the shape is skipped on both sides,
                    // and the comparison below still takes place when due.
                    if (far) break;
                    ASSERT_EQ(epd_canvas_line(c.canvas, x0, y0, x1, y1, colour, t, call % 2), 0);
                    d.line(x0, y0, x1, y1, colour, t, call % 2);
                    break;
                case 2: {
                    const bool filled = random() % 2;
                    // A filled rectangle may be far, as the definition clips it before looping; an
                    // outline is four lines and is skipped as they are.
                    if (far && !filled) break;
                    ASSERT_EQ(epd_canvas_rectangle(c.canvas, x0, y0, x1, y1, colour, filled, t), 0);
                    d.rectangle(x0, y0, x1, y1, colour, filled, t);
                    break;
                }
                case 3: {
                    // 0 to 39. The definition paints nothing for radius 0, so the canvas must not
                    // either.
                    const uint32_t r = random() % 40;
                    SCOPED_TRACE("radius " + std::to_string(r));
                    const bool filled = random() % 2;
                    if (far) break;
                    ASSERT_EQ(epd_canvas_circle(c.canvas, x0, y0, r, colour, filled, t), 0);
                    d.circle(x0, y0, r, colour, filled, t);
                    break;
                }
                default:
                    ASSERT_EQ(epd_canvas_clear(c.canvas, colour), 0);
                    // Reset to white first: black painted over existing red would still read red,
                    // while a clear must give the new colour everywhere.
                    d = Definition(g.width, g.height);
                    d.rectangle(0, 0, g.width - 1, g.height - 1, colour, true, 1);
                }
                // Compared every few calls: every pixel read back is slow under the sanitizers.
                if (call % 5 == 4) {
                    // Calls 4, 9 and so on up to 149 are compared, so the final state is included,
                    // and a difference comes from one of the five calls ending with the one named.
                    ASSERT_EQ(first_difference(c.canvas, d), "") << "by call " << call << ", the last " << what;
                }
            }
        }
    }
}

// Random colour at every pixel, through the pixel call.
std::vector<int> scatter(EpdCanvas *canvas, int width, int height, std::mt19937 &random)
{
    // These are the colours expected back, which holds because the callers pass new, white
    // canvases and each pixel is painted once.
    std::vector<int> colours(size_t(width) * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const EpdColour c = EpdColour(random() % 3);
            // EXPECT, because a fatal ASSERT cannot be used in a function that returns a value.
            EXPECT_EQ(epd_canvas_pixel(canvas, x, y, c), 0);
            colours[size_t(y) * width + x] = c;
        }
    return colours;
}

// Every turn and mirror of a source onto targets of each turn, at places that cut it at each
// edge, with rows longer than a word: each target pixel the source covers takes its colour
// (white only when opaque), every other stays.
TEST(CoreCanvas, ACanvasDrawnOntoAnotherCoversWhatItOverlaps)
{
    struct Geometry {
        int width, height;
        EpdRotation rotation;
        EpdMirror mirror;
    };
    const Geometry targets[] = {{150, 70, EPD_LANDSCAPE, EPD_MIRROR_NONE},
                                {70, 150, EPD_PORTRAIT, EPD_MIRROR_TOP_BOTTOM},
                                {131, 9, EPD_LANDSCAPE_FLIPPED, EPD_MIRROR_BOTH},
                                {9, 131, EPD_PORTRAIT_FLIPPED, EPD_MIRROR_LEFT_RIGHT}};
    const EpdRotation turns[] = {EPD_LANDSCAPE, EPD_PORTRAIT, EPD_LANDSCAPE_FLIPPED, EPD_PORTRAIT_FLIPPED};
    std::mt19937 random(33);
    for (const Geometry &g : targets) {
        for (EpdRotation turn : turns) {
            for (int mirror = 0; mirror < 4; mirror++) {
                const int sw = 1 + random() % 90, sh = 1 + random() % 40;
                SCOPED_TRACE("target " + std::to_string(int(g.rotation)) + "/" + std::to_string(int(g.mirror)) +
                             ", source " + std::to_string(sw) + "x" + std::to_string(sh) + " " +
                             std::to_string(int(turn)) + "/" + std::to_string(mirror));
                ExactCanvas source(sw, sh, turn);
                ASSERT_EQ(epd_canvas_set_mirror(source.canvas, EpdMirror(mirror)), 0);
                const std::vector<int> drawn = scatter(source.canvas, sw, sh, random);
                // In turn: near the top left corner, cut there, cut at the bottom right, the last
                // column alone, the last row alone, and wholly off to the left. On a target 150
                // wide, a source 50 wide starts at x = 125 in the third place and loses half its
                // columns.
                const int places[][2] = {{int(random() % 20), int(random() % 5)},
                                         {-sw / 2, -sh / 2},
                                         {g.width - sw / 2, g.height - sh / 2},
                                         {g.width - 1, 0},
                                         {0, g.height - 1},
                                         {-sw, 0}};
                for (const auto &place : places) {
                    for (int opaque = 0; opaque < 2; opaque++) {
                        ExactCanvas target(g.width, g.height, g.rotation);
                        ASSERT_EQ(epd_canvas_set_mirror(target.canvas, g.mirror), 0);
                        // The target gets its own random picture, so a pixel that was wrongly
                        // changed shows up as well as one that was wrongly left.
                        std::vector<int> want = scatter(target.canvas, g.width, g.height, random);
                        const int px = place[0], py = place[1];
                        ASSERT_EQ(epd_canvas_draw(target.canvas, px, py, source.canvas, opaque), 0);
                        for (int y = 0; y < sh; y++)
                            for (int x = 0; x < sw; x++) {
                                const int c = drawn[size_t(y) * sw + x];
                                if (px + x < 0 || py + y < 0 || px + x >= g.width || py + y >= g.height) continue;
                                // Unlike plot, drawing a canvas replaces the colour: black on a
                                // red pixel is expected to read black.
                                if (opaque || c != EPD_WHITE) want[size_t(py + y) * g.width + px + x] = c;
                            }
                        for (int y = 0; y < g.height; y++)
                            for (int x = 0; x < g.width; x++)
                                ASSERT_EQ(epd_canvas_get(target.canvas, x, y), want[size_t(y) * g.width + x])
                                    << "at (" << x << ", " << y << "), drawn at (" << px << ", " << py
                                    << ") opaque " << opaque;
                    }
                }
            }
        }
    }
}

// The initialiser of cases makes the calls and stores their results; the loop after it just
// compares them. They share one canvas, whose pixels must still be white at the end, which shows
// that no refused call painted on it.
TEST(CoreCanvas, CallsRefuseWhatTheyCannotDraw)
{
    EpdCanvas *canvas = nullptr;
    ASSERT_EQ(epd_canvas_new(30, 20, EPD_PORTRAIT, &canvas), 0);
    EpdCanvas *alias = nullptr;  // the same planes, turned
    // The accessors hand out read-only pointers, hence the casts. Turning a 30 by 20 portrait
    // canvas into a 20 by 30 landscape one keeps the plane size.
    ASSERT_EQ(epd_canvas_new_over(const_cast<uint8_t *>(epd_canvas_bw(canvas)), const_cast<uint8_t *>(epd_canvas_red(canvas)),
                                  epd_canvas_plane_bytes(30, 20, EPD_PORTRAIT), 20, 30, EPD_LANDSCAPE, &alias),
              0);
    const EpdFont *font = epd_font(12);
    struct Case {
        const char *name;
        int result;
        int expected;
    };
    // Values outside an enum, as a C program may pass them, are refused as out of range
    // (under the sanitizers, without undefined behaviour reading them).
    const Case cases[] = {
        {"colour 3", epd_canvas_pixel(canvas, 0, 0, EpdColour(3)), EPD_E_RANGE},
        {"colour -7", epd_canvas_clear(canvas, EpdColour(-7)), EPD_E_RANGE},
        {"colour 1000", epd_canvas_rectangle(canvas, 0, 0, 5, 5, EpdColour(1000), 1, 1), EPD_E_RANGE},
        {"text ink INT32_MIN", epd_canvas_text(canvas, 0, 0, "a", -1, font, EpdColour(INT32_MIN), EPD_NONE), EPD_E_RANGE},
        {"line past -32768", epd_canvas_line(canvas, -32769, 0, 0, 0, EPD_BLACK, 1, 0), EPD_E_RANGE},
        {"rectangle past 32767", epd_canvas_rectangle(canvas, 0, 0, 32768, 0, EPD_BLACK, 1, 1), EPD_E_RANGE},
        {"radius past 32767", epd_canvas_circle(canvas, 5, 5, 32768, EPD_BLACK, 0, 1), EPD_E_RANGE},
        {"x at the end of int32", epd_canvas_rectangle(canvas, INT32_MAX, 0, 0, 0, EPD_BLACK, 0, 1), EPD_E_RANGE},
        {"y at the start of int32", epd_canvas_line(canvas, 0, INT32_MIN, 0, 0, EPD_BLACK, 1, 0), EPD_E_RANGE},
        {"thicker than a canvas", epd_canvas_line(canvas, 0, 0, 5, 5, EPD_BLACK, EPD_CANVAS_MAX_SIDE + 1, 0), EPD_E_RANGE},
        {"red background", epd_canvas_text(canvas, 0, 0, "a", -1, font, EPD_BLACK, EPD_RED), EPD_E_RANGE},
        {"no font", epd_canvas_text(canvas, 0, 0, "a", -1, nullptr, EPD_BLACK, EPD_NONE), EPD_E_ARGUMENT},
        {"no text", epd_canvas_text(canvas, 0, 0, nullptr, -1, font, EPD_BLACK, EPD_NONE), EPD_E_ARGUMENT},
        {"alignment 7", epd_canvas_text_aligned(canvas, 0, 0, 30, EpdAlign(7), "a", -1, font, EPD_BLACK, EPD_NONE), EPD_E_RANGE},
        {"alignment -1", epd_canvas_text_box(canvas, 0, 0, 30, 10, EpdAlign(-1), 0, "a", -1, font, EPD_BLACK, EPD_NONE, nullptr), EPD_E_RANGE},
        {"negative box", epd_canvas_text_wrapped(canvas, 0, 0, -1, 10, EPD_ALIGN_LEFT, "a", -1, font, EPD_BLACK, EPD_NONE), EPD_E_RANGE},
        {"onto itself", epd_canvas_draw(canvas, 0, 0, canvas, 1), EPD_E_ARGUMENT},
        {"onto its own planes", epd_canvas_draw(canvas, 0, 0, alias, 1), EPD_E_ARGUMENT},
        {"no canvas", epd_canvas_clear(nullptr, EPD_WHITE), EPD_E_ARGUMENT},
        {"mirror 4", epd_canvas_set_mirror(canvas, EpdMirror(4)), EPD_E_RANGE},
        {"mirror -1", epd_canvas_set_mirror(canvas, EpdMirror(-1)), EPD_E_RANGE},
    };
    for (const Case &c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
    EpdCanvas *turned = nullptr;
    // Turns are not wrapped round: -90 and 360 are refused although they are multiples of 90.
    // epd_canvas_plane_bytes reports the refusal as a size of 0.
    for (int turn : {45, -90, 360, INT32_MAX}) {
        EXPECT_EQ(epd_canvas_new(30, 20, EpdRotation(turn), &turned), EPD_E_RANGE) << turn;
        EXPECT_EQ(epd_canvas_plane_bytes(30, 20, EpdRotation(turn)), 0u) << turn;
    }
    // A refused creation must leave the caller's pointer as it was.
    EXPECT_EQ(turned, nullptr);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 30; x++) ASSERT_EQ(epd_canvas_get(canvas, x, y), EPD_WHITE);
    // Reading outside is an error, although painting there is clipped and returns 0. x = 30 is one
    // past the last column, 29.
    EXPECT_EQ(epd_canvas_get(canvas, 30, 0), EPD_E_OUTSIDE);
    EXPECT_EQ(epd_canvas_get(canvas, 0, -1), EPD_E_OUTSIDE);
    EXPECT_EQ(epd_font(13), nullptr);
    // alias goes first, as it lies over planes that belong to canvas.
    epd_canvas_free(alias);
    epd_canvas_free(canvas);
}

}  // namespace
