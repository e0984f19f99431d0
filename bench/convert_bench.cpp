// The converter's path from a camera-sized JPEG to the panel's planes: decoding (scaled in
// the decoder), turning, fitting and error diffusion. The picture is EPD_BENCH_JPEG when set
// (bench/jpeg_speed.py passes the one it times Pillow on), else 4000 x 3000 pixels made
// here: a smooth scene with grain, at quality 90, about as hard to decode as a photo.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert.h"
#include "files.h"
#include "jpeg_codec.h"
#include "png_file.h"
#include "picture_input.h"

namespace {

std::vector<uint8_t> made_photo()
{
    epd_image::Rgba p(4000, 3000);
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < p.height; y++) {
        for (uint32_t x = 0; x < p.width; x++) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = int(noise >> 27) - 16;
            uint8_t *q = p.at(x, y);
            q[0] = uint8_t(std::clamp(int(x * 255 / 4000) + grain, 0, 255));
            q[1] = uint8_t(std::clamp(int(y * 255 / 3000) + grain, 0, 255));
            q[2] = uint8_t(std::clamp(int((x + y) % 700) / 3 + grain, 0, 255));
        }
    }
    std::vector<uint8_t> bytes;
    std::string error;
    epd_convert::encode_jpeg(p, 90, 0, bytes, error);
    return bytes;
}

const std::vector<uint8_t> &photo()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b;
        std::string error;
        const char *path = std::getenv("EPD_BENCH_JPEG");
        if (path && epd_image::read_whole_file(path, b, error)) return b;
        return made_photo();
    }();
    return bytes;
}

// The photo decoded (scaled in the decoder as far as the panel allows, or at full size),
// cropped to the panel and dithered, once per iteration.
void jpeg_to_planes(benchmark::State &state, bool scaled)
{
    const std::vector<uint8_t> &jpeg = photo();
    epd_convert::Options options;
    options.fit = epd_convert::Fit::Crop;
    options.dither = epd_convert::Dither::Diffusion;
    const epd_convert::DecodeNeed need = scaled ? epd_convert::need_for(options) : epd_convert::DecodeNeed{};
    for (auto _ : state) {
        epd_convert::Decoded picture;
        std::string error;
        if (!epd_convert::decode_picture(jpeg.data(), jpeg.size(), need, picture, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const epd_convert::Planes planes = epd_convert::convert(picture.pixels, options);
        benchmark::DoNotOptimize(planes.bw.data());
    }
}

void BM_Jpeg12MpToPlanes(benchmark::State &state)
{
    jpeg_to_planes(state, true);
    state.counters["jpeg_bytes"] = double(photo().size());
}
BENCHMARK(BM_Jpeg12MpToPlanes)->Unit(benchmark::kMillisecond);

// The same without the decoder's scaling, for what it saves.
void BM_Jpeg12MpToPlanesFullDecode(benchmark::State &state)
{
    jpeg_to_planes(state, false);
}
BENCHMARK(BM_Jpeg12MpToPlanesFullDecode)->Unit(benchmark::kMillisecond);

// A test photo of its own: colour gradients with grain.
epd_image::Rgba graded(uint32_t w, uint32_t h)
{
    epd_image::Rgba p(w, h);
    uint32_t noise = 99;
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = int(noise >> 27) - 16;
            uint8_t *q = p.at(x, y);
            q[0] = uint8_t(std::clamp(int(x * 255 / w) + grain, 0, 255));
            q[1] = uint8_t(std::clamp(int(y * 255 / h) + grain, 0, 255));
            q[2] = uint8_t(std::clamp(int((x + y) * 127 / (w + h)) + grain, 0, 255));
        }
    }
    return p;
}

}  // namespace

// The conversion alone, from a decoded picture to the planes, for the pictures the fuzzers
// mostly meet (small, scaled up, letterboxed) and for a panel-sized photo: its per-pixel work
// over the panel's 30,500 pixels. Arguments: the picture's width and height, then the fit
// (0 letterbox, 1 crop) and the dither (1 Floyd-Steinberg, 2 ordered, 3 none).
void BM_ConvertToPlanes(benchmark::State &state)
{
    const epd_image::Rgba picture = graded(uint32_t(state.range(0)), uint32_t(state.range(1)));
    epd_convert::Options options;
    options.fit = state.range(2) ? epd_convert::Fit::Crop : epd_convert::Fit::Letterbox;
    options.dither = epd_convert::Dither(state.range(3));
    for (auto _ : state) {
        const epd_convert::Planes planes = epd_convert::convert(picture, options);
        benchmark::DoNotOptimize(planes.bw.data());
    }
}
BENCHMARK(BM_ConvertToPlanes)
    ->Args({24, 16, 0, 1})
    ->Args({24, 16, 1, 1})
    ->Args({24, 16, 0, 2})
    ->Args({24, 16, 0, 3})
    ->Args({250, 122, 1, 1})
    ->Args({1000, 750, 1, 1})
    ->Unit(benchmark::kMicrosecond);

namespace {

// The picture at EPD_BENCH_PICTURE (a PNG; bench/convert_pillow.py passes each photo it
// times Pillow on), else a graded one of the canvas's size.
epd_image::Rgba canvas_sized_picture()
{
    epd_image::Rgba png;
    std::string error;
    const char *path = std::getenv("EPD_BENCH_PICTURE");
    if (path && epd_image::read_png_file(path, png, error)) return png;
    return graded(uint32_t(epd_convert::kLandscapeWidth), uint32_t(epd_convert::kLandscapeHeight));
}

}  // namespace

// A picture already at the canvas's size, with the default options (a photo: error
// diffusion), into the canvas's planes: what Pillow's quantize with Floyd-Steinberg does.
void BM_ConvertAtCanvasSize(benchmark::State &state)
{
    const epd_image::Rgba picture = canvas_sized_picture();
    epd_convert::Options options;
    options.width = int(picture.width);
    options.height = int(picture.height);
    for (auto _ : state) {
        epd_convert::Notes notes;
        const epd_convert::RowPlanes planes = epd_convert::pack_rows(epd_convert::separate(picture, options, &notes));
        benchmark::DoNotOptimize(planes.bw.data());
    }
    state.counters["pixels"] = double(picture.width) * picture.height;
}
BENCHMARK(BM_ConvertAtCanvasSize)->Unit(benchmark::kMicrosecond);
