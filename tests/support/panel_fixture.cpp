#include "panel_fixture.h"

#include <fstream>

#include "2in13_epd.h"
#include "board_lgpio.h"
#include "scratch.h"

std::string pi4_cpuinfo_file()
{
    const std::string path = scratch_dir() + "pi4-cpuinfo";
    std::ofstream(path) << epdsim::board_profile(epdsim::Board::Pi4).cpuinfo;
    return path;
}

void PanelTest::start(const epdsim::Config &config)
{
    epdsim::reset(config);
    // Read only when no chip names the board (a failed open): then it is a Pi 4's, whatever
    // machine runs the tests.
    cpuinfo_path_ = pi4_cpuinfo_file();
    Lgpio_cpuinfo_path = cpuinfo_path_.c_str();
    OutputCapture printed(1);
    EPD_GPIO_Init();
    init_output = printed.take();
    epdsim::clear_events();
}

void PanelTest::TearDown()
{
    Lgpio_cpuinfo_path = "/proc/cpuinfo";
}
