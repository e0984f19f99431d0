/*
 * Turns the command line into a checked ClockOptions, or into one line of complaint.
 * clock_parse_options walks the arguments with getopt_long, has parse_count and parse_time check
 * the numbers, and leaves through usage_error at the first bad one. What depends on two options is
 * settled after the loop, so their order does not matter. getopt's state is global, so two parses
 * must not run at once.
 */
#include "clock_options.h"

#include <errno.h>
#include <getopt.h>
#include <stdlib.h>
#include <string.h>

namespace {

// A full refresh every few minutes with seconds, hourly with minutes: often enough to keep
// ghosting away, rare enough that the 15 s of a full refresh are seldom noticed.
constexpr uint32_t kFullEverySeconds = 180;
constexpr uint32_t kFullEveryMinutes = 60;

// Fits a 32-bit long and a uint32_t alike, so the later cast of --full-every loses nothing.
constexpr long kMaxCount = 1000000000L;

const char kUsageLine[] =
    "usage: epd_clock [--minutes] [--full-every N] [--updates N] [--start hh:mm:ss]\n"
    "                 [--font PATH [--size N]] [--progress]\n";

// The defaults 180 and 60 are spelled out here and have to follow kFullEverySeconds and
// kFullEveryMinutes.
const char kHelp[] =
    "Shows the local time on the panel until stopped (SIGINT, SIGTERM or SIGHUP: a refresh\n"
    "under way gets a second to finish, the panel goes to deep sleep and is released; the\n"
    "second such signal, a second or more after the first, ends it at once).\n"
    "  --minutes         hh:mm, updated on each minute (default: hh:mm:ss each second)\n"
    "  --full-every N    a full refresh after every N partial ones, to clear ghosting\n"
    "                    (default 180, with --minutes 60; 0: only the first is full)\n"
    "  --updates N       stop after showing N times (default: run until stopped)\n"
    "  --start hh:mm:ss  start the face at this time instead of the local time; it goes\n"
    "                    on with the wall clock from there\n"
    "  --font PATH       draw the time in this font file (TrueType, OpenType, PCF, BDF),\n"
    "                    centred in the frame, instead of the built-in digits\n"
    "  --size N          the font's size in pixels (default: the largest that fits)\n"
    "  --progress        say on standard error when each full refresh begins and ends\n"
    "                    (the default when standard error is a terminal)\n"
    "  -h, --help        this text\n"
    "Exit status: 0 done or stopped, 1 the panel failed or the font could not be\n"
    "loaded, 2 bad options.\n";

// Leaves *out untouched on failure. The first-character test also turns away an empty text, which
// strtol would read as 0 without an error.
bool parse_count(const char *text, long min, long *out)
{
    if (text[0] < '0' || text[0] > '9') {  // no sign, no blanks
        return false;
    }
    char *end = NULL;
    // strtol sets errno on overflow but never clears it, so an old error would reject a good
    // number.
    errno = 0;
    const long v = strtol(text, &end, 10);
    if (*end != '\0' || errno != 0 || v < min || v > kMaxCount) {
        return false;
    }
    *out = v;
    return true;
}

// Reads at[1] only when at[0] is a digit, so it stops at a terminating zero.
bool two_digits(const char *at, int max, int *v)
{
    if (at[0] < '0' || at[0] > '9' || at[1] < '0' || at[1] > '9') {
        return false;
    }
    *v = (at[0] - '0') * 10 + (at[1] - '0');
    return *v <= max;
}

// The length is tested first, which makes the fixed positions safe to read. 01:02:03 gives 3600 +
// 120 + 3 = 3723; the largest result is 86399.
bool parse_time(const char *text, long *out)
{
    int h, m, s;
    if (strlen(text) != 8 || text[2] != ':' || text[5] != ':' || !two_digits(text, 23, &h) ||
        !two_digits(text + 3, 59, &m) || !two_digits(text + 6, 59, &s)) {
        return false;
    }
    *out = h * 3600L + m * 60L + s;
    return true;
}

// One line on what is wrong, as every program of the project says it.
ClockCommand usage_error(const char *what, const char *text)
{
    fprintf(stderr, "epd_clock: %s %s (see epd_clock --help)\n", what, text);
    return kClockUsageError;
}

// Values above any character, so they cannot clash with 'm', 'h', ':' or '?' in the switch.
enum {
    kFullEvery = 1000,
    kUpdates,
    kStart,
    kFont,
    kSize,
    kProgress
};

// The --size complaint names this limit as text; change both together.
constexpr long kLargestSize = 1024;

const struct option kLongOptions[] = {
    {"minutes", no_argument, NULL, 'm'},
    {"full-every", required_argument, NULL, kFullEvery},
    {"updates", required_argument, NULL, kUpdates},
    {"start", required_argument, NULL, kStart},
    {"font", required_argument, NULL, kFont},
    {"size", required_argument, NULL, kSize},
    {"progress", no_argument, NULL, kProgress},
    {"help", no_argument, NULL, 'h'},
    {NULL, 0, NULL, 0},
};

}  // namespace

// Fills a local copy and stores it only on success: after help or an error *options is unchanged.
ClockCommand clock_parse_options(int argc, char **argv, ClockOptions *options)
{
    ClockOptions o = {0, false, 0, -1, NULL, 0, false};
    // -1 means not given, which keeps an explicit 0 apart from the default.
    long full_every = -1;
    opterr = 0;  // the complaints below name the option
    optind = 1;
    for (;;) {
        // The leading colon makes a missing value come back as ':' instead of '?'.
        const int c = getopt_long(argc, argv, ":h", kLongOptions, NULL);
        if (c == -1) {
            break;
        }
        switch (c) {
        case 'h': return kClockHelpCommand;
        case 'm': o.minutes = true; break;
        case kProgress: o.progress = true; break;
        case kFullEvery:
            if (!parse_count(optarg, 0, &full_every)) {
                return usage_error("--full-every needs a count of 0 or more, not", optarg);
            }
            break;
        case kUpdates:
            // 0 is refused because in the field it means no limit.
            if (!parse_count(optarg, 1, &o.updates)) {
                return usage_error("--updates needs a count of 1 or more, not", optarg);
            }
            break;
        case kStart:
            if (!parse_time(optarg, &o.start)) {
                return usage_error("--start needs a time hh:mm:ss, not", optarg);
            }
            break;
        case kFont:
            if (optarg[0] == '\0') {
                return usage_error("--font needs a font file, not", "''");
            }
            // Points into argv, not a copy, so argv must outlive the options.
            o.font = optarg;
            break;
        case kSize:
            if (!parse_count(optarg, 1, &o.size) || o.size > kLargestSize) {
                return usage_error("--size needs a pixel size of 1 to 1024, not", optarg);
            }
            break;
        case ':': return usage_error("no value given for", argv[optind - 1]);
        case '?':
            // For --minutes=5 getopt_long leaves the flag's 'm' in optopt. A plain -m does too,
            // but is no option here; the test for two dashes keeps it unknown.
            if (strncmp(argv[optind - 1], "--", 2) == 0 &&
                (optopt == 'm' || optopt == 'h' || optopt == kProgress)) {
                // a value given to a flag
                return usage_error("no value is taken by", argv[optind - 1]);
            }
            return usage_error("unknown option", argv[optind - 1]);
        default: return usage_error("unknown option", argv[optind - 1]);
        }
    }
    if (optind < argc) {
        return usage_error("unexpected argument", argv[optind]);
    }
    // A size given is at least 1, so nonzero means --size was used.
    if (o.size != 0 && o.font == NULL) {
        return usage_error("--size needs", "--font");
    }
    // With --minutes alone this gives 60; with --full-every 0 it stays 0.
    o.full_every = full_every >= 0 ? uint32_t(full_every)
                   : o.minutes     ? kFullEveryMinutes
                                   : kFullEverySeconds;
    *options = o;
    return kClockRunCommand;
}

void clock_print_usage(FILE *out) { fprintf(out, "%s%s", kUsageLine, kHelp); }
