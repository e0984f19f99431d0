// What a C++ program needs for what the Python package's benchmark (bench/python_package.py)
// times through the package: a panel-sized RGB picture converted and shown with one full
// refresh on the emulated header's virtual clock. The picture is the PNG at EPD_BENCH_PICTURE
// when set (the Python side passes the one it shows), else a graded one made here.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "epd_core.h"
#include "epd_picture.h"
#include "epd_sim.h"
#include "png_file.h"

namespace {

constexpr int32_t kWidth = 250, kHeight = 122;

std::vector<uint8_t> bench_picture()
{
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    epd_image::Rgba png;
    std::string error;
    const char *path = std::getenv("EPD_BENCH_PICTURE");
    if (path && epd_image::read_png_file(path, png, error) && png.width == uint32_t(kWidth) &&
        png.height == uint32_t(kHeight)) {
        for (size_t i = 0; i < size_t(kWidth) * kHeight; i++) {
            for (int c = 0; c < 3; c++) rgb[i * 3 + c] = png.pixels[i * 4 + c];
        }
        return rgb;
    }
    for (int32_t y = 0; y < kHeight; y++) {
        for (int32_t x = 0; x < kWidth; x++) {
            uint8_t *q = &rgb[(size_t(y) * kWidth + x) * 3];
            q[0] = uint8_t(x * 255 / kWidth);
            q[1] = uint8_t(y * 255 / kHeight);
            q[2] = uint8_t((x + y) % 256);
        }
    }
    return rgb;
}

// Converted straight into the planes of a landscape canvas of the panel's size, then shown.
void BM_ConvertAndShowPicture(benchmark::State &state)
{
    epd_sim::Config config;
    config.clock = epd_sim::Clock::Virtual;
    config.frame_dir.clear();
    config.keep_events = false;
    epd_sim::reset(config);
    const std::vector<uint8_t> picture = bench_picture();
    const uint32_t bytes = epd_canvas_plane_bytes(kWidth, kHeight, EPD_LANDSCAPE);
    std::vector<uint8_t> bw(bytes), red(bytes);
    EpdPanel *panel = nullptr;
    EpdCanvas *shown = nullptr;
    if (epd_panel_open(nullptr, &panel) != EPD_OK ||
        epd_canvas_new_over(bw.data(), red.data(), bytes, kWidth, kHeight, EPD_LANDSCAPE, &shown) != EPD_OK) {
        state.SkipWithError("no panel or canvas");
        epd_panel_free(panel);  // a panel that could not open is handed back too, to say why
        epd_canvas_free(shown);
        return;
    }
    char why[256];
    for (auto _ : state) {
        if (epd_convert_pixels(picture.data(), kWidth, kHeight, kWidth * 3, EPD_PIXELS_RGB, "", kWidth,
                               kHeight, EPD_LANDSCAPE, bw.data(), red.data(), bytes, why, sizeof why) < 0 ||
            epd_panel_show(panel, shown, EPD_FULL, nullptr) != EPD_OK) {
            state.SkipWithError("the conversion or the panel failed");
            break;
        }
    }
    if (!epd_sim::findings().empty()) state.SkipWithError("the emulated panel reported a finding");
    epd_canvas_free(shown);
    epd_panel_free(panel);
}
BENCHMARK(BM_ConvertAndShowPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
