// A fresh emulator with the panel's lines and SPI opened by EPD_GPIO_Init, as on a Pi 4.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "epd_sim.h"

class PanelTest : public testing::Test {
protected:
    void SetUp() override { start(epdsim::Config{}); }
    void TearDown() override;
    // Resets the emulator with `config`, runs EPD_GPIO_Init (its standard output goes to
    // init_output) and forgets the events it caused.
    void start(const epdsim::Config &config);

    std::string init_output;
};

// A cpuinfo file of a board that is not a Pi 5, for Lgpio_export.
const std::string &pi4_cpuinfo_path();
