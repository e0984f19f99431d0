// The converter's colour reduction, JPEG decoding and turning: dithering keeps an area's
// light, the default follows the picture, EXIF orientation and --rotate put the picture the
// right way up, and bad JPEG data is refused with one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "conversion_options.h"
#include "convert.h"
#include "images.h"
#include "jpeg_codec.h"
#include "orientation.h"
#include "picture_input.h"
#include "png_codec.h"

#include <jpeglib.h>

namespace {

using epd_convert::Colour;
using epd_convert::Dither;

epd_image::Rgba filled(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    epd_image::Rgba picture(w, h);
    for (uint32_t i = 0; i < w * h; i++) {
        uint8_t *p = &picture.pixels[size_t(i) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }
    return picture;
}

double share_of(const epd_convert::Picture &p, Colour c)
{
    size_t n = 0;
    for (Colour x : p.pixels) n += x == c;
    return double(n) / double(p.pixels.size());
}

epd_convert::Options with(Dither dither, epd_convert::RedRule red = epd_convert::RedRule::Strong)
{
    epd_convert::Options o;
    o.dither = dither;
    o.red = red;
    return o;
}

// The share of white the glass needs for a grey of luminance y (linear light, 0-1) to keep
// its CIELAB lightness L in its place between the glass's black (L* 20) and white (L* 79):
// the luminance of 20 + 0.59 L, as a share of the way from the black's to the white's.
double glass_share(double y)
{
    auto lightness = [](double v) { return v > 0.008856 ? 116 * std::pow(v, 1.0 / 3) - 16 : 903.3 * v; };
    auto luminance = [](double l) { return l > 8 ? std::pow((l + 16) / 116, 3) : l / 903.3; };
    const double black = luminance(20), white = luminance(79);
    return (luminance(20 + 0.59 * lightness(y)) - black) / (white - black);
}

// In lightness, not in sRGB numbers nor in light alone: sRGB 188 is half the light of white,
// sRGB 128 about a fifth, sRGB 60 a twentieth, half-transparent black over white half, and
// each comes out as the share of white pixels that gives the glass that grey's lightness
// between its own black and white. Greys never take red dots; black and white only never
// uses red.
TEST(Dithering, KeepsEachGreysLightnessBetweenTheGlasssBlackAndWhite)
{
    struct Case {
        const char *what;
        epd_image::Rgba picture;
        double white;
    };
    const Case cases[] = {
        {"sRGB 188", filled(250, 122, 188, 188, 188), glass_share(0.50)},
        {"sRGB 128", filled(250, 122, 128, 128, 128), glass_share(0.216)},
        {"sRGB 60", filled(250, 122, 60, 60, 60), glass_share(0.045)},
        {"black at half alpha", filled(250, 122, 0, 0, 0, 128), glass_share(0.50)},
    };
    EXPECT_NEAR(glass_share(0.216), 0.32, 0.01);  // a mid grey: a third white, not a fifth
    for (const Case &c : cases) {
        for (Dither d : {Dither::Diffusion, Dither::Ordered}) {
            for (auto red : {epd_convert::RedRule::Strong, epd_convert::RedRule::Any, epd_convert::RedRule::None}) {
                const epd_convert::Picture shown = epd_convert::separate(c.picture, with(d, red));
                SCOPED_TRACE(std::string(c.what) + (d == Dither::Ordered ? " ordered" : " fs") + " red rule " +
                             std::to_string(int(red)));
                EXPECT_NEAR(share_of(shown, Colour::White), c.white, 0.02);
                EXPECT_EQ(share_of(shown, Colour::Red), 0.0);
            }
        }
    }
}

TEST(Dithering, BlackAndWhiteOnlyLeavesTheRedPlaneEmpty)
{
    // A red picture: in black and white its luminance decides (a fifth of white's light,
    // which the glass shows with about three tenths of its pixels white).
    const epd_image::Rgba red = filled(250, 122, 255, 0, 0);
    for (Dither d : {Dither::None, Dither::Diffusion, Dither::Ordered}) {
        const epd_convert::Planes planes = epd_convert::convert(red, with(d, epd_convert::RedRule::None));
        for (uint8_t byte : planes.red) ASSERT_EQ(byte, 0xFF);
    }
    const epd_convert::Picture shown =
        epd_convert::separate(red, with(Dither::Diffusion, epd_convert::RedRule::None));
    EXPECT_NEAR(share_of(shown, Colour::White), glass_share(0.2126), 0.02);
}

// Ordered dots depend on the position only: a change in one corner leaves the rest of the
// picture's dots as they were, while error diffusion carries the change on.
TEST(Dithering, OrderedDotsStayPutWhenAnotherPartChanges)
{
    epd_image::Rgba before(250, 122);
    for (uint32_t y = 0; y < 122; y++) {
        for (uint32_t x = 0; x < 250; x++) {
            uint8_t *p = before.at(x, y);
            p[0] = uint8_t(x);
            p[1] = p[2] = uint8_t(y * 2);
        }
    }
    epd_image::Rgba after = before;
    for (uint32_t y = 0; y < 20; y++) {
        for (uint32_t x = 0; x < 20; x++) after.at(x, y)[1] = 255;
    }
    auto changed_outside_corner = [&](Dither d) {
        const epd_convert::Picture a = epd_convert::separate(before, with(d));
        const epd_convert::Picture b = epd_convert::separate(after, with(d));
        int changed = 0;
        for (int y = 0; y < 122; y++) {
            for (int x = 0; x < 250; x++) changed += (x >= 20 || y >= 20) && a.at(x, y) != b.at(x, y);
        }
        return changed;
    };
    EXPECT_EQ(changed_outside_corner(Dither::Ordered), 0);
    EXPECT_GT(changed_outside_corner(Dither::Diffusion), 0);
}

// The default: drawings in the panel's colours (the program's own assets among them) keep
// their exact pixels; photos and drawings in other colours are dithered.
TEST(DitherChoice, FollowsThePictureContent)
{
    for (const auto &pair : {std::make_pair(gImage_0, gImage_1), std::make_pair(gImage_2, gImage_3),
                             std::make_pair(gImage_basemap0, gImage_basemap1)}) {
        const epd_image::Rgba drawn = epd_convert::render(epd_convert::unpack(pair.first, pair.second), 3);
        EXPECT_EQ(epd_convert::chosen_dither(drawn, {}), Dither::None);
        const epd_convert::Planes back = epd_convert::convert(drawn, {});
        EXPECT_TRUE(std::equal(back.bw.begin(), back.bw.end(), pair.first));
        EXPECT_TRUE(std::equal(back.red.begin(), back.red.end(), pair.second));
    }
    epd_image::Rgba blue_box = filled(250, 122, 255, 255, 255);
    for (uint32_t y = 20; y < 100; y++) {
        for (uint32_t x = 50; x < 200; x++) {
            uint8_t *p = blue_box.at(x, y);
            p[0] = 120, p[1] = 160, p[2] = 255;
        }
    }
    EXPECT_EQ(epd_convert::chosen_dither(blue_box, {}), Dither::Diffusion);
    // Nearest colour would lose the box in white; dithered, it shows as a mid-tone block.
    const epd_convert::Picture shown = epd_convert::separate(blue_box, {});
    int dark = 0;
    for (int y = 20; y < 100; y++) {
        for (int x = 50; x < 200; x++) dark += shown.at(x, y) != Colour::White;
    }
    EXPECT_GT(dark, 150 * 80 / 5);

    epd_convert::Decoded photo;
    std::string error;
    ASSERT_TRUE(epd_convert::read_picture(EPD_SOURCE_DIR "/tests/fixtures/photos/chelsea.jpg", epd_convert::need_for({}), photo, error)) << error;
    EXPECT_EQ(epd_convert::chosen_dither(photo.pixels, {}), Dither::Diffusion);
    epd_convert::Options threshold;
    threshold.separation = epd_convert::Separation::Threshold;
    EXPECT_EQ(epd_convert::chosen_dither(photo.pixels, threshold), Dither::None);
}

// ---- JPEG ----

// Four quadrants of clearly different colours, so each turn and mirror shows.
const epd_image::Rgb kQuadrant[4] = {{230, 30, 30}, {30, 200, 30}, {30, 30, 220}, {240, 240, 240}};

epd_image::Rgba quadrants(uint32_t w, uint32_t h)
{
    epd_image::Rgba p(w, h);
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            const epd_image::Rgb c = kQuadrant[(y >= h / 2) * 2 + (x >= w / 2)];
            uint8_t *q = p.at(x, y);
            q[0] = c.r, q[1] = c.g, q[2] = c.b;
        }
    }
    return p;
}

// Which quadrant colour a pixel is nearest, -1 for none near.
int quadrant_at(const epd_image::Rgba &p, uint32_t x, uint32_t y)
{
    const uint8_t *q = p.at(x, y);
    for (int i = 0; i < 4; i++) {
        if (std::abs(q[0] - kQuadrant[i].r) + std::abs(q[1] - kQuadrant[i].g) + std::abs(q[2] - kQuadrant[i].b) < 60) {
            return i;
        }
    }
    return -1;
}

// The quadrants seen in the four corners: top-left, top-right, bottom-left, bottom-right.
std::vector<int> corners(const epd_image::Rgba &p)
{
    const uint32_t r = p.width - 4, b = p.height - 4;
    return {quadrant_at(p, 3, 3), quadrant_at(p, r, 3), quadrant_at(p, 3, b), quadrant_at(p, r, b)};
}

TEST(Jpeg, ExifOrientationTurnsThePictureUpright)
{
    // Stored 64 x 32; orientation says how to show it. Quadrants 0 1 / 2 3 as stored.
    struct Case {
        int orientation;
        uint32_t width, height;
        std::vector<int> corners;
    };
    const Case cases[] = {
        {1, 64, 32, {0, 1, 2, 3}},
        {2, 64, 32, {1, 0, 3, 2}},
        {3, 64, 32, {3, 2, 1, 0}},
        {4, 64, 32, {2, 3, 0, 1}},
        {5, 32, 64, {0, 2, 1, 3}},
        {6, 32, 64, {2, 0, 3, 1}},
        {7, 32, 64, {3, 1, 2, 0}},
        {8, 32, 64, {1, 3, 0, 2}},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> jpeg;
        std::string error;
        ASSERT_TRUE(epd_convert::encode_jpeg(quadrants(64, 32), 95, c.orientation, jpeg, error)) << error;
        epd_convert::Decoded d;
        ASSERT_TRUE(epd_convert::decode_picture(jpeg.data(), jpeg.size(), {}, d, error)) << error;
        EXPECT_STREQ(d.format, "JPEG");
        EXPECT_EQ(d.pixels.width, c.width) << "orientation " << c.orientation;
        EXPECT_EQ(d.pixels.height, c.height) << "orientation " << c.orientation;
        EXPECT_EQ(corners(d.pixels), c.corners) << "orientation " << c.orientation;
    }
}

TEST(Jpeg, ExifBlocksThatSayNothingUsableMeanUpright)
{
    const std::vector<uint8_t> little = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                         0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char *what;
        std::vector<uint8_t> block;
        int want;
    };
    std::vector<uint8_t> out_of_range = little;
    out_of_range[18] = 9;
    std::vector<uint8_t> many_entries = little;
    many_entries[8] = 0xFF, many_entries[9] = 0xFF;  // more entries than the block holds,
    many_entries[10] = 0x00;                         // and the first is another tag
    std::vector<uint8_t> far_directory = little;
    far_directory[7] = 0x7F;  // the directory past the end
    std::vector<uint8_t> long_type = little;
    long_type[12] = 4;  // a LONG, not the SHORT the tag is
    const Case cases[] = {
        {"little-endian, 6", little, 6},
        {"value 9", out_of_range, 1},
        {"entries past the end", many_entries, 1},
        {"directory past the end", far_directory, 1},
        {"wrong type", long_type, 1},
        {"cut short", std::vector<uint8_t>(little.begin(), little.begin() + 15), 1},
        {"not TIFF", {'X', 'X', 42, 0, 8, 0, 0, 0}, 1},
        {"empty", {}, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(epd_convert::exif_orientation(c.block.data(), c.block.size()), c.want) << c.what;
    }
}

// The decoder's scale, as Pillow's draft chooses it: the most that still leaves two pixels of
// the picture, as it will be turned, for each target pixel where the fit takes them.
TEST(Jpeg, TheDecoderScalesAsFarAsTheTargetAllows)
{
    auto need = [](uint32_t w, uint32_t h, bool crop, int rotate) {
        epd_convert::DecodeNeed n;
        n.width = w, n.height = h, n.crop = crop, n.rotate = rotate;
        return n;
    };
    struct Case {
        const char *what;
        uint32_t width, height;
        int orientation;
        epd_convert::DecodeNeed need;
        unsigned denominator;
    };
    const Case cases[] = {
        {"12 MP to the panel, cropped: 500 x 375", 4000, 3000, 1, need(250, 122, true, 0), 8},
        {"12 MP fitted", 4000, 3000, 1, need(250, 122, false, 0), 8},
        {"the full size asked for", 4000, 3000, 1, {}, 1},
        {"not much larger than the panel", 600, 400, 1, need(250, 122, true, 0), 1},
        {"2 pixels a panel pixel exactly at 1/4", 2000, 976, 1, need(250, 122, true, 0), 4},
        {"a hair short of 2 at 1/4", 1993, 976, 1, need(250, 122, true, 0), 2},
        {"tall, cropped as it stands", 1000, 4000, 1, need(250, 122, true, 0), 2},
        {"tall, turned a quarter first", 1000, 4000, 1, need(250, 122, true, 90), 4},
        {"tall, turned by its EXIF orientation", 1000, 4000, 6, need(250, 122, true, 0), 4},
        {"turned by both: upright again", 1000, 4000, 8, need(250, 122, true, 270), 2},
        {"tall, fitted: its height decides", 1000, 4000, 1, need(250, 122, false, 0), 8},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(epd_convert::decode_scale(c.width, c.height, c.orientation, c.need), c.denominator) << c.what;
    }
    // Decoded as chosen (fitted, so every row), the corners where they were.
    std::vector<uint8_t> jpeg;
    std::string error;
    ASSERT_TRUE(epd_convert::encode_jpeg(quadrants(4000, 3000), 80, 0, jpeg, error)) << error;
    epd_convert::JpegPicture d;
    ASSERT_TRUE(epd_convert::decode_jpeg(jpeg.data(), jpeg.size(), need(250, 122, false, 0), d, error)) << error;
    EXPECT_EQ(d.pixels.width, 500u);
    EXPECT_EQ(d.pixels.height, 375u);
    EXPECT_EQ(d.stored_width, 4000u);
    EXPECT_EQ(corners(d.pixels), (std::vector<int>{0, 1, 2, 3}));
}

// A crop's decode stops at the last row the crop keeps and passes over the first ones; what
// it converts to is what the whole picture, decoded at the same scale, converts to.
TEST(Jpeg, ACropDecodesOnlyTheRowsItKeeps)
{
    epd_image::Rgba scene(4000, 3000);
    for (uint32_t y = 0; y < 3000; y++) {
        for (uint32_t x = 0; x < 4000; x++) {
            uint8_t *p = scene.at(x, y);
            p[0] = uint8_t(x * 255 / 4000), p[1] = uint8_t(y * 255 / 3000), p[2] = uint8_t((x + y) % 256);
        }
    }
    std::vector<uint8_t> jpeg;
    std::string error;
    ASSERT_TRUE(epd_convert::encode_jpeg(scene, 85, 0, jpeg, error)) << error;
    epd_convert::Options crop;
    crop.fit = epd_convert::Fit::Crop;
    epd_convert::Decoded banded, whole;
    ASSERT_TRUE(epd_convert::decode_picture(jpeg.data(), jpeg.size(), epd_convert::need_for(crop), banded, error)) << error;
    ASSERT_TRUE(epd_convert::decode_picture(jpeg.data(), jpeg.size(), epd_convert::need_for({}), whole, error)) << error;
    ASSERT_EQ(banded.pixels.width, whole.pixels.width);
    ASSERT_EQ(banded.pixels.height, whole.pixels.height);
    // The crop keeps 244 of the 375 rows at 1/8: the top and bottom rows were not decoded.
    EXPECT_EQ(banded.pixels.at(250, 0)[2], 255);
    EXPECT_EQ(banded.pixels.at(250, 374)[2], 255);
    EXPECT_NE(whole.pixels.at(250, 374)[2], 255);
    for (int rotate : {0, 180}) {  // (turned a quarter, a crop takes columns: every row is decoded)
        crop.rotate = rotate;
        ASSERT_TRUE(epd_convert::decode_picture(jpeg.data(), jpeg.size(), epd_convert::need_for(crop), banded, error));
        EXPECT_EQ(epd_convert::separate(banded.pixels, crop).pixels, epd_convert::separate(whole.pixels, crop).pixels)
            << "turned " << rotate;
    }
}

TEST(Jpeg, APixelBudgetRefusesLargerDecodesBeforeDecoding)
{
    std::vector<uint8_t> jpeg;
    std::string error;
    ASSERT_TRUE(epd_convert::encode_jpeg(quadrants(4000, 3000), 80, 0, jpeg, error)) << error;
    struct Case {
        bool scaled;
        uint64_t budget;
        bool ok;
    };
    const Case cases[] = {
        {false, 4000 * 3000, true},       // the budget exactly
        {false, 4000 * 3000 - 1, false},  // a pixel short
        {true, 500 * 375, true},          // counted as decoded: at 1/8 for the panel
        {true, 500 * 375 - 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.scaled) + " " + std::to_string(c.budget));
        epd_convert::Decoded d;
        const epd_convert::DecodeNeed need = c.scaled ? epd_convert::need_for({}) : epd_convert::DecodeNeed{};
        EXPECT_EQ(epd_convert::decode_picture(jpeg.data(), jpeg.size(), need, d, error, c.budget), c.ok);
        if (c.ok) {
            EXPECT_EQ(uint64_t(d.pixels.width) * d.pixels.height, c.budget);
        } else {
            EXPECT_EQ(error, "bad JPEG data: picture too large: 4000 x 3000");
            EXPECT_TRUE(d.pixels.pixels.empty());
            EXPECT_EQ(d.pixels.width, 0u);
        }
    }
}

TEST(Jpeg, BadDataIsRefusedWithOneLine)
{
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(epd_convert::encode_jpeg(quadrants(64, 48), 90, 0, good, error)) << error;
    // A frame header with a precision of 7 bits, which no JPEG has.
    const std::vector<uint8_t> bad_marker = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x07, 0x00, 0x10, 0x00,
                                             0x10, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};
    std::vector<uint8_t> huge = good;
    // The frame header's height and width (after FFC0, its length and precision).
    for (size_t i = 0; i + 8 < huge.size(); i++) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = 0xFF, huge[i + 6] = 0xDC, huge[i + 7] = 0xFF, huge[i + 8] = 0xDC;
            break;
        }
    }
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *says;
    };
    const Case cases[] = {
        {"start marker only", {0xFF, 0xD8, 0xFF}, "JPEG"},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 100), "JPEG"},
        {"cut in the pixels", std::vector<uint8_t>(good.begin(), good.end() - good.size() / 3), "truncated JPEG"},
        {"no end marker", std::vector<uint8_t>(good.begin(), good.end() - 2), "truncated JPEG"},
        {"bad marker", bad_marker, "bad JPEG data"},
        {"65500 x 65500", huge, "too large"},
    };
    for (const Case &c : cases) {
        epd_convert::Decoded d;
        d.pixels.width = 7;  // must be cleared
        EXPECT_FALSE(epd_convert::decode_picture(c.bytes.data(), c.bytes.size(), epd_convert::need_for({}), d, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
        EXPECT_EQ(d.pixels.width, 0u) << c.what;
        EXPECT_TRUE(d.pixels.pixels.empty()) << c.what;
    }
}

// A CMYK JPEG as print software writes one (Adobe's convention: 255 is no ink), left half
// red ink (magenta and yellow), right half black ink.
std::vector<uint8_t> adobe_cmyk_jpeg(uint32_t w, uint32_t h)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&cinfo, &buffer, &length);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(w) * 4);
    for (uint32_t x = 0; x < w; x++) {
        const bool red = x < w / 2;
        row[x * 4 + 0] = 255;            // no cyan
        row[x * 4 + 1] = red ? 0 : 255;  // magenta
        row[x * 4 + 2] = red ? 0 : 255;  // yellow
        row[x * 4 + 3] = red ? 255 : 0;  // black
    }
    while (cinfo.next_scanline < h) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> bytes(buffer, buffer + length);
    std::free(buffer);
    return bytes;
}

TEST(Jpeg, AdobeCmykComesOutInItsColours)
{
    const std::vector<uint8_t> jpeg = adobe_cmyk_jpeg(64, 32);
    epd_convert::Decoded d;
    std::string error;
    ASSERT_TRUE(epd_convert::decode_picture(jpeg.data(), jpeg.size(), {}, d, error)) << error;
    const uint8_t *left = d.pixels.at(10, 16), *right = d.pixels.at(54, 16);
    EXPECT_GT(left[0], 230);
    EXPECT_LT(left[1] + left[2], 30);
    EXPECT_LT(right[0] + right[1] + right[2], 30);
}

// --rotate turns the picture clockwise before it is fitted: the 50 x 50 square, black above
// and red below, fitted at x 64-185, has its black half where the turn puts the top.
TEST(Rotate, TurnsThePictureClockwiseFirst)
{
    epd_image::Rgba halves(50, 50);
    for (uint32_t y = 0; y < 50; y++) {
        for (uint32_t x = 0; x < 50; x++) {
            uint8_t *p = halves.at(x, y);
            p[0] = y < 25 ? 0 : 255, p[1] = p[2] = 0;
        }
    }
    struct Case {
        int degrees;
        std::function<bool(int, int)> black;  // inside the square: black, else red
    };
    const Case cases[] = {
        {0, [](int, int y) { return y < 61; }},
        {90, [](int x, int) { return x >= 125; }},
        {180, [](int, int y) { return y >= 61; }},
        {270, [](int x, int) { return x < 125; }},
    };
    for (const Case &c : cases) {
        epd_convert::Options o;
        o.rotate = c.degrees;
        const epd_convert::Picture p = epd_convert::separate(halves, o);
        int wrong = 0;
        for (int y = 0; y < 122; y++) {
            for (int x = 0; x < 250; x++) {
                const Colour want = x < 64 || x > 185 ? Colour::White
                                    : c.black(x, y)   ? Colour::Black
                                                      : Colour::Red;
                wrong += p.at(x, y) != want;
            }
        }
        EXPECT_EQ(wrong, 0) << c.degrees << " degrees";
    }
}

// A picture taller than wide on a landscape target turns a quarter clockwise and fills it,
// unless the options turn it themselves or say not to. Its top half is black, its bottom red.
TEST(Turn, APortraitPictureTurnsAQuarterToFillALandscapeTarget)
{
    epd_image::Rgba upright(122, 250);
    for (uint32_t y = 0; y < 250; y++) {
        for (uint32_t x = 0; x < 122; x++) {
            uint8_t *p = upright.at(x, y);
            p[0] = y < 125 ? 0 : 255, p[1] = p[2] = 0, p[3] = 255;
        }
    }
    struct Case {
        const char *options;
        int width, height;
        std::function<Colour(int, int)> want;
    };
    const Case cases[] = {
        {"", 250, 122, [](int x, int) { return x >= 125 ? Colour::Black : Colour::Red; }},
        {"--turn auto", 250, 122, [](int x, int) { return x >= 125 ? Colour::Black : Colour::Red; }},
        {"--rotate 270", 250, 122, [](int x, int) { return x < 125 ? Colour::Black : Colour::Red; }},
        // Fitted as it stands: 60 x 122 in the middle, white either side.
        {"--turn none", 250, 122,
         [](int x, int y) { return x < 95 || x >= 155 ? Colour::White : y < 61 ? Colour::Black
                                                                               : Colour::Red; }},
        {"--rotate 0", 250, 122,
         [](int x, int y) { return x < 95 || x >= 155 ? Colour::White : y < 61 ? Colour::Black
                                                                               : Colour::Red; }},
        {"--portrait", 122, 250, [](int, int y) { return y < 125 ? Colour::Black : Colour::Red; }},
    };
    for (const Case &c : cases) {
        epd_convert::Options o;
        std::string error;
        ASSERT_TRUE(epd_convert::parse_option_text(c.options, o, error)) << error;
        const epd_convert::Picture p = epd_convert::separate(upright, o);
        ASSERT_EQ(p.width, c.width) << c.options;
        ASSERT_EQ(p.height, c.height) << c.options;
        int wrong = 0;
        for (int y = 0; y < p.height; y++) {
            for (int x = 0; x < p.width; x++) wrong += p.at(x, y) != c.want(x, y);
        }
        EXPECT_EQ(wrong, 0) << "'" << c.options << "'";
    }
    // A square or landscape picture stays as it is.
    const epd_convert::Picture square = epd_convert::separate(filled(50, 50, 0, 0, 0), {});
    EXPECT_EQ(square.at(100, 60), Colour::Black);
    EXPECT_EQ(square.at(30, 60), Colour::White);
}

// The decoder decodes every row of a portrait JPEG that a crop will turn: a band of rows
// would be the wrong one once the picture lies on its side.
TEST(Turn, APortraitJpegCroppedIsDecodedWhole)
{
    epd_image::Rgba scene(1500, 2000);
    for (uint32_t y = 0; y < 2000; y++) {
        for (uint32_t x = 0; x < 1500; x++) {
            uint8_t *p = scene.at(x, y);
            p[0] = uint8_t(y * 255 / 2000), p[1] = uint8_t(x * 255 / 1500), p[2] = uint8_t((x + y) % 256);
        }
    }
    std::vector<uint8_t> jpeg;
    std::string error;
    ASSERT_TRUE(epd_convert::encode_jpeg(scene, 85, 0, jpeg, error)) << error;
    epd_convert::Options crop;
    crop.fit = epd_convert::Fit::Crop;
    epd_convert::Options fit;
    epd_convert::Decoded cropped, fitted;
    ASSERT_TRUE(epd_convert::decode_picture(jpeg.data(), jpeg.size(), epd_convert::need_for(crop), cropped, error)) << error;
    ASSERT_TRUE(epd_convert::decode_picture(jpeg.data(), jpeg.size(), epd_convert::need_for(fit), fitted, error)) << error;
    ASSERT_EQ(cropped.pixels.width, fitted.pixels.width);
    ASSERT_EQ(cropped.pixels.height, fitted.pixels.height);
    EXPECT_EQ(cropped.pixels.pixels, fitted.pixels.pixels);
    EXPECT_EQ(epd_convert::separate(cropped.pixels, crop).pixels, epd_convert::separate(fitted.pixels, crop).pixels);
}

}  // namespace

namespace {

// CIELAB lightness of a luminance, and back (the test's own, from the definition).
double lightness_from(double y)
{
    return y > 216.0 / 24389.0 ? 116 * std::cbrt(y) - 16 : 24389.0 / 27.0 * y;
}

double luminance_from(double l)
{
    return l > 8 ? std::pow((l + 16) / 116, 3) : l * 27.0 / 24389.0;
}

// The average over 4 x 4 blocks of each block's mean luminance as L*, over a 250 x 122
// picture given as luminances; `glass` scales L* so that the glass's black is 0 and its
// white 100.
double blocks_lightness(const std::vector<double> &luminance, bool glass)
{
    double total = 0;
    int blocks = 0;
    for (int by = 0; by + 4 <= 122; by += 4) {
        for (int bx = 0; bx + 4 <= 250; bx += 4) {
            double mean = 0;
            for (int j = 0; j < 4; j++) {
                for (int i = 0; i < 4; i++) mean += luminance[size_t(by + j) * 250 + bx + i] / 16;
            }
            const double l = lightness_from(mean);
            total += glass ? (l - 20) / (79 - 20) * 100 : l;
            blocks++;
        }
    }
    return total / blocks;
}

}  // namespace

// A photo shown with the defaults (cropped to the panel) looks as light on the glass as it is:
// its 4 x 4 blocks' lightness, averaged, within 6 of the photo's, the glass's inks at L* 79
// (white), 20 (black) and 34 (red) and the photo fitted here by plain box averages.
TEST(Dithering, APhotoLooksAsLightOnTheGlassAsItIs)
{
    for (const char *name : {"astronaut", "chelsea", "coffee", "rocket", "storm", "meadow"}) {
        SCOPED_TRACE(name);
        epd_convert::Decoded photo;
        std::string error;
        ASSERT_TRUE(epd_convert::read_picture(std::string(EPD_SOURCE_DIR "/tests/fixtures/photos/") + name + ".jpg",
                                              {}, photo, error))
            << error;
        const epd_image::Rgba &p = photo.pixels;
        // Cropped to 250 x 122 around the middle, each target pixel the mean light of its box.
        const double step = std::min(p.width / 250.0, p.height / 122.0);
        const double left = (p.width - 250 * step) / 2, top = (p.height - 122 * step) / 2;
        std::vector<double> source(250 * 122);
        for (int y = 0; y < 122; y++) {
            for (int x = 0; x < 250; x++) {
                const uint32_t x0 = uint32_t(left + x * step), x1 = std::max(x0 + 1, uint32_t(left + (x + 1) * step));
                const uint32_t y0 = uint32_t(top + y * step), y1 = std::max(y0 + 1, uint32_t(top + (y + 1) * step));
                double sum = 0;
                for (uint32_t sy = y0; sy < y1; sy++) {
                    for (uint32_t sx = x0; sx < x1; sx++) {
                        const uint8_t *c = p.at(sx, sy);
                        const double weights[3] = {0.2126, 0.7152, 0.0722};
                        for (int k = 0; k < 3; k++) {
                            const double v = c[k] / 255.0;
                            sum += weights[k] * (v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92);
                        }
                    }
                }
                source[size_t(y) * 250 + x] = sum / double((x1 - x0) * (y1 - y0));
            }
        }
        epd_convert::Options crop;
        crop.fit = epd_convert::Fit::Crop;
        const epd_convert::Picture shown = epd_convert::separate(p, crop);
        std::vector<double> glass(250 * 122);
        for (size_t i = 0; i < glass.size(); i++) {
            const Colour c = shown.pixels[i];
            glass[i] = luminance_from(c == Colour::White ? 79 : c == Colour::Black ? 20
                                                                                   : 34);
        }
        EXPECT_NEAR(blocks_lightness(glass, true), blocks_lightness(source, false), 6);
    }
}
