/* The five built-in fonts for the classic paint calls: Font8, Font12, Font16, Font20 and
 * Font24, each a GuiFont (its glyph table, width and height), with their glyph tables
 * (font_tables.h holds them and says how they are laid out). */
#ifndef EPD_FONTS_H
#define EPD_FONTS_H

#include "font_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A font for the text calls: the core's fixed-cell font under its classic name. */
typedef EpdCellFont GuiFont;

#ifdef __cplusplus
}
#endif

#endif
