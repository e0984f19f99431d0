// Lines in a loaded font: a 30-character line at 17 px drawn on the panel's canvas from the
// glyph cache (what bench/text_pillow.py sets beside Pillow), its width alone, and the
// first line of a font just loaded (every glyph rendered); a long text wrapped into boxes
// of several widths, and cut to one line with an ellipsis at several lengths.
#include <benchmark/benchmark.h>

#include <string>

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

// Words of the weather report, again and again: one paragraph of about `bytes` bytes.
std::string long_text(size_t bytes)
{
    const char *words[] = {"Grüße", "aus", "Köln", "Wetter", "leicht", "bewölkt,", "am",
                           "Nachmittag", "Schauer", "AVATAR", "office", "Straße", "über"};
    std::string text;
    for (size_t i = 0; text.size() < bytes; i++) {
        text += words[(i * 7 + i / 3) % 13];
        text += ' ';
    }
    return text;
}

// Argument: the box's width. The box is tall enough for all of the text; the lines past
// the canvas are laid out as the others, and drawn nowhere.
void BM_WrapLongText(benchmark::State &state)
{
    epd::LoadedFont font = epd::load_font(kFont, 17);
    if (!font) {
        state.SkipWithError("DejaVuSans.ttf not found (fonts-dejavu-core)");
        return;
    }
    const std::string text = long_text(16384);
    const int32_t width = int32_t(state.range(0));
    epd::Canvas canvas;
    for (auto _ : state) {
        const std::string_view rest =
            canvas.wrapped_text(0, 0, width, 0xFFFF, epd::Align::Left, text, font);
        if (!rest.empty()) {
            state.SkipWithError("the text did not all fit");
            break;
        }
        benchmark::DoNotOptimize(canvas.handle());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_WrapLongText)->Arg(250)->Arg(500)->Arg(1000)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

// Argument: the text's length in bytes. The line shows the same few words at any length.
void BM_EllipsisLine(benchmark::State &state)
{
    epd::LoadedFont font = epd::load_font(kFont, 17);
    if (!font) {
        state.SkipWithError("DejaVuSans.ttf not found (fonts-dejavu-core)");
        return;
    }
    const std::string text = long_text(size_t(state.range(0)));
    epd::Canvas canvas;
    for (auto _ : state) {
        const epd::TextResult r = canvas.text(epd::TextBox{0, 10, 250, 0, epd::Align::Left, true}, text, font);
        if (!r.cut) {
            state.SkipWithError("the line was not cut");
            break;
        }
        benchmark::DoNotOptimize(canvas.handle());
    }
}
BENCHMARK(BM_EllipsisLine)->Arg(1 << 10)->Arg(1 << 14)->Arg(1 << 18);

}  // namespace
