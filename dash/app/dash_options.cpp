/*
 * Turns the command line into a DashOptions or a reason to stop. parse_dash_options checks each
 * value as it meets it, and tests which options go together only after the last one, so their
 * order does not matter to those tests. The values gather in a local copy that reaches the caller
 * only with DashCommand::Run. A refusal goes through usage_error, which prints one line and gives
 * the command to return.
 */
#include "dash_options.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dash_clock.h"

namespace epd_dash {

namespace {

// The default port is plain text here and stands again in DashOptions and in the --web test of
// parse_dash_options, so the three have to change together.
const char kUsage[] =
    "usage: epd_dash [--check | --once [--out FILE.png]] [--run-for SECONDS]\n"
    "                [--start 'YYYY-MM-DD HH:MM[:SS]']\n"
    "                [--web [--port N] [--listen ADDR --token-file FILE]] LAYOUT.toml\n"
    "Keeps the panel showing what the layout says, fed by its sources, until stopped\n"
    "(SIGTERM or SIGINT: the panel goes to deep sleep; SIGHUP or a change of the layout\n"
    "file: the layout is read again, and one that fails to load leaves the old one running).\n"
    "  --check           read and check the layout only, saying each error with its line\n"
    "                    and column\n"
    "  --once            fetch every source once and show one frame, with a full refresh\n"
    "  --out FILE.png    with --once: write the frame to a PNG instead, with no panel\n"
    "  --run-for S       end after S seconds (on the emulator's clock under\n"
    "                    EPD_SIM_CLOCK=virtual)\n"
    "  --start TIME      the time the clock starts at, in the zone TZ names (under\n"
    "                    EPD_SIM_CLOCK=virtual the default is 2027-01-04 08:00:00)\n"
    "  --web             serve a page of the glass, the widgets' boxes and the sources'\n"
    "                    states, on 127.0.0.1 (this machine only)\n"
    "  --port N          the page's port (default 8036)\n"
    "  --listen ADDR     serve it on ADDR instead (0.0.0.0: every address), only under\n"
    "                    /page/TOKEN with the token of --token-file (16 characters or\n"
    "                    more, in a file only its owner may read)\n"
    "  -h, --help        this text\n"
    "Exit status: 0 done or stopped, 1 the panel failed, the frame could not be\n"
    "written or the page's address could not be taken, 2 bad options or a bad layout.\n";

DashCommand usage_error(const std::string &what)
{
    fprintf(stderr, "epd_dash: %s (see epd_dash --help)\n", what.c_str());
    return DashCommand::UsageError;
}

// The codes start above the character values, so none collides with 'h', ':' or the '?' that
// getopt_long returns.
enum {
    kCheck = 1000,
    kOnce,
    kOut,
    kRunFor,
    kStart,
    kWeb,
    kPort,
    kListen,
    kTokenFile
};

// With a null flag getopt_long returns the last field, which is what the switch in
// parse_dash_options tests. The zeroed entry ends the table and has to stay last.
const struct option kLongOptions[] = {
    {"check", no_argument, nullptr, kCheck},
    {"once", no_argument, nullptr, kOnce},
    {"out", required_argument, nullptr, kOut},
    {"run-for", required_argument, nullptr, kRunFor},
    {"start", required_argument, nullptr, kStart},
    {"web", no_argument, nullptr, kWeb},
    {"port", required_argument, nullptr, kPort},
    {"listen", required_argument, nullptr, kListen},
    {"token-file", required_argument, nullptr, kTokenFile},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// Takes the whole text or nothing: "90" gives 90, "90s" fails because strtod stops at the s, and
// an empty text fails because end has not moved. out is written only on success.
bool parse_seconds(const char *text, double &out)
{
    char *end = nullptr;
    errno = 0;
    const double v = strtod(text, &end);
    // !(v > 0) also turns away NaN, which a test for v <= 0 would let through. The top is 366
    // days, 31622400 seconds, so infinity fails too.
    if (end == text || *end != '\0' || errno != 0 || !(v > 0) || v > 366 * 86400.0) return false;
    out = v;
    return true;
}

}  // namespace

DashCommand parse_dash_options(int argc, char **argv, DashOptions &options)
{
    DashOptions o;
    // getopt_long stays silent and leaves the wording to usage_error. The leading colon in the
    // option string below makes a missing value come back as ':' instead of '?'.
    opterr = 0;
    optind = 1;
    for (;;) {
        const int c = getopt_long(argc, argv, ":h", kLongOptions, nullptr);
        if (c == -1) break;
        switch (c) {
        case 'h': return DashCommand::Help;
        case kCheck: o.check = true; break;
        case kOnce: o.once = true; break;
        case kOut:
            // An empty name would read as no --out at all in the tests further down and in
            // show_once.
            if (optarg[0] == '\0') return usage_error("--out needs a file name");
            o.out = optarg;
            break;
        case kRunFor:
            if (!parse_seconds(optarg, o.run_for)) {
                return usage_error(std::string("--run-for needs seconds above 0 (a year at most), not ") + optarg);
            }
            break;
        case kStart:
            if (!parse_start_time(optarg, o.start)) {
                return usage_error(std::string("--start needs a time 'YYYY-MM-DD HH:MM[:SS]', not ") + optarg);
            }
            break;
        case kWeb: o.web = true; break;
        case kPort: {
            char *end = nullptr;
            const long v = strtol(optarg, &end, 10);
            // A number too big for a long comes back as the largest or smallest long and fails the
            // range test, so errno is not needed.
            if (end == optarg || *end != '\0' || v < 1 || v > 65535) {
                return usage_error(std::string("--port needs a port from 1 to 65535, not ") + optarg);
            }
            o.port = int(v);
            break;
        }
        case kListen:
            if (optarg[0] == '\0') return usage_error("--listen needs an address");
            o.listen = optarg;
            break;
        case kTokenFile:
            if (optarg[0] == '\0') return usage_error("--token-file needs a file");
            o.token_file = optarg;
            break;
        case ':': return usage_error(std::string("no value given for ") + argv[optind - 1]);
        default: return usage_error(std::string("unknown option ") + argv[optind - 1]);
        }
    }
    // getopt_long has moved the arguments that are not options to the end, so the layout may stand
    // before them: with a.toml --once b.toml, optind ends at a.toml and b.toml is the unexpected
    // one.
    if (optind == argc) return usage_error("no layout file given");
    if (optind + 1 < argc) return usage_error(std::string("unexpected argument ") + argv[optind + 1]);
    o.layout = argv[optind];
    if (!o.out.empty() && !o.once) return usage_error("--out goes with --once");
    // A run_for of 0 can mean that --run-for was not given, because parse_seconds never accepts 0.
    if (o.check && (o.once || o.run_for > 0 || o.web)) return usage_error("--check runs nothing: it goes alone");
    if ((!o.listen.empty() || !o.token_file.empty() || o.port != 8036) && !o.web) {
        return usage_error("--port, --listen and --token-file go with --web");
    }
    if (!o.listen.empty() && o.token_file.empty()) {
        return usage_error("--listen serves the page beyond this machine: it needs --token-file");
    }
    options = o;
    return DashCommand::Run;
}

void print_dash_usage(FILE *out) { fputs(kUsage, out); }

}  // namespace epd_dash
