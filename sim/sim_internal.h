// Shared state of the emulator's parts: the header's lines and handles (lgpio_sim.cpp), the
// controller and its checker (controller.cpp), the picture files (frames.cpp) and the
// configuration (config.cpp). Not part of the emulator's interface.
#pragma once

#include "epd_sim.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace epdsim {
namespace detail {

constexpr int kHeaderLines = 54;  // lines a Pi's gpiochip reports

struct Controller {
    // RAM as stored here: byte x of a row holds columns 8x..8x+7, lowest column in the MSB,
    // whatever the entry direction was when it was written.
    uint8_t ram24[kRamRows][kRamBytesPerRow];
    uint8_t ram26[kRamRows][kRamBytesPerRow];

    // Registers.
    uint8_t entry_mode;
    int x_start, x_end, y_start, y_end;  // RAM window, X in bytes, Y in rows
    int x, y;                            // address counters
    uint8_t update_option;               // display update control 2

    // The command whose data bytes are arriving; -1 none.
    int command;
    int needed;    // data bytes it takes; -1 any number
    int received;  // data bytes seen so far
    uint8_t params[4];
    bool known;
    bool told_extra;      // "too many data bytes" said for this command
    bool told_busy_data;  // "data while busy" said for this command
    bool told_outside;    // "RAM write outside RAM" said for this command

    bool asleep;
    bool told_asleep;  // traffic finding given for this sleep
    bool told_reset;   // traffic finding given for this time held in reset
    int64_t busy_until_ns;  // on the emulator's clock

    // When the host's waits began, on the emulator's clock, for the timing findings.
    int64_t reset_low_since_ns;
    int64_t reset_released_ns;  // -1 until a reset pulse ends
    bool told_early_after_reset;
    int64_t asleep_since_ns;

    Colour shown[kPanelRows][kPanelColumns];
    int redraws;
};

enum class HandleKind { Free, Chip, Spi, I2c, Serial };
struct Handle {
    HandleKind kind = HandleKind::Free;
    Chip chip{};  // for chip handles
};

struct Claim {
    int handle;
    bool output;
    int flags;
    int level;
};

struct State {
    Config config;
    bool configured = false;  // reset() was called, or the environment was read

    // The clock (clock.cpp).
    int64_t virtual_ns = 0;
    std::chrono::steady_clock::time_point real_start;
    int64_t wall_at_start_ns = 0;

    std::vector<Event> events;
    std::vector<std::string> findings;
    std::set<std::string> said;  // findings already on standard error since reset()
    bool told_event_cap = false;
    bool told_findings_cap = false;

    // One table of handles for every kind, lowest free slot first, as lgpio keeps it.
    std::vector<Handle> handles;
    std::map<std::pair<int, int>, Claim> claims;  // (chip number, line) -> who holds it, how
    int reset_level = 1;          // the panel's reset input idles high
    int dc_level = 0;
    std::deque<uint8_t> serial_in;

    Controller ctl;

    FILE *trace = nullptr;
    std::vector<std::string> frames;
    int frame_number = 0;
    bool frames_failed = false;
};

State &state();
// Reads the environment the first time the header is touched, unless reset() came first.
void ensure_configured();

// Clock.
void restart_clock();
int64_t clock_ns();                 // since reset()
void clock_sleep(double seconds);   // sleeps, or moves the virtual clock on
int64_t wall_clock_ns();            // since the epoch

void note_finding(const std::string &text);
void trace_line(const std::string &line);
void record(Event event);
std::string hex_byte(unsigned value);

// Controller.
void power_on(Controller &ctl);
void controller_byte(uint8_t byte, int dc);
void reset_line_level(int level);
bool controller_busy();
bool controller_in_reset();

// Frames: called after each redraw.
void frame_written_hook();

}  // namespace detail
}  // namespace epdsim
