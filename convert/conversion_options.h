// The conversion's options, in one set of words for every way in: the programs' command
// lines (img2epd, show_picture, through getopt_long) and the option text the library's
// picture calls take ("--crop --dither fs --red none"), which Python's keyword arguments
// are turned into. Each option means the same everywhere.
#pragma once

#include <getopt.h>

#include <string>
#include <vector>

#include "convert.h"

namespace epd_convert {

// The lines of --help that describe these options.
extern const char kConversionUsage[];

// `own` options with the conversion's appended and the terminating zero entry added.
std::vector<option> with_conversion_options(std::vector<option> own);

enum class OptionResult {
    NotMine,
    Taken,
    Bad
};

// Applies one option getopt_long returned, with `argument` its value (null for none).
// `next` is the word after the option on the command line (null at the end): --threshold
// without "=N" takes it as its value when it is a number, and sets `took_next`. Bad:
// `error` says what was wrong, in one line.
OptionResult apply_conversion_option(int code, const char *argument, Options &options,
                                     std::string &error, const char *next = nullptr,
                                     bool *took_next = nullptr);

// Options from a text of words separated by spaces, as on img2epd's command line but only
// the conversion's own ("--fit", "--rotate 90", "--rotate=90", ...); null or empty is the
// defaults. False, with `error` one line, for an unknown option, a bad or missing value, or
// a word that is no option.
bool parse_option_text(const char *text, Options &options, std::string &error);

}  // namespace epd_convert
