// epd_view's command line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace epd_view {

constexpr int kDefaultPort = 8213;
constexpr size_t kDefaultStrip = 300;

struct ViewOptions {
    std::string folder = "epd-frames";  // where the emulator writes, by default
    std::string host = "127.0.0.1";     // this machine only, unless --listen
    bool listen_elsewhere = false;
    int port = kDefaultPort;           // 0: any free port
    size_t strip = kDefaultStrip;      // frames the page lists
    std::string canvas = "landscape";  // how the page turns the glass to begin with
};

enum class ViewCommand {
    Run,
    Help,
    UsageError
};

// Parses argv; a usage error is said in one line on standard error.
ViewCommand parse_view_options(int argc, char **argv, ViewOptions &options);
void print_view_usage(FILE *out);

}  // namespace epd_view
