// epd_dash: a dashboard on the panel, from a layout file of sources and widgets. Each widget
// draws into its own box; when values change only the boxes that changed go out, in one
// partial refresh, with full refreshes on the layout's schedule. `epd_dash --help`.
#include <curl/curl.h>

#include <cstdio>

#include "dash_app.h"
#include "dash_options.h"
#include "standard_output.h"

int main(int argc, char **argv)
{
    epd_dash::DashOptions options;
    switch (epd_dash::parse_dash_options(argc, argv, options)) {
    case epd_dash::DashCommand::Help: epd_dash::print_dash_usage(stdout); return finish_standard_output("epd_dash", 0);
    case epd_dash::DashCommand::UsageError: return 2;
    case epd_dash::DashCommand::Run: break;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const int status = epd_dash::run_dash(options);
    curl_global_cleanup();
    return finish_standard_output("epd_dash", status);
}
