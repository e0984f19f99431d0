// The conversion's command-line options, shared by every program that converts pictures
// (the converter and show_picture), parsed with getopt_long.
#pragma once

#include <getopt.h>

#include <string>
#include <vector>

#include "convert.h"

namespace png2epd {

// The lines of --help that describe these options.
extern const char kConversionUsage[];

// `own` options with the conversion's appended and the terminating zero entry added.
std::vector<option> with_conversion_options(std::vector<option> own);

enum class OptionResult { NotMine, Taken, Bad };

// Applies one option getopt_long returned. Bad: `error` says what was wrong, in one line.
OptionResult apply_conversion_option(int code, const char *argument, Options &options,
                                     std::string &error);

}  // namespace png2epd
