// Canvas: descriptors, single pixels, clears and copies, on the surface given.
#include <string.h>

#include "epd_gui_internal.h"

uint32_t gui_image_bytes(uint16_t width, uint16_t height)
{
    const uint32_t width_bytes = width / 8u + (width % 8u != 0 ? 1u : 0u);
    return width_bytes * height;
}

int gui_image_init(GuiImage *image, uint8_t *buffer, uint16_t width, uint16_t height,
                   uint16_t rotate, uint16_t color, uint32_t plane_bytes)
{
    if (image == NULL || buffer == NULL) {
        return GUI_SURFACE_NO_BUFFER;
    }
    // The painters index the planes with this pitch, so a bigger geometry would write past
    // them.
    if (gui_image_bytes(width, height) > plane_bytes) {
        return GUI_SURFACE_TOO_LARGE;
    }
    image->buffer = buffer;
    image->mem_width = width;
    image->mem_height = height;
    image->color = color;
    image->width_bytes = (uint16_t)(width / 8 + (width % 8 != 0 ? 1 : 0));
    image->height_bytes = height;
    image->rotate = rotate;
    image->mirror = 0;
    const bool upright = rotate == 0 || rotate == 180;
    image->width = upright ? width : height;
    image->height = upright ? height : width;
    return GUI_SURFACE_OK;
}

void gui_image_select(GuiImage *image, uint8_t *buffer)
{
    if (buffer != NULL) {
        image->buffer = buffer;
    }
}

void gui_image_set_rotate(GuiImage *image, uint16_t rotate)
{
    if (rotate == 0 || rotate == 90 || rotate == 180 || rotate == 270) {
        image->rotate = rotate;
    }
}

void gui_image_set_mirror(GuiImage *image, uint8_t mirror)
{
    if (mirror <= 3) {
        image->mirror = mirror;
    }
}

void gui_remap_and_plot(GuiSurface *surface, uint16_t x, uint16_t y, uint16_t color)
{
    gui_remap(surface);
    gui_plot(&surface->map, x, y, color);
}

void gui_surface_set_pixel(GuiSurface *surface, uint16_t x, uint16_t y, uint16_t color)
{
    gui_surface_plot(surface, x, y, color);
}

namespace {

// The bytes of each plane the descriptor claims, or 0 when the planes hold fewer: only a
// descriptor changed by hand claims more, as gui_image_init refuses it.
size_t claimed_bytes(const GuiSurface *surface)
{
    const size_t bytes = (size_t)surface->image->width_bytes * surface->image->height_bytes;
    return bytes <= surface->map.planes.bytes ? bytes : 0;
}

}  // namespace

void gui_surface_clear(GuiSurface *surface, uint16_t fill)
{
    // A byte pattern, not a colour code: 0xFF is white, 0x00 black and red at once.
    const size_t bytes = claimed_bytes(surface);
    if (bytes == 0) {
        return;
    }
    memset(surface->map.planes.red, fill & 0xFF, bytes);
    memset(surface->map.planes.bw, fill & 0xFF, bytes);
}

void gui_surface_draw_bitmap(GuiSurface *surface, const uint8_t *image)
{
    uint8_t *const buffer = surface->image->buffer;
    const size_t bytes = claimed_bytes(surface);
    if (image == NULL || buffer == NULL || bytes == 0) {
        return;
    }
    // Rows outer, bytes inner, same index: one forward copy of the whole block. A source
    // overlapping the buffer keeps the byte-by-byte order's result.
    if (image + bytes <= buffer || buffer + bytes <= image) {
        memcpy(buffer, image, bytes);
        return;
    }
    for (size_t i = 0; i < bytes; i++) {
        buffer[i] = image[i];
    }
}
