// epd_view's options.
#include "view_options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace epd_view {
namespace {

// Turns the command line into a ViewOptions, or into a request for help or a usage error.
// getopt_long walks the options and each value is checked before it is stored; what remains may be
// one folder. Options not given keep the defaults already in the structure, so the caller passes a
// fresh one. The ranges and defaults in this text are written by hand and must follow the checks
// below and the header.
const char kUsage[] =
    "usage: epd_view [--port N] [--listen ADDRESS] [--strip N] [--canvas TURN] [FOLDER]\n"
    "Shows the emulator's frames in FOLDER (default epd-frames) on a page that follows them\n"
    "live: the newest large, the earlier ones below with each refresh's kind, start,\n"
    "duration and the checker's findings. Open the address it prints in a browser.\n"
    "  --port N          the port, 1-65535, or 0 for any free one (default 8213)\n"
    "  --listen ADDRESS  listen on ADDRESS (0.0.0.0: every network) instead of 127.0.0.1,\n"
    "                    so that other machines can see the panel's pictures\n"
    "  --strip N         how many of the newest frames the page lists, 1-10000 (default 300)\n"
    "  --canvas TURN     the canvas the program draws, to show it upright: landscape (the\n"
    "                    default), portrait, portrait-flipped or landscape-flipped\n"
    "  -h, --help        this text\n"
    "It runs until stopped (Ctrl-C). Exit status: 0 stopped, 1 it could not listen or FOLDER\n"
    "is not a folder, 2 a usage error.\n";

// Starts above any character code, so that a long option can't be mistaken for 'h', ':' or '?'.
enum {
    kPort = 1000,
    kListen,
    kStrip,
    kCanvas
};

const option kLong[] = {
    {"port", required_argument, nullptr, kPort},
    {"listen", required_argument, nullptr, kListen},
    {"strip", required_argument, nullptr, kStrip},
    {"canvas", required_argument, nullptr, kCanvas},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

bool parse_number(const char *text, long low, long high, long &value)
{
    // strtol would skip a leading space and take a sign, so these are refused first.
    if (!text || !*text || *text == '-' || *text == '+' || *text == ' ') return false;
    char *end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    // errno catches a number too large for long, and the end check catches trailing text: 80x
    // stops at the x and is refused.
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

ViewCommand usage_error(const std::string &line)
{
    std::fprintf(stderr, "epd_view: %s (see epd_view --help)\n", line.c_str());
    return ViewCommand::UsageError;
}

}  // namespace

ViewCommand parse_view_options(int argc, char **argv, ViewOptions &o)
{
    // Keeps getopt from printing its own messages; usage_error says them in one line.
    opterr = 0;
    optind = 1;
    long value = 0;
    // The leading colon makes a missing value come back as ':' rather than '?', so it gets its own
    // message.
    for (int c; (c = getopt_long(argc, argv, ":h", kLong, nullptr)) != -1;) {
        switch (c) {
        case 'h': return ViewCommand::Help;
        case kPort:
            if (!parse_number(optarg, 0, 65535, value)) return usage_error(std::string("--port needs 0-65535, not '") + optarg + "'");
            o.port = int(value);
            break;
        case kListen:
            if (!*optarg) return usage_error("--listen needs an address");
            o.host = optarg;
            o.listen_elsewhere = true;
            break;
        case kStrip:
            if (!parse_number(optarg, 1, 10000, value)) return usage_error(std::string("--strip needs 1-10000, not '") + optarg + "'");
            o.strip = size_t(value);
            break;
        case kCanvas: {
            const std::string turn = optarg;
            if (turn != "landscape" && turn != "portrait" && turn != "portrait-flipped" && turn != "landscape-flipped") {
                return usage_error("--canvas takes landscape, portrait, portrait-flipped or landscape-flipped, not '" + turn + "'");
            }
            o.canvas = turn;
            break;
        }
        case ':': return usage_error(std::string(argv[optind - 1]) + " needs a value");
        default:
            // For --help=x getopt_long sets optopt to the option's own value, 'h', which tells
            // this case from an unknown option.
            if (optopt == 'h' && std::strncmp(argv[optind - 1], "--", 2) == 0) return usage_error(std::string("no value is taken by ") + argv[optind - 1]);
            return usage_error(std::string("unknown option ") + argv[optind - 1]);
        }
    }
    if (argc - optind > 1) return usage_error(std::string("one folder, please, not also '") + argv[optind + 1] + "'");
    // Trailing slashes go, since messages add their own: frames// becomes frames, while / alone
    // stays.
    if (argc - optind == 1) {
        o.folder = argv[optind];
        if (o.folder.empty()) return usage_error("the folder's name is empty");
        while (o.folder.size() > 1 && o.folder.back() == '/') o.folder.pop_back();
    }
    return ViewCommand::Run;
}

void print_view_usage(FILE *out) { std::fputs(kUsage, out); }

}  // namespace epd_view
