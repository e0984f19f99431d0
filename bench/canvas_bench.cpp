// One canvas drawn onto another of the panel's size (bench/canvas_pillow.py holds it against
// Pillow's paste): the source in the target's turn, and turned the other way round.
#include <benchmark/benchmark.h>

#include "epd_core.h"

namespace {

// A source with something on every row of both planes, so that no plane row is all white.
void pattern(EpdCanvas *canvas)
{
    for (int32_t y = 0; y < epd_canvas_height(canvas); y++) {
        epd_canvas_line(canvas, 0, y, y % epd_canvas_width(canvas), y, y % 3 ? EPD_BLACK : EPD_RED, 1, 0);
    }
}

// Arguments: the source's turn, then whether its white covers (opaque).
void BM_CanvasOntoCanvas(benchmark::State &state)
{
    EpdCanvas *target = nullptr, *source = nullptr;
    if (epd_canvas_new(250, 122, EPD_LANDSCAPE, &target) != EPD_OK ||
        epd_canvas_new(250, 122, EpdRotation(state.range(0)), &source) != EPD_OK) {
        state.SkipWithError("the canvases could not be made");
        epd_canvas_free(target);
        return;
    }
    pattern(source);
    const int opaque = int(state.range(1));
    for (auto _ : state) {
        if (epd_canvas_draw(target, 0, 0, source, opaque) != EPD_OK) {
            state.SkipWithError("the canvas was not drawn");
            break;
        }
        benchmark::DoNotOptimize(epd_canvas_bw(target));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 250 * 122);
    epd_canvas_free(source);
    epd_canvas_free(target);
}
BENCHMARK(BM_CanvasOntoCanvas)->ArgsProduct({{EPD_LANDSCAPE, EPD_LANDSCAPE_FLIPPED}, {1, 0}});

}  // namespace
