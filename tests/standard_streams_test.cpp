// Programs started with standard output or error closed: the files they open (the trace,
// the animation, the frames) must not take descriptor 1 or 2 and collect the lines the
// program prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "png_file.h"
#include "support/process.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

struct Program {
    const char *name;
    std::vector<std::string> argv;
};

// The demo holds 0-2 itself; the examples, built as a user's programs are, rely on the
// library's emulator (with the real backend, its link to lgpio) to hold them before a file
// of its opens: photo_card's picture and text_card's fonts are read and closed before that.
const Program kPrograms[] = {{"demo", {EPD_DEMO_PATH}},
                             {"hello_c", {HELLO_C_PATH}},
                             {"hello_cxx", {HELLO_CXX_PATH}},
                             {"dashboard", {DASHBOARD_PATH}},
                             {"photo_card", {PHOTO_CARD_PATH, EPD_SOURCE_DIR "/tests/fixtures/photos/chelsea.jpg"}},
                             {"text_card", {TEXT_CARD_PATH}}};
const char *const kClosings[] = {">&-", "2>&-"};

ProcessResult run_in(const fs::path &dir, const Program &program, const std::string &closing)
{
    fs::create_directories(dir);
    const std::vector<std::string> env = {"EPD_SIM_CLOCK=virtual", "EPD_SIM_SCALE=1",
                                          "EPD_SIM_TRACE=" + (dir / "trace").string(),
                                          "EPD_SIM_ANIMATION=" + (dir / "run.png").string(),
                                          "EPD_SIM_FRAMES=" + (dir / "frames").string()};
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + closing};
    argv.insert(argv.end(), program.argv.begin(), program.argv.end());
    return run_process(argv, env, dir.string());
}

TEST(ClosedStandardStreams, PrintedLinesStayOutOfTheProgramsFiles)
{
    for (const Program &program : kPrograms) {
        // What the program prints when nothing is closed: none of it may reach its files.
        const ProcessResult open_run = run_in(fs::path(scratch_dir()) / program.name / "open",
                                              program, "");
        ASSERT_EQ(open_run.exit_status, 0) << program.name << ": " << open_run.err;
        std::vector<std::string> printed = lines_of(open_run.out);
        for (const std::string &line : lines_of(open_run.err)) printed.push_back(line);
        ASSERT_FALSE(printed.empty()) << program.name << " prints nothing to look for";

        for (const std::string closing : kClosings) {
            SCOPED_TRACE(std::string(program.name) + " " + closing);
            const fs::path dir = fs::path(scratch_dir()) / program.name /
                                 (closing == ">&-" ? "no-output" : "no-error");
            const ProcessResult run = run_in(dir, program, closing);
            // The panel's work succeeded; what it printed went where its starter sent it.
            EXPECT_EQ(run.exit_status, 0) << run.err;
            const std::string trace = read_file((dir / "trace").string());
            const std::string animation = read_file((dir / "run.png").string());
            ASSERT_FALSE(trace.empty());
            for (const std::string &line : printed) {
                const std::string text = line.substr(0, line.find('\r'));
                if (text.size() < 4) continue;
                EXPECT_EQ(trace.find(text), std::string::npos) << "in the trace: " << text;
                EXPECT_EQ(animation.find(text), std::string::npos) << "in the animation: " << text;
            }
            epd_image::Rgba picture;
            std::string error;
            EXPECT_TRUE(epd_image::read_png_file((dir / "run.png").string(), picture, error)) << error;
            EXPECT_TRUE(epd_image::read_png_file((dir / "frames" / "latest.png").string(), picture, error))
                << error;
        }
    }
}

}  // namespace
