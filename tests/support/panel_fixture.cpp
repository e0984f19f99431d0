#include "panel_fixture.h"

#include <fstream>

#include "2in13_epd.h"
#include "board_lgpio.h"
#include "scratch.h"

Pi4Cpuinfo::Pi4Cpuinfo() : path_(scratch_dir() + "pi4-cpuinfo")
{
    std::ofstream(path_) << epd_sim::board_profile(epd_sim::Board::Pi4).cpuinfo;
    Lgpio_cpuinfo_path = path_.c_str();
}

Pi4Cpuinfo::~Pi4Cpuinfo() { Lgpio_cpuinfo_path = "/proc/cpuinfo"; }

void PanelTest::start(const epd_sim::Config &config)
{
    Gpio_unexport();  // the last test's link, on the emulator that opened it
    epd_sim::reset(config);
    // A Pi 4's, whatever machine runs the tests.
    cpuinfo_.emplace();
    OutputCapture printed(1);
    EPD_GPIO_Init();
    init_output = printed.take();
    epd_sim::clear_events();
}

void PanelTest::TearDown()
{
    cpuinfo_.reset();
}
