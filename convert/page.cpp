#include "page.h"

#include <cstdio>

namespace epd_convert {
namespace {

// Clearly darker than white: what a reader sees as grey or ink.
constexpr int kDarkerThanWhite = 224;

}  // namespace

int ink_threshold(const Histogram &histogram)
{
    uint64_t total = 0;
    double sum = 0;
    for (int v = 0; v < 256; v++) {
        total += histogram[v];
        sum += double(v) * double(histogram[v]);
    }
    // Otsu's split: the between-class variance for each split t (ink: values below t), kept
    // as the best and the first and last t that reach it.
    double best = -1.0;
    int first = 128, last = 128;
    uint64_t below = 0;
    double below_sum = 0;
    for (int t = 1; t < 256; t++) {
        below += histogram[t - 1];
        below_sum += double(t - 1) * double(histogram[t - 1]);
        const uint64_t above = total - below;
        if (below == 0 || above == 0) continue;
        const double d = (sum - below_sum) / double(above) - below_sum / double(below);
        const double variance = double(below) * double(above) * d * d;
        if (variance > best * (1.0 + 1e-12)) {
            best = variance;
            first = last = t;
        } else if (variance >= best * (1.0 - 1e-12)) {
            last = t;
        }
    }
    if (best < 0) return 128;  // one tone: nothing to split
    const int split = (first + last + 1) / 2;
    // The two sides' means; the side with more pixels is the paper. Anti-aliased strokes of
    // small text are mostly paler than the ink's mean, so the threshold lies a quarter of the
    // way from the paper to the ink, where a pixel clearly darker (or, on dark paper,
    // lighter) than the paper is ink.
    uint64_t n_dark = 0;
    double s_dark = 0;
    for (int v = 0; v < split; v++) {
        n_dark += histogram[v];
        s_dark += double(v) * double(histogram[v]);
    }
    const double dark = s_dark / double(n_dark), light = (sum - s_dark) / double(total - n_dark);
    const bool light_paper = total - n_dark >= n_dark;
    const double t = light_paper ? light - (light - dark) / 4 : dark + (light - dark) / 4;
    const int threshold = int(t + 0.5);
    return threshold < 1 ? 1 : threshold > 255 ? 255
                                               : threshold;
}

int threshold_for_share(const Histogram &histogram, double share)
{
    uint64_t total = 0;
    for (uint64_t n : histogram) total += n;
    uint64_t below = 0;
    for (int t = 1; t < 256; t++) {
        below += histogram[t - 1];
        if (double(below) >= share * double(total)) return t;
    }
    return 256;
}

std::string ink_warning(const Histogram &histogram, uint64_t inked, Dither dither, const Options &options)
{
    uint64_t total = 0, dark = 0;
    for (int v = 0; v < 256; v++) {
        total += histogram[v];
        if (v < kDarkerThanWhite) dark += histogram[v];
    }
    if (total == 0 || inked * 500 >= total || dark * 100 < total) return {};
    char text[256];
    const int keeps = threshold_for_share(histogram, double(dark) / double(total) / 2);
    const char *advice = "try --contrast 2 or --brightness 0.8";
    char with_threshold[64];
    std::snprintf(with_threshold, sizeof with_threshold, "try --threshold=%d", keeps);
    char or_threshold[80];
    std::snprintf(or_threshold, sizeof or_threshold, "try --dither fs, or --threshold=%d", keeps);
    if (options.separation == Separation::Threshold) advice = with_threshold;
    else if (dither == Dither::None) advice = or_threshold;
    std::snprintf(text, sizeof text,
                  "almost no ink: %llu of %llu pixels are black or red, though %.0f%% of the picture "
                  "is grey or darker; %s",
                  static_cast<unsigned long long>(inked), static_cast<unsigned long long>(total),
                  100.0 * double(dark) / double(total), advice);
    return text;
}

}  // namespace epd_convert
