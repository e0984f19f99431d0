// The lgpio emulator's header from C: its C++ interface (epd_sim.h) behind plain calls.
#include "epd_header_emulator.h"
#include "emulator_settings.h"

#include "epd_sim.h"

#include <cstdio>
#include <string>

namespace {

static_assert(EPD_HEADER_EMULATOR_FAULT_CHIP_OPEN == epd_sim::kChipOpenFails &&
                  EPD_HEADER_EMULATOR_FAULT_SPI_OPEN == epd_sim::kSpiOpenFails &&
                  EPD_EMULATOR_FAULT_NO_PANEL == epd_sim::kNoPanel &&
                  EPD_EMULATOR_FAULT_BUSY_STUCK == epd_sim::kBusyStuckHigh &&
                  EPD_EMULATOR_FAULT_BUSY_READ == epd_sim::kBusyReadFails,
              "the C names of the faults are the emulator's bits");

constexpr unsigned kKnownVariants = epd_sim::kSourceOffset | epd_sim::kResetClears |
                                    epd_sim::kPartialDiff | epd_sim::kRedOverBlack;
constexpr unsigned kKnownFaults = epd_sim::kNoPanel | epd_sim::kChipOpenFails |
                                  epd_sim::kSpiOpenFails | epd_sim::kBusyStuckHigh |
                                  epd_sim::kBusyReadFails;

bool is_flag(int value) { return value == 0 || value == 1; }

bool valid(const EpdHeaderEmulatorSettings &s)
{
    return s.scale >= 1 && s.scale <= 16 && is_flag(s.lifelike) && is_flag(s.real_clock) &&
           (s.variants & ~kKnownVariants) == 0 && (s.faults & ~kKnownFaults) == 0;
}

// Settings in the words of the emulator's configuration, as a program run from the
// environment would have them but for the clock, which the settings choose.
epd_sim::Config config_of(const EpdHeaderEmulatorSettings &s)
{
    epd_sim::Config c;
    c.keep_events = false;  // nothing reads them here; a long session stays small
    c.frame_dir = s.frames_dir ? s.frames_dir : "";
    while (c.frame_dir.size() > 1 && c.frame_dir.back() == '/') c.frame_dir.pop_back();
    c.scale = s.scale;
    c.timing = s.lifelike ? epd_sim::Timing::Lifelike : epd_sim::Timing::Short;
    c.clock = s.real_clock ? epd_sim::Clock::Real : epd_sim::Clock::Virtual;
    c.variants = s.variants;
    c.faults = s.faults;
    c.trace_path = s.trace_path ? s.trace_path : "";
    c.keep_frames = s.keep_frames;
    c.animation_path = s.animation_path ? s.animation_path : "";
    return c;
}

// A trace file the header could not open would only be said on standard error: the caller
// hears of it here, and the header stays as it was.
bool trace_writable(const std::string &path)
{
    if (path.empty()) return true;
    FILE *file = std::fopen(path.c_str(), "w");
    if (!file) return false;
    std::fclose(file);
    return true;
}

}  // namespace

extern "C" {

void epd_header_emulator_settings_default(EpdHeaderEmulatorSettings *settings)
{
    epd_emulator_settings_default(settings);
}

int epd_header_emulator_reset(const EpdHeaderEmulatorSettings *settings)
{
    EpdHeaderEmulatorSettings chosen;
    if (!epd_sim::take_settings(chosen, settings) || !valid(chosen)) return EPD_EMULATOR_E_SETTINGS;
    const epd_sim::Config config = config_of(chosen);
    if (!trace_writable(config.trace_path)) return EPD_EMULATOR_E_TRACE;
    epd_sim::reset(config);
    return 0;
}

uint64_t epd_header_emulator_clock_ms(void)
{
    return static_cast<uint64_t>(epd_sim::clock_ns() / 1000000);
}

int epd_header_emulator_glass(uint8_t *colours, uint32_t count)
{
    if (!colours || count < uint32_t(EPD_EMULATOR_COLUMNS * EPD_EMULATOR_ROWS)) {
        return EPD_EMULATOR_E_ARGUMENT;
    }
    epd_sim::config();  // the environment's settings, if nothing set the header yet
    for (int row = 0; row < EPD_EMULATOR_ROWS; ++row) {
        for (int column = 0; column < EPD_EMULATOR_COLUMNS; ++column) {
            *colours++ = static_cast<uint8_t>(epd_sim::shown(column, row));
        }
    }
    return 0;
}

int epd_header_emulator_redraws(void)
{
    epd_sim::config();
    return epd_sim::redraw_count();
}

int epd_header_emulator_asleep(void)
{
    epd_sim::config();
    return epd_sim::asleep() ? 1 : 0;
}

uint32_t epd_header_emulator_finding_count(void)
{
    epd_sim::config();
    return static_cast<uint32_t>(epd_sim::findings().size());
}

const char *epd_header_emulator_finding(uint32_t index)
{
    epd_sim::config();
    const auto &findings = epd_sim::findings();
    return index < findings.size() ? findings[index].c_str() : nullptr;
}

uint32_t epd_header_emulator_frame_count(void)
{
    epd_sim::config();
    return epd_sim::frame_count();
}

const char *epd_header_emulator_last_frame(void)
{
    epd_sim::config();
    return epd_sim::last_frame().c_str();
}

}  // extern "C"
