/* The demo: clear the panel, show the test picture, clear it again. */
#include <getopt.h>
#include <stdio.h>

#include "2in13_epd.h"
#include "board_lgpio.h"
#include "demo_picture.h"
#include "demo_stop.h"
#include "refresh_progress.h"
#include "standard_output.h"
#include "standard_streams.h"

static const char kUsage[] =
    "usage: epd_demo [--progress] [--help]\n"
    "Clears the panel to white, shows the test picture (points, lines, rectangles, circles,\n"
    "text and numbers in black and red) with a full refresh, waits, and clears it again.\n"
    "The panel sleeps between the steps; the whole run takes a little over six seconds.\n"
    "  --progress   say on standard error when each refresh begins and ends (the default\n"
    "               when standard error is a terminal)\n"
    "  -h, --help   this text\n"
    "Exit status: 0 done, 1 the GPIO chip or SPI could not be opened or the panel did not\n"
    "answer, 2 a usage error.\n";

/* The demo takes no options but --progress and --help; anything else is a usage error,
 * before the panel is touched. Returns -1 to go on, else the exit status. */
static int parse_options(int argc, char **argv, int *progress)
{
    static const struct option options[] = {
        {"progress", no_argument, NULL, 'p'},
        {"help", no_argument, NULL, 'h'},
        {NULL, 0, NULL, 0},
    };
    opterr = 0;
    int code;
    while ((code = getopt_long(argc, argv, "h", options, NULL)) == 'p') {
        *progress = 1;
    }
    if (code == 'h') {
        fputs(kUsage, stdout);
        return finish_standard_output("epd_demo", 0);
    }
    if (code != -1) {
        fprintf(stderr, "epd_demo: unknown option %s (see epd_demo --help)\n", argv[optind - 1]);
        return 2;
    }
    if (optind < argc) {
        fprintf(stderr, "epd_demo: unexpected argument '%s' (see epd_demo --help)\n", argv[optind]);
        return 2;
    }
    return -1;
}

/* Three seconds for a person to look at what a refresh showed; when the panel failed
 * nothing was shown, and after a stop nobody waits to look, so the run ends without them. */
static void pause_after_refresh(void)
{
    if (!EPD_Failed() && !demo_stop_requested()) {
        delay(3000);
    }
}

static void clear_to_white(void)
{
    EPD_HW_Init();
    EPD_WhiteScreen_White();
}

static void show_test_picture(void)
{
    puts("NewImage:BlackImage and RedImage\r");
    Demo_Show_Picture();
}

/* The run: each step shows something, then the panel sleeps; the last one is not followed
 * by a pause. */
static void (*const kSteps[])(void) = {clear_to_white, show_test_picture, clear_to_white};
static const int kStepCount = (int)(sizeof kSteps / sizeof kSteps[0]);

int main(int argc, char **argv)
{
    /* Before anything is opened: a closed 0-2 would give its number to a file. */
    if (epd_hold_standard_streams() != 0) {
        return 1;
    }
    int progress = 0;
    const int status = parse_options(argc, argv, &progress);
    if (status >= 0) {
        return status;
    }
    refresh_progress_start("epd_demo", progress);
    demo_stop_install();

    /* Line by line, so each line shows at once under a pipe, ssh or a service's journal. */
    setvbuf(stdout, NULL, _IOLBF, 0);
    puts("2.13inch epaper demo\r");
    EPD_GPIO_Init();
    puts("out of counting");

    /* A stop skips the steps not begun; the one under way still ends with the panel asleep. */
    int step = 0;
    for (; step < kStepCount && !demo_stop_requested(); step++) {
        kSteps[step]();
        EPD_DeepSleep();
        if (step + 1 < kStepCount) {
            pause_after_refresh();
        }
    }
    if (step == 0) {
        EPD_DeepSleep(); /* stopped before the first step: asleep all the same */
    }

    Gpio_unexport();
    puts("end");
    const int result = finish_standard_output("epd_demo", EPD_Failed() ? 1 : 0);
    demo_stop_finish();
    return result;
}
