// The clock's update through the core on the emulator: the cells that changed drawn onto the
// panel's canvas and one partial refresh of their box, per iteration; the lgpio calls and
// bytes of the refresh, and the host time it would take on a Pi at 15 us a transfer, 2 us a
// line write and 1 us a byte at 8 MHz.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "clock_face.h"
#include "clock_panel.h"
#include "epd_sim.h"

namespace {

void BM_ClockTickThroughTheCore(benchmark::State &state)
{
    epd_sim::Config config;
    config.clock = epd_sim::Clock::Virtual;
    config.frame_dir.clear();
    config.keep_events = true;
    epd_sim::reset(config);
    static ClockPanel clock;
    const int cells = int(state.range(0));  // how many cells change: 1 (a second), 8 (all)
    if (clock_panel_open(&clock) != EPD_OK) {
        state.SkipWithError("no panel");
        clock_panel_close(&clock);
        return;
    }
    const ClockLayout *layout = clock_layout(false);
    clock_panel_full(&clock, layout, "12:00:00");
    size_t calls = 0, spi = 0, gpio = 0, bytes = 0;
    long second = 0;
    char text[16];
    for (auto _ : state) {
        state.PauseTiming();
        second = (second + 1) % 60;
        std::snprintf(text, sizeof text, "12:00:%02ld", second);
        epd_sim::clear_events();
        state.ResumeTiming();
        clock_panel_partial(&clock, layout, text, 8 - cells, 7);
        state.PauseTiming();
        calls = spi = gpio = bytes = 0;
        for (const auto &e : epd_sim::events()) {
            calls++;
            spi += e.kind == epd_sim::Event::Kind::SpiWrite;
            gpio += e.kind == epd_sim::Event::Kind::Write;
            bytes += e.kind == epd_sim::Event::Kind::SpiWrite ? e.bytes.size() : 0;
        }
        state.ResumeTiming();
    }
    state.counters["tick_lgpio_calls"] = double(calls);
    state.counters["tick_spi_bytes"] = double(bytes);
    state.counters["tick_host_us_on_a_pi"] = 15.0 * double(spi) + 2.0 * double(gpio) + double(bytes);
    if (clock_panel_failed(&clock) || !epd_sim::findings().empty()) state.SkipWithError("the emulated panel reported a failure");
    clock_panel_close(&clock);
}
BENCHMARK(BM_ClockTickThroughTheCore)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
