// A fresh emulator (a Pi 4, by its chip's label) with the panel's lines and SPI opened by
// EPD_GPIO_Init.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "epd_sim.h"

// Points the board layer's fallback (Lgpio_export reads cpuinfo when no chip names the
// board, as after a failed open) at a Pi 4's, written into the running test's scratch
// folder, for as long as it lives; then back at /proc/cpuinfo, however the test ended.
class Pi4Cpuinfo {
public:
    Pi4Cpuinfo();
    ~Pi4Cpuinfo();
    Pi4Cpuinfo(const Pi4Cpuinfo &) = delete;
    Pi4Cpuinfo &operator=(const Pi4Cpuinfo &) = delete;

private:
    std::string path_;
};

class PanelTest : public testing::Test {
protected:
    void SetUp() override { start(epd_sim::Config{}); }
    void TearDown() override;
    // Resets the emulator with `config`, runs EPD_GPIO_Init (its standard output goes to
    // init_output) and forgets the events it caused.
    void start(const epd_sim::Config &config);

    std::string init_output;

private:
    std::optional<Pi4Cpuinfo> cpuinfo_;
};
