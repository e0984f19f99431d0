/* Hello from C: a greeting, a red bar and a framed box, shown with one full refresh; then
 * the panel sleeps and is released. Exits 0 when the panel answered throughout. */
#include <stdio.h>
#include <string.h>

#include <epd2in13/epd_core.h>

int main(int argc, char **argv)
{
    if (argc > 1) { /* no options but --help */
        const int help = argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"));
        fputs("usage: hello_c\nShows a greeting on the panel with one full refresh.\n",
              help ? stdout : stderr);
        return help ? fflush(stdout) != 0 : 2;
    }
    EpdCanvas *canvas = NULL;
    EpdPanel *panel = NULL;
    int e = epd_canvas_new(250, 122, EPD_LANDSCAPE, &canvas); /* white, 250 x 122 */
    if (e == 0) {
        epd_canvas_text(canvas, 20, 20, "Hello, panel!", -1, epd_font(24), EPD_BLACK, EPD_NONE);
        epd_canvas_rectangle(canvas, 20, 60, 230, 70, EPD_RED, 1, 1);    /* filled */
        epd_canvas_rectangle(canvas, 20, 80, 230, 110, EPD_BLACK, 0, 2); /* an outline */
        epd_canvas_text(canvas, 30, 88, "from C", -1, epd_font(16), EPD_BLACK, EPD_NONE);
        e = epd_panel_open(NULL, &panel); /* lines 17, 24, 25 and SPI 0.0 */
    }
    if (e == 0) e = epd_panel_show(panel, canvas, EPD_FULL, NULL);
    if (e == 0) e = epd_panel_close(panel); /* deep sleep, lines and SPI released */
    /* What failed, as the panel names it, then what to check. */
    if (e < 0) {
        const char *why = panel ? epd_panel_error_text(panel) : "";
        const char *check = epd_error_text(e);
        if (*why && strcmp(why, check) != 0) fprintf(stderr, "hello: %s; %s\n", why, check);
        else fprintf(stderr, "hello: %s\n", check);
    }
    epd_panel_free(panel);
    epd_canvas_free(canvas);
    return e < 0;
}
