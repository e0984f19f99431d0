// The dashboard's work for one update of the guide's kitchen layout (ten widgets), as the
// run loop does it once a minute: a new value taken, the frame drawn, the boxes that differ
// from the glass found. bench/dash_pillow.py holds it against Pillow drawing the same.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "board.h"
#include "dash_clock.h"
#include "layout.h"
#include "source_runner.h"
#include "value_store.h"

namespace {

void BM_DashKitchenUpdate(benchmark::State &state)
{
    std::vector<epd_dash::LayoutError> errors;
    std::optional<epd_dash::Layout> layout = epd_dash::load_layout_file(EPD_SOURCE_DIR "/examples/dash/kitchen.toml", errors);
    epd_dash::ValueStore values;
    std::unique_ptr<epd_dash::Board> board = layout ? epd_dash::Board::build(*layout, values, errors) : nullptr;
    if (!board) {
        state.SkipWithError("the kitchen layout did not load");
        return;
    }
    epd_dash::SourceRunner sources(*layout, values, nullptr);
    epd_dash::DashClock clock(false, 1799049600.0);  // 2027-01-04 08:00 UTC
    sources.fetch_all(clock);
    epd::Canvas glass = board->blank();
    board->draw(glass, values, clock.now());
    double temp = 20;
    double now = clock.now();
    size_t changed = 0;
    for (auto _ : state) {
        temp = temp >= 25 ? 20 : temp + 0.1;
        now += 60;
        epd_dash::Value v;
        v.kind = epd_dash::ValueKind::Json;
        v.json = epd_dash::Json::object({{"temp", temp}, {"humidity", 48}});
        values.set("room", std::move(v), now);
        epd::Canvas frame = board->blank();
        board->draw(frame, values, now);
        changed += board->differences(glass, frame).size();
        glass = frame;
        benchmark::DoNotOptimize(glass.handle());
    }
    state.counters["boxes"] = benchmark::Counter(double(changed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DashKitchenUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
