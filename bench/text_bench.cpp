// Lines in a loaded font: a 30-character line at 17 px drawn on the panel's canvas from the
// glyph cache (what bench/text_pillow.py sets beside Pillow), its width alone, and the
// first line of a font just loaded (every glyph rendered).
#include <benchmark/benchmark.h>

#include "epd2in13.hpp"

namespace {

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kLine[] = "Grüße aus Köln – 12 °C, leicht";  // 30 characters

void BM_LoadedFontLine(benchmark::State &state)
{
    epd::LoadedFont font = epd::load_font(kFont, 17);
    if (!font) {
        state.SkipWithError("DejaVuSans.ttf not found (fonts-dejavu-core)");
        return;
    }
    epd::Canvas canvas;
    canvas.text(0, 10, kLine, font);  // the glyphs into the cache
    for (auto _ : state) {
        canvas.text(0, 10, kLine, font);
        benchmark::DoNotOptimize(canvas.handle());
    }
}
BENCHMARK(BM_LoadedFontLine);

void BM_LoadedFontLineWidth(benchmark::State &state)
{
    epd::LoadedFont font = epd::load_font(kFont, 17);
    if (!font) {
        state.SkipWithError("DejaVuSans.ttf not found (fonts-dejavu-core)");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(epd::Canvas::text_width(kLine, font));
    }
}
BENCHMARK(BM_LoadedFontLineWidth);

void BM_LoadedFontFirstLine(benchmark::State &state)
{
    epd::Canvas canvas;
    for (auto _ : state) {
        epd::LoadedFont font = epd::load_font(kFont, 17);
        canvas.text(0, 10, kLine, font);
        benchmark::DoNotOptimize(canvas.handle());
    }
}
BENCHMARK(BM_LoadedFontFirstLine)->Unit(benchmark::kMicrosecond);

}  // namespace
