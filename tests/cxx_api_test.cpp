// The C++ layer: a Panel's life on the emulator (set-up, refresh, sleep and release at the
// end of its scope, failures as values), and a Canvas whose shapes land exactly on the
// pixels given.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "epd2in13.hpp"
#include "epd_sim.h"
#include "support/panel_fixture.h"
#include "support/plane_art.h"
#include "support/scratch.h"

namespace {

using Kind = epdsim::Event::Kind;

// The emulator afresh with `faults`, the board read as a Pi 4, standard output captured.
class PanelObject : public testing::Test {
protected:
    void start(unsigned faults = epdsim::kNoFault)
    {
        printed_.reset();
        epdsim::Config config;
        config.faults = faults;
        epdsim::reset(config);
        cpuinfo_.emplace();
        printed_ = std::make_unique<OutputCapture>(1);
    }
    void TearDown() override
    {
        printed_.reset();
        cpuinfo_.reset();
    }
    std::optional<Pi4Cpuinfo> cpuinfo_;
    std::unique_ptr<OutputCapture> printed_;  // the library's own lines, not looked at
};

size_t count(Kind kind)
{
    size_t n = 0;
    for (const epdsim::Event &e : epdsim::events()) n += e.kind == kind;
    return n;
}

std::vector<Kind> last_kinds(size_t n)
{
    const auto &events = epdsim::events();
    std::vector<Kind> kinds;
    for (size_t i = events.size() >= n ? events.size() - n : 0; i < events.size(); i++)
        kinds.push_back(events[i].kind);
    return kinds;
}

TEST_F(PanelObject, ShowsTheCanvasThenSleepsAndReleasesTheLinkWhenItGoesOutOfScope)
{
    start();
    {
        epd::Panel panel;
        ASSERT_EQ(panel.error(), epd::Error::None);
        epd::Canvas canvas;
        canvas.rectangle(10, 20, 30, 40, epd::Colour::Black, epd::Fill::Solid);
        canvas.circle(100, 60, 10, epd::Colour::Red, epd::Fill::Solid);
        EXPECT_EQ(panel.show(canvas), epd::Error::None);
        EXPECT_EQ(epdsim::redraw_count(), 1);
        EXPECT_EQ(epdsim::landscape(10, 20), epdsim::Colour::Black);
        EXPECT_EQ(epdsim::landscape(9, 20), epdsim::Colour::White);
        EXPECT_EQ(epdsim::landscape(100, 60), epdsim::Colour::Red);
        EXPECT_FALSE(epdsim::asleep());
    }
    EXPECT_TRUE(epdsim::asleep());
    EXPECT_EQ(last_kinds(2), (std::vector<Kind>{Kind::SpiClose, Kind::ChipClose}));
    EXPECT_EQ(epdsim::findings(), std::vector<std::string>{});
}

TEST_F(PanelObject, APanelAlreadyAsleepIsNotSentToSleepAgain)
{
    start();
    {
        epd::Panel panel;
        EXPECT_EQ(panel.clear(), epd::Error::None);
        EXPECT_EQ(panel.sleep(), epd::Error::None);
        epdsim::clear_events();
    }
    EXPECT_EQ(count(Kind::SpiWrite), 0u);
    EXPECT_EQ(last_kinds(2), (std::vector<Kind>{Kind::SpiClose, Kind::ChipClose}));
}

TEST_F(PanelObject, ALinkThatFailedToOpenIsReportedByEveryCallAndNothingIsSent)
{
    for (unsigned fault : {unsigned(epdsim::kChipOpenFails), unsigned(epdsim::kSpiOpenFails)}) {
        SCOPED_TRACE(fault);
        start(fault);
        {
            epd::Panel panel;
            EXPECT_EQ(panel.error(), epd::Error::LinkFailed);
            EXPECT_FALSE(panel);
            epd::Canvas canvas;
            EXPECT_EQ(panel.show(canvas), epd::Error::LinkFailed);
            EXPECT_EQ(panel.clear(), epd::Error::LinkFailed);
        }
        EXPECT_EQ(count(Kind::SpiWrite), 0u);
        EXPECT_EQ(last_kinds(1), std::vector<Kind>{Kind::ChipClose});
    }
}

TEST_F(PanelObject, APanelThatDoesNotAnswerIsReportedAndNoLongerDriven)
{
    start(epdsim::kBusyStuckHigh);
    epd::Panel panel;
    EPD_Set_Busy_Timeout(20);
    epd::Canvas canvas;
    EXPECT_EQ(panel.show(canvas), epd::Error::PanelNotAnswering);
    epdsim::clear_events();
    EXPECT_EQ(panel.clear(), epd::Error::PanelNotAnswering);
    EXPECT_EQ(count(Kind::SpiWrite), 0u);
    EXPECT_STRNE(epd::describe(panel.error()), epd::describe(epd::Error::None));
}

TEST_F(PanelObject, ASecondPanelWhileTheFirstLivesIsRefusedAndLeavesTheLinkAlone)
{
    start();
    epd::Panel first;
    epdsim::clear_events();
    {
        epd::Panel second;
        EXPECT_EQ(second.error(), epd::Error::PanelInUse);
        epd::Canvas canvas;
        EXPECT_EQ(second.show(canvas), epd::Error::PanelInUse);
    }
    EXPECT_EQ(epdsim::events().size(), 0u);
    EXPECT_EQ(first.error(), epd::Error::None);
}

// Canvas shapes on the landscape canvas, read back with the panel's own geometry.
TEST(CanvasObject, ShapesLandExactlyOnTheCoordinatesGiven)
{
    plane_art::Landscape();
    epd::Canvas canvas;
    canvas.line(10, 20, 14, 20, epd::Colour::Black);
    EXPECT_EQ(plane_art::Painted(), plane_art::Block(10, 20, 5, 1));

    canvas.clear();
    canvas.rectangle(5, 6, 9, 8, epd::Colour::Black);
    plane_art::Pixels outline = plane_art::Block(5, 6, 5, 3);
    outline.erase({6, 7}), outline.erase({7, 7}), outline.erase({8, 7});
    EXPECT_EQ(plane_art::Painted(), outline);

    canvas.clear();
    canvas.rectangle(5, 6, 9, 8, epd::Colour::Black, epd::Fill::Solid);
    EXPECT_EQ(plane_art::Painted(), plane_art::Block(5, 6, 5, 2));  // rows y0 to y1 - 1

    canvas.clear();
    canvas.circle(50, 40, 6, epd::Colour::Black);
    const plane_art::Pixels circle = plane_art::Painted();
    for (const plane_art::Pixel &p : circle)
        EXPECT_EQ(circle.count({100 - p.first, 80 - p.second}), 1u) << p.first << "," << p.second;
    EXPECT_EQ(circle.count({50, 46}), 1u);
    EXPECT_EQ(circle.count({44, 40}), 1u);
}

TEST(CanvasObject, ClearsToEachColourAndDrawsTextFromAStringView)
{
    plane_art::Landscape();
    epd::Canvas canvas;
    EXPECT_EQ(canvas.width(), 250);
    EXPECT_EQ(canvas.height(), 122);
    for (epd::Colour c : {epd::Colour::Black, epd::Colour::Red}) {
        canvas.clear(c);
        const char shown = c == epd::Colour::Black ? '#' : 'r';
        EXPECT_EQ(plane_art::CanvasPixel(0, 0), shown);
        EXPECT_EQ(plane_art::CanvasPixel(249, 121), shown);
        EXPECT_EQ(plane_art::Painted().size(), 250u * 122u);
    }

    // A view into a longer buffer, with no zero after it.
    const char buffer[] = {'a', 'b', 'c', 'd', 'e', 'f'};
    canvas.clear();
    canvas.text(3, 4, std::string_view(buffer, 3), epd::font12);
    const plane_art::Snapshot from_view = plane_art::Take();
    canvas.clear();
    Gui_Draw_Str(3, 4, "abc", &Font12, 0xFF, GUI_BLACK);
    EXPECT_EQ(from_view, plane_art::Take());

    EXPECT_EQ(epd::Canvas::text_width("\xC2\xB1" "5 \xC2\xB5m", epd::font16), 5u * 11u);  // ±5 µm
    EXPECT_EQ(canvas.wrapped_text(0, 0, 70, 12, epd::Align::Left, "one two three", epd::font12),
              "three");
}

}  // namespace
