// The core's panels: a canvas shown over lgpio in blocks on the emulated header, what a
// frame costs in lgpio calls, partial refreshes with the compared RAM kept in step, the
// refresh policy, and failures: each an error code, with nothing sent after it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include <lgpio.h>

#include "epd_core.h"
#include "emulated_panel.h"
#include "epd_sim.h"
#include "support/panel_fixture.h"
#include "support/scratch.h"

namespace {

using Kind = epd_sim::Event::Kind;

// The panel's native layout: 16 bytes a row hold 128 bits, so bits 122 to 127 of each row lie past
// the last column. A plane is 16 * 250 = 4000 bytes.
constexpr int kColumns = 122, kRows = 250, kPitch = 16, kPlane = kPitch * kRows;

// A canvas over planes of the test's own, so the test says what every bit is.
struct TestCanvas {
    // A set bit means no ink in either plane, so 0xFF throughout starts the canvas white.
    std::vector<uint8_t> bw = std::vector<uint8_t>(kPlane, 0xFF);
    std::vector<uint8_t> red = std::vector<uint8_t>(kPlane, 0xFF);
    EpdCanvas *canvas = nullptr;

    // Width and height are the canvas's own, as seen after the turn; the planes stay 4000 bytes
    // whatever they are. EXPECT is used since gtest's fatal assertions cannot stand in a
    // constructor.
    explicit TestCanvas(EpdRotation rotation = EPD_PORTRAIT, int32_t width = kColumns,
                        int32_t height = kRows)
    {
        EXPECT_EQ(epd_canvas_new_over(bw.data(), red.data(), kPlane, width, height, rotation, &canvas), 0);
    }
    // The canvas goes first, while the planes it was made over still exist: members are destroyed
    // after this body. An object holds the one pointer to free, so tests copy bw and red rather
    // than the whole struct.
    ~TestCanvas() { epd_canvas_free(canvas); }

    void set(std::vector<uint8_t> &plane, int column, int row, bool ink)
    {
        uint8_t &byte = plane[row * kPitch + column / 8];
        const uint8_t bit = uint8_t(0x80 >> (column % 8));
        byte = ink ? uint8_t(byte & ~bit) : uint8_t(byte | bit);
    }
    // A picture that shows any misplaced row, column or bit: diagonal stripes of black, a
    // red block, seeded so two pictures differ.
    void pattern(int seed)
    {
        for (int row = 0; row < kRows; row++) {
            for (int column = 0; column < kColumns; column++) {
                set(bw, column, row, (row * 3 + column + seed) % 7 < 2);
                set(red, column, row, row >= 40 + seed && row < 70 + seed && column >= 10 && column < 50);
            }
        }
    }
    // The glass as the planes say: red where the red bit is 0, else black where the black
    // bit is 0, else white.
    epd_sim::Colour expected(int column, int row) const
    {
        const int index = row * kPitch + column / 8;
        const uint8_t bit = uint8_t(0x80 >> (column % 8));
        if (!(red[index] & bit)) return epd_sim::Colour::Red;
        return (bw[index] & bit) ? epd_sim::Colour::White : epd_sim::Colour::Black;
    }
};

// Up to three pixels where the emulated glass differs from the canvas's planes, or "".
std::string glass_differences(const TestCanvas &c, bool black_white_only = false)
{
    std::string out;
    int count = 0;
    for (int row = 0; row < kRows; row++) {
        for (int column = 0; column < kColumns; column++) {
            epd_sim::Colour want = c.expected(column, row);
            if (black_white_only && want == epd_sim::Colour::Red) continue;
            if (epd_sim::shown(column, row) != want && count++ < 3) {
                out += "(" + std::to_string(column) + ", " + std::to_string(row) + ") ";
            }
        }
    }
    return count ? out + std::to_string(count) + " pixels differ" : "";
}

class CorePanel : public testing::Test {
protected:
    void SetUp() override
    {
        epd_sim::reset(epd_sim::Config{});
        cpuinfo_.emplace();
    }
    void TearDown() override
    {
        epd_panel_free(panel_);
        cpuinfo_.reset();
    }
    EpdPanel *open()
    {
        EXPECT_EQ(epd_panel_open(nullptr, &panel_), 0);
        return panel_;
    }
    EpdPanel *panel_ = nullptr;
    std::optional<Pi4Cpuinfo> cpuinfo_;
};

bool is_spi_write_of(const epd_sim::Event &e, uint8_t byte, int dc)
{
    return e.kind == Kind::SpiWrite && e.dc == dc && e.bytes.size() == 1 && e.bytes[0] == byte;
}

TEST_F(CorePanel, AFullFrameIsTenLgpioCallsAndShowsTheCanvas)
{
    EpdPanel *panel = open();
    TestCanvas c;
    c.pattern(0);
    epd_sim::clear_events();
    ASSERT_EQ(epd_panel_show(panel, c.canvas, EPD_FULL, nullptr), 0);
    EXPECT_EQ(glass_differences(c), "");
    EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});

    // The frame: from the data/command write before the black/white RAM's command to the
    // master activation, both included.
    const auto &e = epd_sim::events();
    size_t first = 0, last = 0;
    for (size_t i = 0; i < e.size(); i++) {
        if (is_spi_write_of(e[i], 0x24, 0)) first = i;
        if (is_spi_write_of(e[i], 0x20, 0)) last = i;
    }
    ASSERT_GT(first, 0u);
    ASSERT_GT(last, first);
    if (e[first - 1].kind == Kind::Write) first--;
    int spi = 0, gpio = 0;
    size_t bytes = 0;
    for (size_t i = first; i <= last; i++) {
        spi += e[i].kind == Kind::SpiWrite;
        gpio += e[i].kind == Kind::Write;
        bytes += e[i].kind == Kind::SpiWrite ? e[i].bytes.size() : 0;
    }
    EXPECT_EQ(last - first + 1, 10u) << "a command and a block for each RAM, one activation";
    EXPECT_EQ(bytes, 2u * kPlane + 3);
    // Host time on a Pi: 15 us a transfer, 2 us a line write, 1 us a byte at 8 MHz.
    const double host_us = 15.0 * spi + 2.0 * gpio + 1.0 * double(bytes);
    EXPECT_LE(host_us, 1.2 * 8000) << spi << " transfers, " << gpio << " line writes";
}

TEST_F(CorePanel, TwoCanvasesShownOneAfterTheOtherAreTwoPictures)
{
    EpdPanel *panel = open();
    TestCanvas first, second;
    first.pattern(0);
    second.pattern(3);
    ASSERT_EQ(epd_panel_show(panel, first.canvas, EPD_FULL, nullptr), 0);
    EXPECT_EQ(glass_differences(first), "");
    ASSERT_EQ(epd_panel_show(panel, second.canvas, EPD_FAST, nullptr), 0);
    EXPECT_EQ(glass_differences(second), "");
    EXPECT_NE(glass_differences(first), "");
    EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
}

// A partial refresh of a rectangle writes only its byte-aligned window, shows black and
// white there and nowhere else, and leaves the compared RAM (0x26) equal to the shown one.
TEST_F(CorePanel, APartialRefreshShowsItsWindowAndKeepsTheComparedRamInStep)
{
    EpdPanel *panel = open();
    TestCanvas base, next;
    base.pattern(0);
    ASSERT_EQ(epd_panel_show(panel, base.canvas, EPD_FULL, nullptr), 0);
    ASSERT_EQ(epd_panel_sleep(panel), 0);
    next.pattern(5);
    next.red = base.red;                    // a partial refresh moves black and white only
    const EpdRect box = {20, 100, 30, 12};  // columns 20-49, rows 100-111 of the portrait canvas
    ASSERT_EQ(epd_panel_show(panel, next.canvas, EPD_PARTIAL, &box), 0);
    EXPECT_EQ(epd_panel_last_refresh(panel), EPD_PARTIAL);

    TestCanvas expected;  // the base, with the window's whole bytes (columns 16-55) of next
    expected.bw = base.bw;
    expected.red = base.red;
    for (int row = 100; row < 112; row++) {
        for (int byte = 2; byte <= 6; byte++) expected.bw[row * kPitch + byte] = next.bw[row * kPitch + byte];
    }
    EXPECT_EQ(glass_differences(expected, true), "");
    for (int row = 0; row < kRows; row++) {
        for (int byte = 0; byte < kPitch; byte++) {
            ASSERT_EQ(epd_sim::ram_byte(0x26, byte, row), epd_sim::ram_byte(0x24, byte, row))
                << "row " << row << " byte " << byte;
        }
    }
    EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
}

// A partial refresh cannot draw or clear red: where the boxes' red differs from the glass's,
// the panel notes it (once set, it stays until the panel closes); the same red, red outside
// the boxes, or padding bits past column 121 are no news.
TEST_F(CorePanel, APartialRefreshAskedToChangeRedSaysSoInItsNotes)
{
    EpdPanel *panel = open();
    TestCanvas base;
    base.set(base.red, 30, 60, true);  // one red pixel on the glass
    ASSERT_EQ(epd_panel_show(panel, base.canvas, EPD_FULL, nullptr), 0);
    EXPECT_EQ(epd_panel_notes(panel), 0u);
    const EpdRect box = {24, 56, 16, 8};  // bytes 3-4 of rows 56-63: the red pixel inside

    TestCanvas same;  // other black and white, the same red
    same.red = base.red;
    same.set(same.bw, 26, 58, true);
    TestCanvas elsewhere;  // new red, but outside the box; and padding bits that differ
    elsewhere.red = base.red;
    elsewhere.set(elsewhere.red, 100, 200, true);
    for (int row = 0; row < kRows; row++) elsewhere.red[row * kPitch + 15] &= 0xC0;
    for (TestCanvas *c : {&same, &elsewhere}) {
        ASSERT_EQ(epd_panel_show(panel, c->canvas, EPD_PARTIAL, &box), 0);
        EXPECT_EQ(epd_panel_notes(panel), 0u);
    }
    const EpdRect whole_rows = {112, 56, 10, 8};  // the last byte of each row, columns 112-121
    ASSERT_EQ(epd_panel_show(panel, elsewhere.canvas, EPD_PARTIAL, &whole_rows), 0);
    EXPECT_EQ(epd_panel_notes(panel), 0u) << "only columns 120 and 121 of byte 15 count";

    TestCanvas cleared;  // the red pixel gone: only a full refresh can clear it
    ASSERT_EQ(epd_panel_show(panel, cleared.canvas, EPD_PARTIAL, &box), 0);
    EXPECT_EQ(epd_panel_notes(panel), EPD_NOTE_RED_WAITS);
    EXPECT_NE(std::string(epd_note_text(EPD_NOTE_RED_WAITS)), "");
    ASSERT_EQ(epd_panel_show(panel, base.canvas, EPD_FULL, nullptr), 0);
    EXPECT_EQ(epd_panel_notes(panel), EPD_NOTE_RED_WAITS) << "notes stay";

    epd_panel_free(panel_);
    panel_ = nullptr;
    EpdPanel *next = open();
    TestCanvas added;  // new red in the box
    ASSERT_EQ(epd_panel_show(next, added.canvas, EPD_FULL, nullptr), 0);
    added.set(added.red, 30, 60, true);
    ASSERT_EQ(epd_panel_show(next, added.canvas, EPD_PARTIAL, &box), 0);
    EXPECT_EQ(epd_panel_notes(next), EPD_NOTE_RED_WAITS);
    EXPECT_EQ(epd_panel_notes(nullptr), 0u);
}

std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int redraws_in(const std::vector<epd_sim::Event> &events)
{
    int activations = 0;
    for (const auto &e : events) activations += is_spi_write_of(e, 0x20, 0);
    return activations;
}

// Several boxes go out as their windows, then one activation: only their bytes change on
// the glass, the frame's line names exactly those windows, and the compared RAM keeps step.
TEST_F(CorePanel, SeveralBoxesAreShownWithOneRefreshOfTheirWindowsOnly)
{
    epd_sim::Config config;
    config.frame_dir = scratch_dir() + "frames";
    epd_sim::reset(config);
    EpdPanel *panel = open();
    TestCanvas base, next;
    base.pattern(0);
    ASSERT_EQ(epd_panel_show(panel, base.canvas, EPD_FULL, nullptr), 0);
    next.pattern(5);
    next.red = base.red;
    // Byte-aligned by hand: columns 3-12 are bytes 0-1; 60-89 bytes 7-11; the third overlaps
    // the second and runs off the canvas's right and bottom, so it is cut to 80-121 (bytes
    // 10-15) and rows 105-249.
    const EpdRect boxes[] = {{3, 10, 10, 5}, {60, 100, 30, 12}, {80, 105, 50, 200}};
    epd_sim::clear_events();
    ASSERT_EQ(epd_panel_show_boxes(panel, next.canvas, boxes, 3), 0);
    EXPECT_EQ(redraws_in(epd_sim::events()), 1);
    EXPECT_EQ(epd_panel_last_refresh(panel), EPD_PARTIAL);

    TestCanvas expected;
    expected.bw = base.bw;
    expected.red = base.red;
    const struct {
        int row0, row1, byte0, byte1;
    } windows[] = {{10, 14, 0, 1}, {100, 111, 7, 11}, {105, 249, 10, 15}};
    for (const auto &w : windows) {
        for (int row = w.row0; row <= w.row1; row++) {
            for (int byte = w.byte0; byte <= w.byte1; byte++) expected.bw[row * kPitch + byte] = next.bw[row * kPitch + byte];
        }
    }
    EXPECT_EQ(glass_differences(expected, true), "");
    for (int row = 0; row < kRows; row++) {
        for (int byte = 0; byte < kPitch; byte++) {
            ASSERT_EQ(epd_sim::ram_byte(0x26, byte, row), epd_sim::ram_byte(0x24, byte, row)) << "row " << row << " byte " << byte;
        }
    }
    EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});

    // The red RAM first takes the picture the full refresh showed, then the three windows;
    // their red copies, sent after the activation, belong to the next frame.
    const std::string line = read_text(scratch_dir() + "frames/frame-0002.json");
    EXPECT_NE(line.find("\"windows\":["
                        "{\"ram\":\"0x26\",\"x_bytes\":[0,15],\"rows\":[0,249],\"bytes\":4000,\"view\":[0,0,250,122]},"
                        "{\"ram\":\"0x24\",\"x_bytes\":[0,1],\"rows\":[10,14],\"bytes\":10,\"view\":[10,106,5,16]},"
                        "{\"ram\":\"0x24\",\"x_bytes\":[7,11],\"rows\":[100,111],\"bytes\":60,\"view\":[100,26,12,40]},"
                        "{\"ram\":\"0x24\",\"x_bytes\":[10,15],\"rows\":[105,249],\"bytes\":870,\"view\":[105,0,145,42]}],"
                        "\"more_windows\":0}"),
              std::string::npos)
        << line;
}

// A show of boxes follows a partial show's rules: none sends nothing, one off the canvas is
// refused before anything goes out, and the first show of a panel is a full one.
TEST_F(CorePanel, ShowingBoxesFollowsThePartialShowsRules)
{
    EpdPanel *panel = open();
    TestCanvas c;
    const EpdRect inside = {0, 0, 8, 8}, off = {122, 0, 4, 4}, empty = {10, 10, 0, 3};
    epd_sim::clear_events();
    EXPECT_EQ(epd_panel_show_boxes(panel, c.canvas, nullptr, 0), 0);
    EXPECT_EQ(epd_panel_show_boxes(panel, c.canvas, &inside, 0), 0);
    EXPECT_TRUE(epd_sim::events().empty());
    EXPECT_EQ(epd_panel_last_refresh(panel), EPD_NO_REFRESH_YET) << "nothing shown";

    const EpdRect with_off[] = {inside, off}, with_empty[] = {empty, inside};
    EXPECT_EQ(epd_panel_show_boxes(panel, c.canvas, with_off, 2), EPD_E_OUTSIDE);
    EXPECT_EQ(epd_panel_show_boxes(panel, c.canvas, with_empty, 2), EPD_E_OUTSIDE);
    EXPECT_EQ(epd_panel_show_boxes(panel, c.canvas, nullptr, 2), EPD_E_ARGUMENT);
    EXPECT_EQ(epd_panel_show_boxes(panel, nullptr, &inside, 1), EPD_E_ARGUMENT);
    EXPECT_EQ(epd_panel_show_boxes(nullptr, c.canvas, &inside, 1), EPD_E_ARGUMENT);
    TestCanvas small(EPD_PORTRAIT, 64, 40);
    EXPECT_EQ(epd_panel_show_boxes(panel, small.canvas, &inside, 1), EPD_E_CANVAS_SIZE);
    EXPECT_TRUE(epd_sim::events().empty());
    EXPECT_EQ(epd_panel_error(panel), 0);

    ASSERT_EQ(epd_panel_show_boxes(panel, c.canvas, &inside, 1), 0);
    EXPECT_EQ(epd_panel_last_refresh(panel), EPD_FULL) << "nothing was shown before";
    ASSERT_EQ(epd_panel_close(panel), 0);
    EXPECT_EQ(epd_panel_show_boxes(panel, c.canvas, &inside, 1), EPD_E_CLOSED);
}

TEST_F(CorePanel, EveryTurnShowsItsCanvasPixelsWhereTheCanvasSaysTheyAre)
{
    for (EpdRotation rotation : {EPD_PORTRAIT, EPD_LANDSCAPE, EPD_PORTRAIT_FLIPPED, EPD_LANDSCAPE_FLIPPED}) {
        SCOPED_TRACE(int(rotation));
        epd_sim::reset(epd_sim::Config{});
        epd_panel_free(panel_);
        EpdPanel *panel = open();
        const bool landscape = rotation == EPD_LANDSCAPE || rotation == EPD_LANDSCAPE_FLIPPED;
        TestCanvas c(rotation, landscape ? kRows : kColumns, landscape ? kColumns : kRows);
        c.pattern(int(rotation) / 90);
        ASSERT_EQ(epd_panel_show(panel, c.canvas, EPD_FULL, nullptr), 0);
        EXPECT_EQ(glass_differences(c), "");
        // The canvas's own corner (0, 0) lands where the turn puts it.
        const int corner_column[] = {0, kColumns - 1, kColumns - 1, 0};
        const int corner_row[] = {0, 0, kRows - 1, kRows - 1};
        const int turn = int(rotation) / 90;
        EXPECT_EQ(epd_canvas_get(c.canvas, 0, 0),
                  c.expected(corner_column[turn], corner_row[turn]) == epd_sim::Colour::Red     ? EPD_RED
                  : c.expected(corner_column[turn], corner_row[turn]) == epd_sim::Colour::Black ? EPD_BLACK
                                                                                                : EPD_WHITE);
    }
}

// Several panels in one process, each over an emulated panel of its own, each showing its
// own canvas; the lgpio emulator sees nothing of them.
TEST(CorePanels, ThreePanelsOverEmulatedBusesShowTheirOwnCanvases)
{
    epd_sim::reset(epd_sim::Config{});
    epd_sim::EmulatedPanel emulated[3];
    EpdPanel *panels[3] = {};
    TestCanvas canvases[3];
    for (int i = 0; i < 3; i++) {
        const EpdBus bus = emulated[i].bus();
        ASSERT_EQ(epd_panel_open_bus(&bus, &panels[i]), 0);
        canvases[i].pattern(2 * i);
    }
    // Interleaved: each panel's full refresh, then a partial one of each.
    for (int i = 0; i < 3; i++) ASSERT_EQ(epd_panel_show(panels[i], canvases[i].canvas, EPD_FULL, nullptr), 0);
    const EpdRect box = {0, 0, 64, 64};
    for (int i = 0; i < 3; i++) ASSERT_EQ(epd_panel_show(panels[i], canvases[(i + 1) % 3].canvas, EPD_PARTIAL, &box), 0);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        TestCanvas expected;
        expected.bw = canvases[i].bw;
        expected.red = canvases[i].red;
        for (int row = 0; row < 64; row++) {
            for (int byte = 0; byte < 8; byte++) {
                expected.bw[row * kPitch + byte] = canvases[(i + 1) % 3].bw[row * kPitch + byte];
            }
        }
        const std::vector<epd_sim::Colour> glass = emulated[i].glass();
        int differ = 0;
        for (int row = 0; row < kRows; row++) {
            for (int column = 0; column < kColumns; column++) {
                const epd_sim::Colour want = expected.expected(column, row);
                const epd_sim::Colour shown = glass[row * kColumns + column];
                // Red shown stays red through a partial refresh.
                const bool red_kept = row < 64 && column < 64 && canvases[i].expected(column, row) == epd_sim::Colour::Red;
                differ += red_kept ? shown != epd_sim::Colour::Red : shown != want;
            }
        }
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(emulated[i].redraws(), 2);
        EXPECT_EQ(emulated[i].findings(), std::vector<std::string>{});
        epd_panel_free(panels[i]);
        EXPECT_TRUE(emulated[i].asleep()) << "closing put it to sleep";
    }
    EXPECT_TRUE(epd_sim::events().empty());
}

// ---- Failures ----

// A bus that records what it is asked to send and fails its nth call.
struct FailingBus {
    // Counts command, data and reset calls from 0, the failing one included. With fail_at at -1
    // none fails.
    int calls = 0;
    int fail_at = -1;
    std::vector<std::string> sent;
    bool released = false;

    int call(const std::string &what)
    {
        if (calls++ == fail_at) return -48;
        sent.push_back(what);
        return 0;
    }
    EpdBus bus()
    {
        EpdBus b;
        epd_bus_init(&b);
        b.context = this;
        b.command = [](void *c, uint8_t cmd, const uint8_t *, uint32_t n) {
            return static_cast<FailingBus *>(c)->call("cmd " + std::to_string(cmd) + "+" + std::to_string(n));
        };
        b.data = [](void *c, const uint8_t *, uint32_t n) {
            return static_cast<FailingBus *>(c)->call("data " + std::to_string(n));
        };
        b.reset = [](void *c, int level) { return static_cast<FailingBus *>(c)->call("rst " + std::to_string(level)); };
        b.busy = [](void *) { return 0; };
        b.sleep_ms = [](void *, uint32_t) {};
        b.release = [](void *c) { static_cast<FailingBus *>(c)->released = true; };
        return b;
    }
};

// ---- The refresh policy, on a bus whose clock the test sets ----

struct PolicyRun {
    // The panel's clock, read through the bus context: a test moves time by assigning it. The bus
    // holds this object's address, so a PolicyRun must not be moved.
    uint64_t now_ms = 0;
    EpdPanel *panel = nullptr;
    TestCanvas canvas;

    PolicyRun(uint32_t full_after_partials, uint32_t full_after_minutes, uint32_t least_gap_seconds)
    {
        EpdRefreshPolicy policy;
        epd_refresh_policy_default(&policy);
        policy.full_after_partials = full_after_partials;
        policy.full_after_minutes = full_after_minutes;
        policy.least_gap_seconds = least_gap_seconds;
        EpdBus bus;
        epd_bus_init(&bus);
        bus.context = this;
        bus.command = [](void *, uint8_t, const uint8_t *, uint32_t) { return 0; };
        bus.data = [](void *, const uint8_t *, uint32_t) { return 0; };
        bus.reset = [](void *, int) { return 0; };
        bus.busy = [](void *) { return 0; };
        bus.sleep_ms = [](void *, uint32_t) {};
        bus.now_ms = [](void *c) { return static_cast<PolicyRun *>(c)->now_ms; };
        EXPECT_EQ(epd_panel_open_bus(&bus, &panel), 0);
        EXPECT_EQ(epd_panel_set_policy(panel, &policy), 0);
    }
    ~PolicyRun() { epd_panel_free(panel); }
    int show(EpdRefresh refresh) { return epd_panel_show(panel, canvas.canvas, refresh, nullptr); }
    int last() const { return epd_panel_last_refresh(panel); }
};

TEST(CorePanelPolicy, EveryNthPartialIsMadeFull)
{
    PolicyRun run(3, 0, 0);
    ASSERT_EQ(run.show(EPD_PARTIAL), 0);
    EXPECT_EQ(run.last(), EPD_FULL) << "nothing shown yet: full";
    std::vector<int> kinds;
    for (int i = 0; i < 8; i++) {
        ASSERT_EQ(run.show(EPD_PARTIAL), 0);
        kinds.push_back(run.last());
    }
    EXPECT_EQ(kinds, (std::vector<int>{EPD_PARTIAL, EPD_PARTIAL, EPD_PARTIAL, EPD_FULL, EPD_PARTIAL,
                                       EPD_PARTIAL, EPD_PARTIAL, EPD_FULL}));
}

TEST(CorePanelPolicy, APartialIsMadeFullOnceTheMinutesHavePassed)
{
    PolicyRun run(0, 10, 0);
    ASSERT_EQ(run.show(EPD_FULL), 0);
    run.now_ms = 9 * 60000;
    ASSERT_EQ(run.show(EPD_PARTIAL), 0);
    EXPECT_EQ(run.last(), EPD_PARTIAL);
    run.now_ms = 10 * 60000;
    ASSERT_EQ(run.show(EPD_PARTIAL), 0);
    EXPECT_EQ(run.last(), EPD_FULL);
    run.now_ms += 60000;
    ASSERT_EQ(run.show(EPD_PARTIAL), 0);
    EXPECT_EQ(run.last(), EPD_PARTIAL) << "counted from the last full one";
}

TEST(CorePanelPolicy, AFullRefreshSoonerThanTheLeastGapIsRefusedAndSendsNothing)
{
    PolicyRun run(2, 0, 300);
    ASSERT_EQ(run.show(EPD_FULL), 0);
    run.now_ms = 299999;
    EXPECT_EQ(run.show(EPD_FULL), EPD_E_TOO_SOON);
    EXPECT_EQ(run.show(EPD_BASE), EPD_E_TOO_SOON);
    EXPECT_EQ(epd_panel_clear(run.panel), EPD_E_TOO_SOON);
    EXPECT_EQ(epd_panel_error(run.panel), 0) << "refused, not failed";
    // The policy's own full refreshes wait for the gap too: partial meanwhile.
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(run.show(EPD_PARTIAL), 0);
        EXPECT_EQ(run.last(), EPD_PARTIAL);
    }
    run.now_ms = 300000;
    ASSERT_EQ(run.show(EPD_PARTIAL), 0);
    EXPECT_EQ(run.last(), EPD_FULL);
    run.now_ms += 300000;
    EXPECT_EQ(run.show(EPD_FAST), 0);
}

TEST(CorePanelFailures, ABusThatFailsInTheMiddleOfAFrameEndsAllTraffic)
{
    TestCanvas c;
    // From the very first call to several calls in, so the failure strikes at different stages of
    // the show.
    for (int fail_at : {0, 5, 12, 14}) {
        SCOPED_TRACE(fail_at);
        FailingBus fake;
        fake.fail_at = fail_at;
        const EpdBus bus = fake.bus();
        EpdPanel *panel = nullptr;
        // Opening succeeds even with fail_at 0: it makes none of the counted calls, and the
        // failure comes with the first show.
        ASSERT_EQ(epd_panel_open_bus(&bus, &panel), 0);
        EXPECT_EQ(epd_panel_show(panel, c.canvas, EPD_FULL, nullptr), EPD_E_BUS);
        EXPECT_EQ(epd_panel_bus_error(panel), -48);
        const size_t sent = fake.sent.size();
        EXPECT_EQ(sent, size_t(fail_at));
        EXPECT_EQ(epd_panel_show(panel, c.canvas, EPD_PARTIAL, nullptr), EPD_E_BUS);
        EXPECT_EQ(epd_panel_clear(panel), EPD_E_BUS);
        EXPECT_EQ(epd_panel_sleep(panel), EPD_E_BUS);
        // Closing reports the earlier failure yet still releases the bus. After that the panel
        // answers EPD_E_CLOSED instead of the old error, and its memory is still to be freed.
        EXPECT_EQ(epd_panel_close(panel), EPD_E_BUS);
        EXPECT_EQ(fake.sent.size(), sent) << "nothing after the failure, no sleep either";
        EXPECT_TRUE(fake.released);
        EXPECT_EQ(epd_panel_show(panel, c.canvas, EPD_FULL, nullptr), EPD_E_CLOSED);
        epd_panel_free(panel);
    }
}

TEST_F(CorePanel, ANotAnsweringPanelGetsOneLastSleepAndReportsItsFailure)
{
    epd_sim::Config config;
    config.faults = epd_sim::kBusyStuckHigh;
    epd_sim::reset(config);
    EpdPanel *panel = open();
    ASSERT_EQ(epd_panel_set_busy_timeout(panel, 50), 0);
    TestCanvas c;
    EXPECT_EQ(epd_panel_show(panel, c.canvas, EPD_FULL, nullptr), EPD_E_NOT_ANSWERING);
    epd_sim::clear_events();
    EXPECT_EQ(epd_panel_show(panel, c.canvas, EPD_FULL, nullptr), EPD_E_NOT_ANSWERING);
    EXPECT_TRUE(epd_sim::events().empty());
    EXPECT_EQ(epd_panel_close(panel), EPD_E_NOT_ANSWERING);
    std::vector<std::string> wire;
    for (const auto &e : epd_sim::events()) {
        if (e.kind == Kind::Write && e.args[1] == 17) wire.push_back("rst " + std::to_string(e.args[2]));
        if (e.kind == Kind::SpiWrite) {
            for (uint8_t b : e.bytes) wire.push_back((e.dc ? "D" : "C") + std::to_string(b));
        }
    }
    EXPECT_EQ(wire, (std::vector<std::string>{"rst 0", "rst 1", "C16", "D1"}));
}

TEST_F(CorePanel, BadArgumentsAreErrorsAndSendNothing)
{
    EpdPanel *panel = open();
    epd_sim::clear_events();
    TestCanvas small(EPD_PORTRAIT, 64, 40);
    TestCanvas c;
    const EpdRect outside = {200, 0, 10, 10}, empty = {0, 0, 0, 5};
    EXPECT_EQ(epd_panel_show(panel, small.canvas, EPD_FULL, nullptr), EPD_E_CANVAS_SIZE);
    EXPECT_EQ(epd_panel_show(panel, nullptr, EPD_FULL, nullptr), EPD_E_ARGUMENT);
    for (int refresh : {4, 9, -1, INT32_MIN}) {
        EXPECT_EQ(epd_panel_show(panel, c.canvas, EpdRefresh(refresh), nullptr), EPD_E_RANGE) << refresh;
    }
    EXPECT_EQ(epd_panel_show(panel, c.canvas, EPD_PARTIAL, &outside), EPD_E_OUTSIDE);
    EXPECT_EQ(epd_panel_show(panel, c.canvas, EPD_PARTIAL, &empty), EPD_E_OUTSIDE);
    EXPECT_EQ(epd_panel_show(nullptr, c.canvas, EPD_FULL, nullptr), EPD_E_ARGUMENT);
    EXPECT_TRUE(epd_sim::events().empty());
    EXPECT_EQ(epd_panel_error(panel), 0);

    EpdCanvas *canvas = nullptr;
    EXPECT_EQ(epd_canvas_new(0, 10, EPD_PORTRAIT, &canvas), EPD_E_CANVAS_SIZE);
    EXPECT_EQ(epd_canvas_new(10, EPD_CANVAS_MAX_SIDE + 1, EPD_PORTRAIT, &canvas), EPD_E_CANVAS_SIZE);
    EXPECT_EQ(epd_canvas_new(-5, 10, EPD_PORTRAIT, &canvas), EPD_E_CANVAS_SIZE);
    EXPECT_EQ(epd_canvas_new(10, 10, EpdRotation(45), &canvas), EPD_E_RANGE);
    EXPECT_EQ(canvas, nullptr);
    uint8_t planes[2][100];
    EXPECT_EQ(epd_canvas_new_over(planes[0], planes[1], 100, 122, 250, EPD_PORTRAIT, &canvas),
              EPD_E_CANVAS_SIZE)
        << "planes too small for the size";
}

// ---- Promises of an open and a closed panel ----

int spi_writes(const std::vector<epd_sim::Event> &events)
{
    int writes = 0;
    for (const auto &e : events) writes += e.kind == Kind::SpiWrite;
    return writes;
}

// Every call that acts on a closed panel or changes it is refused with EPD_E_CLOSED, the
// setters too; the getters say it is closed; a stop request and the free stay safe.
TEST_F(CorePanel, AClosedPanelRefusesEveryCallAndItsGettersSaySo)
{
    EpdPanel *panel = open();
    TestCanvas c;
    ASSERT_EQ(epd_panel_show(panel, c.canvas, EPD_FULL, nullptr), 0);
    ASSERT_EQ(epd_panel_close(panel), 0);
    epd_sim::clear_events();
    EpdRefreshPolicy policy;
    epd_refresh_policy_default(&policy);
    policy.full_after_partials = 3;
    const EpdRect box = {0, 0, 8, 8};
    const struct {
        const char *call;
        std::function<int()> run;
    } calls[] = {
        {"show", [&] { return epd_panel_show(panel, c.canvas, EPD_PARTIAL, &box); }},
        {"show_boxes", [&] { return epd_panel_show_boxes(panel, c.canvas, &box, 1); }},
        {"clear", [&] { return epd_panel_clear(panel); }},
        {"sleep", [&] { return epd_panel_sleep(panel); }},
        {"close", [&] { return epd_panel_close(panel); }},
        {"set_busy_timeout", [&] { return epd_panel_set_busy_timeout(panel, 10); }},
        {"set_progress", [&] { return epd_panel_set_progress(panel, nullptr, nullptr); }},
        {"set_policy", [&] { return epd_panel_set_policy(panel, &policy); }},
        {"last_refresh", [&] { return epd_panel_last_refresh(panel); }},
        {"error", [&] { return epd_panel_error(panel); }},
    };
    for (const auto &call : calls) EXPECT_EQ(call.run(), EPD_E_CLOSED) << call.call;
    EXPECT_STREQ(epd_panel_error_text(panel), epd_error_text(EPD_E_CLOSED));
    epd_panel_request_stop(panel);
    EXPECT_TRUE(epd_sim::events().empty());
    epd_panel_free(panel);
    panel_ = nullptr;
}

// A program that opens the panel and closes it without showing anything leaves the
// controller as it was: nothing on SPI, the reset line never low, a sleeping panel asleep.
TEST_F(CorePanel, OpenedAndClosedWithNothingShownThePanelIsLeftAsItWas)
{
    for (bool asleep_before : {false, true}) {
        SCOPED_TRACE(asleep_before);
        epd_sim::reset(epd_sim::Config{});
        if (asleep_before) {
            EpdPanel *earlier = open();
            TestCanvas c;
            ASSERT_EQ(epd_panel_show(earlier, c.canvas, EPD_FULL, nullptr), 0);
            epd_panel_free(earlier);
            panel_ = nullptr;
            ASSERT_TRUE(epd_sim::asleep());
        }
        epd_sim::clear_events();
        EpdPanel *panel = open();
        EXPECT_EQ(epd_panel_close(panel), 0);
        epd_panel_free(panel);
        panel_ = nullptr;
        int reset_low = 0, claimed_low = 0;
        for (const auto &e : epd_sim::events()) {
            reset_low += e.kind == Kind::Write && e.args[1] == 17 && e.args[2] == 0;
            claimed_low += e.kind == Kind::ClaimOutput && e.args[2] == 17 && e.args[3] == 0;
        }
        EXPECT_EQ(spi_writes(epd_sim::events()), 0);
        EXPECT_EQ(reset_low + claimed_low, 0) << "the controller was held in reset";
        EXPECT_EQ(epd_sim::asleep(), asleep_before);
        EXPECT_FALSE(epd_sim::in_reset());
        EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
    }
}

// When opening fails, the panel handed back says why in lgpio's words, with what it could
// not open; every call returns that failure and nothing reaches the controller.
TEST_F(CorePanel, AnOpenThatFailsSaysWhyInLgpiosWords)
{
    const struct {
        unsigned faults;
        std::vector<int> held;
        int chip;
        int error;
        int lgpio;
        const char *text;
    } cases[] = {
        {0, {25}, -1, EPD_E_LINE, LG_GPIO_BUSY, "GPIO 25 could not be claimed (GPIO busy)"},
        {0, {24}, -1, EPD_E_LINE, LG_GPIO_BUSY, "GPIO 24 could not be claimed (GPIO busy)"},
        {epd_sim::kSpiOpenFails, {}, -1, EPD_E_SPI, LG_SPI_OPEN_FAILED, "/dev/spidev0.0 could not be opened (can not open SPI device)"},
        {0, {}, 3, EPD_E_CHIP, LG_CANNOT_OPEN_CHIP, "gpiochip3 could not be opened (can not open gpiochip)"},
        {epd_sim::kChipOpenFails, {}, -1, EPD_E_CHIP, LG_CANNOT_OPEN_CHIP, "no GPIO chip is a Pi header's, and gpiochip0 could not be opened (can not open gpiochip)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        epd_sim::Config config;
        config.faults = c.faults;
        config.held_lines = c.held;
        epd_sim::reset(config);
        EpdWiring wiring;
        epd_wiring_default(&wiring);
        wiring.chip = c.chip;
        EpdPanel *panel = nullptr;
        ASSERT_EQ(epd_panel_open(&wiring, &panel), c.error);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(epd_panel_error(panel), c.error);
        EXPECT_EQ(epd_panel_bus_error(panel), c.lgpio);
        EXPECT_STREQ(epd_panel_error_text(panel), c.text);
        TestCanvas canvas;
        EXPECT_EQ(epd_panel_show(panel, canvas.canvas, EPD_FULL, nullptr), c.error);
        EXPECT_EQ(epd_panel_set_busy_timeout(panel, 10), c.error);
        EXPECT_EQ(epd_panel_close(panel), c.error);
        epd_panel_free(panel);
        EXPECT_EQ(spi_writes(epd_sim::events()), 0);
    }
    // What it had claimed before the failure is free again.
    epd_sim::Config config;
    config.held_lines = {24};
    epd_sim::reset(config);
    EpdPanel *failed = nullptr;
    ASSERT_EQ(epd_panel_open(nullptr, &failed), EPD_E_LINE);
    epd_panel_free(failed);
    const int chip = lgGpiochipOpen(0);
    EXPECT_EQ(lgGpioClaimOutput(chip, 0, 17, 1), 0) << "reset was released";
    EXPECT_EQ(lgGpioClaimOutput(chip, 0, 25, 0), 0) << "data/command was released";
    lgGpiochipClose(chip);
}

TEST(CorePanelErrors, EveryCodeHasItsOwnText)
{
    std::vector<std::string> texts;
    for (int code = 0; code >= EPD_E_RANGE; code--) {
        texts.push_back(epd_error_text(code));
        EXPECT_NE(texts.back(), "unknown error") << code;
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
    EXPECT_STREQ(epd_error_text(-999), "unknown error");
}

}  // namespace
