// The C++ layer over the C library, header-only: a Panel that owns the link to the panel,
// a Canvas over the paint library's two planes with colour, rotation and alignment enums,
// and text from std::string_view (UTF-8, the Latin-1 letters included).
//
//   epd::Panel panel;                          // opens the GPIO chip and SPI
//   epd::Canvas canvas;                        // 250 x 122 landscape, white
//   canvas.text(10, 10, "Hello", epd::font24);
//   if (epd::Error e = panel.show(canvas); e != epd::Error::None) { ... epd::describe(e) ... }
//   // panel goes out of scope: deep sleep, the link released
//
// Failures are returned as epd::Error values, never thrown; after its first failure a Panel
// sends nothing more (but deep sleep at the end) and reports that failure from every call. Nothing here allocates: painting
// writes the library's static planes, as the C calls do. One Panel at a time: the link and
// the planes are the library's single global state (a second Panel reports PanelInUse).
//
// Coordinates are canvas pixels, x to the right and y down, and every shape lands exactly
// on the pixels given (the C primitives land one pixel up and left; this layer corrects it).
#ifndef EPD2IN13_HPP
#define EPD2IN13_HPP

#if __cplusplus < 201703L
#error "epd2in13.hpp needs C++17 or later (e.g. set(CMAKE_CXX_STANDARD 17), or -std=c++17)"
#endif

#include <cstdint>
#include <string_view>

#include "2in13_epd.h"
#include "board_lgpio.h"
#include "epd_gui.h"
#include "epd_gui_layout.h"
#include "fonts.h"

namespace epd {

enum class Colour : uint16_t { Black = GUI_BLACK, White = GUI_WHITE, Red = GUI_RED };

// What text paints around its glyphs: nothing (what was there shows through) or a colour.
// A red background is not possible: the library reads red there as "none".
enum class Background : uint16_t { None = 0xFF, White = GUI_WHITE, Black = GUI_BLACK };

// The canvas's turn against the panel's 122 x 250 portrait glass, in degrees clockwise.
enum class Rotation : uint16_t {
    Portrait = 0,            // 122 wide, 250 high
    Landscape = 90,          // 250 x 122, as the demo draws
    PortraitFlipped = 180,
    LandscapeFlipped = 270,
};

enum class Mirror : uint8_t { None = 0, LeftRight = 1, TopBottom = 2, Both = 3 };
enum class Fill { Outline, Solid };
enum class Align : uint32_t { Left = GUI_ALIGN_LEFT, Centre = GUI_ALIGN_CENTRE, Right = GUI_ALIGN_RIGHT };

enum class Error {
    None,
    LinkFailed,         // the GPIO chip or SPI could not be opened
    PanelNotAnswering,  // busy stayed high past the time limit, or could not be read
    PanelInUse,         // another Panel object holds the link
};

// One line for a person: what failed and what to check.
inline const char *describe(Error e)
{
    switch (e) {
    case Error::None: return "no error";
    case Error::LinkFailed:
        return "the GPIO chip or SPI could not be opened (SPI enabled? groups gpio and spi?)";
    case Error::PanelNotAnswering:
        return "the panel did not answer (check the wiring and the panel's power)";
    case Error::PanelInUse: return "another epd::Panel holds the panel";
    }
    return "unknown error";
}

using Font = GuiFont;
inline const Font &font8 = Font8;    // 5 x 8 pixel cells
inline const Font &font12 = Font12;  // 7 x 12
inline const Font &font16 = Font16;  // 11 x 16
inline const Font &font20 = Font20;  // 14 x 20
inline const Font &font24 = Font24;  // 17 x 24

// The paint library's two planes as a canvas. Constructing one describes the planes anew
// (in the rotation given) and whitens them; all Canvas objects share those planes.
class Canvas {
public:
    explicit Canvas(Rotation rotation = Rotation::Landscape)
    {
        Image_Init(RWimage, EPD_WIDTH, EPD_HEIGHT, static_cast<uint16_t>(rotation), GUI_FILL_WHITE);
        Image_Init(BWimage, EPD_WIDTH, EPD_HEIGHT, static_cast<uint16_t>(rotation), GUI_FILL_WHITE);
        clear();
    }

    uint16_t width() const { return Image.width; }
    uint16_t height() const { return Image.height; }

    void mirror(Mirror m) { Gui_SetMirror(static_cast<uint8_t>(m)); }

    // The whole canvas in one colour.
    void clear(Colour c = Colour::White)
    {
        Gui_Clear(GUI_FILL_WHITE);
        if (c != Colour::White) {
            Gui_ClearWindows(0, 0, width(), height(), code(c));
        }
    }

    void pixel(uint16_t x, uint16_t y, Colour c) { Gui_SetPixel(x, y, code(c)); }

    // From (x0, y0) to (x1, y1), both ends included; thickness grows around the line.
    void line(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, Colour c, uint32_t thickness = 1,
              bool dotted = false)
    {
        Gui_Draw_Line(on(x0), on(y0), on(x1), on(y1), code(c), thickness,
                      dotted ? LINE_DOTTED : LINE_SOLID);
    }

    // Corners (x0, y0) and (x1, y1): an outline through both, or filled rows y0 to y1 - 1.
    void rectangle(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1, Colour c,
                   Fill fill = Fill::Outline, uint32_t thickness = 1)
    {
        Gui_Draw_Rectangle(on(x0), on(y0), on(x1), on(y1), code(c),
                           fill == Fill::Solid ? FILL_SOLID : FILL_NONE, thickness);
    }

    void circle(uint16_t xc, uint16_t yc, uint16_t radius, Colour c, Fill fill = Fill::Outline,
                uint32_t thickness = 1)
    {
        Gui_Draw_Circle(on(xc), on(yc), radius, code(c),
                        fill == Fill::Solid ? FILL_SOLID : FILL_NONE, thickness);
    }

    // One line of text, its first cell's top-left at (x, y); cut at the canvas's edge.
    void text(uint16_t x, uint16_t y, std::string_view s, const Font &font,
              Colour ink = Colour::Black, Background bg = Background::None)
    {
        Gui_Draw_Text(x, y, s.data(), length(s), &font, static_cast<uint16_t>(bg), code(ink));
    }

    // One line in the box from x over box_width pixels; cut to whole cells at its right.
    void text(uint16_t x, uint16_t y, uint16_t box_width, Align align, std::string_view s,
              const Font &font, Colour ink = Colour::Black, Background bg = Background::None)
    {
        Gui_Draw_Text_Aligned(x, y, box_width, s.data(), length(s), &font,
                              static_cast<uint32_t>(align), static_cast<uint16_t>(bg), code(ink));
    }

    // Word-wrapped into the box; returns the part of s that did not fit (empty: all did).
    std::string_view wrapped_text(uint16_t x, uint16_t y, uint16_t box_width, uint16_t box_height,
                                  Align align, std::string_view s, const Font &font,
                                  Colour ink = Colour::Black, Background bg = Background::None)
    {
        const uint32_t used = Gui_Draw_Text_Wrapped(x, y, box_width, box_height, s.data(), length(s),
                                                    &font, static_cast<uint32_t>(align),
                                                    static_cast<uint16_t>(bg), code(ink));
        return s.substr(used);
    }

    // The width of s in pixels.
    static uint32_t text_width(std::string_view s, const Font &font)
    {
        return Gui_Text_Width(s.data(), length(s), &font);
    }

private:
    static uint16_t code(Colour c) { return static_cast<uint16_t>(c); }
    // The C primitives paint one pixel up and left of their coordinates.
    static uint16_t on(uint16_t v) { return static_cast<uint16_t>(v + 1); }
    // The C calls take a 32-bit length; a longer view is laid out up to that.
    static uint32_t length(std::string_view s)
    {
        return s.size() < GUI_TEXT_ALL ? static_cast<uint32_t>(s.size()) : GUI_TEXT_ALL - 1;
    }
};

// The link to the panel, from construction to destruction: opens the GPIO chip and SPI,
// and at the end puts the panel into deep sleep (unless it sleeps already) and releases
// the link. Every call waits until the panel is done (a full refresh takes about 15 s).
class Panel {
public:
    Panel()
    {
        if (in_use()) {
            error_ = Error::PanelInUse;
            return;
        }
        in_use() = true;
        owner_ = true;
        EPD_GPIO_Init();
        check();
    }

    ~Panel()
    {
        if (!owner_) {
            return;
        }
        if (error_ != Error::LinkFailed && !asleep_) {
            EPD_DeepSleep();
        }
        Gpio_unexport();
        in_use() = false;
    }

    Panel(const Panel &) = delete;
    Panel &operator=(const Panel &) = delete;

    // The first failure so far, or Error::None.
    Error error() const { return error_; }
    explicit operator bool() const { return error_ == Error::None; }

    // Sends the canvas's planes and shows them with one full refresh.
    Error show(const Canvas &)
    {
        if (!usable()) {
            return error_;
        }
        EPD_HW_Init_GUI();
        EPD_Display(BWimage, RWimage);
        asleep_ = false;
        return check();
    }

    // Turns the whole panel white with one full refresh.
    Error clear()
    {
        if (!usable()) {
            return error_;
        }
        EPD_HW_Init();
        EPD_WhiteScreen_White();
        asleep_ = false;
        return check();
    }

    // Deep sleep: the picture stays, the panel draws almost nothing; show and clear wake it.
    Error sleep()
    {
        if (!usable()) {
            return error_;
        }
        EPD_DeepSleep();
        asleep_ = true;
        return check();
    }

private:
    static bool &in_use()
    {
        static bool taken = false;
        return taken;
    }

    // The driver fails every later busy wait at once after one failed, so nothing more is
    // worth sending.
    bool usable() const { return owner_ && error_ == Error::None; }

    Error check()
    {
        if (error_ == Error::None && EPD_Failed()) {
            error_ = (Gpio_handle < 0 || SPI_handle < 0) ? Error::LinkFailed : Error::PanelNotAnswering;
        }
        return error_;
    }

    Error error_ = Error::None;
    bool owner_ = false;
    bool asleep_ = false;
};

}  // namespace epd

#endif
