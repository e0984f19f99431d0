// The emulator's alternative readings of the controller (Config::variants), each driven by
// raw byte streams against the default reading: where the glass's first column comes from,
// what the reset pulse keeps, which pixels a partial refresh drives, and what black with
// red shows. Also how EPD_SIM_VARIANT names them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "epd_sim.h"
#include "support/sim_stream.h"

namespace {

using epd_sim::Colour;
using epd_sim_test::Link;

epd_sim::Config with_variants(unsigned variants)
{
    epd_sim::Config config;
    config.variants = variants;
    return config;
}

// 0x24 all white, then RAM column 8 of row 0 black, X incrementing.
void black_column_8(const Link &link)
{
    link.position(0x03, 0, 0);
    link.cmd(0x24);
    link.data(std::vector<uint8_t>(22 * 296, 0xFF));
    link.position(0x03, 1, 0);
    link.cmd(0x24, {0x7F});
}

struct SourceCase {
    const char *name;
    unsigned variants;
    std::vector<std::vector<uint8_t>> before_refresh;  // commands with their data
    int black_column;                                  // the glass column of row 0 that shows RAM column 8
};

TEST(SimVariants, SourceOffsetMovesTheGlassUnlessSourcesStartAtS8)
{
    const std::vector<uint8_t> from_s8 = {0x21, 0x00, 0x80};
    const std::vector<uint8_t> from_s0 = {0x21, 0x00, 0x00};
    const std::vector<uint8_t> soft_reset = {0x12};
    const std::vector<SourceCase> cases = {
        {"default reading, never sent", epd_sim::kNoVariant, {}, 8},
        {"default reading, S0 selected", epd_sim::kNoVariant, {from_s0}, 8},
        {"never sent", epd_sim::kSourceOffset, {}, 0},
        {"S8 selected", epd_sim::kSourceOffset, {from_s8}, 8},
        {"S0 selected again", epd_sim::kSourceOffset, {from_s8, from_s0}, 0},
        {"software reset clears it", epd_sim::kSourceOffset, {from_s8, soft_reset}, 0},
    };
    for (const SourceCase &c : cases) {
        SCOPED_TRACE(c.name);
        epd_sim::reset(with_variants(c.variants));
        Link link;
        for (const auto &command : c.before_refresh) {
            link.cmd(command[0]);
            link.data(std::vector<uint8_t>(command.begin() + 1, command.end()));
            ASSERT_TRUE(link.wait_idle());
        }
        black_column_8(link);
        ASSERT_TRUE(link.refresh(0xF7));
        for (int column = 0; column < epd_sim::kPanelColumns; ++column) {
            EXPECT_EQ(epd_sim::shown(column, 0),
                      column == c.black_column ? Colour::Black : Colour::White)
                << "column " << column;
        }
        EXPECT_TRUE(epd_sim::findings().empty());
    }
}

TEST(SimVariants, SourceOffsetShowsRamBeyondTheFirst122Columns)
{
    epd_sim::reset(with_variants(epd_sim::kSourceOffset));
    Link link;
    link.position(0x03, 16, 3);  // columns 128-135: what the last glass columns show
    link.cmd(0x24, {0x3F});
    ASSERT_TRUE(link.refresh(0xF7));
    EXPECT_EQ(epd_sim::shown(120, 3), Colour::Black);  // RAM column 128
    EXPECT_EQ(epd_sim::shown(121, 3), Colour::Black);  // RAM column 129
    EXPECT_EQ(epd_sim::shown(119, 3), Colour::White);  // RAM column 127, never written
}

// Entry mode X down and the counters at X byte 3 of row 2; then a reset pulse and one byte.
void byte_after_pulse(const Link &link)
{
    link.position(0x02, 3, 2);
    link.hardware_reset();
    link.cmd(0x24, {0x7F});
}

TEST(SimVariants, ResetClearsPutsTheRegistersBackAtThePulse)
{
    epd_sim::reset();
    {
        Link link;
        byte_after_pulse(link);
    }
    EXPECT_EQ(epd_sim::ram_byte(0x24, 3, 2), 0xFE) << "kept: X down, bits from the high column";
    EXPECT_EQ(epd_sim::ram_byte(0x24, 0, 0), 0xFF);

    epd_sim::reset(with_variants(epd_sim::kResetClears));
    {
        Link link;
        byte_after_pulse(link);
    }
    EXPECT_EQ(epd_sim::ram_byte(0x24, 0, 0), 0x7F) << "defaults: X up from byte 0, row 0";
    EXPECT_EQ(epd_sim::ram_byte(0x24, 3, 2), 0xFF);
}

TEST(SimVariants, ResetClearsAlsoDropsTheSourceSelect)
{
    epd_sim::reset(with_variants(epd_sim::kSourceOffset | epd_sim::kResetClears));
    Link link;
    link.cmd(0x21, {0x00, 0x80});
    link.hardware_reset();
    black_column_8(link);
    ASSERT_TRUE(link.refresh(0xF7));
    EXPECT_EQ(epd_sim::shown(0, 0), Colour::Black);
}

// Row 0, column 0 of 0x24 black or white, then a partial refresh; 0x26 stays all white.
void partial_with_first_pixel(const Link &link, bool black)
{
    link.position(0x03, 0, 0);
    link.cmd(0x24, {static_cast<uint8_t>(black ? 0x7F : 0xFF)});
    ASSERT_TRUE(link.refresh(0xFF));
}

TEST(SimVariants, PartialDiffDrivesOnlyPixelsThatDifferFromThePreviousPicture)
{
    for (const bool diff : {false, true}) {
        SCOPED_TRACE(diff ? "partial-diff" : "default reading");
        epd_sim::reset(with_variants(diff ? epd_sim::kPartialDiff : epd_sim::kNoVariant));
        Link link;
        link.position(0x03, 0, 0);
        link.cmd(0x26);
        link.data(std::vector<uint8_t>(22 * 296, 0xFF));  // the previous picture: white

        partial_with_first_pixel(link, true);
        EXPECT_EQ(epd_sim::shown(0, 0), Colour::Black);
        partial_with_first_pixel(link, false);
        // Back to the previous picture's white: not driven under partial-diff.
        EXPECT_EQ(epd_sim::shown(0, 0), diff ? Colour::Black : Colour::White);
        EXPECT_EQ(epd_sim::ram_byte(0x26, 0, 0), 0xFF) << "0x26 is left as it was";
    }
}

TEST(SimVariants, PartialDiffLeavesRedAndFullRefreshesDriveEverything)
{
    epd_sim::reset(with_variants(epd_sim::kPartialDiff));
    Link link;
    link.position(0x03, 0, 0);
    link.cmd(0x26, {0x80});  // column 0 red, 1-7 not
    link.position(0x03, 0, 0);
    link.cmd(0x24, {0x7F});  // column 0 black too
    ASSERT_TRUE(link.refresh(0xF7));
    EXPECT_EQ(epd_sim::shown(0, 0), Colour::Red);
    EXPECT_EQ(epd_sim::shown(1, 0), Colour::White);

    link.position(0x03, 0, 0);
    link.cmd(0x24, {0x00});  // columns 1-7 black, as 0x26's clear bits read: not driven
    ASSERT_TRUE(link.refresh(0xFF));
    EXPECT_EQ(epd_sim::shown(0, 0), Colour::Red);
    EXPECT_EQ(epd_sim::shown(1, 0), Colour::White);

    ASSERT_TRUE(link.refresh(0xF7));
    EXPECT_EQ(epd_sim::shown(0, 0), Colour::Red);
    EXPECT_EQ(epd_sim::shown(1, 0), Colour::Black);
}

TEST(SimVariants, RedOverBlackShowsBlack)
{
    for (const bool variant : {false, true}) {
        SCOPED_TRACE(variant ? "red-over-black" : "default reading");
        epd_sim::reset(with_variants(variant ? epd_sim::kRedOverBlack : epd_sim::kNoVariant));
        Link link;
        link.position(0x03, 0, 0);
        link.cmd(0x24, {0x3F});  // columns 0, 1 black
        link.position(0x03, 0, 0);
        link.cmd(0x26, {0xA0});  // columns 0, 2 red
        ASSERT_TRUE(link.refresh(0xF7));
        EXPECT_EQ(epd_sim::shown(0, 0), variant ? Colour::Black : Colour::Red);
        EXPECT_EQ(epd_sim::shown(1, 0), Colour::Black);
        EXPECT_EQ(epd_sim::shown(2, 0), Colour::Red);
        EXPECT_EQ(epd_sim::shown(3, 0), Colour::White);
    }
}

TEST(SimVariants, EnvironmentNamesTheVariants)
{
    struct Case {
        const char *value;
        unsigned variants;
        const char *warning;
    };
    const std::vector<Case> cases = {
        {"none", epd_sim::kNoVariant, ""},
        {"", epd_sim::kNoVariant, ""},
        {"source-offset, partial-diff", epd_sim::kSourceOffset | epd_sim::kPartialDiff, ""},
        {"reset-clears,red-over-black", epd_sim::kResetClears | epd_sim::kRedOverBlack, ""},
        {"partial-diff,sideways", epd_sim::kPartialDiff, "unknown variant 'sideways'"},
    };
    const char *saved = std::getenv("EPD_SIM_VARIANT");
    const std::string saved_value = saved ? saved : "";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        setenv("EPD_SIM_VARIANT", c.value, 1);
        ::testing::internal::CaptureStderr();
        const epd_sim::Config config = epd_sim::config_from_environment();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(config.variants, c.variants);
        if (*c.warning) {
            EXPECT_EQ(err.rfind("epd-sim: EPD_SIM_VARIANT: ", 0), 0u) << err;
            EXPECT_NE(err.find(c.warning), std::string::npos) << err;
        } else {
            EXPECT_EQ(err, "");
        }
    }
    if (saved) {
        setenv("EPD_SIM_VARIANT", saved_value.c_str(), 1);
    } else {
        unsetenv("EPD_SIM_VARIANT");
    }
}

}  // namespace
