// The clock's loop in this process, on the emulator, with a wall clock of the test's own:
// it moves only when the clock sleeps, crosses midnight and is set back and forward, and
// every frame the panel shows is checked against the time it should show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "clock_loop.h"
#include "epd_sim.h"
#include "support/clock_view.h"
#include "support/panel_fixture.h"
#include "support/program_frames.h"
#include "support/process.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

constexpr double kMidnight = 20000.0 * 86400;  // a local midnight, seconds since the epoch

struct Jump {
    double at;  // elapsed seconds
    double by;
};

// The test's wall clock. Only the clock's own sleeps move it; the driver's short waits
// move the emulator's virtual clock alone, so refreshes take no time on this one.
struct FakeWallClock {
    double elapsed = 0;
    double start = 0;
    std::vector<Jump> jumps;
    double offset = 0;
} fake;

double fake_now() { return fake.start + fake.elapsed + fake.offset; }

void fake_sleep(uint32_t ms)
{
    fake.elapsed += ms / 1000.0;
    for (const Jump &jump : fake.jumps) {
        if (fake.elapsed >= jump.at && fake.elapsed - ms / 1000.0 < jump.at) {
            fake.offset += jump.by;
        }
    }
}

const ClockTimeSource kFakeTime = {fake_now, fake_sleep};

int never_stop() { return 0; }

std::string text_of(double wall)
{
    const long s = long(std::fmod(std::floor(wall), 86400.0));
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

TEST(ClockRun, EveryFrameShowsTheTimeItShouldAcrossMidnightAndJumps)
{
    // From 23:59:00: midnight after 60 s; at 60.5 s the clock is set back 20 s (back over
    // midnight), at 120.5 s an hour forward. A full refresh after every 50 partial ones.
    // (clock_day_test runs a whole day, on the board layer's time.)
    const long kUpdates = 200;
    fake = FakeWallClock{};
    fake.start = kMidnight - 60;
    fake.jumps = {{60.5, -20}, {120.5, 3600}};

    const fs::path frames = fs::path(scratch_dir()) / "frames";
    epd_sim::Config config;
    config.frame_dir = frames.string();
    config.scale = 1;
    epd_sim::reset(config);
    const Pi4Cpuinfo cpuinfo;

    char *printed = nullptr;
    size_t printed_size = 0;
    FILE *out = open_memstream(&printed, &printed_size);
    ASSERT_NE(out, nullptr);
    const ClockOptions options = {kUpdates, false, 50, -1, nullptr, 0, false};
    OutputCapture driver_lines(1);
    const int status = clock_run(&options, &kFakeTime, never_stop, out);
    driver_lines.take();
    std::fclose(out);
    const std::vector<std::string> times = lines_of(printed);
    std::free(printed);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{});
    ASSERT_EQ(times.size(), size_t(kUpdates));
    for (long e = 0; e < kUpdates; e++) {
        const double offset = e <= 60 ? 0 : e <= 120 ? -20
                                                     : 3580;
        ASSERT_EQ(times[size_t(e)], text_of(fake.start + double(e) + offset)) << "update " << e;
    }
    EXPECT_EQ(times[60], "00:00:00");
    EXPECT_EQ(times[61], "23:59:41");
    EXPECT_EQ(times[121], "01:00:41");

    ASSERT_EQ(epd_sim::frame_count(), times.size()) << "one refresh an update, nothing in between";
    const std::string folder = fs::path(epd_sim::last_frame()).parent_path().string();
    for (size_t i = 0; i < times.size(); i++) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04zu.png", i + 1);
        std::vector<epd_sim::Colour> pixels;
        ASSERT_TRUE(epd_sim::read_png(folder + name, pixels)) << folder + name;
        ASSERT_EQ(differences(pixels, clock_view(times[i])), "") << "frame " << i << " " << times[i];
    }
    EXPECT_TRUE(epd_sim::asleep());
    const auto &events = epd_sim::events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2].kind, epd_sim::Event::Kind::SpiClose);
    EXPECT_EQ(events.back().kind, epd_sim::Event::Kind::ChipClose);
}

}  // namespace
