// A C++ view of an emulated panel (epd_emulator.h) for tests and previews: it owns the
// emulator, gives its bus and reads what it shows.
#pragma once

#include "epd_emulator.h"
#include "epd_sim.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace epd_sim {

class EmulatedPanel {
public:
    static EpdEmulatorSettings defaults()
    {
        EpdEmulatorSettings settings;
        epd_emulator_settings_default(&settings);
        return settings;
    }

    // Throws std::runtime_error with the error's text when the emulator cannot be made.
    explicit EmulatedPanel(const EpdEmulatorSettings &settings = defaults())
    {
        const int error = epd_emulator_new(&settings, &emulator_);
        if (error != 0) {
            throw std::runtime_error(std::string("emulated panel: ") +
                                     epd_emulator_error_text(error));
        }
    }
    ~EmulatedPanel() { epd_emulator_free(emulator_); }
    EmulatedPanel(const EmulatedPanel &) = delete;
    EmulatedPanel &operator=(const EmulatedPanel &) = delete;

    EpdEmulator *handle() const { return emulator_; }
    EpdBus bus() const
    {
        EpdBus bus;
        epd_emulator_bus(emulator_, &bus);
        return bus;
    }

    // The glass, row by row: glass()[row * kPanelColumns + column].
    std::vector<Colour> glass() const
    {
        std::vector<uint8_t> codes(static_cast<std::size_t>(kPanelColumns) * kPanelRows);
        epd_emulator_glass(emulator_, codes.data(), static_cast<uint32_t>(codes.size()));
        std::vector<Colour> pixels;
        pixels.reserve(codes.size());
        for (uint8_t code : codes) pixels.push_back(static_cast<Colour>(code));
        return pixels;
    }
    int redraws() const { return epd_emulator_redraws(emulator_); }
    std::vector<std::string> findings() const
    {
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < epd_emulator_finding_count(emulator_); ++i) {
            lines.push_back(epd_emulator_finding(emulator_, i));
        }
        return lines;
    }
    uint64_t clock_ms() const { return epd_emulator_clock_ms(emulator_); }
    bool asleep() const { return epd_emulator_asleep(emulator_) == 1; }
    // `ram` is EPD_EMULATOR_RAM_BLACK_WHITE or EPD_EMULATOR_RAM_RED.
    uint8_t ram_byte(int ram, int xbyte, int row) const
    {
        const int byte = epd_emulator_ram(emulator_, ram, xbyte, row);
        return byte < 0 ? 0 : static_cast<uint8_t>(byte);
    }
    uint32_t frame_count() const { return epd_emulator_frame_count(emulator_); }
    std::string last_frame() const { return epd_emulator_last_frame(emulator_); }

private:
    EpdEmulator *emulator_ = nullptr;
};

}  // namespace epd_sim
