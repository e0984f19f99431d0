/* Inside the classic paint calls: a surface is a canvas descriptor with two planes of its own, and
 * every drawing call of epd_gui.h and epd_gui_layout.h exists here once more, on a surface
 * given first. The classic public calls are these on one surface whose descriptor is Image
 * and whose planes are BWimage and RWimage; any number of others may exist beside it. The
 * primitives, window clears and text keep the classic calls' own rules and are drawn through
 * the core's painters. Not part of the installed interface; usable from C and C++.
 *
 * Every call here has exactly the pixels and the early-outs of its public twin, with the
 * surface's descriptor and planes in place of the globals, and prints nothing: where the
 * public call prints, this one returns a negative status instead. */
#ifndef EPD_GUI_SURFACE_H
#define EPD_GUI_SURFACE_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "paint_types.h"
#include "fonts.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses; 0 is done. */
#define GUI_SURFACE_OK 0
#define GUI_SURFACE_OFF_CANVAS (-1) /* a circle's centre lies beyond the canvas size */
#define GUI_SURFACE_TOO_LARGE (-2)  /* a geometry needs more bytes than the planes hold */
#define GUI_SURFACE_NO_BUFFER (-3)  /* a null buffer, plane or descriptor */

/* Two planes of `bytes` bytes each: bit 0 is black in bw, red in red. */
typedef struct {
    uint8_t *bw;
    uint8_t *red;
    uint32_t bytes;
} GuiPlanes;

/* Where a canvas coordinate (x, y) lands, all sums modulo 65536:
 *   plane column = col_origin + col_step * (swap ? y : x)
 *   plane row    = row_origin + row_step * (swap ? x : y)
 * and the pixel is painted when x <= max_x, y <= max_y, column < columns and row < rows,
 * into `planes`. columns and rows are 0 when the rotation or mirror paints nothing, or the
 * geometry does not fit the planes. */
typedef struct {
    GuiPlanes planes;
    uint16_t max_x;
    uint16_t max_y;
    uint16_t columns;
    uint16_t rows;
    uint16_t pitch;
    uint16_t col_origin;
    uint16_t row_origin;
    int8_t col_step;
    int8_t row_step;
    uint8_t swap;
} GuiMap;

/* The part of a descriptor that decides where a pixel lands: the bytes of width, height,
 * mem_width and mem_height, then those of rotate, mirror, width_bytes and height_bytes. */
typedef struct {
    uint64_t size;
    uint64_t layout;
} GuiGeometry;

/* A descriptor, the planes it paints (in map.planes) and its mapping as of `mapped`. The
 * descriptor is read afresh by every call, as its owner may change it by hand at any time;
 * the mapping is worked out again whenever its geometry has changed. */
typedef struct {
    const GuiImage *image;
    GuiMap map;
    GuiGeometry mapped;
} GuiSurface;

/* Sets a surface up on a descriptor and planes of plane_bytes bytes each. A null
 * descriptor or plane gives a surface that paints nothing (GUI_SURFACE_NO_BUFFER). */
int gui_surface_init(GuiSurface *surface, const GuiImage *image, uint8_t *bw, uint8_t *red,
                     uint32_t plane_bytes);

static inline GuiGeometry gui_geometry(const GuiImage *image)
{
    GuiGeometry g;
    memcpy(&g.size, (const char *)image + offsetof(GuiImage, width), sizeof g.size);
    memcpy(&g.layout, (const char *)image + offsetof(GuiImage, rotate), sizeof g.layout);
    return g;
}

/* Works the mapping out again from the surface's descriptor as it is now. */
void gui_remap(GuiSurface *surface);

/* Whether the descriptor's geometry has changed since the mapping was made. */
static inline int gui_surface_stale(const GuiSurface *surface)
{
    const GuiGeometry now = gui_geometry(surface->image);
    return now.size != surface->mapped.size || now.layout != surface->mapped.layout;
}

/* The mapping of the surface as its descriptor describes it now: checked against the
 * descriptor on every call. */
static inline const GuiMap *gui_surface_map(GuiSurface *surface)
{
    if (gui_surface_stale(surface)) {
        gui_remap(surface);
    }
    return &surface->map;
}

/* The bytes a plane of width x height pixels takes: whole bytes a row. */
uint32_t gui_image_bytes(uint16_t width, uint16_t height);

/* Descriptors, as Image_Init, Gui_SelectImage, Gui_SetRotate and Gui_SetMirror change
 * Image. gui_image_init refuses a geometry needing more than plane_bytes a plane
 * (GUI_SURFACE_TOO_LARGE) and a null buffer (GUI_SURFACE_NO_BUFFER), leaving the
 * descriptor as it was. The others ignore what their twins ignore. */
int gui_image_init(GuiImage *image, uint8_t *buffer, uint16_t width, uint16_t height,
                   uint16_t rotate, uint16_t color, uint32_t plane_bytes);
void gui_image_select(GuiImage *image, uint8_t *buffer);
void gui_image_set_rotate(GuiImage *image, uint16_t rotate);
void gui_image_set_mirror(GuiImage *image, uint8_t mirror);

/* The canvas calls of epd_gui.h. gui_surface_draw_bitmap copies into the descriptor's
 * selected buffer, nothing when the descriptor claims more bytes than a plane holds. */
void gui_surface_set_pixel(GuiSurface *surface, uint16_t x, uint16_t y, uint16_t color);
void gui_surface_clear(GuiSurface *surface, uint16_t fill);
void gui_surface_clear_windows(GuiSurface *surface, uint16_t x_start, uint16_t y_start,
                               uint16_t x_end, uint16_t y_end, uint16_t color);
void gui_surface_draw_bitmap(GuiSurface *surface, const uint8_t *image);

/* The primitives, one pixel up and left of the coordinates as their twins. The circle
 * returns GUI_SURFACE_OFF_CANVAS, and draws nothing, where Gui_Draw_Circle prints. */
void gui_surface_point(GuiSurface *surface, uint16_t x, uint16_t y, uint16_t color,
                       uint32_t size, uint32_t style);
void gui_surface_line(GuiSurface *surface, uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1,
                      uint16_t color, uint32_t line_width, uint32_t line_style);
void gui_surface_rectangle(GuiSurface *surface, uint16_t x0, uint16_t y0, uint16_t x1,
                           uint16_t y1, uint16_t color, uint32_t fill, uint32_t line_width);
int gui_surface_circle(GuiSurface *surface, uint16_t xc, uint16_t yc, uint16_t r,
                       uint16_t color, uint32_t fill, uint32_t line_width);

/* Text, as Gui_Draw_Char, Gui_Draw_Str, Gui_Draw_Num and Gui_draw_time. */
void gui_surface_char(GuiSurface *surface, uint16_t x, uint16_t y, uint8_t c,
                      const GuiFont *font, uint16_t bg, uint16_t fg);
void gui_surface_str(GuiSurface *surface, uint16_t x, uint16_t y, const char *s,
                     const GuiFont *font, uint16_t bg, uint16_t fg);
void gui_surface_num(GuiSurface *surface, uint16_t x, uint16_t y, int32_t n,
                     const GuiFont *font, uint16_t bg, uint16_t fg);
void gui_surface_time(GuiSurface *surface, uint16_t x, uint16_t y, const GuiTime *t,
                      const GuiFont *font, uint16_t bg, uint16_t fg);

/* The cells and the width of a UTF-8 text, as Gui_Text_Cells and Gui_Text_Width: they read
 * no canvas. */
uint32_t gui_text_cells(const char *s, uint32_t length);
uint32_t gui_text_width(const char *s, uint32_t length, const GuiFont *font);

/* UTF-8 text, as the calls of epd_gui_layout.h. */
void gui_surface_text(GuiSurface *surface, uint16_t x, uint16_t y, const char *s,
                      uint32_t length, const GuiFont *font, uint16_t bg, uint16_t fg);
void gui_surface_text_aligned(GuiSurface *surface, uint16_t x, uint16_t y, uint16_t width,
                              const char *s, uint32_t length, const GuiFont *font,
                              uint32_t align, uint16_t bg, uint16_t fg);
uint32_t gui_surface_text_wrapped(GuiSurface *surface, uint16_t x, uint16_t y, uint16_t width,
                                  uint16_t height, const char *s, uint32_t length,
                                  const GuiFont *font, uint32_t align, uint16_t bg,
                                  uint16_t fg);

#ifdef __cplusplus
}
#endif

#endif
