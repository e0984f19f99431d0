#include "panel_fixture.h"

#include "2in13_epd.h"
#include "board_lgpio.h"
#include "scratch.h"

void PanelTest::start(const epdsim::Config &config)
{
    epdsim::reset(config);
    OutputCapture printed(1);
    EPD_GPIO_Init();
    init_output = printed.take();
    epdsim::clear_events();
}

