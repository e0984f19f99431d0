// Fuzzes the panel driver on the emulator: the input picks the emulator's faults and a
// program of driver calls (set-ups, refreshes, deep sleep, white clears, full frames of
// arbitrary planes, one- and five-window partial transfers of any position and size, the
// shifted-row transform). It checks that
//   - every address the driver programs (RAM X and Y windows and counters) stays inside the
//     controller's RAM as the driver uses it: X bytes 0-15, rows 0-295;
//   - the emulator's checker never sees a RAM access outside RAM while the controller is
//     set up as the driver expects (see ControllerCheck);
//   - window data is read only as far as the window needs (buffers are exactly that size);
//   - EPD_Shift_Row gives six fill bits and then the row's first 122 bits.
// The emulator runs on its virtual clock, so busy waits and pauses cost no wall time; busy
// waits are bounded by a short busy time limit, and -timeout catches any hang.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "2in13_epd.h"
#include "board_lgpio.h"
#include "epd_commands.h"
#include "epd_sim.h"

namespace {

std::string pi4_cpuinfo;
std::string pi5_cpuinfo;
// Set EPD_FUZZ_VERBOSE=1 when reproducing a crash to see the calls an input makes.
bool verbose = false;

const char *const kOpNames[] = {
    "EPD_HW_Init", "EPD_HW_Init_Fast", "EPD_HW_Init_GUI", "EPD_Update", "EPD_Update_Fast",
    "EPD_Update_BaseMap", "EPD_Part_Update", "EPD_DeepSleep", "EPD_WhiteScreen_White",
    "EPD_WhiteScreen_White_Fast", "full frame", "full frame", "EPD_Dis_Part", "EPD_Dis_Part",
    "EPD_Dis_Part_myself", "EPD_Dis_Part_myself", "EPD_Shift_Row", "delay_xms"};

// The harness's own bookkeeping runs for every recorded call: it is not the code under
// test, its comparisons give the search nothing to follow, and instrumented it would cost
// more than the driver's own work.
#define NOT_FOR_THE_SEARCH __attribute__((no_sanitize("coverage", "address"), noinline))

// Follows the SPI stream across calls: the current command and the first four data bytes
// it got (all that the checked commands take).
struct StreamCheck {
    int command = -1;
    uint8_t data[4] = {};
    size_t count = 0;

    [[noreturn]] void fail(const char *what) const
    {
        std::fprintf(stderr, "driver fuzz: %s (command 0x%02X, data", what, command);
        for (size_t i = 0; i < count; i++) std::fprintf(stderr, " %02X", data[i]);
        std::fprintf(stderr, ")\n");
        std::abort();
    }

    NOT_FOR_THE_SEARCH void check_complete() const
    {
        const auto word = [this](size_t i) { return (unsigned)data[i] | (unsigned)data[i + 1] << 8; };
        switch (command) {
        case kRamXWindow:
            if (count == 2 && (data[0] > 15 || data[1] > 15)) fail("X window outside bytes 0-15");
            break;
        case kRamXCounter:
            if (count == 1 && data[0] > 15) fail("X counter outside bytes 0-15");
            break;
        case kRamYWindow:
            if (count == 4 && (word(0) > 295 || word(2) > 295)) fail("Y window outside rows 0-295");
            break;
        case kRamYCounter:
            if (count == 2 && word(0) > 295) fail("Y counter outside rows 0-295");
            break;
        default:
            break;
        }
    }

    NOT_FOR_THE_SEARCH void feed(const epd_sim::Event &e)
    {
        if (e.kind != epd_sim::Event::Kind::SpiWrite || e.dc < 0) return;
        const uint8_t *bytes = e.bytes.data();
        const size_t size = e.bytes.size();
        for (size_t i = 0; i < size; i++) {
            if (e.dc == 0) {
                command = bytes[i];
                count = 0;
            } else if (count < 4) {
                data[count++] = bytes[i];
                check_complete();
            }
        }
    }
};

// The controller's own bounds hold only while it is set up as the driver expects: after a
// set-up sequence, with no protocol slip since (a command lost while the panel was still
// busy, traffic in deep sleep), and with partial windows sent only under the X-decrementing
// entry of EPD_HW_Init or EPD_HW_Init_Fast. Under EPD_HW_Init_GUI's X-incrementing entry a
// window's X counter walks up away from its end byte: that is a caller's mistake, which the
// driver leaves alone on purpose (a partial transfer sends no set-up of its own).
struct ControllerCheck {
    bool x_decrementing = false;  // the power-on entry mode increments
    bool as_driver_expects = false;
    size_t findings_seen = 0;

    void set_up(bool decrementing)
    {
        x_decrementing = decrementing;
        as_driver_expects = true;
    }

    void before_window()
    {
        if (!x_decrementing) as_driver_expects = false;
    }

    void after_call()
    {
        const std::vector<std::string> &findings = epd_sim::findings();
        for (; findings_seen < findings.size(); findings_seen++) {
            const std::string &finding = findings[findings_seen];
            if (finding.find("outside RAM") == std::string::npos) {
                as_driver_expects = false;
            } else if (as_driver_expects) {
                std::fprintf(stderr, "driver fuzz: emulator finding: %s\n", finding.c_str());
                std::abort();
            }
        }
    }
};

// A plane of exactly EPD_PLANE_BYTES, or no plane at all.
std::vector<uint8_t> plane(FuzzedDataProvider &in, bool &null)
{
    std::vector<uint8_t> p(EPD_PLANE_BYTES);
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
        null = true;
        return p;
    case 1: {
        const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(EPD_PLANE_BYTES);
        for (size_t i = 0; i < p.size(); i++) p[i] = bytes.empty() ? 0 : bytes[i % bytes.size()];
        break;
    }
    default:
        std::memset(p.data(), in.ConsumeIntegral<uint8_t>(), p.size());
        break;
    }
    null = false;
    return p;
}

// Window positions and sizes: anything, values that wrap, values around the RAM's edges,
// and small ones (a window's data is recorded byte by byte, so small ones run fastest).
uint32_t window_value(FuzzedDataProvider &in, uint32_t typical_max)
{
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0: return in.ConsumeIntegral<uint32_t>();
    case 1: return in.ConsumeIntegralInRange<uint32_t>(0xFFFFFF00u, 0xFFFFFFFFu);
    case 2:
    case 3: return in.ConsumeIntegralInRange<uint32_t>(0, typical_max);
    default: return in.ConsumeIntegralInRange<uint32_t>(0, 40);
    }
}

// Window data of exactly the documented size, height rows of width / 8 bytes (rounded
// down), so that reading one byte more is an ASan report. Windows too large to allocate get
// a small buffer: the driver must refuse them before it reads anything.
std::vector<uint8_t> window_data(uint32_t height, uint32_t width, uint8_t fill)
{
    const uint64_t bytes = (uint64_t)height * (width / 8);
    return std::vector<uint8_t>(bytes <= 65536 ? (size_t)bytes : 16, fill);
}

void check_shift_row(FuzzedDataProvider &in)
{
    uint8_t row[EPD_ROW_BYTES];
    const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(EPD_ROW_BYTES);
    for (int i = 0; i < EPD_ROW_BYTES; i++) row[i] = i < (int)bytes.size() ? bytes[i] : 0xFF;
    const int complemented = in.ConsumeBool() ? 1 : 0;
    uint8_t out[EPD_ROW_BYTES];
    EPD_Shift_Row(row, out, complemented);
    for (int bit = 0; bit < 8 * EPD_ROW_BYTES; bit++) {
        const int got = (out[bit / 8] >> (7 - bit % 8)) & 1;
        int want = bit < 6 ? 1 : (row[(bit - 6) / 8] >> (7 - (bit - 6) % 8)) & 1;
        if (complemented) want ^= 1;
        if (got != want) {
            std::fprintf(stderr, "driver fuzz: EPD_Shift_Row bit %d is %d, not %d\n", bit, got, want);
            std::abort();
        }
    }
}

}  // namespace

// ASan records a stack for each allocation (each input's planes and window buffers, the
// emulator's findings); a shallow one keeps reports useful at a fraction of the cost.
extern "C" const char *__asan_default_options()
{
    return "malloc_context_size=6";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The driver's progress and failure lines would bury libFuzzer's own report.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    verbose = std::getenv("EPD_FUZZ_VERBOSE") != nullptr;
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    pi4_cpuinfo = (dir / ("epd-fuzz-pi4-" + std::to_string(getpid()))).string();
    pi5_cpuinfo = (dir / ("epd-fuzz-pi5-" + std::to_string(getpid()))).string();
    std::ofstream(pi4_cpuinfo) << "Model\t\t: Raspberry Pi 4 Model B Rev 1.4\n";
    std::ofstream(pi5_cpuinfo) << "Model\t\t: Raspberry Pi 5 Model B Rev 1.0\n";
    std::atexit([] {
        std::remove(pi4_cpuinfo.c_str());
        std::remove(pi5_cpuinfo.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t length)
{
    FuzzedDataProvider in(input, length);

    epd_sim::Config config;
    config.timing = epd_sim::Timing::Short;
    config.clock = epd_sim::Clock::Virtual;
    config.frame_dir.clear();
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
        config.faults = in.ConsumeIntegralInRange<unsigned>(0, 0x1F);
    }
    const auto &boards = epd_sim::all_boards();
    const size_t board = in.ConsumeIntegralInRange<size_t>(0, boards.size());
    if (board < boards.size()) {
        config.chips = epd_sim::board_profile(boards[board]).chips;
    } else {
        config.chips.clear();  // no GPIO chip at all
    }
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
        // Another program holds one of the panel's lines.
        const int lines[] = {RST_LINE, DC_LINE, BUSY_LINE};
        config.held_lines = {lines[in.ConsumeIntegralInRange<int>(0, 2)]};
    }
    // The wire is followed call by call, with no list of calls kept.
    StreamCheck stream;
    config.keep_events = false;
    config.on_event = [&stream](const epd_sim::Event &e) NOT_FOR_THE_SEARCH { stream.feed(e); };
    epd_sim::reset(config);
    Lgpio_cpuinfo_path = in.ConsumeBool() ? pi5_cpuinfo.c_str() : pi4_cpuinfo.c_str();
    EPD_GPIO_Init();
    const uint32_t busy_timeout_ms = in.ConsumeIntegralInRange<uint32_t>(1, 20);
    EPD_Set_Busy_Timeout(busy_timeout_ms);
    if (verbose) {
        std::fprintf(stderr, "faults 0x%X, %zu chips, busy limit %u ms\n", config.faults,
                     config.chips.size(), (unsigned)busy_timeout_ms);
    }

    ControllerCheck controller;
    controller.after_call();  // what the line set-up itself caused
    // A whole-panel write costs thousands of recorded calls, and what it writes does not
    // move the addresses later calls program: one per input keeps the search quick.
    int whole_panel_writes_left = 1;
    for (int op_index = 0; in.remaining_bytes() > 0 && op_index < 24; op_index++) {
        int op = in.ConsumeIntegralInRange<int>(0, 17);
        const bool whole_panel = op == 8 || op == 9 || op == 10 || op == 11;
        if (whole_panel && whole_panel_writes_left-- <= 0) op = 7;  // deep sleep instead
        if (verbose) std::fprintf(stderr, "%s\n", kOpNames[op]);
        switch (op) {
        case 0:
            controller.set_up(true);
            EPD_HW_Init();
            break;
        case 1:
            controller.set_up(true);
            EPD_HW_Init_Fast();
            break;
        case 2:
            controller.set_up(false);
            EPD_HW_Init_GUI();
            break;
        case 3: EPD_Update(); break;
        case 4: EPD_Update_Fast(); break;
        case 5: EPD_Update_BaseMap(); break;
        case 6: EPD_Part_Update(); break;
        case 7: EPD_DeepSleep(); break;
        case 8: EPD_WhiteScreen_White(); break;
        case 9: EPD_WhiteScreen_White_Fast(); break;
        case 10:
        case 11: {
            bool bw_null = false, red_null = false;
            const std::vector<uint8_t> bw = plane(in, bw_null);
            const std::vector<uint8_t> red = plane(in, red_null);
            const uint8_t *b = bw_null ? nullptr : bw.data();
            const uint8_t *r = red_null ? nullptr : red.data();
            switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: EPD_Display(b, r); break;
            case 1: EPD_WhiteScreen_ALL(b, r); break;
            case 2: EPD_WhiteScreen_ALL_Fast(b, r); break;
            default: EPD_SetRAMValue_BaseMap(b, r); break;
            }
            break;
        }
        case 12:
        case 13: {
            const uint32_t x = window_value(in, 140), y = window_value(in, 320);
            const uint32_t height = window_value(in, 320), width = window_value(in, 140);
            std::vector<uint8_t> data = window_data(height, width, in.ConsumeIntegral<uint8_t>());
            if (verbose) std::fprintf(stderr, "  x %u y %u height %u width %u\n", x, y, height, width);
            controller.before_window();
            EPD_Dis_Part(x, y, in.ConsumeIntegralInRange<int>(0, 15) == 0 ? nullptr : data.data(), height, width);
            break;
        }
        case 14:
        case 15: {
            uint32_t x[5], y[5];
            for (int i = 0; i < 5; i++) {
                x[i] = window_value(in, 140);
                y[i] = window_value(in, 320);
            }
            const uint32_t height = window_value(in, 320), width = window_value(in, 140);
            std::vector<uint8_t> data[5];
            const uint8_t *p[5];
            const int null_one = in.ConsumeIntegralInRange<int>(0, 15);
            if (verbose) {
                for (int i = 0; i < 5; i++) std::fprintf(stderr, "  x %u y %u", x[i], y[i]);
                std::fprintf(stderr, " height %u width %u\n", height, width);
            }
            controller.before_window();
            for (int i = 0; i < 5; i++) {
                data[i] = window_data(height, width, (uint8_t)(0x11 * i));
                p[i] = i == null_one ? nullptr : data[i].data();
            }
            EPD_Dis_Part_myself(x[0], y[0], p[0], x[1], y[1], p[1], x[2], y[2], p[2], x[3], y[3], p[3],
                                x[4], y[4], p[4], height, width);
            break;
        }
        case 16: check_shift_row(in); break;
        default: delay_xms(in.ConsumeIntegralInRange<int>(-5, 5)); break;
        }
        controller.after_call();
    }
    epd_sim::reset(epd_sim::Config{});  // what this input built up is freed before the next
    return 0;
}
