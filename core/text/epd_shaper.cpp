// Itemising a line into runs, ordering them, and shaping each with HarfBuzz.
#include "epd_shaper.h"

#include "epd_unicode.h"

namespace epd_text {

namespace {

// What HarfBuzz is given for a character: a tab is a space, and the other controls (a line
// feed in a one-line text, say) are zero-width spaces, which show nothing.
uint32_t as_shaped(uint32_t c)
{
    // Each character becomes exactly one other, so an index into points_ is also an index into the
    // caller's points and offsets.
    if (c == '\t') return ' ';
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return 0x200B;
    return c;
}

bool real_script(hb_script_t s)
{
    return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
}

}  // namespace

Shaper::~Shaper()
{
    hb_buffer_destroy(buffer_);
}

// Sizes the per-character arrays before the later steps index them unchecked. Room for `count`
// runs is enough, as a run holds at least one character; glyphs_ is grown in shape_run, once the
// number of glyphs is known.
bool Shaper::prepare(uint32_t count)
{
    if (buffer_ == nullptr) {
        buffer_ = hb_buffer_create();
        // On failure hb_buffer_create returns an inert buffer, not null, so success has to be
        // asked for. Going back to null lets the next call try again.
        if (!hb_buffer_allocation_successful(buffer_)) {
            hb_buffer_destroy(buffer_);
            buffer_ = nullptr;
            return false;
        }
    }
    return points_.reserve(count) && face_of_.reserve(count) && script_.reserve(count) &&
           types_.reserve(count) && brackets_.reserve(count) && levels_.reserve(count) &&
           runs_.reserve(count);
}

bool Shaper::covers(const FontFace *face, const uint32_t *p, uint32_t a, uint32_t b)
{
    for (uint32_t k = a; k < b; k++) {
        if (!invisible(p[k]) && !face->has(p[k])) return false;
    }
    return true;
}

// Gives each grapheme a single face, so a base and its marks stay in one font. The chain needs at
// least one face, as chain[0] is the starting choice.
void Shaper::choose_faces(FontFace *const *chain, uint32_t faces, const uint32_t *p, uint32_t count)
{
    hb_unicode_funcs_t *u = hb_unicode_funcs_get_default();
    uint8_t previous = 0;
    for (uint32_t a = 0; a < count;) {
        uint32_t b = a + 1;
        while (b < count && !grapheme_boundary(p, count, b)) b++;
        uint32_t first_visible = a;
        while (first_visible < b && invisible(p[first_visible])) first_visible++;
        int chosen = -1;
        if (first_visible == b) {
            chosen = previous;  // nothing to show: no reason to start a run
        } else if (!real_script(hb_unicode_script(u, p[first_visible])) &&
                   covers(chain[previous], p, a, b)) {
            chosen = previous;  // spaces and punctuation stay with the font before them
        }
        // The first font with all of the grapheme, else the first with its base, else the
        // first font, whose sign for a missing character is then drawn.
        for (uint32_t f = 0; f < faces && chosen < 0; f++) {
            if (covers(chain[f], p, a, b)) chosen = (int)f;
        }
        for (uint32_t f = 0; f < faces && chosen < 0; f++) {
            if (chain[f]->has(p[first_visible])) chosen = (int)f;
        }
        chosen = chosen < 0 ? 0 : chosen;
        for (uint32_t k = a; k < b; k++) {
            face_of_[k] = (uint8_t)chosen;
            // Counted by character, and only when the whole chain lacks it. If font 0 has just the
            // base and font 1 just its mark, font 0 is chosen and the mark is not counted, though
            // font 0 has no glyph for it.
            if (!invisible(p[k]) && !chain[chosen]->has(p[k])) {
                bool any = false;
                for (uint32_t f = 0; f < faces && !any; f++) any = chain[f]->has(p[k]);
                missing_ += any ? 0 : 1;
            }
        }
        previous = (uint8_t)chosen;
        a = b;
    }
}

void Shaper::resolve_scripts(const uint32_t *p, uint32_t count)
{
    // Characters of no script of their own take the script before them, or at the start
    // the first one after them.
    hb_unicode_funcs_t *u = hb_unicode_funcs_get_default();
    hb_script_t last = HB_SCRIPT_COMMON;
    for (uint32_t i = 0; i < count; i++) {
        const hb_script_t s = hb_unicode_script(u, p[i]);
        if (real_script(s)) {
            last = s;
        }
        script_[i] = real_script(s) ? s : last;
    }
    // Backwards, so that a leading stretch fills from its right: Common, Common, Latin becomes
    // Latin throughout. A line with no real script stays Common.
    for (uint32_t i = count; i-- > 1;) {
        if (!real_script(script_[i - 1])) script_[i - 1] = script_[i];
    }
}

bool Shaper::resolve_levels(const uint32_t *p, uint32_t count, Direction direction)
{
    // A line with nothing to reorder skips FriBidi, unless right to left is asked for, since that
    // base direction alone changes the levels.
    bool bidi = direction == Direction::RightToLeft;
    for (uint32_t i = 0; i < count && !bidi; i++) bidi = needs_bidi(p[i]);
    if (!bidi) {
        for (uint32_t i = 0; i < count; i++) levels_[i] = 0;
        rtl_ = false;
        return true;
    }
    fribidi_get_bidi_types(p, (FriBidiStrIndex)count, types_.data());
    fribidi_get_bracket_types(p, (FriBidiStrIndex)count, types_.data(), brackets_.data());
    FriBidiParType base = direction == Direction::RightToLeft   ? FRIBIDI_PAR_RTL
                          : direction == Direction::LeftToRight ? FRIBIDI_PAR_LTR
                                                                : FRIBIDI_PAR_ON;
    // The result is the highest level plus one, so 0 means failure even when all levels are 0. The
    // call also replaces `base` with the direction it settled on, which rtl_ is read from.
    if (fribidi_get_par_embedding_levels_ex(types_.data(), brackets_.data(), (FriBidiStrIndex)count,
                                            &base, levels_.data()) == 0) {
        return false;
    }
    rtl_ = FRIBIDI_IS_RTL(base);
    return true;
}

uint32_t Shaper::make_runs(uint32_t count)
{
    uint32_t runs = 0;
    for (uint32_t i = 0; i < count;) {
        uint32_t j = i + 1;
        while (j < count && levels_[j] == levels_[i] && face_of_[j] == face_of_[i] &&
               script_[j] == script_[i]) {
            j++;
        }
        runs_[runs++] = {i, j - i, levels_[i], face_of_[i], script_[i]};
        i = j;
    }
    return runs;
}

void Shaper::visual_order(uint32_t runs)
{
    // From the highest level down to the lowest odd one, every stretch of runs at that level
    // or above is reversed.
    int highest = 0, lowest_odd = 256;
    for (uint32_t r = 0; r < runs; r++) {
        const int l = runs_[r].level;
        highest = l > highest ? l : highest;
        if ((l & 1) && l < lowest_odd) lowest_odd = l;
    }
    // Runs A B C D at levels 0 1 2 1: level 2 reverses C alone, level 1 reverses B C D, giving A D
    // C B. Only whole runs move; glyph order inside one follows the direction shape_run sets.
    for (int level = highest; level >= lowest_odd && level > 0; level--) {
        for (uint32_t r = 0; r < runs;) {
            if (runs_[r].level < level) {
                r++;
                continue;
            }
            uint32_t end = r;
            while (end < runs && runs_[end].level >= level) end++;
            for (uint32_t a = r, b = end - 1; a < b; a++, b--) {
                const Run t = runs_[a];
                runs_[a] = runs_[b];
                runs_[b] = t;
            }
            r = end;
        }
    }
}

bool Shaper::shape_run(const Run &run, FontFace *face, const uint32_t *offsets, uint32_t count)
{
    hb_buffer_clear_contents(buffer_);
    // The whole line is passed with the run marked inside it, so HarfBuzz sees the neighbouring
    // characters, as joining scripts need, and clusters come back as indices into the line, not
    // the run.
    hb_buffer_add_codepoints(buffer_, points_.data(), (int)count, run.start, (int)run.length);
    hb_buffer_set_direction(buffer_, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer_, run.script);
    hb_buffer_set_language(buffer_, hb_language_get_default());
    hb_buffer_set_flags(buffer_, (hb_buffer_flags_t)(HB_BUFFER_FLAG_BOT | HB_BUFFER_FLAG_EOT));
    hb_shape(face->hb(), buffer_, nullptr, 0);
    if (!hb_buffer_allocation_successful(buffer_)) {
        return false;
    }
    unsigned int n = 0;
    const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer_, &n);
    const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer_, nullptr);
    if (!glyphs_.reserve(glyph_count_ + n)) {
        return false;
    }
    for (unsigned int i = 0; i < n; i++) {
        const uint32_t cluster = info[i].cluster < count ? info[i].cluster : count - 1;
        bool box = false;
        int64_t advance = pos[i].x_advance;
        // Glyph 0 is the font's sign for a missing character. The advance is replaced along with
        // it, so the pen moves by the width of what is drawn.
        if (info[i].codepoint == 0 && !invisible(points_[cluster]) && !face->notdef_inked()) {
            box = true;  // the font's own sign shows nothing: a box of ours instead
            advance = face->box_advance();
        }
        // With advance_ at 640, an x offset of -64 and an advance of 512, pen is 640, x is 576 and
        // the next pen is 1152: an offset moves its own glyph only.
        glyphs_[glyph_count_++] = {face, info[i].codepoint, advance_, advance_ + pos[i].x_offset,
                                   pos[i].y_offset, offsets[cluster], cluster, advance, box};
        advance_ += advance;
    }
    return true;
}

// Each call overwrites the glyphs of the one before and may move them, so a pointer from glyphs()
// lasts only until the next call.
bool Shaper::shape(FontFace *const *chain, uint32_t faces, const uint32_t *points,
                   const uint32_t *offsets, uint32_t count, Direction direction)
{
    glyph_count_ = 0;
    advance_ = 0;
    missing_ = 0;
    rtl_ = direction == Direction::RightToLeft;
    if (count == 0) {
        return true;
    }
    if (!prepare(count)) {
        return false;
    }
    for (uint32_t i = 0; i < count; i++) points_[i] = as_shaped(points[i]);
    // Fonts and scripts are judged on the caller's characters, levels on points_, so the bidi
    // algorithm meets a tab as a space and a line feed as a zero-width space, not as separators.
    choose_faces(chain, faces, points, count);
    resolve_scripts(points, count);
    if (!resolve_levels(points_.data(), count, direction)) {
        return false;
    }
    const uint32_t runs = make_runs(count);
    // Must come before shaping, since shape_run places glyphs left to right in the order the runs
    // reach it.
    visual_order(runs);
    for (uint32_t r = 0; r < runs; r++) {
        if (!shape_run(runs_[r], chain[runs_[r].face], offsets, count)) {
            return false;
        }
    }
    return true;
}

// Digits and punctuation are passed over: 12 followed by a Hebrew letter is right to left. Wrapped
// text asks once per paragraph, so its lines share one direction whatever word each starts with.
Direction Shaper::paragraph_direction(const uint32_t *points, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++) {
        const FriBidiCharType t = fribidi_get_bidi_type(points[i]);
        if (FRIBIDI_IS_LETTER(t)) {
            return FRIBIDI_IS_RTL(t) ? Direction::RightToLeft : Direction::LeftToRight;
        }
    }
    return Direction::LeftToRight;
}

}  // namespace epd_text
