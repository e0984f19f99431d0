/* The demo's test picture: drawn into the two planes and shown with a full refresh. */
#ifndef EPD_DEMO_PICTURE_H
#define EPD_DEMO_PICTURE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Describes the planes as a 250 x 122 landscape canvas, sets the controller up for them,
 * draws the picture and shows it. */
void Demo_Show_Picture(void);

#ifdef __cplusplus
}
#endif

#endif
