// Emulated panels driven directly through their buses: several in one process, each with
// its own controller, glass, pictures, findings, trace, clock and faults, none touching the
// lgpio emulator.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "emulated_panel.h"
#include "epd_emulator.h"
#include "epd_sim.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

using epd_sim::Colour;
using epd_sim::EmulatedPanel;
using testing::HasSubstr;
using testing::Not;

// The commands from the emulator's own table; the option bytes checked against its reading.
using epd_sim::kCmdDataEntryMode;
using epd_sim::kCmdDeepSleepMode;
using epd_sim::kCmdDisplayUpdateControl2;
using epd_sim::kCmdMasterActivation;
using epd_sim::kCmdRamXCounter;
using epd_sim::kCmdRamXWindow;
using epd_sim::kCmdRamYCounter;
using epd_sim::kCmdRamYWindow;
using epd_sim::kCmdWriteRamBlackWhite;
using epd_sim::kCmdWriteRamRed;
constexpr uint8_t kXUpYUp = 0x03;
static_assert(epd_sim::entry_mode(kXUpYUp).x_up && epd_sim::entry_mode(kXUpYUp).y_up &&
                  !epd_sim::entry_mode(kXUpYUp).y_first,
              "rows of X bytes, top to bottom");
constexpr uint8_t kFullRefresh = 0xF7;
static_assert(epd_sim::update_steps(kFullRefresh).load_waveform &&
                  epd_sim::update_steps(kFullRefresh).display &&
                  !epd_sim::update_steps(kFullRefresh).partial_mode,
              "a three-colour redraw");
constexpr uint8_t kDeepSleepKeepingRam = 0x01;
static_assert(epd_sim::enters_deep_sleep(kDeepSleepKeepingRam), "deep sleep mode 1");

constexpr int kColumns = 122, kRows = 250;
constexpr int kRowBytes = 16;  // the X window the pictures here are written through
constexpr int kPlaneBytes = kRowBytes * kRows;

// A host wired to one panel's bus.
struct Host {
    EpdBus bus;
    explicit Host(const EmulatedPanel &panel) : bus(panel.bus()) {}

    int cmd(uint8_t code, const std::vector<uint8_t> &parameters = {})
    {
        return bus.command(bus.context, code, parameters.data(), uint32_t(parameters.size()));
    }
    int data(const uint8_t *bytes, size_t count)
    {
        return bus.data(bus.context, bytes, uint32_t(count));
    }
    int busy() { return bus.busy(bus.context); }
    void sleep(uint32_t ms) { bus.sleep_ms(bus.context, ms); }
    int reset(int level) { return bus.reset(bus.context, level); }
    // Polls busy a millisecond at a time; false when it is not idle within a minute.
    bool wait_idle()
    {
        for (int ms = 0; ms < 60000; ++ms) {
            if (busy() == 0) return true;
            sleep(1);
        }
        return false;
    }
};

// Two planes as the controller's RAM takes them through an X window of 16 bytes: row by
// row, the lowest column of each byte in its most significant bit; black/white 0 is black,
// red 1 is red.
struct Picture {
    std::vector<uint8_t> bw, red;
};

Picture random_picture(unsigned seed)
{
    std::mt19937 random(seed);
    Picture p;
    for (int i = 0; i < kPlaneBytes; ++i) {
        p.bw.push_back(uint8_t(random()));
        // Red on about a quarter of the pixels, so black, white and red all show.
        p.red.push_back(uint8_t(random() & random()));
    }
    return p;
}

// What the glass shows after a full refresh of `p`: red over black over white.
std::vector<Colour> glass_of(const Picture &p)
{
    std::vector<Colour> glass;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const size_t byte = size_t(row) * kRowBytes + column / 8;
            const int bit = 7 - column % 8;
            const bool red = (p.red[byte] >> bit) & 1, white = (p.bw[byte] >> bit) & 1;
            glass.push_back(red ? Colour::Red : white ? Colour::White
                                                      : Colour::Black);
        }
    }
    return glass;
}

// The landscape view a frame holds (250 x 122): picture pixel (x, y) is glass row x,
// column 121 - y.
std::vector<Colour> landscape_of(const std::vector<Colour> &glass)
{
    std::vector<Colour> view;
    for (int y = 0; y < kColumns; ++y) {
        for (int x = 0; x < kRows; ++x) view.push_back(glass[size_t(x) * kColumns + 121 - y]);
    }
    return view;
}

// The steps that show `p` with a full refresh, each a call or a few on the bus, so that the
// steps of several panels can be interleaved. The planes go in pieces of 400 bytes.
std::vector<std::function<void(Host &)>> full_refresh_steps(const Picture &p)
{
    std::vector<std::function<void(Host &)>> steps;
    auto plane = [&](uint8_t ram, const std::vector<uint8_t> &bytes) {
        steps.push_back([ram](Host &h) {
            h.cmd(kCmdRamXCounter, {0});
            h.cmd(kCmdRamYCounter, {0, 0});
            h.cmd(ram);
        });
        for (int at = 0; at < kPlaneBytes; at += 400) {
            steps.push_back([&bytes, at](Host &h) { h.data(bytes.data() + at, 400); });
        }
    };
    steps.push_back([](Host &h) {
        h.cmd(kCmdDataEntryMode, {kXUpYUp});
        h.cmd(kCmdRamXWindow, {0, kRowBytes - 1});
        h.cmd(kCmdRamYWindow, {0, 0, uint8_t(kRows - 1), 0});
    });
    plane(kCmdWriteRamBlackWhite, p.bw);
    plane(kCmdWriteRamRed, p.red);
    steps.push_back([](Host &h) {
        h.cmd(kCmdDisplayUpdateControl2, {kFullRefresh});
        h.cmd(kCmdMasterActivation);
    });
    steps.push_back([](Host &h) { EXPECT_TRUE(h.wait_idle()); });
    return steps;
}

// Runs each host's steps in turn, one step of each host after the other.
void interleave(std::vector<Host> &hosts, const std::vector<Picture> &pictures)
{
    std::vector<std::vector<std::function<void(Host &)>>> steps;
    for (const Picture &p : pictures) steps.push_back(full_refresh_steps(p));
    for (size_t i = 0; i < steps[0].size(); ++i) {
        for (size_t h = 0; h < hosts.size(); ++h) steps[h][i](hosts[h]);
    }
}

EpdEmulatorSettings settings_with(std::function<void(EpdEmulatorSettings &)> change)
{
    EpdEmulatorSettings s = EmulatedPanel::defaults();
    change(s);
    return s;
}

uint32_t png_width(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> head(24);
    in.read(reinterpret_cast<char *>(head.data()), 24);
    return uint32_t(head[16]) << 24 | uint32_t(head[17]) << 16 | uint32_t(head[18]) << 8 | head[19];
}

std::vector<std::string> names_in(const fs::path &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Nothing done here may reach the lgpio emulator: it stays as reset() left it, and its
// picture folder is never made.
class EmulatedPanels : public testing::Test {
protected:
    void SetUp() override
    {
        epd_sim::Config config;
        config.frame_dir = lgpio_frames();
        epd_sim::reset(config);
    }
    void TearDown() override
    {
        EXPECT_TRUE(epd_sim::events().empty());
        EXPECT_TRUE(epd_sim::findings().empty());
        EXPECT_EQ(epd_sim::redraw_count(), 0);
        EXPECT_EQ(epd_sim::frame_count(), 0u);
        EXPECT_FALSE(fs::exists(lgpio_frames()));
        EXPECT_EQ(epd_sim::clock_ns(), 0);
        EXPECT_EQ(epd_sim::ram_byte(0x24, 0, 0), 0xFF);
        epd_sim::reset();
    }
    static std::string lgpio_frames() { return scratch_dir() + "lgpio-frames"; }
};

TEST_F(EmulatedPanels, EachShowsAndPicturesItsOwnTraffic)
{
    const fs::path dir_a = fs::path(scratch_dir()) / "a", dir_b = fs::path(scratch_dir()) / "b";
    const std::string a = dir_a.string(), b = dir_b.string() + "/";
    EmulatedPanel panel_a(settings_with([&](EpdEmulatorSettings &s) {
        s.frames_dir = a.c_str();
        s.scale = 1;
    }));
    EmulatedPanel panel_b(settings_with([&](EpdEmulatorSettings &s) {
        s.frames_dir = b.c_str();
        s.scale = 2;
    }));
    EmulatedPanel panel_c(settings_with([](EpdEmulatorSettings &s) { s.lifelike = 1; }));
    std::vector<Host> hosts{Host(panel_a), Host(panel_b), Host(panel_c)};
    const std::vector<Picture> pictures{random_picture(1), random_picture(2), random_picture(3)};

    interleave(hosts, pictures);

    const EmulatedPanel *panels[] = {&panel_a, &panel_b, &panel_c};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("panel " + std::to_string(i));
        EXPECT_EQ(panels[i]->glass(), glass_of(pictures[size_t(i)]));
        EXPECT_EQ(panels[i]->redraws(), 1);
        EXPECT_EQ(panels[i]->findings(), std::vector<std::string>{});
    }
    // Each on its own timing: a life-like full refresh keeps busy high for seconds.
    EXPECT_LT(panel_a.clock_ms(), 1000u);
    EXPECT_LT(panel_b.clock_ms(), 1000u);
    EXPECT_GE(panel_c.clock_ms(), 5000u);

    const std::pair<const EmulatedPanel *, fs::path> pictured[] = {{&panel_a, dir_a},
                                                                   {&panel_b, dir_b}};
    for (const auto &[panel, dir] : pictured) {
        SCOPED_TRACE(dir.string());
        EXPECT_EQ(panel->frame_count(), 1u);
        EXPECT_EQ(panel->last_frame(), (dir / "frame-0001.png").string());
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"frame-0001.json", "frame-0001.png", "latest.png"}));
        for (const char *name : {"frame-0001.png", "latest.png"}) {
            std::vector<Colour> frame;
            ASSERT_TRUE(epd_sim::read_png((dir / name).string(), frame)) << name;
            EXPECT_EQ(frame, landscape_of(panel->glass())) << name;
        }
    }
    EXPECT_EQ(png_width(panel_a.last_frame()), 250u);
    EXPECT_EQ(png_width(panel_b.last_frame()), 500u);
    EXPECT_EQ(panel_c.frame_count(), 0u);
    EXPECT_EQ(panel_c.last_frame(), "");

    // The bus's release leaves the emulator as it was; a second picture on one panel
    // reaches only that panel and its folder.
    hosts[0].bus.release(hosts[0].bus.context);
    const Picture again = random_picture(4);
    for (auto &step : full_refresh_steps(again)) step(hosts[1]);
    EXPECT_EQ(panel_b.glass(), glass_of(again));
    EXPECT_EQ(panel_b.frame_count(), 2u);
    EXPECT_EQ(panel_b.last_frame(), (dir_b / "frame-0002.png").string());
    EXPECT_EQ(panel_a.redraws(), 1);
    EXPECT_EQ(panel_a.glass(), glass_of(pictures[0]));
    EXPECT_EQ(names_in(dir_a), (std::vector<std::string>{"frame-0001.json", "frame-0001.png", "latest.png"}));
    std::vector<Colour> latest;
    ASSERT_TRUE(epd_sim::read_png((dir_b / "latest.png").string(), latest));
    EXPECT_EQ(latest, landscape_of(glass_of(again)));
}

TEST_F(EmulatedPanels, FaultsActOnTheBusOnly)
{
    struct Case {
        const char *name;
        unsigned faults;
        int busy;                 // what busy reads, idle or not
        bool reaches_controller;  // bytes and the reset line
    };
    const Case cases[] = {
        {"no fault", 0, 0, true},
        {"no panel", EPD_EMULATOR_FAULT_NO_PANEL, 1, false},
        {"busy stuck", EPD_EMULATOR_FAULT_BUSY_STUCK, 1, true},
        {"busy read", EPD_EMULATOR_FAULT_BUSY_READ, EPD_EMULATOR_E_BUSY_READ, true},
    };
    // Black all over, with no red.
    const Picture black{std::vector<uint8_t>(kPlaneBytes, 0x00),
                        std::vector<uint8_t>(kPlaneBytes, 0x00)};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedPanel panel(settings_with([&](EpdEmulatorSettings &s) { s.faults = c.faults; }));
        Host host(panel);
        EXPECT_EQ(host.busy(), c.busy);
        auto steps = full_refresh_steps(black);
        steps.pop_back();  // the wait: under a busy fault it would never end
        for (auto &step : steps) step(host);
        EXPECT_EQ(host.busy(), c.busy == 0 ? 1 : c.busy) << "busy right after the activation";
        host.sleep(100);
        EXPECT_EQ(host.busy(), c.busy);
        // Misuse the checker sees only when the bytes and the reset line get there.
        host.cmd(0x7F);
        host.reset(0);
        host.reset(1);

        EXPECT_EQ(panel.redraws(), c.reaches_controller ? 1 : 0);
        EXPECT_EQ(panel.ram_byte(EPD_EMULATOR_RAM_BLACK_WHITE, 0, 0),
                  c.reaches_controller ? 0x00 : 0xFF);
        const std::vector<Colour> glass = panel.glass();
        EXPECT_EQ(std::count(glass.begin(), glass.end(), Colour::Black),
                  c.reaches_controller ? kColumns * kRows : 0);
        if (c.reaches_controller) {
            EXPECT_THAT(panel.findings(), testing::ElementsAre(HasSubstr("0x7F"),
                                                               HasSubstr("reset held low")));
        } else {
            EXPECT_EQ(panel.findings(), std::vector<std::string>{});
        }
    }
    EmulatedPanel failing(settings_with(
        [](EpdEmulatorSettings &s) { s.faults = EPD_EMULATOR_FAULT_BUSY_READ; }));
    const EpdBus bus = failing.bus();
    EXPECT_THAT(bus.error_text(bus.context, EPD_EMULATOR_E_BUSY_READ), HasSubstr("busy"));
}

TEST_F(EmulatedPanels, FindingsAndTracesStayWithTheirPanel)
{
    const std::string trace_a = scratch_dir() + "a.trace", trace_b = scratch_dir() + "b.trace";
    auto traced = [](const std::string &path) {
        return settings_with([&](EpdEmulatorSettings &s) { s.trace_path = path.c_str(); });
    };
    EmulatedPanel panel_a(traced(trace_a)), panel_b(traced(trace_b));
    EmulatedPanel panel_c;
    Host a(panel_a), b(panel_b), c(panel_c);
    const uint8_t stray = 0x55;

    a.cmd(kCmdRamXWindow, {0});  // one byte short
    b.data(&stray, 1);           // data before any command
    c.cmd(kCmdDataEntryMode, {kXUpYUp});
    a.cmd(kCmdDataEntryMode, {kXUpYUp});  // ends the short command
    b.cmd(kCmdDataEntryMode, {kXUpYUp});

    const epd_sim::ControllerCommand *x_window = epd_sim::controller_command(kCmdRamXWindow);
    ASSERT_NE(x_window, nullptr);
    const std::string short_by_one = std::string(x_window->name) +
                                     " (0x44) got 1 data bytes, needs " +
                                     std::to_string(x_window->data_bytes);
    EXPECT_EQ(panel_a.findings(), std::vector<std::string>{short_by_one});
    ASSERT_EQ(panel_b.findings().size(), 1u);
    EXPECT_THAT(panel_b.findings()[0], HasSubstr("0x55 with no command"));
    EXPECT_EQ(panel_c.findings(), std::vector<std::string>{});
    EXPECT_EQ(epd_emulator_finding(panel_a.handle(), 1), nullptr);

    const std::string text_a = read_file(trace_a), text_b = read_file(trace_b);
    EXPECT_THAT(text_a, HasSubstr("# finding: " + panel_a.findings()[0]));
    EXPECT_THAT(text_a, Not(HasSubstr(panel_b.findings()[0])));
    EXPECT_THAT(text_b, HasSubstr("# finding: " + panel_b.findings()[0]));
    EXPECT_THAT(text_b, Not(HasSubstr(panel_a.findings()[0])));
    EXPECT_THAT(text_a, HasSubstr("0x44"));
    EXPECT_THAT(text_b, Not(HasSubstr("0x44")));
}

TEST_F(EmulatedPanels, ClocksAreTheirOwn)
{
    EmulatedPanel panel_a, panel_b;
    Host a(panel_a), b(panel_b);
    a.sleep(100);
    b.sleep(2500);
    EXPECT_EQ(panel_a.clock_ms(), 100u);
    EXPECT_EQ(panel_b.clock_ms(), 2500u);
    EXPECT_EQ(b.bus.now_ms(b.bus.context), 2500u);

    // A busy period runs on its panel's clock alone.
    for (Host *h : {&a, &b}) {
        h->cmd(kCmdDisplayUpdateControl2, {kFullRefresh});
        h->cmd(kCmdMasterActivation);
    }
    a.sleep(100);
    EXPECT_EQ(a.busy(), 0);
    EXPECT_EQ(b.busy(), 1);

    // The reset pulse and the wait after it are timed by the same clock: a pulse of 10 ms
    // on the virtual clock passes the checker; one of no time does not.
    b.sleep(100);
    b.reset(0);
    b.sleep(10);
    b.reset(1);
    b.sleep(10);
    b.cmd(kCmdDataEntryMode, {kXUpYUp});
    a.reset(0);
    a.reset(1);
    EXPECT_EQ(panel_b.findings(), std::vector<std::string>{});
    EXPECT_EQ(panel_a.findings().size(), 1u);

    // A real clock sleeps; a virtual one passes a minute at once.
    EmulatedPanel real(settings_with([](EpdEmulatorSettings &s) { s.real_clock = 1; }));
    Host r(real);
    const auto before = std::chrono::steady_clock::now();
    r.sleep(30);
    const auto between = std::chrono::steady_clock::now();
    a.sleep(60000);
    const auto after = std::chrono::steady_clock::now();
    EXPECT_GE(between - before, std::chrono::milliseconds(30));
    EXPECT_GE(real.clock_ms(), 30u);
    EXPECT_LT(after - between, std::chrono::seconds(1));
    EXPECT_EQ(panel_a.clock_ms(), 60200u);
}

TEST_F(EmulatedPanels, DeepSleepUntilAResetPulse)
{
    EmulatedPanel panel;
    Host host(panel);
    host.cmd(kCmdDeepSleepMode, {kDeepSleepKeepingRam});
    EXPECT_TRUE(panel.asleep());
    EXPECT_EQ(host.busy(), 1);
    host.cmd(kCmdDataEntryMode, {kXUpYUp});  // ignored, and said once
    host.sleep(100);
    host.reset(0);
    host.sleep(10);
    host.reset(1);
    host.sleep(10);
    EXPECT_FALSE(panel.asleep());
    EXPECT_EQ(host.busy(), 0);
    EXPECT_THAT(panel.findings(), testing::ElementsAre(HasSubstr("in deep sleep")));
}

TEST_F(EmulatedPanels, VariantsAreTheirOwn)
{
    EmulatedPanel plain, variant(settings_with([](EpdEmulatorSettings &s) {
        s.variants = EPD_EMULATOR_VARIANT_RED_OVER_BLACK;
    }));
    // Black in the black/white RAM and set in the red RAM everywhere.
    const Picture both{std::vector<uint8_t>(kPlaneBytes, 0x00),
                       std::vector<uint8_t>(kPlaneBytes, 0xFF)};
    std::vector<Host> hosts{Host(plain), Host(variant)};
    interleave(hosts, {both, both});
    EXPECT_EQ(plain.glass(), std::vector<Colour>(kColumns * kRows, Colour::Red));
    EXPECT_EQ(variant.glass(), std::vector<Colour>(kColumns * kRows, Colour::Black));
}

TEST_F(EmulatedPanels, RefusesWhatItCannotTake)
{
    const std::string no_folder = scratch_dir() + "missing/trace.txt";
    struct Case {
        const char *name;
        std::function<void(EpdEmulatorSettings &)> change;
        int error;
    };
    const Case cases[] = {
        {"scale 0", [](EpdEmulatorSettings &s) { s.scale = 0; }, EPD_EMULATOR_E_SETTINGS},
        {"scale 17", [](EpdEmulatorSettings &s) { s.scale = 17; }, EPD_EMULATOR_E_SETTINGS},
        {"scale 1", [](EpdEmulatorSettings &s) { s.scale = 1; }, 0},
        {"scale 16", [](EpdEmulatorSettings &s) { s.scale = 16; }, 0},
        {"lifelike 2", [](EpdEmulatorSettings &s) { s.lifelike = 2; }, EPD_EMULATOR_E_SETTINGS},
        {"real clock -1", [](EpdEmulatorSettings &s) { s.real_clock = -1; },
         EPD_EMULATOR_E_SETTINGS},
        {"unknown variant", [](EpdEmulatorSettings &s) { s.variants = 0x10; },
         EPD_EMULATOR_E_SETTINGS},
        {"chip open fault", [](EpdEmulatorSettings &s) { s.faults = 0x02; },
         EPD_EMULATOR_E_SETTINGS},
        {"SPI open fault", [](EpdEmulatorSettings &s) { s.faults = 0x04; },
         EPD_EMULATOR_E_SETTINGS},
        {"unknown fault", [](EpdEmulatorSettings &s) { s.faults = 0x20; },
         EPD_EMULATOR_E_SETTINGS},
        {"trace in no folder", [&](EpdEmulatorSettings &s) { s.trace_path = no_folder.c_str(); },
         EPD_EMULATOR_E_TRACE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EpdEmulatorSettings settings = settings_with(c.change);
        // Anything but null, to see that a refusal clears it.
        EpdEmulator *emulator = reinterpret_cast<EpdEmulator *>(&settings);
        const int error = epd_emulator_new(&settings, &emulator);
        EXPECT_EQ(error, c.error);
        if (error == 0) {
            EXPECT_NE(emulator, nullptr);
            epd_emulator_free(emulator);
        } else {
            EXPECT_EQ(emulator, nullptr) << "a refusal leaves no emulator behind";
        }
    }
    EXPECT_EQ(epd_emulator_new(nullptr, nullptr), EPD_EMULATOR_E_ARGUMENT);

    EmulatedPanel panel;
    EpdEmulator *e = panel.handle();
    std::vector<uint8_t> glass(kColumns * kRows);
    EXPECT_EQ(epd_emulator_glass(e, glass.data(), uint32_t(glass.size() - 1)),
              EPD_EMULATOR_E_ARGUMENT);
    EXPECT_EQ(epd_emulator_ram(e, EPD_EMULATOR_RAM_RED, 21, 295), 0x00);
    for (const auto &[ram, xbyte, row] : {std::tuple{0x25, 0, 0}, std::tuple{0x24, 22, 0},
                                          std::tuple{0x24, -1, 0}, std::tuple{0x26, 0, 296},
                                          std::tuple{0x26, 0, -1}}) {
        EXPECT_EQ(epd_emulator_ram(e, ram, xbyte, row), EPD_EMULATOR_E_ARGUMENT)
            << ram << " " << xbyte << " " << row;
    }
    Host host(panel);
    EXPECT_EQ(host.bus.command(host.bus.context, kCmdRamXWindow, nullptr, 2),
              EPD_EMULATOR_E_ARGUMENT);
    EXPECT_EQ(host.bus.data(host.bus.context, nullptr, 1), EPD_EMULATOR_E_ARGUMENT);
    EXPECT_EQ(host.bus.data(host.bus.context, nullptr, 0), 0);
    EXPECT_EQ(panel.findings(), std::vector<std::string>{}) << "a refused call sends nothing";
}

}  // namespace
