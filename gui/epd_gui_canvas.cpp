// Canvas: the two planes, the canvas description, and the one place where a logical
// coordinate becomes a bit of a plane.
#include "epd_gui.h"

#include <stdio.h>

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
    if (x > Image.width || y > Image.height) {
        return;
    }

    uint16_t px;
    uint16_t py;
    switch (Image.rotate) {
    case 0:
        px = x;
        py = y;
        break;
    case 90:
        px = (uint16_t)(Image.mem_width - y - 1);
        py = x;
        break;
    case 180:
        px = (uint16_t)(Image.mem_width - x - 1);
        py = (uint16_t)(Image.mem_height - y - 1);
        break;
    case 270:
        px = y;
        py = (uint16_t)(Image.mem_height - x - 1);
        break;
    default:
        return;
    }

    switch (Image.mirror) {
    case 0:
        break;
    case 1:
        px = (uint16_t)(Image.mem_width - px - 1);
        break;
    case 2:
        py = (uint16_t)(Image.mem_height - py - 1);
        break;
    case 3:
        px = (uint16_t)(Image.mem_width - px - 1);
        py = (uint16_t)(Image.mem_height - py - 1);
        break;
    default:
        return;
    }

    // Also the only guard on the plane index: Image_Init keeps width_bytes x height_bytes
    // within the planes and mem_width within width_bytes x 8.
    if (px >= Image.mem_width || py >= Image.mem_height) {
        return;
    }

    uint32_t index = (uint32_t)px / 8 + (uint32_t)py * Image.width_bytes;
    uint8_t bit = (uint8_t)(0x80 >> (px % 8));
    if (color == GUI_BLACK) {
        BWimage[index] = (uint8_t)(BWimage[index] & ~bit);
    } else if (color == GUI_RED) {
        RWimage[index] = (uint8_t)(RWimage[index] & ~bit);
    } else {
        BWimage[index] = (uint8_t)(BWimage[index] | bit);
        RWimage[index] = (uint8_t)(RWimage[index] | bit);
    }
}

void Gui_Clear(uint16_t color)
{
    // A byte pattern, not a colour code: 0xFF is white, 0x00 black and red at once.
    uint8_t fill = (uint8_t)(color & 0xFF);
    for (uint32_t r = 0; r < Image.height_bytes; r++) {
        for (uint32_t k = 0; k < Image.width_bytes; k++) {
            uint32_t index = k + r * Image.width_bytes;
            RWimage[index] = fill;
            BWimage[index] = fill;
        }
    }
}

void Gui_ClearWindows(uint16_t x_start, uint16_t y_start, uint16_t x_end, uint16_t y_end,
                      uint16_t color)
{
    // Gui_SetPixel drops every x beyond width and every y beyond height, so the loops
    // stop there instead of walking up to 65535.
    uint32_t x_stop = x_end < (uint32_t)Image.width + 1 ? x_end : (uint32_t)Image.width + 1;
    uint32_t y_stop = y_end < (uint32_t)Image.height + 1 ? y_end : (uint32_t)Image.height + 1;
    for (uint32_t y = y_start; y < y_stop; y++) {
        for (uint32_t x = x_start; x < x_stop; x++) {
            Gui_SetPixel((uint16_t)x, (uint16_t)y, color);
        }
    }
}

void Gui_DrawBitMap(const uint8_t *image)
{
    if (image == NULL || Image.buffer == NULL) {
        return;
    }
    for (uint32_t r = 0; r < Image.height_bytes; r++) {
        for (uint32_t k = 0; k < Image.width_bytes; k++) {
            uint32_t index = k + r * Image.width_bytes;
            Image.buffer[index] = image[index];
        }
    }
}
