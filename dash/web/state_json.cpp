/*
 * Builds the JSON text that the page's script polls: the glass's size, scale and version, then the
 * widgets' boxes, then the sources. Layout gives the order and the names, while the ValueStore
 * gives each source's state. The keys written here are the ones the script in kPage reads, so the
 * two must change together.
 */
#include "web_snapshot.h"

#include <algorithm>
#include <cstdio>

#include "dashboard.h"
#include "json_text.h"

namespace epd_dash {

namespace {

const char *kind_name(ValueKind k)
{
    return k == ValueKind::Text ? "text" : k == ValueKind::Json  ? "json"
                                       : k == ValueKind::Picture ? "picture"
                                                                 : "none";
}

// Indexed by the enum's number, so the names must stand in the order of WidgetType.
const char *type_name(WidgetType t)
{
    static const char *names[] = {"text", "clock", "value", "bar", "chart", "picture", "qr", "rule", "calendar", "agenda"};
    return names[int(t)];
}

// A short preview for the table: at most 200 bytes, with "..." added to cut JSON only. A picture
// is given by its size, and a source without a value as empty text.
std::string shown_value(const SourceState &s)
{
    if (s.value.kind == ValueKind::Text) return s.value.text.substr(0, 200);
    if (s.value.kind == ValueKind::Json) {
        std::string j = s.value.json.dump();
        return j.size() > 200 ? j.substr(0, 200) + "..." : j;
    }
    if (s.value.kind == ValueKind::Picture) return std::to_string(s.value.picture->size()) + " bytes of picture";
    return "";
}

}  // namespace

std::string state_json(const Dashboard &d, double now, uint64_t version)
{
    const Layout &layout = d.layout();
    std::string out = "{\"version\":" + std::to_string(version) + ",\"width\":" + std::to_string(layout.width()) +
                      ",\"height\":" + std::to_string(layout.height()) + ",\"scale\":" + std::to_string(kGlassScale) +
                      ",\"screen\":" + std::to_string(d.screen()) + ",\"widgets\":[";
    for (size_t i = 0; i < layout.widgets.size(); i++) {
        const WidgetSpec &w = layout.widgets[i];
        out += std::string(i ? "," : "") + "{\"type\":\"" + type_name(w.type) + "\",\"name\":" +
               epd_image::json_string(w.name) + ",\"x\":" + std::to_string(w.x) + ",\"y\":" + std::to_string(w.y) +
               ",\"width\":" + std::to_string(w.width) + ",\"height\":" + std::to_string(w.height) + "}";
    }
    out += "],\"sources\":[";
    bool first = true;
    for (const SourceSpec &spec : layout.sources) {
        const SourceState *s = d.values().state(spec.name);
        // A source the store does not know is left out. The comma therefore hangs on `first` and
        // not on the index, as it can for the widgets.
        if (!s) continue;
        char age[32] = "null";
        // Whole seconds, and never below 0 if the clock stepped back: taken at 40 and asked at
        // 100.4 gives 60. A source never read keeps null, which the page shows as "never".
        if (s->good_at >= 0) snprintf(age, sizeof age, "%.0f", std::max(0.0, now - s->good_at));
        out += std::string(first ? "" : ",") + "{\"name\":" + epd_image::json_string(spec.name) + ",\"kind\":\"" +
               kind_name(s->value.kind) + "\",\"value\":" + epd_image::json_string(shown_value(*s)) + ",\"age\":" + age +
               ",\"failing\":" + (s->failing ? "true" : "false") + ",\"failures\":" + std::to_string(s->failures) +
               ",\"error\":" + epd_image::json_string(s->error) + "}";
        first = false;
    }
    return out + "]}";
}

}  // namespace epd_dash
