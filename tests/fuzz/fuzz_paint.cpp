// Fuzzes the paint library: the input is a program of paint calls with arbitrary
// arguments. After every call it checks that
//   - the planes hold what the per-pixel definition (support/paint_reference.h, run on
//     planes of its own beside the library) paints for the same calls;
//   - nothing outside the planes and the caller's buffers was written (ASan for the
//     globals and heap, guard bytes around the caller's canvas buffer);
//   - bits of the planes that hold no pixel under the current geometry (the row padding
//     beyond mem_width, the bytes beyond the last row) change only through Gui_Clear and
//     Gui_DrawBitMap;
//   - Gui_SetPixel changes at most one pixel position, the caller's canvas buffer changes
//     only through Gui_DrawBitMap, and the bitmap source is never written;
//   - a second surface beside the globals, of its own geometry on heap planes of exactly
//     the size the input gives them (AddressSanitizer sees any byte past them), painted
//     through the surface calls, holds what the same definition paints on planes of its
//     own, and nothing at all when its descriptor claims more bytes than its planes hold;
//     painting either one leaves the other as it was.
// The checks and the reference run without coverage instrumentation: the search is steered
// by the library's own branches, and scanning the planes after every call under coverage
// tracing would take most of the time.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "epd_gui.h"
#include "epd_gui_surface.h"
#include "fonts.h"

#define UNTRACED __attribute__((no_sanitize("coverage")))
// For the scans of whole planes after each call, which read only the planes and this
// harness's own copies: no coverage tracing and no address checks on every byte.
#define UNCHECKED __attribute__((no_sanitize("coverage", "address")))

#pragma clang attribute push(UNTRACED, apply_to = function)
#include "../support/paint_reference.h"
#pragma clang attribute pop

namespace {

constexpr size_t kPlane = GUI_PLANE_BYTES;
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

// Work allowed per input, in (upper bounds of) Gui_SetPixel calls of the reference, so
// that slow but correct inputs (a filled circle of radius 60000) do not drown the search.
constexpr uint64_t kBudget = 300u * 1000u;

enum Op : uint8_t {
    kImageInit,
    kSelectImage,
    kSetRotate,
    kSetMirror,
    kSetPixel,
    kClear,
    kClearWindows,
    kDrawBitMap,
    kPoint,
    kLine,
    kRectangle,
    kCircle,
    kChar,
    kStr,
    kNum,
    kTime,
    kOpCount
};

struct Buffers {
    // The caller's canvas buffer (Gui_SelectImage / Image_Init target), guarded both sides.
    std::vector<uint8_t> canvas = std::vector<uint8_t>(kGuard + kPlane + kGuard, kGuardByte);
    // A bitmap source of exactly one plane: reading past it is an ASan report.
    std::vector<uint8_t> bitmap = std::vector<uint8_t>(kPlane);
    uint8_t *canvas_data() { return canvas.data() + kGuard; }
    const uint8_t *canvas_data() const { return canvas.data() + kGuard; }
};

uint8_t *pick_image(FuzzedDataProvider &in, Buffers &b)
{
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return BWimage;
    case 1: return RWimage;
    case 2: return b.canvas_data();
    default: return nullptr;
    }
}

const GuiFont *pick_font(FuzzedDataProvider &in)
{
    static const GuiFont *const fonts[] = {&Font8, &Font12, &Font16, &Font20, &Font24, nullptr};
    return fonts[in.ConsumeIntegralInRange<size_t>(0, 5)];
}

// Mostly interesting values, sometimes anything.
uint16_t coord(FuzzedDataProvider &in)
{
    static const uint16_t edges[] = {0, 1, 121, 122, 123, 249, 250, 251, 0x7FFF, 0xFFFE, 0xFFFF};
    if (in.ConsumeBool()) {
        return edges[in.ConsumeIntegralInRange<size_t>(0, sizeof edges / sizeof edges[0] - 1)];
    }
    return in.ConsumeIntegral<uint16_t>();
}

// For the second surface: as often on its own canvas, whatever its size, and now and then a
// glyph or two short of its far edges, where the last bytes of its planes lie in some
// rotation and mirror.
uint16_t coord_on(FuzzedDataProvider &in, const GuiImage &im)
{
    const uint16_t extent = (uint16_t)((im.width > im.height ? im.width : im.height) + 2);
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return (uint16_t)((in.ConsumeBool() ? im.width : im.height) - in.ConsumeIntegralInRange<int>(0, 40));
    case 1: return in.ConsumeIntegralInRange<uint16_t>(0, extent);
    default: return coord(in);
    }
}

uint16_t colour(FuzzedDataProvider &in)
{
    static const uint16_t codes[] = {GUI_BLACK, GUI_RED, GUI_WHITE, 0x100, 0x1FF, 0xFFFF};
    if (in.ConsumeBool()) {
        return codes[in.ConsumeIntegralInRange<size_t>(0, sizeof codes / sizeof codes[0] - 1)];
    }
    return in.ConsumeIntegral<uint16_t>();
}

uint32_t size(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return in.ConsumeIntegralInRange<uint32_t>(0, 8);
    case 1: return in.ConsumeIntegralInRange<uint32_t>(0, 300);
    case 2: return in.ConsumeIntegralInRange<uint32_t>(0x7FFFFFF0u, 0x80000010u);
    default: return in.ConsumeIntegral<uint32_t>();
    }
}

uint32_t style(FuzzedDataProvider &in)
{
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, 2) : in.ConsumeIntegral<uint32_t>();
}

// Upper bound of the pixels one point can visit on the canvas, with the scan of the canvas
// coordinates that the reference makes for a large point.
uint64_t point_cost(const GuiImage &im, uint32_t line_width)
{
    const uint64_t side = line_width == 0 ? 0 : 2 * (uint64_t)line_width - 1;
    const uint64_t w = side < (uint64_t)im.width + 1 ? side : (uint64_t)im.width + 1;
    const uint64_t h = side < (uint64_t)im.height + 1 ? side : (uint64_t)im.height + 1;
    const uint64_t scan = side > 16 ? (uint64_t)im.width + im.height + 2 : 0;
    return 1 + w * h + scan;
}

uint64_t line_cost(const GuiImage &im, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1,
                   uint32_t line_width)
{
    const uint64_t dx = (uint64_t)std::abs((int32_t)x1 - (int32_t)x0);
    const uint64_t dy = (uint64_t)std::abs((int32_t)y1 - (int32_t)y0);
    return ((dx > dy ? dx : dy) + 1) * point_cost(im, line_width);
}

// The bits of a plane that are pixels under the current geometry (kept between calls
// while the geometry stays the same).
// Where the rows of the current geometry end in the planes: every byte from there on holds
// no pixel.
size_t pixels_end()
{
    const size_t end = (size_t)Image.width_bytes * Image.height_bytes;
    return end < kPlane ? end : kPlane;
}

UNCHECKED void pixel_mask(std::vector<uint8_t> &mask, std::vector<uint16_t> &partial, size_t &end)
{
    static uint32_t mem_width = ~0u, pitch_seen = ~0u, rows_seen = ~0u;
    if (mask.size() == kPlane && mem_width == Image.mem_width && pitch_seen == Image.width_bytes &&
        rows_seen == Image.height_bytes) {
        return;
    }
    mem_width = Image.mem_width;
    pitch_seen = Image.width_bytes;
    rows_seen = Image.height_bytes;
    mask.assign(kPlane, 0);
    uint8_t *bits = mask.data();
    const uint32_t pitch = Image.width_bytes;
    const uint32_t columns = Image.mem_width < pitch * 8u ? Image.mem_width : pitch * 8u;
    for (uint32_t row = 0; row < Image.height_bytes && row * pitch < kPlane; row++) {
        // Whole bytes, then the first bits of the last one.
        uint32_t index = row * pitch;
        for (uint32_t k = 0; k < columns / 8 && index < kPlane; k++, index++) bits[index] = 0xFF;
        if (columns % 8 != 0 && index < kPlane) bits[index] = (uint8_t)(0xFF00 >> (columns % 8));
    }
    // The bytes that hold a bit of no pixel, short of the bytes past the last row's end.
    end = pixels_end();
    partial.clear();
    for (size_t i = 0; i < end; i++) {
        if (bits[i] != 0xFF) partial.push_back((uint16_t)i);
    }
}

[[noreturn]] void fail(const char *what, size_t index, int op)
{
    std::fprintf(stderr, "paint fuzz: %s (byte %zu, after op %d)\n", what, index, op);
    std::abort();
}

UNCHECKED void check_guards(const Buffers &b, int op)
{
    const uint8_t *canvas = b.canvas.data();
    for (size_t i = 0; i < kGuard; i++) {
        if (canvas[i] != kGuardByte) fail("write before the canvas buffer", i, op);
        if (canvas[kGuard + kPlane + i] != kGuardByte) fail("write after the canvas buffer", i, op);
    }
}

UNCHECKED uint64_t popcount_diff(const uint8_t *a, const uint8_t *b, size_t n, size_t *first)
{
    uint64_t bits = 0;
    for (size_t i = 0; i < n; i++) {
        if (a[i] != b[i]) {
            if (bits == 0) *first = i;
            bits += (uint64_t)__builtin_popcount((unsigned)(a[i] ^ b[i]));
        }
    }
    return bits;
}

UNCHECKED bool same_bytes(const uint8_t *a, const uint8_t *b, size_t n)
{
    return std::memcmp(a, b, n) == 0;
}

// The first byte where `now` differs from `before` in a bit outside `mask`, or n: only the
// bytes of `partial` and those past `end` can hold such a bit.
UNCHECKED size_t first_change_outside(const uint8_t *now, const uint8_t *before, const uint8_t *mask,
                                      const std::vector<uint16_t> &partial, size_t end, size_t n)
{
    bool changed = std::memcmp(now + end, before + end, n - end) != 0;
    for (size_t k = 0; k < partial.size() && !changed; k++) {
        const size_t i = partial[k];
        changed = ((now[i] ^ before[i]) & ~mask[i]) != 0;
    }
    if (!changed) return n;
    for (size_t i = 0; i < n; i++) {
        if ((now[i] ^ before[i]) & ~mask[i]) return i;
    }
    return n;
}

// The first byte where a and b differ, or n.
UNCHECKED size_t first_difference(const uint8_t *a, const uint8_t *b, size_t n)
{
    if (std::memcmp(a, b, n) == 0) return n;
    size_t i = 0;
    while (a[i] == b[i]) i++;
    return i;
}

// The planes and the state before the call, and the reference beside the library.
struct Before {
    std::vector<uint8_t> bw = std::vector<uint8_t>(kPlane);
    std::vector<uint8_t> red = std::vector<uint8_t>(kPlane);
    std::vector<uint8_t> canvas = std::vector<uint8_t>(kPlane);
    std::vector<uint8_t> bitmap = std::vector<uint8_t>(kPlane);
    std::vector<uint8_t> mask;
    std::vector<uint16_t> partial;
    size_t end = 0;
};

Before &before()
{
    static Before state;
    return state;
}

bool bitmap_into_canvas_allowed(Op op, const uint8_t *buffer_before, Buffers &b)
{
    return op == kDrawBitMap && buffer_before == b.canvas_data();
}

UNCHECKED void check_after(const Buffers &b, const epd_paint_reference::Canvas &ref, int op,
                           bool bitmap_into_canvas)
{
    const Before &s = before();
    check_guards(b, op);
    if (!same_bytes(s.bitmap.data(), b.bitmap.data(), kPlane)) {
        fail("the bitmap source was written", 0, op);
    }
    const bool writes_whole_bytes = op == kClear || op == kDrawBitMap;
    if (!writes_whole_bytes) {
        size_t at = first_change_outside(BWimage, s.bw.data(), s.mask.data(), s.partial, s.end, kPlane);
        if (at < kPlane) fail("a non-pixel bit of BWimage changed", at, op);
        at = first_change_outside(RWimage, s.red.data(), s.mask.data(), s.partial, s.end, kPlane);
        if (at < kPlane) fail("a non-pixel bit of RWimage changed", at, op);
    }
    // Only Gui_DrawBitMap writes through the selected buffer, and only into it.
    if (!bitmap_into_canvas && !same_bytes(s.canvas.data(), b.canvas_data(), kPlane)) {
        fail("the canvas buffer changed without Gui_DrawBitMap into it", 0, op);
    }
    size_t at = first_difference(BWimage, ref.bw, kPlane);
    if (at < kPlane) fail("BWimage differs from the per-pixel definition", at, op);
    at = first_difference(RWimage, ref.red, kPlane);
    if (at < kPlane) fail("RWimage differs from the per-pixel definition", at, op);
    const GuiImage &a = Image, &d = ref.image;
    if (a.buffer != d.buffer || a.width != d.width || a.height != d.height || a.mem_width != d.mem_width ||
        a.mem_height != d.mem_height || a.color != d.color || a.rotate != d.rotate || a.mirror != d.mirror ||
        a.width_bytes != d.width_bytes || a.height_bytes != d.height_bytes) {
        fail("the canvas descriptor differs from the definition's", 0, op);
    }
}

// Gui_DrawBitMap as the definition has it, on the reference's plane when the selected buffer
// is one of the planes `bw` and `red` that the reference stands for.
UNCHECKED void reference_bitmap(epd_paint_reference::Canvas &ref, const uint8_t *buffer, const uint8_t *image,
                                const uint8_t *bw, const uint8_t *red)
{
    uint8_t *target = buffer == bw ? ref.bw : buffer == red ? ref.red
                                                            : nullptr;
    if (image == nullptr || buffer == nullptr || target == nullptr) return;
    for (uint32_t r = 0; r < ref.image.height_bytes; r++)
        for (uint32_t k = 0; k < ref.image.width_bytes; k++)
            target[k + r * ref.image.width_bytes] = image[k + r * ref.image.width_bytes];
}

// The second surface: a descriptor of its own on two heap planes of bytes() each.
struct Second {
    GuiImage image{};
    std::vector<uint8_t> bw, red;
    GuiSurface surface{};
    size_t bytes() const { return bw.size(); }
    // A descriptor claiming more of each plane than the planes hold paints nothing.
    bool starved() const { return (size_t)image.width_bytes * image.height_bytes > bytes(); }
};

uint8_t *pick_second_image(FuzzedDataProvider &in, Second &s)
{
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: return s.bw.data();
    case 1: return s.red.data();
    default: return nullptr;
    }
}

// A geometry the reference's planes can hold, on planes of the bytes it needs, a few more,
// or one fewer than its descriptor claims.
void set_up_second(FuzzedDataProvider &in, Second &s, epd_paint_reference::Canvas &ref)
{
    uint16_t w = in.ConsumeIntegralInRange<uint16_t>(0, 300);
    uint16_t h = in.ConsumeIntegralInRange<uint16_t>(0, 300);
    if (gui_image_bytes(w, h) > kPlane) {
        w = 64;
        h = 40;
    }
    const uint16_t rotate = in.ConsumeBool() ? (uint16_t)(90 * in.ConsumeIntegralInRange<int>(0, 3))
                                             : in.ConsumeIntegral<uint16_t>();
    const int64_t need = gui_image_bytes(w, h);
    // Exactly what it needs as a rule, so that a word past the end is past the allocation.
    const int64_t bytes = need + (in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<int>(-1, 16));
    const size_t planes = (size_t)(bytes < 0 ? 0 : bytes > (int64_t)kPlane ? (int64_t)kPlane
                                                                           : bytes);
    // New allocations of exactly this size: an old one kept by assign() could be larger.
    s.bw = std::vector<uint8_t>(planes, in.ConsumeIntegral<uint8_t>());
    s.red = std::vector<uint8_t>(planes, in.ConsumeIntegral<uint8_t>());
    s.image = GuiImage{};
    gui_image_init(&s.image, s.bw.data(), w, h, rotate, 255, (uint32_t)need);
    gui_image_set_mirror(&s.image, in.ConsumeIntegralInRange<uint8_t>(0, 4));
    gui_surface_init(&s.surface, &s.image, s.bw.data(), s.red.data(), (uint32_t)planes);
    ref.image = s.image;
    if (planes > 0) {
        std::memcpy(ref.bw, s.bw.data(), planes);
        std::memcpy(ref.red, s.red.data(), planes);
    }
}

bool same_descriptor(const GuiImage &a, const GuiImage &d)
{
    return a.buffer == d.buffer && a.width == d.width && a.height == d.height && a.mem_width == d.mem_width &&
           a.mem_height == d.mem_height && a.color == d.color && a.rotate == d.rotate && a.mirror == d.mirror &&
           a.width_bytes == d.width_bytes && a.height_bytes == d.height_bytes;
}

UNCHECKED void check_second(const Second &s, const epd_paint_reference::Canvas &ref, int op)
{
    if (!same_descriptor(s.image, ref.image)) {
        fail("the second surface's descriptor differs from the definition's", 0, op);
    }
    if (s.bytes() == 0) return;
    size_t at = first_difference(s.bw.data(), ref.bw, s.bytes());
    if (at < s.bytes()) fail("the second surface's black/white plane differs from the definition's", at, op);
    at = first_difference(s.red.data(), ref.red, s.bytes());
    if (at < s.bytes()) fail("the second surface's red plane differs from the definition's", at, op);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Refused geometries and circle centres say so on standard output, which would bury
    // libFuzzer's own report.
    return std::freopen("/dev/null", "w", stdout) == nullptr ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t length)
{
    FuzzedDataProvider in(data, length);
    static Buffers b;
    b.canvas.assign(kGuard + kPlane + kGuard, kGuardByte);
    std::memset(b.canvas_data(), 0x5A, kPlane);
    for (size_t i = 0; i < kPlane; i++) b.bitmap[i] = (uint8_t)(i * 37 + 11);

    Image = GuiImage{};
    std::memset(BWimage, in.ConsumeIntegral<uint8_t>(), kPlane);
    std::memset(RWimage, in.ConsumeIntegral<uint8_t>(), kPlane);
    if (in.ConsumeBool()) {
        // Start from the panel's canvas most of the time; the program may replace it.
        Image_Init(BWimage, 122, 250, 90, 255);
    }
    static epd_paint_reference::Canvas ref;
    ref.copy_from_library();
    static Second second;
    static epd_paint_reference::Canvas second_ref;
    set_up_second(in, second, second_ref);

    Before &s = before();
    uint64_t spent = 0;
    for (int op_index = 0; in.remaining_bytes() > 0 && op_index < 256; op_index++) {
        const Op op = (Op)in.ConsumeIntegralInRange<int>(0, kOpCount - 1);
        // One call in four goes to the second surface, through the surface calls.
        const bool on_second = in.ConsumeIntegralInRange<int>(0, 3) == 0;
        GuiSurface *const surface = &second.surface;
        const GuiImage &canvas = on_second ? second.image : Image;
        // The definition beside the library; none for a surface that paints nothing.
        epd_paint_reference::Canvas *const model = !on_second ? &ref : second.starved() ? nullptr
                                                                                        : &second_ref;
        const auto at = [&] { return on_second ? coord_on(in, second.image) : coord(in); };
        std::memcpy(s.bw.data(), BWimage, kPlane);
        std::memcpy(s.red.data(), RWimage, kPlane);
        std::memcpy(s.canvas.data(), b.canvas_data(), kPlane);
        std::memcpy(s.bitmap.data(), b.bitmap.data(), kPlane);
        pixel_mask(s.mask, s.partial, s.end);
        const uint8_t *buffer_before = Image.buffer;

        switch (op) {
        case kImageInit: {
            uint8_t *image = on_second ? pick_second_image(in, second) : pick_image(in, b);
            const uint16_t w = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint16_t>(0, 300)
                                                : in.ConsumeIntegral<uint16_t>();
            const uint16_t h = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint16_t>(0, 300)
                                                : in.ConsumeIntegral<uint16_t>();
            const uint16_t rotate = in.ConsumeBool() ? (uint16_t)(90 * in.ConsumeIntegralInRange<int>(0, 3))
                                                     : in.ConsumeIntegral<uint16_t>();
            const uint16_t c = colour(in);
            // The descriptor itself is not the subject here.
            if (on_second) {
                gui_image_init(&second.image, image, w, h, rotate, c, (uint32_t)second.bytes());
                second_ref.image = second.image;
            } else {
                Image_Init(image, w, h, rotate, c);
                ref.image = Image;
            }
            break;
        }
        case kSelectImage:
            if (on_second) {
                gui_image_select(&second.image, pick_second_image(in, second));
                second_ref.image.buffer = second.image.buffer;
            } else {
                Gui_SelectImage(pick_image(in, b));
                ref.image.buffer = Image.buffer;
            }
            break;
        case kSetRotate: {
            const uint16_t rotate = in.ConsumeBool() ? (uint16_t)(90 * in.ConsumeIntegralInRange<int>(0, 3))
                                                     : in.ConsumeIntegral<uint16_t>();
            if (on_second) {
                gui_image_set_rotate(&second.image, rotate);
                second_ref.set_rotate(rotate);
            } else {
                Gui_SetRotate(rotate);
                ref.set_rotate(rotate);
            }
            break;
        }
        case kSetMirror: {
            const uint8_t mirror = in.ConsumeIntegral<uint8_t>();
            if (on_second) {
                gui_image_set_mirror(&second.image, mirror);
                second_ref.set_mirror(mirror);
            } else {
                Gui_SetMirror(mirror);
                ref.set_mirror(mirror);
            }
            break;
        }
        case kSetPixel: {
            const uint16_t x = at(), y = at(), c = colour(in);
            if (model != nullptr) model->set_pixel(x, y, c);
            if (on_second) {
                gui_surface_set_pixel(surface, x, y, c);
                break;
            }
            Gui_SetPixel(x, y, c);
            // One pixel position at most: the same bit of the same byte in either plane.
            size_t bw_at = 0, red_at = 0;
            const uint64_t bw_bits = popcount_diff(s.bw.data(), BWimage, kPlane, &bw_at);
            const uint64_t red_bits = popcount_diff(s.red.data(), RWimage, kPlane, &red_at);
            if (bw_bits > 1 || red_bits > 1) fail("Gui_SetPixel changed more than one bit", bw_at, op);
            if (bw_bits == 1 && red_bits == 1 &&
                (bw_at != red_at || (BWimage[bw_at] ^ s.bw[bw_at]) != (RWimage[red_at] ^ s.red[red_at]))) {
                fail("Gui_SetPixel changed two different pixels", bw_at, op);
            }
            break;
        }
        case kClear: {
            const uint16_t fill = in.ConsumeIntegral<uint16_t>();
            on_second ? gui_surface_clear(surface, fill) : Gui_Clear(fill);
            if (model != nullptr) model->clear(fill);
            break;
        }
        case kClearWindows: {
            const uint16_t x0 = at(), y0 = at(), x1 = at(), y1 = at(), c = colour(in);
            on_second ? gui_surface_clear_windows(surface, x0, y0, x1, y1, c) : Gui_ClearWindows(x0, y0, x1, y1, c);
            if (model != nullptr) model->clear_windows(x0, y0, x1, y1, c);
            break;
        }
        case kDrawBitMap: {
            const uint8_t *image = in.ConsumeBool() ? b.bitmap.data() : nullptr;
            if (on_second) {
                const uint8_t *buffer = second.image.buffer;
                gui_surface_draw_bitmap(surface, image);
                if (model != nullptr) reference_bitmap(*model, buffer, image, second.bw.data(), second.red.data());
            } else {
                Gui_DrawBitMap(image);
                reference_bitmap(ref, buffer_before, image, BWimage, RWimage);
            }
            break;
        }
        case kPoint: {
            const uint16_t x = at(), y = at(), c = colour(in);
            const uint32_t sz = size(in), st = style(in);
            const uint64_t cost = point_cost(canvas, sz);
            if (spent + cost > kBudget) break;
            spent += cost;
            on_second ? gui_surface_point(surface, x, y, c, sz, st) : Gui_Draw_Point(x, y, c, sz, st);
            if (model != nullptr) model->point(x, y, c, sz, st);
            break;
        }
        case kLine: {
            const uint16_t x0 = at(), y0 = at(), x1 = at(), y1 = at(), c = colour(in);
            const uint32_t w = size(in), st = style(in);
            const uint64_t cost = line_cost(canvas, x0, y0, x1, y1, w);
            if (spent + cost > kBudget) break;
            spent += cost;
            on_second ? gui_surface_line(surface, x0, y0, x1, y1, c, w, st) : Gui_Draw_Line(x0, y0, x1, y1, c, w, st);
            if (model != nullptr) model->line(x0, y0, x1, y1, c, w, st);
            break;
        }
        case kRectangle: {
            const uint16_t x0 = at(), y0 = at(), x1 = at(), y1 = at(), c = colour(in);
            const uint32_t fill = style(in), w = size(in);
            // Filled: one line per row; outline: four lines. None is longer than the
            // longer side.
            const uint64_t rows = y1 > y0 ? (uint64_t)(y1 - y0) : 0;
            const uint64_t cost = (rows + 4) * line_cost(canvas, x0, y0, x1, y1, w);
            if (spent + cost > kBudget) break;
            spent += cost;
            on_second ? gui_surface_rectangle(surface, x0, y0, x1, y1, c, fill, w)
                      : Gui_Draw_Rectangle(x0, y0, x1, y1, c, fill, w);
            if (model != nullptr) model->rectangle(x0, y0, x1, y1, c, fill, w);
            break;
        }
        case kCircle: {
            const uint16_t xc = at(), yc = at(), r = at(), c = colour(in);
            const uint32_t fill = style(in), w = size(in);
            const uint64_t points = fill == FILL_SOLID ? 8 * ((uint64_t)r + 1) * ((uint64_t)r + 1)
                                                       : 8 * ((uint64_t)r + 1);
            const uint64_t cost = points * point_cost(canvas, w);
            if (spent + cost > kBudget) break;
            spent += cost;
            if (model != nullptr) model->circle(xc, yc, r, c, fill, w);
            if (!on_second) {
                Gui_Draw_Circle(xc, yc, r, c, fill, w);
                break;
            }
            const bool off = xc > second.image.width || yc > second.image.height;
            if ((gui_surface_circle(surface, xc, yc, r, c, fill, w) == GUI_SURFACE_OFF_CANVAS) != off) {
                fail("the circle's status does not say whether its centre is off the canvas", 0, op);
            }
            break;
        }
        case kChar: {
            const uint16_t x = at(), y = at();
            const uint8_t ch = in.ConsumeIntegral<uint8_t>();
            const GuiFont *font = pick_font(in);
            const uint16_t bg = colour(in), fg = colour(in);
            on_second ? gui_surface_char(surface, x, y, ch, font, bg, fg) : Gui_Draw_Char(x, y, ch, font, bg, fg);
            if (model != nullptr) model->character(x, y, ch, font, bg, fg);
            break;
        }
        case kStr: {
            const uint16_t x = at(), y = at();
            const GuiFont *font = pick_font(in);
            const uint16_t bg = colour(in), fg = colour(in);
            if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
                on_second ? gui_surface_str(surface, x, y, nullptr, font, bg, fg)
                          : Gui_Draw_Str(x, y, nullptr, font, bg, fg);
            } else {
                // Exactly as long as it is: reading past the terminator is an ASan report.
                const std::string text = in.ConsumeRandomLengthString(80);
                std::vector<char> str(text.begin(), text.end());
                str.push_back('\0');
                on_second ? gui_surface_str(surface, x, y, str.data(), font, bg, fg)
                          : Gui_Draw_Str(x, y, str.data(), font, bg, fg);
                if (model != nullptr) model->string(x, y, str.data(), font, bg, fg);
            }
            break;
        }
        case kNum: {
            const uint16_t x = at(), y = at();
            int32_t n = in.ConsumeIntegral<int32_t>();
            if (in.ConsumeBool()) n = in.ConsumeBool() ? INT32_MIN : INT32_MAX;
            const GuiFont *font = pick_font(in);
            const uint16_t bg = colour(in), fg = colour(in);
            on_second ? gui_surface_num(surface, x, y, n, font, bg, fg) : Gui_Draw_Num(x, y, n, font, bg, fg);
            if (model != nullptr) model->number(x, y, n, font, bg, fg);
            break;
        }
        case kTime: {
            const uint16_t x = at(), y = at();
            GuiTime t{};
            t.hour = in.ConsumeIntegral<uint8_t>();
            t.min = in.ConsumeIntegral<uint8_t>();
            t.sec = in.ConsumeIntegral<uint8_t>();
            const bool null_time = in.ConsumeIntegralInRange<int>(0, 7) == 0;
            const GuiFont *font = pick_font(in);
            const uint16_t bg = colour(in), fg = colour(in);
            on_second ? gui_surface_time(surface, x, y, null_time ? nullptr : &t, font, bg, fg)
                      : Gui_draw_time(x, y, null_time ? nullptr : &t, font, bg, fg);
            if (model != nullptr) model->time(x, y, null_time ? nullptr : &t, font, bg, fg);
            break;
        }
        case kOpCount: break;
        }

        check_after(b, ref, op, !on_second && bitmap_into_canvas_allowed(op, buffer_before, b));
        check_second(second, second_ref, op);
    }
    return 0;
}
