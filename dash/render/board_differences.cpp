// Which widgets' boxes differ between two frames, and whether their red changed: what the
// refresh planner sends, box by box.
#include <algorithm>

#include "board.h"

namespace epd_dash {

std::vector<ChangedBox> Board::differences(const epd::Canvas &a, const epd::Canvas &b) const
{
    std::vector<ChangedBox> out;
    for (const auto &w : widgets_) {
        const WidgetSpec &s = w->spec();
        ChangedBox c{EpdRect{s.x, s.y, s.width, s.height}, false};
        bool differs = false;
        for (int32_t y = s.y; y < s.y + s.height; y++) {
            for (int32_t x = s.x; x < s.x + s.width; x++) {
                const auto pa = a.at(x, y), pb = b.at(x, y);
                if (pa == pb) continue;
                differs = true;
                if (pa == epd::Colour::Red || pb == epd::Colour::Red) c.red = true;
            }
        }
        // Widgets of different screens may share a box: it goes out once.
        if (!differs) continue;
        auto same = std::find_if(out.begin(), out.end(), [&](const ChangedBox &o) {
            return o.box.x == c.box.x && o.box.y == c.box.y && o.box.width == c.box.width && o.box.height == c.box.height;
        });
        if (same == out.end()) {
            out.push_back(c);
        } else {
            same->red = same->red || c.red;
        }
    }
    return out;
}

}  // namespace epd_dash
