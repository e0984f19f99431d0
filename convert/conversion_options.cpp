/*
 * Turns option words into fields of an Options value, for a command line read by getopt_long and
 * for a single text. Both ways share one table of names and codes: with_conversion_options hands
 * it to getopt_long, while parse_option_text looks words up in it itself. Either way the code and
 * its value end in apply_conversion_option, which checks the value and writes the field, so a
 * value is accepted or refused alike. Options act in the order given, and a later one can override
 * an earlier one. A refusal travels back as a result plus a one-line message in `error`.
 */
#include "conversion_options.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace epd_convert {
namespace {

// The codes start above any character value, so they stay apart from the letters a program uses
// for its own short options. A new code needs a row in kOptions and a case in
// apply_conversion_option.
enum Code {
    kFit = 1000,
    kCrop,
    kPortrait,
    kRotate,
    kTurn,
    kDither,
    kColours,
    kThreshold,
    kRedness,
    kRed,
    kGamma,
    kBrightness,
    kContrast,
    kSaturation,
    kSharpness,
};

// The null flag makes getopt_long return the code itself. There is no terminating entry here,
// because parse_option_text walks the whole array; with_conversion_options adds it for
// getopt_long.
const option kOptions[] = {
    {"fit", no_argument, nullptr, kFit},
    {"crop", no_argument, nullptr, kCrop},
    {"portrait", no_argument, nullptr, kPortrait},
    {"rotate", required_argument, nullptr, kRotate},
    {"turn", required_argument, nullptr, kTurn},
    {"dither", required_argument, nullptr, kDither},
    {"red", required_argument, nullptr, kRed},
    {"colours", required_argument, nullptr, kColours},
    {"colors", required_argument, nullptr, kColours},
    {"threshold", optional_argument, nullptr, kThreshold},
    {"redness", required_argument, nullptr, kRedness},
    {"gamma", required_argument, nullptr, kGamma},
    {"brightness", required_argument, nullptr, kBrightness},
    {"contrast", required_argument, nullptr, kContrast},
    {"saturation", required_argument, nullptr, kSaturation},
    {"sharpness", required_argument, nullptr, kSharpness},
};

// Whole text as a decimal number from lo to hi; `value` is written only on success, so a refused
// word leaves the option as it was.
bool number_in(const char *text, int lo, int hi, int &value)
{
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // Empty text is tested apart: strtol would give 0 with `end` on the terminating zero, which a
    // range from 0 would accept. The range is checked on the long, before it is narrowed to int.
    if (*text == '\0' || *end != '\0' || v < lo || v > hi) return false;
    value = int(v);
    return true;
}

// Digits with an optional fraction ("1", "0.5", "2."), from lo to hi. Read by hand: strtod
// would follow the locale of a program the library is loaded into ("0,5").
bool decimal_in(const char *text, double lo, double hi, double &value)
{
    // The digits as a whole number and the count after the point: one division at the end
    // gives the nearest double, as the same number written in the code does.
    uint64_t digits = 0;
    // `count` takes in every digit, leading zeros too, and stops at 15: the whole number and the
    // power of ten are then both exact in a double, and only the division rounds. "1.25" gives
    // digits 125, after 2, so 125 / 100.
    int count = 0, after = 0;
    bool point = false;
    for (const char *c = text; *c; c++) {
        if (*c == '.' && !point) {
            point = true;
        } else if (*c >= '0' && *c <= '9' && count < 15) {
            digits = digits * 10 + uint64_t(*c - '0');
            count++;
            after += point;
        } else {
            // A second point, a sign, an exponent, a space or a sixteenth digit ends here.
            return false;
        }
    }
    double scale = 1;
    for (int i = 0; i < after; i++) scale *= 10;
    const double v = double(digits) / scale;
    // No digits at all means empty text or a lone point, which would otherwise read as 0.
    if (count == 0 || v < lo || v > hi) return false;
    value = v;
    return true;
}

OptionResult bad(std::string &error, const std::string &message)
{
    error = message;
    return OptionResult::Bad;
}

// Reads one tone factor straight into its field, which keeps its earlier value when the text is
// refused. The range in the message comes from the same lo and hi as the test.
OptionResult factor(const char *name, const std::string &value, double lo, double hi, double &into,
                    std::string &error)
{
    if (decimal_in(value.c_str(), lo, hi, into)) return OptionResult::Taken;
    char range[64];
    std::snprintf(range, sizeof range, "a number from %g to %g", lo, hi);
    return bad(error, std::string("--") + name + " takes " + range + ", not '" + value + "'");
}

}  // namespace

// The ranges and defaults are repeated here as plain text, so a change to a limit in
// apply_conversion_option has to be made here too.
const char kConversionUsage[] =
    "      --fit              show the whole picture, scaled to fit, on white (the default)\n"
    "      --crop             fill the panel and cut off the overflow evenly\n"
    "      --portrait         make a 122 x 250 upright picture (default: 250 x 122 landscape)\n"
    "      --rotate DEGREES   turn the picture clockwise by 0, 90, 180 or 270 first (a JPEG's\n"
    "                         own orientation is always applied before)\n"
    "      --turn HOW         auto (the default, without --rotate): a picture taller than\n"
    "                         wide on a landscape target is turned a quarter clockwise, its\n"
    "                         long side along the panel's; none: never turned but as asked\n"
    "      --dither KIND      fs: Floyd-Steinberg error diffusion; ordered: an 8 x 8 Bayer\n"
    "                         matrix, each dot set by its place alone, so a picture that changes\n"
    "                         a little keeps its other dots; none: each pixel the nearest\n"
    "                         colour. Both dithers work in linear light. Default: none for\n"
    "                         drawings and pages (nine in ten pixels near black, white or red),\n"
    "                         black where darker than the picture's own split between ink and\n"
    "                         paper, so grey text stays; fs for anything else (photos)\n"
    "      --red RULE         which pixels may be red: strong (the default) only colours near\n"
    "                         the panel's red in hue and saturation, so skin, wood and orange\n"
    "                         stay black and white; any: every colour nearer red than black or\n"
    "                         white; none: no red at all. No grey is ever red\n"
    "      --colours SET      bw: the same as --red none; bwr: red allowed (the default)\n"
    "      --threshold[=N]    no dithering: black below luminance N (0-256, default 128; also\n"
    "                         --threshold N), red where R - max(G, B) is at least --redness\n"
    "                         (default 64) and --red allows it\n"
    "      --redness N        the red test of --threshold (1-255)\n"
    "Tone, at the panel's size, in this order (1 leaves the picture as it is):\n"
    "      --gamma G          midtones lighter above 1, darker below (0.1-10)\n"
    "      --brightness F     every value times F (0-10)\n"
    "      --contrast F       the distance from the picture's mean grey times F (0-10)\n"
    "      --saturation F     the distance from each pixel's grey times F (0-10; 0: grey)\n"
    "      --sharpness F      the distance from a 3 x 3 smoothing times F (0-10; 2: sharper)\n";

// `own` must come without a terminating entry: getopt_long stops at the first one and would not
// see the conversion's options behind it.
std::vector<option> with_conversion_options(std::vector<option> own)
{
    own.insert(own.end(), std::begin(kOptions), std::end(kOptions));
    own.push_back({nullptr, 0, nullptr, 0});
    return own;
}

OptionResult apply_conversion_option(int code, const char *argument, Options &options,
                                     std::string &error, const char *next, bool *took_next)
{
    // A null argument becomes empty text, so the comparisons and messages below need no null test.
    const std::string value = argument ? argument : "";
    if (took_next) *took_next = false;
    switch (code) {
    case kFit: options.fit = Fit::Letterbox; return OptionResult::Taken;
    case kCrop: options.fit = Fit::Crop; return OptionResult::Taken;
    case kPortrait: options.portrait = true; return OptionResult::Taken;
    case kRotate:
        if (value == "0" || value == "90" || value == "180" || value == "270") {
            options.rotate = std::atoi(argument);
            options.turn_portrait = false;  // the turn asked is the turn made, 0 too
            return OptionResult::Taken;
        }
        return bad(error, "--rotate takes 0, 90, 180 or 270, not '" + value + "'");
    // The last of --rotate and --turn decides turn_portrait: "--rotate 0 --turn auto" lets a tall
    // picture be turned, "--turn auto --rotate 0" does not. After --rotate 90 it makes no
    // difference, since turn_for returns a turn other than 0 first.
    case kTurn:
        if (value == "auto") options.turn_portrait = true;
        else if (value == "none") options.turn_portrait = false;
        else return bad(error, "--turn takes auto or none, not '" + value + "'");
        return OptionResult::Taken;
    case kDither:
        if (value == "fs") options.dither = Dither::Diffusion;
        else if (value == "ordered") options.dither = Dither::Ordered;
        else if (value == "none") options.dither = Dither::None;
        else return bad(error, "--dither takes fs, ordered or none, not '" + value + "'");
        return OptionResult::Taken;
    case kRed:
        if (value == "strong") options.red = RedRule::Strong;
        else if (value == "any") options.red = RedRule::Any;
        else if (value == "none") options.red = RedRule::None;
        else return bad(error, "--red takes strong, any or none, not '" + value + "'");
        return OptionResult::Taken;
    // Shares its field with --red. bwr only lifts a ban on red: after "--red none" it gives the
    // strong rule, after "--red any" it leaves any in place.
    case kColours:
        if (value == "bw") options.red = RedRule::None;
        else if (value == "bwr") options.red = options.red == RedRule::None ? RedRule::Strong : options.red;
        else return bad(error, "--colours takes bwr or bw, not '" + value + "'");
        return OptionResult::Taken;
    // Choosing a threshold also rules out dithering, whatever --dither says, because chosen_dither
    // tests the separation first.
    case kThreshold: {
        options.separation = Separation::Threshold;
        int n = 0;
        // Only a following word that is a number in range is taken. In "--threshold 100" it
        // becomes the limit; in "--threshold photo.jpg" the word is left to the caller and the
        // limit stays as it was. A value joined by "=" must be valid, so "--threshold=" is
        // refused.
        if (!argument && next && number_in(next, 0, 256, n)) {
            options.luminance_threshold = n;
            if (took_next) *took_next = true;
        } else if (argument && !number_in(argument, 0, 256, options.luminance_threshold)) {
            return bad(error, "--threshold takes a number from 0 to 256, not '" + value + "'");
        }
        return OptionResult::Taken;
    }
    // Has an effect only together with --threshold. From 1 upwards a grey fails the red test, its
    // channels differing by 0.
    case kRedness:
        if (!number_in(value.c_str(), 1, 255, options.redness_threshold)) {
            return bad(error, "--redness takes a number from 1 to 255, not '" + value + "'");
        }
        return OptionResult::Taken;
    case kGamma: return factor("gamma", value, 0.1, 10, options.tone.gamma, error);
    case kBrightness: return factor("brightness", value, 0, 10, options.tone.brightness, error);
    case kContrast: return factor("contrast", value, 0, 10, options.tone.contrast, error);
    case kSaturation: return factor("saturation", value, 0, 10, options.tone.saturation, error);
    case kSharpness: return factor("sharpness", value, 0, 10, options.tone.sharpness, error);
    // Leaves the caller's own codes, and getopt_long's error returns, to the caller.
    default: return OptionResult::NotMine;
    }
}

// Options are applied as they are read, so on false those before the failing word are already set.
// Null or empty text leaves `options` as passed in.
bool parse_option_text(const char *text, Options &options, std::string &error)
{
    // The text is split completely first, so the pointers to following words taken below stay
    // valid. There is no quoting: a value cannot contain a blank.
    std::vector<std::string> words;
    for (const char *c = text ? text : ""; *c;) {
        if (*c == ' ' || *c == '\t' || *c == '\n') {
            c++;
            continue;
        }
        const char *start = c;
        while (*c && *c != ' ' && *c != '\t' && *c != '\n') c++;
        words.emplace_back(start, c);
    }
    for (size_t i = 0; i < words.size(); i++) {
        const std::string &word = words[i];
        if (word.compare(0, 2, "--") != 0 || word.size() == 2) {
            error = "'" + word + "' is not a conversion option (they begin with --)";
            return false;
        }
        const size_t equals = word.find('=');
        // In "--rotate=90" the equals sign is at 8, so the name is the 6 characters from 2. Only
        // the first one splits; later ones belong to the value.
        const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const option *found = nullptr;
        // Names must match in full, whereas getopt_long also takes unambiguous abbreviations.
        for (const option &o : kOptions) {
            if (name == o.name) found = &o;
        }
        if (!found) {
            error = "unknown conversion option --" + name;
            return false;
        }
        // Declared outside the branches because `argument` points into it until the option has
        // been applied.
        std::string value;
        const char *argument = nullptr;
        if (equals != std::string::npos) {
            if (found->has_arg == no_argument) {
                error = "--" + name + " takes no value";
                return false;
            }
            value = word.substr(equals + 1);
            argument = value.c_str();
        } else if (found->has_arg == required_argument) {
            // The next word is the value whatever it looks like: "--dither --crop" is refused as a
            // bad dither kind.
            if (i + 1 == words.size()) {
                error = "--" + name + " needs a value";
                return false;
            }
            value = words[++i];
            argument = value.c_str();
        }
        // Worked out after a required value has been consumed, so it is the word behind that
        // value.
        const char *next = i + 1 < words.size() ? words[i + 1].c_str() : nullptr;
        bool took_next = false;
        // Each code in the table has its case, so a result other than Taken is Bad, with `error`
        // filled in. A table row without a case would fail here with no message.
        if (apply_conversion_option(found->val, argument, options, error, next, &took_next) != OptionResult::Taken) {
            return false;
        }
        if (took_next) i++;
    }
    return true;
}

}  // namespace epd_convert
