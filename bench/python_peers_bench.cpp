// What a C++ program needs for what the Python package's benchmark (bench/python_package.py)
// times through the package: a panel-sized RGB picture converted and shown with one full
// refresh on the emulated header's virtual clock. The picture is the PNG at
// EPD_BENCH_PICTURE when set (the Python side passes the one it shows), else a graded one
// made here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "convert.h"
#include "epd_core.h"
#include "epd_sim.h"
#include "picture_input.h"

namespace {

epdimage::Rgba bench_picture()
{
    if (const char *path = std::getenv("EPD_BENCH_PICTURE")) {
        png2epd::Decoded decoded;
        std::string error;
        if (png2epd::read_picture(path, png2epd::kDecodeMinSide, decoded, error)) return decoded.pixels;
    }
    epdimage::Rgba p(250, 122);
    for (uint32_t y = 0; y < p.height; y++) {
        for (uint32_t x = 0; x < p.width; x++) {
            uint8_t *q = p.at(x, y);
            q[0] = uint8_t(x * 255 / 250);
            q[1] = uint8_t(y * 255 / 122);
            q[2] = uint8_t((x + y) % 256);
            q[3] = 255;
        }
    }
    return p;
}

// The converter's planes (columns of the landscape picture from its top) are a mirrored
// landscape canvas of the core's: read through one, drawn onto the panel's canvas, shown.
void BM_ConvertAndShowPicture(benchmark::State &state)
{
    epdsim::Config config;
    config.clock = epdsim::Clock::Virtual;
    config.frame_dir.clear();
    config.keep_events = false;
    epdsim::reset(config);
    const epdimage::Rgba picture = bench_picture();
    EpdPanel *panel = nullptr;
    EpdCanvas *shown = nullptr;
    if (epd_panel_open(nullptr, &panel) != EPD_OK || epd_canvas_new(250, 122, EPD_LANDSCAPE, &shown) != EPD_OK) {
        state.SkipWithError("no panel or canvas");
        return;
    }
    png2epd::Options options;
    for (auto _ : state) {
        png2epd::Planes planes = png2epd::convert(picture, options);
        EpdCanvas *read = nullptr;
        epd_canvas_new_over(planes.bw.data(), planes.red.data(), png2epd::kPlaneBytes, 250, 122,
                            EPD_LANDSCAPE, &read);
        epd_canvas_set_mirror(read, EPD_MIRROR_LEFT_RIGHT);
        epd_canvas_draw(shown, 0, 0, read, 1);
        epd_canvas_free(read);
        if (epd_panel_show(panel, shown, EPD_FULL, nullptr) != EPD_OK) {
            state.SkipWithError("the panel failed");
            break;
        }
    }
    if (!epdsim::findings().empty()) state.SkipWithError("the emulated panel reported a finding");
    epd_canvas_free(shown);
    epd_panel_free(panel);
}
BENCHMARK(BM_ConvertAndShowPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
