// Built once for each EPD_DISCARD_ choice below: a result the C++ layer marks [[nodiscard]]
// and the caller drops must not build (warnings of unused results are errors here), while
// the same calls with their results looked at must.
#include "epd2in13.hpp"

epd::Error probe([[maybe_unused]] epd::Panel &panel, [[maybe_unused]] const epd::Canvas &canvas,
                 [[maybe_unused]] epd::LoadedFont &font, [[maybe_unused]] const epd::LoadedFont &next)
{
#if defined(EPD_DISCARD_SHOW)
    panel.show(canvas);
#elif defined(EPD_DISCARD_SET_POLICY)
    panel.set_policy({});
#elif defined(EPD_DISCARD_LOAD_FONT)
    epd::load_font("font.ttf", 12);
#elif defined(EPD_DISCARD_SET_FALLBACK)
    font.set_fallback(next);
#else
    if (const epd::Error e = panel.show(canvas); e != epd::Error::None) return e;
    if (const epd::Error e = panel.set_policy({}); e != epd::Error::None) return e;
    if (const epd::LoadedFont loaded = epd::load_font("font.ttf", 12); !loaded) return loaded.error();
    if (const epd::Error e = font.set_fallback(next); e != epd::Error::None) return e;
#endif
    return epd::Error::None;
}
