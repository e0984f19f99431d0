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
    ASSERT_TRUE(epd_sim::read_png(EPD_SOURCE_DIR "/tests/golden/demo-picture.png", golden));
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

// The clock's set-up sends everything its windows depend on and keeps the compared RAM in
// step with the glass, so no reading of the controller moves or leaves a digit.
TEST(VariantPrograms, TheClockIsTheSameUnderEveryVariant)
{
    const ProgramRun base = run_with("clock", "", kClock);
    ASSERT_EQ(base.process.exit_status, 0) << base.process.err;
    ASSERT_GE(base.frames.size(), 4u);  // the base picture, then the partial refreshes
    for (const char *variant : {"source-offset", "reset-clears", "partial-diff", "red-over-black"}) {
        SCOPED_TRACE(variant);
        const ProgramRun run = run_with("clock", variant, kClock);
        EXPECT_EQ(run.process.exit_status, 0) << run.process.err;
        ASSERT_EQ(run.frames.size(), base.frames.size());
        for (size_t f = 0; f < base.frames.size(); f++) {
            EXPECT_EQ(differences(run.frames[f], base.frames[f]), "") << "frame " << f + 1;
        }
        EXPECT_EQ(run.trace.find("# finding"), std::string::npos);
    }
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
