// The self-test as a user runs it: a process on the emulator, under the emulator's default
// reading and under each of its variants, judged by what it prints, its exit status and the
// picture of every step. Each variant's pictures are checked against what that reading
// predicts, stated here from the default run's pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "epd_sim.h"
#include "support/process.h"
#include "support/program_frames.h"
#include "test_picture.h"

using Colour = epd_sim::Colour;

namespace {

constexpr int kWidth = 250, kHeight = 122;
constexpr int kSteps = 11;
// Frames in step order: one refresh a step.
enum Frame {
    kClear,
    kFull,
    kPaint,
    kFast,
    kFastClear,
    kBaseMap,
    kFiveWindows,
    kOneWindow,
    kFiveBack,
    kOneBack,
    kClearAndSleep
};

ProgramRun run_selftest(const std::string &variant, const std::vector<std::string> &args = {},
                        const std::string &faults = "")
{
    std::vector<std::string> argv = {EPD_SELFTEST_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string tag = "selftest-" + (variant.empty() ? std::string("default") : variant);
    for (const std::string &arg : args) tag += "-" + arg;
    if (!faults.empty()) tag += "-" + faults;
    return run_program(tag, argv, {"EPD_SIM_VARIANT=" + variant, "EPD_SIM_FAULT=" + faults});
}

// The default reading's run, made once: the variants' predictions start from it.
const ProgramRun &default_run()
{
    static const ProgramRun run = run_selftest("");
    return run;
}

bool inside(const epd_selftest::Box &b, int x, int y)
{
    return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
}

int count_in(const Picture &p, const epd_selftest::Box &b, Colour colour)
{
    int n = 0;
    for (int y = b.y; y < b.y + b.h; y++) {
        for (int x = b.x; x < b.x + b.w; x++) {
            n += at(p, x, y) == colour;
        }
    }
    return n;
}

std::vector<std::string> lines_starting(const std::string &text, const std::string &start)
{
    std::vector<std::string> found;
    for (const std::string &line : lines_of(text)) {
        if (line.rfind(start, 0) == 0) found.push_back(line);
    }
    return found;
}

}  // namespace

TEST(Selftest, DefaultRunShowsEveryPathAndEndsWhiteAndAsleep)
{
    const ProgramRun &run = default_run();
    ASSERT_EQ(run.process.exit_status, 0) << run.process.out << run.process.err;
    const std::vector<std::string> steps = lines_starting(run.process.out, "step ");
    ASSERT_EQ(steps.size(), size_t(kSteps)) << run.process.out;
    const char *paths[] = {"EPD_WhiteScreen_White", "EPD_WhiteScreen_ALL", "EPD_Display",
                           "EPD_WhiteScreen_ALL_Fast", "EPD_WhiteScreen_White_Fast",
                           "EPD_SetRAMValue_BaseMap", "EPD_Dis_Part_myself", "EPD_Dis_Part",
                           "EPD_Dis_Part_myself", "EPD_Dis_Part", "EPD_DeepSleep"};
    for (int i = 0; i < kSteps; i++) {
        const std::string number = "step " + std::to_string(i + 1) + "/11 ";
        EXPECT_EQ(steps[size_t(i)].rfind(number, 0), 0u) << steps[size_t(i)];
        EXPECT_NE(steps[size_t(i)].find(paths[i]), std::string::npos) << steps[size_t(i)];
    }
    EXPECT_EQ(lines_starting(run.process.out, "  look for: ").size(), size_t(kSteps));
    EXPECT_EQ(last_line(run.process.out), "self-test done: the panel is white and asleep");
    EXPECT_EQ(run.process.err.find("epd_selftest"), std::string::npos) << run.process.err;
    EXPECT_EQ(run.trace.find("# finding"), std::string::npos) << "the checker found misuse";

    ASSERT_EQ(run.frames.size(), size_t(kSteps));
    for (int white : {kClear, kFastClear, kClearAndSleep}) {
        EXPECT_TRUE(all_white(run.frames[size_t(white)])) << "frame of step " << white + 1;
    }
    // Every path shows the picture the same way round: frame, corner marks and patches in
    // their places, the arrow's tip above its shaft; only the names differ.
    const epd_selftest::Box name{52, 20, 88, 16};
    for (int picture : {kFull, kPaint, kFast, kBaseMap}) {
        SCOPED_TRACE("frame of step " + std::to_string(picture + 1));
        const Picture &p = run.frames[size_t(picture)];
        for (int x = 0; x < kWidth; x++) {
            EXPECT_EQ(at(p, x, 0), Colour::Black);
            EXPECT_EQ(at(p, x, kHeight - 1), Colour::Black);
        }
        for (int y = 0; y < kHeight; y++) {
            EXPECT_EQ(at(p, 0, y), Colour::Black);
            EXPECT_EQ(at(p, kWidth - 1, y), Colour::Black);
        }
        EXPECT_EQ(at(p, 4, 4), Colour::Black);
        EXPECT_EQ(at(p, kWidth - 5, kHeight - 5), Colour::Black);
        EXPECT_EQ(at(p, 36, 20), Colour::Black);  // the tip
        EXPECT_EQ(at(p, 36 - 5, 21), Colour::White);
        EXPECT_EQ(count_in(p, epd_selftest::kBlackPatch, Colour::Black), 400);
        EXPECT_EQ(count_in(p, epd_selftest::kRedPatch, Colour::Red), 400);
        EXPECT_EQ(count_in(p, epd_selftest::kBothPatch, Colour::Red), 400);
        EXPECT_EQ(count_in(p, epd_selftest::kCellBand, Colour::White), 14 * 5 * 32);
        const Picture &full = run.frames[kFull];
        EXPECT_EQ(differences(transformed(p, [&](int x, int y) {
                                  return inside(name, x, y) ? Colour::White : at(p, x, y);
                              }),
                              transformed(full, [&](int x, int y) {
                                  return inside(name, x, y) ? Colour::White : at(full, x, y);
                              })),
                  "");
    }
    // The windows: blocks, then the bar, then each back to the base picture.
    const Picture &base = run.frames[kBaseMap];
    EXPECT_GT(count_in(run.frames[kFiveWindows], epd_selftest::kCellBand, Colour::Black), 1500);
    EXPECT_EQ(count_in(run.frames[kFiveWindows], epd_selftest::kWideBand, Colour::White),
              14 * 5 * 32);
    EXPECT_GT(count_in(run.frames[kOneWindow], epd_selftest::kWideBand, Colour::Black), 400);
    EXPECT_EQ(count_in(run.frames[kFiveBack], epd_selftest::kCellBand, Colour::White), 14 * 5 * 32);
    EXPECT_EQ(differences(run.frames[kOneBack], base), "");

    // Asleep at the end: the deep-sleep command is the last thing sent.
    std::vector<std::string> writes = lines_starting(run.trace, "lgSpiWrite(");
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[writes.size() - 2], "lgSpiWrite(1, [10], 1) = 1 dc=0");
    EXPECT_EQ(writes.back(), "lgSpiWrite(1, [01], 1) = 1 dc=1");
    expect_hardware_released(run.trace);
}

// What a variant predicts for a frame, from the default run's frames; `frame` is the step.
using Prediction = std::function<Picture(const std::vector<Picture> &, int frame)>;

Picture unchanged(const std::vector<Picture> &d, int frame) { return d[size_t(frame)]; }

// The sources start 8 columns early where a set-up leaves 0x21 unsent: the paint library's
// and the fast set-up.
Picture source_offset(const std::vector<Picture> &d, int frame)
{
    const Picture &p = d[size_t(frame)];
    return frame == kPaint || frame == kFast ? offset_by_sources(p) : p;
}

// Black with red shows black: the "both" patch wherever the picture is up.
Picture red_over_black(const std::vector<Picture> &d, int frame)
{
    const Picture &p = d[size_t(frame)];
    return transformed(p, [&](int x, int y) {
        return inside(epd_selftest::kBothPatch, x, y) && at(p, x, y) == Colour::Red ? Colour::Black
                                                                                    : at(p, x, y);
    });
}

// The four partial refreshes against the base map.
Picture partial_diff(const std::vector<Picture> &d, int frame)
{
    if (frame < kFiveWindows || frame > kOneBack) return d[size_t(frame)];
    return after_partial_diff(d, kBaseMap, size_t(frame));
}

struct VariantCase {
    const char *variant;
    Prediction predict;
    std::vector<int> changed;  // steps whose picture differs from the default reading's
};

TEST(Selftest, EachVariantShowsWhatItsReadingPredicts)
{
    const ProgramRun &base = default_run();
    ASSERT_EQ(base.frames.size(), size_t(kSteps));
    const std::vector<VariantCase> cases = {
        {"source-offset", source_offset, {kPaint, kFast}},
        {"red-over-black", red_over_black, {kFull, kPaint, kFast, kBaseMap, kFiveWindows, kOneWindow, kFiveBack, kOneBack}},
        {"partial-diff", partial_diff, {kFiveBack, kOneBack}},
        // Windows are checked below: their bytes land where no prediction can put them.
        {"reset-clears", unchanged, {}},
    };
    for (const VariantCase &c : cases) {
        SCOPED_TRACE(c.variant);
        const ProgramRun run = run_selftest(c.variant);
        EXPECT_EQ(run.process.exit_status, 0) << run.process.err;
        EXPECT_EQ(run.process.out, base.process.out) << "what to look for is the same";
        ASSERT_EQ(run.frames.size(), size_t(kSteps));
        const bool windows_astray = std::string(c.variant) == "reset-clears";
        for (int f = 0; f < kSteps; f++) {
            SCOPED_TRACE("frame of step " + std::to_string(f + 1));
            if (windows_astray && f >= kFiveWindows && f <= kOneBack) continue;
            EXPECT_EQ(differences(run.frames[size_t(f)], c.predict(base.frames, f)), "");
            const bool changed =
                std::find(c.changed.begin(), c.changed.end(), f) != c.changed.end();
            EXPECT_EQ(run.frames[size_t(f)] != base.frames[size_t(f)], changed);
        }
    }
}

TEST(Selftest, PartialDiffKeepsTheRevertedWindowsOnTheGlass)
{
    const ProgramRun run = run_selftest("partial-diff");
    ASSERT_EQ(run.frames.size(), size_t(kSteps));
    // The blocks and the bar, written back to the base picture's white, are still there.
    EXPECT_EQ(differences(run.frames[kOneBack], run.frames[kOneWindow]), "");
    EXPECT_TRUE(all_white(run.frames[kClearAndSleep]));
}

TEST(Selftest, ResetClearsSendsTheWindowsAstray)
{
    const ProgramRun run = run_selftest("reset-clears");
    const ProgramRun &base = default_run();
    ASSERT_EQ(run.frames.size(), size_t(kSteps));
    // With X counting up again after the pulse, no block appears where it belongs, the
    // bytes run on past the window's end and the controller sees writes outside its RAM.
    EXPECT_LT(count_in(run.frames[kFiveWindows], epd_selftest::kCellBand, Colour::Black),
              count_in(base.frames[kFiveWindows], epd_selftest::kCellBand, Colour::Black) / 4);
    EXPECT_NE(run.frames[kOneWindow], base.frames[kOneWindow]);
    EXPECT_NE(run.trace.find("outside RAM"), std::string::npos);
    EXPECT_TRUE(all_white(run.frames[kClearAndSleep]));
}

TEST(Selftest, VariantsCombine)
{
    const ProgramRun run = run_selftest("partial-diff,red-over-black");
    const ProgramRun &base = default_run();
    ASSERT_EQ(run.frames.size(), size_t(kSteps));
    for (int f : {kFull, kOneBack}) {
        SCOPED_TRACE("frame of step " + std::to_string(f + 1));
        std::vector<Picture> red_fixed;
        for (int g = 0; g < kSteps; g++) red_fixed.push_back(red_over_black(base.frames, g));
        EXPECT_EQ(differences(run.frames[size_t(f)], partial_diff(red_fixed, f)), "");
    }
}

TEST(Selftest, StepWaitsForEnterAfterEachStep)
{
    // A shell holds the self-test's input open: it answers each prompt only after noting
    // how many steps had begun and how many pictures were shown, then closes the input.
    const std::string script =
        "mkfifo in; \"$0\" \"$@\" --step < in > out.txt & exec 3> in; "
        "for answer in 1 2; do "
        "  until [ \"$(grep -c 'press Enter' out.txt)\" -ge $answer ]; do sleep 0.01; done; "
        "  echo \"$(grep -c '^step ' out.txt) $(ls frames | grep -c '^frame-.*png$')\"; "
        "  echo >&3; "
        "done; exec 3>&-; wait $!; echo \"status $?\"";
    const ProgramRun run =
        run_program("selftest-step", {"/bin/sh", "-c", script, EPD_SELFTEST_PATH});
    EXPECT_EQ(run.process.out, "1 1\n2 2\nstatus 0\n") << run.process.err;
    const std::string out = read_file(run.dir + "/out.txt");
    // Input ended at the third prompt: the rest runs on to the end.
    EXPECT_EQ(lines_starting(out, "  press Enter").size(), 3u) << out;
    EXPECT_EQ(lines_starting(out, "step ").size(), size_t(kSteps));
    EXPECT_EQ(run.frames.size(), size_t(kSteps));
}

TEST(Selftest, UsageAndPanelFailures)
{
    struct Case {
        const char *name;
        std::vector<std::string> args;
        const char *faults;
        int status;
        const char *out_start;  // what standard output starts with
        const char *err_part;   // part of standard error
        size_t frames = 0;      // pictures shown before it stopped
    };
    const std::vector<Case> cases = {
        {"help", {"--help"}, "", 0, "usage: epd_selftest [--step] [--progress] [--help]\n", ""},
        {"short help", {"-h"}, "", 0, "usage: epd_selftest", ""},
        {"unknown long", {"--steps"}, "", 2, "", "epd_selftest: bad option --steps\nusage: "},
        {"value given", {"--step=1"}, "", 2, "", "epd_selftest: bad option --step=1\nusage: "},
        {"unknown short", {"-sx"}, "", 2, "", "epd_selftest: bad option -x\nusage: "},
        {"argument", {"now"}, "", 2, "", "epd_selftest: unexpected argument now\nusage: "},
        {"no chip", {}, "chip-open", 1, "gpiochip0 open failed", "no step was run"},
        {"no SPI", {}, "spi-open", 1, "open pi gpiochip", "no step was run"},
        {"busy unreadable", {}, "busy-read", 1, "open pi gpiochip", "epd_selftest: stopped at step 1 (clear: EPD_HW_Init, EPD_WhiteScreen_White): the "
                                                                    "panel failed",
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = run_selftest("", c.args, c.faults);
        EXPECT_EQ(run.process.exit_status, c.status);
        EXPECT_EQ(run.process.out.rfind(c.out_start, 0), 0u) << run.process.out;
        if (*c.err_part) {
            EXPECT_NE(run.process.err.find(c.err_part), std::string::npos) << run.process.err;
        } else {
            EXPECT_EQ(run.process.err, "");
        }
        EXPECT_EQ(run.frames.size(), c.frames);
        if (c.status == 1) {
            expect_hardware_released(run.trace);
        } else {
            EXPECT_EQ(run.trace, "") << "touched the header";
        }
    }
}
