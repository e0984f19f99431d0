#include "panel_fixture.h"

#include <fstream>

#include "2in13_epd.h"
#include "board_lgpio.h"
#include "scratch.h"

Pi4Cpuinfo::Pi4Cpuinfo() : path_(scratch_dir() + "pi4-cpuinfo")
{
    std::ofstream(path_) << epdsim::board_profile(epdsim::Board::Pi4).cpuinfo;
    Lgpio_cpuinfo_path = path_.c_str();
}

Pi4Cpuinfo::~Pi4Cpuinfo() { Lgpio_cpuinfo_path = "/proc/cpuinfo"; }

void PanelTest::start(const epdsim::Config &config)
{
    Gpio_unexport();  // the last test's link, on the emulator that opened it
    epdsim::reset(config);
    // A Pi 4's, whatever machine runs the tests.
    cpuinfo_.emplace();
    OutputCapture printed(1);
    EPD_GPIO_Init();
    init_output = printed.take();
    epdsim::clear_events();
}

void PanelTest::TearDown()
{
    cpuinfo_.reset();
}
