// Pictures on canvases through the library's calls (epd_picture.h and the C++ layer): a
// photo beside text, upright on canvases of every turn and mirror and on the glass; pixels in
// memory converted as their file is; sizes, options as text and the errors of each call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "conversion_options.h"
#include "emulated_panel.h"
#include "epd2in13.hpp"
#include "png_file.h"
#include "support/scratch.h"

namespace {

// The trailing slash matters: tests append bare file names such as "astronaut.jpg" straight to
// this string.
const std::string kPhotos = std::string(EPD_SOURCE_DIR) + "/tests/fixtures/photos/";

// A drawing in the panel's colours that shows any turn or mirror: a red block in its
// top-left corner and black slanting dots, 40 x 30.
epd::Colour pattern(int x, int y)
{
    // The block is tested before the dots, so no black falls inside it. It is 8 wide and 6 high,
    // so a quarter turn changes its outline as well as its place.
    if (x < 8 && y < 6) return epd::Colour::Red;
    // Each row's dots sit two columns left of those in the row above: row 0 has them at x = 14,
    // 21, 28 and row 1 at x = 12, 19, 26. That slant is what a mirror reverses.
    return (x + 2 * y) % 7 == 0 ? epd::Colour::Black : epd::Colour::White;
}

// Draws pattern() as four bytes a pixel, in rows `stride` bytes apart. `stride` must be at least w
// * 4, or the rows would overlap and the last would run past the buffer.
std::vector<uint8_t> pattern_rgba(int w, int h, int stride)
{
    // With a width of 40 and a stride of 172, the last 12 bytes of each row keep 0x55. A converter
    // that ignored the stride would read them as pixels and shift every later row.
    std::vector<uint8_t> pixels(size_t(stride) * h, 0x55);  // the padding is not picture
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const epd::Colour c = pattern(x, y);
            uint8_t *p = &pixels[size_t(y) * stride + x * 4];
            // Only the first byte tells red (200, 0, 0) from black (0, 0, 0), since green and blue
            // are 0 for both.
            p[0] = c == epd::Colour::Black ? 0 : c == epd::Colour::Red ? 200
                                                                       : 255;
            p[1] = p[2] = c == epd::Colour::White ? 255 : 0;
            p[3] = 255;
        }
    }
    return pixels;
}

// Where canvas pixel (x, y) lies on the 122 x 250 glass, column and row, for a canvas of the
// panel's size in `r` with mirror `m`: turned clockwise, then mirrored on the glass.
std::pair<int, int> on_glass(epd::Rotation r, epd::Mirror m, int x, int y)
{
    // The starting values are the answer for an unturned portrait canvas, which is why the switch
    // needs no case for it.
    int c = x, row = y;
    switch (r) {
    // Canvas x runs down the glass and canvas y runs from right to left, so (0, 0) lands at column
    // 121, row 0 and (249, 121) at column 0, row 249.
    case epd::Rotation::Landscape: c = 121 - y, row = x; break;
    case epd::Rotation::PortraitFlipped: c = 121 - x, row = 249 - y; break;
    case epd::Rotation::LandscapeFlipped: c = y, row = 249 - x; break;
    default: break;
    }
    // The mirror works on glass columns and rows, after the turn, not on canvas x and y. Landscape
    // (0, 0) is first put at column 121, then LeftRight moves it to column 0. Both passes through
    // this test and the next.
    if (m == epd::Mirror::LeftRight || m == epd::Mirror::Both) c = 121 - c;
    if (m == epd::Mirror::TopBottom || m == epd::Mirror::Both) row = 249 - row;
    return {c, row};
}

// Checks each of the 16 turn and mirror pairs twice: first by reading the canvas back in its own
// coordinates, where turn and mirror must not show, then by reading the emulated glass, where
// on_glass() says they must.
TEST(PictureOnCanvas, APhotoBesideTextIsUprightOnCanvasesOfEveryTurnAndMirror)
{
    const std::vector<uint8_t> drawn = pattern_rgba(40, 30, 40 * 4 + 12);
    // The size asked for equals the size given, so nothing is scaled and the result can be
    // compared with pattern() pixel by pixel.
    const epd::Picture mark = epd::picture_from_pixels(drawn.data(), 40, 30, 40 * 4 + 12, EPD_PIXELS_RGBA, 40, 30);
    ASSERT_TRUE(mark) << mark.why();
    const epd::Picture photo = epd::load_picture(kPhotos + "astronaut.jpg", 100, 80, "--crop");
    ASSERT_TRUE(photo) << photo.why();
    ASSERT_EQ(photo.width(), 100);
    ASSERT_EQ(photo.height(), 80);
    for (epd::Rotation r : {epd::Rotation::Portrait, epd::Rotation::Landscape, epd::Rotation::PortraitFlipped,
                            epd::Rotation::LandscapeFlipped}) {
        for (epd::Mirror m : {epd::Mirror::None, epd::Mirror::LeftRight, epd::Mirror::TopBottom, epd::Mirror::Both}) {
            SCOPED_TRACE("rotation " + std::to_string(int(r)) + ", mirror " + std::to_string(int(m)));
            // text_only gets the same text but no pictures, and serves as the reference for the
            // area beside the mark.
            epd::Canvas canvas(r), text_only(r);
            canvas.mirror(m);
            text_only.mirror(m);
            // The mark covers x 3 to 42 and y 4 to 33, the photo x 3 to 102 and y 38 to 117. Both
            // fit whether the canvas is 122 x 250 or 250 x 122, and they do not overlap.
            ASSERT_EQ(canvas.picture(3, 4, mark), epd::Error::None);
            ASSERT_EQ(canvas.picture(3, 38, photo), epd::Error::None);
            canvas.text(50, 6, "Photo", epd::font12, epd::Colour::Red);
            text_only.text(50, 6, "Photo", epd::font12, epd::Colour::Red);
            // Mismatches are counted and checked once, so a misplaced picture gives one failure
            // with a number instead of thousands of lines.
            int wrong = 0;
            for (int y = 0; y < 30; y++) {
                for (int x = 0; x < 40; x++) wrong += canvas.at(3 + x, 4 + y) != pattern(x, y);
            }
            for (int y = 0; y < 80; y++) {
                for (int x = 0; x < 100; x++) wrong += canvas.at(3 + x, 38 + y) != photo.at(x, y);
            }
            for (int y = 0; y < 30; y++) {
                // Starting at column 45 skips the mark, which ends at 42, and stopping at row 29
                // stays above the photo. What is left must match a canvas that never had pictures.
                for (int x = 45; x < canvas.width(); x++) wrong += canvas.at(x, y) != text_only.at(x, y);
            }
            EXPECT_EQ(wrong, 0);
            // Shown, the glass has each canvas pixel where the turn and mirror put it.
            epd_sim::EmulatedPanel emulated;
            // The panel talks over the emulator's bus, so the emulator is declared first and is
            // destroyed last.
            epd::Panel panel(emulated.bus());
            ASSERT_EQ(panel.show(canvas), epd::Error::None);
            const std::vector<epd_sim::Colour> glass = emulated.glass();
            int astray = 0;
            for (int y = 0; y < canvas.height(); y++) {
                for (int x = 0; x < canvas.width(); x++) {
                    const auto [c, row] = on_glass(r, m, x, y);
                    // The glass is stored row by row, 122 pixels to a row: landscape pixel (3, 4)
                    // without a mirror is column 117, row 3, so index 3 * 122 + 117 = 483. The
                    // comparison by number relies on the emulator's colours being 0 for white, 1
                    // for black and 2 for red.
                    astray += int(glass[size_t(row) * 122 + c]) != int(*canvas.at(x, y) == epd::Colour::White   ? 0
                                                                       : *canvas.at(x, y) == epd::Colour::Black ? 1
                                                                                                                : 2);
                }
            }
            EXPECT_EQ(astray, 0);
        }
    }
}

TEST(PictureCalls, PixelsInMemoryGiveWhatTheirFileGives)
{
    // The pattern as a PNG file, and as RGBA, RGB and grey pixels with padded rows.
    const int w = 40, h = 30;
    // Rows are packed here, without padding, because the whole vector becomes the pixels of the
    // picture that is written to the file.
    const std::vector<uint8_t> rgba = pattern_rgba(w, h, w * 4);
    epd_image::Rgba picture(w, h);
    picture.pixels = rgba;
    const std::string file = scratch_dir() + "pattern.png";
    std::string error;
    ASSERT_TRUE(epd_image::write_png_file(file, picture, error)) << error;
    // The RGB rows are 125 bytes apart and the grey rows 43, neither a multiple of the pixel
    // data's own width, so the stride given to each call has to be honoured.
    std::vector<uint8_t> rgb(size_t(w * 3 + 5) * h), grey(size_t(w + 3) * h);
    epd_image::Rgba grey_picture(w, h);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const uint8_t *p = &rgba[size_t(y) * w * 4 + x * 4];
            std::memcpy(&rgb[size_t(y) * (w * 3 + 5) + x * 3], p, 3);
            // The green byte stands in for grey: 255 for white, 0 for black and for red. The red
            // block is therefore black in the grey pixels, and they need a grey file of their own
            // to be compared with.
            grey[size_t(y) * (w + 3) + x] = p[1];
            uint8_t *g = grey_picture.at(uint32_t(x), uint32_t(y));
            g[0] = g[1] = g[2] = p[1];
        }
    }
    const std::string grey_file = scratch_dir() + "pattern-grey.png";
    ASSERT_TRUE(epd_image::write_png_file(grey_file, grey_picture, error)) << error;
    // Going from 40 x 30 to 61 x 47 makes scaling, cropping and dithering all take part, so the
    // routes must agree through the whole conversion and not just on copied pixels.
    const char *options = "--crop --dither fs";
    const epd::Picture from_file = epd::load_picture(file, 61, 47, options);
    const epd::Picture from_grey_file = epd::load_picture(grey_file, 61, 47, options);
    ASSERT_TRUE(from_file) << from_file.why();
    const epd::Picture from_rgba = epd::picture_from_pixels(rgba.data(), w, h, w * 4, EPD_PIXELS_RGBA, 61, 47, options);
    const epd::Picture from_rgb = epd::picture_from_pixels(rgb.data(), w, h, w * 3 + 5, EPD_PIXELS_RGB, 61, 47, options);
    const epd::Picture from_grey = epd::picture_from_pixels(grey.data(), w, h, w + 3, EPD_PIXELS_GREY, 61, 47, options);
    int differ = 0, reds = 0;
    for (int y = 0; y < 47; y++) {
        for (int x = 0; x < 61; x++) {
            differ += from_rgba.at(x, y) != from_file.at(x, y);
            differ += from_rgb.at(x, y) != from_file.at(x, y);
            differ += from_grey.at(x, y) != from_grey_file.at(x, y);
            reds += from_file.at(x, y) == epd::Colour::Red;
        }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(reds, 0) << "the red block is there to compare";

    // Straight into planes of a canvas's layout: the planes of a canvas the picture is drawn on.
    for (EpdRotation r : {EPD_PORTRAIT, EPD_LANDSCAPE, EPD_PORTRAIT_FLIPPED, EPD_LANDSCAPE_FLIPPED}) {
        // The plane size is asked for with each rotation, since it depends on how the canvas lays
        // out its rows.
        const uint32_t bytes = epd_canvas_plane_bytes(61, 47, r);
        std::vector<uint8_t> bw(bytes, 0), red(bytes, 0);
        ASSERT_EQ(epd_convert_pixels(rgba.data(), w, h, w * 4, EPD_PIXELS_RGBA, options, 61, 47, r, bw.data(),
                                     red.data(), bytes, nullptr, 0),
                  EPD_OK);
        EpdCanvas *canvas = nullptr;
        ASSERT_EQ(epd_canvas_new(61, 47, r, &canvas), EPD_OK);
        epd_canvas_picture(canvas, 0, 0, from_file.handle());
        // The comparison takes in whole planes, so any unused bits at the ends of rows must match
        // a canvas's too. EXPECT rather than ASSERT lets a mismatch still reach the free below.
        EXPECT_EQ(std::memcmp(bw.data(), epd_canvas_bw(canvas), bytes), 0) << "rotation " << r;
        EXPECT_EQ(std::memcmp(red.data(), epd_canvas_red(canvas), bytes), 0) << "rotation " << r;
        epd_canvas_free(canvas);
    }
}

TEST(PictureCalls, TheSizeIsGivenOrThePanelsOrFollowsThePicture)
{
    epd_image::Rgba wide(400, 200);
    const std::string file = scratch_dir() + "wide.png";
    std::string error;
    ASSERT_TRUE(epd_image::write_png_file(file, wide, error)) << error;
    struct Case {
        int32_t width, height;
        const char *options;
        int32_t want_width, want_height;
    };
    // With both sides 0 the panel's size is used, turned by --portrait. With one side 0 the other
    // follows the 2:1 picture: width 100 gives 100 * 200 / 400 = 50. A quarter turn counts first,
    // so the same width then gives 200. Width 1 would give half a pixel and must give 1, never 0.
    const Case cases[] = {
        {0, 0, "", 250, 122},
        {0, 0, "--portrait", 122, 250},
        {60, 45, "", 60, 45},
        {100, 0, "", 100, 50},
        {0, 100, "", 200, 100},
        {100, 0, "--rotate 90", 100, 200},
        {4096, 0, "", 4096, 2048},
        {1, 0, "", 1, 1},
    };
    for (const Case &c : cases) {
        const epd::Picture p = epd::load_picture(file, c.width, c.height, c.options);
        ASSERT_TRUE(p) << c.width << " x " << c.height << " " << c.options << ": " << p.why();
        EXPECT_EQ(p.width(), c.want_width) << c.width << " x " << c.height << " " << c.options;
        EXPECT_EQ(p.height(), c.want_height) << c.width << " x " << c.height << " " << c.options;
    }
}

TEST(PictureCalls, EachErrorSaysWhatWasWrong)
{
    const std::string text_file = scratch_dir() + "notes.txt";
    std::FILE *f = std::fopen(text_file.c_str(), "w");
    std::fputs("not a picture\n", f);
    std::fclose(f);
    const std::string photo = kPhotos + "chelsea.jpg";
    struct Case {
        std::string path;
        int32_t width, height;
        const char *options;
        epd::Error error;
        const char *says;
    };
    // The photo itself is good, so in its rows the option or the size is at fault. --portrait is
    // refused beside an explicit 10 x 10, and 4097 is one more than the largest side accepted in
    // the size test.
    const Case cases[] = {
        {scratch_dir() + "missing.png", 0, 0, "", epd::Error::FileUnreadable, "missing.png: cannot open"},
        {scratch_dir(), 0, 0, "", epd::Error::FileUnreadable, "is a directory"},
        {text_file, 0, 0, "", epd::Error::BadPicture, "notes.txt: not a PNG or JPEG"},
        {photo, 0, 0, "--bogus", epd::Error::BadOption, "unknown conversion option --bogus"},
        {photo, 0, 0, "--dither sometimes", epd::Error::BadOption, "--dither takes fs, ordered or none"},
        {photo, 0, 0, "crop", epd::Error::BadOption, "'crop' is not a conversion option"},
        {photo, 10, 10, "--portrait", epd::Error::BadOption, "--portrait"},
        {photo, 4097, 10, "", epd::Error::CanvasSize, "4097 x 10"},
        {photo, -1, 10, "", epd::Error::CanvasSize, "-1 x 10"},
    };
    for (const Case &c : cases) {
        const epd::Picture p = epd::load_picture(c.path, c.width, c.height, c.options);
        // A picture that failed to load tests false but still carries its error code and its
        // reason.
        EXPECT_FALSE(p) << c.says;
        EXPECT_EQ(p.error(), c.error) << c.says;
        EXPECT_NE(p.why().find(c.says), std::string::npos) << p.why();
    }
    // The C calls: no picture pointer, no pixels, rows too short, planes too small, a reason cut
    // to the buffer given.
    EpdPicture *picture = reinterpret_cast<EpdPicture *>(1);
    const uint8_t pixels[12] = {0};
    char why[8];
    EXPECT_EQ(epd_picture_load(photo.c_str(), 0, 0, nullptr, nullptr, nullptr, 0), EPD_E_ARGUMENT);
    EXPECT_EQ(epd_picture_from_pixels(nullptr, 2, 2, 8, EPD_PIXELS_RGBA, 0, 0, "", &picture, nullptr, 0),
              EPD_E_ARGUMENT);
    EXPECT_EQ(picture, nullptr);
    // Two RGBA pixels need 8 bytes a row and 7 are offered. The reason is cut to seven characters
    // and the terminator, which fills `why` exactly.
    EXPECT_EQ(epd_picture_from_pixels(pixels, 2, 2, 7, EPD_PIXELS_RGBA, 0, 0, "", &picture, why, sizeof why),
              EPD_E_RANGE);
    EXPECT_EQ(std::string(why), "rows of");
    // Rows of 6 bytes would do for two RGB pixels, and 12 bytes hold both rows, so only the format
    // value can be what is refused.
    for (int format : {2, 0, -3, 99}) {
        EXPECT_EQ(epd_picture_from_pixels(pixels, 2, 2, 6, EpdPixelFormat(format), 0, 0, "", &picture, nullptr, 0),
                  EPD_E_RANGE)
            << format;
    }
    uint8_t bw[4], red[4];
    // 16 x 3 is 48 pixels, at one bit each 6 bytes a plane, while the planes are given as 4.
    EXPECT_EQ(epd_convert_pixels(pixels, 2, 2, 6, EPD_PIXELS_RGB, "", 16, 3, EPD_PORTRAIT, bw, red, 4, nullptr, 0),
              EPD_E_CANVAS_SIZE);
    EXPECT_EQ(epd_picture_check_options("--red none --gamma 2.2", nullptr, 0), EPD_OK);
    EXPECT_EQ(epd_picture_check_options("--gamma 0", why, sizeof why), EPD_E_OPTION);
    EXPECT_EQ(epd_canvas_picture(nullptr, 0, 0, nullptr), EPD_E_ARGUMENT);
    EXPECT_STREQ(epd_error_text(EPD_E_OPTION), "a conversion option that is unknown or has a bad value");
}

// The option text of the library's calls reads img2epd's words, with the same meanings.
TEST(OptionText, ReadsTheProgramsWords)
{
    struct Good {
        const char *text;
        // The lambdas capture nothing, so they convert to plain function pointers. Each looks only
        // at the fields its text should set or leave at their defaults.
        bool (*holds)(const epd_convert::Options &);
    };
    // The value of --threshold is optional: alone, or before another option, it means 128, while a
    // number after a space or an equals sign is taken as the value. Null and empty text both leave
    // the defaults.
    const Good good[] = {
        {nullptr, [](const epd_convert::Options &o) { return o.fit == epd_convert::Fit::Letterbox && o.red == epd_convert::RedRule::Strong; }},
        {"", [](const epd_convert::Options &o) { return o.dither == epd_convert::Dither::Auto && o.tone.neutral(); }},
        {"  --crop\t--rotate 90 ", [](const epd_convert::Options &o) { return o.fit == epd_convert::Fit::Crop && o.rotate == 90; }},
        {"--rotate=270", [](const epd_convert::Options &o) { return o.rotate == 270; }},
        {"--threshold", [](const epd_convert::Options &o) { return o.separation == epd_convert::Separation::Threshold && o.luminance_threshold == 128; }},
        {"--threshold 100 --crop", [](const epd_convert::Options &o) { return o.luminance_threshold == 100 && o.fit == epd_convert::Fit::Crop; }},
        {"--threshold=256", [](const epd_convert::Options &o) { return o.luminance_threshold == 256; }},
        {"--threshold --red any", [](const epd_convert::Options &o) { return o.luminance_threshold == 128 && o.red == epd_convert::RedRule::Any; }},
        {"--colours bw", [](const epd_convert::Options &o) { return o.red == epd_convert::RedRule::None; }},
        {"--red any --colours bwr", [](const epd_convert::Options &o) { return o.red == epd_convert::RedRule::Any; }},
        {"--gamma 2.2 --brightness 0.75 --contrast 1.5 --saturation 0 --sharpness 2.",
         [](const epd_convert::Options &o) {
             // Exact comparison holds because the parsed text and the literal should round to the
             // same double.
             return o.tone.gamma == 2.2 && o.tone.brightness == 0.75 && o.tone.contrast == 1.5 &&
                    o.tone.saturation == 0 && o.tone.sharpness == 2;
         }},
    };
    for (const Good &g : good) {
        // Options are made afresh for each text, so nothing set by one case can satisfy the next.
        epd_convert::Options o;
        std::string error;
        ASSERT_TRUE(epd_convert::parse_option_text(g.text, o, error)) << (g.text ? g.text : "null") << ": " << error;
        EXPECT_TRUE(g.holds(o)) << (g.text ? g.text : "null");
    }
    struct Bad {
        const char *text, *says;
    };
    // A number that --threshold cannot read after a space is left as a word of its own, so 100x is
    // reported as no option, while =300 is attached and fails the range. --saturation must have a
    // value, so it takes -1 and refuses it by range.
    const Bad bad[] = {
        {"--crop=1", "--crop takes no value"},
        {"--rotate", "--rotate needs a value"},
        {"--rotate 45", "--rotate takes 0, 90, 180 or 270, not '45'"},
        {"--threshold 100x", "'100x' is not a conversion option"},
        {"--threshold=300", "--threshold takes a number from 0 to 256, not '300'"},
        {"--red orange", "--red takes strong, any or none, not 'orange'"},
        {"--gamma 0.05", "--gamma takes a number from 0.1 to 10, not '0.05'"},
        {"--contrast 1,5", "--contrast takes a number from 0 to 10, not '1,5'"},
        {"--saturation -1", "--saturation takes a number from 0 to 10, not '-1'"},
        {"--planes a b", "unknown conversion option --planes"},
        {"--", "'--' is not a conversion option"},
        {"-o x", "'-o' is not a conversion option"},
    };
    for (const Bad &b : bad) {
        epd_convert::Options o;
        std::string error;
        EXPECT_FALSE(epd_convert::parse_option_text(b.text, o, error)) << b.text;
        // rfind from position 0 matches only at the start, so the message must begin with these
        // words, not merely contain them.
        EXPECT_EQ(error.rfind(b.says, 0), 0u) << b.text << ": " << error;
    }
}

}  // namespace
