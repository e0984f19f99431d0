// Lines of loaded fonts: shaped, cut to their box at a grapheme boundary (with an ellipsis
// when asked), aligned, wrapped at break opportunities, and drawn glyph by glyph.
#include "epd_text_layout.h"

#include "epd_canvas_internal.h"
#include "epd_unicode.h"

namespace epd_text {

namespace {

// The most bytes of a text that are laid out: far more than a canvas of 4096 pixels a side
// can show. The rest counts as cut.
constexpr uint32_t kMostBytes = 1u << 20;

// Points shaped at first to tell where a line ends: a few words. It grows with the lines.
constexpr uint32_t kFirstWindow = 64;

// One call's view of the font: its chain and its working memory.
struct Layout {
    LoadedFont &font;
    FontFace *chain[kMostFaces];
    uint32_t faces;
    uint32_t count;  // code points decoded
    uint32_t bytes;  // bytes they take
    bool truncated;  // the text was longer than is laid out
    uint32_t ellipsis[3];
    uint32_t ellipsis_length;
    uint32_t window = kFirstWindow;  // points a stretch of wrapped lines is shaped over
    uint32_t stretch_from = 0;       // the stretch last shaped: points [from, to) of the
    uint32_t stretch_to = 0;         // paragraph that ends at stretch_paragraph
    uint32_t stretch_paragraph = 0;

    explicit Layout(const EpdFont *f) : font(*f->loaded), faces(0), count(0), bytes(0), truncated(false)
    {
        for (const EpdFont *k = f; k != nullptr && k->loaded != nullptr && faces < kMostFaces;
             k = k->loaded->fallback) {
            chain[faces++] = k->loaded->face;
        }
        bool has = false;
        for (uint32_t i = 0; i < faces && !has; i++) has = chain[i]->has(kEllipsis);
        ellipsis_length = has ? 1 : 3;
        for (uint32_t i = 0; i < 3; i++) ellipsis[i] = has ? kEllipsis : '.';
    }

    FontFace &primary() { return *chain[0]; }
    const uint32_t *points() const { return font.points.data(); }
    const uint32_t *offsets() const { return font.offsets.data(); }
    uint32_t offset(uint32_t i) const { return i < count ? font.offsets[i] : bytes; }
};

int decode(Layout &l, const char *text, uint32_t length)
{
    uint32_t bytes = length;
    if (bytes > kMostBytes) {
        bytes = kMostBytes;
        while (bytes > 0 && ((uint8_t)text[bytes] & 0xC0) == 0x80) bytes--;  // a whole character
        l.truncated = true;
    }
    if (!l.font.points.reserve(bytes + 1) || !l.font.offsets.reserve(bytes + 1)) {
        return EPD_E_NO_MEMORY;
    }
    l.count = decode_utf8(text, bytes, l.font.points.data(), l.font.offsets.data());
    l.bytes = bytes;
    return EPD_OK;
}

bool shape(Layout &l, const uint32_t *points, const uint32_t *offsets, uint32_t n, Direction d)
{
    return l.font.shaper.shape(l.chain, l.faces, points, offsets, n, d);
}

// Points [a, b) shaped; with an ellipsis after them when `ellipsis`.
int shape_range(Layout &l, uint32_t a, uint32_t b, bool ellipsis, Direction d)
{
    if (!ellipsis) {
        return shape(l, l.points() + a, l.offsets() + a, b - a, d) ? EPD_OK : EPD_E_NO_MEMORY;
    }
    const uint32_t n = b - a + l.ellipsis_length;
    if (!l.font.cut_points.reserve(n) || !l.font.cut_offsets.reserve(n)) {
        return EPD_E_NO_MEMORY;
    }
    for (uint32_t i = a; i < b; i++) {
        l.font.cut_points[i - a] = l.points()[i];
        l.font.cut_offsets[i - a] = l.offsets()[i];
    }
    for (uint32_t k = 0; k < l.ellipsis_length; k++) {
        l.font.cut_points[b - a + k] = l.ellipsis[k];
        l.font.cut_offsets[b - a + k] = l.offset(b);
    }
    return shape(l, l.font.cut_points.data(), l.font.cut_offsets.data(), n, d) ? EPD_OK
                                                                               : EPD_E_NO_MEMORY;
}

int32_t shaped_width(const Layout &l)
{
    return pixels(l.font.shaper.advance());
}

// The end of points [a, b) without the spaces a break leaves at its end.
uint32_t trimmed(const Layout &l, uint32_t a, uint32_t b)
{
    while (b > a && breaking_space(l.points()[b - 1])) b--;
    return b;
}

// Whether points [a, b) (trimmed), with an ellipsis when asked, are at most `width` wide.
// Leaves them shaped.
int fits(Layout &l, uint32_t a, uint32_t b, bool ellipsis, Direction d, int32_t width, bool *yes)
{
    const int e = shape_range(l, a, trimmed(l, a, b), ellipsis, d);
    *yes = e == EPD_OK && shaped_width(l) <= width;
    return e;
}

// The furthest grapheme boundary g in (a, b] whose points [a, g) fit `width` (with an
// ellipsis when asked); a when none does.
int longest_fitting(Layout &l, uint32_t a, uint32_t b, bool ellipsis, Direction d, int32_t width,
                    uint32_t *end)
{
    // Searched by halves over code point positions, each probe moved on to the next
    // grapheme boundary: widths grow with the text.
    uint32_t good = a, lo = a + 1, hi = b;
    while (lo <= hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        uint32_t g = mid;
        while (g < b && !grapheme_boundary(l.points(), l.count, g)) g++;
        bool yes = false;
        const int e = fits(l, a, g, ellipsis, d, width, &yes);
        if (e != EPD_OK) {
            return e;
        }
        if (yes) {
            good = g;
            lo = g + 1;
        } else {
            hi = mid - 1;
        }
    }
    *end = good;
    return EPD_OK;
}

// Points [a, b) of the paragraph ending at `paragraph` shaped as one stretch, and the
// advance before each of its points kept: how wide any part of it is, without shaping that
// part again. Exact where HarfBuzz shapes the part as it shaped the stretch, which is nearly
// always; what is acted on is checked by shaping the line itself.
int shape_stretch(Layout &l, uint32_t a, uint32_t b, uint32_t paragraph, Direction d)
{
    l.stretch_to = 0;
    const int e = shape_range(l, a, b, false, d);
    if (e != EPD_OK) {
        return e;
    }
    const uint32_t n = b - a;
    if (!l.font.advances.reserve(n + 1)) {
        return EPD_E_NO_MEMORY;
    }
    int64_t *before = l.font.advances.data();
    for (uint32_t i = 0; i <= n; i++) before[i] = 0;
    const Shaper &s = l.font.shaper;
    for (uint32_t g = 0; g < s.glyph_count(); g++) {
        before[s.glyphs()[g].point + 1] += s.glyphs()[g].advance;
    }
    for (uint32_t i = 0; i < n; i++) before[i + 1] += before[i];
    l.stretch_from = a;
    l.stretch_to = b;
    l.stretch_paragraph = paragraph;
    return EPD_OK;
}

// The width of points [a, c) of the stretch, as estimated.
int32_t estimated_width(const Layout &l, uint32_t a, uint32_t c)
{
    const int64_t *before = l.font.advances.data();
    return pixels(before[c - l.stretch_from] - before[a - l.stretch_from]);
}

bool line_break_at(const Layout &l, uint32_t c, uint32_t end)
{
    return c == end || break_opportunity(l.points(), l.count, c);
}

// Where a wrapped line from `pos` in a paragraph ending at `end` breaks: `best`, the last
// break whose text (spaces at its end left out) fits `width` (pos when none does), and
// `limit`, a point whose text does not fit (end when all of it does), which bounds a cut
// inside a word. A line's text only grows with each word added, so the last break that
// fits is the one a search from break to break would stop at; it is found from estimates
// of a stretch shaped once, then checked by shaping the line, so that a line costs a few
// times its own length however wide the box. When best lies past pos, the line is left
// shaped from pos to best, as it is drawn.
int line_end(Layout &l, uint32_t pos, uint32_t end, Direction d, int32_t width, uint32_t *best,
             uint32_t *limit)
{
    uint32_t guess = pos, over = end;  // over: the first point past which nothing fits
    bool bounded = false;
    // The stretch shaped for the lines before serves this one too while it reaches.
    bool reshape = l.stretch_paragraph != end || pos < l.stretch_from || pos >= l.stretch_to;
    for (;;) {
        if (reshape) {
            const uint32_t stop = end - pos > l.window ? pos + l.window : end;
            const int e = shape_stretch(l, pos, stop, end, d);
            if (e != EPD_OK) {
                return e;
            }
        }
        const uint32_t stop = l.stretch_to;
        guess = pos;
        for (uint32_t c = pos + 1; c <= stop && !bounded; c++) {
            if (line_break_at(l, c, end)) {
                if (estimated_width(l, pos, trimmed(l, pos, c)) <= width) {
                    guess = c;
                } else {
                    over = c, bounded = true;
                }
            } else if (!breaking_space(l.points()[c - 1]) && estimated_width(l, pos, c) > width &&
                       grapheme_boundary(l.points(), l.count, c)) {
                over = c, bounded = true;  // inside a word already too wide
            }
        }
        if (bounded || stop == end) {
            break;
        }
        if (reshape) {
            l.window = l.window < kMostBytes ? 2 * l.window : l.window;
        }
        reshape = true;
    }
    // The next stretch reaches a few lines like this one.
    const uint32_t reach = (bounded ? over : guess) - pos;
    l.window = 4 * reach + 16 > kFirstWindow ? 4 * reach + 16 : kFirstWindow;

    // The estimate checked: on while the next break fits, then back while this one does
    // not, which leaves the line shaped as it is drawn.
    bool yes = false;
    uint32_t b = guess;
    for (;;) {
        if (b == end) {
            *limit = end;  // all of the paragraph fits
            break;
        }
        // The next break, or the point inside a word estimated too wide if it comes first.
        uint32_t n = b + 1;
        while (n < over && !line_break_at(l, n, end)) n++;
        const int e = fits(l, pos, n, false, d, width, &yes);
        if (e != EPD_OK) return e;
        if (!yes) {
            *limit = n;
            break;
        }
        if (line_break_at(l, n, end)) {
            b = n;
        }
        if (n == over) {
            over = end;  // the estimate fell short: no bound before the paragraph's end
        }
    }
    while (b > pos) {
        const int e = fits(l, pos, b, false, d, width, &yes);
        if (e != EPD_OK) return e;
        if (yes) break;
        do b--;
        while (b > pos && !line_break_at(l, b, end));
    }
    *best = b;
    return EPD_OK;
}

// The furthest grapheme boundary g in (a, limit] whose points [a, g) fit (with an ellipsis
// when asked), where the text to `limit` is known not to fit without one; a when none does.
// Looked for first at the few boundaries just short of the limit, where it nearly always
// is, then by halves over the rest.
int last_fitting(Layout &l, uint32_t a, uint32_t limit, bool ellipsis, Direction d, int32_t width,
                 uint32_t *end)
{
    constexpr int kNearTries = 4;
    uint32_t g = limit;
    for (int tries = 0; tries < kNearTries && g > a; tries++) {
        do g--;
        while (g > a && !grapheme_boundary(l.points(), l.count, g));
        if (g == a) {
            break;
        }
        bool yes = false;
        const int e = fits(l, a, g, ellipsis, d, width, &yes);
        if (e != EPD_OK) {
            return e;
        }
        if (yes) {
            *end = g;
            return EPD_OK;
        }
    }
    if (g == a) {
        *end = a;
        return EPD_OK;
    }
    return longest_fitting(l, a, g, ellipsis, d, width, end);
}

// The box of a glyph's set bits: columns [c0, c1) and rows [r0, r1); false when blank.
bool ink_of(const GlyphBitmap &g, uint32_t *c0, uint32_t *c1, uint32_t *r0, uint32_t *r1)
{
    bool any = false;
    *c0 = g.width, *c1 = 0, *r0 = g.rows, *r1 = 0;
    for (uint32_t r = 0; r < g.rows; r++) {
        const uint8_t *row = g.bits + (size_t)r * g.pitch;
        for (uint32_t k = 0; k < g.pitch; k++) {
            if (row[k] == 0) {
                continue;
            }
            any = true;
            const uint32_t first = k * 8 + (uint32_t)__builtin_clz((uint32_t)row[k]) - 24;
            const uint32_t last = k * 8 + 7 - (uint32_t)__builtin_ctz((uint32_t)row[k]);
            *c0 = first < *c0 ? first : *c0;
            *c1 = last + 1 > *c1 ? last + 1 : *c1;
            *r0 = r < *r0 ? r : *r0;
            *r1 = r + 1;
        }
    }
    return any;
}

bool bitmap_of(const ShapedGlyph &g, GlyphBitmap *bm)
{
    if (g.box) {
        *bm = g.face->box();
        return true;
    }
    return g.face->glyph(g.index, bm);
}

// Where Pillow puts a line's glyphs against where their pen puts them. It sizes and places
// a line by its glyphs' pixel boxes but sets the glyphs in it against their rendered
// bitmaps, which the monochrome rasteriser rounds where the box rounds outwards: when the
// highest box reaches a row above the highest bitmap the whole line sits that much higher,
// and when the leftmost box (left of the pen's start) reaches a column beyond the leftmost
// bitmap, that much further left. Glyphs [first, end) are one font's part of a line, as
// one call of Pillow's would draw it.
void pillow_shift(const Shaper &s, uint32_t first, uint32_t end, int64_t *dx, int64_t *dy)
{
    int64_t box_top = 0, bitmap_top = 0, box_left = 0, bitmap_left = 0;
    const int64_t start = s.glyphs()[first].pen;
    for (uint32_t i = first; i < end; i++) {
        const ShapedGlyph &g = s.glyphs()[i];
        GlyphBitmap bm;
        if (!bitmap_of(g, &bm)) {
            continue;
        }
        const int64_t px = pixels(g.x - start), py = pixels(g.y);
        box_top = bm.box_top + py > box_top ? bm.box_top + py : box_top;
        bitmap_top = bm.top + py > bitmap_top ? bm.top + py : bitmap_top;
        box_left = bm.box_left + px < box_left ? bm.box_left + px : box_left;
        bitmap_left = bm.left + px < bitmap_left ? bm.left + px : bitmap_left;
    }
    *dx = box_left - bitmap_left;
    *dy = bitmap_top - box_top;
}

// The glyphs after `first` in the same font: one part of the line.
uint32_t part_end(const Shaper &s, uint32_t first)
{
    uint32_t end = first + 1;
    while (end < s.glyph_count() && s.glyphs()[end].face == s.glyphs()[first].face) end++;
    return end;
}

// Each inked glyph of the shaped line with its bitmap's top-left, the pen starting at
// (x, baseline): a line laid out with Pillow, font by font, lands the same.
template <typename Visit>
void each_glyph(const Shaper &s, int64_t x, int64_t baseline, Visit visit)
{
    for (uint32_t first = 0; first < s.glyph_count();) {
        const uint32_t end = part_end(s, first);
        int64_t dx, dy;
        pillow_shift(s, first, end, &dx, &dy);
        for (uint32_t i = first; i < end; i++) {
            const ShapedGlyph &g = s.glyphs()[i];
            GlyphBitmap bm;
            if (bitmap_of(g, &bm) && bm.inked) {
                visit(bm, x + dx + pixels(g.x) + bm.left, baseline + dy - (pixels(g.y) + bm.top));
            }
        }
        first = end;
    }
}

// The shaped line drawn with its pen starting at (x, baseline).
void draw_shaped(const Layout &l, const TextTarget &t, int64_t x, int64_t baseline)
{
    each_glyph(l.font.shaper, x, baseline, [&](const GlyphBitmap &bm, int64_t gx, int64_t gy) {
        epd_paint::bits(*t.paint, gx, gy, bm.bits, bm.pitch, bm.width, bm.rows, t.ink);
    });
}

// The line's background: its advance across, a line high.
void fill_background(const Layout &l, const TextTarget &t, int64_t x, int64_t y, int32_t width)
{
    const int32_t height = l.chain[0]->line_height();
    if (width > 0 && height > 0) {
        epd_paint::fill_box(*t.paint, x, y, x + width - 1, y + height - 1, t.background);
    }
}

// Draws what is shaped as a line at the top-left (x, y), aligned in `box_width` (below
// zero: no box), and adds it to the result.
void put_line(Layout &l, const TextTarget &t, int64_t x, int64_t y, int32_t box_width,
              EpdAlign align, EpdTextResult *r)
{
    const int32_t width = shaped_width(l);
    if (box_width >= 0 && width < box_width) {
        const int32_t spare = box_width - width;
        x += align == EPD_ALIGN_CENTRE ? spare / 2 : align == EPD_ALIGN_RIGHT ? spare
                                                                              : 0;
    }
    if (t.paint != nullptr) {
        if (t.has_background) {
            fill_background(l, t, x, y, width);
        }
        draw_shaped(l, t, x, y + l.chain[0]->ascender());
    }
    r->width = width > r->width ? width : r->width;
    r->lines++;
    r->missing += (int32_t)l.font.shaper.missing();
}

int one_line(Layout &l, const TextTarget &t, const TextBox &box, EpdTextResult *r)
{
    int32_t width = box.width;
    if (width < 0 && box.ellipsis) {
        width = t.paint->width - box.x;  // the canvas's edge is the box
        width = width < 0 ? 0 : width;
    }
    bool cut = false;
    uint32_t limit = l.count;  // a point whose text does not fit, when cut
    int e = EPD_OK;
    if (width >= 0) {
        // Told by beginnings of the text twice as long each time: a long text cut short
        // costs about what is shown.
        for (uint32_t n = kFirstWindow; n < l.count && !cut; n *= 2) {
            uint32_t g = n;
            while (g < l.count && !grapheme_boundary(l.points(), l.count, g)) g++;
            if (g == l.count) {
                break;
            }
            bool yes = false;
            e = fits(l, 0, g, false, Direction::Auto, width, &yes);
            if (e != EPD_OK) {
                return e;
            }
            cut = !yes;
            limit = g;
        }
    }
    if (!cut) {
        limit = l.count;
        e = shape_range(l, 0, l.count, false, Direction::Auto);
        if (e != EPD_OK) {
            return e;
        }
        cut = width >= 0 && shaped_width(l) > width;
    }
    uint32_t end = l.count;
    if (cut) {
        // Cut by the spaces at its end alone, the whole text may be where the cut falls.
        e = limit == l.count ? longest_fitting(l, 0, limit, box.ellipsis, Direction::Auto, width, &end)
                             : last_fitting(l, 0, limit, box.ellipsis, Direction::Auto, width, &end);
        if (e == EPD_OK) {
            bool yes = false;
            e = fits(l, 0, end, box.ellipsis, Direction::Auto, width, &yes);
            if (e == EPD_OK && !yes) {
                e = shape_range(l, 0, 0, false, Direction::Auto);  // not even the ellipsis fits
            }
        }
        if (e != EPD_OK) {
            return e;
        }
    }
    if (l.count > 0) {
        put_line(l, t, box.x, box.y, box.width, box.align, r);
    }
    if (!cut && box.width < 0 && t.paint != nullptr) {
        // No box: what runs past the canvas's edge is cut.
        cut = box.x < 0 || (int64_t)box.x + r->width > t.paint->width;
    }
    r->used = (int32_t)l.offset(end);
    r->cut = cut || l.truncated;
    return EPD_OK;
}

// Where a hard break at points[e] ends (a CR LF pair is one).
uint32_t after_break(const Layout &l, uint32_t e)
{
    if (e >= l.count) return e;
    return l.points()[e] == '\r' && e + 1 < l.count && l.points()[e + 1] == '\n' ? e + 2 : e + 1;
}

bool ends_paragraph(uint32_t c)
{
    return hard_break(c) || c == '\r';
}

int wrapped(Layout &l, const TextTarget &t, const TextBox &box, EpdTextResult *r)
{
    const int32_t line_height = l.primary().line_height();
    const int32_t room = t.paint != nullptr ? t.paint->width - box.x : 0;
    const int32_t width = box.width >= 0 ? box.width : (room > 0 ? room : 0);
    const int64_t lines = line_height > 0 ? box.height / line_height : 0;
    uint32_t pos = 0;
    uint32_t paragraph_end = 0;
    Direction direction = Direction::LeftToRight;
    bool ellipsised = false;
    for (int64_t line = 0; line < lines && pos < l.count; line++) {
        if (pos >= paragraph_end) {
            paragraph_end = pos;
            while (paragraph_end < l.count && !ends_paragraph(l.points()[paragraph_end])) paragraph_end++;
            direction = Shaper::paragraph_direction(l.points() + pos, paragraph_end - pos);
        }
        const int64_t y = (int64_t)box.y + line * line_height;
        const bool last = line == lines - 1;
        uint32_t best = pos, limit = paragraph_end;
        if (pos < paragraph_end) {
            const int e = line_end(l, pos, paragraph_end, direction, width, &best, &limit);
            if (e != EPD_OK) return e;
        }
        bool shaped = best > pos;
        if (best == pos && pos < paragraph_end) {
            // A word longer than the line: broken at the box's edge, at least one grapheme.
            const int e = last_fitting(l, pos, limit, false, direction, width, &best);
            if (e != EPD_OK) return e;
            if (best == pos) {
                best = pos + 1;
                while (best < paragraph_end && !grapheme_boundary(l.points(), l.count, best)) best++;
            }
        }
        const uint32_t next = best == paragraph_end ? after_break(l, best) : best;
        if (last && next < l.count && box.ellipsis) {
            // The last line of the box, and text left over: it ends with an ellipsis.
            uint32_t end = pos;
            int e = limit == paragraph_end ? longest_fitting(l, pos, limit, true, direction, width, &end)
                                           : last_fitting(l, pos, limit, true, direction, width, &end);
            bool yes = false;
            if (e == EPD_OK) e = fits(l, pos, end, true, direction, width, &yes);
            if (e != EPD_OK) return e;
            if (yes) put_line(l, t, box.x, y, width, box.align, r);
            pos = end;
            ellipsised = true;
            break;
        }
        if (!shaped) {
            const int e = shape_range(l, pos, trimmed(l, pos, best), false, direction);
            if (e != EPD_OK) return e;
        }
        put_line(l, t, box.x, y, width, box.align, r);
        pos = next;
    }
    r->used = (int32_t)l.offset(pos);
    r->cut = ellipsised || pos < l.count || l.truncated;
    return EPD_OK;
}

}  // namespace

int lay_out(const EpdFont *font, const TextTarget &target, const TextBox &box, const char *text,
            uint32_t length, EpdTextResult *result)
{
    epd_text_result_init(result);
    Layout l(font);
    const int e = decode(l, text, length);
    if (e != EPD_OK) {
        return e;
    }
    return box.height > 0 ? wrapped(l, target, box, result) : one_line(l, target, box, result);
}

int measure(const EpdFont *font, const char *text, uint32_t length, int32_t *advance, EpdRect *ink)
{
    Layout l(font);
    int e = decode(l, text, length);
    if (e == EPD_OK) {
        e = shape_range(l, 0, l.count, false, Direction::Auto);
    }
    if (e != EPD_OK) {
        return e;
    }
    if (advance != nullptr) {
        *advance = shaped_width(l);
    }
    if (ink != nullptr) {
        int64_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
        each_glyph(l.font.shaper, 0, l.primary().ascender(),
                   [&](const GlyphBitmap &bm, int64_t gx, int64_t gy) {
                       uint32_t c0, c1, r0, r1;
                       if (!ink_of(bm, &c0, &c1, &r0, &r1)) return;
                       x0 = gx + c0 < x0 ? gx + c0 : x0;
                       x1 = gx + c1 > x1 ? gx + c1 : x1;
                       y0 = gy + r0 < y0 ? gy + r0 : y0;
                       y1 = gy + r1 > y1 ? gy + r1 : y1;
                   });
        *ink = x1 > x0 ? EpdRect{(int32_t)x0, (int32_t)y0, (int32_t)(x1 - x0), (int32_t)(y1 - y0)}
                       : EpdRect{0, 0, 0, 0};
    }
    return EPD_OK;
}

}  // namespace epd_text
