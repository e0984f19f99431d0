// Emulated panels driven directly: a controller, a clock, findings, a trace file and a
// picture writer per object, behind an EpdBus. Nothing here touches the lgpio emulator's
// state, so panels made here and a program on the lgpio emulator can share a process.
#include "epd_emulator.h"
#include "emulator_settings.h"

#include "frame_writer.h"
#include "panel_controller.h"
#include "standard_streams.h"
#include "trace_file.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using epd_sim::Colour;
using epd_sim::PanelController;

// The settings' variant bits go to the controller as the caller gave them, with no table between
// the two sets of names, so a bit that differed would switch on another reading without a word.
static_assert(EPD_EMULATOR_VARIANT_SOURCE_OFFSET == epd_sim::kSourceOffset &&
                  EPD_EMULATOR_VARIANT_RESET_CLEARS == epd_sim::kResetClears &&
                  EPD_EMULATOR_VARIANT_PARTIAL_DIFF == epd_sim::kPartialDiff &&
                  EPD_EMULATOR_VARIANT_RED_OVER_BLACK == epd_sim::kRedOverBlack,
              "the C names of the variants are the emulator's bits");
static_assert(EPD_EMULATOR_FAULT_NO_PANEL == epd_sim::kNoPanel &&
                  EPD_EMULATOR_FAULT_BUSY_STUCK == epd_sim::kBusyStuckHigh &&
                  EPD_EMULATOR_FAULT_BUSY_READ == epd_sim::kBusyReadFails,
              "the C names of the faults are the emulator's bits");
// epd_emulator_glass casts the controller's colour straight to a byte, and EmulatedPanel::glass
// casts it back; both casts need the codes to be equal.
static_assert(EPD_EMULATOR_WHITE == static_cast<int>(Colour::White) &&
                  EPD_EMULATOR_BLACK == static_cast<int>(Colour::Black) &&
                  EPD_EMULATOR_RED == static_cast<int>(Colour::Red),
              "the glass's codes are the emulator's colours");
// epd_emulator_glass loops over the C sizes while EmulatedPanel sizes its buffer by the C++ ones.
// Were they to differ, the call would refuse the buffer or leave its end unwritten.
static_assert(EPD_EMULATOR_COLUMNS == epd_sim::kPanelColumns &&
                  EPD_EMULATOR_ROWS == epd_sim::kPanelRows,
              "the glass is the panel's");

// Masks for refusing a setting: a bit outside them makes epd_emulator_new fail. The faults add up
// to 0x19, so 0x18 passes, while 0x02 leaves 0x02 after the mask is taken off and is refused.
constexpr unsigned kKnownVariants =
    EPD_EMULATOR_VARIANT_SOURCE_OFFSET | EPD_EMULATOR_VARIANT_RESET_CLEARS |
    EPD_EMULATOR_VARIANT_PARTIAL_DIFF | EPD_EMULATOR_VARIANT_RED_OVER_BLACK;
constexpr unsigned kBusFaults =
    EPD_EMULATOR_FAULT_NO_PANEL | EPD_EMULATOR_FAULT_BUSY_STUCK | EPD_EMULATOR_FAULT_BUSY_READ;
// As the lgpio emulator keeps them: a program that repeats a misuse for hours keeps the first.
constexpr std::size_t kMaxFindings = 10000;
constexpr int64_t kNsPerMs = 1000000;

void say(const std::string &line) { std::cerr << "epd-sim: " << line << "\n"; }

bool is_flag(int value) { return value == 0 || value == 1; }

// "[01 AB]" for the bytes 01 and AB, "[]" for none; with a count of 0 the pointer is not read and
// may be null. Each piece fits in four characters: a space, two digits and the terminator.
std::string hex_bytes(const uint8_t *bytes, uint32_t count)
{
    std::string text = "[";
    char hex[4];
    for (uint32_t i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, "%s%02X", i ? " " : "", bytes[i]);
        text += hex;
    }
    return text + "]";
}

std::string hex_byte(uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

}  // namespace

// One emulated panel. The bus calls enter through command, data, reset, busy and sleep_ms; the
// controller gets each byte or level with the clock's time and answers through the hooks, which
// keep findings, write pictures and add to the trace.
struct EpdEmulator {
    unsigned faults = 0;
    bool real_clock = false;
    // The clock while real_clock is false; sleep_ms alone moves it, so a run's times do not depend
    // on the machine's speed.
    int64_t virtual_ns = 0;
    std::chrono::steady_clock::time_point real_start = std::chrono::steady_clock::now();
    // Read once. A picture's wall time is this plus the emulator's clock, so after virtual sleeps
    // it runs ahead of the system's time.
    int64_t wall_at_start_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();

    std::vector<std::string> findings;
    epd_sim::TraceFile trace;
    bool trace_refused;  // a trace file was asked for and cannot be opened
    epd_sim::FrameWriter frames;
    // Last, since its hooks reach the members above.
    PanelController controller;

    // Members are built in the order they are declared, whatever the order here: trace exists
    // before open_trace opens it, and hooks() comes last because it asks whether the trace is
    // open. Moving a member can break either.
    explicit EpdEmulator(const EpdEmulatorSettings &settings)
        : faults(settings.faults),
          real_clock(settings.real_clock != 0),
          trace_refused(!open_trace(settings)),
          frames(frame_settings(settings), say),
          controller({settings.lifelike ? epd_sim::Timing::Lifelike : epd_sim::Timing::Short,
                      settings.variants},
                     hooks()) {}
    // The hooks hold this object's address, so a copy's controller would report to the original.
    EpdEmulator(const EpdEmulator &) = delete;
    EpdEmulator &operator=(const EpdEmulator &) = delete;

    // Written as the run goes, where it is named: through a link, into a FIFO or a device,
    // which are never replaced.
    bool open_trace(const EpdEmulatorSettings &settings)
    {
        // No path counts as success, since trace_refused must mean only that a file was asked for
        // and not opened.
        if (!settings.trace_path || !*settings.trace_path) return true;
        std::string error;
        if (trace.open(settings.trace_path, say, error)) return true;
        // The error code cannot carry a holder's name, so it is said here; other failures to open
        // are told by EPD_EMULATOR_E_TRACE alone.
        if (!trace.holder().empty()) say(std::string("the trace file ") + settings.trace_path + " is " + error);
        return false;
    }

    static epd_sim::FrameSettings frame_settings(const EpdEmulatorSettings &settings)
    {
        // A null pointer may not be made into a string, hence the test. "out//" becomes "out", but
        // "/" stays, or the root would turn into "no pictures".
        std::string dir = settings.frames_dir ? settings.frames_dir : "";
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        return {dir, settings.scale, settings.keep_frames,
                settings.animation_path ? settings.animation_path : ""};
    }

    PanelController::Hooks hooks()
    {
        PanelController::Hooks h;
        h.finding = [this](const std::string &text) {
            // Past the limit a finding is no longer listed, but it still reaches the next
            // picture's notes and the trace.
            if (findings.size() < kMaxFindings) findings.push_back(text);
            frames.note_finding(text);
            trace_line("# finding: " + text);
        };
        // Without a trace file the controller makes no trace text.
        if (trace.is_open()) h.trace = [this](const std::string &line) { trace_line(line); };
        // Runs inside a controller call. The time handed back equals the virtual clock's unchanged
        // time, or on a real clock includes the writing of the picture.
        h.redrawn = [this](const PanelController &c, int64_t now) {
            const uint8_t option = c.update_option();
            frames.write(c, {option, now, wall_at_start_ns + now, c.activation_ms(option)});
            return now_ns();  // on a real clock the picture took a while
        };
        return h;
    }

    bool faulty(unsigned fault) const { return (faults & fault) != 0; }

    int64_t now_ns() const
    {
        // The steady clock, so that setting the system's time during a run cannot move this one
        // backwards.
        if (!real_clock) return virtual_ns;
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - real_start)
            .count();
    }

    void trace_line(const std::string &line) { trace.line(line); }

    // Bytes with the data/command level, at the clock's time; with no panel they reach
    // nothing, as on a header with nothing attached.
    void send(const uint8_t *bytes, uint32_t count, bool data)
    {
        if (faulty(EPD_EMULATOR_FAULT_NO_PANEL)) return;
        // Read once, so every byte of one call carries the same time.
        const int64_t now = now_ns();
        for (uint32_t i = 0; i < count; ++i) controller.byte(bytes[i], data, now);
    }

    int command(uint8_t code, const uint8_t *parameters, uint32_t count)
    {
        // Checked before anything is sent: a refused call neither reaches the controller nor
        // leaves a trace line. Null parameters are fine with a count of 0.
        if (count > 0 && !parameters) return EPD_EMULATOR_E_ARGUMENT;
        send(&code, 1, false);
        send(parameters, count, true);
        // Comes after the bytes, so the controller's own trace lines for them stand above the
        // call's. The test spares building the hex text, which is long for a RAM write, when
        // nobody keeps it.
        if (trace.is_open()) {
            trace_line("command(" + hex_byte(code) + ", " + hex_bytes(parameters, count) +
                       ") = 0");
        }
        return 0;
    }

    // Sends no command byte, so the bytes carry on with whatever command went before.
    int data(const uint8_t *bytes, uint32_t count)
    {
        if (count > 0 && !bytes) return EPD_EMULATOR_E_ARGUMENT;
        send(bytes, count, true);
        if (trace.is_open()) trace_line("data(" + hex_bytes(bytes, count) + ") = 0");
        return 0;
    }

    int reset(int level)
    {
        if (!faulty(EPD_EMULATOR_FAULT_NO_PANEL)) controller.reset_level(level, now_ns());
        if (trace.is_open()) trace_line("reset(" + std::to_string(level ? 1 : 0) + ") = 0");
        return 0;
    }

    // A failed read wins over a stuck line: faults 0x18 give EPD_EMULATOR_E_BUSY_READ, not 1.
    // Reading moves no virtual time, so a host waiting for the line must sleep between reads.
    int busy()
    {
        int level;
        if (faulty(EPD_EMULATOR_FAULT_BUSY_READ)) {
            level = EPD_EMULATOR_E_BUSY_READ;
        } else if (faulty(EPD_EMULATOR_FAULT_BUSY_STUCK) || faulty(EPD_EMULATOR_FAULT_NO_PANEL)) {
            level = 1;  // stuck, or floating high on its pull-up
        } else {
            level = controller.busy(now_ns()) ? 1 : 0;
        }
        if (trace.is_open()) trace_line("busy() = " + std::to_string(level));
        return level;
    }

    void sleep_ms(uint32_t ms)
    {
        if (trace.is_open()) trace_line("sleep_ms(" + std::to_string(ms) + ")");
        if (real_clock) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        } else {
            // Widened before multiplying: 5000 ms is 5,000,000,000 ns, more than 32 bits hold.
            virtual_ns += static_cast<int64_t>(ms) * kNsPerMs;
        }
    }
};

namespace {

// The context is the pointer epd_emulator_bus stored, and must be an emulator not yet freed.
EpdEmulator *of(void *context) { return static_cast<EpdEmulator *>(context); }

int bus_command(void *context, uint8_t command, const uint8_t *parameters, uint32_t count)
{
    return of(context)->command(command, parameters, count);
}
int bus_data(void *context, const uint8_t *bytes, uint32_t count)
{
    return of(context)->data(bytes, count);
}
int bus_reset(void *context, int level) { return of(context)->reset(level); }
int bus_busy(void *context) { return of(context)->busy(); }
void bus_sleep_ms(void *context, uint32_t ms) { of(context)->sleep_ms(ms); }
uint64_t bus_now_ms(void *context) { return epd_emulator_clock_ms(of(context)); }
const char *bus_error_text(void *, int error) { return epd_emulator_error_text(error); }
void bus_release(void *) {}

}  // namespace

extern "C" {

void epd_emulator_settings_default(EpdEmulatorSettings *settings)
{
    if (!settings) return;
    *settings = EpdEmulatorSettings{};
    settings->size = sizeof *settings;
    // The one default besides the size that is not zero or null; a scale of 0 would be refused.
    settings->scale = 3;
}

int epd_emulator_new(const EpdEmulatorSettings *settings, EpdEmulator **emulator)
{
    if (!emulator) return EPD_EMULATOR_E_ARGUMENT;
    *emulator = nullptr;
    EpdEmulatorSettings chosen;
    // Ranges are checked after the merge with the defaults, so fields beyond a shorter caller's
    // size are already valid.
    if (!epd_sim::take_settings(chosen, settings)) return EPD_EMULATOR_E_SETTINGS;
    if (chosen.scale < 1 || chosen.scale > 16 || !is_flag(chosen.lifelike) ||
        !is_flag(chosen.real_clock) || (chosen.variants & ~kKnownVariants) != 0 ||
        (chosen.faults & ~kBusFaults) != 0) {
        return EPD_EMULATOR_E_SETTINGS;
    }
    epd_hold_standard_streams();  // before its trace and pictures are opened; see reset()
    EpdEmulator *made = nullptr;
    // Running out of memory becomes a code here, as an exception must not pass into a C caller.
    try {
        made = new EpdEmulator(chosen);
    } catch (const std::bad_alloc &) {
        return EPD_EMULATOR_E_MEMORY;
    }
    // A constructor has no return value, so it leaves this flag instead. The caller's pointer is
    // still null at this point.
    if (made->trace_refused) {
        delete made;
        return EPD_EMULATOR_E_TRACE;
    }
    *emulator = made;
    return 0;
}

// Members go in reverse order: the controller first, while the pictures and trace its hooks use
// still exist.
void epd_emulator_free(EpdEmulator *emulator) { delete emulator; }

void epd_emulator_bus(EpdEmulator *emulator, EpdBus *bus)
{
    if (!bus) return;
    *bus = EpdBus{sizeof(EpdBus), emulator, bus_command, bus_data,
                  bus_reset, bus_busy, bus_sleep_ms, bus_now_ms,
                  bus_error_text, bus_release};
}

// The texts are literals: they outlive any emulator and are not to be freed.
const char *epd_emulator_error_text(int error)
{
    switch (error) {
    case 0: return "no error";
    case EPD_EMULATOR_E_ARGUMENT: return "a null pointer or an argument out of range";
    case EPD_EMULATOR_E_SETTINGS: return "an emulator setting out of range";
    case EPD_EMULATOR_E_TRACE: return "the trace file cannot be opened for writing";
    case EPD_EMULATOR_E_MEMORY: return "out of memory";
    case EPD_EMULATOR_E_BUSY_READ: return "the busy line cannot be read";
    default: return "unknown error";
    }
}

int epd_emulator_glass(const EpdEmulator *emulator, uint8_t *colours, uint32_t count)
{
    // 122 * 250 is 30,500 bytes; a longer buffer keeps what it held past them.
    if (!emulator || !colours || count < uint32_t(EPD_EMULATOR_COLUMNS * EPD_EMULATOR_ROWS)) {
        return EPD_EMULATOR_E_ARGUMENT;
    }
    for (int row = 0; row < EPD_EMULATOR_ROWS; ++row) {
        for (int column = 0; column < EPD_EMULATOR_COLUMNS; ++column) {
            *colours++ = static_cast<uint8_t>(emulator->controller.shown(column, row));
        }
    }
    return 0;
}

int epd_emulator_redraws(const EpdEmulator *emulator)
{
    return emulator ? emulator->controller.redraws() : EPD_EMULATOR_E_ARGUMENT;
}

uint32_t epd_emulator_finding_count(const EpdEmulator *emulator)
{
    return emulator ? static_cast<uint32_t>(emulator->findings.size()) : 0;
}

const char *epd_emulator_finding(const EpdEmulator *emulator, uint32_t index)
{
    // The pointer reaches into the vector's string. A later finding can make the vector grow and
    // move its strings, which is why the text is good only until the next bus call.
    if (!emulator || index >= emulator->findings.size()) return nullptr;
    return emulator->findings[index].c_str();
}

uint64_t epd_emulator_clock_ms(const EpdEmulator *emulator)
{
    // Part of a millisecond is dropped: 1,999,999 ns reads as 1.
    return emulator ? static_cast<uint64_t>(emulator->now_ns() / kNsPerMs) : 0;
}

int epd_emulator_asleep(const EpdEmulator *emulator)
{
    if (!emulator) return EPD_EMULATOR_E_ARGUMENT;
    return emulator->controller.asleep() ? 1 : 0;
}

int epd_emulator_ram(const EpdEmulator *emulator, int ram, int xbyte, int row)
{
    // The limits are those of the RAM, which is larger than the glass, so bytes that are never
    // shown can be read too.
    if (!emulator || (ram != EPD_EMULATOR_RAM_BLACK_WHITE && ram != EPD_EMULATOR_RAM_RED) ||
        xbyte < 0 || xbyte >= epd_sim::kRamBytesPerRow || row < 0 || row >= epd_sim::kRamRows) {
        return EPD_EMULATOR_E_ARGUMENT;
    }
    return emulator->controller.ram_byte(ram, xbyte, row);
}

uint32_t epd_emulator_frame_count(const EpdEmulator *emulator)
{
    return emulator ? emulator->frames.count() : 0;
}

const char *epd_emulator_last_frame(const EpdEmulator *emulator)
{
    return emulator ? emulator->frames.last().c_str() : "";
}

}  // extern "C"
