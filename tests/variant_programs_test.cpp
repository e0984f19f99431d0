// What each of the emulator's variants changes in the programs a user runs: the demo, the
// clock and show_picture, each a process on the emulator, their pictures against the
// default reading's and what the variant predicts from them.
#include <gtest/gtest.h>

#include "epd_sim.h"
#include "support/program_frames.h"

namespace {

ProgramRun run_with(const std::string &program, const std::string &variant,
                    const std::vector<std::string> &argv)
{
    return run_program(program + "-" + (variant.empty() ? "default" : variant), argv,
                       {"EPD_SIM_VARIANT=" + variant});
}

const std::vector<std::string> kClock = {EPD_CLOCK_PATH, "--updates", "4", "--start", "12:34:57"};

}  // namespace

TEST(VariantPrograms, DemoPictureMovesOnlyUnderSourceOffset)
{
    Picture golden;
    ASSERT_TRUE(epdsim::read_png(EPD_SOURCE_DIR "/tests/golden/demo-picture.png", golden));
    struct Case {
        const char *variant;
        Picture picture;  // what the second of its three refreshes shows
    };
    // The demo's picture goes through the paint library's set-up, which leaves 0x21 unsent;
    // it has no pixel black and red at once.
    const std::vector<Case> cases = {
        {"source-offset", offset_by_sources(golden)},
        {"red-over-black,reset-clears,partial-diff", golden},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variant);
        const ProgramRun run = run_with("demo", c.variant, {EPD_DEMO_PATH});
        EXPECT_EQ(run.process.exit_status, 0) << run.process.err;
        ASSERT_EQ(run.frames.size(), 3u);
        EXPECT_TRUE(all_white(run.frames[0]));
        EXPECT_EQ(differences(run.frames[1], c.picture), "");
        EXPECT_TRUE(all_white(run.frames[2]));
    }
}

TEST(VariantPrograms, ClockDigitsGoAstrayOrStayUnderThePartialVariants)
{
    const ProgramRun base = run_with("clock", "", kClock);
    ASSERT_EQ(base.process.exit_status, 0) << base.process.err;
    ASSERT_GE(base.frames.size(), 4u);  // the base picture, then the windows' refreshes

    // Full set-up, then windows; no black-and-red pixel.
    const ProgramRun same = run_with("clock", "source-offset,red-over-black", kClock);
    ASSERT_EQ(same.frames.size(), base.frames.size());
    for (size_t f = 0; f < base.frames.size(); f++) {
        EXPECT_EQ(differences(same.frames[f], base.frames[f]), "") << "frame " << f + 1;
    }

    // The digits' pixels that turn back to the base picture's white stay black.
    const ProgramRun diff = run_with("clock", "partial-diff", kClock);
    ASSERT_EQ(diff.frames.size(), base.frames.size());
    bool stale = false;
    for (size_t f = 1; f < base.frames.size(); f++) {
        EXPECT_EQ(differences(diff.frames[f], after_partial_diff(base.frames, 0, f)), "")
            << "frame " << f + 1;
        stale = stale || diff.frames[f] != base.frames[f];
    }
    EXPECT_TRUE(stale) << "no digit pixel went back to white";

    // The windows follow a reset pulse alone: with the registers cleared they go astray.
    const ProgramRun cleared = run_with("clock", "reset-clears", kClock);
    ASSERT_EQ(cleared.frames.size(), base.frames.size());
    EXPECT_EQ(cleared.frames[0], base.frames[0]);
    for (size_t f = 1; f < base.frames.size(); f++) {
        EXPECT_NE(cleared.frames[f], base.frames[f]) << "frame " << f + 1;
    }
    EXPECT_NE(cleared.trace.find("outside RAM"), std::string::npos);
}

TEST(VariantPrograms, ShowPictureIsTheSameUnderEveryVariant)
{
    const ProgramRun base = run_with("show_picture", "", {SHOW_PICTURE_PATH});
    const ProgramRun all = run_with("show_picture",
                                    "source-offset,reset-clears,partial-diff,red-over-black",
                                    {SHOW_PICTURE_PATH});
    EXPECT_EQ(all.process.exit_status, 0) << all.process.err;
    ASSERT_EQ(base.frames.size(), 1u);
    ASSERT_EQ(all.frames.size(), 1u);
    EXPECT_EQ(differences(all.frames[0], base.frames[0]), "");
}
