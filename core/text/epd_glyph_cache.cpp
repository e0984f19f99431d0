// The glyph cache: an open-addressed table over one block of bitmap bytes.
#include "epd_glyph_cache.h"

#include <string.h>

namespace epd_text {

// Multiplicative hash cut down by a mask, which works only because slots_ is a power of two. With
// 64 slots, glyph 1 lands in slot 49 and glyph 2 in slot 34. Callers make sure slots_ is not 0
// first.
uint32_t GlyphCache::slot_of(uint32_t glyph) const
{
    return (glyph * 2654435761u) & (slots_ - 1);
}

GlyphBitmap GlyphCache::view(const Entry &e) const
{
    const uint32_t pitch = (e.width + 7) / 8;
    return {bytes_.data() + e.offset, e.left, e.top, e.width, e.rows, pitch, e.inked != 0, e.box_left, e.box_top};
}

bool GlyphCache::find(uint32_t glyph, GlyphBitmap *out) const
{
    if (slots_ == 0) {
        return false;
    }
    // Linear probing. Entries are never removed singly, so the first empty slot proves the glyph
    // absent, and add keeps at least half the slots empty, so the loop ends.
    for (uint32_t s = slot_of(glyph);; s = (s + 1) & (slots_ - 1)) {
        const Entry &e = table_[s];
        if (e.glyph_plus_one == 0) {
            return false;
        }
        if (e.glyph_plus_one == glyph + 1) {
            *out = view(e);
            return true;
        }
    }
}

void GlyphCache::forget_all()
{
    memset(table_.data(), 0, sizeof(Entry) * slots_);
    count_ = 0;
    used_ = 0;
}

bool GlyphCache::grow_table()
{
    const uint32_t old_slots = slots_;
    const uint32_t slots = old_slots == 0 ? 64 : old_slots * 2;
    Scratch<Entry> bigger;
    if (!bigger.reserve(slots)) {
        return false;
    }
    memset(bigger.data(), 0, sizeof(Entry) * slots);
    for (uint32_t i = 0; i < old_slots; i++) {
        const Entry &e = table_[i];
        if (e.glyph_plus_one == 0) continue;
        // A slot depends on the table's size, so entries are placed anew rather than copied
        // across.
        uint32_t s = ((e.glyph_plus_one - 1) * 2654435761u) & (slots - 1);
        while (bigger[s].glyph_plus_one != 0) s = (s + 1) & (slots - 1);
        bigger[s] = e;
    }
    table_.swap(bigger);  // the old block goes with `bigger`
    slots_ = slots;
    return true;
}

bool GlyphCache::add(uint32_t glyph, const uint8_t *rows, int32_t stride, int bits_per_pixel,
                     uint32_t width, uint32_t height, int32_t left, int32_t top,
                     int32_t box_left, int32_t box_top, GlyphBitmap *out)
{
    // Adding one would wrap this index to 0, the mark of an empty slot.
    if (glyph == UINT32_MAX) {
        return false;
    }
    const uint32_t pitch = (width + 7) / 8;
    const uint64_t need = (uint64_t)pitch * height;
    if (need > kMostBytes) {
        return false;  // larger than the whole cache: never kept
    }
    // Done before the table check, since forgetting resets count_ and can make growth needless.
    if (used_ + need > kMostBytes) {
        forget_all();
    }
    // At 64 slots the 33rd glyph gives 66 > 64 and doubles the table.
    if ((count_ + 1) * 2 > slots_ && !grow_table()) {
        return false;
    }
    // Growing may move the block, so dst is taken only afterwards.
    if (!bytes_.reserve(used_ + (uint32_t)need)) {
        return false;
    }
    uint8_t *dst = bytes_.data() + used_;
    bool inked = false;
    for (uint32_t r = 0; r < height; r++) {
        const uint8_t *src = rows + (int64_t)r * stride;
        uint8_t *row = dst + r * pitch;
        if (bits_per_pixel == 1) {
            memcpy(row, src, pitch);
            // Clears the padding bits, which would otherwise count as ink: at width 11 the second
            // byte keeps its top 3 bits (mask 0xE0).
            if (width % 8 != 0) {
                row[pitch - 1] &= (uint8_t)(0xFF << (8 - width % 8));
            }
        } else {
            memset(row, 0, pitch);
            for (uint32_t c = 0; c < width; c++) {
                if (src[c] >= 128) row[c / 8] |= (uint8_t)(0x80 >> (c % 8));
            }
        }
        for (uint32_t k = 0; k < pitch && !inked; k++) inked = row[k] != 0;
    }
    uint32_t s = slot_of(glyph);
    while (table_[s].glyph_plus_one != 0) s = (s + 1) & (slots_ - 1);
    // No search for an existing entry is made here, so FontFace::glyph calls find first.
    table_[s] = {glyph + 1, used_, left, top, width, height, box_left, box_top, (uint8_t)inked};
    used_ += (uint32_t)need;
    count_++;
    *out = view(table_[s]);
    return true;
}

}  // namespace epd_text
