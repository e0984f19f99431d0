// The tests' own helpers: a scratch folder per test, and capturing what a test prints.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "support/process.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

TEST(Support, CaptureTakesStdioStreamsAndRawWrites)
{
    OutputCapture out(1);
    OutputCapture err(2);
    std::printf("printf ");
    std::cout << "cout ";
    std::fflush(stdout);  // stdio buffers; a raw write does not
    const char raw[] = "write\n";
    ASSERT_EQ(write(1, raw, sizeof raw - 1), (ssize_t)(sizeof raw - 1));
    std::cerr << "cerr";
    std::fprintf(stderr, " fprintf");
    EXPECT_EQ(out.take(), "printf cout write\n");
    EXPECT_EQ(err.take(), "cerr fprintf");
    EXPECT_EQ(out.take(), "") << "a capture ends once";
}

TEST(Support, ScratchFolderBelongsToTheTest)
{
    const std::string dir = scratch_dir();
    EXPECT_EQ(dir, scratch_dir()) << "one folder for the whole test";
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_NE(dir.find("Support.ScratchFolderBelongsToTheTest-" + std::to_string(getpid())),
              std::string::npos);
    EXPECT_EQ(dir.rfind(testing::TempDir(), 0), 0u) << "under the temporary folder";
}

// A fork that fails (the machine at its limit of processes) is tried again while it fails
// with EAGAIN, and reported when it cannot be had: never taken for a child that exited 0.
TEST(Support, RunProcessReportsAChildItCouldNotStart)
{
    struct RealForkAfter {
        ~RealForkAfter() { process_fork = fork; }
    } restore;
    static int calls;
    static int failures;  // how many calls fail before fork is let through
    static int error;
    process_fork = [] {
        if (++calls <= failures) {
            errno = error;
            return pid_t(-1);
        }
        return fork();
    };

    calls = 0, failures = 1, error = ENOMEM;
    const ProcessResult refused = run_process({"/bin/sh", "-c", "exit 0"});
    EXPECT_EQ(refused.exit_status, -1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "run_process: cannot start /bin/sh: " + std::string(std::strerror(ENOMEM)));
    EXPECT_EQ(calls, 1) << "only a shortage of processes passes";

    calls = 0, failures = 2, error = EAGAIN;
    const ProcessResult late = run_process({"/bin/sh", "-c", "echo started; exit 3"});
    EXPECT_EQ(late.exit_status, 3);
    EXPECT_EQ(late.out, "started\n");
    EXPECT_EQ(calls, 3);
}

// Runs the tests that write files (emulator pictures and traces, programs' output, cpuinfo
// fixtures) in a child with a temporary folder of its own: once they pass it is empty, so two
// runs side by side cannot collide on a name.
TEST(Support, LastLineOfWhatAProgramPrinted)
{
    const struct {
        const char *text, *last;
    } cases[] = {{"", ""}, {"\n", ""}, {"one", "one"}, {"one\ntwo\n", "two"}, {"one\n\n", ""}};
    for (const auto &c : cases) {
        EXPECT_EQ(last_line(c.text), c.last) << '"' << c.text << '"';
    }
}

TEST(Support, PassingTestsLeaveTheTemporaryFolderEmpty)
{
    const fs::path tmp = fs::path(scratch_dir()) / "tmp";
    fs::create_directories(tmp);
    const ProcessResult run = run_process(
        {fs::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=SimOutput.*:SimLgpio.*:BoardExport.*:Models/*:Png2EpdProgram.*:"
         "ShowPicture.*:Demo.RunsTheWholeSequenceOnAWorkingPanel:Faults/*"},
        {"TMPDIR=" + tmp.string()}, "", 120);
    ASSERT_EQ(run.exit_status, 0) << run.out.substr(run.out.size() > 3000 ? run.out.size() - 3000 : 0);
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(tmp)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{});
}

}  // namespace
