// Two threads of one program opening panels on the emulated header at once, as a program
// on the real library may: the header's state stays whole (the ThreadSanitizer build of the
// tests sees no race), a panel's lines are its own while it is open, and every refresh shown
// is a frame of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "epd_core.h"
#include "epd_sim.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

TEST(HeaderThreads, TwoThreadsOpeningPanelsShareTheHeaderSafely)
{
    epd_sim::Config config;
    config.frame_dir = scratch_dir() + "frames";
    config.scale = 1;
    epd_sim::reset(config);

    std::atomic<int> shown{0}, refused{0}, other{0};
    auto open_and_show = [&] {
        EpdCanvas *canvas = nullptr;
        ASSERT_EQ(epd_canvas_new(250, 122, EPD_LANDSCAPE, &canvas), 0);
        epd_canvas_rectangle(canvas, 20, 20, 80, 60, EPD_RED, 1, 1);
        for (int i = 0; i < 25; ++i) {
            EpdPanel *panel = nullptr;
            const int opened = epd_panel_open(nullptr, &panel);
            if (opened == 0 && epd_panel_show(panel, canvas, EPD_FULL, nullptr) == 0) {
                ++shown;
            } else if (opened == EPD_E_LINE) {
                ++refused;  // the other thread's panel holds the lines, as on a real header
            } else {
                ++other;
            }
            epd_panel_free(panel);
        }
        epd_canvas_free(canvas);
    };
    std::thread first(open_and_show), second(open_and_show);
    first.join();
    second.join();

    EXPECT_EQ(other, 0) << "every open either showed or found the lines held";
    EXPECT_GT(shown, 0);
    EXPECT_EQ(shown + refused, 50);
    EXPECT_EQ(epd_sim::findings(), std::vector<std::string>{}) << "no panel's traffic crossed another's";
    EXPECT_EQ(epd_sim::frame_count(), static_cast<uint32_t>(shown.load()));
    EXPECT_TRUE(fs::exists(fs::path(config.frame_dir) / "latest.png"));
    epd_sim::reset();
}

}  // namespace
