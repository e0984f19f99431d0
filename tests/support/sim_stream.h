// Drives the emulated panel with raw command and data bytes through the lgpio calls, the way
// a host wired to the header would: claim the lines, open SPI, set data/command, send.
#pragma once

#include <lgpio.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "epd_commands.h"
#include "epd_sim.h"

namespace epd_sim_test {

struct Link {
    int chip = -1;
    int spi = -1;

    // Claims reset low (controller held in reset) and, unless told not to, releases it with
    // a pulse and waits for busy to fall, like a host bringing the panel up.
    explicit Link(bool pulse_reset = true)
    {
        chip = lgGpiochipOpen(0);
        lgGpioClaimOutput(chip, 0, epd_sim::kResetLine, 0);
        lgGpioClaimOutput(chip, 0, epd_sim::kDcLine, 0);
        lgGpioClaimInput(chip, LG_SET_PULL_UP, epd_sim::kBusyLine);
        spi = lgSpiOpen(0, 0, 8000000, 0);
        if (pulse_reset) hardware_reset();
    }

    void send(int dc, uint8_t byte) const
    {
        lgGpioWrite(chip, epd_sim::kDcLine, dc);
        const char b = static_cast<char>(byte);
        lgSpiWrite(spi, &b, 1);
    }
    void cmd(uint8_t c) const { send(0, c); }
    void data(std::initializer_list<uint8_t> bytes) const
    {
        for (uint8_t b : bytes) send(1, b);
    }
    void data(const std::vector<uint8_t> &bytes) const
    {
        for (uint8_t b : bytes) send(1, b);
    }
    void cmd(uint8_t c, std::initializer_list<uint8_t> bytes) const
    {
        cmd(c);
        data(bytes);
    }

    // Polls the busy line as a driver would, a millisecond apart; false if it stays high for
    // twenty seconds of sleeping (longer than the slowest life-like refresh).
    bool wait_idle() const
    {
        for (int slept_ms = 0; lgGpioRead(chip, epd_sim::kBusyLine) != 0; ++slept_ms) {
            if (slept_ms >= 20000) return false;
            lguSleep(0.001);
        }
        return true;
    }

    // Reset held low for 10 ms, then 10 ms before the first byte, as the controller needs.
    void hardware_reset() const
    {
        lgGpioWrite(chip, epd_sim::kResetLine, 0);
        lguSleep(0.010);
        lgGpioWrite(chip, epd_sim::kResetLine, 1);
        lguSleep(0.010);
        wait_idle();
    }

    // Update option, activation, wait.
    bool refresh(uint8_t option) const
    {
        cmd(kDisplayUpdateControl2, {option});
        cmd(kMasterActivation);
        return wait_idle();
    }

    // Full RAM window and counters at (x, y) with the given entry mode.
    void position(uint8_t entry, int x, int y) const
    {
        cmd(kDataEntryMode, {entry});
        if (entry & kEntryXIncrements) {
            cmd(kRamXWindow, {0x00, 0x15});
        } else {
            cmd(kRamXWindow, {0x15, 0x00});
        }
        cmd(kRamYWindow, {0x00, 0x00, 0x27, 0x01});
        cmd(kRamXCounter, {static_cast<uint8_t>(x)});
        cmd(kRamYCounter, {static_cast<uint8_t>(y & 0xFF), static_cast<uint8_t>(y >> 8)});
    }
};

}  // namespace epd_sim_test
