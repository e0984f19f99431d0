// The C++ layer over the core (epd_core.h), header-only: Panels and Canvases as values with
// enums for colours, turns and refreshes, and text from std::string_view (UTF-8) in the
// built-in fonts or in fonts loaded from files (epd::load_font).
//
//   epd::Panel panel;                          // the header's panel: GPIO chip and SPI
//   epd::Canvas canvas;                        // 250 x 122 landscape, white
//   canvas.text(10, 10, "Hello", epd::font24);
//   if (epd::Error e = panel.show(canvas); e != epd::Error::None) { ... epd::describe(e) ... }
//   // panel goes out of scope: deep sleep, the link released
//
// Failures are returned as epd::Error values, never thrown; a result the caller must look at
// (what a panel's call did, what was loaded, what a query says) is [[nodiscard]]. After its
// first failure a Panel sends nothing more (but one last attempt at deep sleep at its end)
// and reports that failure from every call. Any number of Panels and Canvases may exist: each Panel has its
// own bus (lgpio, or one of the caller's, such as an emulated panel), each Canvas its own
// planes (made when it is, copied with it); nothing allocates after that.
//
// Coordinates are canvas pixels, x to the right and y down, and every shape lands exactly
// on the pixels given.
//
// Pictures (PNG or JPEG files, or pixels in memory) are converted to the three colours at a
// size of your choice and drawn onto a canvas beside text:
//   epd::Picture photo = epd::load_picture("cat.jpg", 120, 122, "--crop");
//   if (!photo) { ... epd::describe(photo.error()), photo.why() ... }
//   canvas.picture(0, 0, photo);
// The options are img2epd's own words (see img2epd --help), with the same meaning.
#ifndef EPD2IN13_HPP
#define EPD2IN13_HPP

#if __cplusplus < 201703L
#error "epd2in13.hpp needs C++17 or later (e.g. set(CMAKE_CXX_STANDARD 17), or -std=c++17)"
#endif

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "epd_core.h"
#include "epd_picture.h"

namespace epd {

enum class Colour : int {
    Black = EPD_BLACK,
    White = EPD_WHITE,
    Red = EPD_RED
};

// What text paints around its glyphs: nothing (what was there shows through) or a colour.
enum class Background : int {
    None = EPD_NONE,
    White = EPD_WHITE,
    Black = EPD_BLACK
};

// The canvas's turn against the panel's 122 x 250 portrait glass, in degrees clockwise.
enum class Rotation : int {
    Portrait = EPD_PORTRAIT,    // 122 wide, 250 high
    Landscape = EPD_LANDSCAPE,  // 250 x 122
    PortraitFlipped = EPD_PORTRAIT_FLIPPED,
    LandscapeFlipped = EPD_LANDSCAPE_FLIPPED,
};

enum class Mirror : int {
    None = EPD_MIRROR_NONE,
    LeftRight = EPD_MIRROR_LEFT_RIGHT,
    TopBottom = EPD_MIRROR_TOP_BOTTOM,
    Both = EPD_MIRROR_BOTH,
};
enum class Fill {
    Outline,
    Solid
};
enum class Align : int {
    Left = EPD_ALIGN_LEFT,
    Centre = EPD_ALIGN_CENTRE,
    Right = EPD_ALIGN_RIGHT
};

enum class Refresh : int {
    Full = EPD_FULL,        // three colours, about 15 s
    Fast = EPD_FAST,        // three colours on the short waveform, about 2 s
    Partial = EPD_PARTIAL,  // black and white of the canvas or a rectangle, under 1 s
    Base = EPD_BASE,        // full, and the base for partial refreshes after it
};

// The core's error codes.
enum class Error : int {
    None = EPD_OK,
    BadArgument = EPD_E_ARGUMENT,
    CanvasSize = EPD_E_CANVAS_SIZE,
    OutsideCanvas = EPD_E_OUTSIDE,
    Closed = EPD_E_CLOSED,
    ChipNotOpened = EPD_E_CHIP,
    LineNotClaimed = EPD_E_LINE,
    SpiNotOpened = EPD_E_SPI,
    LinkLost = EPD_E_BUS,
    PanelNotAnswering = EPD_E_NOT_ANSWERING,
    BusyUnreadable = EPD_E_BUSY_READ,
    Stopped = EPD_E_STOPPED,
    TooSoon = EPD_E_TOO_SOON,
    OutOfMemory = EPD_E_NO_MEMORY,
    BadFont = EPD_E_FONT,
    FileUnreadable = EPD_E_FILE,
    BadPicture = EPD_E_PICTURE,
    BadOption = EPD_E_OPTION,
    NoSuchFont = EPD_E_NO_SUCH_FONT,
    OutOfRange = EPD_E_RANGE,
};

[[nodiscard]] inline Error error_of(int code)
{
    return code >= 0 ? Error::None : static_cast<Error>(code);
}

// One line for a person: what failed and what to check.
[[nodiscard]] inline const char *describe(Error e)
{
    return epd_error_text(static_cast<int>(e));
}

// The link failed (chip, a line, SPI or a write): nothing reached the panel after it.
[[nodiscard]] inline bool link_failed(Error e)
{
    return e == Error::ChipNotOpened || e == Error::LineNotClaimed || e == Error::SpiNotOpened ||
           e == Error::LinkLost;
}

using Font = EpdFont;
inline const Font &font8 = *epd_font(8);    // 5 x 8 pixel cells
inline const Font &font12 = *epd_font(12);  // 7 x 12
inline const Font &font16 = *epd_font(16);  // 11 x 16
inline const Font &font20 = *epd_font(20);  // 14 x 20
inline const Font &font24 = *epd_font(24);  // 17 x 24

using Rect = EpdRect;

// The header's panel (chip by label, SPI 0.0 at 8 MHz, reset 17, data/command 25, busy 24),
// to change where a panel is wired otherwise.
[[nodiscard]] inline EpdWiring default_wiring()
{
    EpdWiring wiring;
    epd_wiring_default(&wiring);
    return wiring;
}

// When a panel makes a partial refresh full, and how soon a full one may follow another
// (epd_panel_set_policy); each 0 is off.
struct RefreshPolicy {
    uint32_t full_after_partials = 0;
    uint32_t full_after_minutes = 0;
    uint32_t least_gap_seconds = 0;
};

// A picture converted to the panel's colours at its size, or the error that kept it from
// being made (error(), and why() in a line for a person). Moves, does not copy.
class Picture {
public:
    Picture() = default;
    Picture(Picture &&other) noexcept
        : p_(std::exchange(other.p_, nullptr)), error_(other.error_), why_(std::move(other.why_))
    {
    }
    Picture &operator=(Picture &&other) noexcept
    {
        std::swap(p_, other.p_);
        std::swap(error_, other.error_);
        std::swap(why_, other.why_);
        return *this;
    }
    Picture(const Picture &) = delete;
    Picture &operator=(const Picture &) = delete;
    ~Picture() { epd_picture_free(p_); }

    [[nodiscard]] Error error() const { return p_ ? Error::None : error_; }
    explicit operator bool() const { return p_ != nullptr; }
    // What went wrong, naming the file or the option; empty when made.
    [[nodiscard]] const std::string &why() const { return why_; }
    [[nodiscard]] int32_t width() const { return p_ ? epd_picture_width(p_) : 0; }
    [[nodiscard]] int32_t height() const { return p_ ? epd_picture_height(p_) : 0; }
    // The colour at (x, y); std::nullopt off the picture.
    [[nodiscard]] std::optional<Colour> at(int32_t x, int32_t y) const
    {
        const int c = epd_picture_get(p_, x, y);
        return c < 0 ? std::nullopt : std::optional<Colour>(static_cast<Colour>(c));
    }
    // The conversion's warning for a person (almost no ink, and the option that helps), or "".
    [[nodiscard]] std::string_view note() const { return epd_picture_note(p_); }
    [[nodiscard]] const EpdPicture *handle() const { return p_; }

    // What the calls below make: a picture, or its error.
    [[nodiscard]] static Picture made(int code, EpdPicture *p, const char *why)
    {
        Picture out;
        out.p_ = p;
        out.error_ = code < 0 ? error_of(code) : Error::None;
        if (code < 0) out.why_ = why;
        return out;
    }

private:
    EpdPicture *p_ = nullptr;
    Error error_ = Error::BadArgument;
    std::string why_;
};

// A PNG or JPEG file ("-": standard input) as a picture of width x height pixels: 0 x 0 is
// the panel's size (250 x 122, or 122 x 250 with "--portrait"), one side 0 follows the
// picture's shape. `options` are img2epd's conversion options ("--crop --dither fs").
[[nodiscard]] inline Picture load_picture(const std::string &path, int32_t width = 0, int32_t height = 0,
                                          std::string_view options = {})
{
    char why[256] = "";
    EpdPicture *p = nullptr;
    const int e = epd_picture_load(path.c_str(), width, height, std::string(options).c_str(), &p,
                                   why, sizeof why);
    return Picture::made(e, p, why);
}

// The same from pixels in memory (rows `stride` bytes apart).
[[nodiscard]] inline Picture picture_from_pixels(const uint8_t *pixels, int32_t pixel_width, int32_t pixel_height,
                                                 int32_t stride, EpdPixelFormat format, int32_t width = 0,
                                                 int32_t height = 0, std::string_view options = {})
{
    char why[256] = "";
    EpdPicture *p = nullptr;
    const int e = epd_picture_from_pixels(pixels, pixel_width, pixel_height, stride, format, width,
                                          height, std::string(options).c_str(), &p, why, sizeof why);
    return Picture::made(e, p, why);
}

// A font loaded from a file (TrueType, OpenType, PCF, BDF) at a pixel size, from
// epd::load_font: it draws wherever a built-in font does. It moves, and is freed at its
// end; a font given as another's fallback must outlive it.
class LoadedFont {
public:
    LoadedFont() = default;
    LoadedFont(LoadedFont &&other) noexcept
        : f_(std::exchange(other.f_, nullptr)), error_(std::exchange(other.error_, Error::BadFont))
    {
    }
    LoadedFont &operator=(LoadedFont &&other) noexcept
    {
        if (this != &other) {
            epd_font_free(f_);
            f_ = std::exchange(other.f_, nullptr);
            error_ = std::exchange(other.error_, Error::BadFont);
        }
        return *this;
    }
    LoadedFont(const LoadedFont &) = delete;
    LoadedFont &operator=(const LoadedFont &) = delete;
    ~LoadedFont() { epd_font_free(f_); }

    // Why it could not be loaded (FileUnreadable, BadFont, BadArgument, OutOfMemory), or None.
    [[nodiscard]] Error error() const { return error_; }
    explicit operator bool() const { return f_ != nullptr; }
    [[nodiscard]] const Font *handle() const { return f_; }

    // Characters this font lacks are taken from `next` (and from its fallback, and so on).
    [[nodiscard]] Error set_fallback(const LoadedFont &next) { return error_of(epd_font_set_fallback(f_, next.f_)); }
    // From one baseline to the next, in pixels.
    [[nodiscard]] int32_t line_height() const { return epd_font_height(f_); }
    // What it cannot draw as asked (EPD_NOTE_... bits; epd_note_text names each).
    [[nodiscard]] uint32_t notes() const { return epd_font_notes(f_); }

private:
    friend LoadedFont load_font(const std::string &path, int32_t pixel_size);
    EpdFont *f_ = nullptr;
    Error error_ = Error::BadFont;
};

// A font file at pixel_size: a scalable font at that size, a bitmap font at its size nearest
// to it; or a font by name through fontconfig, load_font("DejaVu Sans:bold", 14) (the rule
// of epd_font_load: a family no installed font has is Error::NoSuchFont). Test the result:
// `if (!font) ... epd::describe(font.error())`.
[[nodiscard]] inline LoadedFont load_font(const std::string &path, int32_t pixel_size)
{
    LoadedFont font;
    font.error_ = error_of(epd_font_load(path.c_str(), pixel_size, &font.f_));
    return font;
}

// Either kind of font, as the text calls take it.
class FontRef {
public:
    FontRef(const Font &font) : f_(&font) {}                // NOLINT: converts on purpose
    FontRef(const LoadedFont &font) : f_(font.handle()) {}  // NOLINT
    [[nodiscard]] const Font *get() const { return f_; }

private:
    const Font *f_;
};

// Where a text call lays its text: (x, y) the box's top-left (a loaded font's first line
// has its ascender there); width below zero is no box (the line runs on, cut by the
// canvas), height 0 one line, above 0 the text wrapped into the box.
struct TextBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = -1;
    int32_t height = 0;
    Align align = Align::Left;
    bool ellipsis = false;  // a cut line ends with "…"
};

// What a text call did.
struct TextResult {
    Error error = Error::None;
    int32_t width = 0;  // the widest line, in pixels
    int32_t lines = 0;
    int32_t missing = 0;    // characters no font had, drawn as boxes
    bool cut = false;       // something did not fit
    std::string_view rest;  // the text that was not laid out
};

// Two planes and how they are turned: white when made, copied whole.
class Canvas {
public:
    // The panel's size in the turn given: 250 x 122 in landscape, 122 x 250 in portrait.
    explicit Canvas(Rotation rotation = Rotation::Landscape)
        : Canvas(panel_width(rotation), panel_height(rotation), rotation)
    {
    }
    // Any size up to EPD_CANVAS_MAX_SIDE a side, as drawn on: for pictures to draw onto
    // another canvas. error() says when it could not be made.
    Canvas(int32_t width, int32_t height, Rotation rotation = Rotation::Portrait)
    {
        error_ = error_of(epd_canvas_new(width, height, static_cast<EpdRotation>(rotation), &c_));
    }
    Canvas(const Canvas &other)
    {
        error_ = other.c_ ? error_of(epd_canvas_copy(other.c_, &c_)) : other.error_;
    }
    Canvas(Canvas &&other) noexcept : c_(std::exchange(other.c_, nullptr)), error_(other.error_) {}
    Canvas &operator=(Canvas other) noexcept
    {
        std::swap(c_, other.c_);
        std::swap(error_, other.error_);
        return *this;
    }
    ~Canvas() { epd_canvas_free(c_); }

    [[nodiscard]] Error error() const { return error_; }
    explicit operator bool() const { return c_ != nullptr; }
    [[nodiscard]] int32_t width() const { return epd_canvas_width(c_); }
    [[nodiscard]] int32_t height() const { return epd_canvas_height(c_); }
    [[nodiscard]] const EpdCanvas *handle() const { return c_; }
    [[nodiscard]] EpdCanvas *handle() { return c_; }

    Error mirror(Mirror m) { return error_of(epd_canvas_set_mirror(c_, static_cast<EpdMirror>(m))); }

    // The whole canvas in one colour.
    Error clear(Colour c = Colour::White) { return error_of(epd_canvas_clear(c_, code(c))); }

    Error pixel(int32_t x, int32_t y, Colour c) { return error_of(epd_canvas_pixel(c_, x, y, code(c))); }
    // The colour at (x, y); std::nullopt off the canvas.
    [[nodiscard]] std::optional<Colour> at(int32_t x, int32_t y) const
    {
        const int c = epd_canvas_get(c_, x, y);
        return c < 0 ? std::nullopt : std::optional<Colour>(static_cast<Colour>(c));
    }

    // From (x0, y0) to (x1, y1), both ends included; thickness grows around the line.
    Error line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour c, uint32_t thickness = 1,
               bool dotted = false)
    {
        return error_of(epd_canvas_line(c_, x0, y0, x1, y1, code(c), thickness, dotted));
    }

    // Corners (x0, y0) and (x1, y1), both inside: an outline through both, or filled.
    Error rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour c,
                    Fill fill = Fill::Outline, uint32_t thickness = 1)
    {
        return error_of(epd_canvas_rectangle(c_, x0, y0, x1, y1, code(c), fill == Fill::Solid, thickness));
    }

    Error circle(int32_t xc, int32_t yc, uint32_t radius, Colour c, Fill fill = Fill::Outline,
                 uint32_t thickness = 1)
    {
        return error_of(epd_canvas_circle(c_, xc, yc, radius, code(c), fill == Fill::Solid, thickness));
    }

    // Another canvas at (x, y): its white covers what is under it when opaque.
    Error draw(int32_t x, int32_t y, const Canvas &source, bool opaque = true)
    {
        return error_of(epd_canvas_draw(c_, x, y, source.c_, opaque));
    }

    // A picture upright at (x, y), its white included; cut at the canvas's edge.
    Error picture(int32_t x, int32_t y, const Picture &p)
    {
        return error_of(epd_canvas_picture(c_, x, y, p.handle()));
    }

    // One line of text, its first cell's top-left at (x, y); cut at the canvas's edge.
    Error text(int32_t x, int32_t y, std::string_view s, FontRef font, Colour ink = Colour::Black,
               Background bg = Background::None)
    {
        return error_of(epd_canvas_text(c_, x, y, s.data(), length(s), font.get(), code(ink), background(bg)));
    }

    // One line in the box from x over box_width pixels; cut to whole cells at its right.
    Error text(int32_t x, int32_t y, int32_t box_width, Align align, std::string_view s,
               FontRef font, Colour ink = Colour::Black, Background bg = Background::None)
    {
        return error_of(epd_canvas_text_aligned(c_, x, y, box_width, static_cast<EpdAlign>(align), s.data(),
                                                length(s), font.get(), code(ink), background(bg)));
    }

    // Text laid out in a box (one line, or wrapped), saying what it did.
    TextResult text(const TextBox &box, std::string_view s, FontRef font, Colour ink = Colour::Black,
                    Background bg = Background::None)
    {
        EpdTextResult r;
        epd_text_result_init(&r);
        TextResult out;
        out.error = error_of(epd_canvas_text_box(c_, box.x, box.y, box.width, box.height,
                                                 static_cast<EpdAlign>(box.align),
                                                 box.ellipsis ? EPD_TEXT_ELLIPSIS : 0u, s.data(),
                                                 length(s), font.get(), code(ink), background(bg), &r));
        out.width = r.width;
        out.lines = r.lines;
        out.missing = r.missing;
        out.cut = r.cut != 0;
        out.rest = out.error == Error::None ? s.substr(static_cast<size_t>(r.used)) : s;
        return out;
    }

    // Word-wrapped into the box; returns the part of s that did not fit (empty: all did).
    std::string_view wrapped_text(int32_t x, int32_t y, int32_t box_width, int32_t box_height,
                                  Align align, std::string_view s, FontRef font,
                                  Colour ink = Colour::Black, Background bg = Background::None)
    {
        const int32_t used = epd_canvas_text_wrapped(c_, x, y, box_width, box_height,
                                                     static_cast<EpdAlign>(align), s.data(), length(s),
                                                     font.get(), code(ink), background(bg));
        return used < 0 ? s : s.substr(static_cast<size_t>(used));
    }

    // The width of s in pixels.
    [[nodiscard]] static int32_t text_width(std::string_view s, FontRef font)
    {
        return epd_text_width(s.data(), length(s), font.get());
    }

    // The box of the pixels s inks as one line drawn at (0, 0); width 0 when none.
    [[nodiscard]] static Rect ink_bounds(std::string_view s, FontRef font)
    {
        Rect r{0, 0, 0, 0};
        epd_text_bounds(s.data(), length(s), font.get(), &r);
        return r;
    }

private:
    static int32_t panel_width(Rotation r)
    {
        return r == Rotation::Landscape || r == Rotation::LandscapeFlipped ? 250 : 122;
    }
    static int32_t panel_height(Rotation r) { return panel_width(r) == 250 ? 122 : 250; }
    static EpdColour code(Colour c) { return static_cast<EpdColour>(c); }
    static int background(Background b) { return static_cast<int>(b); }
    // The C calls take a 32-bit length; a longer view is laid out up to that.
    static int32_t length(std::string_view s)
    {
        return s.size() < 0x7FFFFFFF ? static_cast<int32_t>(s.size()) : 0x7FFFFFFF;
    }

    EpdCanvas *c_ = nullptr;
    Error error_ = Error::None;
};

// A panel, from construction to destruction: opened over its bus when made; at the end put
// into deep sleep (unless it sleeps already) and its bus released. Every call waits until
// the panel is done (a full refresh takes about 15 s).
class Panel {
public:
    // The header's panel over lgpio (the emulator's, with the emulator backend).
    Panel() { error_ = error_of(epd_panel_open(nullptr, &p_)); }
    // A panel wired otherwise: another chip, SPI device or lines.
    explicit Panel(const EpdWiring &wiring) { error_ = error_of(epd_panel_open(&wiring, &p_)); }
    // A panel over a bus of the caller's, such as an emulated panel's.
    explicit Panel(const EpdBus &bus) { error_ = error_of(epd_panel_open_bus(&bus, &p_)); }

    // A Panel moved from is closed.
    Panel(Panel &&other) noexcept
        : p_(std::exchange(other.p_, nullptr)), error_(std::exchange(other.error_, Error::Closed))
    {
    }
    Panel &operator=(Panel &&other) noexcept
    {
        if (this != &other) {
            epd_panel_free(p_);
            p_ = std::exchange(other.p_, nullptr);
            error_ = std::exchange(other.error_, Error::Closed);
        }
        return *this;
    }
    Panel(const Panel &) = delete;
    Panel &operator=(const Panel &) = delete;
    ~Panel() { epd_panel_free(p_); }

    // The first failure so far, or Error::None.
    [[nodiscard]] Error error() const { return p_ ? error_of(epd_panel_error(p_)) : error_; }
    // That failure in a line naming what failed ("GPIO 25 could not be claimed (GPIO busy)"),
    // or "".
    const char *error_text() const { return p_ ? epd_panel_error_text(p_) : (error_ == Error::None ? "" : describe(error_)); }
    explicit operator bool() const { return error() == Error::None; }
    // What it could not show as asked since it was opened (EPD_NOTE_RED_WAITS), or 0.
    [[nodiscard]] uint32_t notes() const { return epd_panel_notes(p_); }
    [[nodiscard]] EpdPanel *handle() { return p_; }

    // Shows the canvas with one refresh; a partial one of `box` only, if given.
    [[nodiscard]] Error show(const Canvas &canvas, Refresh refresh = Refresh::Full,
                             std::optional<Rect> box = std::nullopt)
    {
        if (!p_) {
            return error_;
        }
        return error_of(epd_panel_show(p_, canvas.handle(), static_cast<EpdRefresh>(refresh),
                                       box ? &*box : nullptr));
    }

    // One partial refresh of all the boxes (black and white), each widened to whole bytes
    // of the controller's RAM and cut to the canvas; no boxes: nothing is sent.
    [[nodiscard]] Error show_boxes(const Canvas &canvas, const std::vector<Rect> &boxes)
    {
        if (!p_) {
            return error_;
        }
        const uint64_t count = boxes.size();  // (no comparison warning where size_t is 32 bits)
        if (count > UINT32_MAX) {
            return Error::BadArgument;
        }
        return error_of(epd_panel_show_boxes(p_, canvas.handle(), boxes.data(),
                                             static_cast<uint32_t>(boxes.size())));
    }

    // Turns the whole panel white with one full refresh.
    [[nodiscard]] Error clear() { return p_ ? error_of(epd_panel_clear(p_)) : error_; }

    // Deep sleep: the picture stays, the panel draws almost nothing; show and clear wake it.
    [[nodiscard]] Error sleep() { return p_ ? error_of(epd_panel_sleep(p_)) : error_; }

    [[nodiscard]] Error set_policy(const RefreshPolicy &policy)
    {
        EpdRefreshPolicy c;
        epd_refresh_policy_default(&c);
        c.full_after_partials = policy.full_after_partials;
        c.full_after_minutes = policy.full_after_minutes;
        c.least_gap_seconds = policy.least_gap_seconds;
        return p_ ? error_of(epd_panel_set_policy(p_, &c)) : error_;
    }
    [[nodiscard]] Error set_busy_timeout(uint32_t ms) { return p_ ? error_of(epd_panel_set_busy_timeout(p_, ms)) : error_; }
    // `fn` gets `context` when a refresh begins and when its wait ends (epd_progress.h).
    [[nodiscard]] Error set_progress(EpdProgressFn fn, void *context) { return p_ ? error_of(epd_panel_set_progress(p_, fn, context)) : error_; }
    // Safe from a signal handler: a wait under way gives up within a second.
    void request_stop() { epd_panel_request_stop(p_); }

private:
    EpdPanel *p_ = nullptr;
    Error error_ = Error::None;
};

}  // namespace epd

#endif
