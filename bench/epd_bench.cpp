// Benchmarks of the paint library and of one full frame through the emulator.
//   bench/epd_bench                               all of them
//   bench/epd_bench --benchmark_filter=Demo       one group
// Standard output carries only the benchmark report: the driver's progress lines are
// sent to /dev/null while the emulated panel is brought up.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "2in13_epd.h"
#include "demo_picture.h"
#include "demo_picture_canvas.h"
#include "demo_picture_surface.h"
#include "epd_core.h"
#include "epd_gui.h"
#include "epd_sim.h"
#include "quietly.h"
#include "fonts.h"

namespace {

void landscape_canvas()
{
    Image_Init(BWimage, EPD_WIDTH, EPD_HEIGHT, 90, 255);
    Image_Init(RWimage, EPD_WIDTH, EPD_HEIGHT, 90, 255);
}

// The demo's picture, from the white clear to the last line of text.
void BM_DemoPicture(benchmark::State &state)
{
    landscape_canvas();
    for (auto _ : state) {
        Demo_Draw_Picture();
        benchmark::DoNotOptimize(BWimage);
        benchmark::DoNotOptimize(RWimage);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DemoPicture);

// BM_DemoPicture's twin: the same calls on a surface of the panel's size with planes of its
// own on the heap, through the surface calls, as a canvas object of the core paints.
void BM_DemoPictureOnASurface(benchmark::State &state)
{
    std::vector<uint8_t> bw(GUI_PLANE_BYTES);
    std::vector<uint8_t> red(GUI_PLANE_BYTES);
    GuiImage image{};
    GuiSurface surface;
    const int made = gui_image_init(&image, red.data(), EPD_WIDTH, EPD_HEIGHT, 90, 255,
                                    GUI_PLANE_BYTES);
    if (made != GUI_SURFACE_OK ||
        gui_surface_init(&surface, &image, bw.data(), red.data(), GUI_PLANE_BYTES) != GUI_SURFACE_OK) {
        state.SkipWithError("the surface could not be set up");
        return;
    }
    for (auto _ : state) {
        Demo_Draw_Picture_On(&surface);
        benchmark::DoNotOptimize(bw.data());
        benchmark::DoNotOptimize(red.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DemoPictureOnASurface);

// The same picture through the core's canvas calls, on a canvas object of the panel's size.
void BM_DemoPictureOnACanvas(benchmark::State &state)
{
    EpdCanvas *canvas = nullptr;
    if (epd_canvas_new(250, 122, EPD_LANDSCAPE, &canvas) != EPD_OK) {
        state.SkipWithError("the canvas could not be made");
        return;
    }
    for (auto _ : state) {
        Demo_Draw_Picture_On_Canvas(canvas);
        benchmark::DoNotOptimize(epd_canvas_bw(canvas));
        benchmark::ClobberMemory();
    }
    epd_canvas_free(canvas);
}
BENCHMARK(BM_DemoPictureOnACanvas);

// The same calls on the canvas turned and mirrored: every orientation has its own plane
// order of runs and glyph lines, so each is measured. Rotations 0 and 180 clip the
// landscape picture to the portrait canvas.
void BM_DemoPictureTurned(benchmark::State &state)
{
    Image_Init(BWimage, EPD_WIDTH, EPD_HEIGHT, (uint16_t)state.range(0), 255);
    Gui_SetMirror((uint8_t)state.range(1));
    for (auto _ : state) {
        Demo_Draw_Picture();
        benchmark::DoNotOptimize(BWimage);
        benchmark::DoNotOptimize(RWimage);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DemoPictureTurned)->ArgsProduct({{0, 90, 180, 270}, {0, 1, 2, 3}});

// Every pixel of the canvas once, black and white alternately, in one rotation.
void BM_SetPixel(benchmark::State &state)
{
    Image_Init(BWimage, EPD_WIDTH, EPD_HEIGHT, (uint16_t)state.range(0), 255);
    const uint16_t width = Image.width;
    const uint16_t height = Image.height;
    for (auto _ : state) {
        for (uint16_t y = 0; y < height; y++) {
            for (uint16_t x = 0; x < width; x++) {
                Gui_SetPixel(x, y, (x ^ y) & 1 ? GUI_BLACK : GUI_WHITE);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_SetPixel)->Arg(0)->Arg(90)->Arg(180)->Arg(270);

void BM_FilledCircle50(benchmark::State &state)
{
    landscape_canvas();
    Gui_Clear(0xFF);
    for (auto _ : state) {
        Gui_Draw_Circle(125, 61, 50, GUI_BLACK, FILL_SOLID, 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FilledCircle50);

// The demo's last line: nine Font24 characters.
void BM_Font24String(benchmark::State &state)
{
    landscape_canvas();
    Gui_Clear(0xFF);
    for (auto _ : state) {
        Gui_Draw_Str(60, 95, "KORVANTIS", &Font24, 0xFF, GUI_RED);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 9);
}
BENCHMARK(BM_Font24String);

// The shifted-row transform of a whole plane, as the full-frame transfers send it.
void BM_ShiftRowPlane(benchmark::State &state)
{
    static uint8_t plane[EPD_PLANE_BYTES];
    static uint8_t out[EPD_PLANE_BYTES];
    for (int i = 0; i < EPD_PLANE_BYTES; i++) plane[i] = (uint8_t)(i * 131 + 7);
    for (auto _ : state) {
        for (int row = 0; row < EPD_HEIGHT; row++) {
            EPD_Shift_Row(plane + row * EPD_ROW_BYTES, out + row * EPD_ROW_BYTES, row & 1);
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * EPD_PLANE_BYTES);
}
BENCHMARK(BM_ShiftRowPlane);

// One full frame (both planes and the refresh) through the emulator with its short busy
// periods, after the GUI set-up; no PNG frames are written. Host time per frame, and the
// lgpio calls one frame takes.
void BM_FullFrameEmulator(benchmark::State &state)
{
    epd_sim::Config config;
    config.timing = epd_sim::Timing::Short;
    config.clock = epd_sim::Clock::Virtual;  // busy periods cost no host time
    config.frame_dir.clear();
    epd_sim::reset(config);
    quietly([] {
        EPD_GPIO_Init();
        EPD_HW_Init_GUI();
    });
    landscape_canvas();
    Demo_Draw_Picture();
    size_t calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        epd_sim::clear_events();
        state.ResumeTiming();
        EPD_Display(BWimage, RWimage);
        state.PauseTiming();
        calls = epd_sim::events().size();
        state.ResumeTiming();
    }
    state.counters["lgpio_calls"] = (double)calls;
    state.counters["redraws"] = (double)epd_sim::redraw_count();
    if (EPD_Failed() || !epd_sim::findings().empty()) state.SkipWithError("the emulated panel reported a failure");
}
BENCHMARK(BM_FullFrameEmulator)->Unit(benchmark::kMillisecond);

// One full refresh of a canvas through the core over lgpio in blocks, on the emulator: the
// whole show (set-up, frame, activation) per iteration; the lgpio calls of the frame itself
// (both RAMs and the activation) and of the whole show, and the host time the frame would
// take on a Pi at 15 us a transfer, 2 us a line write and 1 us a byte at 8 MHz.
void BM_FullFrameThroughTheCore(benchmark::State &state)
{
    epd_sim::Config config;
    config.clock = epd_sim::Clock::Virtual;
    config.frame_dir.clear();
    config.keep_events = true;
    epd_sim::reset(config);
    EpdPanel *panel = nullptr;
    EpdCanvas *canvas = nullptr;
    if (epd_panel_open(nullptr, &panel) != EPD_OK || epd_canvas_new(250, 122, EPD_LANDSCAPE, &canvas) != EPD_OK) {
        state.SkipWithError("no panel or canvas");
        epd_panel_free(panel);  // a panel that could not open is handed back too, to say why
        epd_canvas_free(canvas);
        return;
    }
    Demo_Draw_Picture_On_Canvas(canvas);
    size_t show_calls = 0, frame_calls = 0, spi = 0, gpio = 0, bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        epd_sim::clear_events();
        state.ResumeTiming();
        epd_panel_show(panel, canvas, EPD_FULL, nullptr);
        state.PauseTiming();
        const auto &events = epd_sim::events();
        show_calls = events.size();
        size_t first = 0, last = 0;
        for (size_t i = 0; i < events.size(); i++) {
            const auto &e = events[i];
            const bool command = e.kind == epd_sim::Event::Kind::SpiWrite && e.dc == 0 && e.bytes.size() == 1;
            if (command && e.bytes[0] == 0x24) first = i > 0 && events[i - 1].kind == epd_sim::Event::Kind::Write ? i - 1 : i;
            if (command && e.bytes[0] == 0x20) last = i;
        }
        frame_calls = last >= first ? last - first + 1 : 0;
        spi = gpio = bytes = 0;
        for (size_t i = first; i <= last && i < events.size(); i++) {
            spi += events[i].kind == epd_sim::Event::Kind::SpiWrite;
            gpio += events[i].kind == epd_sim::Event::Kind::Write;
            bytes += events[i].kind == epd_sim::Event::Kind::SpiWrite ? events[i].bytes.size() : 0;
        }
        state.ResumeTiming();
    }
    state.counters["frame_lgpio_calls"] = (double)frame_calls;
    state.counters["show_lgpio_calls"] = (double)show_calls;
    state.counters["frame_host_us_on_a_pi"] = 15.0 * (double)spi + 2.0 * (double)gpio + (double)bytes;
    if (epd_panel_error(panel) != 0 || !epd_sim::findings().empty()) state.SkipWithError("the emulated panel reported a failure");
    epd_canvas_free(canvas);
    epd_panel_free(panel);
}
BENCHMARK(BM_FullFrameThroughTheCore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
