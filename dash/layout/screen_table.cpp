/*
 * Turns one screen table into a ScreenSpec, with times of day as minutes since midnight. A screen
 * is shown between two times or for some minutes in turn, and a table that gives neither is an
 * error. Both times must be readable before either is stored, so they are set together or stay -1.
 */
#include "layout_tables.h"

#include <cstdio>

#include "table_reader.h"

namespace epd_dash {

namespace {

std::optional<int32_t> read_minute_of_day(TableReader &r, const std::string &key)
{
    const std::optional<std::string> text = r.string(key);
    if (!text) return std::nullopt;
    unsigned h = 0, m = 0;
    char extra = 0;
    // The %c catches a trailing character: 7:30x has five characters but fills three fields and is
    // refused. 07:30 gives 450; 24:00 gives 1440, so a screen can last until the day's end.
    if (text->size() != 5 || sscanf(text->c_str(), "%2u:%2u%c", &h, &m, &extra) != 2 || h > 24 || m > 59 ||
        (h == 24 && m != 0)) {
        r.error(r.place(key), "'" + key + "' must be a time of day hh:mm, not '" + *text + "'");
        return std::nullopt;
    }
    return int32_t(h * 60 + m);
}

}  // namespace

void read_screen(const toml::table &table, size_t index, Layout &layout, std::vector<LayoutError> &errors)
{
    ScreenSpec s;
    s.at = place_of(table);
    TableReader r(table, "screen " + std::to_string(index + 1), errors);
    if (auto v = r.string("name")) s.name = *v;
    if (s.name.empty()) s.name = "screen " + std::to_string(index + 1);
    if (auto v = r.strings("widgets")) s.widgets = *v;
    const auto from = read_minute_of_day(r, "from");
    const auto until = read_minute_of_day(r, "until");
    // Asks for presence, not for a parsed value, so a mistyped time does not also count as a
    // missing one.
    if (r.has("from") != r.has("until")) {
        r.error(r.place(), "a timed screen needs both 'from' and 'until'");
    }
    if (from && until) {
        s.from_minute = *from;
        s.until_minute = *until;
    }
    if (auto v = r.integer("minutes", 1, 24 * 60)) s.minutes = uint32_t(*v);
    if (!r.has("from") && !r.has("until") && s.minutes == 0) {
        r.error(r.place(), "a screen shows 'from' a time 'until' another, or for 'minutes' in turn with others");
    }
    r.finish();
    layout.screens.push_back(s);
}

}  // namespace epd_dash
