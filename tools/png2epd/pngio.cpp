/*
 * Decodes PNG data into 8-bit RGBA and writes RGBA pictures back out through libpng. decode_png
 * checks the signature, then runs read_header, set_rgba and read_rows in that order, applying its
 * size limits after the first. read_png_file only loads the bytes and hands them to decode_png.
 * libpng reports failure by longjmp, so each step arms its own setjmp and turns the jump into a
 * false return. The callbacks leave the reason in a Source or Sink owned by the calling function,
 * which makes it the error text.
 */
#include "pngio.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace pngio {
namespace {

// Where libpng reads from and where its complaint goes. Plain data only: libpng leaves the
// reading functions by longjmp, so nothing with a destructor may live in those frames.
struct Source {
    const uint8_t *data;
    size_t size;
    // Never exceeds size, because on_read advances it only after checking what is left.
    size_t offset;
    // An empty string means no cause has been recorded yet.
    char message[160];
    char warning[96];  // libpng often says what was wrong in a warning before its error
};

// libpng requires an error handler not to return, hence the jump at the end. It lands in whichever
// step last called setjmp.
void on_error(png_structp png, png_const_charp text)
{
    Source *src = static_cast<Source *>(png_get_error_ptr(png));
    // The first message wins. A warning is added in brackets, so error "a" after warning "b" reads
    // "a (b)"; with no warning kept, the format is a plain "%s" and the extra argument is ignored.
    if (src->message[0] == '\0') {
        std::snprintf(src->message, sizeof src->message, src->warning[0] ? "%s (%s)" : "%s",
                      text ? text : "bad PNG data", src->warning);
    }
    png_longjmp(png, 1);
}

void on_warning(png_structp png, png_const_charp text)
{
    // Ancillary-chunk oddities (a bad gamma, a stray text chunk) do not stop the picture;
    // the last one is kept to explain an error that follows.
    Source *src = static_cast<Source *>(png_get_error_ptr(png));
    std::snprintf(src->warning, sizeof src->warning, "%s", text ? text : "");
}

// An empty handler keeps libpng from printing warnings to stderr, which it does when none is
// given.
void on_write_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep out, png_size_t length)
{
    Source *src = static_cast<Source *>(png_get_io_ptr(png));
    // Compared with the bytes left rather than by adding to offset, so a huge length cannot wrap.
    // With size 100 and offset 96, a request for 8 fails because 4 remain.
    if (length > src->size - src->offset) {
        std::snprintf(src->message, sizeof src->message,
                      "truncated PNG: the data ends after %zu bytes", src->size);
        // Jumps directly instead of going through on_error, so the truncation message stands as
        // written.
        png_longjmp(png, 1);
    }
    std::memcpy(out, src->data + src->offset, length);
    src->offset += length;
}

// Reads the chunks up to the pixels. Returns false on a libpng error.
bool read_header(png_structp png, png_infop info, uint32_t *width, uint32_t *height)
{
    // Each step needs its own setjmp: jumping back into a function that has already returned is
    // undefined behaviour.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    return true;
}

// Sets the conversions to 8-bit RGBA; libpng allocates its row buffers here, so only once
// the size has been accepted. Returns false on a libpng error.
bool set_rgba(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    // Both values describe the picture as stored. The choices below depend on that, so they are
    // read before any conversion is applied.
    const int colour = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if (depth == 16) {
        png_set_strip_16(png);
    }
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    // Opaque 0xFF alpha is added only when neither the colour type nor a tRNS chunk supplies one.
    // An RGB row 10 pixels wide thus grows from 30 to 40 bytes.
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    // Must be requested before png_read_update_info, so that png_read_image can assemble whole
    // rows from the passes of an interlaced picture.
    png_set_interlace_handling(png);
    // From here png_get_rowbytes gives the converted row length, which decode_png compares with
    // width * 4 before trusting its buffer size.
    png_read_update_info(png, info);
    return true;
}

bool read_rows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_image(png, rows);
    // Reads on to the end chunk, so data cut off after the last pixel row still counts as a
    // failure.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool decode_png(const uint8_t *data, size_t size, Rgba &out, std::string &error)
{
    out = Rgba{};
    error.clear();
    if (size == 0 || data == nullptr) {
        error = "not a PNG: the data is empty";
        return false;
    }
    // The length test comes first because png_sig_cmp reads eight bytes.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        error = "not a PNG: the data does not start with the PNG signature";
        return false;
    }

    // libpng keeps a pointer to this for both errors and reading, so it has to outlive png.
    Source src{data, size, 0, {0}, {0}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, on_error, on_warning);
    if (!png) {
        error = "cannot start the PNG decoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "cannot start the PNG decoder";
        return false;
    }
    png_set_read_fn(png, &src, on_read);
    // Our own limits below give the clearer message; libpng's stay as a backstop for chunks.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_malloc_max(png, 8u * 1024u * 1024u);

    uint32_t width = 0;
    uint32_t height = 0;
    bool ok = read_header(png, info, &width, &height);
    if (ok) {
        // Widened before multiplying, since header dimensions can overflow 32 bits: 65536 x 65536
        // would come out as 0.
        const uint64_t pixels = uint64_t(width) * height;
        if (width == 0 || height == 0) {
            std::snprintf(src.message, sizeof src.message, "the picture has no pixels (%u x %u)",
                          width, height);
            ok = false;
        } else if (width > kMaxSide || height > kMaxSide || pixels > kMaxPixels) {
            std::snprintf(src.message, sizeof src.message,
                          "picture too large: %u x %u (the limit is %u x %u and %llu pixels)",
                          width, height, kMaxSide, kMaxSide,
                          static_cast<unsigned long long>(kMaxPixels));
            ok = false;
        } else if (!set_rgba(png, info)) {
            ok = false;
        } else if (png_get_rowbytes(png, info) != size_t(width) * 4) {
            std::snprintf(src.message, sizeof src.message, "unsupported PNG pixel format");
            ok = false;
        }
    }
    if (ok) {
        out.width = width;
        out.height = height;
        out.pixels.assign(size_t(width) * height * 4, 0);
        // The row table lives here, outside the frames that longjmp leaves, so its destructor runs
        // normally. The pointers lead into out.pixels, which must not be resized until read_rows
        // returns.
        std::vector<png_bytep> rows(height);
        for (uint32_t y = 0; y < height; y++) {
            rows[y] = out.at(0, y);
        }
        ok = read_rows(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        // Drops rows that were decoded before the failure, so the caller never sees a partial
        // picture.
        out = Rgba{};
        error = src.message[0] ? src.message : "bad PNG data";
    }
    return ok;
}

bool read_png_file(const std::string &path, Rgba &out, std::string &error)
{
    // Cleared here as well as in decode_png, because the failures below return before reaching it.
    out = Rgba{};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // tellg gives -1 when the position cannot be found, so this has to precede the unsigned
    // conversion in the size check.
    if (length < 0) {
        error = "cannot read the file";
        return false;
    }
    if (uint64_t(length) > kMaxFileBytes) {
        error = "file too large for a PNG picture (" + std::to_string(length) + " bytes)";
        return false;
    }
    in.seekg(0, std::ios::beg);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    // An empty file skips the read and gets decode_png's message about empty data.
    if (length > 0 && !in.read(reinterpret_cast<char *>(bytes.data()), length)) {
        error = "cannot read the file";
        return false;
    }
    return decode_png(bytes.data(), bytes.size(), out, error);
}

namespace {

struct Sink {
    char message[160];
};

void on_write_error(png_structp png, png_const_charp text)
{
    Sink *sink = static_cast<Sink *>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", text ? text : "PNG write failed");
    png_longjmp(png, 1);
}

// The row table and picture come in as pointers, so this frame holds nothing with a destructor
// when on_write_error jumps back into it.
bool write_all(png_structp png, png_infop info, FILE *file, const Rgba *image, bool keep_alpha,
               png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image->width, image->height, 8,
                 keep_alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The filler is set after png_write_info because libpng checks it against the colour type that
    // call establishes.
    if (!keep_alpha) {
        png_set_filler(png, 0, PNG_FILLER_AFTER);  // the RGBA rows' fourth byte is skipped
    }
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool write_png_file(const std::string &path, const Rgba &image, std::string &error,
                    bool keep_alpha)
{
    // Checked before fopen, so a bad picture does not truncate an existing file. The size match
    // also guarantees that every row pointer built below covers a full row.
    if (image.width == 0 || image.height == 0 ||
        image.pixels.size() != size_t(image.width) * image.height * 4) {
        error = "nothing to write: the picture is empty";
        return false;
    }
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    Sink sink{{0}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_write_error,
                                              on_write_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    if (ok) {
        std::vector<png_bytep> rows(image.height);
        for (uint32_t y = 0; y < image.height; y++) {
            // libpng's signature wants non-const rows, though writing only reads from them.
            rows[y] = const_cast<png_bytep>(image.at(0, y));
        }
        ok = write_all(png, info, file, &image, keep_alpha, rows.data());
    }
    // Accepts null pointers, so this one call also cleans up when either struct could not be
    // created.
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can first show up here. The file
    // is closed whether or not the write succeeded.
    if (std::fclose(file) != 0) {
        ok = false;
    }
    if (!ok) {
        // If only fclose failed, sink.message is empty and the text ends after the path.
        error = std::string("cannot write ") + path + (sink.message[0] ? ": " : "") + sink.message;
    }
    return ok;
}

}  // namespace pngio
