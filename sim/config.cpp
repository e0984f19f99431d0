// The emulator's one state, its configuration from the EPD_SIM_* variables, and the records
// it keeps: events, findings, the trace file.
#include "sim_internal.h"

#include "standard_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace epd_sim {
namespace detail {
namespace {

// A long test would otherwise grow the event list without end.
constexpr std::size_t kMaxEvents = 500000;
// A program that repeats a misuse for hours keeps its first findings; standard error gets
// each distinct one, up to a limit.
constexpr std::size_t kMaxFindings = 10000;
// The limit counts distinct texts held in `said`, not findings: a text repeated 5000 times takes
// one place.
constexpr std::size_t kMaxFindingsSaid = 1000;

// For the user's eyes only: a warning does not enter the findings list. reset() also hands this
// function to the trace file's open, so its signature must suit that callback.
void warn(const std::string &line) { std::cerr << "epd-sim: " << line << "\n"; }

std::vector<std::string> split_commas(const std::string &text)
{
    std::vector<std::string> items;
    std::string item;
    for (char ch : text + ",") {
        if (ch == ',') {
            const auto first = item.find_first_not_of(" \t");
            const auto last = item.find_last_not_of(" \t");
            items.push_back(first == std::string::npos ? "" : item.substr(first, last - first + 1));
            item.clear();
        } else {
            item += ch;
        }
    }
    return items;
}

bool parse_int(const std::string &text, long &value)
{
    if (text.empty()) return false;
    char *end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

// EPD_SIM_VARIANT: a comma list of the readings to render in place of the default one.
unsigned variants_from(const std::string &text)
{
    unsigned variants = kNoVariant;
    for (const std::string &name : split_commas(text)) {
        if (name.empty() || name == "none") continue;
        if (name == "source-offset") variants |= kSourceOffset;
        else if (name == "reset-clears") variants |= kResetClears;
        else if (name == "partial-diff") variants |= kPartialDiff;
        else if (name == "red-over-black") variants |= kRedOverBlack;
        else
            warn("EPD_SIM_VARIANT: unknown variant '" + name +
                 "' ignored (known: source-offset, reset-clears, partial-diff, red-over-black)");
    }
    return variants;
}

}  // namespace

// Goes through reset(), so besides reading the variables it empties the lists and starts a new
// controller.
void configure_from_environment() { reset(config_from_environment()); }

void end_program()
{
    std::fflush(nullptr);
    std::_Exit(1);
}

// Does not test whether a trace is open; callers here do so first, which also spares them building
// the text.
void trace_line(const std::string &line) { state().trace.line(line); }

void note_finding(const std::string &text)
{
    State &s = state();
    if (s.findings.size() < kMaxFindings) s.findings.push_back(text);
    s.frame_writer.note_finding(text);
    if (s.trace.is_open()) trace_line("# finding: " + text);
    if (s.said.size() < kMaxFindingsSaid) {
        if (s.said.insert(text).second) warn(text);
    } else if (!s.told_findings_cap) {
        s.told_findings_cap = true;
        warn("more findings than are shown here; the trace file (EPD_SIM_TRACE) has them all");
    }
}

void record(Event &&event)
{
    State &s = state();
    if (s.trace.is_open()) trace_line(event.str());  // the text only when someone reads it
    if (s.config.on_event) s.config.on_event(event);
    if (!s.config.keep_events) return;
    if (s.events.size() >= kMaxEvents) {
        s.events.erase(s.events.begin(), s.events.begin() + kMaxEvents / 2);
        if (!s.told_event_cap) {
            s.told_event_cap = true;
            warn("event list full; the oldest events are dropped");
        }
    }
    s.events.push_back(std::move(event));
}

PanelController::Hooks controller_hooks()
{
    PanelController::Hooks hooks;
    hooks.finding = note_finding;
    // Without a trace file the controller makes no trace text.
    if (state().trace.is_open()) hooks.trace = trace_line;
    hooks.redrawn = [](const PanelController &, int64_t now_ns) {
        frame_written_hook(now_ns);
        return clock_ns();
    };
    return hooks;
}

}  // namespace detail

Config config_from_environment()
{
    Config c;
    c.keep_events = false;

    const char *frames = std::getenv("EPD_SIM_FRAMES");
    if (!frames) {
        c.frame_dir = "epd-frames";
    } else if (*frames == '\0' || std::string(frames) == "off") {
        c.frame_dir.clear();
    } else {
        c.frame_dir = frames;
        while (c.frame_dir.size() > 1 && c.frame_dir.back() == '/') c.frame_dir.pop_back();
    }

    if (const char *keep = std::getenv("EPD_SIM_KEEP_FRAMES")) {
        long value = 0;
        if (detail::parse_int(keep, value) && value >= 0 && value <= 1000000000) {
            c.keep_frames = static_cast<unsigned>(value);
        } else {
            detail::warn(std::string("EPD_SIM_KEEP_FRAMES=") + keep +
                         " is not a whole number from 0 to 1000000000; keeping every frame");
        }
    }

    if (const char *animation = std::getenv("EPD_SIM_ANIMATION")) c.animation_path = animation;

    if (const char *scale = std::getenv("EPD_SIM_SCALE")) {
        long value = 0;
        if (detail::parse_int(scale, value) && value >= 1 && value <= 16) {
            c.scale = static_cast<int>(value);
        } else {
            detail::warn(std::string("EPD_SIM_SCALE=") + scale +
                         " is not a whole number from 1 to 16; using " + std::to_string(c.scale));
        }
    }

    if (const char *timing = std::getenv("EPD_SIM_TIMING")) {
        const std::string t = timing;
        if (t == "lifelike") {
            c.timing = Timing::Lifelike;
        } else if (t != "short") {
            detail::warn("EPD_SIM_TIMING=" + t + " is neither short nor lifelike; using short");
        }
    }

    c.clock = Clock::Real;
    if (const char *clock = std::getenv("EPD_SIM_CLOCK")) {
        const std::string name = clock;
        if (name == "virtual") {
            c.clock = Clock::Virtual;
        } else if (name != "real") {
            detail::warn("EPD_SIM_CLOCK=" + name + " is neither real nor virtual; using real");
        }
    }

    if (const char *trace = std::getenv("EPD_SIM_TRACE")) c.trace_path = trace;

    if (const char *faults = std::getenv("EPD_SIM_FAULT")) {
        for (const std::string &name : detail::split_commas(faults)) {
            if (name.empty()) continue;
            if (name == "no-panel") c.faults |= kNoPanel;
            else if (name == "chip-open") c.faults |= kChipOpenFails;
            else if (name == "spi-open") c.faults |= kSpiOpenFails;
            else if (name == "busy-stuck") c.faults |= kBusyStuckHigh;
            else if (name == "busy-read") c.faults |= kBusyReadFails;
            else
                detail::warn("EPD_SIM_FAULT: unknown fault '" + name +
                             "' ignored (known: no-panel, chip-open, spi-open, busy-stuck, "
                             "busy-read)");
        }
    }

    if (const char *variants = std::getenv("EPD_SIM_VARIANT")) {
        c.variants = detail::variants_from(variants);
    }

    if (const char *held = std::getenv("EPD_SIM_HELD")) {
        for (const std::string &item : detail::split_commas(held)) {
            long value = 0;
            if (item.empty()) continue;
            if (detail::parse_int(item, value) && value >= 0 && value < detail::kHeaderLines) {
                c.held_lines.push_back(static_cast<int>(value));
            } else {
                detail::warn("EPD_SIM_HELD: '" + item + "' is not a line number; ignored");
            }
        }
    }

    if (const char *board = std::getenv("EPD_SIM_BOARD")) {
        bool known = false;
        std::string names;
        for (Board b : all_boards()) {
            const BoardProfile &profile = board_profile(b);
            names += std::string(names.empty() ? "" : ", ") + profile.name;
            if (profile.name == std::string(board)) {
                c.chips = profile.chips;
                known = true;
            }
        }
        if (!known) {
            detail::warn(std::string("EPD_SIM_BOARD=") + board + " is not one of " + names +
                         "; using pi4");
        }
    }
    return c;
}

void reset(const Config &config)
{
    const auto held = detail::hold_header();
    detail::State &s = detail::state();
    s.trace.close();
    // A program that did not hold 0-2 itself would find its printed lines in the trace or a
    // picture; with nowhere to put them the files still open, as they did before.
    epd_hold_standard_streams();

    s.config = config;
    s.configured = true;
    detail::restart_clock();
    // Swapped out, not cleared, so a long run's lists give their memory back.
    std::vector<Event>().swap(s.events);
    std::vector<std::string>().swap(s.findings);
    s.said.clear();
    s.told_event_cap = false;
    s.told_findings_cap = false;
    s.handles.clear();
    s.claims.clear();
    s.dc_level = 0;
    s.serial_in.clear();
    s.frame_writer = detail::lgpio_frame_writer(config);
    s.frame_writer.hold_existing_folder();  // a held one ends the program here

    if (!config.trace_path.empty()) {
        // Written as the run goes, where it is named: through a link, into a FIFO or a device,
        // which are never replaced.
        std::string error;
        if (!s.trace.open(config.trace_path, detail::warn, error)) {
            if (!s.trace.holder().empty()) {
                // Two programs' calls in one trace would tell of neither.
                detail::warn("the trace file " + config.trace_path + " is " + error +
                             "; set EPD_SIM_TRACE to a file of this program's own");
                detail::end_program();
            }
            detail::warn("cannot write the trace file " + config.trace_path + ": " + error);
        }
    }
    s.ctl = PanelController({config.timing, config.variants}, detail::controller_hooks());
}

const Config &config()
{
    // A program may ask where frames go before it touches the header.
    const auto held = detail::hold_header();
    detail::ensure_configured();
    return detail::state().config;
}

const std::vector<Event> &events() { return detail::state().events; }

void clear_events()
{
    const auto held = detail::hold_header();
    detail::state().events.clear();
}

const std::vector<std::string> &findings() { return detail::state().findings; }

void serial_receive(const std::vector<uint8_t> &bytes)
{
    const auto held = detail::hold_header();
    detail::State &s = detail::state();
    s.serial_in.insert(s.serial_in.end(), bytes.begin(), bytes.end());
}

}  // namespace epd_sim
