/*
 * Carries out one command and gives back its exit status. run_dash loads the layout and builds the
 * board whatever the command, so the errors of both steps meet in one list and end in status 2
 * before show_once or run_loop is reached. A good layout then goes one of three ways: a line of
 * counts, a single frame through show_once, or the loop.
 */
#include "dash_app.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "board.h"
#include "dash_clock.h"
#include "dash_loop.h"
#include "frame_png.h"
#include "layout.h"
#include "source_runner.h"
#include "value_store.h"

namespace epd_dash {

namespace {

void print_errors(const std::string &file, const std::vector<LayoutError> &errors)
{
    for (const LayoutError &e : errors) {
        if (e.at.line > 0) {
            fprintf(stderr, "%s:%u:%u: %s\n", file.c_str(), e.at.line, e.at.column, e.message.c_str());
        } else {
            fprintf(stderr, "%s: %s\n", file.c_str(), e.message.c_str());
        }
    }
}

int show_once(const DashOptions &options, Board &board, ValueStore &values, SourceRunner &sources)
{
    DashClock clock(DashClock::virtual_requested(), options.start);
    // Fetching has to come before drawing, because the board draws from values.
    sources.fetch_all(clock);
    epd::Canvas frame = board.blank();
    board.draw(frame, values, clock.now());
    if (!options.out.empty()) {
        std::string why;
        if (!write_frame_png(frame, options.out, why)) {
            fprintf(stderr, "epd_dash: %s\n", why.c_str());
            return 1;
        }
        return 0;
    }
    // The panel is opened only when no PNG was asked for, so --out works with none attached.
    epd::Panel panel;
    const epd::Error e = panel ? panel.show(frame, epd::Refresh::Full) : panel.error();
    if (e != epd::Error::None) {
        fprintf(stderr, "epd_dash: %s\n", epd::describe(e));
        return 1;
    }
    return 0;
}

}  // namespace

int run_dash(const DashOptions &options)
{
    std::vector<LayoutError> errors;
    std::optional<Layout> layout = load_layout_file(options.layout, errors);
    ValueStore values;
    std::unique_ptr<Board> board;
    if (layout) board = Board::build(*layout, values, errors);
    if (!board) {
        print_errors(options.layout, errors);
        return 2;
    }
    if (options.check) {
        printf("%s: ok: %zu sources, %zu widgets, %zu screens\n", options.layout.c_str(), layout->sources.size(),
               layout->widgets.size(), layout->screens.size());
        return 0;
    }
    if (options.once) {
        SourceRunner sources(*layout, values, stderr);
        return show_once(options, *board, values, sources);
    }
    // Only the options go on: the layout and board built here serve as a check before the loop
    // starts.
    return run_loop(options);
}

}  // namespace epd_dash
