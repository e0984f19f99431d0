// epd_selftest: takes the panel through every transfer path the driver has, with a picture
// made to show faults at a glance, and says before each step what the glass should show.
//
// Exit status: 0 done, 1 the panel failed (chip, SPI or a busy wait), 2 bad usage.

#include <getopt.h>
#include <stdio.h>
#include <string.h>

#include "2in13_epd.h"
#include "board_lgpio.h"
#include "refresh_progress.h"
#include "standard_output.h"
#include "standard_streams.h"
#include "steps.h"

namespace {

const char kUsage[] =
    "usage: epd_selftest [--step] [--progress] [--help]\n"
    "Takes the panel through every transfer path of the driver with a test picture and\n"
    "says before each step what the panel should show; it ends with the panel white and\n"
    "asleep.\n"
    "  -s, --step   wait for Enter after each step\n"
    "  --progress   say on standard error when each long refresh begins and ends (the\n"
    "               default when standard error is a terminal)\n"
    "  -h, --help   show this text\n"
    "Exit status: 0 done, 1 the panel failed, 2 bad usage.\n";

struct Options {
    bool step = false;
    bool progress = false;
};

// 0 to run, or the exit status to leave with at once.
int parse_options(int argc, char **argv, Options *o)
{
    static const option kLong[] = {
        {"step", no_argument, nullptr, 's'},
        {"progress", no_argument, nullptr, 'p'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // the usage text below says it all
    int c;
    while ((c = getopt_long(argc, argv, "sh", kLong, nullptr)) != -1) {
        switch (c) {
        case 's':
            o->step = true;
            break;
        case 'p':
            o->progress = true;
            break;
        case 'h':
            fputs(kUsage, stdout);
            return finish_standard_output("epd_selftest", 0) == 0 ? -1 : 1;
        default:
            // A long option names itself (--steps, --step=1); a short one may share its
            // word with others (-sx).
            if (strncmp(argv[optind - 1], "--", 2) == 0) {
                fprintf(stderr, "epd_selftest: bad option %s\n", argv[optind - 1]);
            } else {
                fprintf(stderr, "epd_selftest: bad option -%c\n", optopt);
            }
            fputs(kUsage, stderr);
            return 2;
        }
    }
    if (optind < argc) {
        fprintf(stderr, "epd_selftest: unexpected argument %s\n", argv[optind]);
        fputs(kUsage, stderr);
        return 2;
    }
    return 0;
}

void announce(int number, const epd_selftest::Step &step)
{
    printf("step %d/%d %s\n", number, epd_selftest::kStepCount, step.name);
    const char *text = step.look_for;
    const char *prefix = "  look for: ";
    while (*text != '\0') {
        const char *end = strchr(text, '\n');
        const int length = end ? int(end - text) : int(strlen(text));
        printf("%s%.*s\n", prefix, length, text);
        prefix = "  ";
        text += length + (end ? 1 : 0);
    }
    fflush(stdout);
}

// Waits for a line on standard input; false once input has ended (then no more waits).
bool wait_for_enter()
{
    fputs("  press Enter for the next step\n", stdout);
    fflush(stdout);
    int c;
    while ((c = getchar()) != EOF && c != '\n') {
    }
    return c != EOF;
}

}  // namespace

int main(int argc, char **argv)
{
    /* Before anything is opened: a closed 0-2 would give its number to a file. */
    if (epd_hold_standard_streams() != 0) {
        return 1;
    }
    Options options;
    const int status = parse_options(argc, argv, &options);
    if (status != 0) {
        return status < 0 ? 0 : status;
    }

    /* Line by line, so each line shows at once under a pipe, ssh or a service's journal. */
    setvbuf(stdout, NULL, _IOLBF, 0);
    refresh_progress_start("epd_selftest", options.progress);
    EPD_GPIO_Init();
    if (EPD_Failed()) {
        fputs("epd_selftest: the GPIO chip or SPI did not open; no step was run\n", stderr);
    }
    bool waiting = options.step;
    for (int i = 0; i < epd_selftest::kStepCount && !EPD_Failed(); i++) {
        announce(i + 1, epd_selftest::kSteps[i]);
        epd_selftest::kSteps[i].action();
        if (EPD_Failed()) {
            fprintf(stderr, "epd_selftest: stopped at step %d (%s): the panel failed\n", i + 1,
                    epd_selftest::kSteps[i].name);
        } else if (waiting && i + 1 < epd_selftest::kStepCount) {
            waiting = wait_for_enter();
        }
    }
    const bool failed = EPD_Failed() != 0;
    if (failed) {
        EPD_DeepSleep();  // after a failed wait: one attempt to leave the panel asleep
    }
    Gpio_unexport();
    if (failed) {
        return finish_standard_output("epd_selftest", 1);
    }
    puts("self-test done: the panel is white and asleep");
    return finish_standard_output("epd_selftest", 0);
}
