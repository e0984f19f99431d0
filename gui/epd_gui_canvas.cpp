// Canvas: the two planes, the canvas description, single pixels, clears and copies.
#include "epd_gui.h"

#include <stdio.h>
#include <string.h>

#include "epd_gui_internal.h"

GuiImage Image;
uint8_t BWimage[GUI_PLANE_BYTES];
uint8_t RWimage[GUI_PLANE_BYTES];

void Image_Init(uint8_t *image, uint16_t width, uint16_t height, uint16_t rotate, uint16_t color)
{
    if (image == NULL) {
        return;
    }
    uint16_t width_bytes = (uint16_t)(width / 8 + (width % 8 != 0 ? 1 : 0));
    uint32_t needed = (uint32_t)width_bytes * height;
    // The pixel operations index the fixed planes with this pitch, so a bigger
    // geometry would write past them.
    if (needed > GUI_PLANE_BYTES) {
        printf("Image_Init: %u x %u needs %lu bytes, the planes hold %d; canvas left as it was\r\n",
               (unsigned)width, (unsigned)height, (unsigned long)needed, GUI_PLANE_BYTES);
        return;
    }

    Image.buffer = image;
    Image.mem_width = width;
    Image.mem_height = height;
    Image.color = color;
    Image.width_bytes = width_bytes;
    Image.height_bytes = height;
    Image.rotate = rotate;
    Image.mirror = 0;
    if (rotate == 0 || rotate == 180) {
        Image.width = width;
        Image.height = height;
    } else {
        Image.width = height;
        Image.height = width;
    }
}

void Gui_SelectImage(uint8_t *image)
{
    if (image != NULL) {
        Image.buffer = image;
    }
}

void Gui_SetRotate(uint16_t rotate)
{
    if (rotate == 0 || rotate == 90 || rotate == 180 || rotate == 270) {
        Image.rotate = rotate;
    }
}

void Gui_SetMirror(uint8_t mirror)
{
    if (mirror <= 3) {
        Image.mirror = mirror;
    }
}

void Gui_SetPixel(uint16_t x, uint16_t y, uint16_t color)
{
    gui_plot(gui_map(), x, y, color);
}

void Gui_Clear(uint16_t color)
{
    // A byte pattern, not a colour code: 0xFF is white, 0x00 black and red at once.
    uint8_t fill = (uint8_t)(color & 0xFF);
    size_t bytes = (size_t)Image.width_bytes * Image.height_bytes;
    if (bytes > GUI_PLANE_BYTES) {
        return;  // only a descriptor changed by hand gets here; Image_Init refuses it
    }
    memset(RWimage, fill, bytes);
    memset(BWimage, fill, bytes);
}

void Gui_ClearWindows(uint16_t x_start, uint16_t y_start, uint16_t x_end, uint16_t y_end,
                      uint16_t color)
{
    uint32_t x_count = x_end > x_start ? (uint32_t)(x_end - x_start) : 0;
    uint32_t y_count = y_end > y_start ? (uint32_t)(y_end - y_start) : 0;
    gui_fill_span(gui_map(), x_start, x_count, y_start, y_count, color);
}

void Gui_DrawBitMap(const uint8_t *image)
{
    if (image == NULL || Image.buffer == NULL) {
        return;
    }
    // Rows outer, bytes inner, same index: one forward copy of the whole block. A source
    // overlapping the buffer keeps the byte-by-byte order's result.
    size_t bytes = (size_t)Image.width_bytes * Image.height_bytes;
    if (bytes > GUI_PLANE_BYTES) {
        return;  // only a descriptor changed by hand gets here; Image_Init refuses it
    }
    if (image + bytes <= Image.buffer || Image.buffer + bytes <= image) {
        memcpy(Image.buffer, image, bytes);
        return;
    }
    for (size_t i = 0; i < bytes; i++) {
        Image.buffer[i] = image[i];
    }
}
