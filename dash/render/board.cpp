/*
 * Builds the widgets of a layout and draws them as one frame. Drawing picks the screen, gives each
 * visible widget a canvas of its own, adds the failure mark and copies the box to its place. The
 * chosen screen is remembered, and the search for the next change relies on it, so draw before
 * asking when to draw again.
 */
#include "board.h"

#include <algorithm>
#include <cmath>

#include "screens.h"

namespace epd_dash {

std::string age_text(double seconds)
{
    const long long s = seconds < 0 ? 0 : (long long)seconds;
    // Rounds down: 3599 seconds give '59m', 90000 give '25h', and days begin at 48 hours with
    // '2d'. A negative age, as after a clock set back, counts as zero.
    if (s < 3600) return std::to_string(s / 60) + "m";
    if (s < 48 * 3600) return std::to_string(s / 3600) + "h";
    return std::to_string(s / 86400) + "d";
}

std::unique_ptr<Board> Board::build(const Layout &layout, ValueStore &values, std::vector<LayoutError> &errors)
{
    auto board = std::unique_ptr<Board>(new Board());
    board->layout_ = layout;
    for (const SourceSpec &s : layout.sources) values.declare(s.name);
    for (const WidgetSpec &spec : layout.widgets) {
        std::string why;
        std::unique_ptr<Widget> w = make_widget(spec, board->fonts_, values, why);
        if (!w) {
            errors.push_back({spec.at, "widget at " + std::to_string(spec.x) + "," + std::to_string(spec.y) + ": " + why});
            continue;
        }
        bool named = false;
        for (const ScreenSpec &s : layout.screens) {
            named = named || std::find(s.widgets.begin(), s.widgets.end(), spec.name) != s.widgets.end();
        }
        // Pushed together with the widget, and only for one that was made, so an index means the
        // same widget in both lists.
        board->on_some_screen_.push_back(named && !spec.name.empty());
        board->widgets_.push_back(std::move(w));
    }
    // Reached after all widgets were tried, so the errors of several come back together. An error
    // already in the list on entry also yields null.
    if (!errors.empty()) return nullptr;
    return board;
}

epd::Canvas Board::blank() const
{
    return epd::Canvas(static_cast<epd::Rotation>(layout_.panel.rotation));
}

bool Board::shows(size_t widget, int screen) const
{
    // A widget that no screen names belongs to every screen. The others need a valid index into
    // the layout's screens, and with -1 they stay hidden.
    if (!on_some_screen_[widget]) return true;
    if (screen < 0) return false;
    const std::vector<std::string> &names = layout_.screens[size_t(screen)].widgets;
    return std::find(names.begin(), names.end(), widgets_[widget]->spec().name) != names.end();
}

void Board::draw_mark(epd::Canvas &box, const Widget &w, const ValueStore &values, double now) const
{
    std::string mark;
    for (const std::string &name : w.sources()) {
        const SourceState *s = values.state(name);
        if (!s || !s->failing) continue;
        // The first failing source decides the mark: '!' if it never had a good value, '!5m' if
        // the last one came 300 seconds ago.
        mark = s->good_at < 0 ? "!" : "!" + age_text(now - s->good_at);
        break;
    }
    if (mark.empty() && !w.problem().empty()) mark = "!";
    if (mark.empty()) return;
    // Small, in the box's top-right corner, white on black: visible on any widget.
    const epd::Font &font = epd::font8;
    const int32_t width = epd::Canvas::text_width(mark, font) + 2;
    // Keeps the mark's start inside a box narrower than its text.
    const int32_t x = std::max(0, w.spec().width - width);
    box.rectangle(x, 0, w.spec().width - 1, std::min(9, w.spec().height - 1), epd::Colour::Black, epd::Fill::Solid);
    box.text(x + 1, 1, mark, font, epd::Colour::White);
}

void Board::draw(epd::Canvas &frame, const ValueStore &values, double now)
{
    screen_ = forced_screen_ >= 0 ? forced_screen_ : active_screen(layout_.screens, now);
    frame.clear(epd::Colour::White);
    const DrawContext context{values, now};
    for (size_t i = 0; i < widgets_.size(); i++) {
        if (!shows(i, screen_)) continue;
        Widget &w = *widgets_[i];
        const WidgetSpec &s = w.spec();
        epd::Canvas box(s.width, s.height, epd::Rotation::Portrait);
        box.clear(colour_of(s.background));
        w.draw(box, context);
        // Comes after the widget's own drawing, which would otherwise paint over the mark.
        draw_mark(box, w, values, now);
        frame.draw(s.x, s.y, box, true);
    }
}

double Board::next_change(double now) const
{
    double next = INFINITY;
    for (size_t i = 0; i < widgets_.size(); i++) {
        // A moment already past would wake the loop again at once, for ever.
        const double change = widgets_[i]->next_change(now);
        if (shows(i, screen_) && change > now) next = std::min(next, change);
    }
    // Screens may switch at a whole minute, so that is the latest wake-up: at 125 it is 180, and
    // at exactly 120 also 180, never the present moment. Without screens or coming changes the
    // result stays infinite.
    if (!layout_.screens.empty()) next = std::min(next, (std::floor(now / 60) + 1) * 60);
    return next;
}

}  // namespace epd_dash
