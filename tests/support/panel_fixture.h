// A fresh emulator (a Pi 4, by its chip's label) with the panel's lines and SPI opened by
// EPD_GPIO_Init.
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

private:
    std::string cpuinfo_path_;
};

// Writes a Pi 4's /proc/cpuinfo into the running test's scratch folder and returns its path,
// for Lgpio_export's fallback when no chip names the board (a failed open).
std::string pi4_cpuinfo_file();

