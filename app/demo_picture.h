/* The demo's test picture: every primitive and four fonts, in black and red, on the
 * 250 x 122 landscape canvas. */
#ifndef EPD_DEMO_PICTURE_H
#define EPD_DEMO_PICTURE_H

#ifdef __cplusplus
extern "C" {
#endif
#ifdef __GNUC__
#pragma GCC visibility push(default) /* the library exports what this header declares */
#endif

/* Describes both planes as the landscape canvas (the red plane stays selected), sets the
 * controller up for them, draws the picture and shows it with a full refresh. */
void Demo_Show_Picture(void);

/* The drawing alone, from the white clear to the last line of text, on the canvas as
 * Demo_Show_Picture describes it. */
void Demo_Draw_Picture(void);

#ifdef __GNUC__
#pragma GCC visibility pop
#endif
#ifdef __cplusplus
}
#endif

#endif
