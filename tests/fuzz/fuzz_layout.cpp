// Fuzzes the dashboard's layout loader with any bytes as a layout file: it either loads or
// says why not, each error with a message, and never crashes. A layout that loads holds
// together: its widgets lie on the glass, every value they show names one of its sources.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "layout.h"

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "layout fuzz: %s\n", what);
    std::abort();
}

void check(const epd_dash::Layout &layout)
{
    std::set<std::string> sources;
    for (const epd_dash::SourceSpec &s : layout.sources) sources.insert(s.name);
    for (const epd_dash::WidgetSpec &w : layout.widgets) {
        if (w.x < 0 || w.y < 0 || w.width <= 0 || w.height <= 0 || w.x + w.width > layout.width() ||
            w.y + w.height > layout.height()) {
            fail("a widget that loaded lies off the glass");
        }
        if (w.value && sources.count(w.value->source) == 0) fail("a widget shows a source the layout lacks");
        for (const epd_dash::TemplatePart &p : w.text.parts) {
            if (p.is_field && sources.count(p.field.source) == 0) fail("a template names a source the layout lacks");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<epd_dash::LayoutError> errors;
    const std::string text(reinterpret_cast<const char *>(data), size);
    const auto layout = epd_dash::load_layout_text(text, "fuzz.toml", errors);
    if (layout) {
        if (!errors.empty()) fail("a layout loaded with errors");
        check(*layout);
    } else {
        if (errors.empty()) fail("a layout was refused without a reason");
        for (const epd_dash::LayoutError &e : errors) {
            if (e.message.empty()) fail("an error without a message");
        }
    }
    return 0;
}
