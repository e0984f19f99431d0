#include "jpeg_codec.h"

#include <algorithm>
#include <utility>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "orientation.h"

namespace epd_convert {
namespace {

// libjpeg leaves by longjmp on an error: the state it needs lives in plain structs, and no
// object with a destructor may live in the frames it jumps over.
struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

void on_error(j_common_ptr cinfo)
{
    ErrorTrap *trap = reinterpret_cast<ErrorTrap *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, trap->message);
    std::longjmp(trap->jump, 1);
}

void on_message(j_common_ptr cinfo, int level)
{
    // A file that ends early is decoded on as grey by libjpeg; a cut-off photo is a fault
    // the user should hear of, and stopping here keeps hostile sizes from costing time.
    ErrorTrap *trap = reinterpret_cast<ErrorTrap *>(cinfo->err);
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        trap->truncated = true;
        std::longjmp(trap->jump, 1);
    }
}

constexpr uint32_t kMaxStoredSide = 65500;           // JPEG's own limit
constexpr uint64_t kMaxStoredPixels = 400ull << 20;  // what a camera makes, with room
constexpr long kMaxDecoderMemory = 512l << 20;

int orientation_of(j_decompress_ptr cinfo)
{
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            return exif_orientation(m->data + 6, m->data_length - 6);
        }
    }
    return 1;
}

// Adobe's CMYK JPEGs store the inks inverted: 255 is no ink.
void cmyk_row_to_rgba(const uint8_t *cmyk, uint8_t *rgba, uint32_t width)
{
    for (uint32_t x = 0; x < width; x++) {
        const unsigned k = cmyk[x * 4 + 3];
        for (int c = 0; c < 3; c++) rgba[x * 4 + c] = uint8_t(cmyk[x * 4 + c] * k / 255);
        rgba[x * 4 + 3] = 255;
    }
}

// The decoded rows a conversion reads: all, but for a crop that is not turned a quarter,
// the band its centre keeps (with a row to spare either side), as scale.cpp cuts it.
struct RowBand {
    uint32_t first, end;
};

// Whether the stored picture ends up turned a quarter: by its orientation, or by the
// conversion's turn (as asked, or for a portrait picture and a landscape target).
bool turned_a_quarter(uint32_t width, uint32_t height, int orientation, const DecodeNeed &need)
{
    const bool sideways = orientation >= 5 && orientation <= 8;
    int turn = need.rotate % 360;
    if (turn == 0 && need.turn_portrait) {
        const uint32_t upright_width = sideways ? height : width, upright_height = sideways ? width : height;
        turn = upright_height > upright_width && need.width > need.height ? 90 : 0;
    }
    return sideways != (turn % 180 == 90);
}

RowBand rows_needed(uint32_t width, uint32_t height, int orientation, const DecodeNeed &need)
{
    const bool quarter = turned_a_quarter(width, height, orientation, need);
    if (!need.crop || need.width == 0 || need.height == 0 || quarter) return {0, height};
    const double step = std::min(double(width) / need.width, double(height) / need.height);
    const double cut = (height - need.height * step) / 2;  // off the top, and as much off the bottom
    const uint32_t first = cut > 2 ? uint32_t(cut) - 2 : 0;
    return {first, height - first};
}

// The decoding itself, between setjmp and the last libjpeg call. Returns false on a libjpeg
// error or a refused size, with trap->message set.
bool decode_into(jpeg_decompress_struct *cinfo, ErrorTrap *trap, const uint8_t *data, size_t size,
                 const DecodeNeed *need, uint64_t max_pixels, JpegPicture *out)
{
    if (setjmp(trap->jump)) {
        return false;
    }
    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);
    const uint32_t w = cinfo->image_width, h = cinfo->image_height;
    if (w > kMaxStoredSide || h > kMaxStoredSide || uint64_t(w) * h > kMaxStoredPixels) {
        std::snprintf(trap->message, sizeof trap->message, "picture too large: %u x %u", w, h);
        return false;
    }
    out->orientation = orientation_of(cinfo);
    cinfo->scale_num = 1;
    cinfo->scale_denom = decode_scale(w, h, out->orientation, *need);
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    // The picture is scaled down again to the target, by area: the decoder's finer steps
    // (smoothed chroma, the slow exact transform) cost time and change nothing that shows.
    if (cinfo->scale_denom > 1) {
        cinfo->do_fancy_upsampling = FALSE;
        cinfo->dct_method = JDCT_IFAST;
    }
    jpeg_calc_output_dimensions(cinfo);
    if (!epd_image::within_limits(cinfo->output_width, cinfo->output_height)) {
        std::snprintf(trap->message, sizeof trap->message,
                      "picture too large: %u x %u even at 1/8 of its size", w, h);
        return false;
    }
    if (uint64_t(cinfo->output_width) * cinfo->output_height > max_pixels) {
        std::snprintf(trap->message, sizeof trap->message, "picture too large: %u x %u", w, h);
        return false;
    }
    out->stored_width = w;
    out->stored_height = h;
    jpeg_start_decompress(cinfo);
    // A CMYK row is converted through a buffer of libjpeg's, freed with the decoder.
    uint8_t *row = nullptr;
    if (cmyk) {
        row = static_cast<uint8_t *>((*cinfo->mem->alloc_large)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                                size_t(cinfo->output_width) * 4));
    }
    epd_image::Rgba &pixels = out->pixels;
    pixels = epd_image::Rgba(cinfo->output_width, cinfo->output_height);
    const RowBand band = rows_needed(cinfo->output_width, cinfo->output_height, out->orientation, *need);
    if (band.first > 0) jpeg_skip_scanlines(cinfo, band.first);
    while (cinfo->output_scanline < band.end) {
        uint8_t *target = pixels.at(0, cinfo->output_scanline);
        JSAMPROW rows[1] = {cmyk ? row : target};
        jpeg_read_scanlines(cinfo, rows, 1);
        if (cmyk) cmyk_row_to_rgba(row, target, cinfo->output_width);
    }
    if (band.end < cinfo->output_height) {
        jpeg_abort_decompress(cinfo);  // the rows below are cut off: not decoded at all
    } else {
        jpeg_finish_decompress(cinfo);
    }
    return true;
}

}  // namespace

bool looks_like_jpeg(const uint8_t *data, size_t size)
{
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

unsigned decode_scale(uint32_t width, uint32_t height, int orientation, const DecodeNeed &need)
{
    if (need.width == 0 || need.height == 0) return 1;
    for (unsigned d = 8; d > 1; d /= 2) {
        // libjpeg's scaled size: each side divided, rounded up.
        double across = double((width + d - 1) / d), down = double((height + d - 1) / d);
        const bool turned = turned_a_quarter(width, height, orientation, need);
        if (turned) std::swap(across, down);
        const double x = across / need.width, y = down / need.height;
        // Pixels per target pixel: a crop takes the side with fewer, a fit the side with more.
        const double step = need.crop ? std::min(x, y) : std::max(x, y);
        if (step >= 2.0) return d;
    }
    return 1;
}

bool decode_jpeg(const uint8_t *data, size_t size, const DecodeNeed &need, JpegPicture &out,
                 std::string &error, uint64_t max_pixels)
{
    out = JpegPicture{};
    error.clear();
    if (!looks_like_jpeg(data, size)) {
        error = size == 0 ? "not a JPEG: the data is empty" : "not a JPEG: no start-of-image marker";
        return false;
    }
    jpeg_decompress_struct cinfo;
    ErrorTrap trap;
    std::memset(&trap, 0, sizeof trap);
    cinfo.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = on_error;
    trap.manager.emit_message = on_message;
    const bool ok = decode_into(&cinfo, &trap, data, size, &need, max_pixels, &out);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        out = JpegPicture{};
        error = trap.truncated ? "truncated JPEG: the data ends after " + std::to_string(size) + " bytes"
                               : std::string("bad JPEG data: ") + trap.message;
    }
    return ok;
}

namespace {

// An EXIF block with one entry, the orientation, big-endian.
std::vector<uint8_t> exif_block(int orientation)
{
    const uint8_t o = uint8_t(orientation);
    return {'E', 'x', 'i', 'f', 0, 0,                  // identifier
            'M', 'M', 0, 42, 0, 0, 0, 8,               // TIFF header, directory at 8
            0, 1,                                      // one entry
            0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, o, 0, 0,  // orientation, SHORT, 1 value
            0, 0, 0, 0};                               // no next directory
}

bool encode_into(jpeg_compress_struct *cinfo, ErrorTrap *trap, const epd_image::Rgba *picture,
                 int quality, const std::vector<uint8_t> *exif, unsigned char **buffer,
                 unsigned long *length)
{
    if (setjmp(trap->jump)) {
        return false;
    }
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, buffer, length);
    cinfo->image_width = picture->width;
    cinfo->image_height = picture->height;
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_RGBX;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    if (!exif->empty()) {
        jpeg_write_marker(cinfo, JPEG_APP0 + 1, exif->data(), unsigned(exif->size()));
    }
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW rows[1] = {const_cast<uint8_t *>(picture->at(0, cinfo->next_scanline))};
        jpeg_write_scanlines(cinfo, rows, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

}  // namespace

bool encode_jpeg(const epd_image::Rgba &picture, int quality, int orientation,
                 std::vector<uint8_t> &bytes, std::string &error)
{
    bytes.clear();
    if (picture.width == 0 || picture.height == 0) {
        error = "nothing to write: the picture is empty";
        return false;
    }
    const std::vector<uint8_t> exif = orientation ? exif_block(orientation) : std::vector<uint8_t>{};
    jpeg_compress_struct cinfo;
    ErrorTrap trap;
    std::memset(&trap, 0, sizeof trap);
    cinfo.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = on_error;
    unsigned char *buffer = nullptr;
    unsigned long length = 0;
    const bool ok = encode_into(&cinfo, &trap, &picture, quality, &exif, &buffer, &length);
    jpeg_destroy_compress(&cinfo);
    if (ok) bytes.assign(buffer, buffer + length);
    std::free(buffer);
    if (!ok) error = std::string("cannot encode the JPEG: ") + trap.message;
    return ok;
}

}  // namespace epd_convert
