// The example programs as a user runs them on the emulator: exit status, what they print,
// and the picture the panel shows against its golden picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "epd2in13.hpp"
#include "epd_sim.h"
#include "support/process.h"
#include "support/program_frames.h"

namespace fs = std::filesystem;

namespace {

struct Example {
    const char *name;
    const char *path;
    const char *golden;  // the picture it shows, in the source tree
    const char *says;    // how its line on standard error begins when the panel fails
};

const Example kExamples[] = {{"hello_c", HELLO_C_PATH, "tests/golden/hello_c.png", "hello: "},
                             {"hello_cxx", HELLO_CXX_PATH, "tests/golden/hello_cxx.png", "hello: "},
                             {"dashboard", DASHBOARD_PATH, "docs/dashboard.png", "dashboard: "}};

class ExampleProgram : public testing::TestWithParam<Example> {
protected:
    ProgramRun run(const std::string &faults)
    {
        return run_program(GetParam().name, {GetParam().path}, {"EPD_SIM_FAULT=" + faults});
    }
};

TEST_P(ExampleProgram, ShowsItsGoldenPictureWithOneRefreshAndExitsZero)
{
    const ProgramRun run = this->run("");
    ASSERT_EQ(run.process.exit_status, 0) << run.process.err;
    EXPECT_EQ(run.process.out, "") << "the core prints nothing";
    ASSERT_EQ(run.frames.size(), 1u) << "refreshed once";
    EXPECT_TRUE(fs::exists(fs::path(run.dir) / "frames" / "latest.png"));

    Picture golden;
    ASSERT_TRUE(epd_sim::read_png(std::string(EPD_SOURCE_DIR "/") + GetParam().golden, golden));
    EXPECT_EQ(differences(run.frames[0], golden), "")
        << "against " << GetParam().golden << " (scripts/update-golden.sh rewrites it)";
}

TEST_P(ExampleProgram, ExitsOneWithoutALinkWhenSpiCannotBeOpened)
{
    const ProgramRun run = this->run("spi-open");
    EXPECT_EQ(run.process.exit_status, 1);
    EXPECT_NE(run.process.err.find(GetParam().says), std::string::npos) << run.process.err;
    EXPECT_TRUE(run.frames.empty());
    EXPECT_FALSE(fs::exists(fs::path(run.dir) / "frames" / "latest.png"));
}

// A user who copies an example learns what failed as the panel names it (the device, the
// line), then what to check; a failure both name alike is said once.
TEST(ExamplePrograms, SayWhatFailedAsThePanelNamesItThenWhatToCheck)
{
    const std::string photo = EPD_SOURCE_DIR "/tests/fixtures/photos/chelsea.jpg";
    const struct {
        const char *name;
        std::vector<std::string> argv;
    } programs[] = {{"hello", {HELLO_C_PATH}},
                    {"hello", {HELLO_CXX_PATH}},
                    {"dashboard", {DASHBOARD_PATH}},
                    {"photo_card", {PHOTO_CARD_PATH, photo}},
                    {"text_card", {TEXT_CARD_PATH}}};
    const struct {
        const char *setting;
        const char *line;  // after "NAME: "
    } faults[] = {
        {"EPD_SIM_FAULT=spi-open",
         "/dev/spidev0.0 could not be opened (can not open SPI device); SPI could not be opened (is SPI "
         "enabled, with dtparam=spi=on or raspi-config? is this user in group spi?)"},
        {"EPD_SIM_HELD=25",
         "GPIO 25 could not be claimed (GPIO busy); a control line could not be claimed (does another "
         "program hold GPIO 17, 24 or 25?)"},
        {"EPD_SIM_FAULT=busy-stuck", "the panel did not answer: busy stayed high (check the wiring and the "
                                     "panel's power)"}};
    for (const auto &program : programs) {
        for (const auto &fault : faults) {
            SCOPED_TRACE(program.argv[0] + " with " + fault.setting);
            const ProgramRun run = run_program(std::string("says-") + program.name, program.argv, {fault.setting});
            EXPECT_EQ(run.process.exit_status, 1);
            std::vector<std::string> said;
            for (const std::string &line : lines_of(run.process.err)) {
                if (line.rfind(std::string(program.name) + ": ", 0) == 0) said.push_back(line);
            }
            EXPECT_EQ(said, std::vector<std::string>{std::string(program.name) + ": " + fault.line})
                << run.process.err;
        }
    }
}

// photo_card: the photo cropped to the left square as the library converts it, the line
// beside it, the red title and the caption in black on the right.
TEST(PhotoCard, ShowsThePhotoAndItsCaptionOnOneCanvas)
{
    const std::string photo = EPD_SOURCE_DIR "/tests/fixtures/photos/chelsea.jpg";
    const ProgramRun run = run_program("photo_card", {PHOTO_CARD_PATH, photo, "Chelsea, a cat"}, {});
    ASSERT_EQ(run.process.exit_status, 0) << run.process.err;
    ASSERT_EQ(run.frames.size(), 1u);
    const Picture &shown = run.frames[0];
    const epd::Picture want = epd::load_picture(photo, 122, 122, "--crop");
    ASSERT_TRUE(want) << want.why();
    int astray = 0, red = 0, black = 0, right_white = 0;
    for (int y = 0; y < 122; y++) {
        for (int x = 0; x < 250; x++) {
            const epd_sim::Colour c = shown[size_t(y) * 250 + x];
            if (x < 122) astray += int(c) != int(*want.at(x, y) == epd::Colour::White   ? 0
                                                 : *want.at(x, y) == epd::Colour::Black ? 1
                                                                                        : 2);
            if (x == 123) astray += c != epd_sim::Colour::Black;
            if (x > 124) {
                red += c == epd_sim::Colour::Red && y < 24;
                black += c == epd_sim::Colour::Black && y >= 24;
                right_white += c == epd_sim::Colour::White;
            }
        }
    }
    EXPECT_EQ(astray, 0);
    EXPECT_GT(red, 60) << "the title";
    EXPECT_GT(black, 100) << "the caption";
    EXPECT_GT(right_white, 125 * 122 * 8 / 10) << "and paper around them";

    const ProgramRun missing = run_program("photo_card-missing", {PHOTO_CARD_PATH, "no-such.jpg"}, {});
    EXPECT_EQ(missing.process.exit_status, 1);
    EXPECT_EQ(missing.process.err, "photo_card: no-such.jpg: cannot open: No such file or directory\n");
    EXPECT_TRUE(missing.frames.empty()) << "the panel is left alone";
}

// The README and the installing guide show the very files of the first programs that are
// built and checked, whole (tests/docs/check_docs.py builds every such block of the README
// and the guides).
TEST(Readme, ShowsEachExampleFileAsItIs)
{
    const struct {
        const char *page, *file;
    } shown[] = {{"README.md", "hello_c/hello.c"},
                 {"README.md", "hello_cxx/hello.cpp"},
                 {"README.md", "hello_python/hello.py"},
                 {"docs/install.md", "hello_c/CMakeLists.txt"}};
    for (const auto &[page, file] : shown) {
        const std::string text = read_file(std::string(EPD_SOURCE_DIR "/") + page);
        const std::string example = read_file(std::string(EPD_SOURCE_DIR "/examples/") + file);
        ASSERT_FALSE(text.empty()) << page;
        ASSERT_FALSE(example.empty()) << file;
        EXPECT_NE(text.find("\n" + example + "```\n"), std::string::npos)
            << page << " does not show examples/" << file << " as it is";
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleProgram, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<Example> &info) { return std::string(info.param.name); });

}  // namespace
