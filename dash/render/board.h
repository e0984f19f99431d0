// All the widgets of a layout on the glass: draws a whole frame for a moment (the screen
// that shows then, each widget in its own box, a mark on those whose sources fail) and
// says which boxes of a frame differ from another's, and how.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <epd2in13.hpp>

#include "font_book.h"
#include "layout.h"
#include "value_store.h"
#include "widget.h"

namespace epd_dash {

// A box that differs: `red` when its red pixels changed (only a full refresh shows that).
struct ChangedBox {
    EpdRect box;
    bool red = false;
};

class Board {
public:
    // The widgets of `layout`; null with the errors (fonts, locales) when one cannot be made.
    static std::unique_ptr<Board> build(const Layout &layout, ValueStore &values, std::vector<LayoutError> &errors);

    // A white canvas of the glass's size in the layout's turn.
    epd::Canvas blank() const;
    // The frame at `now`: what each widget of the screen showing then draws.
    void draw(epd::Canvas &frame, const ValueStore &values, double now);
    // The next moment after `now` at which a frame would differ with no new value.
    double next_change(double now) const;
    // The widgets' boxes where `a` and `b` differ.
    std::vector<ChangedBox> differences(const epd::Canvas &a, const epd::Canvas &b) const;

    const std::vector<std::unique_ptr<Widget>> &widgets() const { return widgets_; }
    int screen() const { return screen_; }
    // Shows the screen of that index from now on, whatever the hour (-1: the playlist again).
    void force_screen(int screen) { forced_screen_ = screen; }

private:
    bool shows(size_t widget, int screen) const;
    void draw_mark(epd::Canvas &box, const Widget &w, const ValueStore &values, double now) const;

    Layout layout_;
    FontBook fonts_;
    std::vector<std::unique_ptr<Widget>> widgets_;
    std::vector<bool> on_some_screen_;
    int screen_ = -1;
    int forced_screen_ = -1;
};

// "3m", "2h", "4d": how long ago, as the marks show it.
std::string age_text(double seconds);

}  // namespace epd_dash
