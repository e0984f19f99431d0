// epd_dash's command line.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace epd_dash {

struct DashOptions {
    std::string layout;
    bool check = false;      // validate only
    bool once = false;       // one frame, then end
    std::string out;         // with once: a PNG instead of the panel
    double run_for = 0;      // seconds; 0: until stopped
    double start = NAN;      // --start; NaN: now (real) or the documented default (virtual)
    bool web = false;        // serve the page
    int port = 8036;         // its port
    std::string listen;      // with web: an address other than loopback
    std::string token_file;  // with listen: the file holding the page's token
};

enum class DashCommand {
    Run,
    Help,
    UsageError
};

// On a usage error says what is wrong on standard error.
DashCommand parse_dash_options(int argc, char **argv, DashOptions &options);
void print_dash_usage(FILE *out);

}  // namespace epd_dash
