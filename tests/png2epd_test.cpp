// The picture converter: PNG decoding, scaling and colour separation into the two planes,
// through the library and through the png2epd program, and its answers to bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "2in13_epd.h"
#include "convert.h"
#include "images.h"
#include "epd_sim.h"
#include "png_file.h"
#include "support/panel_fixture.h"
#include "support/process.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = std::string(EPD_SOURCE_DIR) + "/tests/fixtures/";

void write_bytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// What the three-colour fixtures hold, landscape 250 x 122: '.' white, '#' black, 'r' red.
char fixture_pixel(int x, int y)
{
    if (x == 0 && y == 0) return 'r';
    if (x == 249 && y == 0) return '#';
    if (y == 121) return '#';
    if (x >= 20 && x < 80 && y >= 10 && y < 60) return '#';
    if (x >= 150 && x < 210 && y >= 30 && y < 90) return 'r';
    return '.';
}

using Planes = std::array<std::array<uint8_t, 4000>, 2>;  // bw, red

// Planes built bit by bit from a landscape picture: byte row x, bit y, MSB first, 0 = ink.
Planes planes_of(const std::function<char(int, int)> &pixel)
{
    Planes p;
    p[0].fill(0xFF);
    p[1].fill(0xFF);
    for (int x = 0; x < 250; x++) {
        for (int y = 0; y < 122; y++) {
            const char c = pixel(x, y);
            const uint8_t mask = uint8_t(~(0x80 >> (y % 8)));
            if (c == '#') p[0][x * 16 + y / 8] &= mask;
            if (c == 'r') p[1][x * 16 + y / 8] &= mask;
        }
    }
    return p;
}

Planes planes_of(const epd_convert::Planes &p) { return {p.bw, p.red}; }

// Where two plane pairs first differ, for a readable failure.
std::string first_difference(const Planes &got, const Planes &want)
{
    for (int plane = 0; plane < 2; plane++) {
        for (int i = 0; i < 4000; i++) {
            if (got[plane][i] != want[plane][i]) {
                std::ostringstream s;
                s << (plane ? "red" : "bw") << " plane, picture column " << i / 16 << ", byte "
                  << i % 16 << ": got 0x" << std::hex << int(got[plane][i]) << ", want 0x"
                  << int(want[plane][i]);
                return s.str();
            }
        }
    }
    return "";
}

Planes convert_file(const std::string &name, const epd_convert::Options &options = {})
{
    epd_image::Rgba image;
    std::string error;
    EXPECT_TRUE(epd_image::read_png_file(kFixtures + name, image, error)) << name << ": " << error;
    return planes_of(epd_convert::convert(image, options));
}

// The same picture stored three ways: 8-bit RGB; a 2-bit palette; 16-bit RGBA, interlaced,
// in camera-like off colours with a transparent band that must turn white.
TEST(Png2EpdLibrary, ThreeColourFixturesInEveryEncodingGiveTheExpectedPlanes)
{
    const Planes want = planes_of(fixture_pixel);
    for (const char *name : {"three_colours.png", "three_colours_palette.png",
                             "three_colours_rgba16.png"}) {
        EXPECT_EQ(first_difference(convert_file(name), want), "") << name;
    }
}

// A 50 x 50 square, black above and red below, fitted, cropped and turned upright.
TEST(Png2EpdLibrary, FitCropAndPortraitPlaceTheSquareAsExpected)
{
    struct Case {
        const char *what;
        epd_convert::Options options;
        std::function<char(int, int)> pixel;
    };
    epd_convert::Options crop;
    crop.fit = epd_convert::Fit::Crop;
    epd_convert::Options portrait;
    portrait.portrait = true;
    const Case cases[] = {
        // Scaled to 122 x 122, centred at x 64-185 on white; the halves meet at row 61.
        {"fit", {}, [](int x, int y) { return x < 64 || x > 185 ? '.' : y < 61 ? '#'
                                                                               : 'r'; }},
        // Scaled to 250 x 250, the middle 122 rows kept: the halves meet at row 61.
        {"crop", crop, [](int, int y) { return y < 61 ? '#' : 'r'; }},
        // Upright 122 x 250: the square at rows 64-185, black on top. Stored turned, the
        // upright top lies along the landscape's left edge.
        {"portrait", portrait, [](int x, int) { return x < 64 || x > 185 ? '.' : x < 125 ? '#'
                                                                                         : 'r'; }},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(first_difference(convert_file("halves_50x50.png", c.options), planes_of(c.pixel)), "")
            << c.what;
    }
}

// One colour all over, undithered: what each rule makes of it.
TEST(Png2EpdLibrary, ColourSeparation)
{
    epd_convert::Options nearest;
    nearest.dither = epd_convert::Dither::None;
    epd_convert::Options photo;
    photo.separation = epd_convert::Separation::Threshold;
    epd_convert::Options dark_photo = photo;
    dark_photo.luminance_threshold = 90;
    epd_convert::Options any_red = photo;
    any_red.red = epd_convert::RedRule::Any;
    using epd_convert::Colour;
    struct Case {
        uint8_t r, g, b;
        const epd_convert::Options *options;
        Colour want;
    };
    const Case cases[] = {
        {0, 0, 0, &nearest, Colour::Black},
        {255, 255, 255, &nearest, Colour::White},
        {255, 0, 0, &nearest, Colour::Red},
        {100, 100, 100, &nearest, Colour::Black},  // darker than the middle
        {128, 128, 128, &nearest, Colour::White},  // a mid grey is never red
        {160, 160, 160, &nearest, Colour::White},
        {200, 40, 30, &nearest, Colour::Red},
        {255, 128, 128, &nearest, Colour::Red},  // pink, half red and half white: the nearer
        {100, 100, 100, &photo, Colour::Black},  // luminance 100 < 128
        {140, 140, 140, &photo, Colour::White},
        {100, 100, 100, &dark_photo, Colour::White},
        {80, 80, 80, &dark_photo, Colour::Black},
        {200, 60, 60, &photo, Colour::Red},      // R - max(G, B) = 140
        {255, 165, 0, &photo, Colour::White},    // orange is no red of the panel's...
        {255, 165, 0, &any_red, Colour::Red},    // ...unless any colour may be
        {120, 30, 30, &photo, Colour::Red},      // dark red stays red, not black
        {255, 200, 200, &photo, Colour::White},  // pink: only 55 redder
        {224, 172, 105, &photo, Colour::White},  // skin tone: 52 redder
        {0, 0, 255, &nearest, Colour::Black},    // blue has no place: black by its light
    };
    for (const Case &c : cases) {
        epd_convert::Options o = *c.options;
        o.width = o.height = 8;
        epd_image::Rgba one(8, 8);
        for (uint32_t i = 0; i < 64; i++) {
            one.pixels[i * 4] = c.r, one.pixels[i * 4 + 1] = c.g, one.pixels[i * 4 + 2] = c.b;
        }
        const epd_convert::Picture shown = epd_convert::separate(one, o);
        EXPECT_EQ(shown.at(4, 4), c.want) << int(c.r) << "," << int(c.g) << "," << int(c.b)
                                          << (c.options == &nearest ? " nearest" : " threshold");
    }
}

// ---- Bad input ----

uint32_t crc32_of(const uint8_t *data, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        crc ^= data[i];
        for (int k = 0; k < 8; k++) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++) {
        b[at + i] = uint8_t(v >> (24 - 8 * i));
    }
}

// A valid fixture whose header claims another size, its checksum made to match.
std::vector<uint8_t> with_size(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> b = read_bytes(kFixtures + "halves_50x50.png");
    put32(b, 16, width);  // IHDR data starts after the signature, length and type
    put32(b, 20, height);
    put32(b, 29, crc32_of(&b[12], 17));
    return b;
}

struct BadInput {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string says;  // a word the error line contains
};

std::vector<BadInput> bad_inputs()
{
    const std::vector<uint8_t> good = read_bytes(kFixtures + "three_colours.png");
    const std::string text = "P3\n250 122\n255\n";
    return {
        {"empty", {}, "empty"},
        {"text", std::vector<uint8_t>(text.begin(), text.end()), "not a PNG"},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8), "truncated"},
        {"cut in the pixels", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), "truncated"},
        {"cut before the end", std::vector<uint8_t>(good.begin(), good.end() - 12), "truncated"},
        {"zero width", with_size(0, 50), "width is zero"},
        {"wider than the limit", with_size(20000, 10), "too large"},
        {"too many pixels", with_size(16384, 16384), "too large"},
        // Within the limits, but deflate packs no more than 1032 bytes into one: refused before
        // the 128 MiB of its pixels are taken.
        {"claims more than its bytes can hold", with_size(16384, 2048), "which 106 bytes cannot hold"},
        {"largest the format allows", with_size(0x7FFFFFFF, 0x7FFFFFFF), "too large"},
    };
}

TEST(Png2EpdLibrary, BadInputIsRefusedWithOneLine)
{
    for (const BadInput &bad : bad_inputs()) {
        epd_image::Rgba image;
        image.width = 7;  // must be cleared
        std::string error;
        EXPECT_FALSE(epd_image::decode_png(bad.bytes.data(), bad.bytes.size(), image, error)) << bad.name;
        EXPECT_NE(error.find(bad.says), std::string::npos) << bad.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << bad.name;
        EXPECT_EQ(image.width, 0u) << bad.name;
        EXPECT_TRUE(image.pixels.empty()) << bad.name;
    }
}

// Every shortened copy of a small file fails cleanly, wherever the cut falls.
TEST(Png2EpdLibrary, EveryTruncationOfAFileIsAnError)
{
    const std::vector<uint8_t> good = read_bytes(kFixtures + "halves_50x50.png");
    epd_image::Rgba image;
    std::string error;
    ASSERT_TRUE(epd_image::decode_png(good.data(), good.size(), image, error)) << error;
    for (size_t n = 0; n < good.size(); n++) {
        EXPECT_FALSE(epd_image::decode_png(good.data(), n, image, error)) << n << " bytes";
        EXPECT_FALSE(error.empty()) << n << " bytes";
    }
}

// ---- The program ----

std::string temp_path(const std::string &name)
{
    const fs::path dir = fs::path(scratch_dir()) / "png2epd";
    fs::create_directories(dir);
    return (dir / name).string();
}

ProcessResult png2epd_run(const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {PNG2EPD_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv, {}, "", 60);
}

TEST(Png2EpdProgram, WritesThePlanesAsBinaryFiles)
{
    const std::string bw = temp_path("bw.bin");
    const std::string red = temp_path("red.bin");
    const ProcessResult r = png2epd_run({"--planes", bw, red, kFixtures + "three_colours_rgba16.png"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<uint8_t> got_bw = read_bytes(bw);
    const std::vector<uint8_t> got_red = read_bytes(red);
    ASSERT_EQ(got_bw.size(), 4000u);
    ASSERT_EQ(got_red.size(), 4000u);
    Planes got;
    std::copy(got_bw.begin(), got_bw.end(), got[0].begin());
    std::copy(got_red.begin(), got_red.end(), got[1].begin());
    EXPECT_EQ(first_difference(got, planes_of(fixture_pixel)), "");
}

// The bytes of `name`'s initialiser in generated source.
std::vector<uint8_t> array_in(const std::string &source, const std::string &name)
{
    std::vector<uint8_t> bytes;
    const size_t start = source.find("const uint8_t " + name + "[4000] = {");
    if (start == std::string::npos) {
        return bytes;
    }
    const size_t end = source.find("};", start);
    std::istringstream in(source.substr(source.find('{', start) + 1, end - start));
    std::string item;
    while (in >> item && item != "};") {
        bytes.push_back(uint8_t(std::stoul(item, nullptr, 16)));
    }
    return bytes;
}

TEST(Png2EpdProgram, WritesNamedArraysAsSource)
{
    const std::string out = temp_path("picture.c");
    const ProcessResult r = png2epd_run({"--names", "gImage_cat,gImage_cat_red", "-o", out,
                                         kFixtures + "three_colours_palette.png"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::string source = read_file(out);
    const std::vector<uint8_t> bw = array_in(source, "gImage_cat");
    const std::vector<uint8_t> red = array_in(source, "gImage_cat_red");
    const Planes want = planes_of(fixture_pixel);
    EXPECT_EQ(bw, std::vector<uint8_t>(want[0].begin(), want[0].end()));
    EXPECT_EQ(red, std::vector<uint8_t>(want[1].begin(), want[1].end()));
    EXPECT_NE(source.find("extern \"C\""), std::string::npos);

    // Without -o the same text goes to standard output.
    const ProcessResult s = png2epd_run({"--names", "gImage_cat,gImage_cat_red",
                                         kFixtures + "three_colours_palette.png"});
    EXPECT_EQ(s.exit_status, 0);
    EXPECT_EQ(s.out, source);
}

// Names at the edge of what is allowed give source that C and C++ compilers both take.
TEST(Png2EpdProgram, AcceptedNamesCompileAsCAndCxx)
{
    for (const char *names : {"_bw,Red_9", "integer,char_plane", "INT8_MAXIMUM,red"}) {
        const std::string out = temp_path("names.c");
        const ProcessResult r = png2epd_run({"--names", names, "-o", out, kFixtures + "three_colours.png"});
        ASSERT_EQ(r.exit_status, 0) << names << ": " << r.err;
        for (const char *compiler : {EPD_C_COMPILER " -std=c11 -x c", EPD_CXX_COMPILER " -std=c++17 -x c++"}) {
            const std::string command = std::string(compiler) + " -Wall -Werror -c -o /dev/null " + out;
            const ProcessResult c = run_process({"/bin/sh", "-c", command});
            EXPECT_EQ(c.exit_status, 0) << names << ", " << command << ":\n"
                                        << c.err;
        }
    }
}

TEST(Png2EpdProgram, BadInputGetsOneErrorLineAndFailure)
{
    for (const BadInput &bad : bad_inputs()) {
        const std::string path = temp_path("bad.png");
        write_bytes(path, bad.bytes);
        const std::string bw = temp_path("bad-bw.bin");
        fs::remove(bw);
        const ProcessResult r = png2epd_run({"--planes", bw, temp_path("bad-red.bin"), path});
        EXPECT_EQ(r.exit_status, 1) << bad.name;  // an exit, not a signal
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << bad.name << ": " << r.err;
        EXPECT_NE(r.err.find(bad.says), std::string::npos) << bad.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << bad.name;
        EXPECT_FALSE(fs::exists(bw)) << bad.name << ": planes written from a bad file";
    }
    const ProcessResult missing = png2epd_run({temp_path("no-such-picture.png")});
    EXPECT_EQ(missing.exit_status, 1);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;
}

TEST(Png2EpdProgram, UsageErrorsExitTwo)
{
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {},
             {"--bogus", kFixtures + "three_colours.png"},
             {"--names", "only_one", kFixtures + "three_colours.png"},
             {"--names", "2bad,ok", kFixtures + "three_colours.png"},
             {"--names", "int,char", kFixtures + "three_colours.png"},
             {"--names", "bw,class", kFixtures + "three_colours.png"},
             {"--names", "uint8_t,red", kFixtures + "three_colours.png"},
             {"--names", "INT8_MAX,red", kFixtures + "three_colours.png"},
             {"--names", "bw,UINT_LEAST16_MIN", kFixtures + "three_colours.png"},
             {"--names", "INTMAX_C,red", kFixtures + "three_colours.png"},
             {"--names", "bw,SIG_ATOMIC_WIDTH", kFixtures + "three_colours.png"},
             {"--names", "__bw,red", kFixtures + "three_colours.png"},
             {"--names", "bw,red-plane", kFixtures + "three_colours.png"},
             {"--names", "bw,bw", kFixtures + "three_colours.png"},
             {"--threshold=300", kFixtures + "three_colours.png"},
             {"--planes", "a.bin"},
         }) {
        const ProcessResult r = png2epd_run(args);
        EXPECT_EQ(r.exit_status, 2) << (args.empty() ? "(none)" : args[0]);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// ---- On the panel ----

class Png2EpdOnPanel : public PanelTest {};

// Planes the program wrote, shown with the full-frame transfer, give back the fixture.
TEST_F(Png2EpdOnPanel, ConvertedPlanesShowTheFixture)
{
    const std::string bw = temp_path("panel-bw.bin");
    const std::string red = temp_path("panel-red.bin");
    const ProcessResult r = png2epd_run({"--planes", bw, red, kFixtures + "three_colours.png"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::vector<uint8_t> bw_plane = read_bytes(bw);
    const std::vector<uint8_t> red_plane = read_bytes(red);
    ASSERT_EQ(bw_plane.size(), 4000u);
    ASSERT_EQ(red_plane.size(), 4000u);

    EPD_HW_Init();
    EPD_WhiteScreen_ALL(bw_plane.data(), red_plane.data());
    EXPECT_TRUE(epd_sim::findings().empty());
    const std::vector<std::string> shown = epd_sim::landscape_ascii();
    ASSERT_EQ(shown.size(), 122u);
    for (int y = 0; y < 122; y++) {
        std::string want(250, '.');
        for (int x = 0; x < 250; x++) {
            want[x] = fixture_pixel(x, y);
        }
        ASSERT_EQ(shown[y], want) << "picture row " << y;
    }
}

// show_picture as a user runs it: the emulator's last frame is the picture it was given.
std::vector<epd_sim::Colour> shown_by_show_picture(const std::string &name,
                                                   const std::vector<std::string> &args,
                                                   ProcessResult &r)
{
    const fs::path frames = fs::path(scratch_dir()) / ("show-picture-" + name);
    fs::remove_all(frames);
    std::vector<std::string> argv = {SHOW_PICTURE_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    r = run_process(argv, {"EPD_SIM_FRAMES=" + frames.string()}, "", 60);
    std::vector<epd_sim::Colour> pixels;
    if (!epd_sim::read_png((frames / "latest.png").string(), pixels)) {
        pixels.clear();
    }
    return pixels;
}

epd_sim::Colour colour_of(char c)
{
    return c == 'r' ? epd_sim::Colour::Red : c == '#' ? epd_sim::Colour::Black
                                                      : epd_sim::Colour::White;
}

TEST(ShowPicture, ShowsPlaneFilesOrTheBuiltInPicture)
{
    const std::string bw = temp_path("show-bw.bin");
    const std::string red = temp_path("show-red.bin");
    ASSERT_EQ(png2epd_run({"--planes", bw, red, kFixtures + "three_colours.png"}).exit_status, 0);

    const auto asset_pixel = [](int x, int y) {
        const uint8_t bit = uint8_t(0x80 >> (y % 8));
        return !(gImage_1[x * 16 + y / 8] & bit) ? 'r' : !(gImage_0[x * 16 + y / 8] & bit) ? '#'
                                                                                           : '.';
    };
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::function<char(int, int)> pixel;
    };
    const Case cases[] = {
        {"planes", {bw, red}, fixture_pixel},
        {"built-in", {}, asset_pixel},
    };
    for (const Case &c : cases) {
        ProcessResult r;
        const std::vector<epd_sim::Colour> shown = shown_by_show_picture(c.name, c.args, r);
        EXPECT_EQ(r.exit_status, 0) << c.name << ": " << r.out << r.err;
        ASSERT_EQ(shown.size(), 250u * 122) << c.name << ": no frame";
        int wrong = 0;
        for (int y = 0; y < 122; y++) {
            for (int x = 0; x < 250; x++) {
                wrong += shown[size_t(y) * 250 + x] != colour_of(c.pixel(x, y));
            }
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(ShowPicture, RefusesAFileThatIsNotOnePlane)
{
    const std::string short_file = temp_path("short.bin");
    write_bytes(short_file, std::vector<uint8_t>(3999, 0xFF));
    ProcessResult r;
    const std::vector<epd_sim::Colour> shown =
        shown_by_show_picture("short", {short_file, short_file}, r);
    EXPECT_EQ(r.exit_status, 1);  // a file that cannot be used, not a usage error
    EXPECT_NE(r.err.find("3999 bytes"), std::string::npos) << r.err;
    EXPECT_TRUE(shown.empty()) << "the panel was touched";
}

}  // namespace
