// Surfaces beside the globals: a surface paints what the public calls paint on the globals
// under the same descriptor, surfaces drawn in turn end as each does drawn alone, nothing
// outside a surface's planes changes, and planes smaller than their descriptor claims take
// no paint at all.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo_picture.h"
#include "demo_picture_surface.h"
#include "epd_gui.h"
#include "epd_gui_layout.h"
#include "epd_gui_surface.h"
#include "fonts.h"

namespace {

constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

// A plane of exactly `bytes` in memory of its own: guard bytes before it, and right after
// its last byte a page that no access is allowed to, so that even a word written past the
// end with its bytes unchanged is a fault.
class Plane {
public:
    explicit Plane(size_t bytes)
    {
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        const size_t open = (kGuard + bytes + page - 1) / page * page;
        size_ = open + page;
        void *p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("no memory for a plane");
        base_ = (uint8_t *)p;
        if (mprotect(base_ + open, page, PROT_NONE) != 0) throw std::runtime_error("no guard page");
        data_ = base_ + open - bytes;
        std::memset(base_, kGuardByte, open - bytes);
    }
    ~Plane() { munmap(base_, size_); }
    Plane(const Plane &) = delete;
    Plane &operator=(const Plane &) = delete;

    uint8_t *data() const { return data_; }
    bool guard_intact() const
    {
        for (const uint8_t *p = base_; p < data_; p++) {
            if (*p != kGuardByte) return false;
        }
        return true;
    }

private:
    size_t size_;
    uint8_t *base_;
    uint8_t *data_;
};

// A surface with two such planes of its own.
class HeapSurface {
public:
    explicit HeapSurface(uint32_t bytes) : bytes_(bytes), bw_(bytes), red_(bytes) {}
    HeapSurface(const HeapSurface &) = delete;
    HeapSurface &operator=(const HeapSurface &) = delete;

    // The descriptor as Image_Init and Gui_SetMirror make it, for planes of `claim` bytes;
    // the selected buffer is the black/white plane.
    void describe(uint16_t width, uint16_t height, uint16_t rotate, uint8_t mirror, uint32_t claim)
    {
        image = GuiImage{};
        ASSERT_EQ(gui_image_init(&image, bw(), width, height, rotate, 255, claim), GUI_SURFACE_OK);
        gui_image_set_mirror(&image, mirror);
        ASSERT_EQ(gui_surface_init(&surface, &image, bw(), red(), bytes_), GUI_SURFACE_OK);
    }

    uint8_t *bw() { return bw_.data(); }
    uint8_t *red() { return red_.data(); }
    uint32_t bytes() const { return bytes_; }
    bool guards_intact() const { return bw_.guard_intact() && red_.guard_intact(); }

    GuiImage image{};
    GuiSurface surface{};

private:
    uint32_t bytes_;
    Plane bw_;
    Plane red_;
};

// What a bitmap call copies from: one plane's worth of a pattern.
const uint8_t *bitmap_source()
{
    static uint8_t source[GUI_PLANE_BYTES];
    for (int i = 0; i < GUI_PLANE_BYTES; i++) source[i] = (uint8_t)(i * 37 + 11);
    return source;
}

// One paint call with its arguments, made on a surface or through the public calls.
struct Call {
    enum Op {
        kPixel,
        kClear,
        kClearWindows,
        kBitmap,
        kPoint,
        kLine,
        kRectangle,
        kCircle,
        kChar,
        kStr,
        kNum,
        kTime,
        kText,
        kAligned,
        kWrapped,
        kRotate,
        kMirror,
        kOpCount
    };
    Op op = kPixel;
    uint16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, colour = 0, bg = 0;
    uint32_t size = 0, style = 0;
    int32_t number = 0;
    const GuiFont *font = nullptr;
    std::string text;
    uint32_t length = GUI_TEXT_ALL;
};

std::string describe(const Call &c)
{
    static const char *const names[] = {"pixel", "clear", "clear windows", "bitmap", "point",
                                        "line", "rectangle", "circle", "char", "str", "num",
                                        "time", "text", "aligned", "wrapped", "rotate", "mirror"};
    std::ostringstream s;
    s << names[c.op] << "(" << c.x0 << ", " << c.y0 << ", " << c.x1 << ", " << c.y1 << ", colour "
      << c.colour << ", bg " << c.bg << ", size " << c.size << ", style " << c.style << ", n "
      << c.number << ", font " << (c.font ? c.font->width : 0) << ", \"" << c.text << "\")";
    return s.str();
}

// Random calls with coordinates near the edges of a canvas of up to `extent` pixels a side,
// near the wrap of the coordinate space, or anywhere.
class CallMaker {
public:
    CallMaker(uint32_t seed, int extent) : random_(seed), extent_(extent) {}

    Call next()
    {
        static const GuiFont *const fonts[] = {&Font8, &Font12, &Font16, &Font20, &Font24};
        static const char *const texts[] = {"KORVANTIS", "a b c", "Z\u00fcrich 21 \u00b0C",
                                            "x\x01y\x7Fz\xE9w", "one two\nthree four five", ""};
        Call c;
        c.op = (Call::Op)pick(Call::kOpCount);
        c.x0 = coord();
        c.y0 = coord();
        c.x1 = coord();
        c.y1 = coord();
        c.colour = colour();
        c.bg = pick(3) == 0 ? 0xFF : colour();
        c.size = pick(8) == 0 ? (uint32_t)pick(40) : (uint32_t)pick(4);
        c.style = pick(6) == 0 ? (uint32_t)random_() : (uint32_t)pick(3);
        c.number = (int32_t)random_();
        c.font = fonts[pick(5)];
        c.text = texts[pick(6)];
        c.length = pick(3) == 0 ? (uint32_t)pick(12) : GUI_TEXT_ALL;
        if (c.op == Call::kCircle) {
            // Wide outlines and discs of a huge radius take long: a huge one is a thin outline.
            c.x1 = pick(8) == 0 ? (uint16_t)(65535 - pick(3)) : (uint16_t)pick(90);
            if (c.x1 > 1000) {
                c.size = 1;
                c.style = FILL_NONE;
            }
        }
        return c;
    }

private:
    int pick(int n) { return (int)(random_() % (uint32_t)n); }

    uint16_t coord()
    {
        const int edges[] = {0, 1, 2, extent_ - 2, extent_ - 1, extent_, extent_ + 1, 65535, 65534, 32768};
        switch (pick(4)) {
        case 0: return (uint16_t)edges[pick(10)];
        case 1: return (uint16_t)random_();
        default: return (uint16_t)pick(extent_ + 3);
        }
    }

    uint16_t colour()
    {
        const uint16_t codes[] = {GUI_BLACK, GUI_RED, GUI_WHITE, 0x100, 0xFFFF};
        return codes[pick(5)];
    }

    std::mt19937 random_;
    int extent_;
};

// Calls whose pixels reach the corners of a canvas of width x height (the descriptor's), one
// of which holds the planes' last bytes in any rotation and mirror: text lines, discs, boxes
// and points there, where a word painted from a row's first byte would reach past the end.
std::vector<Call> corner_calls(uint16_t width, uint16_t height)
{
    static const GuiFont *const fonts[] = {&Font8, &Font12, &Font16, &Font20, &Font24};
    std::vector<Call> calls;
    const uint16_t colours[] = {GUI_BLACK, GUI_RED, GUI_WHITE};
    for (const GuiFont *font : fonts) {
        for (int corner = 0; corner < 4; corner++) {
            for (uint16_t colour : colours) {
                Call c;
                c.font = font;
                c.colour = colour;
                c.bg = 0xFF;
                c.text = "ab";
                c.x0 = corner & 1 ? (uint16_t)(width - 2 * font->width) : 0;
                c.y0 = corner & 2 ? (uint16_t)(height - font->height) : 0;
                for (Call::Op op : {Call::kStr, Call::kText}) {
                    c.op = op;
                    calls.push_back(c);
                }
                const uint16_t r = font->width / 2;
                c.op = Call::kCircle;
                c.x0 = corner & 1 ? (uint16_t)(width - r) : (uint16_t)(r + 1);
                c.y0 = corner & 2 ? (uint16_t)(height - r) : (uint16_t)(r + 1);
                c.x1 = r;
                c.size = 1;
                c.style = FILL_SOLID;
                calls.push_back(c);
                c.style = FILL_NONE;
                calls.push_back(c);
                c.op = Call::kRectangle;
                c.x0 = corner & 1 ? (uint16_t)(width - 2 * r) : 1;
                c.y0 = corner & 2 ? (uint16_t)(height - r) : 1;
                c.x1 = (uint16_t)(c.x0 + 2 * r);
                c.y1 = (uint16_t)(c.y0 + r);
                c.style = FILL_SOLID;
                calls.push_back(c);
                c.op = Call::kPoint;
                c.size = r;
                c.style = POINT_STYLE_CORNER;
                calls.push_back(c);
            }
        }
    }
    return calls;
}

GuiTime time_of(const Call &c)
{
    GuiTime t{};
    t.hour = (uint8_t)c.number;
    t.min = (uint8_t)(c.number >> 8);
    t.sec = (uint8_t)(c.number >> 16);
    return t;
}

// The call on a surface (and its own descriptor): what it returns, 0 when it returns nothing.
int paint(HeapSurface &h, const Call &c)
{
    GuiSurface *s = &h.surface;
    const GuiTime t = time_of(c);
    const char *text = c.text.c_str();
    switch (c.op) {
    case Call::kPixel: gui_surface_set_pixel(s, c.x0, c.y0, c.colour); break;
    case Call::kClear: gui_surface_clear(s, c.colour ^ c.x0); break;
    case Call::kClearWindows: gui_surface_clear_windows(s, c.x0, c.y0, c.x1, c.y1, c.colour); break;
    case Call::kBitmap: gui_surface_draw_bitmap(s, bitmap_source()); break;
    case Call::kPoint: gui_surface_point(s, c.x0, c.y0, c.colour, c.size, c.style); break;
    case Call::kLine: gui_surface_line(s, c.x0, c.y0, c.x1, c.y1, c.colour, c.size, c.style); break;
    case Call::kRectangle: gui_surface_rectangle(s, c.x0, c.y0, c.x1, c.y1, c.colour, c.style, c.size); break;
    case Call::kCircle: return gui_surface_circle(s, c.x0, c.y0, c.x1, c.colour, c.style, c.size);
    case Call::kChar: gui_surface_char(s, c.x0, c.y0, (uint8_t)c.number, c.font, c.bg, c.colour); break;
    case Call::kStr: gui_surface_str(s, c.x0, c.y0, text, c.font, c.bg, c.colour); break;
    case Call::kNum: gui_surface_num(s, c.x0, c.y0, c.number, c.font, c.bg, c.colour); break;
    case Call::kTime: gui_surface_time(s, c.x0, c.y0, &t, c.font, c.bg, c.colour); break;
    case Call::kText: gui_surface_text(s, c.x0, c.y0, text, c.length, c.font, c.bg, c.colour); break;
    case Call::kAligned:
        gui_surface_text_aligned(s, c.x0, c.y0, c.x1, text, c.length, c.font, c.style, c.bg, c.colour);
        break;
    case Call::kWrapped:
        return (int)gui_surface_text_wrapped(s, c.x0, c.y0, c.x1, c.y1, text, c.length, c.font, c.style, c.bg,
                                             c.colour);
    case Call::kRotate: gui_image_set_rotate(&h.image, (uint16_t)(90 * (c.x0 % 5))); break;
    case Call::kMirror: gui_image_set_mirror(&h.image, (uint8_t)(c.x0 % 5)); break;
    case Call::kOpCount: break;
    }
    return 0;
}

// The same call through the public calls on the globals; a circle that prints its line
// returns what the surface call returns instead.
int paint_globals(const Call &c)
{
    const GuiTime t = time_of(c);
    const char *text = c.text.c_str();
    switch (c.op) {
    case Call::kPixel: Gui_SetPixel(c.x0, c.y0, c.colour); break;
    case Call::kClear: Gui_Clear(c.colour ^ c.x0); break;
    case Call::kClearWindows: Gui_ClearWindows(c.x0, c.y0, c.x1, c.y1, c.colour); break;
    case Call::kBitmap: Gui_DrawBitMap(bitmap_source()); break;
    case Call::kPoint: Gui_Draw_Point(c.x0, c.y0, c.colour, c.size, c.style); break;
    case Call::kLine: Gui_Draw_Line(c.x0, c.y0, c.x1, c.y1, c.colour, c.size, c.style); break;
    case Call::kRectangle: Gui_Draw_Rectangle(c.x0, c.y0, c.x1, c.y1, c.colour, c.style, c.size); break;
    case Call::kCircle: {
        testing::internal::CaptureStdout();
        Gui_Draw_Circle(c.x0, c.y0, c.x1, c.colour, c.style, c.size);
        const std::string printed = testing::internal::GetCapturedStdout();
        return printed == "ERR:circle center point out of screen area!\r\n" ? GUI_SURFACE_OFF_CANVAS
               : printed.empty()                                            ? GUI_SURFACE_OK
                                                                            : 1;
    }
    case Call::kChar: Gui_Draw_Char(c.x0, c.y0, (uint8_t)c.number, c.font, c.bg, c.colour); break;
    case Call::kStr: Gui_Draw_Str(c.x0, c.y0, text, c.font, c.bg, c.colour); break;
    case Call::kNum: Gui_Draw_Num(c.x0, c.y0, c.number, c.font, c.bg, c.colour); break;
    case Call::kTime: Gui_draw_time(c.x0, c.y0, &t, c.font, c.bg, c.colour); break;
    case Call::kText: Gui_Draw_Text(c.x0, c.y0, text, c.length, c.font, c.bg, c.colour); break;
    case Call::kAligned:
        Gui_Draw_Text_Aligned(c.x0, c.y0, c.x1, text, c.length, c.font, c.style, c.bg, c.colour);
        break;
    case Call::kWrapped:
        return (int)Gui_Draw_Text_Wrapped(c.x0, c.y0, c.x1, c.y1, text, c.length, c.font, c.style, c.bg, c.colour);
    case Call::kRotate: Gui_SetRotate((uint16_t)(90 * (c.x0 % 5))); break;
    case Call::kMirror: Gui_SetMirror((uint8_t)(c.x0 % 5)); break;
    case Call::kOpCount: break;
    }
    return 0;
}

// The planes filled with the same bytes: random ones from the seed.
void fill(uint8_t *bw, uint8_t *red, size_t bytes, uint32_t seed)
{
    std::mt19937 random(seed);
    for (size_t i = 0; i < bytes; i++) {
        bw[i] = (uint8_t)random();
        red[i] = (uint8_t)random();
    }
}

::testing::AssertionResult SamePlanes(const uint8_t *bw, const uint8_t *red, const uint8_t *bw_expected,
                                      const uint8_t *red_expected, size_t bytes)
{
    for (size_t i = 0; i < bytes; i++) {
        if (bw[i] != bw_expected[i] || red[i] != red_expected[i]) {
            return ::testing::AssertionFailure() << "byte " << i << ": 0x" << std::hex << int(bw[i]) << " 0x"
                                                 << int(red[i]) << ", expected 0x" << int(bw_expected[i])
                                                 << " 0x" << int(red_expected[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

struct Geometry {
    uint16_t width, height, rotate;
    uint8_t mirror;
};

TEST(GuiSurface, PaintsWhatThePublicCallsPaintOnTheGlobalsUnderTheSameDescriptor)
{
    // Planes of exactly the descriptor's bytes: a word written near their end on the globals
    // must be bytes on the surface, or the guards and AddressSanitizer see it.
    const Geometry geometries[] = {
        {64, 40, 270, 1}, {122, 250, 90, 0}, {13, 21, 180, 3}, {250, 16, 0, 2}, {8, 37, 90, 2}};
    for (const Geometry &g : geometries) {
        SCOPED_TRACE(testing::Message() << g.width << " x " << g.height << " at " << g.rotate << ", mirror "
                                        << int(g.mirror));
        const uint32_t bytes = gui_image_bytes(g.width, g.height);
        HeapSurface h(bytes);
        h.describe(g.width, g.height, g.rotate, g.mirror, bytes);
        fill(h.bw(), h.red(), bytes, bytes);
        fill(BWimage, RWimage, GUI_PLANE_BYTES, bytes);
        std::vector<uint8_t> bw_after(BWimage + bytes, BWimage + GUI_PLANE_BYTES);
        std::vector<uint8_t> red_after(RWimage + bytes, RWimage + GUI_PLANE_BYTES);
        Image_Init(BWimage, g.width, g.height, g.rotate, 255);
        Gui_SetMirror(g.mirror);

        std::vector<Call> calls = corner_calls(h.image.width, h.image.height);
        CallMaker maker(g.width * 7 + g.rotate, g.width > g.height ? g.width : g.height);
        for (int i = 0; i < 600; i++) calls.push_back(maker.next());
        for (const Call &c : calls) {
            testing::internal::CaptureStdout();
            const int on_surface = paint(h, c);
            ASSERT_EQ(testing::internal::GetCapturedStdout(), "") << describe(c) << " printed";
            ASSERT_EQ(on_surface, paint_globals(c)) << describe(c);
            if (c.op == Call::kCircle) {
                ASSERT_EQ(on_surface == GUI_SURFACE_OFF_CANVAS, c.x0 > h.image.width || c.y0 > h.image.height)
                    << describe(c);
            }
            ASSERT_TRUE(SamePlanes(h.bw(), h.red(), BWimage, RWimage, bytes)) << describe(c);
            ASSERT_TRUE(h.guards_intact()) << describe(c);
        }
        EXPECT_TRUE(SamePlanes(BWimage + bytes, RWimage + bytes, bw_after.data(), red_after.data(),
                               GUI_PLANE_BYTES - bytes));
    }
}

// The planes of each surface after `calls` (the globals through the public calls), each
// drawn alone from its fill.
struct Alone {
    std::vector<uint8_t> bw, red;
};

TEST(GuiSurface, SurfacesDrawnInTurnEndAsEachDrawnAlone)
{
    // The globals as the panel's canvas, a small surface turned and mirrored, and a heap
    // surface of the globals' own geometry on planes of its own.
    HeapSurface small(gui_image_bytes(64, 40));
    HeapSurface twin(GUI_PLANE_BYTES);
    const auto start = [&] {
        fill(BWimage, RWimage, GUI_PLANE_BYTES, 1);
        Image_Init(BWimage, 122, 250, 90, 255);
        fill(small.bw(), small.red(), small.bytes(), 2);
        small.describe(64, 40, 270, 1, small.bytes());
        fill(twin.bw(), twin.red(), twin.bytes(), 1);
        twin.describe(122, 250, 90, 0, twin.bytes());
    };
    std::vector<Call> calls;
    CallMaker maker(24, 250);
    for (int i = 0; i < 400; i++) calls.push_back(maker.next());

    start();
    for (const Call &c : calls) paint_globals(c);
    const Alone globals{{BWimage, BWimage + GUI_PLANE_BYTES}, {RWimage, RWimage + GUI_PLANE_BYTES}};
    for (const Call &c : calls) paint(small, c);
    const Alone alone{{small.bw(), small.bw() + small.bytes()}, {small.red(), small.red() + small.bytes()}};

    start();
    for (const Call &c : calls) {
        paint_globals(c);
        paint(small, c);
        paint(twin, c);
    }
    EXPECT_TRUE(SamePlanes(BWimage, RWimage, globals.bw.data(), globals.red.data(), GUI_PLANE_BYTES));
    EXPECT_TRUE(SamePlanes(small.bw(), small.red(), alone.bw.data(), alone.red.data(), small.bytes()));
    EXPECT_TRUE(SamePlanes(twin.bw(), twin.red(), globals.bw.data(), globals.red.data(), GUI_PLANE_BYTES));
    EXPECT_TRUE(small.guards_intact());
    EXPECT_TRUE(twin.guards_intact());
}

TEST(GuiSurface, PlanesSmallerThanTheirDescriptorClaimsTakeNoPaint)
{
    const Geometry geometries[] = {{122, 250, 90, 0}, {64, 40, 270, 1}, {13, 21, 0, 3}};
    for (const Geometry &g : geometries) {
        SCOPED_TRACE(testing::Message() << g.width << " x " << g.height);
        const uint32_t claim = gui_image_bytes(g.width, g.height);
        HeapSurface h(claim - 1);
        h.describe(g.width, g.height, g.rotate, g.mirror, claim);
        fill(h.bw(), h.red(), h.bytes(), 3);
        const std::vector<uint8_t> bw(h.bw(), h.bw() + h.bytes()), red(h.red(), h.red() + h.bytes());
        std::vector<Call> calls = corner_calls(h.image.width, h.image.height);
        CallMaker maker(claim, g.width);
        for (int i = 0; i < 300; i++) calls.push_back(maker.next());
        for (const Call &c : calls) {
            paint(h, c);
            ASSERT_TRUE(SamePlanes(h.bw(), h.red(), bw.data(), red.data(), h.bytes())) << describe(c);
        }
        EXPECT_TRUE(h.guards_intact());
    }
}

TEST(GuiSurface, RefusedDescriptorsStayAsTheyWereAndMissingPlanesPaintNothing)
{
    GuiImage image{};
    uint8_t buffer[8];
    ASSERT_EQ(gui_image_init(&image, buffer, 64, 40, 0, 255, 320), GUI_SURFACE_OK);
    const GuiImage before = image;
    testing::internal::CaptureStdout();
    EXPECT_EQ(gui_image_init(&image, buffer, 64, 41, 90, 255, 320), GUI_SURFACE_TOO_LARGE);
    EXPECT_EQ(gui_image_init(&image, nullptr, 8, 8, 0, 255, 320), GUI_SURFACE_NO_BUFFER);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(image.buffer == before.buffer && image.width == before.width && image.height == before.height &&
                image.mem_width == before.mem_width && image.mem_height == before.mem_height &&
                image.rotate == before.rotate && image.width_bytes == before.width_bytes &&
                image.height_bytes == before.height_bytes);

    // A surface missing a plane or its descriptor takes every call and paints nothing.
    uint8_t plane[320];
    std::memset(plane, 0x5A, sizeof plane);
    GuiSurface s{};
    const struct {
        const GuiImage *image;
        uint8_t *bw, *red;
    } missing[] = {{&image, plane, nullptr}, {&image, nullptr, plane}, {nullptr, plane, plane}};
    for (const auto &m : missing) {
        EXPECT_EQ(gui_surface_init(&s, m.image, m.bw, m.red, sizeof plane), GUI_SURFACE_NO_BUFFER);
        gui_surface_clear(&s, 0x00);
        gui_surface_clear_windows(&s, 0, 0, 64, 40, GUI_BLACK);
        gui_surface_str(&s, 0, 0, "KORVANTIS", &Font8, GUI_WHITE, GUI_BLACK);
        gui_surface_circle(&s, 30, 20, 10, GUI_BLACK, FILL_SOLID, 1);
    }
    for (uint8_t b : plane) ASSERT_EQ(b, 0x5A);
}

TEST(GuiSurface, TheDemoPictureOnASurfaceIsTheDemoPicture)
{
    // The benchmarks set the two side by side: they must draw the same.
    HeapSurface h(GUI_PLANE_BYTES);
    h.describe(122, 250, 90, 0, GUI_PLANE_BYTES);
    Image_Init(BWimage, 122, 250, 90, 255);
    Demo_Draw_Picture();
    Demo_Draw_Picture_On(&h.surface);
    EXPECT_TRUE(SamePlanes(h.bw(), h.red(), BWimage, RWimage, GUI_PLANE_BYTES));
}

}  // namespace
