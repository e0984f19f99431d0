// The C++ layer: Panels over lgpio (the emulated header) or an emulated panel's bus, their
// failures as values, and Canvases that own their planes, copy them, and land every shape
// exactly on the pixels given.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "emulated_panel.h"
#include "epd2in13.hpp"
#include "epd_sim.h"
#include "support/panel_fixture.h"

namespace {

using Kind = epd_sim::Event::Kind;
using Pixel = std::pair<int, int>;

// The emulator afresh with `faults`, the board read as a Pi 4.
class PanelObject : public testing::Test {
protected:
    // Call this before a Panel is constructed, since the Panel opens its link in its constructor
    // and so meets the emulator as it stands then. It may be called again within one test, as the
    // loop over open failures does.
    void start(unsigned faults = epd_sim::kNoFault)
    {
        epd_sim::Config config;
        config.faults = faults;
        epd_sim::reset(config);
        // emplace destroys any Pi4Cpuinfo still held before it builds the next, so two never exist
        // at once when start runs twice.
        cpuinfo_.emplace();
    }
    // Runs after the test body's locals are gone, so each Panel has closed by the time the board
    // reading is dropped.
    void TearDown() override { cpuinfo_.reset(); }
    std::optional<Pi4Cpuinfo> cpuinfo_;
};

// Counts over the whole event log, so a test that cares about one step empties the log with
// clear_events just before it. Each comparison adds 0 or 1.
size_t count(Kind kind)
{
    size_t n = 0;
    for (const epd_sim::Event &e : epd_sim::events()) n += e.kind == kind;
    return n;
}

// The kinds of the newest n events, oldest first, or of all events when there are fewer than n.
std::vector<Kind> last_kinds(size_t n)
{
    const auto &events = epd_sim::events();
    std::vector<Kind> kinds;
    // The size is compared before subtracting because size_t would wrap below zero. With 5 events
    // and n = 2 the loop starts at 3; with 1 event it starts at 0.
    for (size_t i = events.size() >= n ? events.size() - n : 0; i < events.size(); i++)
        kinds.push_back(events[i].kind);
    return kinds;
}

// Every pixel of the canvas that is not white.
std::set<Pixel> painted(const epd::Canvas &canvas)
{
    std::set<Pixel> pixels;
    for (int y = 0; y < canvas.height(); y++) {
        for (int x = 0; x < canvas.width(); x++) {
            // at gives an optional, and an empty one also compares unequal to White, so the loops
            // must stay inside width and height or outside points would count as painted.
            if (canvas.at(x, y) != epd::Colour::White) pixels.insert({x, y});
        }
    }
    return pixels;
}

// Takes a corner and a size, unlike Canvas::rectangle, which takes two corners: block(5, 6, 5, 3)
// is columns 5 to 9 and rows 6 to 8.
std::set<Pixel> block(int x, int y, int width, int height)
{
    std::set<Pixel> pixels;
    for (int j = 0; j < height; j++)
        for (int i = 0; i < width; i++) pixels.insert({x + i, y + j});
    return pixels;
}

// The union of two pixel sets, where a pixel in both counts once. The left set is taken by value,
// so the caller's own is not changed.
std::set<Pixel> operator+(std::set<Pixel> a, const std::set<Pixel> &b)
{
    a.insert(b.begin(), b.end());
    return a;
}

TEST_F(PanelObject, ShowsTheCanvasThenSleepsAndReleasesTheLinkWhenItGoesOutOfScope)
{
    start();
    {
        // The inner braces end the Panel's life before the checks that follow them, as it is the
        // destructor's work that those checks look at.
        epd::Panel panel;
        ASSERT_EQ(panel.error(), epd::Error::None);
        epd::Canvas canvas;
        canvas.rectangle(10, 20, 30, 40, epd::Colour::Black, epd::Fill::Solid);
        canvas.circle(100, 60, 10, epd::Colour::Red, epd::Fill::Solid);
        EXPECT_EQ(panel.show(canvas), epd::Error::None);
        EXPECT_EQ(epd_sim::redraw_count(), 1);
        EXPECT_EQ(epd_sim::landscape(10, 20), epd_sim::Colour::Black);
        EXPECT_EQ(epd_sim::landscape(30, 40), epd_sim::Colour::Black);
        // Both corners given are part of the rectangle, so (10, 20) and (30, 40) are black while
        // column 9, one to the left, stays white.
        EXPECT_EQ(epd_sim::landscape(9, 20), epd_sim::Colour::White);
        EXPECT_EQ(epd_sim::landscape(100, 60), epd_sim::Colour::Red);
        // show leaves the panel awake, so the sleep seen after the scope comes from the
        // destructor.
        EXPECT_FALSE(epd_sim::asleep());
    }
    EXPECT_TRUE(epd_sim::asleep());
    // The order matters here: the SPI device is closed first and the GPIO chip last, with nothing
    // after them.
    EXPECT_EQ(last_kinds(2), (std::vector<Kind>{Kind::SpiClose, Kind::ChipClose}));
    EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
}

TEST_F(PanelObject, APanelAlreadyAsleepIsNotSentToSleepAgain)
{
    start();
    {
        epd::Panel panel;
        EXPECT_EQ(panel.clear(), epd::Error::None);
        EXPECT_EQ(panel.sleep(), epd::Error::None);
        // Emptying the log after the explicit sleep leaves only what the destructor does to be
        // counted.
        epd_sim::clear_events();
    }
    // No SPI write means no second sleep command, yet the link must still be closed.
    EXPECT_EQ(count(Kind::SpiWrite), 0u);
    EXPECT_EQ(last_kinds(2), (std::vector<Kind>{Kind::SpiClose, Kind::ChipClose}));
}

TEST_F(PanelObject, ALinkThatFailedToOpenIsReportedByEveryCallAndNothingIsSent)
{
    struct Case {
        unsigned fault;
        epd::Error error;
        const char *text;
    };
    for (const Case &c :
         {Case{epd_sim::kChipOpenFails, epd::Error::ChipNotOpened,
               "no GPIO chip is a Pi header's, and gpiochip0 could not be opened (can not open gpiochip)"},
          Case{epd_sim::kSpiOpenFails, epd::Error::SpiNotOpened, "/dev/spidev0.0 could not be opened (can not open SPI device)"}}) {
        SCOPED_TRACE(c.fault);
        start(c.fault);
        {
            // A failed open does not stop construction. The Panel keeps the error, and later calls
            // return that same error instead of one of their own.
            epd::Panel panel;
            EXPECT_EQ(panel.error(), c.error);
            EXPECT_STREQ(panel.error_text(), c.text);
            EXPECT_TRUE(epd::link_failed(panel.error()));
            EXPECT_FALSE(panel);
            epd::Canvas canvas;
            EXPECT_EQ(panel.show(canvas), c.error);
            EXPECT_EQ(panel.clear(), c.error);
            EXPECT_EQ(panel.sleep(), c.error);
        }
        // Counted after the Panel is destroyed, so this also covers a destructor that would try to
        // put an unopened panel to sleep.
        EXPECT_EQ(count(Kind::SpiWrite), 0u);
        EXPECT_EQ(count(Kind::Write), 0u);
    }
}

TEST_F(PanelObject, APanelThatDoesNotAnswerIsReportedAndNoLongerDriven)
{
    start(epd_sim::kBusyStuckHigh);
    epd::Panel panel;
    // Set before show, because under this fault the busy line never signals ready and only the
    // timeout ends the wait.
    ASSERT_EQ(panel.set_busy_timeout(20), epd::Error::None);
    epd::Canvas canvas;
    EXPECT_EQ(panel.show(canvas), epd::Error::PanelNotAnswering);
    epd_sim::clear_events();
    // The error from show sticks: clear returns it at once, and the log emptied just above shows
    // that nothing went out.
    EXPECT_EQ(panel.clear(), epd::Error::PanelNotAnswering);
    EXPECT_EQ(count(Kind::SpiWrite), 0u);
    EXPECT_STRNE(epd::describe(panel.error()), epd::describe(epd::Error::None));
}

// Two Panels on one header: the second cannot claim the lines the first holds, and sends
// nothing; the first goes on.
TEST_F(PanelObject, ASecondPanelOnTheSameLinesIsRefusedAndLeavesTheFirstAlone)
{
    start();
    epd::Panel first;
    // Drops the events of the first Panel's opening, so the count below belongs to the second
    // alone, from its construction to its destruction.
    epd_sim::clear_events();
    {
        epd::Panel second;
        EXPECT_EQ(second.error(), epd::Error::LineNotClaimed);
        epd::Canvas canvas;
        EXPECT_EQ(second.show(canvas), epd::Error::LineNotClaimed);
    }
    EXPECT_EQ(count(Kind::SpiWrite), 0u);
    EXPECT_EQ(first.error(), epd::Error::None);
    epd::Canvas canvas;
    // Shows that the second Panel's destructor did not release lines it never held, which would
    // have broken the first.
    EXPECT_EQ(first.show(canvas), epd::Error::None);
}

// Any number of Panels, movable, each over its own emulated panel.
TEST(PanelObjects, MovedPanelsKeepTheirBusAndShowTheirOwnCanvas)
{
    // Declared before the Panels so that they are destroyed after them: a Panel's destructor may
    // still use the bus it was given.
    epd_sim::EmulatedPanel a, b;
    std::vector<epd::Panel> panels;
    panels.emplace_back(a.bus());
    panels.emplace_back(b.bus());
    // The moved-from Panel stays in the vector as an element, closed, and moved now drives b.
    epd::Panel moved = std::move(panels[1]);
    EXPECT_EQ(panels[1].show(epd::Canvas()), epd::Error::Closed) << "a Panel moved from is closed";
    epd::Canvas black, red;
    black.clear(epd::Colour::Black);
    red.clear(epd::Colour::Red);
    EXPECT_EQ(panels[0].show(black), epd::Error::None);
    EXPECT_EQ(moved.show(red, epd::Refresh::Fast), epd::Error::None);
    // Each canvas is one colour throughout, so a single pixel tells which canvas reached which
    // glass.
    EXPECT_EQ(a.glass()[0], epd_sim::Colour::Black);
    EXPECT_EQ(b.glass()[0], epd_sim::Colour::Red);
    EXPECT_EQ(a.redraws(), 1);
    // One redraw on b also proves that the refused show through panels[1] never reached it.
    EXPECT_EQ(b.redraws(), 1);
}

TEST(PanelObjects, APartialRefreshOfARectangleChangesOnlyItsWindow)
{
    epd_sim::EmulatedPanel emulated;
    epd::Panel panel(emulated.bus());
    epd::Canvas canvas(epd::Rotation::Portrait);
    ASSERT_EQ(panel.show(canvas, epd::Refresh::Base), epd::Error::None);
    // The whole canvas turns black but only the rectangle is sent, so a pixel changed outside it
    // would show as black on the white base.
    canvas.clear(epd::Colour::Black);
    ASSERT_EQ(panel.show(canvas, epd::Refresh::Partial, epd::Rect{8, 16, 8, 4}), epd::Error::None);
    const std::vector<epd_sim::Colour> glass = emulated.glass();
    for (int row = 0; row < 250; row++) {
        for (int column = 0; column < 122; column++) {
            // The Rect is x, y, width, height: {8, 16, 8, 4} is columns 8 to 15 and rows 16 to 19.
            const bool window = column >= 8 && column < 16 && row >= 16 && row < 20;
            // The glass is stored row by row, 122 pixels to a row. ASSERT stops at the first wrong
            // pixel, where EXPECT could report up to 30500.
            ASSERT_EQ(glass[row * 122 + column], window ? epd_sim::Colour::Black : epd_sim::Colour::White)
                << column << ", " << row;
        }
    }
    // Column 300 lies wholly past a canvas 122 wide, and such a rectangle is refused with an
    // error.
    EXPECT_EQ(panel.show(canvas, epd::Refresh::Partial, epd::Rect{300, 0, 5, 5}), epd::Error::OutsideCanvas);
}

TEST(PanelObjects, BoxesGivenAsAVectorAreShownWithOneRefresh)
{
    epd_sim::EmulatedPanel emulated;
    epd::Panel panel(emulated.bus());
    epd::Canvas canvas(epd::Rotation::Portrait);
    ASSERT_EQ(panel.show(canvas), epd::Error::None);
    canvas.clear(epd::Colour::Black);
    const std::vector<epd::Rect> boxes = {{8, 16, 8, 4}, {96, 240, 8, 10}};
    ASSERT_EQ(panel.show_boxes(canvas, boxes), epd::Error::None);
    // One redraw for the first full show and one for both boxes together.
    EXPECT_EQ(emulated.redraws(), 2);
    const std::vector<epd_sim::Colour> glass = emulated.glass();
    for (int row = 0; row < 250; row++) {
        for (int column = 0; column < 122; column++) {
            // The second box covers rows 240 to 249, the last on the glass, so it needs no lower
            // limit here.
            const bool window = (column >= 8 && column < 16 && row >= 16 && row < 20) ||
                                (column >= 96 && column < 104 && row >= 240);
            ASSERT_EQ(glass[row * 122 + column], window ? epd_sim::Colour::Black : epd_sim::Colour::White)
                << column << ", " << row;
        }
    }
    EXPECT_EQ(panel.show_boxes(canvas, {}), epd::Error::None);
    EXPECT_EQ(emulated.redraws(), 2) << "no boxes, no refresh";
}

// Canvas shapes, read back through the canvas itself.
TEST(CanvasObject, ShapesLandExactlyOnTheCoordinatesGiven)
{
    epd::Canvas canvas;
    canvas.line(10, 20, 14, 20, epd::Colour::Black);
    EXPECT_EQ(painted(canvas), block(10, 20, 5, 1));

    canvas.clear();
    canvas.rectangle(5, 6, 9, 8, epd::Colour::Black);
    std::set<Pixel> outline = block(5, 6, 5, 3);
    // A 5 by 3 block has three inner pixels, (6, 7) to (8, 7); without them the 12 of the outline
    // remain.
    outline.erase({6, 7}), outline.erase({7, 7}), outline.erase({8, 7});
    EXPECT_EQ(painted(canvas), outline);

    canvas.clear();
    canvas.rectangle(9, 8, 5, 6, epd::Colour::Black, epd::Fill::Solid);
    EXPECT_EQ(painted(canvas), block(5, 6, 5, 3)) << "both corners inside, in any order";

    canvas.clear();
    canvas.circle(50, 40, 6, epd::Colour::Black);
    const std::set<Pixel> circle = painted(canvas);
    // Each pixel must have its mirror through the centre (50, 40), which is (100 - x, 80 - y):
    // (50, 46) pairs with (50, 34).
    for (const Pixel &p : circle)
        EXPECT_EQ(circle.count({100 - p.first, 80 - p.second}), 1u) << p.first << "," << p.second;
    EXPECT_EQ(circle.count({50, 46}), 1u);
    EXPECT_EQ(circle.count({44, 40}), 1u);
}

// Shapes reaching past the canvas's top or left edge draw what lies on it.
TEST(CanvasObject, ShapesPastTheTopLeftEdgeAreCutThere)
{
    epd::Canvas canvas;
    canvas.line(-5, 3, 4, 3, epd::Colour::Black);
    EXPECT_EQ(painted(canvas), block(0, 3, 5, 1));

    canvas.clear();
    canvas.rectangle(-10, -10, 2, 1, epd::Colour::Red, epd::Fill::Solid);
    // Columns 0 to 2 and rows 0 to 1 are what is left of a rectangle that starts at -10.
    EXPECT_EQ(painted(canvas), block(0, 0, 3, 2));

    canvas.clear();
    canvas.circle(-3, 10, 5, epd::Colour::Black);
    const std::set<Pixel> cut = painted(canvas);
    EXPECT_EQ(cut.count({2, 10}), 1u) << "the circle's rightmost point";
    for (const Pixel &p : cut) EXPECT_LE(p.first, 2);
    // A coordinate this far out is refused with an error, where -5 above was merely cut.
    EXPECT_EQ(canvas.line(-40000, 0, 0, 0, epd::Colour::Black), epd::Error::OutOfRange);
}

// The same at the right and bottom edges, in each turn: the last column and row are drawn,
// the ones past them are not, and nothing comes back round at the other side.
TEST(CanvasObject, ShapesPastTheBottomRightEdgeAreCutThere)
{
    for (epd::Rotation turn : {epd::Rotation::Landscape, epd::Rotation::Portrait, epd::Rotation::LandscapeFlipped}) {
        SCOPED_TRACE(int(turn));
        epd::Canvas canvas(turn);
        // Taken from the canvas, since Portrait swaps the two sides and the same offsets must hold
        // in each turn.
        const int w = canvas.width(), h = canvas.height();
        canvas.line(w - 5, 3, w + 4, 3, epd::Colour::Black);
        EXPECT_EQ(painted(canvas), block(w - 5, 3, 5, 1));

        canvas.clear();
        canvas.line(10, h - 3, 10, h + 40, epd::Colour::Red);
        EXPECT_EQ(painted(canvas), block(10, h - 3, 1, 3));

        canvas.clear();
        canvas.rectangle(w - 10, h - 7, w + 20, h + 30, epd::Colour::Red, epd::Fill::Solid);
        EXPECT_EQ(painted(canvas), block(w - 10, h - 7, 10, 7));

        canvas.clear();
        canvas.line(w - 1, 10, w - 1, 20, epd::Colour::Black, 3);  // a square of side 5 a point
        // The thick line inks columns w - 3 to w + 1, of which three are on the canvas, and rows 8
        // to 22, two beyond each end, which makes 15.
        EXPECT_EQ(painted(canvas), block(w - 3, 8, 3, 15));

        canvas.clear();
        canvas.rectangle(w - 4, h - 4, w + 5, h + 5, epd::Colour::Black, epd::Fill::Outline);
        // The right and bottom sides fall outside, leaving the top row and left column, which
        // share a corner.
        EXPECT_EQ(painted(canvas), block(w - 4, h - 4, 4, 1) + block(w - 4, h - 4, 1, 4));

        canvas.clear();
        canvas.circle(w + 2, h / 2, 5, epd::Colour::Black);
        const std::set<Pixel> cut = painted(canvas);
        EXPECT_EQ(cut.count({w - 3, h / 2}), 1u) << "the circle's leftmost point";
        for (const Pixel &p : cut) EXPECT_LT(p.first, w);

        // A cell of Font12 (7 x 12) half past the corner: only its part on the canvas.
        canvas.clear(epd::Colour::Black);
        canvas.text(w - 3, h - 5, "\x7f", epd::font12, epd::Colour::Black, epd::Background::White);
        // painted cannot serve here: it gathers what is not white, and on this black canvas the
        // white pixels are the ones drawn.
        std::set<Pixel> white;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (canvas.at(x, y) == epd::Colour::White) white.insert({x, y});
        EXPECT_EQ(white, block(w - 3, h - 5, 3, 5)) << "a blank cell's background, cut at both edges";
    }
}

// The built-in fonts' ink boxes: where the pixels a line draws at (0, 0) lie.
TEST(CanvasObject, BuiltInFontsSayWhereTheirTextInks)
{
    const epd::Font *fonts[] = {&epd::font8, &epd::font12, &epd::font16, &epd::font20, &epd::font24};
    const char *texts[] = {"Hello", "gyp_", ". .", "Ä", "a\xc3\xa9z", "", "   ", "\x01\x02"};
    for (const epd::Font *font : fonts) {
        for (const char *text : texts) {
            SCOPED_TRACE(std::to_string(epd_font_height(font)) + " px, \"" + text + "\"");
            // Large enough that no text is cut, since a cut would make the measured box smaller
            // than the one ink_bounds gives.
            epd::Canvas canvas(400, 40, epd::Rotation::Portrait);
            canvas.text(5, 7, text, *font);
            // Starting values beyond any pixel on either side, so the first pixel replaces them
            // all. An x1 still at -1 means the text drew no ink.
            int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
            for (const Pixel &p : painted(canvas)) {
                x0 = std::min(x0, p.first), x1 = std::max(x1, p.first);
                y0 = std::min(y0, p.second), y1 = std::max(y1, p.second);
            }
            const epd::Rect ink = epd::Canvas::ink_bounds(text, *font);
            if (x1 < 0) {
                EXPECT_EQ(ink.width, 0);
                EXPECT_EQ(ink.height, 0);
                continue;
            }
            // ink_bounds measures from the text's origin, so the (5, 7) it was drawn at is taken
            // off.
            EXPECT_EQ(ink.x, x0 - 5);
            EXPECT_EQ(ink.y, y0 - 7);
            EXPECT_EQ(ink.width, x1 - x0 + 1);
            EXPECT_EQ(ink.height, y1 - y0 + 1);
        }
    }
}

// The one call for every text: what it reports of a wrapped box, a cut line and a refusal.
TEST(CanvasObject, TheTextBoxCallSaysWhatItLaidOut)
{
    // Widths follow from 7 pixel cells: 70 holds ten, so "one two" (49) fits and "three" wraps; 30
    // holds four, so the line is 28 wide and "efgh" is left. Cut at the canvas edge, "abc" still
    // reports 21 and leaves no rest.
    struct Case {
        const char *name;
        epd::TextBox box;
        std::string_view text;
        epd::Error error;
        int32_t width, lines;
        bool cut;
        std::string_view rest;
    };
    // Font12: cells of 7 x 12.
    const Case cases[] = {
        {"wrapped, all of it", {0, 0, 70, 36, epd::Align::Left, false}, "one two three", epd::Error::None, 49, 2, false, ""},
        {"wrapped, one line high", {0, 0, 70, 12, epd::Align::Left, false}, "one two three", epd::Error::None, 49, 1, true, "three"},
        {"one line, cut to cells", {3, 5, 30, 0, epd::Align::Right, false}, "abcdefgh", epd::Error::None, 28, 1, true, "efgh"},
        {"one line, fits", {0, 5, 100, 0, epd::Align::Centre, false}, "abc", epd::Error::None, 21, 1, false, ""},
        {"no box, past the edge", {240, 5, -1, 0, epd::Align::Left, false}, "abc", epd::Error::None, 21, 1, true, ""},
        {"a box too high", {0, 0, 70, 70000, epd::Align::Left, false}, "abc", epd::Error::OutOfRange, 0, 0, false, "abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        epd::Canvas canvas;
        const epd::TextResult r = canvas.text(c.box, c.text, epd::font12);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.lines, c.lines);
        EXPECT_EQ(r.cut, c.cut);
        EXPECT_EQ(r.rest, c.rest);
        // Compares addresses, not characters: rest is a view into the caller's text, even when
        // empty, so that text must outlive the result.
        EXPECT_EQ(r.rest.data() + r.rest.size(), c.text.data() + c.text.size()) << "the rest is the text's own end";
        if (c.error != epd::Error::None) {
            EXPECT_TRUE(painted(canvas).empty());
        }
    }
}

TEST(CanvasObject, ClearsToEachColourAndDrawsTextFromAStringView)
{
    epd::Canvas canvas;
    EXPECT_EQ(canvas.width(), 250);
    EXPECT_EQ(canvas.height(), 122);
    for (epd::Colour c : {epd::Colour::Black, epd::Colour::Red}) {
        canvas.clear(c);
        EXPECT_EQ(canvas.at(0, 0), c);
        EXPECT_EQ(canvas.at(249, 121), c);
        EXPECT_EQ(painted(canvas).size(), 250u * 122u);
    }
    // Column 249 is the last; one past it gives an empty optional, not a colour.
    EXPECT_EQ(canvas.at(250, 0), std::nullopt);

    // A view into a longer buffer, with no zero after it.
    const char buffer[] = {'a', 'b', 'c', 'd', 'e', 'f'};
    canvas.clear();
    // Only three characters may be read. Running on to the d would make this differ from the
    // canvas drawn with "abc".
    canvas.text(3, 4, std::string_view(buffer, 3), epd::font12);
    epd::Canvas whole;
    whole.text(3, 4, "abc", epd::font12);
    EXPECT_EQ(painted(canvas), painted(whole));
    // Without this, two canvases with nothing drawn would pass as equal.
    EXPECT_FALSE(painted(canvas).empty());

    // The literal is split because a hex escape takes every hex digit after it and would swallow
    // the 5. Seven bytes make five characters, so the width is five cells of 11, not seven.
    EXPECT_EQ(epd::Canvas::text_width("\xC2\xB1"
                                      "5 \xC2\xB5m",
                                      epd::font16),
              5 * 11);  // ±5 µm
    EXPECT_EQ(canvas.wrapped_text(0, 0, 70, 12, epd::Align::Left, "one two three", epd::font12),
              "three");
}

TEST(CanvasObject, CopiesAreCanvasesOfTheirOwn)
{
    epd::Canvas first;
    first.pixel(1, 1, epd::Colour::Black);
    epd::Canvas copy = first;
    copy.pixel(2, 2, epd::Colour::Red);
    // The red pixel set on the copy must not appear here, which it would if the two shared planes.
    EXPECT_EQ(painted(first), (std::set<Pixel>{{1, 1}}));
    EXPECT_EQ(painted(copy), (std::set<Pixel>{{1, 1}, {2, 2}}));
    EXPECT_EQ(copy.at(2, 2), epd::Colour::Red);
    // Starts as Portrait, 122 wide, so the width of 250 below shows that assignment brings the
    // size and turn along with the pixels.
    epd::Canvas assigned(epd::Rotation::Portrait);
    assigned = copy;
    EXPECT_EQ(assigned.width(), 250);
    EXPECT_EQ(painted(assigned), painted(copy));
}

// One canvas drawn onto another: its white covers when opaque, shows through when not; the
// two may be turned differently.
TEST(CanvasObject, ACanvasDrawnOntoAnotherLandsAtItsPlace)
{
    epd::Canvas sprite(4, 3, epd::Rotation::LandscapeFlipped);
    sprite.pixel(0, 0, epd::Colour::Black);
    sprite.pixel(3, 2, epd::Colour::Red);
    for (bool opaque : {true, false}) {
        SCOPED_TRACE(opaque);
        epd::Canvas canvas(epd::Rotation::Portrait);
        // The red patch lies exactly under the 4 by 3 sprite, columns 10 to 13 and rows 10 to 12,
        // so each of its 12 pixels shows what the sprite did there.
        canvas.rectangle(10, 10, 13, 12, epd::Colour::Red, epd::Fill::Solid);
        ASSERT_EQ(canvas.draw(10, 10, sprite, opaque), epd::Error::None);
        EXPECT_EQ(canvas.at(10, 10), epd::Colour::Black);
        EXPECT_EQ(canvas.at(13, 12), epd::Colour::Red);
        EXPECT_EQ(canvas.at(11, 11), opaque ? epd::Colour::White : epd::Colour::Red);
        // Opaque, the sprite's ten white pixels wipe the red and two coloured ones remain;
        // otherwise one black and eleven red make 12.
        EXPECT_EQ(painted(canvas).size(), opaque ? 2u : 12u);
    }
    epd::Canvas canvas;
    // Only columns 248 and 249 and rows 120 and 121 of the sprite fit, and being cut is no error.
    EXPECT_EQ(canvas.draw(248, 120, sprite), epd::Error::None) << "cut at the edge";
    EXPECT_EQ(canvas.at(248, 120), epd::Colour::Black);
}

}  // namespace
