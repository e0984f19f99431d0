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
#include "picture_input.h"

namespace {

std::vector<uint8_t> made_photo()
{
    epdimage::Rgba p(4000, 3000);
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
    png2epd::encode_jpeg(p, 90, 0, bytes, error);
    return bytes;
}

const std::vector<uint8_t> &photo()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b;
        std::string error;
        const char *path = std::getenv("EPD_BENCH_JPEG");
        if (path && epdimage::read_whole_file(path, b, error)) return b;
        return made_photo();
    }();
    return bytes;
}

void BM_Jpeg12MpToPlanes(benchmark::State &state)
{
    const std::vector<uint8_t> &jpeg = photo();
    png2epd::Options options;
    options.fit = png2epd::Fit::Crop;
    options.dither = png2epd::Dither::Diffusion;
    for (auto _ : state) {
        png2epd::Decoded picture;
        std::string error;
        if (!png2epd::decode_picture(jpeg.data(), jpeg.size(), png2epd::kDecodeMinSide, picture, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const png2epd::Planes planes = png2epd::convert(picture.pixels, options);
        benchmark::DoNotOptimize(planes.bw.data());
    }
    state.counters["jpeg_bytes"] = double(jpeg.size());
}
BENCHMARK(BM_Jpeg12MpToPlanes)->Unit(benchmark::kMillisecond);

// The same without the decoder's scaling, for what it saves.
void BM_Jpeg12MpToPlanesFullDecode(benchmark::State &state)
{
    const std::vector<uint8_t> &jpeg = photo();
    png2epd::Options options;
    options.fit = png2epd::Fit::Crop;
    options.dither = png2epd::Dither::Diffusion;
    for (auto _ : state) {
        png2epd::Decoded picture;
        std::string error;
        if (!png2epd::decode_picture(jpeg.data(), jpeg.size(), 0, picture, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const png2epd::Planes planes = png2epd::convert(picture.pixels, options);
        benchmark::DoNotOptimize(planes.bw.data());
    }
}
BENCHMARK(BM_Jpeg12MpToPlanesFullDecode)->Unit(benchmark::kMillisecond);

}  // namespace
