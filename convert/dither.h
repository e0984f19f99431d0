// Colour reduction in linear light: a picture of linear RGB values (0-1) at the target size
// becomes the panel's colours, with error diffusion or an ordered matrix, so that an area's
// average light is kept (a mid-grey comes out as half its pixels white). Each pixel may take
// red only as far as its red weight allows (red_rule.h): a pixel of weight 0 is reduced by its
// light alone, in black and white, and keeps none of the colour of the error reaching it.
#pragma once

#include <vector>

#include "planes.h"

namespace epd_convert {

// One pixel's light in its three channels.
struct Light {
    float r, g, b;
};

// The sRGB curve undone: 8-bit value to linear light.
float linear_of(uint8_t srgb);
// And done: linear light (0-1, clamped) to an sRGB value 0-255, unrounded.
float srgb_of(float linear);
// The pixels [from, to) as 8-bit sRGB values, srgb_of rounded to the nearest, halves up.
void srgb_rounded(const Light *from, const Light *to, epd_image::Rgb *out);

// A dithered photo's light as the glass will show it: each tone's CIELAB lightness kept in
// its place between the glass's black and white (black-point compensation), then as a share
// of the way from that black to that white, which the dithering spreads onto the inks. The
// luminance's change is added to each channel, so that a colour's distances from its grey
// (which the red weights and the inks' shares read) stay; a pixel that may take red (its red
// weight, 0-1, from `weights` when not null) takes that much less of it, so that red meets
// the red ink as it did and sends no error of its own into its neighbours. With no weights
// (black and white only) each pixel becomes the grey of its share.
void onto_the_glass(Light *from, Light *to, const float *weights);

enum class DitherKind {
    Diffusion,
    Ordered
};

// Reduces a picture given row by row, top first, to the panel's colours; with `red` false
// only black and white are used, by luminance. Holds two rows, not the whole picture.
class Ditherer {
public:
    Ditherer(int width, int height, DitherKind kind, bool red);

    // Where the next row goes: `width` pixels to fill, and (with red) their red weights
    // 0-1 and which are mixes of red and white (1: red or white, never black; white alone
    // where the weight is 0; all 0 until filled); then add_row().
    Light *next_row();
    float *next_weights();
    uint8_t *next_red_white();
    void add_row();

    // The picture, once all `height` rows are in.
    epd_image::Picture picture();

private:
    void diffuse_row(int y);
    void ordered_row(const Light *row, const float *weights, const uint8_t *red_white, int y);

    int width_;
    DitherKind kind_;
    bool red_;
    int rows_in_ = 0;
    // For diffusion: the row being reduced and the one below, each with a pixel either
    // side that catches (and lets go) the error spread past the edges, and their weights.
    // For the ordered matrix the row in hand is in next_row_ too.
    std::vector<Light> this_row_, next_row_;
    std::vector<float> this_weights_, next_weights_;
    std::vector<uint8_t> this_red_white_, next_red_white_;
    float thresholds_[8][8];  // for the ordered matrix
    epd_image::Picture out_;
};

}  // namespace epd_convert
