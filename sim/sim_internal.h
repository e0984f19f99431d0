// Shared state of the emulator's parts: the header's lines and handles (lgpio_sim.cpp), the
// controller they feed (panel_controller.cpp, which sees none of this), the picture files
// (frames.cpp) and the configuration (config.cpp). Not part of the emulator's interface.
#pragma once

#include "epd_sim.h"
#include "frame_writer.h"
#include "panel_controller.h"
#include "trace_file.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace epd_sim {
namespace detail {

constexpr int kHeaderLines = 54;  // lines a Pi's gpiochip reports

enum class HandleKind {
    Free,
    Chip,
    Spi,
    I2c,
    Serial
};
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
    int dc_level = 0;
    std::deque<uint8_t> serial_in;

    PanelController ctl;  // fed by the lgpio side: bytes, the reset line, the clock's time

    TraceFile trace;
    FrameWriter frame_writer;  // the panel's pictures, into config.frame_dir
};

// A program's threads may open panels at once, as with the real library: every lgpio call,
// and every look at the header from outside, holds this while it touches the state.
// Recursive, since a test's on_event may look at the header from inside a call.
inline std::unique_lock<std::recursive_mutex> hold_header()
{
    static std::recursive_mutex header;
    return std::unique_lock<std::recursive_mutex>(header);
}

// Inline: every lgpio call and every byte on the bus comes here.
inline State &state()
{
    static State s;
    return s;
}
// Ends a program on the emulator that cannot go on (its frames folder or trace is another
// program's): what it printed is flushed, and nothing of the emulator is torn down from
// inside one of its own calls.
[[noreturn]] void end_program();

void configure_from_environment();
// Reads the environment the first time the header is touched, unless reset() came first.
inline void ensure_configured()
{
    if (!state().configured) configure_from_environment();
}

// Clock.
void restart_clock();
int64_t clock_ns();  // since reset()
// Sleeps, or moves the virtual clock on; `held` (the header's hold) is let go while it sleeps.
void clock_sleep(double seconds, std::unique_lock<std::recursive_mutex> &held);
int64_t wall_clock_ns();  // since the epoch

void note_finding(const std::string &text);
void trace_line(const std::string &line);
// Takes the event only when the list keeps it.
void record(Event &&event);

// Frames: the writer reset() gives the lgpio side, and what runs after each redraw.
FrameWriter lgpio_frame_writer(const Config &config);
void frame_written_hook(int64_t now_ns);

// What the controller reports goes to the findings, the trace file (when one is open) and
// the frames.
PanelController::Hooks controller_hooks();

}  // namespace detail
}  // namespace epd_sim
