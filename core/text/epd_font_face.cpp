// Opening font files through FreeType, sizing them, and rendering their glyphs 1-bit.
#include "epd_font_face.h"

#include <fcntl.h>
#include <new>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <hb-ft.h>
#include FT_OUTLINE_H

#include "epd_core.h"

namespace epd_text {

namespace {

// Whether a path names a regular file that can be read: its own answer for a missing or
// unreadable file, and a refusal for anything FreeType should not wait on or read forever.
int check_file(const char *path)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return EPD_E_FILE;
    }
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular ? EPD_OK : EPD_E_FONT;
}

// A pixel box edge held to where no glyph of a sane font reaches.
int32_t clamp_box(FT_Pos v)
{
    const FT_Pos most = (FT_Pos)FontFace::kLargest * 16;
    return (int32_t)(v > most ? most : v < -most ? -most
                                                 : v);
}

}  // namespace

FontFace::~FontFace()
{
    hb_font_destroy(hb_);
    if (face_ != nullptr) {
        FT_Done_Face(face_);
    }
    if (library_ != nullptr) {
        FT_Done_FreeType(library_);
    }
    free(data_);
}

int FontFace::open_file(const char *path, int32_t pixel_size, FontFace **face,
                        int32_t face_index)
{
    *face = nullptr;
    if (path == nullptr) {
        return EPD_E_ARGUMENT;
    }
    if (pixel_size <= 0 || pixel_size > kLargest) {
        return EPD_E_RANGE;
    }
    const int file = check_file(path);
    if (file != EPD_OK) {
        return file;
    }
    FontFace *f = new (std::nothrow) FontFace;
    if (f == nullptr || FT_Init_FreeType(&f->library_) != 0) {
        delete f;
        return EPD_E_NO_MEMORY;
    }
    const FT_Error e = FT_New_Face(f->library_, path, face_index, &f->face_);
    if (e != 0) {
        f->face_ = nullptr;
        delete f;
        return e == FT_Err_Out_Of_Memory          ? EPD_E_NO_MEMORY
               : e == FT_Err_Cannot_Open_Resource ? EPD_E_FILE
                                                  : EPD_E_FONT;
    }
    const int started = f->start(pixel_size);
    if (started != EPD_OK) {
        delete f;
        return started;
    }
    *face = f;
    return EPD_OK;
}

int FontFace::open_memory(const void *data, size_t size, int32_t pixel_size, FontFace **face)
{
    *face = nullptr;
    if (data == nullptr) {
        return EPD_E_ARGUMENT;
    }
    if (pixel_size <= 0 || pixel_size > kLargest || size > 0x7FFFFFFF) {
        return EPD_E_RANGE;
    }
    if (size == 0) {
        return EPD_E_FONT;
    }
    FontFace *f = new (std::nothrow) FontFace;
    if (f == nullptr || (f->data_ = static_cast<uint8_t *>(malloc(size))) == nullptr ||
        FT_Init_FreeType(&f->library_) != 0) {
        delete f;
        return EPD_E_NO_MEMORY;
    }
    memcpy(f->data_, data, size);
    const FT_Error e = FT_New_Memory_Face(f->library_, f->data_, (FT_Long)size, 0, &f->face_);
    if (e != 0) {
        f->face_ = nullptr;
        delete f;
        return e == FT_Err_Out_Of_Memory ? EPD_E_NO_MEMORY : EPD_E_FONT;
    }
    const int started = f->start(pixel_size);
    if (started != EPD_OK) {
        delete f;
        return started;
    }
    *face = f;
    return EPD_OK;
}

int FontFace::choose_size(int32_t pixel_size)
{
    if (FT_IS_SCALABLE(face_)) {
        return FT_Set_Pixel_Sizes(face_, 0, (FT_UInt)pixel_size) == 0 ? EPD_OK : EPD_E_FONT;
    }
    // A bitmap font: the strike nearest the size asked for.
    int best = -1;
    int32_t best_gap = INT32_MAX;
    for (int i = 0; i < face_->num_fixed_sizes; i++) {
        const FT_Bitmap_Size &s = face_->available_sizes[i];
        const int32_t ppem = s.y_ppem > 0 ? (int32_t)((s.y_ppem + 32) >> 6) : s.height;
        const int32_t gap = ppem > pixel_size ? ppem - pixel_size : pixel_size - ppem;
        if (gap < best_gap) {
            best = i;
            best_gap = gap;
        }
    }
    if (best < 0 || FT_Select_Size(face_, best) != 0 || face_->size->metrics.y_ppem > kLargest) {
        return EPD_E_FONT;
    }
    // Far: more than a fifth of the size asked, and more than the pixel or two a person
    // would not notice.
    if (best_gap > 2 && best_gap * 5 > pixel_size) {
        notes_ |= EPD_NOTE_FONT_SIZE;
    }
    // A colour bitmap font (emoji) has no outlines to draw in two inks; its strikes hold
    // pictures that the 1-bit renderer cannot show as they are.
    if (FT_HAS_COLOR(face_)) {
        notes_ |= EPD_NOTE_COLOUR_FONT;
    }
    return EPD_OK;
}

int FontFace::start(int32_t pixel_size)
{
    if (face_->num_glyphs <= 0) {
        return EPD_E_FONT;
    }
    if (face_->charmap == nullptr || face_->charmap->encoding != FT_ENCODING_UNICODE) {
        if (FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0) {
            return EPD_E_FONT;  // characters cannot be found in it
        }
    }
    const int sized = choose_size(pixel_size);
    if (sized != EPD_OK) {
        return sized;
    }
    const FT_Size_Metrics &m = face_->size->metrics;
    // Metrics a malformed file can make absurd: a face whose lines cannot be laid out.
    if (m.y_ppem == 0 || m.y_ppem > kLargest || m.height < 0 || m.ascender < -(kLargest << 6) * 4 ||
        m.ascender > (kLargest << 6) * 4 || m.height > (kLargest << 6) * 4) {
        return EPD_E_FONT;
    }
    hb_ = hb_ft_font_create_referenced(face_);
    if (hb_ == nullptr || hb_font_get_empty() == hb_) {
        return EPD_E_NO_MEMORY;
    }
    make_box(m.y_ppem);
    return box_bits_.data() != nullptr ? EPD_OK : EPD_E_NO_MEMORY;
}

int32_t FontFace::line_height() const
{
    const int32_t h = pixels(face_->size->metrics.height);
    return h > 0 ? h : (int32_t)face_->size->metrics.y_ppem;
}

void FontFace::make_box(int32_t ppem)
{
    // A hollow box about as wide as a digit and as tall as a capital, a pixel clear of its
    // neighbours on either side; its lines thicken with the size.
    const uint32_t advance = ppem * 5 / 8 > 3 ? (uint32_t)(ppem * 5 / 8) : 3;
    const uint32_t w = advance - 2 > 0 ? advance - 2 : 1;
    const uint32_t h = ppem * 7 / 10 > 3 ? (uint32_t)(ppem * 7 / 10) : 3;
    const uint32_t t = ppem / 24 > 1 ? (uint32_t)(ppem / 24) : 1;
    const uint32_t pitch = (w + 7) / 8;
    if (!box_bits_.reserve(pitch * h)) {
        return;
    }
    memset(box_bits_.data(), 0, pitch * h);
    for (uint32_t r = 0; r < h; r++) {
        for (uint32_t c = 0; c < w; c++) {
            if (r < t || r >= h - t || c < t || c >= w - t) {
                box_bits_[r * pitch + c / 8] |= (uint8_t)(0x80 >> (c % 8));
            }
        }
    }
    box_width_ = w;
    box_rows_ = h;
    box_advance_ = (int32_t)advance << 6;
}

GlyphBitmap FontFace::box() const
{
    return {box_bits_.data(), 1, (int32_t)box_rows_, box_width_, box_rows_, (box_width_ + 7) / 8, true,
            1, (int32_t)box_rows_};
}

bool FontFace::glyph(uint32_t index, GlyphBitmap *out)
{
    if (cache_.find(index, out)) {
        return true;
    }
    // As Pillow loads a glyph for a mode "1" image: the default load with monochrome hinting,
    // then the monochrome rasteriser (a bitmap font's glyph is a bitmap already).
    if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) {
        return false;
    }
    FT_GlyphSlot slot = face_->glyph;
    // The pixel box Pillow measures the line with, as FreeType's FT_GLYPH_BBOX_PIXELS gives
    // it: the outline's control box grid-fitted outwards, or a bitmap's own place.
    int32_t box_left = slot->bitmap_left, box_top = slot->bitmap_top;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox cbox;
        FT_Outline_Get_CBox(&slot->outline, &cbox);
        box_left = clamp_box((cbox.xMin & ~(FT_Pos)63) / 64);
        box_top = clamp_box(((cbox.yMax + 63) & ~(FT_Pos)63) / 64);
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) {
        return false;
    }
    const FT_Bitmap &b = slot->bitmap;
    int bits;
    if (b.pixel_mode == FT_PIXEL_MODE_MONO) {
        bits = 1;
    } else if (b.pixel_mode == FT_PIXEL_MODE_GRAY) {
        bits = 8;
    } else {
        return false;  // colour and 2- or 4-bit bitmaps: nothing a panel can show as such
    }
    // A glyph many times its font's size is a malformed font's: drawn as nothing, so that
    // no line costs more than its size allows.
    const uint32_t most = 8 * (uint32_t)face_->size->metrics.y_ppem + 64;
    if (b.width > most || b.rows > most) {
        return false;
    }
    // Rows run down by the pitch; with an upward flow the buffer starts at the bottom row.
    const uint8_t *top = b.buffer;
    if (b.pitch < 0 && b.rows > 0) {
        top -= (int64_t)b.pitch * (b.rows - 1);
    }
    if (b.rows > 0 && top == nullptr) {
        return false;
    }
    return cache_.add(index, top, b.pitch, bits, b.width, b.rows, clamp_box(slot->bitmap_left),
                      clamp_box(slot->bitmap_top), box_left, box_top, out);
}

bool FontFace::notdef_inked()
{
    if (notdef_ < 0) {
        GlyphBitmap g;
        notdef_ = glyph(0, &g) && g.inked ? 1 : 0;
    }
    return notdef_ == 1;
}

}  // namespace epd_text
