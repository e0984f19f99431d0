// The README's example programs as a user runs them on the emulator: exit status, what
// they print, and the picture the panel shows against its golden picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "epd_sim.h"
#include "support/process.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

struct Example {
    const char *name;
    const char *path;
};

const Example kExamples[] = {{"hello_c", HELLO_C_PATH}, {"hello_cxx", HELLO_CXX_PATH}};

class ExampleProgram : public testing::TestWithParam<Example> {
protected:
    ProcessResult run(const std::string &faults)
    {
        dir_ = fs::path(scratch_dir());
        return run_process({GetParam().path},
                           {"EPD_SIM_FRAMES=" + (dir_ / "frames").string(), "EPD_SIM_FAULT=" + faults},
                           dir_.string(), 60);
    }
    fs::path dir_;
};

TEST_P(ExampleProgram, ShowsItsGoldenPictureWithOneRefreshAndExitsZero)
{
    const ProcessResult result = run("");
    ASSERT_EQ(result.exit_status, 0) << result.err;
    // The library's own lines (which chip depends on the board the tests run on), no more.
    EXPECT_EQ(lines_of(result.out).size(), 2u) << result.out;
    EXPECT_NE(result.out.find("\nInit gpio for lgpio\r\n"), std::string::npos) << result.out;
    const fs::path frames = dir_ / "frames";
    EXPECT_TRUE(fs::exists(frames / "frame-0001.png"));
    EXPECT_FALSE(fs::exists(frames / "frame-0002.png")) << "refreshed more than once";

    std::vector<epdsim::Colour> shown, golden;
    ASSERT_TRUE(epdsim::read_png((frames / "latest.png").string(), shown));
    ASSERT_TRUE(epdsim::read_png(std::string(EPD_SOURCE_DIR "/tests/golden/") + GetParam().name + ".png",
                                 golden));
    ASSERT_EQ(shown.size(), golden.size());
    int differing = 0;
    for (size_t i = 0; i < shown.size(); i++) differing += shown[i] != golden[i];
    EXPECT_EQ(differing, 0) << "pixels differ from tests/golden/" << GetParam().name
                            << ".png (scripts/update-golden.sh rewrites it)";
}

TEST_P(ExampleProgram, SaysWhatFailedAndExitsOneWithoutALink)
{
    const ProcessResult result = run("spi-open");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("hello: "), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(dir_ / "frames" / "latest.png"));
}

// The README shows the very files that are built and checked, whole.
TEST(Readme, ShowsEachExampleFileAsItIs)
{
    const std::string readme = read_file(EPD_SOURCE_DIR "/README.md");
    ASSERT_FALSE(readme.empty());
    for (const char *file : {"hello_c/hello.c", "hello_c/CMakeLists.txt", "hello_cxx/hello.cpp"}) {
        const std::string text = read_file(std::string(EPD_SOURCE_DIR "/examples/") + file);
        ASSERT_FALSE(text.empty()) << file;
        EXPECT_NE(readme.find("\n" + text + "```\n"), std::string::npos)
            << "README.md does not show examples/" << file << " as it is";
    }
}

INSTANTIATE_TEST_SUITE_P(Readme, ExampleProgram, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<Example> &info) { return std::string(info.param.name); });

}  // namespace
