#include "panel_fixture.h"

#include <fstream>

#include "2in13_epd.h"
#include "board_lgpio.h"

const std::string &pi4_cpuinfo_path()
{
    static const std::string path = [] {
        std::string p = testing::TempDir() + "pi4-cpuinfo";
        std::ofstream(p) << "Model\t\t: Raspberry Pi 4 Model B Rev 1.4\n";
        return p;
    }();
    return path;
}

void PanelTest::start(const epdsim::Config &config)
{
    epdsim::reset(config);
    Lgpio_cpuinfo_path = pi4_cpuinfo_path().c_str();
    testing::internal::CaptureStdout();
    EPD_GPIO_Init();
    init_output = testing::internal::GetCapturedStdout();
    epdsim::clear_events();
}

void PanelTest::TearDown()
{
    Lgpio_cpuinfo_path = "/proc/cpuinfo";
}
